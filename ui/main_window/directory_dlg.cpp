// The main window's frame: initialisation, dispatch of the search, switching the views, the context
// menus, colours, the system menu and the About box, the settings dialog, the minimised icon, the
// release of the tables, and the tables' operations and list notifications, each its view's.
#include "ui/main_window/directory_dlg.h"

#include <algorithm>
#include <string>
#include <utility>

#include <windows.h>

#include "controls/theme.h"
#include "data/directory_table.h"
#include "framework/app.h"
#include "framework/menu.h"
#include "framework/windowdc.h"
#include "res/resource.h"
#include "ui/dao_report.h"
#include "ui/dialogs/about_dlg.h"
#include "ui/dialogs/settings_dlg.h"
#include "ui/main_window/directory_texts.h"
#include "ui/search_clip.h"

CDirectoryDlg::CDirectoryDlg(CWnd* pParent)
    : CDialog(IDD_TARVIK_DIALOG, pParent),
      m_strLabelTotal(window_text::kLabelTotal),
      m_strInfoText(window_text::kInfoText),
      m_hIcon(::LoadIconA(AfxFindResourceHandle(MAKEINTRESOURCEA(IDR_MAINFRAME), RT_GROUP_ICON),
                          MAKEINTRESOURCEA(IDR_MAINFRAME))),
      m_favorites(*this, directory::kFavoritesTable, window_text::kFavoritesNotOpenText),
      m_city(*this, directory::kCityTable, window_text::kCityNotOpenText) {
  for (const directory::Field& field : directory::kCityFields) {
    if (field.searched) m_strFieldLabels[&field - directory::kDirectoryFields] = field.label;
  }
  InstallDaoErrorReporter();
}

CDirectoryDlg::~CDirectoryDlg() = default;

void CDirectoryDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_CITY_LIST, m_city.List());
  DDX_Control(pDX, IDC_FAVORITES_LIST, m_favorites.List());
  for (int f = 0; f < directory::kCityFields.count; ++f) {
    if (directory::kCityFields[f].searched) {
      DDX_Text(pDX, directory::kCityFields[f].labelControl, m_strFieldLabels[f]);
    }
  }
  DDX_Text(pDX, IDC_LABEL_TOTAL, m_strLabelTotal);
  DDX_Text(pDX, IDC_INFO, m_strInfoText);
}

// clang-format off
BEGIN_MESSAGE_MAP(CDirectoryDlg, CDialog)
  ON_WM_SYSCOMMAND()
  ON_WM_PAINT()
  ON_WM_QUERYDRAGICON()
  ON_BN_CLICKED(IDC_SEARCH, OnSearch)
  ON_MESSAGE(DM_GETDEFID, OnGetDefId)
  ON_BN_CLICKED(IDC_SETTINGS, OnSettings)
  ON_WM_DESTROY()
  ON_MESSAGE(WM_DPICHANGED, OnDpiChanged)
  ON_WM_CONTEXTMENU()
  ON_BN_CLICKED(IDC_SHOW_FAVORITES, OnShowFavorites)
  ON_BN_CLICKED(IDC_SHOW_CITY, OnShowCity)
  ON_NOTIFY(LVN_COLUMNCLICK, IDC_CITY_LIST, OnCityColumnClick)
  ON_NOTIFY(LVN_GETDISPINFO, IDC_CITY_LIST, OnCityGetDispInfo)
  ON_NOTIFY(NM_DBLCLK, IDC_CITY_LIST, OnCityDblClk)
  ON_NOTIFY(LVN_KEYDOWN, IDC_CITY_LIST, OnCityKeyDown)
  ON_COMMAND(ID_CITY_TO_FAVORITES, OnCopyToFavorites)
  ON_COMMAND(ID_CITY_EDIT, OnEditCity)
  ON_NOTIFY(LVN_COLUMNCLICK, IDC_FAVORITES_LIST, OnFavoritesColumnClick)
  ON_NOTIFY(LVN_GETDISPINFO, IDC_FAVORITES_LIST, OnFavoritesGetDispInfo)
  ON_NOTIFY(NM_DBLCLK, IDC_FAVORITES_LIST, OnFavoritesDblClk)
  ON_NOTIFY(LVN_KEYDOWN, IDC_FAVORITES_LIST, OnFavoritesKeyDown)
  ON_COMMAND(ID_FAVORITES_NEW, OnNewFavorite)
  ON_COMMAND(ID_FAVORITES_EDIT, OnEditFavorite)
  ON_COMMAND(ID_FAVORITES_DELETE, OnDeleteFavorite)
  ON_MESSAGE(WM_DECRYPT_PHONES, OnDecryptPhones)
  ON_MESSAGE(WM_ENCRYPT_PHONES, OnEncryptPhones)
  ON_MESSAGE(WM_DECRYPT_FAVORITES, OnDecryptFavorites)
  ON_MESSAGE(WM_ENCRYPT_FAVORITES, OnEncryptFavorites)
