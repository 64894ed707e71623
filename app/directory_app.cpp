/*
 * Runs the start-up steps in order and then the main window, all inside InitInstance. The
 * privilege check and the engine start can each end the program with a message box; provisioning
 * returns nothing, so its outcome does not steer the steps after it. EnableDebugPrivilege answers
 * with a system error code, 0 meaning success.
 */
#include "app/directory_app.h"

#include <string>

#include <windows.h>

#include "app/engine_start.h"
#include "app/run_main_window.h"
#include "app/system_queries.h"
#include "app/texts.h"
#include "framework/icon.h"
#include "framework/msgbox.h"
#include "framework/syscalls.h"

BEGIN_MESSAGE_MAP(CDirectoryApp, CWinApp)
ON_COMMAND(ID_HELP, CWinApp::OnHelp)
END_MESSAGE_MAP()

CDirectoryApp::CDirectoryApp() = default;

CDirectoryApp::~CDirectoryApp() = default;

BOOL CDirectoryApp::InitInstance() {
  SetRegistryKey(app_text::kCompanyKey);

  // Outside the NT family the && skips the privilege call, and the start goes on without it.
  if (IsNtFamily() && EnableDebugPrivilege() != 0) {
    ShowMessageBox(nullptr, app_text::kNoRights, app_text::kNoRightsCaption, MB_ICONWARNING);
    return FALSE;
  }

  ProvisionDatabaseRuntime();

  std::string why;
  if (!StartDatabaseEngine(&why)) {
    std::string text = std::string(app_text::kEngineFailed) + "\r\n\r\n" + why;
    ShowMessageBox(nullptr, text.c_str(), "Tarvik", MB_ICONERROR);
    return FALSE;
  }

  Enable3dControls();
  RunMainWindow(*this);
  return FALSE;
}

DWORD CDirectoryApp::EnableDebugPrivilege() {
  HANDLE opened = nullptr;
  if (!SysOpenProcessToken(::GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES, &opened)) {
    return FailureCode();
  }
  // Owns the handle from here on, so each later return closes it; FailureCode reads the error
  // before that close can change it.
  const COwnedHandle<HANDLE, ::CloseHandle> token(opened);
  TOKEN_PRIVILEGES privileges = {};
  privileges.PrivilegeCount = 1;
  if (!SysLookupPrivilegeValueA(nullptr, "SeDebugPrivilege", &privileges.Privileges[0].Luid)) {
    return FailureCode();
  }
  privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
  // Success with ERROR_NOT_ALL_ASSIGNED (an account without the privilege) passes: only a call
  // that fails outright refuses the start.
  if (!SysAdjustTokenPrivileges(token.Get(), FALSE, &privileges, 0, nullptr, nullptr)) {
    return FailureCode();
  }
  return 0;
}
