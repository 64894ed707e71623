// A table's storage failing under its view, for the tests that show what the engine and the
// program do then: an Env over the platform's files that remembers the last view of each file
// it opened, and the failure of such a view.

#ifndef TARVIK_TESTS_ENGINE_VIEW_RECORDING_ENV_H_
#define TARVIK_TESTS_ENGINE_VIEW_RECORDING_ENV_H_

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/env.h"

namespace tarvik {
namespace test {

class ViewRecordingEnv : public Env {
 public:
  struct Seen {
    const char* data = nullptr;
    size_t size = 0;
  };

  Status OpenExisting(const std::string& path, bool writable, std::unique_ptr<File>* file) override;
  Status CreateNew(const std::string& path, std::unique_ptr<File>* file) override {
    return base_->CreateNew(path, file);
  }
  bool DirExists(const std::string& dir) override { return base_->DirExists(dir); }
  Status ListFiles(const std::string& dir, std::vector<std::string>* names) override {
    return base_->ListFiles(dir, names);
  }
  bool Exists(const std::string& path) override { return base_->Exists(path); }
  Status RemoveFile(const std::string& path) override { return base_->RemoveFile(path); }
  Status Rename(const std::string& from, const std::string& to) override {
    return base_->Rename(from, to);
  }
  Status SyncDir(const std::string& dir) override { return base_->SyncDir(dir); }
  std::string JoinPath(const std::string& dir, const std::string& name) const override {
    return base_->JoinPath(dir, name);
  }

  // The last view of the file opened under `path`; none (null data) when it has none.
  const Seen& seen(const std::string& path) { return seen_[path]; }
  // The paths of the files opened so far.
  std::vector<std::string> paths() const;

 private:
  Env* base_ = Env::Default();
  std::map<std::string, Seen> seen_;
};

// The storage under the view of `path` fails: natively the file is cut short, so that the
// view's pages can no longer be had (a bus error); on Windows the view's pages are made
// unreadable, which gives the fault that a failed read of the disk gives (Wine cannot fail a
// disk). False when that cannot be done.
bool FailUnderTheView(const std::string& path, const char* data, size_t size);

}  // namespace test
}  // namespace tarvik

#endif  // TARVIK_TESTS_ENGINE_VIEW_RECORDING_ENV_H_
