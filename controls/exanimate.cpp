#include "controls/exanimate.h"

#include <windows.h>

IMPLEMENT_DYNCREATE(CExAnimate, CAnimateCtrl)

BEGIN_MESSAGE_MAP(CExAnimate, CBackColorCtrl<CAnimateCtrl>)
ON_WM_CTLCOLOR_REFLECT()
END_MESSAGE_MAP()

HBRUSH CExAnimate::CtlColor(CDC* pDC, UINT) {
  pDC->SetBkColor(m_backColor);
  return m_backBrush.GetSafeHandle();
}
