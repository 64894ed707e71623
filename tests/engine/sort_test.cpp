// The sort over tables big enough for every path of the radix sort (deep
// buckets, values longer than one key's worth of characters, ranked and
// unranked keys), checked against std::stable_sort of the same values.

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/testing/mem_env.h"
#include "engine/src/keyset.h"
#include "engine/src/sort.h"
#include "engine/table.h"
#include "tests/engine/test_util.h"

namespace tarvik {
namespace {

// Byte order with the shorter value first on a common prefix.
int Compare(const std::string& a, const std::string& b) {
  const int c = a.compare(0, std::string::npos, b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

struct Column {
  const char* name;
  int width;
  // Values: from a pool of this many (0: each drawn afresh).
  size_t pool;
  const char* alphabet;
  size_t alphabet_size;
};

// 20,000 rows sort on the calling thread; 300,000 split every pass, the
// ranking and the runs of equal keys over threads.
class SortTest : public ::testing::TestWithParam<int> {};

TEST_P(SortTest, EveryColumnSortsLikeAStableSortOfItsValues) {
  static const char kDigits[] = "0123456789";
  static const char kMixed[] = {'A', 'B', '\0', ' ', '\xC0', '\xFF', 'z', '\x01'};
  const Column cols[] = {
      {"PHONE", 8, 0, kDigits, 10},       // unique-ish numbers of 6 and 7 digits
      {"NAME", 30, 0, kMixed, 8},         // long values, zero bytes, blanks inside
      {"STREET", 12, 40, kMixed, 8},      // few distinct values: ranked
      {"FLAG", 1, 0, kMixed, 8},          // one byte
      {"CODE", 16, 0, kMixed, 8},         // one character more than a key holds
  };
  std::mt19937 rng(5);
  const uint32_t kRows = static_cast<uint32_t>(GetParam());
  std::vector<std::vector<std::string>> values(kRows);
  std::vector<std::vector<std::string>> pools(5);
  for (size_t c = 0; c < 5; ++c) {
    auto draw = [&] {
      const Column& col = cols[c];
      size_t len = rng() % (col.width + 1);
      if (c == 0) len = 6 + rng() % 2;
      std::string v;
      for (size_t i = 0; i < len; ++i) v += col.alphabet[rng() % col.alphabet_size];
      while (!v.empty() && v.back() == ' ') v.pop_back();
      return v;
    };
    for (size_t p = 0; p < cols[c].pool; ++p) pools[c].push_back(draw());
    for (uint32_t r = 0; r < kRows; ++r) {
      values[r].push_back(cols[c].pool ? pools[c][rng() % cols[c].pool] : draw());
    }
  }
  // Long shared prefixes, so that refining by later characters matters.
  for (uint32_t r = 0; r < kRows; r += 3) {
    values[r][1] = std::string(20, 'A') + values[r][1].substr(0, 10);
    values[r][4] = std::string(15, 'B') + values[r][3];
    for (int c : {1, 4}) {
      while (!values[r][c].empty() && values[r][c].back() == ' ') values[r][c].pop_back();
    }
  }
  MemEnv env;
  env.PutFile("/db/t.dbf",
              test::TableBytes({{"PHONE", 8}, {"NAME", 30}, {"STREET", 12}, {"FLAG", 1}, {"CODE", 16}},
                               values));
  std::unique_ptr<Table> table;
  ASSERT_TRUE(Table::Open(&env, "/db/t.dbf", false, &table).ok());

  const char* sorts[] = {"PHONE",         "PHONE DESC",       "NAME",        "NAME DESC",
                         "STREET",        "STREET DESC, NAME", "FLAG, STREET", "FLAG DESC, PHONE",
                         "STREET, FLAG DESC, NAME DESC", "CODE", "CODE DESC"};
  for (const char* text : sorts) {
    std::vector<SortKey> keys;
    ASSERT_TRUE(ParseSort(text, table->fields(), &keys).ok()) << text;
    // Every other row, so that the record numbers have gaps.
    Keyset rows;
    std::vector<uint32_t> want;
    for (uint32_t r = 0; r < kRows; r += 2) {
      rows.PushBack(r);
      want.push_back(r);
    }
    std::stable_sort(want.begin(), want.end(), [&](uint32_t a, uint32_t b) {
      for (const SortKey& k : keys) {
        int c = Compare(values[a][k.field], values[b][k.field]);
        if (k.descending) c = -c;
        if (c != 0) return c < 0;
      }
      return false;
    });
    SortRows(*table, keys, &rows);
    ASSERT_EQ(std::vector<uint32_t>(rows.data(), rows.data() + rows.size()), want) << text;
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, SortTest, ::testing::Values(20000, 300000));

}  // namespace
}  // namespace tarvik
