// The system queries both halves of the start-up (the rights check and the provisioning) make.
#pragma once

#include <windows.h>

#include "framework/syscalls.h"

// The last error of a call that reported failure. A failure never reads as success, even from a
// call that failed without setting an error code: that one gives ERROR_GEN_FAILURE.
inline DWORD FailureCode() {
  DWORD code = ::GetLastError();
  return code != ERROR_SUCCESS ? code : ERROR_GEN_FAILURE;
}

// True on the NT family. The extended structure is asked for: a system that knows only the
// basic one refuses the query, and a refused query counts as a system outside the NT family,
// which is what such a system is.
inline bool IsNtFamily() {
  static_assert(sizeof(OSVERSIONINFOEXA) == 156, "the version query passes 156 bytes");
  OSVERSIONINFOEXA version = {};
  version.dwOSVersionInfoSize = sizeof version;
  return SysGetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&version)) &&
         version.dwPlatformId == VER_PLATFORM_WIN32_NT;
}
