// The distinct values of one fixed-width field among some rows, by open addressing over the
// stored bytes: equal values have equal bytes, since a field's padding is blanks. Each value gets
// an id, 0, 1, ... in the order added, or from runs that each adding thread claims (Claim). The
// values lie back to back in memory of their own, so that comparing with them does not reach
// across the file. Used to sort a field of few distinct values by their rank (sort.cpp).
//
// The table holds at most the number of values it was reset for, and many threads may add to it
// at once: a sort's shares all give their rows' values ids in the one table, so that no table of
// one share has to be merged with another's. Its blocks are kept from one Reset to the next.
//
// Memory: width bytes a value of capacity, and 8 to 16 bytes a value of slots. A failure to get
// them throws std::bad_alloc and leaves the table with no room.

#ifndef TARVIK_ENGINE_SRC_DISTINCT_VALUES_H_
#define TARVIK_ENGINE_SRC_DISTINCT_VALUES_H_

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <thread>

namespace tarvik {

class DistinctValues {
 public:
  // The most values a table can hold.
  static constexpr size_t kMaxCapacity = (size_t{1} << 22) - 2;

  DistinctValues() = default;
  DistinctValues(const DistinctValues&) = delete;
  DistinctValues& operator=(const DistinctValues&) = delete;

  // The hash Id expects of the n bytes at p: of eight bytes at a time, the last eight
  // overlapping those before, so that no byte is copied alone.
  static uint32_t Hash(const char* p, size_t n) {
    uint64_t h = 0x9E3779B97F4A7C15ull ^ n;
    if (n >= 8) {
      for (size_t i = 0; i + 8 < n; i += 8) {
        h = (h ^ Load8(p + i)) * 0xFF51AFD7ED558CCDull;
        h ^= h >> 32;
      }
      h ^= Load8(p + n - 8);
    } else if (n >= 4) {
      h ^= Load4(p) | uint64_t{Load4(p + n - 4)} << 32;
    } else if (n > 0) {
      h ^= uint64_t{static_cast<unsigned char>(p[0])} |
           uint64_t{static_cast<unsigned char>(p[n / 2])} << 8 |
           uint64_t{static_cast<unsigned char>(p[n - 1])} << 16;
    }
    h *= 0xC4CEB9FE1A85EC53ull;
    return static_cast<uint32_t>(h ^ (h >> 29));
  }

  // Forgets every value and makes room for capacity (at most kMaxCapacity) values of width
  // bytes, in the blocks it has when they are big enough. Not while Id runs.
  void Reset(size_t width, size_t capacity);
  // Frees the blocks; the table then has no room.
  void Release();

  // The ids a thread has taken for the values it will add, a run of kRun at a time, so that
  // threads adding at once do not all contend for the count of values. The ids of a run that
  // its thread leaves unused are values of zero bytes (Finish): ids stay below size(), and a
  // value added by another thread may come after them.
  struct Claim {
    size_t next = 0;
    size_t end = 0;
  };
  static constexpr size_t kRun = 64;

  // The id of the width bytes at p, whose Hash is h, added if new; -1 when adding it would make
  // more values than the capacity, after which the table is full and every call may give -1.
  // Many threads may call it at once; only after a Reset that succeeded. Without a claim, a
  // new value takes the next id, so that the ids go in the order added.
  __attribute__((always_inline)) long Id(const char* p, uint32_t h, Claim* claim = nullptr) {
    const uint32_t tag = h >> kIdBits;
    size_t s = h & mask_;
    for (;;) {
      uint32_t v = slots_[s].load(std::memory_order_acquire);
      if (v == 0) {
        if (full_.load(std::memory_order_relaxed)) return -1;
        const uint32_t claimed = tag << kIdBits | kWriting;
        if (!slots_[s].compare_exchange_strong(v, claimed, std::memory_order_acq_rel)) continue;
        const size_t id = TakeId(claim);
        if (id >= capacity_) {
          // The slot stays claimed: a full table is given up by its user.
          full_.store(true, std::memory_order_relaxed);
          return -1;
        }
        std::memcpy(values_.get() + id * width_, p, width_);
        slots_[s].store(tag << kIdBits | static_cast<uint32_t>(id + 1), std::memory_order_release);
        return static_cast<long>(id);
      }
      if (v >> kIdBits == tag) {
        // Another thread may be writing this value: it is there in a moment.
        while ((v & kWriting) == kWriting) {
          if (full_.load(std::memory_order_relaxed)) return -1;
          std::this_thread::yield();
          v = slots_[s].load(std::memory_order_acquire);
        }
        const size_t id = (v & kWriting) - 1;
        if (Same(values_.get() + id * width_, p, width_)) return static_cast<long>(id);
      }
      s = (s + 1) & mask_;
    }
  }

