// The whole class library in one include.
#pragma once

#include "framework/animatectrl.h"
#include "framework/app.h"
#include "framework/button.h"
#include "framework/dialog.h"
#include "framework/dialog_script.h"
#include "framework/edit.h"
#include "framework/exception.h"
#include "framework/gdi.h"
#include "framework/headerctrl.h"
#include "framework/icon.h"
#include "framework/listctrl.h"
#include "framework/menu.h"
#include "framework/msgbox.h"
#include "framework/shell.h"
#include "framework/syscalls.h"
#include "framework/wnd.h"
