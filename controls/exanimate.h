// CExAnimate: the animation control with a background colour of its own.
//
// Answers the colour query its parent reflects to it by setting the device context's
// background colour (the text colour is left alone) and returning its own solid brush. With
// ACS_TRANSPARENT the platform control paints the clip's background in that colour, so the clip
// sits on the dialog's background.
//
// The background and its brush behave as CBackColorCtrl says. Dynamically creatable as
// "CExAnimate" (base CAnimateCtrl). No operation reports a failure.
#pragma once

#include <windows.h>

#include "controls/backcolorctrl.h"
#include "framework/animatectrl.h"
#include "framework/gdi.h"

class CExAnimate : public CBackColorCtrl<CAnimateCtrl> {
  DECLARE_DYNCREATE(CExAnimate)

 public:
  CExAnimate() = default;

 protected:
  HBRUSH CtlColor(CDC* pDC, UINT nCtlColor);

  DECLARE_MESSAGE_MAP()
};
