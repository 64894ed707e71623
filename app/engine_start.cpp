#include "app/engine_start.h"

#include <cstring>
#include <memory>
#include <string>

#include <windows.h>

#include "app/texts.h"
#include "engine/dao_errors.h"
#include "engine/env.h"

namespace {

constexpr char kProbe[] = "Tarvik engine file layer probe";

bool TempFolder(std::string* folder, std::string* why) {
  char buffer[MAX_PATH + 1];
  DWORD length = ::GetTempPathA(sizeof buffer, buffer);
  if (length == 0 || length >= sizeof buffer) {
    DWORD code = length == 0 ? ::GetLastError() : ERROR_FILENAME_EXCED_RANGE;
    *why = app_text::kNoTempFolder + std::to_string(code);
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
    return tarvik::Status::Error(dao_error::kIoError, app_text::kReadBackDiffers + path);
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
