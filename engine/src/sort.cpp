#include "engine/src/sort.h"

#include <algorithm>
#include <array>
#include <memory>

#include "engine/src/distinct_values.h"
#include "engine/src/key_packing.h"
#include "engine/src/parallel.h"
#include "engine/src/radix_sort.h"

namespace tarvik {

namespace {

// Which key a set of words carries, key by key. A key with few distinct values (street, house, a
// surname) goes by the rank of its value: one pass in table order gives each distinct value an
// id, the distinct values alone are ordered, and the words then carry the rank. Other keys carry
// the next characters of the value (key_packing.h), and each run of equal keys is refined by the
// characters after them. Runs of equal keys go on to the next key.
class Sorter {
 public:
  Sorter(const Table& table, const std::vector<SortKey>& keys, uint32_t row_bits,
         uint64_t* words, uint64_t* scratch)
      : table_(table),
        keys_(keys),
        row_bits_(row_bits),
        row_mask_((uint64_t{1} << row_bits) - 1),
        words_(words),
        scratch_(scratch) {}

  void Sort(uint64_t* w, size_t n, size_t key) {
    if (ByRank(w, n, key)) return;
    ByBytes(w, n, key, 0, nullptr);
  }

 private:
  // Below this many rows a pass is not split over threads.
  static constexpr size_t kRowsPerShare = 1 << 16;
  // Below this many rows a key goes by bytes: ranks would cost each run of a multi-key sort a
  // table of values.
  static constexpr size_t kRanksFrom = 1 << 11;
  // The rows of a share after which ranks are given up when half of them were distinct.
  static constexpr size_t kRankProbe = 1 << 13;
  // The rows of a set lie anywhere in the table: the value this many words on is asked for
  // early, so that reading a set is bound by the memory's throughput rather than by one miss
  // after another.
  static constexpr size_t kAhead = 16;

  uint32_t Row(uint64_t word) const { return static_cast<uint32_t>(word & row_mask_); }
  const FieldDesc& Field(size_t key) const { return table_.fields()[keys_[key].field]; }
  // Inlined by force: gcc takes a function whose only effect is a prefetch for one without
  // effects, and drops every call of it.
  __attribute__((always_inline)) void Prefetch(const uint64_t* w, size_t i, size_t end,
                                               const FieldDesc& f) const {
    if (i + kAhead < end) __builtin_prefetch(table_.Record(Row(w[i + kAhead])) + f.offset);
  }
  // The words are sorted with the scratch words at the same place.
  void SortWords(uint64_t* w, size_t n) {
    RadixSortWords(w, n, row_bits_, scratch_ + (w - words_));
  }

  // Sorts by the rank of each value among the distinct values; false, leaving the words' record
  // numbers intact, when there are too many distinct values for that to pay: more than one in 8
  // rows, or 64K.
  bool ByRank(uint64_t* w, size_t n, size_t key) {
    if (n < kRanksFrom) return false;
    const size_t limit = std::min<size_t>(std::max<size_t>(n / 8, 64), 1 << 16);
    const unsigned shares = ShareCount(n, kRowsPerShare);
    std::vector<DistinctValues> tables(shares, DistinctValues(Field(key).length));
    if (!IdsByShare(w, n, key, limit, &tables)) return false;
    std::vector<std::vector<uint32_t>> rank;
    if (!RankAcross(&tables, limit, keys_[key].descending, &rank)) return false;
    ForEachShare(shares, [&](unsigned k) {
      const std::vector<uint32_t>& ranks = rank[k];
      for (size_t i = ShareBegin(n, shares, k), e = ShareBegin(n, shares, k + 1); i < e; ++i) {
        w[i] = SortWord(ranks[w[i] >> row_bits_], Row(w[i]), row_bits_);
      }
    });
    SortWords(w, n);
    NextKey(w, n, key);
    return true;
  }

  // Each share of the words gets the ids of its rows' values in its own table, into their key
  // bits; false when a share finds more than limit values, or its first kRankProbe rows half
  // distinct (names, numbers: so would most of the rest be).
  bool IdsByShare(uint64_t* w, size_t n, size_t key, size_t limit,
                  std::vector<DistinctValues>* tables) {
    const FieldDesc& f = Field(key);
    const unsigned shares = static_cast<unsigned>(tables->size());
    std::vector<char> over(shares, 0);
    ForEachShare(shares, [&](unsigned k) {
      DistinctValues& d = (*tables)[k];
      const size_t begin = ShareBegin(n, shares, k), end = ShareBegin(n, shares, k + 1);
      // A share whose rows are mostly distinct gives up early: the whole set would be, too, or
      // close to it.
      const size_t share_limit = std::min(limit, std::max<size_t>((end - begin) / 4, 64));
      for (size_t i = begin; i < end; ++i) {
        Prefetch(w, i, end, f);
        const uint32_t row = Row(w[i]);
        const char* p = table_.Record(row) + f.offset;
        const long id = d.Id(p, DistinctValues::Hash(p, f.length), share_limit);
        if (id < 0 || (i - begin == kRankProbe && d.size() > kRankProbe / 2)) {
          over[k] = 1;
          return;
        }
        w[i] = SortWord(static_cast<uint64_t>(id), row, row_bits_);
      }
    });
    return std::find(over.begin(), over.end(), 1) == over.end();
  }

