/*
 * Keeps the process-wide facts about the program in one ModuleState, reached through State().
 * Getters fall back to asking the system when no instance or name has been set. The window and
 * command target are plain pointers that are not owned; ForgetMainWindow clears the former when
 * its window or object goes.
 */
#include "framework/module.h"

#include <vector>

namespace {

struct ModuleState {
  HINSTANCE instance = nullptr;
  std::string appName;  // empty: the executable's base name
  CWnd* mainWnd = nullptr;
  CCmdTarget* commandTarget = nullptr;
  bool quitWithMainWnd = false;
};

// Built on first use, so a static initialiser in another source file can already call the
// functions here.
ModuleState& State() {
  static ModuleState state;
  return state;
}

// The folder is cut off first, so a dot in a folder name does not count: "C:\v1.2\app" gives
// "app", and "C:\x\my.app.exe" gives "my.app".
std::string BaseName(const std::string& path) {
  size_t slash = path.find_last_of("\\/:");
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  size_t dot = name.find_last_of('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

const std::string& ExecutableBaseName() {
  // Held for the life of the process, because AfxGetAppName hands out a pointer into it.
  static const std::string name = BaseName(AfxGetModulePath());
  return name;
}

}  // namespace

HINSTANCE AfxGetInstanceHandle() {
  HINSTANCE instance = State().instance;
  return instance ? instance : ::GetModuleHandleA(nullptr);
}

void AfxSetInstanceHandle(HINSTANCE instance) { State().instance = instance; }

HINSTANCE AfxGetResourceHandle() { return AfxGetInstanceHandle(); }

HINSTANCE AfxFindResourceHandle(const char*, const char*) {
  // All resources live in the executable; there are no resource DLLs to search.
  return AfxGetResourceHandle();
}

std::string AfxGetModulePath() {
  std::vector<char> buffer(MAX_PATH);
  for (;;) {
    DWORD n = ::GetModuleFileNameA(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return std::string();
    // A result equal to the buffer size means the path was cut, so the buffer doubles and the call
    // is repeated.
    if (n < buffer.size()) return std::string(buffer.data(), n);
    buffer.resize(buffer.size() * 2);
  }
}

const char* AfxGetAppName() {
  const std::string& name = State().appName;
  return name.empty() ? ExecutableBaseName().c_str() : name.c_str();
}

void AfxSetAppName(const char* name) { State().appName = name ? name : ""; }

CWnd* AfxGetMainWnd() { return State().mainWnd; }

void AfxSetMainWnd(CWnd* wnd) { State().mainWnd = wnd; }

CCmdTarget* AfxGetCommandTarget() { return State().commandTarget; }

void AfxSetCommandTarget(CCmdTarget* target) { State().commandTarget = target; }

namespace fw_internal {

void ForgetMainWindow(CWnd* wnd) {
  ModuleState& state = State();
  // A repeated call for the same window stops here, since the pointer is already cleared, so
  // WM_QUIT is not posted twice.
  if (!wnd || state.mainWnd != wnd) return;
  state.mainWnd = nullptr;
  // Only a running message loop waits for the main window to close.
  if (state.quitWithMainWnd) ::PostQuitMessage(0);
}

void QuitWithMainWindow(bool quit) { State().quitWithMainWnd = quit; }

}  // namespace fw_internal
