/*
 * Wraps each existing file that the Env opens, so that a successful View also leaves its address
 * and size in the Env's map under the path. A test looks that entry up and hands it to
 * FailUnderTheView, which takes the pages away.
 */
#include "tests/engine/view_recording_env.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace tarvik {
namespace test {

namespace {

// seen_ points into the Env's std::map, whose entries stay put as others are added; the Env must
// outlive the file.
class Recorded : public File {
 public:
  Recorded(std::unique_ptr<File> base, ViewRecordingEnv::Seen* seen)
      : base_(std::move(base)), seen_(seen) {}
  uint64_t Size() const override { return base_->Size(); }
  FileId Id() const override { return base_->Id(); }
  Status View(const char** data, size_t* size) override {
    Status s = base_->View(data, size);
    // A failed View leaves the earlier record standing.
    if (s.ok()) *seen_ = {*data, *size};
    return s;
  }
  Status Write(uint64_t offset, const char* data, size_t n) override {
    return base_->Write(offset, data, n);
  }
  Status Sync() override { return base_->Sync(); }
  Status Truncate(uint64_t size) override { return base_->Truncate(size); }
  Status Settle() override { return base_->Settle(); }
  Status Failure() const override { return base_->Failure(); }

 private:
  std::unique_ptr<File> base_;
  ViewRecordingEnv::Seen* seen_;
};

}  // namespace

Status ViewRecordingEnv::OpenExisting(const std::string& path, bool writable,
                                      std::unique_ptr<File>* file) {
  std::unique_ptr<File> base;
  TARVIK_RETURN_IF_ERROR(base_->OpenExisting(path, writable, &base));
  // Indexing creates the entry at opening, so paths() lists a file before any View; reopening a
  // path shares its entry.
  file->reset(new Recorded(std::move(base), &seen_[path]));
  return Status();
}

std::vector<std::string> ViewRecordingEnv::paths() const {
  std::vector<std::string> paths;
  for (const auto& entry : seen_) paths.push_back(entry.first);
  return paths;
}

bool FailUnderTheView(const std::string& path, const char* data, size_t size) {
#ifdef _WIN32
  (void)path;
  // VirtualProtect fails without somewhere to put the old protection.
  DWORD old;
  return data != nullptr && VirtualProtect(const_cast<char*>(data), size, PAGE_NOACCESS, &old);
#else
  (void)data;
  (void)size;
  // Length 0 leaves no page of the view backed, not even the first.
  return truncate(path.c_str(), 0) == 0;
#endif
}

}  // namespace test
}  // namespace tarvik
