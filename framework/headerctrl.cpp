/*
 * Turns calls into HDM_ messages to the header window through the inherited SendMessage and casts
 * the answers back. No state is kept here, so results reflect the control at the time of the call.
 */
#include "framework/headerctrl.h"

IMPLEMENT_DYNCREATE(CHeaderCtrl, CWnd)

int CHeaderCtrl::GetItemCount() const { return static_cast<int>(SendMessage(HDM_GETITEMCOUNT)); }

BOOL CHeaderCtrl::GetItem(int index, HDITEMA* item) const {
  return static_cast<BOOL>(
      SendMessage(HDM_GETITEMA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(item)));
}

BOOL CHeaderCtrl::SetItem(int index, HDITEMA* item) {
  return static_cast<BOOL>(
      SendMessage(HDM_SETITEMA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(item)));
}

std::string CHeaderCtrl::GetItemText(int index) const {
  char buffer[260] = {};
  HDITEMA item = {};
  item.mask = HDI_TEXT;
  item.pszText = buffer;
  item.cchTextMax = sizeof(buffer);
  if (!GetItem(index, &item)) return std::string();
  // The control may point pszText at text of its own instead of filling the buffer, so the result
  // is built from item.pszText.
  return std::string(item.pszText ? item.pszText : "");
}

BOOL CHeaderCtrl::GetItemRect(int index, RECT* rect) const {
  return static_cast<BOOL>(
      SendMessage(HDM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(rect)));
}

int CHeaderCtrl::OrderToIndex(int order) const {
  return static_cast<int>(SendMessage(HDM_ORDERTOINDEX, static_cast<WPARAM>(order)));
}
