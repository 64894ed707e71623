// A test stand-in for an engine file that records what the start-up does with it: every load and
// every registration call appends a line "load <file name>" or "register <file name>" to the file
// named by the environment variable TARVIK_MODULE_LOG (nothing when it is not set).
//
// Built twice: as recorder.dll, which exports DllRegisterServer (recorder.def), and as
// noentry.dll, which exports nothing, for a file without the registration entry point.

#include <cstring>

#include <windows.h>

namespace {

HINSTANCE g_module = nullptr;

void Record(const char* event) {
  char log[MAX_PATH + 1];
  DWORD length = ::GetEnvironmentVariableA("TARVIK_MODULE_LOG", log, sizeof log);
  if (length == 0 || length >= sizeof log) return;
  char path[MAX_PATH + 1] = {};
  DWORD pathLength = ::GetModuleFileNameA(g_module, path, MAX_PATH);
  const char* name = path;
  for (DWORD i = 0; i < pathLength; ++i) {
    if (path[i] == '\\' || path[i] == '/') name = path + i + 1;
  }
  HANDLE file = ::CreateFileA(log, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  char line[2 * MAX_PATH];
  int n = wsprintfA(line, "%s %s\n", event, name);
  DWORD written = 0;
  ::WriteFile(file, line, static_cast<DWORD>(n), &written, nullptr);
  ::CloseHandle(file);
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    g_module = instance;
    Record("load");
  }
  return TRUE;
}

extern "C" HRESULT WINAPI DllRegisterServer() {
  Record("register");
  return S_OK;
}
