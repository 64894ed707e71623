#include "engine/src/parallel.h"

#include <atomic>

#ifdef __linux__
#include <sched.h>
#endif

namespace tarvik {

namespace {

ThreadTeam*& CurrentTeam() {
  static thread_local ThreadTeam* team = nullptr;
  return team;
}

// Marks the running thread as in a share for its scope.
class ShareScope {
 public:
  ShareScope() : was_(InShare()) { InShare() = true; }
  ~ShareScope() { InShare() = was_; }
  ShareScope(const ShareScope&) = delete;
  ShareScope& operator=(const ShareScope&) = delete;

 private:
  bool was_;
};

}  // namespace

bool& InShare() {
  static thread_local bool in_share = false;
  return in_share;
}

#ifndef _WIN32
unsigned UsableProcessors() {
#ifdef __linux__
  // The calling thread's mask, which the threads it starts inherit: the
  // process's, unless the caller narrowed its own.
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return static_cast<unsigned>(count);
  }
#endif
  // No mask to be had (or more processors than a cpu_set_t holds): all of
  // the machine's.
  return std::max(1u, std::thread::hardware_concurrency());
}
#endif

unsigned ShareCount(size_t n, size_t min_each, unsigned want) {
  if (InShare()) return 1;
  // Work too small to split asks the system nothing: the small runs of a sort come here by the
  // thousand.
  const size_t fit = n / std::max<size_t>(min_each, 1);
  if (fit <= 1) return 1;
  if (want == 0) want = UsableProcessors();
  want = std::max(1u, std::min(want, kMaxThreads));
  return static_cast<unsigned>(std::max<size_t>(1, std::min<size_t>(want, fit)));
}

// One phase: its shares are claimed in turn by every thread that joins it.
// It lives on the stack of Run, which returns only once no thread is in it.
struct ThreadTeam::Phase {
  ThreadTeam* team;
  PoolTask helper;
  void (*fn)(void*, unsigned);
  void* context;
  unsigned shares;
  unsigned limit;                  // threads that may join, the caller included
  unsigned joined = 1;             // guarded by mu_; the caller is in it
  unsigned inside = 1;             // threads still working on it, guarded by mu_
  std::atomic<unsigned> next{0};   // the next share to claim
  std::mutex error_mu;
  std::exception_ptr error;        // the first share's exception
};

ThreadTeam* ThreadTeam::Current() { return CurrentTeam(); }

#ifndef _WIN32
bool PostToSystemPool(const PoolTask*) { return false; }
#endif

ThreadTeam::ThreadTeam() : outer_(CurrentTeam()) {
  if (outer_ == nullptr) CurrentTeam() = this;
}

ThreadTeam::~ThreadTeam() {
  if (outer_ == nullptr) CurrentTeam() = nullptr;
  {
    std::lock_guard<std::mutex> lock(mu_);
    stop_ = true;
  }
  wake_.notify_all();
  for (unsigned i = 0; i < started_; ++i) threads_[i].join();
}

void ThreadTeam::Work(Phase* phase) {
  ShareScope in_share;
  for (unsigned k; (k = phase->next.fetch_add(1)) < phase->shares;) {
    try {
      phase->fn(phase->context, k);
    } catch (...) {
      std::lock_guard<std::mutex> lock(phase->error_mu);
      if (!phase->error) phase->error = std::current_exception();
    }
  }
}

void ThreadTeam::PoolHelper(void* context) {
  Phase* phase = static_cast<Phase*>(context);
  ThreadTeam* team = phase->team;
  Work(phase);
  std::lock_guard<std::mutex> lock(team->mu_);
  // Run waits for every item it posted, so the phase is still there.
  if (--phase->inside == 0) team->idle_.notify_all();
}

void ThreadTeam::Worker() {
  unsigned long seen = 0;
  std::unique_lock<std::mutex> lock(mu_);
  for (;;) {
    wake_.wait(lock, [&] { return stop_ || (phase_ != nullptr && generation_ != seen); });
    if (stop_) return;
    seen = generation_;
    Phase* phase = phase_;
    if (phase->joined >= phase->limit) continue;
    ++phase->joined;
    ++phase->inside;
    lock.unlock();
    Work(phase);
    lock.lock();
    if (--phase->inside == 0) idle_.notify_all();
  }
}

void ThreadTeam::Share(Phase* phase, unsigned helpers) {
  if (pooled_) {
    {
      std::lock_guard<std::mutex> lock(mu_);
      phase->inside += helpers;
    }
    for (unsigned i = 0; i < helpers; ++i) {
      if (PostToSystemPool(&phase->helper)) continue;
      std::lock_guard<std::mutex> lock(mu_);
      phase->inside -= helpers - i;
      // No pool here: threads of our own, from now on.
      if (i == 0) pooled_ = false;
      break;
    }
    if (pooled_) return;
  }
  {
    std::lock_guard<std::mutex> lock(mu_);
    phase_ = phase;
    ++generation_;
  }
  wake_.notify_all();
  // Threads started now join the phase under way.
  while (started_ < helpers && !cannot_start_) {
    try {
      threads_[started_] = std::thread(&ThreadTeam::Worker, this);
      ++started_;
    } catch (...) {
      // No more threads to be had: those running do the work.
      cannot_start_ = true;
    }
  }
}

void ThreadTeam::Run(unsigned shares, unsigned threads, void (*fn)(void*, unsigned),
                     void* context) {
  Phase phase;
  phase.team = this;
  phase.helper = PoolTask{&ThreadTeam::PoolHelper, &phase};
  phase.fn = fn;
  phase.context = context;
  phase.shares = shares;
  phase.limit = std::max(1u, std::min(threads, kMaxThreads));
  Share(&phase, phase.limit - 1);
  Work(&phase);
  std::unique_lock<std::mutex> lock(mu_);
  --phase.inside;
  idle_.wait(lock, [&] { return phase.inside == 0; });
  phase_ = nullptr;
  lock.unlock();
  if (phase.error) std::rethrow_exception(phase.error);
}

}  // namespace tarvik
