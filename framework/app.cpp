#include "framework/app.h"

#include <exception>
#include <string>
#include <vector>

#include <commctrl.h>

#include "framework/exception.h"
#include "framework/internal.h"
#include "framework/msgbox.h"
#include "framework/texts.h"
#include "framework/wnd.h"

IMPLEMENT_DYNAMIC(CWinApp, CCmdTarget)

BEGIN_MESSAGE_MAP(CWinApp, CCmdTarget)
END_MESSAGE_MAP()

namespace {
CWinApp* g_app = nullptr;
bool g_inRun = false;

std::vector<void (*)()>& ExitHandlers() {
  static std::vector<void (*)()> handlers;
  return handlers;
}

std::string BaseName(const std::string& path) {
  size_t slash = path.find_last_of("\\/:");
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  size_t dot = name.find_last_of('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string& FallbackAppName() {
  static std::string name = BaseName(AfxGetModulePath());
  return name;
}
}  // namespace

// WinMain lives beside the application object's constructor, so that a program with a CWinApp
// links it and a test program with its own main does not need it.
std::string AfxGetModulePath() {
  std::vector<char> buffer(MAX_PATH);
  for (;;) {
    DWORD n = ::GetModuleFileNameA(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return std::string();
    if (n < buffer.size()) return std::string(buffer.data(), n);
    buffer.resize(buffer.size() * 2);
  }
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int cmdShow) {
  return AfxWinMain(instance, previous, commandLine, cmdShow);
}

CWinApp::CWinApp(const char* appName)
    : m_hInstance(::GetModuleHandleA(nullptr)), m_pMainWnd(nullptr) {
  g_app = this;
  const std::string module = AfxGetModulePath();
  m_strAppName = appName ? appName : BaseName(module);
  m_strProfileName = m_strAppName + ".INI";
  size_t dot = module.find_last_of('.');
  size_t slash = module.find_last_of("\\/");
  m_strHelpPath = (dot != std::string::npos && (slash == std::string::npos || dot > slash)
                       ? module.substr(0, dot)
                       : module) +
                  ".HLP";
}

CWinApp::~CWinApp() {
  if (g_app == this) g_app = nullptr;
}

BOOL CWinApp::InitInstance() { return TRUE; }

int CWinApp::Run() {
  g_inRun = true;
  MSG msg;
  int code = 0;
  for (;;) {
    BOOL got = ::GetMessageA(&msg, nullptr, 0, 0);
    if (got == 0) {
      code = static_cast<int>(msg.wParam);
      break;
    }
    if (got == -1) {
      code = 1;
      break;
    }
    HWND main = m_pMainWnd ? m_pMainWnd->m_hWnd : nullptr;
    if (main && ::IsDialogMessageA(main, &msg)) continue;
    ::TranslateMessage(&msg);
    ::DispatchMessageA(&msg);
  }
  g_inRun = false;
  int exitCode = ExitInstance();
  return exitCode != 0 ? exitCode : code;
}

int CWinApp::ExitInstance() { return 0; }

void CWinApp::SetRegistryKey(const char* company) {
  m_strRegistryKey = company ? company : "";
  m_strProfileName = m_strRegistryKey.empty() ? m_strAppName + ".INI" : m_strAppName;
}

namespace {
HKEY OpenSection(const CWinApp& app, const char* section, REGSAM access, bool create) {
  if (app.m_strRegistryKey.empty() || !section) return nullptr;
  const std::string path =
      "Software\\" + app.m_strRegistryKey + "\\" + app.m_strProfileName + "\\" + section;
  HKEY key = nullptr;
  LONG rc;
  if (create) {
    rc = ::RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                           access, nullptr, &key, nullptr);
  } else {
    rc = ::RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, access, &key);
  }
  if (rc != ERROR_SUCCESS) {
    ::SetLastError(static_cast<DWORD>(rc));
    return nullptr;
  }
  return key;
}
}  // namespace

HKEY CWinApp::GetSectionKey(const char* section, bool create) const {
  return OpenSection(*this, section, KEY_READ | KEY_WRITE, create);
}

std::string CWinApp::GetProfileString(const char* section, const char* entry,
                                      const char* defaultValue) const {
  const std::string fallback = defaultValue ? defaultValue : "";
  if (!section || !entry) return fallback;
  if (m_strRegistryKey.empty()) {
    std::vector<char> buffer(4096);
    for (;;) {
      DWORD n =
          ::GetPrivateProfileStringA(section, entry, fallback.c_str(), buffer.data(),
                                     static_cast<DWORD>(buffer.size()), m_strProfileName.c_str());
      if (n + 1 < buffer.size()) return std::string(buffer.data(), n);
      buffer.resize(buffer.size() * 2);
    }
  }
  HKEY key = OpenSection(*this, section, KEY_READ, false);
  if (!key) return fallback;
  std::string value = fallback;
  DWORD type = 0;
  DWORD size = 0;
  if (::RegQueryValueExA(key, entry, nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
      (type == REG_SZ || type == REG_EXPAND_SZ)) {
    std::vector<char> data(static_cast<size_t>(size) + 1, '\0');
    DWORD got = size;
    if (::RegQueryValueExA(key, entry, nullptr, &type, reinterpret_cast<BYTE*>(data.data()),
                           &got) == ERROR_SUCCESS) {
      // Stored text need not end with its terminator.
      size_t length = 0;
      while (length < got && data[length] != '\0') ++length;
      value.assign(data.data(), length);
    }
  }
  ::RegCloseKey(key);
  return value;
}

BOOL CWinApp::WriteProfileString(const char* section, const char* entry, const char* value) {
  if (!section) return FALSE;
  if (m_strRegistryKey.empty()) {
    return ::WritePrivateProfileStringA(section, entry, value, m_strProfileName.c_str());
  }
  LONG rc;
  if (!entry) {
    HKEY appKey = nullptr;
    const std::string path = "Software\\" + m_strRegistryKey + "\\" + m_strProfileName;
    rc = ::RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ | KEY_WRITE, &appKey);
    if (rc == ERROR_SUCCESS) {
      rc = ::RegDeleteKeyA(appKey, section);
      ::RegCloseKey(appKey);
    }
    if (rc == ERROR_FILE_NOT_FOUND) rc = ERROR_SUCCESS;
  } else {
    HKEY key = GetSectionKey(section, value != nullptr);
    // Deleting from a section that does not exist leaves nothing to delete.
    if (!key) return value || ::GetLastError() != ERROR_FILE_NOT_FOUND ? FALSE : TRUE;
    if (value) {
      rc = ::RegSetValueExA(key, entry, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                            static_cast<DWORD>(std::string(value).size() + 1));
    } else {
      rc = ::RegDeleteValueA(key, entry);
      if (rc == ERROR_FILE_NOT_FOUND) rc = ERROR_SUCCESS;
    }
    ::RegCloseKey(key);
  }
  if (rc != ERROR_SUCCESS) {
    ::SetLastError(static_cast<DWORD>(rc));
    return FALSE;
  }
  return TRUE;
}

