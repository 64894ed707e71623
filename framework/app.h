// CWinApp: the application object, the program's entry, profile strings.
//
// Exactly one CWinApp-derived object exists, a static object. The framework's WinMain (in this
// library) records the instance handle, calls InitInstance, and:
//   - InitInstance returns FALSE: runs the exit path at once (ExitInstance, then the registered
//     exit handlers in reverse order) and ends the process with ExitInstance's result;
//   - TRUE: runs the message loop (Run) until WM_QUIT, then the same exit path.
// An exception that escapes InitInstance, Run or ExitInstance is reported (exception.h) and ends
// the program with exit code 1.
//
// Profile strings: after SetRegistryKey(company), section `s`, entry `e` is the REG_SZ value `e`
// of HKEY_CURRENT_USER\Software\<company>\<application>\<s>, where <application> is the
// application name (the executable's base name unless the constructor was given a name). Without
// a registry key they live in the <application>.INI file of the Windows folder, as
// GetPrivateProfileString keeps them. Texts are cp1251 bytes.
#pragma once

#include <string>

#include <windows.h>

#include "framework/cmdtarget.h"

class CWnd;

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

  HINSTANCE m_hInstance;
  CWnd* m_pMainWnd;
  std::string m_strAppName;
  std::string m_strRegistryKey;  // company key; empty: profile in the INI file
  std::string m_strProfileName;  // application subkey (or INI file) name
  std::string m_strHelpPath;     // <exe folder>\<exe base name>.HLP

  virtual BOOL InitInstance();
  virtual int Run();
  virtual int ExitInstance();

  // Routes every later profile call to HKCU\Software\<company>\<application>.
  void SetRegistryKey(const char* company);
  // The value, or `defaultValue` (null: empty) when the value or key is missing or not text.
  std::string GetProfileString(const char* section, const char* entry,
                               const char* defaultValue = nullptr) const;
  // Writes the value, creating the keys. entry null deletes the section; value null deletes the
  // entry. FALSE when the registry refuses (GetLastError set).
  BOOL WriteProfileString(const char* section, const char* entry, const char* value);
  UINT GetProfileInt(const char* section, const char* entry, int defaultValue) const;
  BOOL WriteProfileInt(const char* section, const char* entry, int value);
  // The key HKCU\Software\<company>\<application>\<section>, opened (create: created) for
  // reading and writing; null when it cannot be. The caller closes it.
  HKEY GetSectionKey(const char* section, bool create) const;

  // Registers the common-control window classes the program uses (list view, header, animation)
  // on current systems; nothing else is needed for the three-dimensional look.
  BOOL Enable3dControls();

  // Shared icon / cursor resources of the program (owned by the system: not destroyed).
  HICON LoadIcon(UINT id) const;
  HICON LoadIcon(const char* name) const;
  HCURSOR LoadCursor(UINT id) const;
  HCURSOR LoadStandardCursor(const char* name) const;
  HICON LoadStandardIcon(const char* name) const;

  // The standard Help command: opens the program's help file; reports in a box when there is no
  // help to show.
  void OnHelp();

 protected:
  DECLARE_MESSAGE_MAP()
};

// The application object, or nullptr before it is constructed (e.g. in test programs).
CWinApp* AfxGetApp();
// The application's main window, or nullptr.
CWnd* AfxGetMainWnd();
// The application name (the executable's base name when there is no application object).
const char* AfxGetAppName();
// The module of the executable.
HINSTANCE AfxGetInstanceHandle();
// The executable's full path as the system reports it, however long; empty if it cannot be had.
std::string AfxGetModulePath();
// The module that holds the program's resources.
HINSTANCE AfxGetResourceHandle();
// The module that holds resource `name` of `type` (the resource module; the executable's module
// when the resource is not found there).
HINSTANCE AfxFindResourceHandle(const char* name, const char* type);
// Registers the window classes of the common controls the program uses. Safe to call often.
BOOL AfxInitCommonControls();
// Adds a function run by the exit path, after ExitInstance; handlers run in reverse order of
// registration, each once. Used, for example, to shut an engine down.
void AfxAddExitHandler(void (*handler)());
// Runs the exit handlers now (the exit path does this; tests may too).
void AfxRunExitHandlers();

// The framework's entry: what WinMain does (framework use, and tests).
int AfxWinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int cmdShow);
