#include "engine/env.h"

namespace tarvik {

std::string Env::JoinPath(const std::string& dir, const std::string& name) const {
  if (dir.empty() || dir.back() == '/' || dir.back() == '\\') return dir + name;
  return dir + '/' + name;
}

}  // namespace tarvik
