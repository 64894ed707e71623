// The city view: its folder, opening the table, the count, the search and the list's
// notifications.
#include "ui/main_window/directory_dlg.h"

#include <string>

#include "data/directory_table.h"
#include "res/resource.h"
#include "ui/main_window/directory_list.h"
#include "ui/main_window/directory_texts.h"

std::string CDirectoryDlg::ChooseCityFolder() {
  return ChooseTableFolder(directory::kCityTable.file, directory::kCityTable.profileEntry);
}

// The pointers are tested before IsOpen is called through m_citySet, so this can be asked before
// the table was ever opened.
bool CDirectoryDlg::IsCityOpen() const { return m_cityDb && m_citySet && m_citySet->IsOpen(); }

// The folder must be known and the list set up before OpenCityBase, which uses both; the total is
// written last because opening supplies m_cityCount.
void CDirectoryDlg::InitCityList() {
  m_cityPath = ChooseCityFolder();

  SetUpDirectoryList(m_cityList, m_cityHeader, false);
  // The finder tests the table at each call, not when installed, so it can be set before opening;
  // -1 means no row.
  m_cityList.SetRowFinder([this](int start, const std::string& prefix) {
    return IsCityOpen() ? FindRowByPrefix(*m_citySet, start, prefix) : -1;
  });

  OpenCityBase();
  SetDlgItemText(IDC_TOTAL, std::to_string(m_cityCount));
}

void CDirectoryDlg::OpenCityBase() {
  OpenTable(m_cityPath, directory::kCityTable, &m_cityDb, &m_citySet, m_cityList, &m_cityCount);
}

// With the table closed this returns 0 and leaves m_cityCount unchanged.
int CDirectoryDlg::RefreshCityCount() {
  if (!IsCityOpen()) return 0;
  return RefreshViewCount(m_cityList, *m_citySet, &m_cityCount);
}

void CDirectoryDlg::SearchCity() {
  if (!IsCityOpen()) {
    MessageBox(window_text::kCityNotOpenText, window_text::kInfoCaption, MB_OK | MB_ICONWARNING);
    return;
  }
  RunSearch(*m_citySet, m_cityList, &m_cityFilter, &m_cityCriteria, &m_cityCount);
}

void CDirectoryDlg::OnCityGetDispInfo(NMHDR* pNMHDR, LRESULT* pResult) {
  *pResult = 0;
  // The set is passed on only while open; otherwise the helper gets null.
  AnswerCellRequest(IsCityOpen() ? m_citySet.get() : nullptr, pNMHDR);
}

void CDirectoryDlg::OnCityColumnClick(NMHDR* pNMHDR, LRESULT* pResult) {
  *pResult = 0;
  SortByColumn(IsCityOpen() ? m_citySet.get() : nullptr, m_cityHeader,
               reinterpret_cast<NMLISTVIEW*>(pNMHDR)->iSubItem);
}

void CDirectoryDlg::OnCityDblClk(NMHDR* /*pNMHDR*/, LRESULT* pResult) {
  *pResult = 0;
  OnEditCity();
}
