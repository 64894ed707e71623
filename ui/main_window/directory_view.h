// DirectoryView: one table as the main window shows it: its open table (DirectoryTable, which
// owns the engine's side), the folder it is opened from, the count and the texts of its last
// search as the window shows them when it is switched to, and the list and list header that
// show it.
//
// The view opens its table (OpenBase) and closes it (CloseBase); an open that fails is told to
// the user and leaves the table closed for the run. While the table is not open every operation
// is a quiet no-op (a row reads as empty texts). No row is ever copied: item n of the list is
// row n of the table.
//
// The view shows what an operation's Outcome says when it failed (ShowFailure), in the box the
// program shows every engine error in, or the framework's box for a failure outside the engine.
// The list's own requests (its cells, its typed letters, its count after a change) come again
// with every repaint and key. Once one fails, the list is emptied, since its rows can no longer
// be read, and the failure is shown in one box, unless a box has said it already: a failure of
// the cause and engine error code last shown for the view stands, and is not shown again, until
// the list is given rows anew. Each command the user runs (a search, a sort, an edit) shows its
// own failure.
// The window it lies in owns the other boxes (the no-records box aside, which the view shows),
// the count field 1001, which the view writes while its list is shown, and the repaints after a
// change. Text is Windows-1251 throughout.
#ifndef TARVIK_UI_MAIN_WINDOW_DIRECTORY_VIEW_H_
#define TARVIK_UI_MAIN_WINDOW_DIRECTORY_VIEW_H_

#include <string>

#include <windows.h>
#include <commctrl.h>

#include "controls/colorheaderctrl.h"
#include "data/directory_fields.h"
#include "data/directory_table.h"
#include "data/outcome.h"
#include "data/search_filter.h"
#include "framework/wnd.h"
#include "ui/main_window/directory_list_ctrl.h"

namespace tarvik {
class Env;
}

// The main window's two views.
enum DirectoryViewId { kCityView, kFavoritesView };

class DirectoryView {
 public:
  // `window` is the main window; `notOpenText` what its search says while the table is not open.
  DirectoryView(CWnd& window, const directory::TableInfo& table, const char* notOpenText);
  DirectoryView(const DirectoryView&) = delete;
  DirectoryView& operator=(const DirectoryView&) = delete;

  const directory::TableInfo& Description() const { return m_table.Description(); }
  const directory::Schema& Fields() const { return m_table.Fields(); }
  directory::DirectoryTable& Table() { return m_table; }
  const directory::DirectoryTable& Table() const { return m_table; }
  const std::string& Path() const { return m_path; }
  const std::string& Filter() const { return m_table.Filter(); }
  const directory::SearchTexts& Criteria() const { return m_criteria; }
  int Count() const { return m_count; }
  CDirectoryListCtrl& List() { return m_list; }
  const CDirectoryListCtrl& List() const { return m_list; }
  CColorHeaderCtrl& Header() { return m_header; }
  const char* NotOpenText() const { return m_notOpenText; }

  bool IsBaseOpen() const { return m_table.IsOpen(); }
  // Whether the list has been shown (its own style; the window may still be hidden).
  bool IsShown() const;

  // The folder rule: the program's own folder (trailing backslash) when the table's file there
  // opens for reading with no sharing, else the table's profile value of section SysOptions as
  // stored, else (no value, or an empty one) the machine-wide default of the same value under
  // HKEY_LOCAL_MACHINE (empty when neither has one). Sets Path().
  void ChooseFolder();
  // The list's styles and columns from the table's fields, its background, its header and its
  // type-ahead.
  void SetUpList();
  // Opens Path() exclusively through `env` (null: the platform's files), counting the rows when
  // there are any. An engine error is shown with the engine's text, any other failure in the
  // system error box ("OpenBase"); either way the table stays closed for the run. Nothing is
  // ever created.
  void OpenBase(tarvik::Env* env);
  void CloseBase();

  // Takes the table's row count, gives it to the list, says so in a box when it is 0, stores it
  // and shows it in field 1001 when the list is shown. 0 while the table is not open. A count
  // that fails empties the list, as a cell that fails does (AnswerCell).
  int RefreshCount();
  // The count and the search texts the view shows when it is switched to.
  void Remember(int count, const directory::SearchTexts& criteria);

  // A search over the typed texts (each already cut to kSearchTextLimit): the table searched, the
  // list started over at the first hit, the count refreshed and remembered with the texts. A
  // failed search is shown, and the table, the list and the remembered texts stay as the last
  // search left them. The table must be open.
  void Search(const directory::SearchTexts& typed);

  // A column click: the table sorted ascending by the column's field, the header marking that
  // column, and the window repainted; a column without a field changes nothing but the paint.
  void SortByColumn(int column);
  // Answers the list's LVN_GETDISPINFO from the table. A cell that cannot be read is left
  // without text; once the control's question has returned, the list is emptied (no rows, a
  // count of 0 in field 1001 when the list is shown, no no-records box) and then the failure is
  // shown, so that the repaints behind the box ask for no more cells.
  void AnswerCell(NMHDR* request);

  // When `outcome` failed: shows it, its box owned by `owner` (null: the main window), and gives
  // true. An engine error shows the engine's text; memory running out and any other failure
  // show the framework's boxes for them; kNotOpen, the quiet no-op of a closed table, shows
  // nothing. A field's refusals (a value too long or that could not be stored) are their
  // callers' to say. False, and nothing shown, when it did not fail. Whatever it shows stands
  // for the list's requests (see above).
  bool ShowFailure(const directory::Outcome& outcome, HWND owner = nullptr);
  // A failure that its caller shows in a box of its own: it stands as one that ShowFailure
  // shows.
  void NoteShown(const directory::Outcome& outcome);

 private:
  // A failed question of the list's own (a cell, a typed letter), answered with nothing: the
  // list fails (FailList) once the control's question has returned, and once only for all the
  // questions that fail until then. kNotOpen does nothing.
  void ShowListFailure(const directory::Outcome& outcome, HWND owner = nullptr);
  // Whether `outcome` is the failure standing: of its cause and engine error code.
  bool Stands(const directory::Outcome& outcome) const;
  // The list emptied (EmptyList), then `outcome` shown as ShowFailure shows it, owned by
  // `owner`, unless it is the failure standing (Stands), which a box has said already.
  void FailList(const directory::Outcome& outcome, HWND owner);
  // The list without rows, as a set of no rows is shown but without the no-records box: the
  // count 0, in field 1001 when the list is shown.
  void EmptyList();
  // The list is given rows anew: no failure stands any longer.
  void RowsGiven();
  // Gives `rows` to the list, then tells them as TellCount does.
  void ShowCount(int rows);
  // The no-records box when `rows` is 0, the count stored, and written into field 1001 when
  // the list is shown.
  void TellCount(int rows);

  CWnd& m_window;
  directory::DirectoryTable m_table;
  const char* const m_notOpenText;
  std::string m_path;
  directory::SearchTexts m_criteria;
  int m_count = 0;
  // The failure last shown for this view, standing until the list is given rows anew (kDone
  // when none).
  directory::Outcome m_standing;
  // How many times the list has been given rows: a failed question that waits (ShowListFailure)
  // tells by it whether the list still has the rows that failed.
  unsigned m_rowsGiven = 0;
  CDirectoryListCtrl m_list;
  CColorHeaderCtrl m_header;
};

#endif  // TARVIK_UI_MAIN_WINDOW_DIRECTORY_VIEW_H_
