// Host-only helpers for tests that run other programs: a scratch folder that
// is removed afterwards, a shell command with its output, and that output cut
// into lines and cells.

#ifndef TARVIK_TESTS_ENGINE_SHELL_UTIL_H_
#define TARVIK_TESTS_ENGINE_SHELL_UTIL_H_

#include <string>
#include <vector>

namespace tarvik {
namespace test {

// Runs command with /bin/sh; gives its exit status (-1 when it did not run
// or was killed) and its standard output.
int Shell(const std::string& command, std::string* out);

// The pieces of s between the separators: one more than there are
// separators, empty ones included.
std::vector<std::string> Split(const std::string& s, char sep);

// A fresh folder under $TMPDIR (or /tmp), removed with all it holds.
class ScratchDir {
 public:
  explicit ScratchDir(const std::string& prefix);
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace test
}  // namespace tarvik

#endif  // TARVIK_TESTS_ENGINE_SHELL_UTIL_H_
