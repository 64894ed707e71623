// The favourites view: the folder of users.dbf, opening the store, the count, the search and the
// list's notifications. Until the store is open the search says so and the list and its
// commands touch nothing.
#include "ui/main_window/directory_dlg.h"

#include "data/directory_table.h"
#include "ui/main_window/directory_list.h"
#include "ui/main_window/directory_texts.h"

// The folder has to be known before the store is opened. The row finder can be attached earlier
// because it asks on each call whether the store is open, and answers -1, no row, until it is.
void CDirectoryDlg::InitFavoritesList() {
  ResolveFavoritesFolder();
  SetUpDirectoryList(m_favoritesList, m_favoritesHeader, true);
  m_favoritesList.SetRowFinder([this](int start, const std::string& prefix) {
    return IsFavoritesOpen() ? FindRowByPrefix(*m_favoritesSet, start, prefix) : -1;
  });
  OpenFavoritesBase();
}

void CDirectoryDlg::ResolveFavoritesFolder() {
  m_favoritesPath =
      ChooseTableFolder(directory::kFavoritesTable.file, directory::kFavoritesTable.profileEntry);
}

// Nothing is returned: a failure is reported to the user and the pair closed again, so callers ask
// IsFavoritesOpen afterwards.
void CDirectoryDlg::OpenFavoritesBase() {
  OpenTable(m_favoritesPath, directory::kFavoritesTable, &m_favoritesDb, &m_favoritesSet,
            m_favoritesList, &m_favoritesCount);
}

// Both pointers are tested before the recordset is followed, so this can be asked before an
// opening was tried.
bool CDirectoryDlg::IsFavoritesOpen() const {
  return m_favoritesDb && m_favoritesSet && m_favoritesSet->IsOpen();
}

int CDirectoryDlg::RefreshFavoritesCount() {
  if (!IsFavoritesOpen()) return 0;
  return RefreshViewCount(m_favoritesList, *m_favoritesSet, &m_favoritesCount);
}

void CDirectoryDlg::SearchFavorites() {
  if (!IsFavoritesOpen()) {
    MessageBox(window_text::kFavoritesNotOpenText, window_text::kInfoCaption,
               MB_OK | MB_ICONWARNING);
    return;
  }
  RunSearch(*m_favoritesSet, m_favoritesList, &m_favoritesFilter, &m_favoritesCriteria,
            &m_favoritesCount);
}

void CDirectoryDlg::OnFavoritesGetDispInfo(NMHDR* pNMHDR, LRESULT* pResult) {
  *pResult = 0;
  AnswerCellRequest(IsFavoritesOpen() ? m_favoritesSet.get() : nullptr, pNMHDR);
}

void CDirectoryDlg::OnFavoritesColumnClick(NMHDR* pNMHDR, LRESULT* pResult) {
  *pResult = 0;
  // With a null set neither the order nor the header's sort mark changes; the list is only
  // repainted.
  SortByColumn(IsFavoritesOpen() ? m_favoritesSet.get() : nullptr, m_favoritesHeader,
               reinterpret_cast<NMLISTVIEW*>(pNMHDR)->iSubItem);
}

void CDirectoryDlg::OnFavoritesDblClk(NMHDR* /*pNMHDR*/, LRESULT* pResult) {
  *pResult = 0;
  // The row edited is the one at the list's selection mark; the row named in the notification is
  // not read.
  OnEditFavorite();
}
