/*
 * Wraps the system BUTTON control: the state, check and style setters and getters are thin calls
 * on the window. Owner drawing comes back from the parent through OnChildNotify, which hands
 * WM_DRAWITEM to the virtual DrawItem.
 */
#include "framework/button.h"

IMPLEMENT_DYNCREATE(CButton, CWnd)

BOOL CButton::Create(const char* caption, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CWnd::Create("BUTTON", caption, style, rect, parent, id);
}

UINT CButton::GetState() const { return static_cast<UINT>(SendMessage(BM_GETSTATE)); }
void CButton::SetState(BOOL highlight) { SendMessage(BM_SETSTATE, highlight); }
int CButton::GetCheck() const { return static_cast<int>(SendMessage(BM_GETCHECK)); }
void CButton::SetCheck(int check) { SendMessage(BM_SETCHECK, static_cast<WPARAM>(check)); }
// The low byte holds the button type and flags up to BS_BITMAP (0x80); alignment bits such as
// BS_LEFT (0x100) are cut off.
UINT CButton::GetButtonStyle() const { return GetStyle() & 0xFF; }
void CButton::SetButtonStyle(UINT style, BOOL redraw) {
  SendMessage(BM_SETSTYLE, style, static_cast<LPARAM>(redraw));
}

void CButton::DrawItem(LPDRAWITEMSTRUCT) {}

bool CButton::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  // The base goes first, so DrawItem runs only when CWnd has not already handled the message.
  if (CWnd::OnChildNotify(message, wParam, lParam, result)) return true;
  if (message != WM_DRAWITEM) return false;
  DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
  *result = TRUE;
  return true;
}
