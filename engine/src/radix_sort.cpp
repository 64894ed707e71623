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

// The counting passes go from the lowest digit of the key up. A big pass is split into shares,
// each counting and then moving its own stretch of words to where the counts of the shares
// before it say, which keeps the pass stable.
void RadixSortWords(uint64_t* w, size_t n, uint32_t row_bits, uint64_t* scratch,
                    RadixCounts* counts) {
  if (n <= kSmallSort) {
    InsertionSort(w, n);
    return;
  }
  const unsigned shares = ShareCount(n, kWordsPerShare);
  uint64_t used_by[kMaxThreads] = {};
  ForEachShare(shares, [&](unsigned k) {
    uint64_t used = 0;
    for (size_t i = ShareBegin(n, shares, k), e = ShareBegin(n, shares, k + 1); i < e; ++i) {
      used |= w[i] >> row_bits;
    }
    used_by[k] = used;
  });
  uint64_t used = 0;
  for (unsigned k = 0; k < shares; ++k) used |= used_by[k];
  if (used == 0) return;
  const unsigned key_bits = static_cast<unsigned>(64 - __builtin_clzll(used));
  const unsigned widest = n >= kWideFrom ? kWideDigit : 8;
  const unsigned passes = (key_bits + widest - 1) / widest;
  const unsigned digit = (key_bits + passes - 1) / passes;
  const size_t buckets = size_t{1} << digit;
  // count[k * buckets + b]: the words of share k whose current digit is b. One share counts on
  // the stack.
  uint32_t one[size_t{1} << kWideDigit];
  RadixCounts own;
  uint32_t* count = shares == 1 ? one : (counts != nullptr ? counts : &own)->Get(shares, buckets);
  uint64_t* from = w;
  uint64_t* to = scratch;
  for (unsigned d = 0; d < passes; ++d) {
    const unsigned shift = row_bits + digit * d;
    const uint64_t mask = buckets - 1;
    if (((used >> (digit * d)) & mask) == 0) continue;  // all zero here
    ForEachShare(shares, [&](unsigned k) {
      uint32_t* c = count + size_t{k} * buckets;
      std::fill(c, c + buckets, 0);
      for (size_t i = ShareBegin(n, shares, k), e = ShareBegin(n, shares, k + 1); i < e; ++i) {
        ++c[(from[i] >> shift) & mask];
      }
    });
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
    ForEachShare(shares, [&](unsigned k) {
      uint32_t* next = count + size_t{k} * buckets;
      for (size_t i = ShareBegin(n, shares, k), e = ShareBegin(n, shares, k + 1); i < e; ++i) {
        to[next[(from[i] >> shift) & mask]++] = from[i];
      }
    });
    std::swap(from, to);
  }
  if (from != w) {
    ForEachShare(shares, [&](unsigned k) {
      const size_t b = ShareBegin(n, shares, k), e = ShareBegin(n, shares, k + 1);
      std::memcpy(w + b, from + b, (e - b) * sizeof(uint64_t));
    });
  }
}

}  // namespace tarvik