  // Sorts by the characters from offset on, as many as a key holds. A run of equal leading
  // characters goes on with the codes of the set it came from (its bytes are among that set's),
  // so that it reads its rows' values once per step, not twice.
  void ByBytes(uint64_t* w, size_t n, size_t key, size_t offset, const ByteCodes* inherited) {
    const FieldDesc& f = Field(key);
    const unsigned shares = ShareCount(n, kRowsPerShare);
    size_t longest_by[kMaxThreads] = {};
    ByteCodes own;
    if (inherited == nullptr) own = CodesFrom(w, n, f, offset, shares, longest_by);
    const ByteCodes& codes = inherited != nullptr ? *inherited : own;
    size_t longest = 0;
    for (unsigned k = 0; k < shares; ++k) longest = std::max(longest, longest_by[k]);
    // An inherited set does not know its longest value yet: the field's end bounds it.
    const size_t end = inherited != nullptr ? f.length : longest;
    uint64_t span;
    const size_t chars = CharsThatFit(codes.base, row_bits_, end > offset ? end - offset : 0, &span);
    const bool desc = keys_[key].descending;
    ForEachShare(shares, [&](unsigned k) {
      size_t longest_here = 0;
      for (size_t i = ShareBegin(n, shares, k), e = ShareBegin(n, shares, k + 1); i < e; ++i) {
        Prefetch(w, i, e, f);
        const uint32_t row = Row(w[i]);
        size_t len;
        const unsigned char* p = TrimmedValue(table_.Record(row), f, &len);
        longest_here = std::max(longest_here, len);
        w[i] = SortWord(PackChars(p, len, offset, chars, codes, desc, span), row, row_bits_);
      }
      longest_by[k] = longest_here;
    });
    for (unsigned k = 0; k < shares; ++k) longest = std::max(longest, longest_by[k]);
    SortWords(w, n);
    const bool longer = longest > offset + chars;
    ForEachRun(w, n, row_bits_, [&](uint64_t* run, size_t m) {
      if (longer) {
        ByBytes(run, m, key, offset + chars, &codes);
      } else {
        NextKey(run, m, key);
      }
    });
  }

  // The codes of the bytes that occur from offset on in the rows' values, and the longest value
  // of each share into longest_by.
  ByteCodes CodesFrom(const uint64_t* w, size_t n, const FieldDesc& f, size_t offset,
                      unsigned shares, size_t* longest_by) const {
    PerShare<std::array<bool, 256>> seen_by(shares);
    ForEachShare(shares, [&](unsigned k) {
      std::array<bool, 256>& seen = seen_by[k];
      seen.fill(false);
      size_t longest = 0;
      for (size_t i = ShareBegin(n, shares, k), e = ShareBegin(n, shares, k + 1); i < e; ++i) {
        Prefetch(w, i, e, f);
        size_t len;
        const unsigned char* p = TrimmedValue(table_.Record(Row(w[i])), f, &len);
        for (size_t b = offset; b < len; ++b) seen[p[b]] = true;
        longest = std::max(longest, len);
      }
      longest_by[k] = longest;
    });
    std::array<bool, 256> seen = seen_by[0];
    for (unsigned k = 1; k < shares; ++k) {
      for (int v = 0; v < 256; ++v) seen[v] = seen[v] || seen_by[k][v];
    }
    return ByteCodes::Of(seen);
  }

  // Words whose values are equal go on to the next key, if there is one.
  void NextKey(uint64_t* w, size_t n, size_t key) {
    if (key + 1 == keys_.size()) return;
    ForEachRun(w, n, row_bits_, [&](uint64_t* run, size_t m) { Sort(run, m, key + 1); });
  }

  const Table& table_;
  const std::vector<SortKey>& keys_;
  const uint32_t row_bits_;
  const uint64_t row_mask_;
  uint64_t* const words_;    // all the words of the sort
  uint64_t* const scratch_;  // room for as many
};

}  // namespace

void SortRows(const Table& table, const std::vector<SortKey>& keys, Keyset* rows) {
  const size_t n = rows->size();
  if (keys.empty() || n < 2) return;
  uint32_t max_row = 0;
  for (size_t i = 0; i < n; ++i) max_row = std::max(max_row, (*rows)[i]);
  uint32_t row_bits = 1;
  while (row_bits < 32 && (max_row >> row_bits) != 0) ++row_bits;
  // Everything the sort needs is had before the rows change, so that a failure leaves them as
  // they were.
  std::unique_ptr<uint64_t[]> words(new uint64_t[n]);
  std::unique_ptr<uint64_t[]> scratch(new uint64_t[n]);
  uint32_t* r = rows->data();
  uint64_t* w = words.get();
  const unsigned shares = ShareCount(n, kWordsPerShare);
  ForEachShare(shares, [&](unsigned k) {
    for (size_t i = ShareBegin(n, shares, k), e = ShareBegin(n, shares, k + 1); i < e; ++i) w[i] = r[i];
  });
  Sorter(table, keys, row_bits, w, scratch.get()).Sort(w, n, 0);
  const uint64_t mask = (uint64_t{1} << row_bits) - 1;
  ForEachShare(shares, [&](unsigned k) {
    for (size_t i = ShareBegin(n, shares, k), e = ShareBegin(n, shares, k + 1); i < e; ++i) {
      r[i] = static_cast<uint32_t>(w[i] & mask);
    }
  });
}

}  // namespace tarvik
