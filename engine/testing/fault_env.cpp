/*
 * Wraps another Env so that a test can make a chosen file operation fail. Calls that change files
 * or folders first go to NextStep, which counts and logs them and picks a fault; the base then
 * gets the call, part of it or nothing. Views have their own countdown in NextView. The files
 * handed out keep a raw pointer to the FaultEnv and share its counters, so it must outlive them,
 * and step numbers depend on the order of calls across files.
 */
#include "engine/testing/fault_env.h"

#include "engine/dao_errors.h"
#include "engine/messages.h"
#include "engine/src/io_error.h"

namespace tarvik {

namespace {

Status Injected(IoOp op, const std::string& path) {
  return IoError(op, path, dao_error::kIoError, msg::Format(msg::kWhySystem, {"5"}));
}

// A step that is not a Write: after a crash, or armed with any fault but a
// full disk, it fails plainly; otherwise call does it.
template <typename Call>
Status PlainStep(FaultEnv* env, FaultEnv::Step step, IoOp op, const std::string& path, Call call) {
  // NextStep comes before crashed(), because this very call may be the one that crashes; it then
  // returns kNone, so the fault alone would not show it.
  const FaultEnv::Fault f = env->NextStep(step, path, 0, nullptr);
  if (env->crashed() || (f != FaultEnv::kNone && f != FaultEnv::kDiskFull)) {
    return Injected(op, path);
  }
  return call();
}

class FaultFile : public File {
 public:
  FaultFile(FaultEnv* env, std::unique_ptr<File> base, std::string path)
      : env_(env), base_(std::move(base)), path_(std::move(path)) {}

  uint64_t Size() const override { return base_->Size(); }
  FileId Id() const override { return base_->Id(); }

  Status View(const char** data, size_t* size) override {
    TARVIK_RETURN_IF_ERROR(env_->NextView(path_));
    return base_->View(data, size);
  }

  Status Write(uint64_t offset, const char* data, size_t n) override {
    size_t crash_bytes = 0;
    FaultEnv::Fault f = env_->NextStep(FaultEnv::kWriteStep, path_, n, &crash_bytes);
    // crash_bytes is nonzero only at the crashing step itself. NextStep leaves it 0 for later
    // writes, so nothing more reaches the base.
    if (env_->crashed()) {
      if (crash_bytes > 0) base_->Write(offset, data, crash_bytes);
      return Injected(IoOp::kWrite, path_);
    }
    // Only growth needs disk space: with 100 bytes in the file, 20 bytes at offset 90 fail on a
    // full disk, while 20 bytes at offset 50 are still written.
    bool grows = !RangeWithin(offset, n, base_->Size());
    if (f == FaultEnv::kDiskFull && !grows) f = FaultEnv::kNone;
    switch (f) {
      case FaultEnv::kNone:
        return base_->Write(offset, data, n);
      case FaultEnv::kShortWrite:
        // Half is rounded down: of 7 bytes 3 are written. An error of the base itself is returned
        // in place of the short write's.
        TARVIK_RETURN_IF_ERROR(base_->Write(offset, data, n / 2));
        return IoError(IoOp::kWrite, path_, dao_error::kIoError, msg::kWhyShortWrite);
      case FaultEnv::kDiskFull:
        return IoError(IoOp::kWrite, path_, dao_error::kDiskFull, msg::kWhyDiskFull);
      default:
        return Injected(IoOp::kWrite, path_);
    }
  }

  Status Sync() override {
    return PlainStep(env_, FaultEnv::kSyncStep, IoOp::kFlush, path_, [&] { return base_->Sync(); });
  }

  Status Truncate(uint64_t size) override {
    return PlainStep(env_, FaultEnv::kTruncateStep, IoOp::kWrite, path_,
                     [&] { return base_->Truncate(size); });
  }

  Status Settle() override {
    return PlainStep(env_, FaultEnv::kTruncateStep, IoOp::kWrite, path_,
                     [&] { return base_->Settle(); });
  }

