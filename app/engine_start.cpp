#include "app/engine_start.h"

#include <cstring>
#include <memory>
#include <string>

#include <windows.h>

#include "engine/dao_errors.h"
#include "engine/env.h"

namespace {

constexpr char kProbe[] = "Tarvik engine file layer probe";

// "Нет временной папки: " followed by the system's error code.
constexpr char kNoTempFolder[] =
    "\xCD\xE5\xF2 \xE2\xF0\xE5\xEC\xE5\xED\xED\xEE\xE9 \xEF\xE0\xEF\xEA\xE8: ";
// "Прочитано не то, что записано: "
constexpr char kReadBackDiffers[] =
    "\xCF\xF0\xEE\xF7\xE8\xF2\xE0\xED\xEE \xED\xE5 \xF2\xEE, \xF7\xF2\xEE "
    "\xE7\xE0\xEF\xE8\xF1\xE0\xED\xEE: ";

bool TempFolder(std::string* folder, std::string* why) {
  char buffer[MAX_PATH + 1];
  DWORD length = ::GetTempPathA(sizeof buffer, buffer);
  if (length == 0 || length >= sizeof buffer) {
    DWORD code = length == 0 ? ::GetLastError() : ERROR_FILENAME_EXCED_RANGE;
    *why = kNoTempFolder + std::to_string(code);
    return false;
  }
  folder->assign(buffer, length);
  return true;
}

// A name in `folder` that no file has yet; the process id keeps two starts apart.
std::string ScratchPath(tarvik::Env* env, const std::string& folder) {
  std::string base = "tarvik-" + std::to_string(::GetCurrentProcessId()) + "-";
  std::string path;
  for (unsigned attempt = 0; attempt < 64; ++attempt) {
    path = env->JoinPath(folder, base + std::to_string(attempt) + ".tmp");
    if (::GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) break;
  }
  return path;
}

tarvik::Status RoundTrip(tarvik::Env* env, const std::string& path, bool* created) {
  std::unique_ptr<tarvik::File> file;
  TARVIK_RETURN_IF_ERROR(env->CreateNew(path, &file));
  *created = true;
  TARVIK_RETURN_IF_ERROR(file->Write(0, kProbe, sizeof kProbe));
  TARVIK_RETURN_IF_ERROR(file->Sync());
  const char* data = nullptr;
  size_t size = 0;
  TARVIK_RETURN_IF_ERROR(file->View(&data, &size));
  if (size != sizeof kProbe || std::memcmp(data, kProbe, size) != 0) {
    return tarvik::Status::Error(dao_error::kIoError, kReadBackDiffers + path);
  }
  return tarvik::Status();
}

}  // namespace

bool StartDatabaseEngine(std::string* why) {
  tarvik::Env* env = tarvik::Env::Default();
  std::string folder;
  if (!TempFolder(&folder, why)) return false;
  std::string path = ScratchPath(env, folder);
  bool created = false;
  tarvik::Status status = RoundTrip(env, path, &created);
  // The file is closed by now. One left behind (a scanner holding it) is harmless in the
  // temporary folder and must not keep the program from starting.
  if (created) ::DeleteFileA(path.c_str());
  if (!status.ok()) {
    *why = status.message();
    return false;
  }
  return true;
}
