/*
 * Gives Env the defaults that a platform's class may override, such as path joining and a folder
 * flush that does nothing, along with a random id and the local date.
 */
#include "engine/env.h"

#include <chrono>
#include <ctime>
#include <random>

namespace tarvik {

std::string Env::JoinPath(const std::string& dir, const std::string& name) const {
  if (dir.empty() || dir.back() == '/' || dir.back() == '\\') return dir + name;
  return dir + '/' + name;
}

Status Env::SyncDir(const std::string&) { return Status(); }

uint64_t Env::RandomId() {
  std::random_device device;
  uint64_t id = (uint64_t{device()} << 32) ^ device();
  // Where the device is weak, the time and this process's stack add their part.
  int local = 0;
  id ^= static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  id ^= static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&local)) << 16;
  return id;
}

void Env::Today(int* year, int* month, int* day) {
  std::time_t now = std::time(nullptr);
  std::tm t;
#ifdef _WIN32
  // The two calls take their arguments in opposite order; both fill the caller's own struct.
  localtime_s(&t, &now);
#else
  localtime_r(&now, &t);
#endif
  *year = t.tm_year + 1900;
  *month = t.tm_mon + 1;
  *day = t.tm_mday;
}

}  // namespace tarvik
