/*
 * Forwards a handful of Win32 calls, each through its own optional hook. All wrappers consult one
 * shared hook set on every call, so a change takes effect at the next call, and members left empty
 * still reach Windows.
 */
#include "framework/syscalls.h"

#include <utility>

namespace {
SystemCallHooks& Hooks() {
  // Built on first use, so wrappers also work while static objects are being constructed.
  static SystemCallHooks hooks;
  return hooks;
}
}  // namespace

BOOL SysGetVersionExA(OSVERSIONINFOA* info) {
  if (Hooks().getVersionEx) return Hooks().getVersionEx(info);
  return ::GetVersionExA(info);
}

BOOL SysOpenProcessToken(HANDLE process, DWORD access, HANDLE* token) {
  if (Hooks().openProcessToken) return Hooks().openProcessToken(process, access, token);
  return ::OpenProcessToken(process, access, token);
}

BOOL SysLookupPrivilegeValueA(const char* systemName, const char* name, LUID* luid) {
  if (Hooks().lookupPrivilegeValue) return Hooks().lookupPrivilegeValue(systemName, name, luid);
  return ::LookupPrivilegeValueA(systemName, name, luid);
}

BOOL SysAdjustTokenPrivileges(HANDLE token, BOOL disableAll, TOKEN_PRIVILEGES* newState,
                              DWORD bufferLength, TOKEN_PRIVILEGES* previousState,
                              DWORD* returnLength) {
  // The real call can return TRUE with the last error at ERROR_NOT_ALL_ASSIGNED; a hook imitating
  // that must set the error too.
  if (Hooks().adjustTokenPrivileges) {
    return Hooks().adjustTokenPrivileges(token, disableAll, newState, bufferLength, previousState,
                                         returnLength);
  }
  return ::AdjustTokenPrivileges(token, disableAll, newState, bufferLength, previousState,
                                 returnLength);
}

BOOL SysCopyFileA(const char* from, const char* to, BOOL failIfExists) {
  if (Hooks().copyFile) return Hooks().copyFile(from, to, failIfExists);
  return ::CopyFileA(from, to, failIfExists);
}

SystemCallHooks SetSystemCallHooks(SystemCallHooks hooks) {
  // Replaces the whole set, so passing the returned one back restores the earlier state.
  return std::exchange(Hooks(), std::move(hooks));
}
