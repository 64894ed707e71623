// The city table's side of the main window: choosing its folder, opening it, counting the rows
// and the search; the folder rule and the opening step that both tables share.
#include "data/directory_dlg.h"

#include <new>
#include <string>

#include <windows.h>

#include "data/dao_report.h"
#include "data/directory_list.h"
#include "data/directory_texts.h"
#include "data/settings_names.h"
#include "framework/app.h"
#include "framework/syserror.h"
#include "res/resource.h"

namespace {

constexpr char kCityFile[] = "phones.dbf";
constexpr char kFoxPro[] = "FoxPro 2.6;";
constexpr char kCityQuery[] = "SELECT * FROM PHONES";
constexpr char kOpenBaseInfo[] = "OpenBase";

// Whether the file opens for reading with no sharing: a table another process holds fails here.
bool OpensUnshared(const std::string& path) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

}  // namespace

std::string CDirectoryDlg::ChooseTableFolder(const char* file, const char* entry) {
  std::string folder = AfxGetModulePath();
  folder.erase(folder.find_last_of('\\') + 1);
  if (!folder.empty() && OpensUnshared(folder + file)) return folder;
  CWinApp* app = AfxGetApp();
  return app ? app->GetProfileString(kSettingsSection, entry, "") : std::string();
}

std::string CDirectoryDlg::ChooseCityFolder() {
  return ChooseTableFolder(kCityFile, kPhonesPathEntry);
}

bool CDirectoryDlg::IsCityOpen() const { return m_cityDb && m_citySet && m_citySet->IsOpen(); }

void CDirectoryDlg::InitCityList() {
  m_cityPath = ChooseCityFolder();

  SetUpDirectoryList(m_cityList, m_cityHeader, false);

  OpenCityBase();
  SetDlgItemText(IDC_TOTAL, std::to_string(m_cityCount));
}

void CDirectoryDlg::OpenCityBase() {
  OpenTable(m_cityPath, kCityQuery, &m_cityDb, &m_citySet, &CDirectoryDlg::RefreshCityCount);
}

void CDirectoryDlg::OpenTable(const std::string& path, const char* query,
                              std::unique_ptr<CDaoDatabase>* db,
                              std::unique_ptr<CDaoRecordset>* set,
                              int (CDirectoryDlg::*refresh)()) {
  set->reset();
  db->reset();
  try {
    *db =
        m_tableEnv ? std::make_unique<CDaoDatabase>(m_tableEnv) : std::make_unique<CDaoDatabase>();
    (*db)->Open(path.c_str(), true, false, kFoxPro);
    *set = std::make_unique<CDaoRecordset>(db->get());
    (*set)->Open(dbOpenDynaset, query, 0);
    if ((*set)->GetRecordCount() > 0) (this->*refresh)();
  } catch (const CDaoException& e) {
    e.ReportError(MB_OK);
    CloseTablePair(*db, *set);
  } catch (const std::bad_alloc&) {
    // The run-time may have reset the thread's last error while unwinding (its first throw
    // sets up thread storage), so a failure that names its cause is reported by that cause.
    CloseTablePair(*db, *set);
    ReportSystemError(ERROR_NOT_ENOUGH_MEMORY, kOpenBaseInfo);
  } catch (...) {
    // Read before anything else can change the thread's last error.
    DWORD code = GetLastError();
    CloseTablePair(*db, *set);
    ReportSystemError(code, kOpenBaseInfo);
  }
}

int CDirectoryDlg::RefreshCityCount() {
  if (!IsCityOpen()) return 0;
  return RefreshViewCount(m_cityList, *m_citySet, &m_cityCount);
}

void CDirectoryDlg::SearchCity() {
  if (!IsCityOpen()) {
    MessageBox(kCityNotOpenText, kInfoCaption, MB_OK | MB_ICONWARNING);
    return;
  }
  RunSearch(*m_citySet, &m_cityFilter, &m_cityCriteria, &CDirectoryDlg::RefreshCityCount);
}
