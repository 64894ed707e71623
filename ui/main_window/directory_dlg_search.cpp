// The search form shared by both views: the five fields, the search and the window's busy look,
// and the count a search ends with.
#include "ui/main_window/directory_dlg.h"

#include <string>

#include "data/directory_table.h"
#include "framework/exception.h"
#include "res/resource.h"
#include "ui/main_window/directory_texts.h"

namespace {

constexpr UINT kWholeClip = 0xFFFF;
constexpr UINT kForever = static_cast<UINT>(-1);

}  // namespace

bool CDirectoryDlg::IsShown(const CWnd& wnd) { return (wnd.GetStyle() & WS_VISIBLE) != 0; }

SearchTexts CDirectoryDlg::ReadSearchFields() const {
  const CEditEx* fields[kSearchFieldCount] = {&m_editPhone, &m_editName, &m_editStreet,
                                              &m_editHouse, &m_editRoom};
  SearchTexts texts;
  for (int i = 0; i < kSearchFieldCount; ++i) {
    char buffer[kSearchTextLimit + 1] = {};
    int n = fields[i]->GetWindowText(buffer, static_cast<int>(sizeof(buffer)));
    texts[i].assign(buffer, n > 0 ? static_cast<size_t>(n) : 0);
  }
  return texts;
}

void CDirectoryDlg::WriteSearchFields(const SearchTexts& texts) {
  CEditEx* fields[kSearchFieldCount] = {&m_editPhone, &m_editName, &m_editStreet, &m_editHouse,
                                        &m_editRoom};
  for (int i = 0; i < kSearchFieldCount; ++i) fields[i]->SetWindowText(texts[i]);
}

bool CDirectoryDlg::OnCommand(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  // The search field the user was last in, for the caret to come back to after a search.
  const UINT id = LOWORD(wParam);
  if (HIWORD(wParam) == EN_SETFOCUS && id >= IDC_PHONE && id <= IDC_ROOM) m_lastSearchField = id;
  return CDialog::OnCommand(wParam, lParam, result);
}

void CDirectoryDlg::PlayBusyClip() { m_animate.Play(0, kWholeClip, kForever); }

void CDirectoryDlg::BeginSearchLook() {
  m_btnSearch.EnableWindow(FALSE);
  PlayBusyClip();
  SetWindowText(window_text::kTitleSearching);
}

void CDirectoryDlg::EndSearchLook() {
  m_btnSearch.EnableWindow(TRUE);
  SetWindowText(window_text::kTitleDirectory);
  m_animate.Stop();
  // The rest of the window repaints itself as it changes; the shown list holds other rows now.
  (IsShown(m_cityList) ? m_cityList : m_favoritesList).Invalidate(TRUE);
  // Whether the search came by Enter or by the button, the caret goes back to the field the
  // user typed in, so that a search can be refined at once.
  if (CWnd* field = m_lastSearchField != 0 ? GetDlgItem(m_lastSearchField) : nullptr) {
    field->SetFocus();
  }
}

int CDirectoryDlg::RefreshViewCount(CDirectoryListCtrl& list, CDaoRecordset& set, int* count) {
  int rows = directory::CountRows(set);
  ShowViewCount(list, rows, count);
  return rows;
}

void CDirectoryDlg::ShowViewCount(CDirectoryListCtrl& list, int rows, int* count) {
  list.SetRowCount(rows);
  TellViewCount(list, rows, count);
}

void CDirectoryDlg::TellViewCount(const CDirectoryListCtrl& list, int rows, int* count) {
  if (rows == 0)
    MessageBox(window_text::kNoRecordsText, window_text::kInfoCaption, MB_OK | MB_ICONERROR);
  *count = rows;
  if (IsShown(list)) SetDlgItemText(IDC_TOTAL, std::to_string(rows));
}

void CDirectoryDlg::RunSearch(CDaoRecordset& set, CDirectoryListCtrl& list, std::string* filter,
                              SearchTexts* criteria, int* count) {
  const std::string previousFilter = set.m_strFilter;
  const SearchTexts previousCriteria = *criteria;
  filter->clear();
  BeginSearchLook();
  bool requeried = false;
  try {
    *filter = BuildSearchFilter(ReadSearchFields(), criteria);
    set.m_strFilter = *filter;
    set.Requery();
    requeried = true;
    // Other rows: the list starts over at the first hit, the old row's selection gone with them.
    const int rows = directory::CountRows(set);
    list.StartOver(rows);
    TellViewCount(list, rows, count);
  } catch (const CDaoException& e) {
    // The search did not happen: the set, its filter and the remembered texts are the last
    // search's again, so that a later column click sorts those rows and the list counts them.
    *filter = previousFilter;
    *criteria = previousCriteria;
    set.m_strFilter = previousFilter;
    if (requeried) RestoreRows(set, list, count);
    // Shown before the window comes back to rest, so a failed search never leaves it busy.
    e.ReportError(MB_OK);
  } catch (...) {
    ReportCurrentException(m_hWnd);
  }
  EndSearchLook();
}

void CDirectoryDlg::RestoreRows(CDaoRecordset& set, CDirectoryListCtrl& list, int* count) {
  // The new rows are in the set: it is queried and counted again under the restored filter.
  // Should that fail as well, it fails as the search did, whose error is being shown; the list
  // then counts what the set holds, whatever that is.
  try {
    set.Requery();
    RefreshViewCount(list, set, count);
  } catch (const CDaoException&) {
    list.SetRowCount(static_cast<int>(set.GetRecordCount()));
  }
}
