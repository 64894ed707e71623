// The program's one application object; the framework's WinMain runs it.
#include "app/directory_app.h"

CDirectoryApp theApp;
