// The engine's work split over threads: every share runs once whatever the
// threads, a team serves phase after phase, a share's exception reaches the
// caller, work split again inside a share stays on its thread, and the
// work is as wide as the processors the process may use. On Windows the
// helpers come from the process's thread pool.

#include "engine/src/parallel.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <dirent.h>
#include <sched.h>
#endif

#include "gtest/gtest.h"

namespace tarvik {
namespace {

// Runs one phase and checks that each share ran exactly once.
void ExpectEachShareOnce(unsigned shares, unsigned threads) {
  std::vector<std::atomic<int>> runs(shares);
  ForEachShare(shares, threads, [&](unsigned k) { ++runs[k]; });
  for (unsigned k = 0; k < shares; ++k) {
    ASSERT_EQ(runs[k].load(), 1) << "share " << k << " of " << shares << ", " << threads
                                 << " threads";
  }
}

TEST(ParallelTest, EveryShareRunsOnce) {
  const struct {
    unsigned shares, threads;
  } cases[] = {{0, 4}, {1, 1}, {1, 8}, {2, 2}, {3, 16}, {16, 16}, {100, 7}, {1000, 0}, {64, 40}};
  for (const auto& c : cases) ExpectEachShareOnce(c.shares, c.threads);
  // The same inside one team, phase after phase, with a changing width.
  ThreadTeam team;
  for (int round = 0; round < 50; ++round) {
    for (const auto& c : cases) ExpectEachShareOnce(c.shares, c.threads);
  }
}

TEST(ParallelTest, ASharesExceptionReachesTheCallerAfterThePhase) {
  for (bool in_team : {false, true}) {
    std::unique_ptr<ThreadTeam> team(in_team ? new ThreadTeam : nullptr);
    std::atomic<int> ran{0};
    EXPECT_THROW(ForEachShare(64, 8,
                              [&](unsigned k) {
                                ++ran;
                                if (k % 10 == 3) throw std::runtime_error("share");
                              }),
                 std::runtime_error);
    // The other shares still ran, and nothing of the phase is left running.
    EXPECT_EQ(ran.load(), 64);
    // The next phase works as ever.
    ExpectEachShareOnce(32, 8);
  }
}

TEST(ParallelTest, WorkSplitInsideAShareStaysOnItsThread) {
  ThreadTeam team;
  std::atomic<int> wrong{0};
  std::atomic<int> inner{0};
  ForEachShare(8, 8, [&](unsigned) {
    const std::thread::id me = std::this_thread::get_id();
    EXPECT_EQ(ShareCount(1000000, 1), 1u);
    ForEachShare(10, 10, [&](unsigned) {
      if (std::this_thread::get_id() != me) ++wrong;
      ++inner;
    });
  });
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(inner.load(), 80);
  // Back on the caller, outside any share, work may be split again.
  EXPECT_FALSE(InShare());
}

TEST(ParallelTest, ATeamIsInChargeOnlyOnItsOwnThreadAndOnlyWhileItLives) {
  EXPECT_EQ(ThreadTeam::Current(), nullptr);
  {
    ThreadTeam outer;
    EXPECT_EQ(ThreadTeam::Current(), &outer);
    {
      ThreadTeam inner;
      EXPECT_EQ(ThreadTeam::Current(), &outer);
    }
    EXPECT_EQ(ThreadTeam::Current(), &outer);
    std::thread other([] { EXPECT_EQ(ThreadTeam::Current(), nullptr); });
    other.join();
  }
  EXPECT_EQ(ThreadTeam::Current(), nullptr);
  // A team that ran no phase ends at once.
  { ThreadTeam idle; }
}

TEST(ParallelTest, SharesSpreadOverSeveralThreadsWhenTheMachineHasThem) {
  if (std::thread::hardware_concurrency() < 2) GTEST_SKIP() << "one processor";
  // Each share waits until a second thread has joined in, or gives up after
  // a while: a team that ran everything on the caller would give up.
  ThreadTeam team;
  std::mutex mu;
  std::set<std::thread::id> seen;
  std::atomic<int> arrived{0};
  ForEachShare(2, 2, [&](unsigned) {
    {
      std::lock_guard<std::mutex> lock(mu);
      seen.insert(std::this_thread::get_id());
    }
    ++arrived;
    for (int i = 0; i < 2000 && arrived.load() < 2; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  EXPECT_EQ(seen.size(), 2u);
}

// For its scope, narrows the processors the work may use to the first
// `count` of those it may use now: on Windows the process's affinity mask,
// elsewhere the calling thread's (which the threads it starts inherit).
class Narrowed {
 public:
  explicit Narrowed(unsigned count) {
#ifdef _WIN32
    DWORD_PTR system = 0;
    if (!GetProcessAffinityMask(GetCurrentProcess(), &was_, &system)) return;
    DWORD_PTR mask = 0;
    for (DWORD_PTR bit = 1, left = count; bit != 0 && left != 0; bit <<= 1) {
      if (was_ & bit) mask |= bit, --left;
    }
    ok_ = SetProcessAffinityMask(GetCurrentProcess(), mask) != FALSE;
#else
    CPU_ZERO(&was_);
    if (sched_getaffinity(0, sizeof was_, &was_) != 0) return;
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int cpu = 0, left = static_cast<int>(count); cpu < CPU_SETSIZE && left != 0; ++cpu) {
      if (CPU_ISSET(cpu, &was_)) CPU_SET(cpu, &set), --left;
    }
    ok_ = sched_setaffinity(0, sizeof set, &set) == 0;
#endif
  }
  ~Narrowed() {
    if (!ok_) return;
#ifdef _WIN32
    SetProcessAffinityMask(GetCurrentProcess(), was_);
#else
    sched_setaffinity(0, sizeof was_, &was_);
#endif
  }
  Narrowed(const Narrowed&) = delete;
  Narrowed& operator=(const Narrowed&) = delete;
  bool ok() const { return ok_; }

 private:
  bool ok_ = false;
#ifdef _WIN32
  DWORD_PTR was_ = 0;
#else
  cpu_set_t was_;
#endif
};

// The threads of this process now, where the system tells (0 where not).
size_t ProcessThreads() {
#ifdef __linux__
  size_t count = 0;
  if (DIR* dir = opendir("/proc/self/task")) {
    while (const dirent* entry = readdir(dir)) count += entry->d_name[0] != '.';
    closedir(dir);
  }
  return count;
#else
  return 0;
#endif
}

TEST(ParallelTest, TheWorkIsAsWideAsTheProcessorsTheProcessMayUse) {
  const unsigned all = UsableProcessors();
  ASSERT_GE(all, 1u);
  // As under `taskset -c 0` or a Task Manager affinity of one or two cores.
  for (unsigned count : {1u, 2u}) {
    if (count > all) continue;
    SCOPED_TRACE(count);
    Narrowed narrowed(count);
    ASSERT_TRUE(narrowed.ok());
    EXPECT_EQ(UsableProcessors(), count);
    EXPECT_EQ(ShareCount(1000000, 1), count);
    std::mutex mu;
    std::set<std::thread::id> seen;
    size_t most_threads = 0;
    const size_t before = ProcessThreads();
    ForEachShare(64, 0, [&](unsigned) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      std::lock_guard<std::mutex> lock(mu);
      seen.insert(std::this_thread::get_id());
      most_threads = std::max(most_threads, ProcessThreads());
    });
    EXPECT_LE(seen.size(), count);
    // On one processor no thread is started at all.
    if (count == 1) {
      EXPECT_EQ(most_threads, before);
    }
  }
  EXPECT_EQ(UsableProcessors(), all);
}

}  // namespace
}  // namespace tarvik
