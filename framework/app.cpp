/*
 * Ties the application object to the program's entry. The constructor records the object in g_app,
 * so a static one is in place before WinMain runs; AfxWinMain then takes it through InitInstance,
 * Run and ExitInstance. Profile calls get their place from two strings that SetRegistryKey
 * changes, so it has to be called before the first of them.
 */
#include "framework/app.h"

#include <exception>
#include <string>

#include <commctrl.h>

#include "framework/exception.h"
#include "framework/msgbox.h"
#include "framework/texts.h"
#include "framework/wnd.h"

IMPLEMENT_DYNAMIC(CWinApp, CCmdTarget)

BEGIN_MESSAGE_MAP(CWinApp, CCmdTarget)
END_MESSAGE_MAP()

namespace {
CWinApp* g_app = nullptr;
}  // namespace

// WinMain lives beside the application object's constructor, so that a program with a CWinApp
// links it and a test program with its own main does not need it.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int cmdShow) {
  return AfxWinMain(instance, previous, commandLine, cmdShow);
}

CWinApp::CWinApp(const char* appName) {
  g_app = this;
  AfxSetAppName(appName);
  AfxSetCommandTarget(this);
  // Read back after AfxSetAppName, so that a null appName yields the module's default name. The
  // INI name below builds on it.
  m_strAppName = AfxGetAppName();
  m_strProfileName = m_strAppName + ".INI";
  const std::string module = AfxGetModulePath();
  size_t dot = module.find_last_of('.');
  size_t slash = module.find_last_of("\\/");
  // A dot counts as the extension's only after the last slash: C:\bin\tool.exe gives
  // C:\bin\tool.HLP, while C:\app.v2\tool keeps its whole path and gives C:\app.v2\tool.HLP.
  m_strHelpPath = (dot != std::string::npos && (slash == std::string::npos || dot > slash)
                       ? module.substr(0, dot)
                       : module) +
                  ".HLP";
}

CWinApp::~CWinApp() {
  // If another CWinApp was constructed later, the globals belong to that one and are left alone.
  if (g_app != this) return;
  g_app = nullptr;
  if (AfxGetCommandTarget() == this) AfxSetCommandTarget(nullptr);
  AfxSetAppName(nullptr);
}

BOOL CWinApp::InitInstance() { return TRUE; }

int CWinApp::Run() {
  fw_internal::QuitWithMainWindow(true);
  MSG msg;
  int code = 0;
  for (;;) {
    // GetMessageA returns -1 on an error despite its BOOL type, so a plain truth test would go on
    // to dispatch a message that was never filled in.
    BOOL got = ::GetMessageA(&msg, nullptr, 0, 0);
    if (got == 0) {
      code = static_cast<int>(msg.wParam);
      break;
    }
    if (got == -1) {
      code = 1;
      break;
    }
    // Read anew for each message, since handling the last one may have set or destroyed the main
    // window.
    CWnd* mainWnd = m_pMainWnd;
    HWND main = mainWnd ? mainWnd->m_hWnd : nullptr;
    // IsDialogMessageA does the keyboard navigation, and has already translated and dispatched a
    // message it returns true for; going on would handle it twice.
    if (main && ::IsDialogMessageA(main, &msg)) continue;
    ::TranslateMessage(&msg);
    ::DispatchMessageA(&msg);
  }
  fw_internal::QuitWithMainWindow(false);
  int exitCode = ExitInstance();
  // A nonzero result of ExitInstance wins; otherwise the code from WM_QUIT stands, so
  // PostQuitMessage(3) with the default ExitInstance ends in 3.
  return exitCode != 0 ? exitCode : code;
}

int CWinApp::ExitInstance() { return 0; }

void CWinApp::SetRegistryKey(const char* company) {
  m_strRegistryKey = company ? company : "";
  // A null or empty company switches back to the INI file.
  m_strProfileName = m_strRegistryKey.empty() ? m_strAppName + ".INI" : m_strAppName;
}

ProfilePlace CWinApp::Place() const { return ProfilePlace{m_strRegistryKey, m_strProfileName}; }

std::string CWinApp::GetProfileString(const char* section, const char* entry,
                                      const char* defaultValue) const {
  return ReadProfileString(Place(), section, entry, defaultValue);
}

std::string CWinApp::GetProfileStringOrMachineDefault(const char* section,
                                                      const char* entry) const {
  std::string value = ReadProfileString(Place(), section, entry, "");
  return value.empty() ? ReadMachineProfileString(Place(), section, entry) : value;
}

BOOL CWinApp::WriteProfileString(const char* section, const char* entry, const char* value) {
  return ::WriteProfileString(Place(), section, entry, value);
}

BOOL CWinApp::Enable3dControls() { return AfxInitCommonControls(); }

HICON CWinApp::LoadIcon(UINT id) const {
  const char* name = MAKEINTRESOURCEA(id);
  // Looks for the group type, as LoadIconA takes the name of an icon group and picks the fitting
  // image from it.
  return ::LoadIconA(AfxFindResourceHandle(name, RT_GROUP_ICON), name);
}

HICON CWinApp::LoadIcon(const char* name) const {
  return ::LoadIconA(AfxFindResourceHandle(name, RT_GROUP_ICON), name);
}

HCURSOR CWinApp::LoadCursor(UINT id) const {
  const char* name = MAKEINTRESOURCEA(id);
  return ::LoadCursorA(AfxFindResourceHandle(name, RT_GROUP_CURSOR), name);
}

HCURSOR CWinApp::LoadStandardCursor(const char* name) const { return ::LoadCursorA(nullptr, name); }

void CWinApp::OnHelp() {
  HWND owner = CWnd::GetSafeOwner(nullptr);
  if (::GetFileAttributesA(m_strHelpPath.c_str()) == INVALID_FILE_ATTRIBUTES ||
      !::WinHelpA(owner, m_strHelpPath.c_str(), HELP_FINDER, 0)) {
    std::string text = fw_text::kNoHelp + m_strHelpPath;
    ShowMessageBox(owner, text.c_str(), AfxGetAppName(), MB_OK | MB_ICONINFORMATION);
  }
}

CWinApp* AfxGetApp() { return g_app; }

BOOL AfxInitCommonControls() {
  INITCOMMONCONTROLSEX init = {sizeof(init), ICC_LISTVIEW_CLASSES | ICC_ANIMATE_CLASS};
  return ::InitCommonControlsEx(&init);
}

int AfxWinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  CWinApp* app = AfxGetApp();
  if (!app) {
    ShowMessageBox(nullptr, fw_text::kNoApplication, AfxGetAppName(), MB_OK | MB_ICONERROR);
    return 1;
  }
  AfxSetInstanceHandle(instance);
  int code = 1;
  try {
    if (app->InitInstance()) {
      code = app->Run();
    } else {
      // Run calls ExitInstance itself, so this branch covers only the case where Run was not
      // entered.
      code = app->ExitInstance();
    }
  } catch (...) {
    // Has to be called inside the handler, where the exception is still the current one.
    ReportCurrentException(nullptr);
    code = 1;
  }
  return code;
}
