// Work split over threads inside one call.
//
// A call's work comes in phases of shares: fn(k) for k in [0, shares), each
// share once, on whichever thread of the call claims it next (the calling
// thread claims too). Every thread started is joined before the call
// returns, and the first exception of any share is thrown on the calling
// thread once every other share of the phase has run. A thread that cannot
// be started leaves its shares to the others. A phase on one thread runs
// its shares in turn and stops at the first that throws.
//
// On Windows the helpers are the process's own thread pool, which the
// system keeps for every program: starting and ending a thread there costs
// most of a millisecond each (under Wine, serialised in its server), more
// than a scan of a million rows. The engine's work items on it are all done
// before the call returns; no engine code runs on a pool thread between
// calls.
//
// Elsewhere a facade call that runs several phases (a query: the scan, then
// the sort's passes) holds a ThreadTeam for its length: its threads are
// started once, at the first phase that wants them, and serve every later
// phase of the call.

#ifndef TARVIK_ENGINE_SRC_PARALLEL_H_
#define TARVIK_ENGINE_SRC_PARALLEL_H_

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <thread>

namespace tarvik {

// At most this many threads work on one call.
constexpr unsigned kMaxThreads = 16;

// Whether this thread is running a share: work split again inside a share
// stays on its thread.
bool& InShare();

// A task for the platform's own pool: run(context), once. The caller keeps
// it alive until it has run.
struct PoolTask {
  void (*run)(void*);
  void* context;
};

// Queues task on a thread of the platform's own pool; false when there is
// no such pool or the task could not be queued (the caller then does the
// work itself).
bool PostToSystemPool(const PoolTask* task);

// How many processors this process may run on now: its affinity mask
// (taskset, a job's or the Task Manager's restriction), not every processor
// the machine has. On Windows the mask is of the process's processor group;
// a process with threads in several groups counts all their processors. At
// least 1.
unsigned UsableProcessors();

// How many shares of at least min_each items n items make, given at most
// want threads (0: as many as the process may run at once).
unsigned ShareCount(size_t n, size_t min_each, unsigned want = 0);

// The threads of one call. While one is alive on a thread, the phases run
// on that thread (ForEachShare) use its threads; without one, each phase
// starts and joins threads of its own. Scopes nest: an inner team on the
// same thread leaves the outer one in charge.
class ThreadTeam {
 public:
  ThreadTeam();
  ~ThreadTeam();
  ThreadTeam(const ThreadTeam&) = delete;
  ThreadTeam& operator=(const ThreadTeam&) = delete;

  // The team in charge on this thread, or null.
  static ThreadTeam* Current();

  // Runs fn(context, k) for every k in [0, shares) on the calling thread
  // and up to threads - 1 of the team's. Returns once every share is done;
  // throws the first exception a share threw.
  void Run(unsigned shares, unsigned threads, void (*fn)(void*, unsigned), void* context);

 private:
  struct Phase;

  void Worker();
  static void PoolHelper(void* phase);
  static void Work(Phase* phase);
  // Hands the phase to helpers - 1 more threads, at most: the pool's, or
  // the team's own, started as needed.
  void Share(Phase* phase, unsigned helpers);

  ThreadTeam* outer_;
  std::mutex mu_;
  std::condition_variable wake_;  // a new phase, or the end
  std::condition_variable idle_;  // a phase has no thread left in it
  Phase* phase_ = nullptr;        // the phase of the team's threads, guarded by mu_
  unsigned long generation_ = 0;  // phases begun, guarded by mu_
  bool stop_ = false;             // guarded by mu_
  bool pooled_ = true;            // helpers come from the system's pool
  bool cannot_start_ = false;     // a thread of our own could not be started
  unsigned started_ = 0;          // threads of our own
  std::thread threads_[kMaxThreads];
};

// Calls fn(k) for k in [0, shares) over at most threads threads (0: as
// many as the shares, up to what the process may run at once).
template <typename Fn>
void ForEachShare(unsigned shares, unsigned threads, Fn fn) {
  if (shares == 0) return;
  auto call = [](void* context, unsigned k) { (*static_cast<Fn*>(context))(k); };
  if (threads == 0) threads = ShareCount(shares, 1);
  threads = std::min(threads, shares);
  if (threads <= 1 || InShare()) {
    for (unsigned k = 0; k < shares; ++k) fn(k);
    return;
  }
  if (ThreadTeam* team = ThreadTeam::Current()) {
    team->Run(shares, threads, call, &fn);
    return;
  }
  ThreadTeam team;
  team.Run(shares, threads, call, &fn);
}

// One share a thread.
template <typename Fn>
void ForEachShare(unsigned shares, Fn fn) {
  ForEachShare(shares, shares, fn);
}

// The first item of share k of n items in shares shares.
inline size_t ShareBegin(size_t n, unsigned shares, unsigned k) {
  return static_cast<size_t>(static_cast<unsigned long long>(n) * k / shares);
}

}  // namespace tarvik

#endif  // TARVIK_ENGINE_SRC_PARALLEL_H_
