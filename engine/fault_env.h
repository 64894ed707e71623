// An Env wrapper that makes chosen file operations fail, for tests of what a
// failure at each step of a write leaves behind.
//
// Every Write and Sync through a file of this Env is one step, counted from 1
// across all files. Arm(k, kind) makes step k fail the given way (a Sync step
// given a write fault, or a Write step given kFailSync, fails plainly);
// later steps succeed unless the fault is kDiskFull, which stays: from step
// k on every write that would grow a file fails.

#ifndef TARVIK_ENGINE_FAULT_ENV_H_
#define TARVIK_ENGINE_FAULT_ENV_H_

#include <string>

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

  void Arm(int step, Fault fault);
  void Disarm();
  int steps() const { return steps_; }  // steps taken so far
  bool fired() const { return fired_; }

  Status OpenExisting(const std::string& path, bool writable, std::unique_ptr<File>* file) override;
  Status CreateNew(const std::string& path, std::unique_ptr<File>* file) override;
  bool DirExists(const std::string& dir) override { return base_->DirExists(dir); }
  Status ListFiles(const std::string& dir, std::vector<std::string>* names) override {
    return base_->ListFiles(dir, names);
  }
  std::string JoinPath(const std::string& dir, const std::string& name) const override {
    return base_->JoinPath(dir, name);
  }

  // Called by the files: the fault for the next step, or kNone.
  Fault NextStep(bool is_sync);

 private:
  Env* base_;
  int steps_ = 0;
  int armed_step_ = 0;
  Fault fault_ = kNone;
  bool disk_full_ = false;
  bool fired_ = false;
};

}  // namespace tarvik

#endif  // TARVIK_ENGINE_FAULT_ENV_H_
