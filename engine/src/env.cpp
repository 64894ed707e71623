#include "engine/env.h"

#include <ctime>

namespace tarvik {

std::string Env::JoinPath(const std::string& dir, const std::string& name) const {
  if (dir.empty() || dir.back() == '/' || dir.back() == '\\') return dir + name;
  return dir + '/' + name;
}

Status Env::SyncDir(const std::string&) { return Status(); }

void Env::Today(int* year, int* month, int* day) {
  std::time_t now = std::time(nullptr);
  std::tm t;
#ifdef _WIN32
  localtime_s(&t, &now);
#else
  localtime_r(&now, &t);
#endif
  *year = t.tm_year + 1900;
  *month = t.tm_mon + 1;
  *day = t.tm_mday;
}

}  // namespace tarvik