END_MESSAGE_MAP()
// clang-format on

BOOL CDirectoryDlg::OnInitDialog() {
  CDialog::OnInitDialog();

  std::string about(256, '\0');
  int aboutLength = ::LoadStringA(AfxGetResourceHandle(), IDS_ABOUTBOX, &about[0],
                                  static_cast<int>(about.size()));
  CMenu* systemMenu = GetSystemMenu(FALSE);
  if (systemMenu != nullptr && aboutLength > 0) {
    about.resize(aboutLength);
    systemMenu->AppendMenu(MF_SEPARATOR);
    systemMenu->AppendMenu(MF_STRING, IDM_ABOUTBOX, about.c_str());
  }

  m_dpi = GetWindowDpi(m_hWnd);
  SetIconsForDpi();

  SetBackgroundColor(THEME_BACK);

  m_animate.SubclassDlgItem(IDC_ANIMATE, this);
  m_animate.SetBackColor(THEME_BACK);
  m_animate.OpenScaled(kSearchClip);
  // At rest the control shows the clip's first frame; asking for it explicitly makes every
  // animation control draw it, also those that draw nothing until a frame is requested.
  m_animate.Seek(0);

  // The labels, the information box, the search fields and the count field, in this order.
  const directory::Schema& fields = directory::kCityFields;
  for (int f = 0; f < fields.count; ++f) {
    if (fields[f].searched) AttachDarkEdit(this, &m_labelFields[f], fields[f].labelControl);
  }
  AttachDarkEdit(this, &m_labelTotal, IDC_LABEL_TOTAL);
  AttachDarkEdit(this, &m_info, IDC_INFO);
  for (int f = 0; f < fields.count; ++f) {
    if (fields[f].searched) AttachDarkEdit(this, &m_editFields[f], fields[f].control);
  }
  AttachDarkEdit(this, &m_editTotal, IDC_TOTAL);

  AttachDarkButton(this, &m_btnSearch, IDC_SEARCH, THEME_TEXT);
  AttachDarkButton(this, &m_btnSettings, IDC_SETTINGS, THEME_TEXT);
  for (auto* tab : {&m_btnFavorites, &m_btnCity}) {
    AttachDarkButton(this, tab, tab == &m_btnCity ? IDC_SHOW_CITY : IDC_SHOW_FAVORITES,
                     THEME_TEXT_DIM);
    tab->SetHoverCursor(IDC_HAND_CURSOR, true);
    tab->SetFrameVisible(false, true);
  }

  InitFavoritesList();
  InitCityList();

  m_favorites.List().ShowWindow(SW_HIDE);
  m_btnCity.ShowWindow(SW_HIDE);

  SetWindowText(window_text::kTitleDirectory);
  return TRUE;
}

void CDirectoryDlg::OnOK() { OnSearch(); }

void CDirectoryDlg::OnSearch() {
  if (m_city.IsShown()) {
    SearchCity();
  } else if (m_favorites.IsShown()) {
    SearchFavorites();
  }
}

