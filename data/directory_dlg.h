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
// Text is Windows-1251 throughout. The frame's handlers live in ui/directory_dlg.cpp, the
// handlers that work on the tables in data/.
#ifndef TARVIK_DATA_DIRECTORY_DLG_H_
#define TARVIK_DATA_DIRECTORY_DLG_H_

#include <memory>
#include <string>

#include <windows.h>
#include <commctrl.h>

#include "controls/colorheaderctrl.h"
#include "controls/colorlistctrl.h"
#include "controls/editex.h"
#include "controls/exanimate.h"
#include "controls/hoverbutton.h"
#include "data/search_filter.h"
#include "engine/dao.h"
#include "framework/dialog.h"
#include "framework/gdi.h"

// The whole-table commands the settings dialog sends to this window, both parameters 0.
constexpr UINT WM_DECRYPT_PHONES = WM_USER + 101;
constexpr UINT WM_ENCRYPT_PHONES = WM_USER + 102;
constexpr UINT WM_DECRYPT_FAVORITES = WM_USER + 103;
constexpr UINT WM_ENCRYPT_FAVORITES = WM_USER + 104;

class CDirectoryDlg : public CDialog {
 public:
  explicit CDirectoryDlg(CWnd* pParent = nullptr);
  ~CDirectoryDlg() override;

  BOOL OnInitDialog() override;
  // Enter runs the search of the shown view; it never closes the window.
  void OnOK() override;

  // The city table (data/city_search.cpp). InitCityList chooses the folder, sets up list 1018,
  // opens the table and writes the total into field 1001. OpenCityBase opens the database and
  // the result set or, on failure, reports it and leaves both pointers empty. RefreshCityCount
  // walks the result set, gives the count to the list, says so in a box when it is 0, stores it
  // in m_cityCount and shows it when the city view is shown. SearchCity runs a search from the
  // five fields.
  void InitCityList();
  void OpenCityBase();
  int RefreshCityCount();
  void SearchCity();

  // The favourites view (data/favorites_list.cpp): InitFavoritesList sets up list 1017's six
  // columns and its header; the favourites store opens the table. RefreshFavoritesCount and
  // SearchFavorites follow the city rule over the favourites members.
  void InitFavoritesList();
  int RefreshFavoritesCount();
  void SearchFavorites();

  // True while the table is open (both objects exist and the result set is open). While it is
  // not, its search tells the user so and its list shows nothing.
  bool IsCityOpen() const;
  bool IsFavoritesOpen() const;

  // The folder search of the city table: the program's own folder (with a trailing backslash)
  // when phones.dbf there opens with no sharing, else the PhonesPath profile value of section
  // SysOptions (empty when missing).
  static std::string ChooseCityFolder();

 protected:
  void DoDataExchange(CDataExchange* pDX) override;

  // Frame (ui/directory_dlg.cpp).
  void OnSysCommand(UINT nID, LPARAM lParam);
  void OnPaint();
  HCURSOR OnQueryDragIcon();
  void OnSearch();
  void OnSettings();
  void OnDestroy();
  HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
  void OnContextMenu(CWnd* pWnd, CPoint point);
  void OnShowFavorites();
  void OnShowCity();

  // City list (data/city_list.cpp).
  void OnCityColumnClick(NMHDR* pNMHDR, LRESULT* pResult);
  void OnCityGetDispInfo(NMHDR* pNMHDR, LRESULT* pResult);
  void OnCityDblClk(NMHDR* pNMHDR, LRESULT* pResult);

  // City record commands, favourites list and record commands, whole-table commands: they join
  // the message map with the favourites store, the edit dialogs and the settings.
  void OnCopyToFavorites();
  void OnEditCity();
  void OnFavoritesColumnClick(NMHDR* pNMHDR, LRESULT* pResult);
  void OnFavoritesGetDispInfo(NMHDR* pNMHDR, LRESULT* pResult);
  void OnFavoritesDblClk(NMHDR* pNMHDR, LRESULT* pResult);
  void OnNewFavorite();
  void OnEditFavorite();
  void OnDeleteFavorite();
  LRESULT OnDecryptPhones(WPARAM wParam, LPARAM lParam);
  LRESULT OnEncryptPhones(WPARAM wParam, LPARAM lParam);
  LRESULT OnDecryptFavorites(WPARAM wParam, LPARAM lParam);
  LRESULT OnEncryptFavorites(WPARAM wParam, LPARAM lParam);

  DECLARE_MESSAGE_MAP()

 public:
  CColorListCtrl m_cityList;
  CColorListCtrl m_favoritesList;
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
  CBrush m_brush;
  CEditEx m_editPhone;
  CEditEx m_editName;
  CEditEx m_editStreet;
  CEditEx m_editHouse;
  CEditEx m_editRoom;
  CEditEx m_editTotal;
  CEditEx m_labelPhone;
  CEditEx m_labelName;
  CEditEx m_labelStreet;
  CEditEx m_labelHouse;
  CEditEx m_labelRoom;
  CEditEx m_labelTotal;
  CEditEx m_info;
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
  // The count rule of both views: walks the set, gives the count to the list, shows the
  // no-records box when it is 0, stores it in *count and writes it into field 1001 when the list
  // is shown.
  int RefreshViewCount(CColorListCtrl& list, CDaoRecordset& set, int* count);
  // The search rule of both views over one set; the window is restored whatever happens, after
  // any error has been shown.
  void RunSearch(CDaoRecordset& set, std::string* filter, SearchTexts* criteria,
                 int (CDirectoryDlg::*refresh)());
  // The search's busy look (button disabled, animation, title) and its end.
  void BeginSearchLook();
  void EndSearchLook();
};

#endif  // TARVIK_DATA_DIRECTORY_DLG_H_
