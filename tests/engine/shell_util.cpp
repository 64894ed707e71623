/*
 * Runs shell commands through a pipe and collects what they print; the scratch folder's destructor
 * deletes its folder the same way.
 */
#include "tests/engine/shell_util.h"

#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <stdexcept>

namespace tarvik {
namespace test {

int Shell(const std::string& command, std::string* out) {
  FILE* p = popen(command.c_str(), "r");
  if (p == nullptr) return -1;
  char buf[4096];
  out->clear();
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out->append(buf, n);
  int status = pclose(p);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

ScratchDir::ScratchDir(const std::string& prefix) {
  const char* tmp = getenv("TMPDIR");
  std::string pattern = std::string(tmp ? tmp : "/tmp") + "/" + prefix + "-XXXXXX";
  // mkdtemp writes the real name over the six X's, so pattern needs a writable buffer and holds
  // the folder's path afterwards.
  if (mkdtemp(&pattern[0]) == nullptr) throw std::runtime_error("cannot make " + pattern);
  path_ = pattern;
}

ScratchDir::~ScratchDir() {
  std::string out;
  Shell("rm -rf '" + path_ + "'", &out);
}

std::vector<std::string> Split(const std::string& s, char sep) {
  // Starts with one empty piece, so an empty s still gives one.
  std::vector<std::string> out(1);
  for (char c : s) {
    if (c == sep) {
      out.emplace_back();
    } else {
      out.back() += c;
    }
  }
  return out;
}

}  // namespace test
}  // namespace tarvik
