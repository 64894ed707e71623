/*
 * Sends real windows the messages that ask for colours or cell text and copies the answers into
 * plain values the caller can compare.
 */
#include "tests/framework/win_test_util.h"

#include <commctrl.h>

ColourAnswer AskColour(HWND window, UINT query, HWND control) {
  HDC dc = ::CreateCompatibleDC(nullptr);
  ::SetTextColor(dc, RGB(1, 2, 3));
  ::SetBkColor(dc, RGB(4, 5, 6));
  auto brush = reinterpret_cast<HBRUSH>(::SendMessageA(window, query, reinterpret_cast<WPARAM>(dc),
                                                       reinterpret_cast<LPARAM>(control)));
  LOGBRUSH lb = {};
  // The null test comes first, and lb counts only once GetObjectA has filled it; a hatched or
  // pattern brush ends as CLR_INVALID.
  bool solid = brush && ::GetObjectA(brush, sizeof lb, &lb) && lb.lbStyle == BS_SOLID;
  // Both colours are read back before the context is deleted. The brush is only passed on, not
  // freed here.
  ColourAnswer answer = {brush, solid ? lb.lbColor : CLR_INVALID, ::GetTextColor(dc),
                         ::GetBkColor(dc)};
  ::DeleteDC(dc);
  return answer;
}

std::string CellText(HWND list, int item, int column) {
  // Zeroed, so a list that writes nothing gives an empty string.
  char buffer[256] = {};
  LVITEMA lv = {};
  lv.iSubItem = column;
  lv.pszText = buffer;
  lv.cchTextMax = sizeof(buffer);
  ::SendMessageA(list, LVM_GETITEMTEXTA, item, reinterpret_cast<LPARAM>(&lv));
  return buffer;
}
