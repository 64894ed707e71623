// Test seam for the system calls of the start-up: the version query, the three token calls of
// the rights check and the engine files' copy. Each function is the Win32 call of the same name
// unless a test set a hook for it. A hook sets the thread's last error itself when it fails.
#pragma once

#include <functional>

#include <windows.h>

BOOL SysGetVersionExA(OSVERSIONINFOA* info);
BOOL SysOpenProcessToken(HANDLE process, DWORD access, HANDLE* token);
BOOL SysLookupPrivilegeValueA(const char* systemName, const char* name, LUID* luid);
BOOL SysAdjustTokenPrivileges(HANDLE token, BOOL disableAll, TOKEN_PRIVILEGES* newState,
                              DWORD bufferLength, TOKEN_PRIVILEGES* previousState,
                              DWORD* returnLength);
BOOL SysCopyFileA(const char* from, const char* to, BOOL failIfExists);

struct SystemCallHooks {
  std::function<BOOL(OSVERSIONINFOA* info)> getVersionEx;
  std::function<BOOL(HANDLE process, DWORD access, HANDLE* token)> openProcessToken;
  std::function<BOOL(const char* systemName, const char* name, LUID* luid)> lookupPrivilegeValue;
  std::function<BOOL(HANDLE token, BOOL disableAll, TOKEN_PRIVILEGES* newState, DWORD bufferLength,
                     TOKEN_PRIVILEGES* previousState, DWORD* returnLength)>
      adjustTokenPrivileges;
  std::function<BOOL(const char* from, const char* to, BOOL failIfExists)> copyFile;
};

// Installs the hooks (empty members: the real calls); returns the previous set.
SystemCallHooks SetSystemCallHooks(SystemCallHooks hooks);
