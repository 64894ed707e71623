// CDirectoryApp: the application object of Tarvik and its start-up sequence.
//
// Exactly one instance exists in the program (tarvik.cpp), a static object constructed without an
// application name, so the application name, and with it the registry key the settings live
// under, is the executable's base name. InitInstance runs the whole life of the program and
// always returns FALSE, so the framework runs its exit path right after it:
//   1. the registry root HKCU\Software\MIRAD LTD\<application>;
//   2. on the NT family, the rights check EnableDebugPrivilege; a failure shows "Облом" and ends
//      the program before anything is provisioned or shown;
//   3. ProvisionDatabaseRuntime, whose problems are reported and never stop the start;
//   4. the database engine's start (engine_start.h); a failure is reported and ends the program
//      without the main window;
//   5. Enable3dControls;
//   6. the main window, run modally until it closes (run_main_window.h).
// Every box before the main window has no owner. Texts are cp1251.
#pragma once

#include <windows.h>

#include "framework/app.h"

class CDirectoryApp : public CWinApp {
 public:
  CDirectoryApp();
  ~CDirectoryApp() override;

  DECLARE_MESSAGE_MAP()

 public:
  BOOL InitInstance() override;

  // Enables the debug privilege in the process's token. 0 on success, also when the account
  // does not hold the privilege (the adjusting call succeeds with ERROR_NOT_ALL_ASSIGNED); else
  // the system error code of the token call that failed, never 0.
  DWORD EnableDebugPrivilege();

  // Makes sure the nine database engine files are installed: each one missing from the system
  // folder (DAO350.DLL: from the DAO shared folder) is copied there from the DLL folder beside
  // the executable, and the self-registering ones are registered. A failed copy is shown by
  // ReportSystemError, a missing registration entry point in an "Информация" box, a library that
  // cannot be loaded is skipped silently. No folder is created; every file is processed.
  void ProvisionDatabaseRuntime();

 private:
  // The registration entry point of the file being registered; null outside registration.
  HRESULT(WINAPI* m_pfnDllRegisterServer)() = nullptr;
};
