// The favourites list's set-up; its table joins with the favourites store.
#include "data/directory_dlg.h"

#include "data/directory_list.h"

void CDirectoryDlg::InitFavoritesList() {
  SetUpDirectoryList(m_favoritesList, m_favoritesHeader, true);
}