  // Ends claim: the ids it left unused become values of zero bytes. Once its thread has no Id
  // call to make.
  void Finish(Claim* claim) {
    const size_t end = std::min(claim->end, capacity_);
    if (claim->next < end) {
      std::memset(values_.get() + claim->next * width_, 0, (end - claim->next) * width_);
    }
    claim->next = claim->end = 0;
  }

  // Asks for the slot of hash h to be read in early.
  void Prefetch(uint32_t h) const { __builtin_prefetch(&slots_[h & mask_]); }
  // Asks for the value in the slot of hash h to be read in early, once the slot is at hand.
  void PrefetchValue(uint32_t h) const {
    const uint32_t v = slots_[h & mask_].load(std::memory_order_relaxed);
    if (v != 0 && (v & kWriting) != kWriting) __builtin_prefetch(values_.get() + ((v & kWriting) - 1) * width_);
  }

  // The values held, once no Id call runs.
  size_t size() const {
    const size_t n = next_.load(std::memory_order_relaxed);
    return n < capacity_ ? n : capacity_;
  }
  bool full() const { return full_.load(std::memory_order_relaxed); }
  size_t width() const { return width_; }
  size_t capacity() const { return capacity_; }
  // The values by id, width bytes each.
  const char* values() const { return values_.get(); }
  // The bytes its blocks take.
  size_t bytes() const { return slot_room_ * sizeof(uint32_t) + value_room_; }

 private:
  size_t TakeId(Claim* claim) {
    if (claim == nullptr) return next_.fetch_add(1, std::memory_order_relaxed);
    if (claim->next == claim->end) {
      claim->next = next_.fetch_add(kRun, std::memory_order_relaxed);
      claim->end = claim->next + kRun;
    }
    return claim->next++;
  }

  static uint64_t Load8(const char* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
  }
  static uint32_t Load4(const char* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
  }

  // Whether the n bytes at a and b are equal: eight at a time as Hash reads them.
  static bool Same(const char* a, const char* b, size_t n) {
    if (n >= 8) {
      for (size_t i = 0; i + 8 < n; i += 8) {
        if (Load8(a + i) != Load8(b + i)) return false;
      }
      return Load8(a + n - 8) == Load8(b + n - 8);
    }
    if (n >= 4) return Load4(a) == Load4(b) && Load4(a + n - 4) == Load4(b + n - 4);
    for (size_t i = 0; i < n; ++i) {
      if (a[i] != b[i]) return false;
    }
    return true;
  }

  // A slot holds the top bits of its value's hash over the value's id + 1 (0: free; all ones:
  // being written).
  static constexpr unsigned kIdBits = 22;
  static constexpr uint32_t kWriting = (uint32_t{1} << kIdBits) - 1;

  // Read by every lookup.
  size_t width_ = 0;
  size_t capacity_ = 0;
  size_t mask_ = 0;
  std::unique_ptr<std::atomic<uint32_t>[]> slots_;
  std::unique_ptr<char[]> values_;
  // Written by every value added: kept off the cache lines of the fields above, so that one
  // thread's new value does not make every other thread's next lookup miss them.
  char apart_[64] = {};
  std::atomic<size_t> next_{0};
  std::atomic<bool> full_{false};
  char apart_after_[64] = {};
  size_t slot_room_ = 0;
  size_t value_room_ = 0;
};

}  // namespace tarvik

#endif  // TARVIK_ENGINE_SRC_DISTINCT_VALUES_H_
