// An Env wrapper that makes chosen file operations fail, for tests of what a
// failure at each step of a write leaves behind.
//
// Every CreateNew, Write, Sync, Truncate (a Settle counts as one), RemoveFile,
// Rename and SyncDir through this Env is one step, counted from 1 across all files.
// Arm(k, kind) makes step k fail the given way (a step that is not a Write
// given a write fault, or a Write given kFailSync, fails plainly); later
// steps succeed unless the fault is kDiskFull, which stays: from step k on
// every write that would grow a file fails.
//
// ArmCrash(k, n) stops the process at step k instead: a Write there passes
// only its first n bytes, and that step and every later one fail without
// reaching the files, as if the program had been killed. The files are then
// read through the base Env.

#ifndef TARVIK_ENGINE_TESTING_FAULT_ENV_H_
#define TARVIK_ENGINE_TESTING_FAULT_ENV_H_

#include <functional>
#include <string>
#include <vector>

#include "engine/env.h"

namespace tarvik {

class FaultEnv : public Env {
 public:
  enum Fault {
    kNone,
    kFailWrite,   // nothing written, error
    kShortWrite,  // the first half written, then an error
    kFailSync,    // the flush fails
    kDiskFull,    // writes that grow a file fail from then on
  };

  explicit FaultEnv(Env* base);  // base not owned

  enum Step { kCreateStep, kWriteStep, kSyncStep, kTruncateStep, kRemoveStep, kSyncDirStep, kRenameStep };
  struct StepRecord {
    Step kind;
    size_t bytes;  // a Write's length, 0 for the other steps
    std::string path;  // the folder's, for a SyncDir
  };

  // Each of these starts counting steps anew.
  void Arm(int step, Fault fault);
  // Arms the first step from now for which pick says true.
  void ArmWhen(std::function<bool(const StepRecord&)> pick, Fault fault);
  void ArmCrash(int step, size_t bytes);
  void Disarm();

  // Makes the nth View from now (1: the next) fail as a failed mapping does:
  // with an error of the system, or with no_room for want of address space.
  void FailView(int nth, bool no_room = false);

  int steps() const { return steps_; }  // steps taken since the last Arm
  bool fired() const { return fired_; }
  bool crashed() const { return crashed_; }
  // The steps taken since the last Arm, in order.
  const std::vector<StepRecord>& log() const { return log_; }

  Status OpenExisting(const std::string& path, bool writable, std::unique_ptr<File>* file) override;
  Status CreateNew(const std::string& path, std::unique_ptr<File>* file) override;
  bool DirExists(const std::string& dir) override { return base_->DirExists(dir); }
  Status ListFiles(const std::string& dir, std::vector<std::string>* names) override {
    return base_->ListFiles(dir, names);
  }
  bool Exists(const std::string& path) override { return base_->Exists(path); }
  Status RemoveFile(const std::string& path) override;
  Status Rename(const std::string& from, const std::string& to) override;
  Status SyncDir(const std::string& dir) override;
  std::string JoinPath(const std::string& dir, const std::string& name) const override {
    return base_->JoinPath(dir, name);
  }
  void Today(int* year, int* month, int* day) override { base_->Today(year, month, day); }
  uint64_t RandomId() override { return base_->RandomId(); }

  // Called by the files: the fault for the next step, or kNone. For a
  // Write, *crash_bytes is set to the bytes that pass before a crash.
  Fault NextStep(Step step, const std::string& path, size_t bytes, size_t* crash_bytes);
  // Called by the files before a View: ok, or the failure it must give.
  Status NextView(const std::string& path);

 private:
  Env* base_;
  int steps_ = 0;
  int armed_step_ = 0;
  Fault fault_ = kNone;
  bool disk_full_ = false;
  bool fired_ = false;
  int crash_step_ = 0;
  size_t crash_bytes_ = 0;
  bool crashed_ = false;
  int views_to_failure_ = 0;
  bool view_no_room_ = false;
  std::vector<StepRecord> log_;
  std::function<bool(const StepRecord&)> pick_;
};

}  // namespace tarvik

#endif  // TARVIK_ENGINE_TESTING_FAULT_ENV_H_
