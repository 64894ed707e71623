// Work split over threads inside one call: the calling thread takes a share
// too, every thread started is joined before the call returns, and the
// first exception of any share is thrown on the calling thread afterwards.
// A thread that cannot be started leaves its share to the calling thread.

#ifndef TARVIK_ENGINE_SRC_PARALLEL_H_
#define TARVIK_ENGINE_SRC_PARALLEL_H_

#include <algorithm>
#include <cstddef>
#include <exception>
#include <thread>
#include <vector>

namespace tarvik {

// At most this many threads work on one call.
constexpr unsigned kMaxThreads = 16;

// Whether this thread is running a share: work split again inside a share
// stays on its thread.
inline bool& InShare() {
  static thread_local bool in_share = false;
  return in_share;
}

// How many shares of at least min_each items n items make, given at most
// want threads (0: as many as the machine runs at once).
inline unsigned ShareCount(size_t n, size_t min_each, unsigned want = 0) {
  if (InShare()) return 1;
  if (want == 0) want = std::thread::hardware_concurrency();
  want = std::max(1u, std::min(want, kMaxThreads));
  const size_t fit = n / std::max<size_t>(min_each, 1);
  return static_cast<unsigned>(std::max<size_t>(1, std::min<size_t>(want, fit)));
}

// Calls fn(k) for k in [0, shares), share 0 on the calling thread.
template <typename Fn>
void ForEachShare(unsigned shares, Fn fn) {
  std::vector<std::exception_ptr> errors(shares);
  auto run = [&](unsigned k) {
    const bool was = InShare();
    InShare() = shares > 1;
    try {
      fn(k);
    } catch (...) {
      errors[k] = std::current_exception();
    }
    InShare() = was;
  };
  {
    struct Joined {
      std::vector<std::thread> threads;
      ~Joined() {
        for (std::thread& t : threads) t.join();
      }
    } workers;
    std::vector<char> started(shares, 0);
    if (shares > 1) {
      workers.threads.reserve(shares - 1);
      for (unsigned k = 1; k < shares; ++k) {
        try {
          workers.threads.emplace_back(run, k);
          started[k] = 1;
        } catch (...) {
          break;
        }
      }
    }
    for (unsigned k = 0; k < shares; ++k) {
      if (!started[k]) run(k);
    }
  }
  for (const std::exception_ptr& e : errors) {
    if (e) std::rethrow_exception(e);
  }
}

// The first item of share k of n items in shares shares.
inline size_t ShareBegin(size_t n, unsigned shares, unsigned k) {
  return static_cast<size_t>(static_cast<unsigned long long>(n) * k / shares);
}

}  // namespace tarvik

#endif  // TARVIK_ENGINE_SRC_PARALLEL_H_
