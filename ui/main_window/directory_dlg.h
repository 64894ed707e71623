// CDirectoryDlg: the program's main window (dialog template 102), run modally for the whole life
// of the program.
//
// It holds the search form, the count field, the city and favourites lists (owner-data list
// views lying on top of each other: exactly one is shown, and it defines the current view), the
// two tab buttons that switch between them, the Search and Settings buttons and the animation
// that plays while a search runs.
//
// Ownership. The window owns one database and one result set per table. Each pair is made by its
// table's opening step and freed only by OnDestroy; a failed opening step frees its own pair and
// leaves both pointers empty, and every command of that view then leaves the table alone. No row
// is ever copied: item n of a list is row n of its result set.
//
// Errors. The opening steps report their own failures (the engine's text, or the system error
// box) and the window opens all the same. Any other engine error ends the command at the failing
// step and reaches the framework's exception edge, where it is shown with
// CDaoException::ReportError; a search always restores its button, title and animation.
//
// Closed tables. While a table is not open, every command and operation on it is a quiet no-op
// that touches no released object; only its search tells the user that the table is not open.
//
// Text is Windows-1251 throughout. The members live in directory_dlg*.cpp beside this header, one
// file per concern: the frame (directory_dlg.cpp), the city view (_city), the favourites view
// (_favorites), the record commands (_records), the search form (_search), the opening and
// sorting both tables share (_tables) and the whole-table commands (_whole_table). What they do
// to a table is data/'s (directory_table.h, directory_rows.h); the members add the window's
// part: a box, a repaint, the count field.
#ifndef TARVIK_UI_MAIN_WINDOW_DIRECTORY_DLG_H_
#define TARVIK_UI_MAIN_WINDOW_DIRECTORY_DLG_H_

#include <memory>
#include <string>

#include <windows.h>
#include <commctrl.h>

#include "controls/colorheaderctrl.h"
#include "controls/colorlistctrl.h"
#include "controls/editex.h"
#include "controls/labeleditex.h"
#include "controls/exanimate.h"
#include "controls/hoverbutton.h"
#include "data/directory_fields.h"
#include "data/directory_rows.h"
#include "data/directory_table.h"
#include "data/search_filter.h"
#include "engine/dao.h"
#include "framework/dialog.h"
#include "framework/gdi.h"
#include "ui/main_window/directory_list_ctrl.h"
#include "ui/window_messages.h"

namespace tarvik {
class Env;
}
struct DirectoryRecord;

class CDirectoryDlg : public CDialog {
 public:
  explicit CDirectoryDlg(CWnd* pParent = nullptr);
  ~CDirectoryDlg() override;

  BOOL OnInitDialog() override;
  // Enter runs the search of the shown view; it never closes the window.
  void OnOK() override;

  // The city table (directory_dlg_city.cpp). InitCityList chooses the folder, sets up list 1018,
  // opens the table and writes the total into field 1001. OpenCityBase opens the database and
  // the result set or, on failure, reports it and leaves both pointers empty. RefreshCityCount
  // takes the result set's row count, gives it to the list, says so in a box when it is 0,
  // stores it in m_cityCount and shows it when the city view is shown. SearchCity runs a search
  // from the five fields.
  void InitCityList();
  void OpenCityBase();
  int RefreshCityCount();
  void SearchCity();

  // The favourites view (directory_dlg_favorites.cpp): InitFavoritesList resolves the folder, sets
  // up list 1017's six columns and its header, then opens the store. RefreshFavoritesCount and
  // SearchFavorites follow the city rule over the favourites members.
  void InitFavoritesList();
  int RefreshFavoritesCount();
  void SearchFavorites();

  // The favourites store (directory_dlg_favorites.cpp, the rows in directory_dlg_records.cpp).
  //
  // ResolveFavoritesFolder sets m_favoritesPath: the program's folder (trailing backslash) when
  // users.dbf there opens for reading with no sharing, else FavoritPath of section SysOptions as
  // stored (empty when missing). OpenFavoritesBase opens the folder exclusively and a dynaset
  // over USERS, counting the rows when there are any; an engine error is shown with the engine's
  // text, any other failure with the system error box ("OpenBase"), and either way the store is
  // left closed for the run. Nothing is ever created.
  //
  // Row r is reached from the first row, r rows forward, with no bound tested: a row number
  // with no row behind it (-1 included) ends the operation with the engine's no-current-record
  // error before anything is read or written. The texts are plain; telephone and name are
  // scrambled on the way in and unscrambled on the way out. InsertFavorite, DeleteFavorite and
  // AddFavorite count the rows again and repaint the window; UpdateFavorite does neither. A
  // new row joins the end of the result set until the next search or sort. AddFavorite takes
  // the record's five slots as stored and leaves the notes empty. Engine errors are thrown to
  // the caller. With the store closed every operation does nothing (ReadFavorite gives empty
  // texts).
  void ResolveFavoritesFolder();
  void OpenFavoritesBase();
  RowTexts ReadFavorite(int row);
  void InsertFavorite(const RowTexts& texts);
  void UpdateFavorite(int row, const RowTexts& texts);
  void DeleteFavorite(int row);
  void AddFavorite(const DirectoryRecord& record);

