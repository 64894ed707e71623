#include "engine/src/radix_sort.h"

#include <cstring>
#include <utility>

namespace tarvik {

namespace {

// Sorts words shorter than this by insertion.
constexpr size_t kSmallSort = 48;
// The widest digit of a counting pass: 2048 buckets of 4 bytes stay in the first-level cache
// beside the words in flight, and keys of up to 11 bits (the rank of a street, a house or a
// room) take one pass.
constexpr unsigned kWideDigit = 11;
// Below this many words a digit is a byte: a pass over few words would be mostly the
// clearing and adding up of wide counts.
constexpr size_t kWideFrom = 1 << 14;

void InsertionSort(uint64_t* w, size_t n) {
  for (size_t i = 1; i < n; ++i) {
    const uint64_t v = w[i];
    size_t j = i;
    for (; j > 0 && w[j - 1] > v; --j) w[j] = w[j - 1];
    w[j] = v;
  }
}

}  // namespace

uint32_t* RadixCounts::Get(unsigned shares, size_t buckets) {
  const size_t need = size_t{shares} * buckets;
  if (room_ < need) {
    std::unique_ptr<uint32_t[]> bigger(new uint32_t[need]);
    block_ = std::move(bigger);
    room_ = need;
  }
  return block_.get();
}

RadixPlan PlanRadix(unsigned key_bits, size_t n) {
  const unsigned widest = n >= kWideFrom ? kWideDigit : 8;
  const unsigned passes = (key_bits + widest - 1) / widest;
  return RadixPlan{passes, passes == 0 ? 0 : (key_bits + passes - 1) / passes};
}

// The counting passes go from the lowest digit of the key up. A big pass is split into shares,
// each counting and then moving its own stretch of words to where the counts of the shares
// before it say, which keeps the pass stable.
void RadixSortWords(uint64_t* w, size_t n, uint32_t row_bits, uint64_t* scratch,
                    const RadixOptions& options) {
  const uint64_t row_mask = (uint64_t{1} << row_bits) - 1;
  const unsigned shares = ShareCount(n, options.share);
  // The record numbers of the words from, in order, into options.rows.
  auto give_rows = [&](const uint64_t* from) {
    ForEachShare(shares, [&](unsigned k) {
      for (size_t i = ShareBegin(n, shares, k), e = ShareBegin(n, shares, k + 1); i < e; ++i) {
        options.rows[i] = static_cast<uint32_t>(from[i] & row_mask);
      }
    });
  };
  if (n <= kSmallSort) {
    InsertionSort(w, n);
    if (options.rows != nullptr) give_rows(w);
    return;
  }
  uint64_t used = options.used;
  if (!options.used_known) {
    uint64_t used_by[kMaxThreads] = {};
    ForEachShare(shares, [&](unsigned k) {
      uint64_t here = 0;
      for (size_t i = ShareBegin(n, shares, k), e = ShareBegin(n, shares, k + 1); i < e; ++i) {
        here |= w[i] >> row_bits;
      }
      used_by[k] = here;
    });
    used = 0;
    for (unsigned k = 0; k < shares; ++k) used |= used_by[k];
  }
  const unsigned key_bits = used == 0 ? 0 : static_cast<unsigned>(64 - __builtin_clzll(used));
  const RadixPlan plan = PlanRadix(key_bits, n);
  const size_t buckets = plan.buckets();
  // count[k * buckets + b]: the words of share k whose current digit is b. One share counts on
  // the stack.
  uint32_t one[size_t{1} << kWideDigit];
  RadixCounts own;
  RadixCounts* kept = options.counts != nullptr ? options.counts : &own;
  uint32_t* count = shares == 1 && !options.first_counted ? one : kept->Get(shares, buckets);
  uint64_t* from = w;
  uint64_t* to = scratch;
  bool rows_given = false;
  for (unsigned d = 0; d < plan.passes; ++d) {
    const unsigned shift = row_bits + plan.digit * d;
    const uint64_t mask = buckets - 1;
    if (((used >> (plan.digit * d)) & mask) == 0) continue;  // all zero here
    if (d > 0 || !options.first_counted) {
      ForEachShare(shares, [&](unsigned k) {
        uint32_t* c = count + size_t{k} * buckets;
        std::fill(c, c + buckets, 0);
        for (size_t i = ShareBegin(n, shares, k), e = ShareBegin(n, shares, k + 1); i < e; ++i) {
          ++c[(from[i] >> shift) & mask];
        }
      });
    }
    // Where each share's words of each digit go.
    uint32_t at = 0;
    bool moves = true;
    for (size_t b = 0; b < buckets; ++b) {
      uint32_t total = 0;
      for (unsigned k = 0; k < shares; ++k) {
        uint32_t& c = count[size_t{k} * buckets + b];
        const uint32_t here = c;
        c = at;
        at += here;
        total += here;
      }
      if (total == n) moves = false;  // one digit for all: nothing moves
    }
    if (!moves) continue;
    // The last pass that moves words writes the rows, when they are asked for.
    bool last = options.rows != nullptr;
    for (unsigned later = d + 1; later < plan.passes && last; ++later) {
      last = ((used >> (plan.digit * later)) & mask) == 0;
    }
    if (last) {
      ForEachShare(shares, [&](unsigned k) {
        uint32_t* next = count + size_t{k} * buckets;
        for (size_t i = ShareBegin(n, shares, k), e = ShareBegin(n, shares, k + 1); i < e; ++i) {
          options.rows[next[(from[i] >> shift) & mask]++] = static_cast<uint32_t>(from[i] & row_mask);
        }
      });
      rows_given = true;
      break;
    }
    ForEachShare(shares, [&](unsigned k) {
      uint32_t* next = count + size_t{k} * buckets;
      for (size_t i = ShareBegin(n, shares, k), e = ShareBegin(n, shares, k + 1); i < e; ++i) {
        to[next[(from[i] >> shift) & mask]++] = from[i];
      }
    });
    std::swap(from, to);
  }
  if (options.rows != nullptr) {
    if (!rows_given) give_rows(from);
  } else if (from != w) {
    ForEachShare(shares, [&](unsigned k) {
      const size_t b = ShareBegin(n, shares, k), e = ShareBegin(n, shares, k + 1);
      std::memcpy(w + b, from + b, (e - b) * sizeof(uint64_t));
    });
  }
}

}  // namespace tarvik
