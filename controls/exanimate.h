// CExAnimate: the animation control with a background colour of its own.
//
// Answers the colour query its parent reflects to it by setting the device context's
// background colour (the text colour is left alone) and returning its own solid brush. With
// ACS_TRANSPARENT the platform control paints the clip's background in that colour, so the clip
// sits on the dialog's background.
//
// A clip can come in the three art steps of framework/dpi.h; OpenScaled opens the one for the
// control's resolution, so the clip is drawn crisp and not stretched.
//
// The background and its brush behave as CBackColorCtrl says. Dynamically creatable as
// "CExAnimate" (base CAnimateCtrl). No operation reports a failure.
#pragma once

#include <windows.h>

#include "controls/backcolorctrl.h"
#include "framework/animatectrl.h"
#include "framework/gdi.h"

// One clip drawn at 100, 150 and 200 percent: the AVI resource of each step, and the frame size
// of the 100 % one (the others are 1.5 and 2 times as large, rounded to the nearest pixel).
struct CScaledClip {
  UINT id100;
  UINT id150;
  UINT id200;
  SIZE size100;
};

class CExAnimate : public CBackColorCtrl<CAnimateCtrl> {
  DECLARE_DYNCREATE(CExAnimate)

 public:
  CExAnimate() = default;

  // Opens the step of `clip` for the control's resolution (ArtPercentForDpi); a step whose
  // frames do not fit into the control's client area gives way to the next smaller one, and the
  // 100 % clip is opened however small the control. Returns the percentage opened, 0 when the
  // clip did not open.
  int OpenScaled(const CScaledClip& clip);

 protected:
  HBRUSH CtlColor(CDC* pDC, UINT nCtlColor);

  DECLARE_MESSAGE_MAP()
};
