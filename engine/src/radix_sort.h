// The sort of sort words. A sort word is 64 bits: its low row_bits hold a record number, the bits
// above it a key for that row. Ordering the words orders the rows by key, ties by record number,
// so any sort of whole words is a stable sort of the rows. Keys come from key_packing.h.

#ifndef TARVIK_ENGINE_SRC_RADIX_SORT_H_
#define TARVIK_ENGINE_SRC_RADIX_SORT_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/src/parallel.h"

namespace tarvik {

// The word of a row with key bits key (which must fit in 64 - row_bits bits).
inline uint64_t SortWord(uint64_t key, uint32_t row, uint32_t row_bits) {
  return (key << row_bits) | row;
}

// Below this many words a pass over them is not split over threads.
constexpr size_t kWordsPerShare = 1 << 16;

// A table for each share of a pass. One share (every small run of a multi-key sort) keeps its
// table inside the object, with no heap block.
template <typename T>
class PerShare {
 public:
  explicit PerShare(unsigned shares) : more_(shares > 1 ? shares : 0) {}
  T& operator[](unsigned k) { return more_.empty() ? one_ : more_[k]; }

 private:
  T one_;
  std::vector<T> more_;
};

// The counts of one counting pass, a row of buckets for each share of it; a caller that sorts
// again and again keeps one, so that a big sort's counts take no fresh memory.
class RadixCounts {
 public:
  // Room for shares rows of buckets (throws std::bad_alloc, keeping what it had).
  uint32_t* Get(unsigned shares, size_t buckets);
  void Release() {
    block_.reset();
    room_ = 0;
  }
  size_t bytes() const { return room_ * sizeof(uint32_t); }

 private:
  std::unique_ptr<uint32_t[]> block_;
  size_t room_ = 0;
};

// How the counting passes over n words whose keys have key_bits bits go: passes of digit
// bits each, from the lowest.
struct RadixPlan {
  unsigned passes;
  unsigned digit;
  size_t buckets() const { return size_t{1} << digit; }
};
RadixPlan PlanRadix(unsigned key_bits, size_t n);

// What a caller of RadixSortWords may give it beyond the words.
struct RadixOptions {
  // Counts kept from one sort to the next.
  RadixCounts* counts = nullptr;
  // When not null, the words' record numbers go here in sorted order, as the last pass writes
  // them, and the words are left in no order.
  uint32_t* rows = nullptr;
  // The OR of every key, when the caller has it.
  bool used_known = false;
  uint64_t used = 0;
  // With used_known: counts (which must then be given) already holds the first pass's counts,
  // a row of its plan's buckets for each of ShareCount(n, share) shares, as a pass over the
  // words in those shares counts them.
  bool first_counted = false;
  // A pass is split over threads from this many words on.
  size_t share = kWordsPerShare;
};

// Sorts w[0, n) into ascending order of whole words, provided that words of equal key come in
// ascending order of record number (a query's rows are in table order, and so is every run of
// equal keys out of this sort). scratch has room for n words; its contents are lost. Time is
// linear in n: a counting pass per digit of up to 11 bits of key (8 below 16K words) in which
// the words differ (none when all the keys are equal), split over threads from options.share
// words on; small sets by insertion. Extra memory: 8 KB per share, from options.counts when
// given; when the counts of several shares cannot be had it throws std::bad_alloc before it
// moves a word.
void RadixSortWords(uint64_t* w, size_t n, uint32_t row_bits, uint64_t* scratch,
                    const RadixOptions& options = RadixOptions());

// Calls fn(run, m) for every run w[i, i + m) of more than one word with equal key in sorted
// words, each run once. Runs are handed to threads from share words on; fn may change the
// words of its own run (only).
template <typename Fn>
void ForEachRun(uint64_t* w, size_t n, uint32_t row_bits, Fn fn, size_t share = kWordsPerShare) {
  const unsigned shares = ShareCount(n, share);
  // Each share starts at the first run that begins in its stretch, found before any share
  // starts, as fn changes the words of its runs.
  size_t bounds[kMaxThreads + 1];
  bounds[shares] = n;
  for (unsigned k = 0; k < shares; ++k) {
    size_t p = ShareBegin(n, shares, k);
    while (p > 0 && p < n && (w[p] >> row_bits) == (w[p - 1] >> row_bits)) ++p;
    bounds[k] = p;
  }
  ForEachShare(shares, [&](unsigned k) {
    const size_t begin = bounds[k], end = std::max(bounds[k], bounds[k + 1]);
    size_t start = begin;
    for (size_t i = begin + 1; i <= end; ++i) {
      if (i == end || (w[i] >> row_bits) != (w[start] >> row_bits)) {
        if (i - start > 1) fn(w + start, i - start);
        start = i;
      }
    }
  });
}

}  // namespace tarvik

#endif  // TARVIK_ENGINE_SRC_RADIX_SORT_H_
