// The city list's notifications: cell texts straight from the result set, and sorting.
#include "data/directory_dlg.h"

#include <string>

#include "data/directory_list.h"

void CDirectoryDlg::OnCityGetDispInfo(NMHDR* pNMHDR, LRESULT* pResult) {
  *pResult = 0;
  LVITEMA& item = reinterpret_cast<NMLVDISPINFOA*>(pNMHDR)->item;
  if (!(item.mask & LVIF_TEXT) || !IsCityOpen()) return;
  std::string text;
  if (ReadDirectoryCell(*m_citySet, item.iItem, item.iSubItem, &text)) {
    CopyCellText(text, item.pszText, item.cchTextMax);
  }
}

void CDirectoryDlg::OnCityColumnClick(NMHDR* pNMHDR, LRESULT* pResult) {
  *pResult = 0;
  int column = reinterpret_cast<NMLISTVIEW*>(pNMHDR)->iSubItem;
  if (column >= 0 && column < kDirectoryColumnCount && IsCityOpen()) {
    m_citySet->m_strSort = kDirectoryColumns[column].sortKey;
    m_citySet->Requery();
  }
  Invalidate(TRUE);
}
