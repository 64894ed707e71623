// What the city and favourites lists share: their columns, their set-up, and reading one cell
// straight from a result set. Text is Windows-1251.
#ifndef TARVIK_DATA_DIRECTORY_LIST_H_
#define TARVIK_DATA_DIRECTORY_LIST_H_

#include <string>

#include "engine/dao.h"
#include "framework/headerctrl.h"
#include "framework/listctrl.h"

// The five columns both lists begin with, by the number each was inserted under.
struct DirectoryColumn {
  const char* header;
  int width;
  const char* field;    // field of the table
  const char* sortKey;  // sort string of a click on the header
  bool scrambled;       // stored scrambled: shown through UnscrambleField
};
constexpr int kDirectoryColumnCount = 5;
extern const DirectoryColumn kDirectoryColumns[kDirectoryColumnCount];

// Replaces the list's extended styles by grid lines, header drag-and-drop, full-row selection
// and info tips; inserts the five columns (and, with withInfoColumn, a sixth "Info" column of
// width 0); paints the background THEME_BACK; subclasses the list's header (its child with id 0)
// with `header`.
void SetUpDirectoryList(CListCtrl& list, CHeaderCtrl& header, bool withInfoColumn);

// The text of cell (item, column) of the set: the set is positioned on its first row and moved
// forward `item` rows. False, and the set left wherever that put it, when there is no such row
// or column; a Null or empty value gives empty text. Engine errors are thrown.
bool ReadDirectoryCell(CDaoRecordset& set, int item, int column, std::string* text);

// Answers a list's LVN_GETDISPINFO from `set` (null: a table that is not open, no text): the
// cell's text when text is asked for and the row exists, else nothing.
void AnswerCellRequest(CDaoRecordset* set, NMHDR* request);

// Copies text into a buffer of `capacity` bytes, terminator included, cut to fit. Nothing is
// written when there is no buffer or no room.
void CopyCellText(const std::string& text, char* buffer, int capacity);

#endif  // TARVIK_DATA_DIRECTORY_LIST_H_
