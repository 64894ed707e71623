// CDirectoryApp::ProvisionDatabaseRuntime.

#include <string>

#include <windows.h>

#include "app/directory_app.h"
#include "app/system_queries.h"
#include "app/texts.h"
#include "framework/icon.h"
#include "framework/msgbox.h"
#include "framework/syserror.h"

namespace {

// Every path the provisioning builds, the terminator not counted.
constexpr size_t kMaxPath = 259;

struct EngineFile {
  const char* name;
  bool selfRegistered;
};

// In the order they are processed; the last one goes to the DAO shared folder.
constexpr EngineFile kSystemFiles[] = {
    {"MSJET35.DLL", true},  {"MSJINT35.DLL", false}, {"MSJTER35.DLL", false},
    {"MSRD2X35.DLL", true}, {"MSREPL35.DLL", false}, {"MSEXCL35.DLL", true},
    {"MSPDOX35.DLL", true}, {"MSXBSE35.DLL", true},
};
constexpr EngineFile kDaoFile = {"DAO350.DLL", true};

constexpr char kDaoSubpath[] = "\\Common Files\\Microsoft Shared\\DAO\\DAO350.DLL";
constexpr char kFixedDaoPath[] =
    "C:\\Program Files\\Common Files\\Microsoft Shared\\DAO\\DAO350.DLL";

// A folder or a path, or the system error code that keeps it from being known.
struct Location {
  std::string path;
  DWORD error = ERROR_SUCCESS;
};

// `folder` + `name`, or ERROR_FILENAME_EXCED_RANGE when that would pass the length limit: such a
// path is never built.
Location Join(const Location& folder, const char* name) {
  Location joined;
  joined.error = folder.error;
  if (joined.error == ERROR_SUCCESS) {
    if (folder.path.size() + std::char_traits<char>::length(name) > kMaxPath) {
      joined.error = ERROR_FILENAME_EXCED_RANGE;
    } else {
      joined.path = folder.path + name;
    }
  }
  return joined;
}

// A buffer of kMaxPath characters filled by a system call that returns the length it wrote; a
// full buffer means the answer did not fit.
Location FromBuffer(const char* buffer, DWORD length) {
  Location location;
  if (length == 0) {
    location.error = FailureCode();
  } else if (length >= kMaxPath) {
    location.error = ERROR_FILENAME_EXCED_RANGE;
  } else {
    location.path.assign(buffer, length);
  }
  return location;
}

// The executable's folder followed by "\DLL\".
Location SourceFolder() {
  char buffer[kMaxPath + 1] = {};
  Location exe = FromBuffer(buffer, ::GetModuleFileNameA(nullptr, buffer, kMaxPath));
  if (exe.error != ERROR_SUCCESS) return exe;
  size_t slash = exe.path.find_last_of('\\');
  if (slash == std::string::npos) {
    exe.error = ERROR_BAD_PATHNAME;
    return exe;
  }
  exe.path.resize(slash);
  return Join(exe, "\\DLL\\");
}

// The system directory followed by "\".
Location SystemFolder() {
  char buffer[kMaxPath + 1] = {};
  Location system = FromBuffer(buffer, ::GetSystemDirectoryA(buffer, kMaxPath));
  return Join(system, "\\");
}

// The full path DAO350.DLL belongs at.
Location DaoPath() {
  if (!IsNtFamily()) {
    Location fixed;
    fixed.path = kFixedDaoPath;
    return fixed;
  }
  char buffer[kMaxPath + 1] = {};
  DWORD length = ::GetEnvironmentVariableA("PROGRAMFILES", buffer, sizeof buffer);
  Location programFiles;
  // A missing variable leaves the folder empty: the path then starts at the current drive's root.
  if (length > kMaxPath) {
    programFiles.error = ERROR_FILENAME_EXCED_RANGE;
  } else {
    programFiles.path.assign(buffer, length);
  }
  return Join(programFiles, kDaoSubpath);
}

// The file counts as present when it opens for exclusive reading; one held open elsewhere counts
// as missing, so that it is copied over.
bool IsPresent(const std::string& path) {
  HANDLE file = ::CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  ::CloseHandle(file);
  return true;
}

using CLibrary = COwnedHandle<HMODULE, ::FreeLibrary>;

}  // namespace

void CDirectoryApp::ProvisionDatabaseRuntime() {
  const Location source = SourceFolder();
  const Location system = SystemFolder();

  auto provide = [&](const EngineFile& file, const Location& destination) {
    if (destination.error == ERROR_SUCCESS && IsPresent(destination.path)) return;
    Location from = Join(source, file.name);
    DWORD error = destination.error != ERROR_SUCCESS ? destination.error : from.error;
    if (error == ERROR_SUCCESS &&
        !SysCopyFileA(from.path.c_str(), destination.path.c_str(), FALSE)) {
      error = FailureCode();
    }
    if (error != ERROR_SUCCESS) {
      ReportSystemError(error, (app_text::kCopyFailed + std::string(file.name)).c_str());
      return;
    }
    if (!file.selfRegistered) return;

    CLibrary library(::LoadLibraryA(destination.path.c_str()));
    if (!library) return;
    m_pfnDllRegisterServer = reinterpret_cast<HRESULT(WINAPI*)()>(
        reinterpret_cast<void*>(::GetProcAddress(library, "DllRegisterServer")));
    if (m_pfnDllRegisterServer == nullptr) {
      ShowMessageBox(nullptr, (app_text::kRegistrationFailed + std::string(file.name)).c_str(),
                     app_text::kInformationCaption, MB_OK);
      return;
    }
    m_pfnDllRegisterServer();
    m_pfnDllRegisterServer = nullptr;
  };

  for (const EngineFile& file : kSystemFiles) provide(file, Join(system, file.name));
  provide(kDaoFile, DaoPath());
}
