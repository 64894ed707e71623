// The city list's notifications: cell texts straight from the result set, and sorting. The
// column click of both lists is here.
#include "data/directory_dlg.h"

#include <string>

#include "data/directory_list.h"

void CDirectoryDlg::OnCityGetDispInfo(NMHDR* pNMHDR, LRESULT* pResult) {
  *pResult = 0;
  AnswerCellRequest(IsCityOpen() ? m_citySet.get() : nullptr, pNMHDR);
}

void CDirectoryDlg::OnCityColumnClick(NMHDR* pNMHDR, LRESULT* pResult) {
  *pResult = 0;
  SortByColumn(IsCityOpen() ? m_citySet.get() : nullptr,
               reinterpret_cast<NMLISTVIEW*>(pNMHDR)->iSubItem);
}

void CDirectoryDlg::SortByColumn(CDaoRecordset* set, int column) {
  // The sort stays in force for later searches; the filter stays in force here.
  if (set != nullptr && column >= 0 && column < kDirectoryColumnCount) {
    set->m_strSort = kDirectoryColumns[column].sortKey;
    set->Requery();
  }
  Invalidate(TRUE);
}