void CDirectoryDlg::OnShowFavorites() {
  SwitchView(m_city, m_btnCity, m_favorites, m_btnFavorites);
}

void CDirectoryDlg::OnShowCity() { SwitchView(m_favorites, m_btnFavorites, m_city, m_btnCity); }

void CDirectoryDlg::SwitchView(DirectoryView& from, CHoverButton& fromTab, DirectoryView& to,
                               CHoverButton& toTab) {
  if (!from.IsShown()) return;
  from.List().ShowWindow(SW_HIDE);
  to.List().ShowWindow(SW_SHOW);
  toTab.ShowWindow(SW_HIDE);
  fromTab.ShowWindow(SW_SHOW);
  SetDlgItemText(IDC_TOTAL, std::to_string(to.Count()));
  WriteSearchFields(to.Criteria());
}

namespace {

// How far right of the row's left end a menu asked for from the keyboard opens.
constexpr int kMenuIndent = 8;

// Where a menu asked for from the keyboard (Shift+F10, the menu key) opens, in screen
// coordinates: just below the left end of the list's focused row, brought into view first, so
// that the menu does not hide the row it acts on; at the list's top-left corner when no row has
// the focus.
CPoint KeyboardMenuPoint(CDirectoryListCtrl& list) {
  int row = list.FocusedRow();
  if (row < 0) row = list.GetSelectionMark();
  CPoint point(0, 0);
  CRect rect;
  if (row >= 0 && row < list.GetItemCount()) {
    list.EnsureVisible(row, FALSE);
    if (list.GetItemRect(row, &rect, LVIR_BOUNDS)) {
      CRect client;
      list.GetClientRect(&client);
      point = CPoint(std::max(rect.left, client.left) + kMenuIndent,
                     std::min(rect.bottom, client.bottom));
    }
  }
  list.ClientToScreen(&point);
  return point;
}

}  // namespace

void CDirectoryDlg::OnContextMenu(CWnd* /*pWnd*/, CPoint point) {
  HWND focus = ::GetFocus();
  UINT menuId = 0;
  CDirectoryListCtrl* list = nullptr;
  if (focus != nullptr && focus == m_favorites.List().m_hWnd) {
    menuId = IDR_FAVORITES_MENU;
    list = &m_favorites.List();
  } else if (focus != nullptr && focus == m_city.List().m_hWnd) {
    menuId = IDR_CITY_MENU;
    list = &m_city.List();
  } else {
    return;
  }
  // The keyboard's request carries no point.
  if (point.x == -1 && point.y == -1) point = KeyboardMenuPoint(*list);
  CMenu menu;
  if (!menu.LoadMenu(menuId)) return;
  CMenu* popup = menu.GetSubMenu(0);
  if (popup != nullptr)
    popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, point.x, point.y, this);
  menu.DestroyMenu();
}

void CDirectoryDlg::OnSysCommand(UINT nID, LPARAM lParam) {
  if ((nID & 0xFFF0) == IDM_ABOUTBOX) {
    CAboutDlg about;
    about.DoModal();
    return;
  }
  CDialog::OnSysCommand(nID, lParam);
}

void CDirectoryDlg::OnSettings() {
  // The folders chosen there are for the next start: nothing is reopened now.
  CSettingsDlg settings;
  settings.DoModal();
}

void CDirectoryDlg::OnPaint() {
  if (!IsIconic()) {
    CDialog::OnPaint();
    return;
  }
  CPaintDC dc(this);
  SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);
  int cxIcon = ::GetSystemMetrics(SM_CXICON);
  int cyIcon = ::GetSystemMetrics(SM_CYICON);
  CRect rect;
  GetClientRect(&rect);
  int x = (rect.Width() - cxIcon + 1) / 2;
  int y = (rect.Height() - cyIcon + 1) / 2;
  dc.DrawIcon(x, y, m_hIcon);
}

