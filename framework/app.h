// CWinApp: the application object, the program's entry, profile strings.
//
// Exactly one CWinApp-derived object exists, a static object. It names the program (module.h)
// and is where the top-level windows' unhandled commands go. The framework's WinMain (in this
// library) records the instance handle, calls InitInstance, and:
//   - InitInstance returns FALSE: runs ExitInstance at once and ends the process with its result;
//   - TRUE: runs the message loop (Run) until WM_QUIT, then ExitInstance.
// An exception that escapes InitInstance, Run or ExitInstance is reported (exception.h) and ends
// the program with exit code 1.
//
// Profile strings (profile.h): after SetRegistryKey(company) they live under
// HKEY_CURRENT_USER\Software\<company>\<application>, where <application> is the application
// name (the executable's base name unless the constructor was given a name); before, in the
// <application>.INI file of the Windows folder. Texts are cp1251 bytes. A value may also have
// a machine-wide default under HKEY_LOCAL_MACHINE (GetProfileStringOrMachineDefault).
#pragma once

#include <string>

#include <windows.h>

#include "framework/cmdtarget.h"
#include "framework/module.h"
#include "framework/profile.h"

// Command id of the standard Help command.
#ifndef ID_HELP
#define ID_HELP 0xE146
#endif

class CWinApp : public CCmdTarget {
  DECLARE_DYNAMIC(CWinApp)

 public:
  // appName null: the executable's base name (file name without extension).
  explicit CWinApp(const char* appName = nullptr);
  ~CWinApp() override;

  // The module's main window (module.h), under the application's name for it.
  CMainWndPointer m_pMainWnd;
  std::string m_strAppName;      // the name it gave the module (AfxGetAppName)
  std::string m_strRegistryKey;  // company key; empty: profile in the INI file
  std::string m_strProfileName;  // application subkey (or INI file) name
  std::string m_strHelpPath;     // <exe folder>\<exe base name>.HLP

  virtual BOOL InitInstance();
  virtual int Run();
  virtual int ExitInstance();

  // Routes every later profile call to HKCU\Software\<company>\<application>.
  void SetRegistryKey(const char* company);
  // ReadProfileString and WriteProfileString (profile.h) at the application's place.
  std::string GetProfileString(const char* section, const char* entry,
                               const char* defaultValue = nullptr) const;
  BOOL WriteProfileString(const char* section, const char* entry, const char* value);
  // The user's profile value; where the user has none (missing or empty), the machine-wide
  // default of profile.h's ReadMachineProfileString; empty when neither has one.
  std::string GetProfileStringOrMachineDefault(const char* section, const char* entry) const;

  // Registers the common-control window classes the program uses (list view, header, animation)
  // on current systems; nothing else is needed for the three-dimensional look.
  BOOL Enable3dControls();

  // Shared icon / cursor resources of the program (owned by the system: not destroyed).
  HICON LoadIcon(UINT id) const;
  HICON LoadIcon(const char* name) const;
  HCURSOR LoadCursor(UINT id) const;
  HCURSOR LoadStandardCursor(const char* name) const;

  // The standard Help command: opens the program's help file; reports in a box when there is no
  // help to show.
  void OnHelp();

 protected:
  DECLARE_MESSAGE_MAP()

 private:
  ProfilePlace Place() const;
};

// The application object, or nullptr before it is constructed (e.g. in test programs).
CWinApp* AfxGetApp();
// Registers the window classes of the common controls the program uses. Safe to call often.
BOOL AfxInitCommonControls();

// The framework's entry: what WinMain does (framework use, and tests).
int AfxWinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int cmdShow);
