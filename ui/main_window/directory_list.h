// What the city and favourites lists share: their set-up from the field schema, and answering a
// cell request straight from the table. Text is Windows-1251.
#ifndef TARVIK_UI_MAIN_WINDOW_DIRECTORY_LIST_H_
#define TARVIK_UI_MAIN_WINDOW_DIRECTORY_LIST_H_

#include <string>

#include "data/directory_fields.h"
#include "data/directory_table.h"
#include "data/outcome.h"
#include "framework/headerctrl.h"
#include "framework/listctrl.h"

// Replaces the list's extended styles by grid lines, header drag-and-drop, full-row selection
// and info tips; inserts a column for each field of `fields`, by its place, its width scaled
// to the list's resolution (at most the list's share of it at 96 dpi); paints the background THEME_BACK; subclasses the list's header (its
// child with id 0) with `header`, and has the list lay the header out through it.
void SetUpDirectoryList(CListCtrl& list, CHeaderCtrl& header, const directory::Schema& fields);

// Answers a list's LVN_GETDISPINFO from `table`: the cell's text (DirectoryTable::ReadCell)
// when text is asked for and there is one, else nothing. A table that is not open gives no text
// and kNotOpen; a read that fails gives its Outcome, the cell left without text.
directory::Outcome AnswerCellRequest(directory::DirectoryTable& table, NMHDR* request);

// Copies text into a buffer of `capacity` bytes, terminator included, cut to fit. Nothing is
// written when there is no buffer or no room.
void CopyCellText(const std::string& text, char* buffer, int capacity);

#endif  // TARVIK_UI_MAIN_WINDOW_DIRECTORY_LIST_H_
