// The sort of words against std::sort of the same words, on sets that reach each of its paths:
// insertion for small sets, counting passes that skip bytes every word agrees in, passes split
// over threads.

#include "engine/src/radix_sort.h"

#include <algorithm>
#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace tarvik {
namespace {

// Words for rows 0..n-1 in order, each with a key drawn by key(rng).
template <typename Key>
std::vector<uint64_t> Words(size_t n, uint32_t row_bits, Key key) {
  std::mt19937_64 rng(n);
  std::vector<uint64_t> w(n);
  for (size_t i = 0; i < n; ++i) w[i] = SortWord(key(rng), static_cast<uint32_t>(i), row_bits);
  return w;
}

TEST(RadixSortTest, OrdersWordsLikeAComparisonSort) {
  const uint32_t kRowBits = 20;
  const uint64_t kKeyRoom = uint64_t{1} << (64 - kRowBits);
  const struct {
    const char* what;
    uint64_t (*key)(std::mt19937_64&);
  } keys[] = {
      {"all bits", [](std::mt19937_64& r) { return r() % kKeyRoom; }},
      {"few values", [](std::mt19937_64& r) { return r() % 5; }},
      {"all equal", [](std::mt19937_64&) { return uint64_t{7}; }},
      {"all zero", [](std::mt19937_64&) { return uint64_t{0}; }},
      {"only the top byte", [](std::mt19937_64& r) { return (r() % 256) << (64 - kRowBits - 8); }},
      {"a middle byte", [](std::mt19937_64& r) { return (r() % 3) << 17; }},
  };
  // Small sets by insertion; 1000 by counting on one thread; 300,000 split over threads.
  for (size_t n : {0, 1, 2, 47, 48, 49, 1000, 300000}) {
    for (const auto& k : keys) {
      std::vector<uint64_t> w = Words(n, kRowBits, k.key);
      std::vector<uint64_t> want = w;
      std::sort(want.begin(), want.end());
      std::vector<uint64_t> scratch(n);
      // Asked for the rows, the last pass writes them, wherever it falls.
      std::vector<uint64_t> again = w;
      std::vector<uint32_t> rows(n), want_rows(n);
      for (size_t i = 0; i < n; ++i) want_rows[i] = static_cast<uint32_t>(want[i] & ((1u << kRowBits) - 1));
      RadixSortWords(w.data(), n, kRowBits, scratch.data());
      ASSERT_EQ(w, want) << k.what << ", " << n << " words";
      RadixOptions options;
      options.rows = rows.data();
      RadixSortWords(again.data(), n, kRowBits, scratch.data(), options);
      ASSERT_EQ(rows, want_rows) << k.what << ", " << n << " words, rows";
    }
  }
}

TEST(RadixSortTest, CountsAndKeyBitsGivenByTheCallerServeTheFirstPass) {
  // As a pass over the words that gives them their keys counts them (a rank's).
  const uint32_t kRowBits = 20;
  for (uint64_t keys : {1000, 300000, 2000000}) {
    for (size_t n : {1000, 300000}) {
      std::vector<uint64_t> w = Words(n, kRowBits, [&](std::mt19937_64& r) { return r() % keys; });
      std::vector<uint64_t> want = w;
      std::sort(want.begin(), want.end());
      unsigned key_bits = 0;
      while ((keys - 1) >> key_bits) ++key_bits;
      const RadixPlan plan = PlanRadix(key_bits, n);
      const unsigned shares = ShareCount(n, kWordsPerShare);
      RadixCounts counts;
      uint32_t* c = counts.Get(shares, plan.buckets());
      std::fill(c, c + shares * plan.buckets(), 0);
      for (unsigned k = 0; k < shares; ++k) {
        for (size_t i = ShareBegin(n, shares, k); i < ShareBegin(n, shares, k + 1); ++i) {
          ++c[k * plan.buckets() + ((w[i] >> kRowBits) & (plan.buckets() - 1))];
        }
      }
      RadixOptions options;
      options.counts = &counts;
      options.used_known = true;
      options.used = (uint64_t{1} << key_bits) - 1;
      options.first_counted = true;
      std::vector<uint64_t> scratch(n);
      RadixSortWords(w.data(), n, kRowBits, scratch.data(), options);
      ASSERT_EQ(w, want) << keys << " keys, " << n << " words";
    }
  }
}

TEST(RadixSortTest, ARunOfEqualKeysKeepsItsRecordOrder) {
  // Rows of one key out of table order would come out ordered by row: the sort orders whole
  // words. Given rows in ascending order within each key, it keeps that order (stability).
  const uint32_t kRowBits = 18;
  std::vector<uint64_t> w;
  for (uint32_t row = 0; row < 200000; ++row) w.push_back(SortWord(row % 3 == 0 ? 2 : 1, row, kRowBits));
  std::vector<uint64_t> scratch(w.size());
  RadixSortWords(w.data(), w.size(), kRowBits, scratch.data());
  const uint64_t mask = (uint64_t{1} << kRowBits) - 1;
  for (size_t i = 1; i < w.size(); ++i) {
    const bool same_key = (w[i] >> kRowBits) == (w[i - 1] >> kRowBits);
    ASSERT_TRUE(same_key ? (w[i] & mask) > (w[i - 1] & mask) : w[i] > w[i - 1]) << i;
  }
}

TEST(RadixSortTest, ForEachRunVisitsEveryRunOfMoreThanOneWordOnce) {
  const uint32_t kRowBits = 20;
  for (size_t n : {0, 1, 10, 300000}) {
    // Runs of 1, 2, 3, ... words, then one long run across the start of several shares.
    std::vector<uint64_t> w;
    uint64_t key = 0;
    for (size_t len = 1; w.size() < n / 2; ++len, ++key) {
      for (size_t i = 0; i < len && w.size() < n / 2; ++i) {
        w.push_back(SortWord(key, static_cast<uint32_t>(w.size()), kRowBits));
      }
    }
    while (w.size() < n) w.push_back(SortWord(key, static_cast<uint32_t>(w.size()), kRowBits));
    // Threads may run runs at once: each marks its own words, and the marks are checked after.
    std::vector<int> seen(w.size(), 0);
    auto key_at = [&](size_t i) { return w[i] >> kRowBits; };
    ForEachRun(w.data(), w.size(), kRowBits, [&](uint64_t* run, size_t m) {
      const size_t b = run - w.data(), e = b + m;
      // The whole run: more than one word, of one key, and none of it before or after.
      const bool whole = m > 1 && (b == 0 || key_at(b - 1) != key_at(b)) &&
                         (e == w.size() || key_at(e) != key_at(b));
      for (size_t i = b; i < e; ++i) seen[i] += whole && key_at(i) == key_at(b) ? 1 : 100;
    });
    for (size_t i = 0; i < w.size(); ++i) {
      const bool in_run = (i > 0 && key_at(i - 1) == key_at(i)) ||
                          (i + 1 < w.size() && key_at(i + 1) == key_at(i));
      ASSERT_EQ(seen[i], in_run ? 1 : 0) << n << " words, word " << i;
    }
  }
}

}  // namespace
}  // namespace tarvik