UINT CWinApp::GetProfileInt(const char* section, const char* entry, int defaultValue) const {
  if (m_strRegistryKey.empty()) {
    return ::GetPrivateProfileIntA(section, entry, defaultValue, m_strProfileName.c_str());
  }
  HKEY key = OpenSection(*this, section, KEY_READ, false);
  if (!key) return static_cast<UINT>(defaultValue);
  DWORD value = 0;
  DWORD type = 0;
  DWORD size = sizeof(value);
  LONG rc = ::RegQueryValueExA(key, entry, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
  ::RegCloseKey(key);
  if (rc != ERROR_SUCCESS || type != REG_DWORD) return static_cast<UINT>(defaultValue);
  return value;
}

BOOL CWinApp::WriteProfileInt(const char* section, const char* entry, int value) {
  if (m_strRegistryKey.empty()) {
    return WriteProfileString(section, entry, std::to_string(value).c_str());
  }
  HKEY key = GetSectionKey(section, true);
  if (!key) return FALSE;
  DWORD data = static_cast<DWORD>(value);
  LONG rc = ::RegSetValueExA(key, entry, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data),
                             sizeof(data));
  ::RegCloseKey(key);
  if (rc != ERROR_SUCCESS) {
    ::SetLastError(static_cast<DWORD>(rc));
    return FALSE;
  }
  return TRUE;
}

BOOL CWinApp::Enable3dControls() { return AfxInitCommonControls(); }

HICON CWinApp::LoadIcon(UINT id) const {
  const char* name = MAKEINTRESOURCEA(id);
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

HICON CWinApp::LoadStandardIcon(const char* name) const { return ::LoadIconA(nullptr, name); }

void CWinApp::OnHelp() {
  HWND owner = CWnd::GetSafeOwner(nullptr);
  if (::GetFileAttributesA(m_strHelpPath.c_str()) == INVALID_FILE_ATTRIBUTES ||
      !::WinHelpA(owner, m_strHelpPath.c_str(), HELP_FINDER, 0)) {
    std::string text = fw_text::kNoHelp + m_strHelpPath;
    ShowMessageBox(owner, text.c_str(), AfxGetAppName(), MB_OK | MB_ICONINFORMATION);
  }
}

CWinApp* AfxGetApp() { return g_app; }

CWnd* AfxGetMainWnd() { return g_app ? g_app->m_pMainWnd : nullptr; }

const char* AfxGetAppName() {
  return g_app ? g_app->m_strAppName.c_str() : FallbackAppName().c_str();
}

HINSTANCE AfxGetInstanceHandle() {
  return g_app ? g_app->m_hInstance : ::GetModuleHandleA(nullptr);
}

HINSTANCE AfxGetResourceHandle() { return AfxGetInstanceHandle(); }

HINSTANCE AfxFindResourceHandle(const char*, const char*) {
  // All resources live in the executable; there are no resource DLLs to search.
  return AfxGetResourceHandle();
}

BOOL AfxInitCommonControls() {
  INITCOMMONCONTROLSEX init = {sizeof(init), ICC_LISTVIEW_CLASSES | ICC_ANIMATE_CLASS};
  return ::InitCommonControlsEx(&init);
}

void AfxAddExitHandler(void (*handler)()) {
  if (handler) ExitHandlers().push_back(handler);
}

void AfxRunExitHandlers() {
  auto& handlers = ExitHandlers();
  while (!handlers.empty()) {
    void (*handler)() = handlers.back();
    handlers.pop_back();
    try {
      handler();
    } catch (...) {
      ReportCurrentException(nullptr);
    }
  }
}

int AfxWinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  CWinApp* app = AfxGetApp();
  if (!app) {
    ShowMessageBox(nullptr, fw_text::kNoApplication, AfxGetAppName(), MB_OK | MB_ICONERROR);
    return 1;
  }
  app->m_hInstance = instance;
  int code = 1;
  try {
    if (app->InitInstance()) {
      code = app->Run();
    } else {
      code = app->ExitInstance();
    }
  } catch (...) {
    ReportCurrentException(nullptr);
    code = 1;
  }
  AfxRunExitHandlers();
  return code;
}

namespace fw_internal {
void ForgetMainWindow(CWnd* wnd) {
  if (!g_app || g_app->m_pMainWnd != wnd) return;
  g_app->m_pMainWnd = nullptr;
  // Only a running message loop waits for the main window to close.
  if (g_inRun) ::PostQuitMessage(0);
}
}  // namespace fw_internal
