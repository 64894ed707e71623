// The city table's side of the main window: choosing its folder, opening it, counting the rows
// and the search.
#include "data/directory_dlg.h"

#include <string>
#include <vector>

#include <windows.h>

#include "data/dao_report.h"
#include "data/directory_list.h"
#include "data/directory_texts.h"
#include "framework/app.h"
#include "framework/syserror.h"
#include "res/resource.h"

namespace {

constexpr char kCityFile[] = "phones.dbf";
constexpr char kFoxPro[] = "FoxPro 2.6;";
constexpr char kCityQuery[] = "SELECT * FROM PHONES";

// The full path of the running program; long folders are not cut.
std::string ModulePath() {
  std::vector<char> buffer(MAX_PATH);
  for (;;) {
    DWORD n = GetModuleFileNameA(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return std::string();
    if (n < buffer.size()) return std::string(buffer.data(), n);
    buffer.resize(buffer.size() * 2);
  }
}

// Whether the file opens for reading with no sharing: a table another process holds fails here.
bool OpensUnshared(const std::string& path) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

}  // namespace

std::string CDirectoryDlg::ChooseCityFolder() {
  std::string folder = ModulePath();
  folder.erase(folder.find_last_of('\\') + 1);
  if (!folder.empty() && OpensUnshared(folder + kCityFile)) return folder;
  CWinApp* app = AfxGetApp();
  return app ? app->GetProfileString("SysOptions", "PhonesPath", "") : std::string();
}

bool CDirectoryDlg::IsCityOpen() const { return m_cityDb && m_citySet && m_citySet->IsOpen(); }

void CDirectoryDlg::InitCityList() {
  m_cityPath = ChooseCityFolder();

  SetUpDirectoryList(m_cityList, m_cityHeader, false);

  OpenCityBase();
  SetDlgItemText(IDC_TOTAL, std::to_string(m_cityCount));
}

void CDirectoryDlg::OpenCityBase() {
  m_citySet.reset();
  m_cityDb.reset();
  try {
    m_cityDb = std::make_unique<CDaoDatabase>();
    m_cityDb->Open(m_cityPath.c_str(), true, false, kFoxPro);
    m_citySet = std::make_unique<CDaoRecordset>(m_cityDb.get());
    m_citySet->Open(dbOpenDynaset, kCityQuery, 0);
    if (m_citySet->IsOpen() && m_citySet->GetRecordCount() > 0) RefreshCityCount();
  } catch (const CDaoException& e) {
    e.ReportError(MB_OK);
    CloseTablePair(m_cityDb, m_citySet);
  } catch (...) {
    // Read before anything else can change the thread's last error.
    DWORD code = GetLastError();
    CloseTablePair(m_cityDb, m_citySet);
    ReportSystemError(code, "OpenBase");
  }
}

int CDirectoryDlg::RefreshCityCount() {
  return RefreshViewCount(m_cityList, *m_citySet, &m_cityCount);
}

void CDirectoryDlg::SearchCity() {
  if (!IsCityOpen()) {
    MessageBox(kCityNotOpenText, kInfoCaption, MB_OK | MB_ICONWARNING);
    return;
  }
  RunSearch(*m_citySet, &m_cityFilter, &m_cityCriteria, &CDirectoryDlg::RefreshCityCount);
}
