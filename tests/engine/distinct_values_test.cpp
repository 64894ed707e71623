#include "engine/src/distinct_values.h"

#include <algorithm>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/src/sort.h"

namespace tarvik {
namespace {

constexpr size_t kWidth = 6;

// v padded with blanks to the field's width, as a table stores it.
std::string Stored(std::string v) {
  v.resize(kWidth, ' ');
  return v;
}

long IdOf(DistinctValues* d, const std::string& v) {
  const std::string s = Stored(v);
  return d->Id(s.data(), DistinctValues::Hash(s.data(), kWidth));
}

TEST(DistinctValuesTest, GivesEachValueOneIdInTheOrderAdded) {
  DistinctValues d;
  d.Reset(kWidth, 5002);
  for (int i = 0; i < 5000; ++i) ASSERT_EQ(IdOf(&d, std::to_string(i * 7)), i);
  for (int i = 4999; i >= 0; --i) ASSERT_EQ(IdOf(&d, std::to_string(i * 7)), i);
  EXPECT_EQ(d.size(), 5000u);
  EXPECT_EQ(std::string(d.values() + 3 * kWidth, kWidth), Stored("21"));
  // Bytes that differ only inside the padding, or by a zero byte, are other values.
  EXPECT_EQ(IdOf(&d, std::string("21\0", 3)), 5000);
  EXPECT_EQ(IdOf(&d, "21 x"), 5001);
  EXPECT_FALSE(d.full());
}

TEST(DistinctValuesTest, ValuesOfEqualHashStayApart) {
  DistinctValues d;
  d.Reset(kWidth, 10);
  const char* values[] = {"A", "B", "AB", "", "BA", "A B"};
  for (int round = 0; round < 2; ++round) {
    for (long i = 0; i < 6; ++i) {
      const std::string s = Stored(values[i]);
      ASSERT_EQ(d.Id(s.data(), 42), i) << values[i];
    }
  }
  EXPECT_EQ(d.size(), 6u);
}

TEST(DistinctValuesTest, EveryByteOfEveryWidthTellsValuesApart) {
  // For each width: a base value and, for each place, values that differ from it there alone,
  // looked up with their own hash and with one hash for all (so that only the comparison
  // tells them apart). The reads go eight, four or one byte at a time by the width.
  for (size_t width : {1, 2, 3, 4, 5, 7, 8, 9, 14, 15, 16, 17, 24, 30}) {
    for (bool one_hash : {false, true}) {
      DistinctValues d;
      d.Reset(width, 4 * width + 1);
      std::vector<std::string> values(1, std::string(width, 'a'));
      for (size_t at = 0; at < width; ++at) {
        for (char c : {'b', '\0', '\xE9'}) {
          values.push_back(values[0]);
          values.back()[at] = c;
        }
      }
      for (int round = 0; round < 2; ++round) {
        for (size_t i = 0; i < values.size(); ++i) {
          const char* p = values[i].data();
          const uint32_t h = one_hash ? 7 : DistinctValues::Hash(p, width);
          ASSERT_EQ(d.Id(p, h), static_cast<long>(i)) << width << " " << i;
        }
      }
      EXPECT_EQ(d.size(), values.size());
    }
  }
}

TEST(DistinctValuesTest, AFullTableRefusesANewValueAndAResetEmptiesIt) {
  DistinctValues d;
  d.Reset(kWidth, 3);
  for (const char* v : {"X", "Y", "Z"}) ASSERT_GE(IdOf(&d, v), 0);
  EXPECT_EQ(IdOf(&d, "Y"), 1);
  EXPECT_EQ(IdOf(&d, "W"), -1);
  EXPECT_TRUE(d.full());
  EXPECT_EQ(d.size(), 3u);
  // Room for more in the same blocks, and for wider values in bigger ones.
  d.Reset(kWidth, 4);
  EXPECT_EQ(IdOf(&d, "W"), 0);
  EXPECT_EQ(IdOf(&d, "X"), 1);
  EXPECT_EQ(d.size(), 2u);
  d.Reset(40, 100000);
  const std::string wide(40, 'q');
  EXPECT_EQ(d.Id(wide.data(), DistinctValues::Hash(wide.data(), 40)), 0);
  d.Release();
  EXPECT_TRUE(d.full());
  EXPECT_EQ(d.bytes(), 0u);
}

long IdOf(DistinctValues* d, const std::string& v, DistinctValues::Claim* claim) {
  const std::string s = Stored(v);
  return d->Id(s.data(), DistinctValues::Hash(s.data(), kWidth), claim);
}

TEST(DistinctValuesTest, ThreadsAddingAtOnceGiveEachValueOneId) {
  // Every thread adds the same values, in orders of its own, so that many race to add each;
  // one id at a time, and in runs that each thread claims.
  constexpr int kValues = 20000, kThreads = 8;
  for (bool claims : {false, true}) {
    SCOPED_TRACE(claims ? "claims" : "one at a time");
    DistinctValues d;
    d.Reset(kWidth, kValues + kThreads * DistinctValues::kRun);
    std::vector<std::vector<long>> ids(kThreads, std::vector<long>(kValues));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        DistinctValues::Claim claim;
        for (int i = 0; i < kValues; ++i) {
          const int v = t % 2 ? kValues - 1 - i : (i * 7919 + t) % kValues;
          ids[t][v] = IdOf(&d, std::to_string(v), claims ? &claim : nullptr);
        }
        d.Finish(&claim);
      });
    }
    for (std::thread& th : threads) th.join();
    if (claims) {
      EXPECT_GE(d.size(), static_cast<size_t>(kValues));
      EXPECT_LE(d.size(), static_cast<size_t>(kValues + kThreads * DistinctValues::kRun));
    } else {
      EXPECT_EQ(d.size(), static_cast<size_t>(kValues));
    }
    std::set<long> distinct;
    for (int v = 0; v < kValues; ++v) {
      for (int t = 1; t < kThreads; ++t) ASSERT_EQ(ids[t][v], ids[0][v]) << v;
      ASSERT_GE(ids[0][v], 0);
      ASSERT_LT(static_cast<size_t>(ids[0][v]), d.size());
      ASSERT_EQ(std::string(d.values() + ids[0][v] * kWidth, kWidth), Stored(std::to_string(v)));
      distinct.insert(ids[0][v]);
    }
    EXPECT_EQ(distinct.size(), static_cast<size_t>(kValues));
    // The ids no value took hold zero bytes.
    for (size_t id = 0; id < d.size(); ++id) {
      if (distinct.count(static_cast<long>(id)) == 0) {
        ASSERT_EQ(std::string(d.values() + id * kWidth, kWidth), std::string(kWidth, '\0')) << id;
      }
    }
  }
  DistinctValues d;
  std::vector<std::thread> threads;
  // Past the room every thread is refused, none waits for ever.
  d.Reset(kWidth, 100);
  std::vector<int> refused(kThreads, 0);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      DistinctValues::Claim claim;  // half the threads claim runs
      for (int i = 0; i < 1000; ++i) {
        refused[t] += IdOf(&d, std::to_string(i), t % 2 ? &claim : nullptr) < 0;
      }
    });
  }
  for (std::thread& th : threads) th.join();
  EXPECT_TRUE(d.full());
  for (int t = 0; t < kThreads; ++t) EXPECT_GT(refused[t], 0) << t;
}