  // The city row's five texts (directory_dlg_records.cpp), positioned as the favourites are, for
  // the edit command. WriteCityRow writes all five (telephone and name scrambled, nothing
  // upper-cased) and commits; the result set keeps its rows and order.
  RowTexts ReadCityRow(int row);
  void WriteCityRow(int row, const RowTexts& texts);

  // The file layer both tables are opened through: the platform's files unless one is given
  // before the window initialises (a test gives a fault-injecting one). Not owned; it must
  // outlive the window.
  void SetTableEnv(tarvik::Env* env) { m_tableEnv = env; }

  // True while the table is open (both objects exist and the result set is open). While it is
  // not, its search tells the user so and its list shows nothing.
  bool IsCityOpen() const;
  bool IsFavoritesOpen() const;

  // The folder search of the city table: the program's own folder (with a trailing backslash)
  // when phones.dbf there opens with no sharing, else the PhonesPath profile value of section
  // SysOptions (empty when missing).
  static std::string ChooseCityFolder();
  // The same rule for any table file and profile entry.
  static std::string ChooseTableFolder(const char* file, const char* entry);

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  // Notes which search field takes the focus (directory_dlg_search.cpp), then the usual routing.
  bool OnCommand(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

  // Frame (directory_dlg.cpp).
  void OnSysCommand(UINT nID, LPARAM lParam);
  void OnPaint();
  HCURSOR OnQueryDragIcon();
  void OnSearch();
  void OnSettings();
  void OnDestroy();
  void OnContextMenu(CWnd* pWnd, CPoint point);
  void OnShowFavorites();
  void OnShowCity();

  // City list (directory_dlg_city.cpp; the double-click runs OnEditCity).
  void OnCityColumnClick(NMHDR* pNMHDR, LRESULT* pResult);
  void OnCityGetDispInfo(NMHDR* pNMHDR, LRESULT* pResult);
  void OnCityDblClk(NMHDR* pNMHDR, LRESULT* pResult);

  // City record commands: the row is the city list's selection mark. OnEditCity (also the
  // list's double-click) runs CCityEditDlg over the row and writes it back on OK, then repaints;
  // the query is not run again. OnCopyToFavorites appends the row, as stored, to the favourites;
  // a value longer than its DirectoryRecord slot is refused with a message naming the field and
  // nothing is written (directory_dlg_records.cpp).
  void OnCopyToFavorites();
  void OnEditCity();

  // Favourites list (directory_dlg_favorites.cpp) and record commands
  // (directory_dlg_records.cpp). The row is the list's selection mark. A column
  // click sorts ascending by that column's field (the notes column only repaints). Delete asks
  // first and acts only on Yes.
  void OnFavoritesColumnClick(NMHDR* pNMHDR, LRESULT* pResult);
  void OnFavoritesGetDispInfo(NMHDR* pNMHDR, LRESULT* pResult);
  void OnFavoritesDblClk(NMHDR* pNMHDR, LRESULT* pResult);
  void OnNewFavorite();
  void OnEditFavorite();
  void OnDeleteFavorite();

  // Ctrl+C (and Ctrl+Insert) in either list (directory_dlg_clipboard.cpp): the selected row's
  // five fields, plain, tab-separated, onto the clipboard as CF_TEXT and CF_UNICODETEXT. No
  // selected row: nothing. A clipboard that cannot be had is reported in the system error box.
  void OnCityKeyDown(NMHDR* pNMHDR, LRESULT* pResult);
  void OnFavoritesKeyDown(NMHDR* pNMHDR, LRESULT* pResult);
  static bool IsCopyKey(WORD key);
  void CopyRowToClipboard(const RowTexts& texts);

  // Whole-table commands (directory_dlg_whole_table.cpp): the rows the result set holds now, in
  // its order, phones and users converted where they have a value, all in one transaction: every
  // row is converted, or, when any row fails, none. A failure (an engine error, a value the
  // conversion would cut at a zero byte or end in a blank) rolls the table back and says so in a
  // box naming the row and the field. While it runs the hourglass shows, the animation plays,
  // the title gives the share done and the window keeps painting; at the end the title is back,
  // the window is repainted and a box says how many rows were converted. 0, parameters ignored.
  LRESULT OnDecryptPhones(WPARAM wParam, LPARAM lParam);
  LRESULT OnEncryptPhones(WPARAM wParam, LPARAM lParam);
  LRESULT OnDecryptFavorites(WPARAM wParam, LPARAM lParam);
  LRESULT OnEncryptFavorites(WPARAM wParam, LPARAM lParam);

  DECLARE_MESSAGE_MAP()

 public:
  CDirectoryListCtrl m_cityList;
  CDirectoryListCtrl m_favoritesList;
  std::string m_strLabelPhone;
  std::string m_strLabelName;
  std::string m_strLabelStreet;
  std::string m_strLabelHouse;
  std::string m_strLabelRoom;
  std::string m_strLabelTotal;
  std::string m_strInfoText;
  HICON m_hIcon;
  int m_favoritesCount;
  int m_cityCount;
  CEditEx m_editPhone;
  CEditEx m_editName;
  CEditEx m_editStreet;
  CEditEx m_editHouse;
  CEditEx m_editRoom;
  CEditEx m_editTotal;
  CLabelEditEx m_labelPhone;
  CLabelEditEx m_labelName;
  CLabelEditEx m_labelStreet;
  CLabelEditEx m_labelHouse;
  CLabelEditEx m_labelRoom;
  CLabelEditEx m_labelTotal;
  CLabelEditEx m_info;
  CExAnimate m_animate;
  CHoverButton m_btnSearch;
  CHoverButton m_btnSettings;
  CHoverButton m_btnCity;
  CHoverButton m_btnFavorites;
  std::string m_favoritesPath;
  std::unique_ptr<CDaoDatabase> m_favoritesDb;
  std::unique_ptr<CDaoRecordset> m_favoritesSet;
  std::string m_favoritesFilter;
  std::string m_cityPath;
  std::unique_ptr<CDaoDatabase> m_cityDb;
  std::unique_ptr<CDaoRecordset> m_citySet;
  std::string m_cityFilter;
  SearchTexts m_favoritesCriteria;
  SearchTexts m_cityCriteria;
  CColorHeaderCtrl m_cityHeader;
  CColorHeaderCtrl m_favoritesHeader;

 private:
  // Whether the window has been shown (its own style; its parent may still be hidden).
  static bool IsShown(const CWnd& wnd);
  // Reads the five search fields, each cut to kSearchTextLimit characters.
  SearchTexts ReadSearchFields() const;
  // Writes the texts into the five search fields.
  void WriteSearchFields(const SearchTexts& texts);
  // Turns the window from view `from` to view `to` when `from` is shown: `to` and the tab button
  // back to `from` are shown, `from` and `to`'s own tab hidden; the count field shows `count`
  // and the search fields `criteria`, the new view's last search.
  void SwitchView(CColorListCtrl& from, CHoverButton& fromTab, CColorListCtrl& to,
                  CHoverButton& toTab, int count, const SearchTexts& criteria);
  // The count rule of both views: the set's row count, shown as ShowViewCount shows it.
  int RefreshViewCount(CDirectoryListCtrl& list, CDaoRecordset& set, int* count);
  // Gives `rows` to the list (SetRowCount), then tells them as TellViewCount does.
  void ShowViewCount(CDirectoryListCtrl& list, int rows, int* count);
  // Shows the no-records box when `rows` is 0, stores it in *count and writes it into field
  // 1001 when the list is shown.
  void TellViewCount(const CDirectoryListCtrl& list, int rows, int* count);
  // The search rule of both views over one set and its list: the list starts over with the
  // hits (StartOver) and *count holds them. The window is restored whatever happens, after any
  // error has been shown. A search the engine fails leaves the set's filter, *filter and
  // *criteria as the last search left them, and the list counting the set's rows.
  void RunSearch(CDaoRecordset& set, CDirectoryListCtrl& list, std::string* filter,
                 SearchTexts* criteria, int* count);
  // After a failed search whose query had run: the set queried and counted again under its
  // restored filter.
  void RestoreRows(CDaoRecordset& set, CDirectoryListCtrl& list, int* count);
  // The search's busy look (button disabled, animation, title) and its end, which puts the
  // caret back into the search field last focused.
  void BeginSearchLook();
  // The animation, played from its first frame to its last and round again until stopped.
  void PlayBusyClip();
  void EndSearchLook();
  // Opens folder `path` with `table`'s query into db and set (directory::OpenTable, which also
  // refuses a table that lacks one of its fields); on failure reports it (the engine's text, or
  // the system error box) and leaves both empty. When the set has rows, `list` gets their count
  // and *count holds it (ShowViewCount).
  void OpenTable(const std::string& path, const directory::TableInfo& table,
                 std::unique_ptr<CDaoDatabase>* db, std::unique_ptr<CDaoRecordset>* set,
                 CDirectoryListCtrl& list, int* count);
  // A column click on a list: sorts `set` (when there is one) by the column's field and runs
  // the query again, and `header` marks that column; columns without a field change nothing.
  // Repaints in every case.
  void SortByColumn(CDaoRecordset* set, CColorHeaderCtrl& header, int column);
  // The whole-table command over one table (either null: nothing), converting with `convert`.
  LRESULT ConvertWholeTable(CDaoDatabase* db, CDaoRecordset* set, void (*convert)(std::string&));

  tarvik::Env* m_tableEnv = nullptr;
  // The search field (IDC_PHONE to IDC_ROOM) that last had the focus; 0 before any had.
  UINT m_lastSearchField = 0;
};

#endif  // TARVIK_UI_MAIN_WINDOW_DIRECTORY_DLG_H_
