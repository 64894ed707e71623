#include "engine/src/radix_sort.h"

#include <array>
#include <cstring>
#include <utility>

namespace tarvik {

namespace {

// Sorts words shorter than this by insertion.
constexpr size_t kSmallSort = 48;

void InsertionSort(uint64_t* w, size_t n) {
  for (size_t i = 1; i < n; ++i) {
    const uint64_t v = w[i];
    size_t j = i;
    for (; j > 0 && w[j - 1] > v; --j) w[j] = w[j - 1];
    w[j] = v;
  }
}

}  // namespace

// The counting passes go from the lowest byte of the key up. A big pass is split into shares,
// each counting and then moving its own stretch of words to where the counts of the shares
// before it say, which keeps the pass stable.
void RadixSortWords(uint64_t* w, size_t n, uint32_t row_bits, uint64_t* scratch) {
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
  const int digits = (64 - __builtin_clzll(used) + 7) / 8;
  // count[k][b]: the words of share k whose current digit is b.
  PerShare<std::array<size_t, 256>> count(shares);
  uint64_t* from = w;
  uint64_t* to = scratch;
  for (int d = 0; d < digits; ++d) {
    const unsigned shift = row_bits + 8 * static_cast<unsigned>(d);
    if (((used >> (8 * d)) & 0xFF) == 0) continue;  // all zero here
    ForEachShare(shares, [&](unsigned k) {
      std::array<size_t, 256>& c = count[k];
      c.fill(0);
      for (size_t i = ShareBegin(n, shares, k), e = ShareBegin(n, shares, k + 1); i < e; ++i) {
        ++c[(from[i] >> shift) & 0xFF];
      }
    });
    // Where each share's words of each digit go.
    size_t at = 0;
    bool moves = true;
    for (int b = 0; b < 256; ++b) {
      size_t total = 0;
      for (unsigned k = 0; k < shares; ++k) {
        const size_t c = count[k][b];
        count[k][b] = at;
        at += c;
        total += c;
      }
      if (total == n) moves = false;  // one digit for all: nothing moves
    }
    if (!moves) continue;
    ForEachShare(shares, [&](unsigned k) {
      std::array<size_t, 256>& next = count[k];
      for (size_t i = ShareBegin(n, shares, k), e = ShareBegin(n, shares, k + 1); i < e; ++i) {
        to[next[(from[i] >> shift) & 0xFF]++] = from[i];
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