  Status Failure() const override { return base_->Failure(); }

 private:
  FaultEnv* env_;
  std::unique_ptr<File> base_;
  std::string path_;
};

}  // namespace

FaultEnv::FaultEnv(Env* base) : base_(base) {}

// Steps count from 1, so a step of 0 matches none. The countdown of FailView is not reset here.
void FaultEnv::Arm(int step, Fault fault) {
  armed_step_ = step;
  fault_ = fault;
  steps_ = 0;
  disk_full_ = false;
  fired_ = false;
  crash_step_ = 0;
  crash_bytes_ = 0;
  crashed_ = false;
  log_.clear();
  pick_ = nullptr;
}

void FaultEnv::ArmWhen(std::function<bool(const StepRecord&)> pick, Fault fault) {
  Arm(0, fault);
  // Set after Arm, which clears pick_.
  pick_ = std::move(pick);
}

void FaultEnv::ArmCrash(int step, size_t bytes) {
  Arm(0, kNone);
  crash_step_ = step;
  crash_bytes_ = bytes;
}

void FaultEnv::Disarm() { Arm(0, kNone); }

void FaultEnv::FailView(int nth, bool no_room) {
  views_to_failure_ = nth;
  view_no_room_ = no_room;
}

Status FaultEnv::NextView(const std::string& path) {
  // Zero means no failure is pending. With nth 2 the first View lowers it to 1 and passes, the
  // second lowers it to 0 and fails, and later ones pass again.
  if (views_to_failure_ == 0 || --views_to_failure_ > 0) return Status();
  fired_ = true;
  if (view_no_room_) {
    return IoError(IoOp::kRead, path, dao_error::kResourceExceeded, msg::kWhyNoMemory);
  }
  return Injected(IoOp::kRead, path);
}

FaultEnv::Fault FaultEnv::NextStep(Step step, const std::string& path, size_t bytes,
                                   size_t* crash_bytes) {
  // A step after the crash is neither counted nor logged, so log() ends with the step that
  // crashed.
  if (crashed_) return kNone;
  ++steps_;
  log_.push_back({step, bytes, path});
  if (pick_ && pick_(log_.back())) {
    // Arming the current step lets the test below fire in this same call; dropping pick_ keeps it
    // to the first match.
    armed_step_ = steps_;
    pick_ = nullptr;
  }
  if (steps_ == crash_step_) {
    crashed_ = true;
    fired_ = true;
    if (crash_bytes != nullptr) *crash_bytes = crash_bytes_ < bytes ? crash_bytes_ : bytes;
    return kNone;
  }
  if (steps_ == armed_step_ && fault_ != kNone) {
    fired_ = true;
    if (fault_ == kDiskFull) {
      disk_full_ = true;
    } else if (step != kWriteStep) {
      // Stands for any fault at a step that is not a Write; PlainStep turns it into a plain
      // failure.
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
  return PlainStep(this, kCreateStep, IoOp::kCreate, path, [&] {
    std::unique_ptr<File> base;
    // Runs only if the step may go on, so an injected failure leaves no file in the base.
    TARVIK_RETURN_IF_ERROR(base_->CreateNew(path, &base));
    file->reset(new FaultFile(this, std::move(base), path));
    return Status();
  });
}

Status FaultEnv::RemoveFile(const std::string& path) {
  return PlainStep(this, kRemoveStep, IoOp::kRemove, path, [&] { return base_->RemoveFile(path); });
}

Status FaultEnv::Rename(const std::string& from, const std::string& to) {
  return PlainStep(this, kRenameStep, IoOp::kRename, from, [&] { return base_->Rename(from, to); });
}

Status FaultEnv::SyncDir(const std::string& dir) {
  return PlainStep(this, kSyncDirStep, IoOp::kFlush, dir, [&] { return base_->SyncDir(dir); });
}

}  // namespace tarvik
