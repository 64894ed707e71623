// What the city and favourites lists share: their set-up from the field schema, and answering a
// cell request straight from a result set. Text is Windows-1251.
#ifndef TARVIK_UI_MAIN_WINDOW_DIRECTORY_LIST_H_
#define TARVIK_UI_MAIN_WINDOW_DIRECTORY_LIST_H_

#include <string>

#include "data/directory_fields.h"
#include "engine/dao.h"
#include "framework/headerctrl.h"
#include "framework/listctrl.h"

// Replaces the list's extended styles by grid lines, header drag-and-drop, full-row selection
// and info tips; inserts a column for each field of `fields`, by its place, its width scaled
// to the list's resolution (at most the list's share of it at 96 dpi); paints the background THEME_BACK; subclasses the list's header (its
// child with id 0) with `header`, and has the list lay the header out through it.
void SetUpDirectoryList(CListCtrl& list, CHeaderCtrl& header, const directory::Schema& fields);

// Answers a list's LVN_GETDISPINFO from `set` (null: a table that is not open, no text): the
// cell's text (directory::ReadCell) when text is asked for and the row exists, else nothing.
void AnswerCellRequest(CDaoRecordset* set, const directory::Schema& fields, NMHDR* request);

// The type-ahead answer over the set's sorted column: the first row at or after `start` (going
// round past the last row to the first) whose shown text in that column begins with `prefix`,
// capitals and small letters alike; -1 when no row does or the set is sorted by no column. The
// rows are found by halving, so it relies on the set's order: rows added or edited since the
// sort may be missed. Leaves the set on some row; engine errors are thrown.
int FindRowByPrefix(CDaoRecordset& set, const directory::Schema& fields, int start,
                    const std::string& prefix);

// Copies text into a buffer of `capacity` bytes, terminator included, cut to fit. Nothing is
// written when there is no buffer or no room.
void CopyCellText(const std::string& text, char* buffer, int capacity);

#endif  // TARVIK_UI_MAIN_WINDOW_DIRECTORY_LIST_H_
