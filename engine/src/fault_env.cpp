/*
 * Wraps another Env so that a chosen write or flush fails on purpose. Files opened through it ask
 * the shared FaultEnv for a verdict before each Write or Sync, so steps are counted across all of
 * them together. Opens, reads and size queries go straight to the base and are not counted. The
 * FaultEnv must outlive its files, which keep a plain pointer to it.
 */
#include "engine/fault_env.h"

#include "engine/dao_errors.h"
#include "engine/messages.h"
#include "engine/src/io_error.h"

namespace tarvik {

namespace {

class FaultFile : public File {
 public:
  FaultFile(FaultEnv* env, std::unique_ptr<File> base, std::string path)
      : env_(env), base_(std::move(base)), path_(std::move(path)) {}

  uint64_t Size() const override { return base_->Size(); }
  Status View(const char** data, size_t* size) override { return base_->View(data, size); }

  Status Write(uint64_t offset, const char* data, size_t n) override {
    FaultEnv::Fault f = env_->NextStep(false);
    // A full disk still takes overwrites: in a file of 100 bytes, 10 bytes at offset 90 pass, but
    // 11 fail.
    bool grows = offset + n > base_->Size();
    if (f == FaultEnv::kDiskFull && !grows) f = FaultEnv::kNone;
    switch (f) {
      case FaultEnv::kNone:
        return base_->Write(offset, data, n);
      case FaultEnv::kShortWrite:
        // Half the bytes, rounded down, really reach the base file, so 5 leave 2 behind before the
        // error.
        TARVIK_RETURN_IF_ERROR(base_->Write(offset, data, n / 2));
        return IoError(IoOp::kWrite, path_, dao_error::kIoError, msg::kWhyShortWrite);
      case FaultEnv::kDiskFull:
        return IoError(IoOp::kWrite, path_, dao_error::kDiskFull, msg::kWhyDiskFull);
      default:
        return IoError(IoOp::kWrite, path_, dao_error::kIoError,
                       msg::Format(msg::kWhySystem, {"5"}));
    }
  }

  Status Sync() override {
    FaultEnv::Fault f = env_->NextStep(true);
    if (f == FaultEnv::kNone || f == FaultEnv::kDiskFull) return base_->Sync();
    return IoError(IoOp::kFlush, path_, dao_error::kIoError, msg::Format(msg::kWhySystem, {"5"}));
  }

 private:
  FaultEnv* env_;
  std::unique_ptr<File> base_;
  std::string path_;
};

}  // namespace

FaultEnv::FaultEnv(Env* base) : base_(base) {}

// Counting restarts here, so step 1 is the next write or flush; Disarm's step 0 is never matched.
void FaultEnv::Arm(int step, Fault fault) {
  armed_step_ = step;
  fault_ = fault;
  steps_ = 0;
  disk_full_ = false;
  fired_ = false;
}

void FaultEnv::Disarm() { Arm(0, kNone); }

FaultEnv::Fault FaultEnv::NextStep(bool is_sync) {
  ++steps_;
  if (steps_ == armed_step_ && fault_ != kNone) {
    fired_ = true;
    // A full disk lasts until the next Arm or Disarm, while other faults strike once and are
    // fitted to the kind of step they land on.
    if (fault_ == kDiskFull) {
      disk_full_ = true;
    } else if (is_sync) {
      return kFailSync;
    } else {
      return fault_ == kFailSync ? kFailWrite : fault_;
    }
  }
  return disk_full_ ? kDiskFull : kNone;
}

Status FaultEnv::OpenExisting(const std::string& path, bool writable, std::unique_ptr<File>* file) {
  std::unique_ptr<File> base;
  TARVIK_RETURN_IF_ERROR(base_->OpenExisting(path, writable, &base));
  file->reset(new FaultFile(this, std::move(base), path));
  return Status();
}

Status FaultEnv::CreateNew(const std::string& path, std::unique_ptr<File>* file) {
  std::unique_ptr<File> base;
  TARVIK_RETURN_IF_ERROR(base_->CreateNew(path, &base));
  file->reset(new FaultFile(this, std::move(base), path));
  return Status();
}

}  // namespace tarvik
