/*
 * Answers reflected colour queries from the inherited colour and brush, and opens a clip at the
 * largest step that resolution and client area allow.
 */
#include "controls/exanimate.h"

#include <windows.h>

#include "framework/dpi.h"

IMPLEMENT_DYNCREATE(CExAnimate, CAnimateCtrl)

BEGIN_MESSAGE_MAP(CExAnimate, CBackColorCtrl<CAnimateCtrl>)
ON_WM_CTLCOLOR_REFLECT()
END_MESSAGE_MAP()

HBRUSH CExAnimate::CtlColor(CDC* pDC, UINT) {
  pDC->SetBkColor(m_backColor);
  return m_backBrush.GetSafeHandle();
}

int CExAnimate::OpenScaled(const CScaledClip& clip) {
  CRect client;
  GetClientRect(&client);
  const struct {
    int percent;
    UINT id;
  } steps[] = {{200, clip.id200}, {150, clip.id150}, {100, clip.id100}};
  const int wanted = ArtPercentForDpi(GetWindowDpi(m_hWnd));
  for (const auto& step : steps) {
    if (step.percent > wanted) continue;
    // With 150 wanted and a 100-pixel-wide frame, a 120-pixel-wide client fails the 150 step and
    // falls to 100.
    const bool fits = ::MulDiv(clip.size100.cx, step.percent, 100) <= client.Width() &&
                      ::MulDiv(clip.size100.cy, step.percent, 100) <= client.Height();
    if (step.percent != 100 && !fits) continue;
    // A failed open ends the search; smaller steps are not tried.
    return Open(step.id) ? step.percent : 0;
  }
  return 0;
}