void CDirectoryDlg::SetIconsForDpi() {
  const char* name = MAKEINTRESOURCEA(IDR_MAINFRAME);
  HINSTANCE module = AfxFindResourceHandle(name, RT_GROUP_ICON);
  CIconHandle large(LoadIconImage(module, name, SystemMetricForDpi(SM_CXICON, m_dpi)));
  CIconHandle small(LoadIconImage(module, name, SystemMetricForDpi(SM_CXSMICON, m_dpi)));
  // The window shows the new icons before the old ones are destroyed.
  SetIcon(large ? large.Get() : m_hIcon, TRUE);
  SetIcon(small ? small.Get() : m_hIcon, FALSE);
  m_largeIcon = std::move(large);
  m_smallIcon = std::move(small);
}

LRESULT CDirectoryDlg::OnDpiChanged(WPARAM wParam, LPARAM lParam) {
  // Under per-monitor awareness the dialog manager scales the window, its controls and its font;
  // what is drawn in pixels of our own follows here.
  const LRESULT result = Default();
  MoveToSuggestedRect(m_hWnd, lParam);
  // The message names the new resolution (its high word the vertical one).
  const UINT dpi = HIWORD(wParam) != 0 ? HIWORD(wParam) : GetWindowDpi(m_hWnd);
  m_city.List().ScaleColumnWidths(m_dpi, dpi);
  m_favorites.List().ScaleColumnWidths(m_dpi, dpi);
  m_dpi = dpi;
  SetIconsForDpi();
  m_animate.OpenScaled(kSearchClip);
  m_animate.Seek(0);
  return result;
}

HCURSOR CDirectoryDlg::OnQueryDragIcon() { return static_cast<HCURSOR>(m_hIcon); }

void CDirectoryDlg::OnDestroy() {
  CDialog::OnDestroy();
  m_city.CloseBase();
  m_favorites.CloseBase();
}

void CDirectoryDlg::InitFavoritesList() {
  ResolveFavoritesFolder();
  m_favorites.SetUpList();
  OpenFavoritesBase();
}

void CDirectoryDlg::ResolveFavoritesFolder() { m_favorites.ChooseFolder(); }

void CDirectoryDlg::OpenFavoritesBase() { m_favorites.OpenBase(m_tableEnv); }

void CDirectoryDlg::SearchFavorites() { RunSearch(m_favorites); }

void CDirectoryDlg::InitCityList() {
  m_city.ChooseFolder();
  m_city.SetUpList();
  OpenCityBase();
  SetDlgItemText(IDC_TOTAL, std::to_string(m_city.Count()));
}

void CDirectoryDlg::OpenCityBase() { m_city.OpenBase(m_tableEnv); }

int CDirectoryDlg::RefreshCityCount() { return m_city.RefreshCount(); }

void CDirectoryDlg::SearchCity() { RunSearch(m_city); }

// Each list notification, the city's and then the favourites'.
void CDirectoryDlg::OnCityGetDispInfo(NMHDR* pNMHDR, LRESULT* pResult) {
  *pResult = 0;
  m_city.AnswerCell(pNMHDR);
}

void CDirectoryDlg::OnFavoritesGetDispInfo(NMHDR* pNMHDR, LRESULT* pResult) {
  *pResult = 0;
  m_favorites.AnswerCell(pNMHDR);
}

void CDirectoryDlg::OnCityColumnClick(NMHDR* pNMHDR, LRESULT* pResult) {
  *pResult = 0;
  m_city.SortByColumn(reinterpret_cast<NMLISTVIEW*>(pNMHDR)->iSubItem);
}

void CDirectoryDlg::OnFavoritesColumnClick(NMHDR* pNMHDR, LRESULT* pResult) {
  *pResult = 0;
  m_favorites.SortByColumn(reinterpret_cast<NMLISTVIEW*>(pNMHDR)->iSubItem);
}

void CDirectoryDlg::OnCityDblClk(NMHDR* /*pNMHDR*/, LRESULT* pResult) {
  *pResult = 0;
  OnEditCity();
}

void CDirectoryDlg::OnFavoritesDblClk(NMHDR* /*pNMHDR*/, LRESULT* pResult) {
  *pResult = 0;
  OnEditFavorite();
}
