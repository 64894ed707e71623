#include "app/directory_app.h"

#include <string>

#include <windows.h>

#include "app/engine_start.h"
#include "app/main_window.h"
#include "app/texts.h"
#include "framework/icon.h"
#include "framework/msgbox.h"
#include "framework/syscalls.h"

namespace {

// The extended structure. A system that knows only the basic one refuses the query, and a refused
// query counts as a system outside the NT family, which is what such a system is.
static_assert(sizeof(OSVERSIONINFOEXA) == 156, "the version query passes 156 bytes");

// The last error of a call that reported failure. A failure must never read as success, even
// from a call that failed without setting an error code.
DWORD FailureCode() {
  DWORD code = ::GetLastError();
  return code != ERROR_SUCCESS ? code : ERROR_GEN_FAILURE;
}

}  // namespace

BEGIN_MESSAGE_MAP(CDirectoryApp, CWinApp)
ON_COMMAND(ID_HELP, CWinApp::OnHelp)
END_MESSAGE_MAP()

CDirectoryApp::CDirectoryApp() = default;

CDirectoryApp::~CDirectoryApp() = default;

BOOL CDirectoryApp::InitInstance() {
  SetRegistryKey(TARVIK_COMPANY_KEY);

  OSVERSIONINFOEXA version = {};
  version.dwOSVersionInfoSize = sizeof version;
  if (SysGetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&version)) &&
      version.dwPlatformId == VER_PLATFORM_WIN32_NT && EnableDebugPrivilege() != 0) {
    ShowMessageBox(nullptr, TARVIK_TEXT_NO_RIGHTS, TARVIK_CAPTION_NO_RIGHTS, MB_ICONWARNING);
    return FALSE;
  }

  ProvisionDatabaseRuntime();

  std::string why;
  if (!StartDatabaseEngine(&why)) {
    std::string text = TARVIK_TEXT_ENGINE_FAILED "\r\n\r\n" + why;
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
