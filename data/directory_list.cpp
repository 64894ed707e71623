/*
 * Fills list cells on demand from a result set, with one column table driving both the set-up and
 * the reads. A text request passes from AnswerCellRequest to ReadDirectoryCell, then CopyCellText
 * fills the list's buffer. No row is cached, so reading a cell moves the set's current row.
 */
#include "data/directory_list.h"

#include <cstring>

#include "controls/theme.h"
#include "data/directory_rows.h"
#include "data/directory_texts.h"
#include "data/record/record.h"

const DirectoryColumn kDirectoryColumns[kDirectoryColumnCount] = {
    {kColumnPhone, 70, "phones", "[phones]", true},
    {kColumnName, 150, "users", "[users]", true},
    {kColumnStreet, 160, "street", "[street]", false},
    {kColumnHouse, 54, "house", "[house]", false},
    {kColumnRoom, 30, "room", "[room]", false},
};

void SetUpDirectoryList(CListCtrl& list, CHeaderCtrl& header, bool withInfoColumn) {
  list.SetExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_HEADERDRAGDROP | LVS_EX_FULLROWSELECT |
                        LVS_EX_INFOTIP);
  for (int column = 0; column < kDirectoryColumnCount; ++column) {
    // The place in kDirectoryColumns doubles as the subitem number, which ReadDirectoryCell later
    // uses as its index; dragging headers changes only the display order.
    list.InsertColumn(column, kDirectoryColumns[column].header, LVCFMT_LEFT,
                      kDirectoryColumns[column].width, column);
  }
  // Closed until the user drags its divider open; it is never filled.
  if (withInfoColumn) list.InsertColumn(kDirectoryColumnCount, kColumnInfo, LVCFMT_LEFT, 0, 5);
  list.SetBkColor(THEME_BACK);
  header.SubclassWindow(::GetDlgItem(list.m_hWnd, 0));
}

bool ReadDirectoryCell(CDaoRecordset& set, int item, int column, std::string* text) {
  text->clear();
  if (column < 0 || column >= kDirectoryColumnCount || item < 0) return false;
  // The count only rules out an empty set before MoveFirst; IsEOF catches rows past the end: with
  // 3 rows, item 3 gives false.
  if (set.GetRecordCount() == 0) return false;
  MoveToRow(set, item);
  if (set.IsEOF()) return false;
  const DirectoryColumn& col = kDirectoryColumns[column];
  *text = FieldText(set, col.field);
  if (col.scrambled) UnscrambleField(*text);
  return true;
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
  // Capacity is at least 1 here, so the subtraction cannot wrap. With capacity 5, a 7-byte text
  // keeps 4 bytes and the terminator lands at index 4.
  size_t room = static_cast<size_t>(capacity) - 1;
  size_t n = text.size() < room ? text.size() : room;
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
}
