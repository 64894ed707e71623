#include "ui/main_window/directory_list.h"

#include <cstring>

#include "controls/theme.h"
#include "data/directory_fields.h"
#include "data/directory_rows.h"

void SetUpDirectoryList(CListCtrl& list, CHeaderCtrl& header, bool withInfoColumn) {
  list.SetExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_HEADERDRAGDROP | LVS_EX_FULLROWSELECT |
                        LVS_EX_INFOTIP);
  // The notes' column is never filled: it stays closed until the user drags its divider open.
  const int columns = withInfoColumn ? kFavoritesFieldCount : kDirectoryFieldCount;
  for (int column = 0; column < columns; ++column) {
    list.InsertColumn(column, kDirectoryFields[column].header, LVCFMT_LEFT,
                      kDirectoryFields[column].width, column);
  }
  list.SetBkColor(THEME_BACK);
  header.SubclassWindow(::GetDlgItem(list.m_hWnd, 0));
}

void AnswerCellRequest(CDaoRecordset* set, NMHDR* request) {
  LVITEMA& item = reinterpret_cast<NMLVDISPINFOA*>(request)->item;
  if (!(item.mask & LVIF_TEXT) || set == nullptr) return;
  std::string text;
  if (ReadDirectoryCell(*set, item.iItem, item.iSubItem, &text)) {
    CopyCellText(text, item.pszText, item.cchTextMax);
  }
}

void CopyCellText(const std::string& text, char* buffer, int capacity) {
  if (buffer == nullptr || capacity <= 0) return;
  size_t room = static_cast<size_t>(capacity) - 1;
  size_t n = text.size() < room ? text.size() : room;
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
}
