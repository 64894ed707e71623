// DirectoryView: one table as the main window shows it: the table's description, the folder it
// is opened from, its database and result set, the filter and the texts of its last search, its
// row count, and the list and list header that show it.
//
// The view owns its database and result set: OpenBase makes them and CloseBase frees them; an open
// that fails frees its own pair, and while the table is not open every operation is a quiet no-op
// that touches no released object (a row reads as empty texts). No row is ever copied: item n of
// the list is row n of the result set, reached from its first row, n rows forward, no bound tested.
//
// The window it lies in owns the boxes it shows (the no-records box, an open that failed), the
// count field 1001, which the view writes while its list is shown, and the repaints after a
// change. A row operation that writes gives its directory::Outcome; the others throw the
// engine's error to the caller. Text is Windows-1251 throughout.
#ifndef TARVIK_UI_MAIN_WINDOW_DIRECTORY_VIEW_H_
#define TARVIK_UI_MAIN_WINDOW_DIRECTORY_VIEW_H_

#include <memory>
#include <string>

#include <windows.h>
#include <commctrl.h>

#include "controls/colorheaderctrl.h"
#include "data/directory_fields.h"
#include "data/directory_rows.h"
#include "data/directory_table.h"
#include "data/search_filter.h"
#include "engine/dao.h"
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

  const directory::TableInfo& Description() const { return m_table; }
  const directory::Schema& Fields() const { return m_table.fields; }
  const std::string& Path() const { return m_path; }
  CDaoDatabase* Database() const { return m_db.get(); }
  CDaoRecordset* Set() const { return m_set.get(); }
  const std::string& Filter() const { return m_filter; }
  const directory::SearchTexts& Criteria() const { return m_criteria; }
  int Count() const { return m_count; }
  CDirectoryListCtrl& List() { return m_list; }
  const CDirectoryListCtrl& List() const { return m_list; }
  CColorHeaderCtrl& Header() { return m_header; }
  const char* NotOpenText() const { return m_notOpenText; }

  // True while both objects exist and the result set is open.
  bool IsBaseOpen() const;
  // Whether the list has been shown (its own style; the window may still be hidden).
  bool IsShown() const;

  // The folder rule: the program's own folder (trailing backslash) when the table's file there
  // opens for reading with no sharing, else the table's profile value of section SysOptions as
  // stored (empty when missing). Sets Path().
  void ChooseFolder();
  // The list's styles and columns from the table's fields, its background, its header and its
  // type-ahead.
  void SetUpList();
  // Opens Path() exclusively through `env` (null: the platform's files) and a dynaset over the
  // table's query, counting the rows when there are any. An engine error is shown with the
  // engine's text, any other failure in the system error box ("OpenBase"); either way the table
  // stays closed for the run. Nothing is ever created.
  void OpenBase(tarvik::Env* env);
  // Frees the database and the result set (database closed first).
  void CloseBase();

  // Takes the result set's row count, gives it to the list, says so in a box when it is 0,
  // stores it and shows it in field 1001 when the list is shown. 0 while the table is not open.
  int RefreshCount();
  // The count and the search texts the view shows when it is switched to.
  void Remember(int count, const directory::SearchTexts& criteria);

  // A search over the typed texts (each already cut to kSearchTextLimit): the filter set and the
  // query run again, the list started over at the first hit, the count refreshed. An engine
  // error is shown; the set, its filter and the remembered texts are then the last search's
  // again, and the list counts the set's rows. The table must be open.
  void Search(const directory::SearchTexts& typed);

  // A column click: the set sorted ascending by the column's field and the query run again, the
  // header marking that column; a column without a field changes nothing. Repaints the window.
  void SortByColumn(int column);
  // Answers the list's LVN_GETDISPINFO from the result set.
  void AnswerCell(NMHDR* request);

  // Row `row`'s plain texts, one per field of the table (telephone and name unscrambled).
  directory::RowTexts ReadRow(int row);
  // The same, of the fields of `fields` only: no other field is asked of the table.
  directory::RowTexts ReadRow(int row, const directory::Schema& fields);
  // Writes row `row`'s plain texts (telephone and name scrambled, nothing upper-cased) and
  // commits (directory::WriteRow); the set keeps its rows and order.
  directory::Outcome WriteRow(int row, const directory::RowTexts& texts);
  // Appends a row from plain texts and commits (directory::AddRow).
  directory::Outcome AddRow(const directory::RowTexts& texts);
  // Row `row` in stored form, as the record carries it (a value too long for its slot stops).
  directory::Outcome ReadRecord(int row, directory::DirectoryRecord* record);
  // Appends the record's values as they are, the fields it does not carry empty, and commits.
  void AddRecord(const directory::DirectoryRecord& record);
  // Deletes row `row`.
  void DeleteRow(int row);

 private:
  // Gives `rows` to the list, then tells them as TellCount does.
  void ShowCount(int rows);
  // The no-records box when `rows` is 0, the count stored, and written into field 1001 when
  // the list is shown.
  void TellCount(int rows);
  // After a failed search whose query had run: the set queried and counted again under its
  // restored filter.
  void RestoreRows();

  CWnd& m_window;
  const directory::TableInfo& m_table;
  const char* const m_notOpenText;
  std::string m_path;
  std::unique_ptr<CDaoDatabase> m_db;
  std::unique_ptr<CDaoRecordset> m_set;
  std::string m_filter;
  directory::SearchTexts m_criteria;
  int m_count = 0;
  CDirectoryListCtrl m_list;
  CColorHeaderCtrl m_header;
};

#endif  // TARVIK_UI_MAIN_WINDOW_DIRECTORY_VIEW_H_
