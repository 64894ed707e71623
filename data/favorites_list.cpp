// The favourites view's list and search. The table itself (its folder, opening and rows) is the
// favourites store's; until it is open the search says so and touches nothing.
#include "data/directory_dlg.h"

#include "data/directory_list.h"
#include "data/directory_texts.h"

void CDirectoryDlg::InitFavoritesList() {
  SetUpDirectoryList(m_favoritesList, m_favoritesHeader, true);
}

bool CDirectoryDlg::IsFavoritesOpen() const {
  return m_favoritesDb && m_favoritesSet && m_favoritesSet->IsOpen();
}

int CDirectoryDlg::RefreshFavoritesCount() {
  return RefreshViewCount(m_favoritesList, *m_favoritesSet, &m_favoritesCount);
}

void CDirectoryDlg::SearchFavorites() {
  if (!IsFavoritesOpen()) {
    MessageBox(kFavoritesNotOpenText, kInfoCaption, MB_OK | MB_ICONWARNING);
    return;
  }
  RunSearch(*m_favoritesSet, &m_favoritesFilter, &m_favoritesCriteria,
            &CDirectoryDlg::RefreshFavoritesCount);
}
