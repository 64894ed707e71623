#include "controls/editex.h"

#include <windows.h>

#include "controls/theme.h"

IMPLEMENT_DYNCREATE(CEditEx, CEdit)

BEGIN_MESSAGE_MAP(CEditEx, CBackColorCtrl<CEdit>)
ON_WM_CTLCOLOR_REFLECT()
END_MESSAGE_MAP()

CEditEx::CEditEx() : m_textColor(::GetSysColor(COLOR_WINDOWTEXT)) {}

COLORREF CEditEx::SetForeColor(COLORREF color) {
  const COLORREF previous = m_textColor;
  m_textColor = color;
  if (m_hWnd != nullptr) InvalidateRect(nullptr, TRUE);
  return previous;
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
