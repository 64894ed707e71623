#include "controls/editex.h"

#include <algorithm>

#include <windows.h>

#include "controls/theme.h"
#include "framework/dpi.h"
#include "framework/gdi.h"
#include "framework/windowdc.h"
#include "framework/types.h"

IMPLEMENT_DYNCREATE(CEditEx, CEdit)

BEGIN_MESSAGE_MAP(CEditEx, CBackColorCtrl<CEdit>)
ON_WM_CTLCOLOR_REFLECT()
ON_WM_NCPAINT()
END_MESSAGE_MAP()

CEditEx::CEditEx() : m_textColor(::GetSysColor(COLOR_WINDOWTEXT)) {}

COLORREF CEditEx::SetForeColor(COLORREF color) {
  const COLORREF previous = m_textColor;
  m_textColor = color;
  InvalidateRect(nullptr, TRUE);
  return previous;
}

COLORREF CEditEx::SetBackColor(COLORREF color) {
  const COLORREF previous = CBackColorCtrl<CEdit>::SetBackColor(color);
  RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME);
  return previous;
}

void CEditEx::OnNcPaint() {
  // The platform draws the scroll bars and its own light edge; the edge is then painted over.
  Default();
  CRect window;
  GetWindowRect(&window);
  CRect client;
  GetClientRect(&client);
  ClientToScreen(&client);
  // The border is as wide as the client area is set in from the window's top-left corner (the
  // scroll bars lie right and below).
  const int border = std::min(client.left - window.left, client.top - window.top);
  if (border <= 0) return;

  // The outline is one pixel at 96 dpi, as wide as the resolution makes it, within the border.
  const int outlined = std::min(border, CDpiScale::Of(m_hWnd)(1));
  CWindowDC dc(this);
  CRect ring(0, 0, window.Width(), window.Height());
  const COLORREF outline = ::GetSysColor(COLOR_BTNSHADOW);
  for (int i = 0; i < border; ++i) {
    const COLORREF color = i < outlined ? outline : m_backColor;
    dc.Draw3dRect(&ring, color, color);
    ring.DeflateRect(1, 1);
  }
}

HBRUSH CEditEx::CtlColor(CDC* pDC, UINT) {
  pDC->SetTextColor(m_textColor);
  pDC->SetBkColor(m_backColor);
  return m_backBrush.GetSafeHandle();
}

int AttachDarkEdit(CWnd* dialog, CEditEx* edit, UINT id) {
  edit->SubclassDlgItem(id, dialog);
  edit->SetBackColor(THEME_BACK);
  edit->SetForeColor(THEME_TEXT);
  return 0;
}
