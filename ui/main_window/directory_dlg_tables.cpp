// What both tables share on the window's side: the folder each is opened from, opening it with
// the failure told to the user, and a column click's sort.
#include "ui/main_window/directory_dlg.h"

#include <string>

#include <windows.h>

#include "data/directory_table.h"
#include "data/settings_names.h"
#include "framework/app.h"
#include "framework/syserror.h"
#include "framework/waitcursor.h"

namespace {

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
  return directory::ChooseTableFolder(AfxGetModulePath(), file, OpensUnshared, [entry] {
    CWinApp* app = AfxGetApp();
    return app ? app->GetProfileString(kSettingsSection, entry, "") : std::string();
  });
}

void CDirectoryDlg::OpenTable(const std::string& path, const directory::TableInfo& table,
                              std::unique_ptr<CDaoDatabase>* db,
                              std::unique_ptr<CDaoRecordset>* set, CDirectoryListCtrl& list,
                              int* count) {
  directory::TableOpening opening =
      directory::OpenTable(m_tableEnv, path, table.query, db, set, table.fieldCount);
  switch (opening.outcome) {
    case directory::TableOpening::kOpened:
      if (opening.rows > 0) ShowViewCount(list, opening.rows, count);
      return;
    case directory::TableOpening::kEngineError:
      CDaoException(opening.errorCode, opening.error).ReportError(MB_OK);
      directory::CloseTablePair(*db, *set);
      return;
    case directory::TableOpening::kNoMemory:
      // The run-time may have reset the thread's last error while unwinding (its first throw
      // sets up thread storage), so a failure that names its cause is reported by that cause.
      directory::CloseTablePair(*db, *set);
      ReportSystemError(ERROR_NOT_ENOUGH_MEMORY, kOpenBaseInfo);
      return;
    case directory::TableOpening::kOtherFailure: {
      // Read before anything else can change the thread's last error.
      DWORD code = GetLastError();
      directory::CloseTablePair(*db, *set);
      ReportSystemError(code, kOpenBaseInfo);
      return;
    }
  }
}

void CDirectoryDlg::SortByColumn(CDaoRecordset* set, CColorHeaderCtrl& header, int column) {
  if (set != nullptr) {
    CWaitCursor busy;  // a sort of millions of rows takes a moment
    if (directory::SortByColumn(*set, column)) header.SetSortColumn(column);
  }
  Invalidate(TRUE);
}
