// The favourites view's list, its search and its delete command. The table itself (its folder,
// opening and rows) is the favourites store's; until it is open the search says so and the
// list and its commands touch nothing.
#include "data/directory_dlg.h"

#include "data/directory_list.h"
#include "data/directory_texts.h"

void CDirectoryDlg::InitFavoritesList() {
  ResolveFavoritesFolder();
  SetUpDirectoryList(m_favoritesList, m_favoritesHeader, true);
  OpenFavoritesBase();
}

bool CDirectoryDlg::IsFavoritesOpen() const {
  return m_favoritesDb && m_favoritesSet && m_favoritesSet->IsOpen();
}

int CDirectoryDlg::RefreshFavoritesCount() {
  if (!IsFavoritesOpen()) return 0;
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

void CDirectoryDlg::OnFavoritesGetDispInfo(NMHDR* pNMHDR, LRESULT* pResult) {
  *pResult = 0;
  AnswerCellRequest(IsFavoritesOpen() ? m_favoritesSet.get() : nullptr, pNMHDR);
}

void CDirectoryDlg::OnFavoritesColumnClick(NMHDR* pNMHDR, LRESULT* pResult) {
  *pResult = 0;
  SortByColumn(IsFavoritesOpen() ? m_favoritesSet.get() : nullptr,
               reinterpret_cast<NMLISTVIEW*>(pNMHDR)->iSubItem);
}

void CDirectoryDlg::OnDeleteFavorite() {
  if (!IsFavoritesOpen()) return;
  if (MessageBox(kDeleteQuestion, kWarningCaption, MB_YESNO | MB_ICONEXCLAMATION) != IDYES) return;
  DeleteFavorite(m_favoritesList.GetSelectionMark());
}
