#include "engine/src/distinct_values.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tarvik {
namespace {

constexpr size_t kWidth = 6;

// v padded with blanks to the field's width, as a table stores it.
std::string Stored(std::string v) {
  v.resize(kWidth, ' ');
  return v;
}

long IdOf(DistinctValues* d, const std::string& v, size_t limit = 1 << 20) {
  const std::string s = Stored(v);
  return d->Id(s.data(), DistinctValues::Hash(s.data(), kWidth), limit);
}

TEST(DistinctValuesTest, GivesEachValueOneIdInTheOrderFirstSeen) {
  // Enough values to grow the slots several times: every id must still be found.
  DistinctValues d(kWidth);
  for (int i = 0; i < 5000; ++i) ASSERT_EQ(IdOf(&d, std::to_string(i * 7)), i);
  for (int i = 4999; i >= 0; --i) ASSERT_EQ(IdOf(&d, std::to_string(i * 7)), i);
  EXPECT_EQ(d.size(), 5000u);
  EXPECT_EQ(std::string(d.value(3), kWidth), Stored("21"));
  // Bytes that differ only inside the padding, or by a zero byte, are other values.
  EXPECT_EQ(IdOf(&d, std::string("21\0", 3)), 5000);
  EXPECT_EQ(IdOf(&d, "21 x"), 5001);
}

TEST(DistinctValuesTest, ValuesOfEqualHashStayApart) {
  DistinctValues d(kWidth);
  const char* values[] = {"A", "B", "AB", "", "BA", "A B"};
  for (int round = 0; round < 2; ++round) {
    for (long i = 0; i < 6; ++i) {
      const std::string s = Stored(values[i]);
      ASSERT_EQ(d.Id(s.data(), 42, 100), i) << values[i];
    }
  }
  EXPECT_EQ(d.size(), 6u);
}

TEST(DistinctValuesTest, ALimitRefusesANewValueAndKeepsTheKnownOnes) {
  DistinctValues d(kWidth);
  for (const char* v : {"X", "Y", "Z"}) ASSERT_GE(IdOf(&d, v, 3), 0);
  EXPECT_EQ(IdOf(&d, "W", 3), -1);
  EXPECT_EQ(d.size(), 3u);
  EXPECT_EQ(IdOf(&d, "Y", 3), 1);
  EXPECT_EQ(IdOf(&d, "W", 4), 3);
}

// The values in rank order, ascending or descending.
std::vector<std::string> ByRank(const DistinctValues& d, const std::vector<uint32_t>& rank) {
  std::vector<std::string> out(d.size());
  for (uint32_t id = 0; id < d.size(); ++id) {
    std::string v(d.value(id), kWidth);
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
  DistinctValues d(kWidth);
  for (size_t i : {5, 0, 8, 3, 1, 6, 4, 2, 7}) IdOf(&d, want[i]);
  EXPECT_EQ(ByRank(d, d.Ranks(false)), want);
  EXPECT_EQ(ByRank(d, d.Ranks(true)), std::vector<std::string>(want.rbegin(), want.rend()));
}

TEST(DistinctValuesTest, RankAcrossRanksTheValuesOfEveryTableTogether) {
  const std::vector<std::vector<std::string>> shares = {{"K", "C", "T"}, {"T", "A"}, {}, {"C", "Z"}};
  for (bool descending : {false, true}) {
    std::vector<DistinctValues> tables(shares.size(), DistinctValues(kWidth));
    for (size_t k = 0; k < shares.size(); ++k) {
      for (const std::string& v : shares[k]) IdOf(&tables[k], v);
    }
    std::vector<std::vector<uint32_t>> rank;
    ASSERT_TRUE(RankAcross(&tables, 5, descending, &rank));
    EXPECT_TRUE(tables.empty());
    std::vector<std::vector<uint32_t>> want = {{2, 1, 3}, {3, 0}, {}, {1, 4}};
    if (descending) {
      for (auto& ranks : want) {
        for (uint32_t& r : ranks) r = 4 - r;
      }
    }
    EXPECT_EQ(rank, want) << (descending ? "descending" : "ascending");
  }
  // Six values together where five may be.
  std::vector<DistinctValues> tables(shares.size(), DistinctValues(kWidth));
  for (size_t k = 0; k < shares.size(); ++k) {
    for (const std::string& v : shares[k]) IdOf(&tables[k], v);
  }
  IdOf(&tables[2], "Q");
  std::vector<std::vector<uint32_t>> rank;
  EXPECT_FALSE(RankAcross(&tables, 5, false, &rank));
  EXPECT_TRUE(tables.empty());
}

}  // namespace
}  // namespace tarvik