// The values in rank order.
std::vector<std::string> ByRank(const DistinctValues& d, const std::vector<uint64_t>& rank) {
  std::vector<std::string> out(d.size());
  for (uint32_t id = 0; id < d.size(); ++id) {
    std::string v(d.values() + id * d.width(), d.width());
    while (!v.empty() && v.back() == ' ') v.pop_back();
    out[rank[id]] = v;
  }
  return out;
}

TEST(DistinctValuesTest, RanksAreByteOrderWithoutTrailingBlanks) {
  // Null (all blank) first, a shorter value before a longer one that it begins, a zero byte and
  // a blank inside a value ordered as bytes, letters of the upper half after ASCII.
  const std::vector<std::string> want = {"", "A", std::string("A\0", 2), "A B", "AB", "B",
                                         "\xC0", "\xC0\xC0", "\xFF"};
  DistinctValues d;
  d.Reset(kWidth, 20);
  for (size_t i : {5, 0, 8, 3, 1, 6, 4, 2, 7}) IdOf(&d, want[i]);
  for (bool descending : {false, true}) {
    std::vector<uint64_t> words(2 * d.size()), rank(d.size());
    RankDistinct(d, descending, words.data(), rank.data());
    EXPECT_EQ(ByRank(d, rank),
              descending ? std::vector<std::string>(want.rbegin(), want.rend()) : want);
  }
}

TEST(DistinctValuesTest, RanksOfManyLongValuesSplitOverThreads) {
  // More values than one pass ranks on one thread, longer than one key's worth of characters.
  constexpr size_t kLong = 24;
  DistinctValues d;
  d.Reset(kLong, 200000);
  std::vector<std::string> values;
  for (int i = 0; i < 150000; ++i) {
    std::string v = std::string(i % 3 ? "ZZZZZZZZZZZZ" : "AB") + std::to_string(i * 7 % 150000);
    v.resize(kLong, ' ');
    ASSERT_EQ(d.Id(v.data(), DistinctValues::Hash(v.data(), kLong)), i);
    while (v.back() == ' ') v.pop_back();
    values.push_back(v);
  }
  std::vector<uint64_t> words(2 * d.size()), rank(d.size());
  RankDistinct(d, false, words.data(), rank.data());
  std::vector<std::string> want = values;
  std::sort(want.begin(), want.end());
  EXPECT_EQ(ByRank(d, rank), want);
}

}  // namespace
}  // namespace tarvik
