// CDirectoryDlg: the program's main window (dialog template 102), run modally for the whole life
// of the program.
//
// It holds the search form, the count field, the two tab buttons, the Search and Settings
// buttons, the animation that plays while a search runs, and two views (DirectoryView): the
// city's and the favourites'. Their lists lie on top of each other; exactly one is shown, and it
// defines the current view, which the search, the tab buttons and the context menu act on.
//
// Errors. A table that fails to open is reported by its view and the window opens all the same;
// while a table is not open its commands leave it alone and only its search tells the user. Any
// other failure ends the command at the failing step, nothing of it written, and its view shows
// it (DirectoryView::ShowFailure); a search always restores its button, title and animation.
// Text is Windows-1251 throughout.
#ifndef TARVIK_UI_MAIN_WINDOW_DIRECTORY_DLG_H_
#define TARVIK_UI_MAIN_WINDOW_DIRECTORY_DLG_H_

#include <string>

#include <windows.h>
#include <commctrl.h>

#include "controls/editex.h"
#include "controls/exanimate.h"
#include "controls/hoverbutton.h"
#include "controls/labeleditex.h"
#include "data/directory_fields.h"
#include "data/outcome.h"
#include "data/search_filter.h"
#include "framework/dialog.h"
#include "framework/dpi.h"
#include "framework/icon.h"
#include "ui/main_window/directory_view.h"
#include "ui/window_messages.h"

namespace tarvik {
class Env;
}

class CDirectoryDlg : public CDialog {
 public:
  explicit CDirectoryDlg(CWnd* pParent = nullptr);
  ~CDirectoryDlg() override;

  BOOL OnInitDialog() override;
  // Enter runs the search of the shown view; it never closes the window.
  void OnOK() override;

  // The view of one table.
  DirectoryView& ViewOf(DirectoryViewId id) { return id == kCityView ? m_city : m_favorites; }

  // The file layer both tables are opened through: the platform's files unless one is given
  // before the window initialises (a test gives a fault-injecting one). Not owned; it must
  // outlive the window.
  void SetTableEnv(tarvik::Env* env) { m_tableEnv = env; }

  // The city table: the folder, the list and the table set up, the total written into 1001.
  void InitCityList();
  void OpenCityBase();
  int RefreshCityCount();
  void SearchCity();

  // The favourites: the folder, the list and the store set up; the count field is left alone.
  void InitFavoritesList();
  void ResolveFavoritesFolder();
  void OpenFavoritesBase();
  int RefreshFavoritesCount();
  void SearchFavorites();

  // The favourites store's rows, addressed by their place in the table's rows. Insert, Delete
  // and Add count the rows again and repaint the window; Update does neither. A new row joins
  // the end of the rows until the next search or sort. Add takes the record's five slots as
  // stored and leaves the notes empty. Read, Insert and Update give their Outcome; Delete and
  // Add show a failure themselves and then stop. With the store closed each does nothing (Read
  // gives empty texts and kNotOpen).
  directory::Outcome ReadFavorite(int row, directory::RowTexts* texts);
  directory::Outcome InsertFavorite(const directory::RowTexts& texts);
  directory::Outcome UpdateFavorite(int row, const directory::RowTexts& texts);
  void DeleteFavorite(int row);
  void AddFavorite(const directory::DirectoryRecord& record);

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  // Notes which search field takes the focus, then the usual routing.
  bool OnCommand(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

  void OnSysCommand(UINT nID, LPARAM lParam);
  void OnPaint();
  HCURSOR OnQueryDragIcon();
  void OnSearch();
  // The dialog manager's question for the default button, asked at every Enter: none. The
  // window has neither a default push button nor a control 1, so Enter comes to OnOK as the
  // IDOK command with no control either way; the platform's own answer (IDOK) has the dialog
  // manager look for control 1 through every window of the dialog first, one by one.
  LRESULT OnGetDefId(WPARAM wParam, LPARAM lParam);
  void OnSettings();
  void OnDestroy();
  void OnContextMenu(CWnd* pWnd, CPoint point);
  void OnShowFavorites();
  void OnShowCity();
  // The system has rescaled the window for a monitor of another resolution (per-monitor
  // awareness): the window goes where the system suggests, the lists' columns keep their
  // shares, and the icons and the clip are those of the new resolution.
  LRESULT OnDpiChanged(WPARAM wParam, LPARAM lParam);

  // The lists' notifications; a double-click runs the view's edit command.
  void OnCityColumnClick(NMHDR* pNMHDR, LRESULT* pResult);
  void OnCityGetDispInfo(NMHDR* pNMHDR, LRESULT* pResult);
  void OnCityDblClk(NMHDR* pNMHDR, LRESULT* pResult);
  void OnFavoritesColumnClick(NMHDR* pNMHDR, LRESULT* pResult);
  void OnFavoritesGetDispInfo(NMHDR* pNMHDR, LRESULT* pResult);
  void OnFavoritesDblClk(NMHDR* pNMHDR, LRESULT* pResult);

  // The record commands act on the list's selection mark. OnEditCity runs CCityEditDlg over the
  // row and writes it back on OK; the query is not run again. OnCopyToFavorites appends the row,
  // as stored, to the favourites; a value longer than its DirectoryRecord slot is refused with a
  // message naming the field and nothing is written. Delete asks first and acts only on Yes; a
  // deleted last row hands the mark to the new last row. With no current row (no mark, or one
  // past the rows) each of the three ends in the engine's no-current-record error, Delete
  // before it asks anything. The edit dialogs write on OK before they close: a value the table
  // refuses keeps the dialog open with everything typed.
  void OnCopyToFavorites();
  void OnEditCity();
  void OnNewFavorite();
  void OnEditFavorite();
  void OnDeleteFavorite();

  // Ctrl+C (and Ctrl+Insert) in either list: the selected row's five fields, plain,
  // tab-separated, onto the clipboard as CF_TEXT and CF_UNICODETEXT. No selected row: nothing. A
  // clipboard that cannot be had is reported in the system error box.
  void OnCityKeyDown(NMHDR* pNMHDR, LRESULT* pResult);
  void OnFavoritesKeyDown(NMHDR* pNMHDR, LRESULT* pResult);

  // Whole-table commands: the rows the table holds now, in their order, phones and users
  // converted where they have a value, all in one transaction (DirectoryTable::
  // ConvertWholeTable): every row is converted, or, when any row fails, none, and a box names the
  // row and the field. While it runs the hourglass shows, the animation plays, the title gives
  // the share done and the window keeps painting; at the end a box says how many rows were
  // converted. 0, parameters ignored.
  LRESULT OnDecryptPhones(WPARAM wParam, LPARAM lParam);
  LRESULT OnEncryptPhones(WPARAM wParam, LPARAM lParam);
  LRESULT OnDecryptFavorites(WPARAM wParam, LPARAM lParam);
  LRESULT OnEncryptFavorites(WPARAM wParam, LPARAM lParam);

  DECLARE_MESSAGE_MAP()

 private:
  // Gives the window the icons of resolution m_dpi.
  void SetIconsForDpi();
  // Reads the search fields, each cut to kSearchTextLimit characters, one text per field.
  directory::SearchTexts ReadSearchFields() const;
  // Writes the texts into the search fields.
  void WriteSearchFields(const directory::SearchTexts& texts);
  // Turns the window from view `from` to view `to` when `from` is shown: `to`'s list and the tab
  // back to `from` shown, the rest hidden; the count field and the search fields get `to`'s
  // count and last search.
  void SwitchView(DirectoryView& from, CHoverButton& fromTab, DirectoryView& to,
                  CHoverButton& toTab);
  // The search of one view, inside the busy look; a view whose table is not open says so.
  void RunSearch(DirectoryView& view);
  // The search's busy look (button disabled, animation, title) and its end, which puts the
  // caret back into the search field last focused.
  void BeginSearchLook();
  void PlayBusyClip();
  void EndSearchLook();
  // Ctrl+C in a view's list.
  void CopyOnKey(DirectoryView& view, NMHDR* pNMHDR);
  void CopyRowToClipboard(const directory::RowTexts& texts);
  // The whole-table command over one view's table, converting with `convert`.
  LRESULT ConvertWholeTable(DirectoryView& view, void (*convert)(std::string&),
                            directory::Form into);

  // The search form: for each field that is searched, its label's text, its edit and its label
  // (the fields' own controls), by the field's place.
  std::string m_strFieldLabels[directory::kDirectoryFieldCount];
  CEditEx m_editFields[directory::kDirectoryFieldCount];
  CLabelEditEx m_labelFields[directory::kDirectoryFieldCount];
  std::string m_strLabelTotal;
  std::string m_strInfoText;
  HICON m_hIcon;
  CEditEx m_editTotal;
  CLabelEditEx m_labelTotal;
  CLabelEditEx m_info;
  CExAnimate m_animate;
  CHoverButton m_btnSearch;
  CHoverButton m_btnSettings;
  CHoverButton m_btnCity;
  CHoverButton m_btnFavorites;
  DirectoryView m_favorites;
  DirectoryView m_city;
  // The window's icons at its resolution: the images of icon group 128 closest to the sizes of
  // the system's large and small icons there.
  CIconHandle m_largeIcon;
  CIconHandle m_smallIcon;
  // The resolution the window was last laid out for.
  UINT m_dpi = kReferenceDpi;

  tarvik::Env* m_tableEnv = nullptr;
  // The search field that last had the focus; 0 before any had.
  UINT m_lastSearchField = 0;
};

#endif  // TARVIK_UI_MAIN_WINDOW_DIRECTORY_DLG_H_
