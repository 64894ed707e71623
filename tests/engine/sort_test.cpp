// The sort over tables big enough for every path of the radix sort (deep
// buckets, values longer than one key's worth of characters, ranked and
// unranked keys, more distinct values than 16 bits and than 20 bits hold),
// checked against std::stable_sort of the same values, also when the table
// sorts again and again in the memory it keeps.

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

// rows ordered by keys over values[row][field], stably: the model of the sort.
std::vector<uint32_t> Model(const std::vector<std::vector<std::string>>& values,
                            const std::vector<SortKey>& keys, std::vector<uint32_t> rows) {
  std::stable_sort(rows.begin(), rows.end(), [&](uint32_t a, uint32_t b) {
    for (const SortKey& k : keys) {
      int c = Compare(values[a][k.field], values[b][k.field]);
      if (k.descending) c = -c;
      if (c != 0) return c < 0;
    }
    return false;
  });
  return rows;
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
      {"ONE", 5, 1, kMixed, 8},           // one value in every row
      {"NONE", 3, 0, kMixed, 0},          // blank (Null) in every row
  };
  constexpr size_t kCols = sizeof cols / sizeof cols[0];
  std::mt19937 rng(5);
  const uint32_t kRows = static_cast<uint32_t>(GetParam());
  std::vector<std::vector<std::string>> values(kRows);
  std::vector<std::vector<std::string>> pools(kCols);
  for (size_t c = 0; c < kCols; ++c) {
    auto draw = [&] {
      const Column& col = cols[c];
      size_t len = col.alphabet_size == 0 ? 0 : rng() % (col.width + 1);
      if (c == 0) len = 6 + rng() % 2;
      std::string v;
      for (size_t i = 0; i < len; ++i) v += col.alphabet[rng() % col.alphabet_size];
      while (!v.empty() && v.back() == ' ') v.pop_back();
      return v;
    };
    for (size_t p = 0; p < cols[c].pool; ++p) {
      pools[c].push_back(draw());
      if (c == 5 && pools[c].back().empty()) pools[c].back() = "A";  // not Null: a value
    }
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
              test::TableBytes({{"PHONE", 8},
                                {"NAME", 30},
                                {"STREET", 12},
                                {"FLAG", 1},
                                {"CODE", 16},
                                {"ONE", 5},
                                {"NONE", 3}},
                               values));
  std::unique_ptr<Table> table;
  ASSERT_TRUE(Table::Open(&env, "/db/t.dbf", false, &table).ok());

  const char* sorts[] = {"PHONE",         "PHONE DESC",       "NAME",        "NAME DESC",
                         "STREET",        "STREET DESC, NAME", "FLAG, STREET", "FLAG DESC, PHONE",
                         "STREET, FLAG DESC, NAME DESC", "CODE", "CODE DESC",
                         "ONE",           "NONE DESC",        "ONE DESC, NONE, PHONE DESC",
                         "NONE, STREET DESC"};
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
    want = Model(values, keys, want);
    SortRows(*table, keys, &rows);
    ASSERT_EQ(std::vector<uint32_t>(rows.data(), rows.data() + rows.size()), want) << text;
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, SortTest, ::testing::Values(20000, 300000));

// One table of generated columns, its values kept for the model.
class Generated {
 public:
  Generated(std::vector<test::Col> cols, std::vector<std::vector<std::string>> values)
      : cols_(std::move(cols)), values_(std::move(values)) {
    env_.PutFile("/db/t.dbf", test::TableBytes(cols_, values_));
    EXPECT_TRUE(Table::Open(&env_, "/db/t.dbf", true, &table_).ok());
  }

  // Writes value into field of row, in the table and in the model.
  void Write(uint32_t row, int field, const std::string& value) {
    values_[row][field] = value;
    std::string record(1, ' ');
    for (size_t f = 0; f < cols_.size(); ++f) {
      std::string v = values_[row][f];
      v.resize(cols_[f].width, ' ');
      record += v;
    }
    ASSERT_TRUE(table_->WriteRecord(row, record).ok());
  }

  const Table& table() const { return *table_; }

  // Sorts rows (ascending record numbers) by text and compares with the model.
  void Check(const char* text, const std::vector<uint32_t>& rows) {
    std::vector<SortKey> keys;
    ASSERT_TRUE(ParseSort(text, table_->fields(), &keys).ok()) << text;
    const std::vector<uint32_t> want = Model(values_, keys, rows);
    Keyset set;
    set.Append(rows.data(), rows.size());
    SortRows(*table_, keys, &set);
    ASSERT_EQ(std::vector<uint32_t>(set.data(), set.data() + set.size()), want) << text;
  }

  std::vector<uint32_t> All() const {
    std::vector<uint32_t> rows(values_.size());
    for (uint32_t r = 0; r < rows.size(); ++r) rows[r] = r;
    return rows;
  }

  // What the last sort of the whole set by field learnt of it.
  SortMemory::Hint Hint(int field) const { return KeptMemory(*table_).hint(field); }

 private:
  MemEnv env_;
  std::vector<test::Col> cols_;
  std::unique_ptr<Table> table_;
  std::vector<std::vector<std::string>> values_;
};

// A name of the pool of n: letters of cp1251, a long shared start for some, blanks inside.
std::string PoolName(uint32_t i) {
  std::string v = i % 5 == 0 ? "\xC8\xC2\xC0\xCD\xCE\xC2 " : "";
  for (uint32_t x = i * 2654435761u; v.size() < 6 + i % 7; x /= 23) {
    v += static_cast<char>(0xC0 + x % 23);
  }
  return v;
}

TEST(SortRanksTest, MoreDistinctValuesThanSixteenBitsHoldGoByRank) {
  // 330,000 rows, about 70,000 names that recur (most rows from a few, as names do), Null and
  // blanks among them, beside a column of numbers nearly all distinct and one of few values.
  constexpr uint32_t kRows = 330000, kNames = 90000;
  std::mt19937 rng(11);
  std::vector<std::vector<std::string>> values(kRows);
  for (uint32_t r = 0; r < kRows; ++r) {
    // Most rows from the first names, the rest from all of them.
    const uint32_t name = rng() % 2 == 0 ? rng() % kNames : rng() % 2000;
    values[r] = {name % 1000 == 7 ? "" : PoolName(name), std::to_string(1000000 + rng() % 9000000),
                 std::string(1, static_cast<char>('A' + rng() % 3))};
  }
  Generated g({{"NAME", 14}, {"NUM", 8}, {"KIND", 1}}, values);
  for (const char* text : {"NAME", "KIND, NAME DESC", "NAME DESC, NUM", "NUM"}) {
    g.Check(text, g.All());
  }
  // The names went by rank, the numbers did not.
  const SortMemory::Hint name = g.Hint(0);
  EXPECT_FALSE(name.too_many);
  EXPECT_GT(name.distinct, 65536u);
  EXPECT_TRUE(g.Hint(1).too_many);
  // Every third row: fewer rows, the same kept memory.
  std::vector<uint32_t> some;
  for (uint32_t r = 0; r < kRows; r += 3) some.push_back(r);
  g.Check("NAME DESC, KIND", some);
}

TEST(SortRanksTest, MoreDistinctValuesThanTwentyBitsHold) {
  // 1.2 million rows, every value its own but for a few ties: over 2^20 distinct values, which
  // go by their characters, sorted in the room a sort by rank left.
  constexpr uint32_t kRows = 1200000;
  std::mt19937 rng(3);
  std::vector<std::vector<std::string>> values(kRows);
  for (uint32_t r = 0; r < kRows; ++r) {
    const uint32_t v = r % 100 == 0 ? 5 : (r * 2654435761u) % 100000000;
    values[r] = {std::to_string(v), PoolName(rng() % 5000)};
  }
  Generated g({{"CODE", 9}, {"NAME", 14}}, values);
  g.Check("NAME", g.All());
  g.Check("CODE DESC", g.All());
  EXPECT_TRUE(g.Hint(0).too_many);
  EXPECT_FALSE(g.Hint(1).too_many);
}

TEST(SortRanksTest, ABytesSortAfterAWriteOfNewBytesOrdersThemToo) {
  // The codes the last sort of a field found serve its next sort, until a value holds a byte
  // they lack: numbers nearly all distinct, then letters and a zero byte among them.
  constexpr uint32_t kRows = 300000;
  std::vector<std::vector<std::string>> values(kRows);
  for (uint32_t r = 0; r < kRows; ++r) {
    values[r] = {std::to_string((r * 2654435761u) % 10000000), r % 7 ? "A" : ""};
  }
  Generated g({{"CODE", 8}, {"TAG", 1}}, values);
  g.Check("CODE", g.All());
  g.Check("CODE DESC", g.All());
  g.Write(1234, 0, "12A4");
  g.Write(99999, 0, std::string("1\0", 2));
  g.Write(5, 0, "\xFF");
  g.Check("CODE", g.All());
  g.Check("TAG, CODE DESC", g.All());
  g.Write(77, 0, "");
  g.Check("CODE DESC", g.All());
}

TEST(SortRanksTest, AReleaseOfTheKeptMemoryBetweenSortsChangesNoOrder) {
  constexpr uint32_t kRows = 200000;
  std::mt19937 rng(8);
  std::vector<std::vector<std::string>> values(kRows);
  for (uint32_t r = 0; r < kRows; ++r) {
    values[r] = {PoolName(rng() % 30000), std::string(rng() % 4, 'x')};
  }
  Generated a({{"NAME", 14}, {"TAG", 3}}, values);
  Generated b({{"NAME", 14}, {"TAG", 3}}, values);
  for (int round = 0; round < 3; ++round) {
    a.Check("NAME", a.All());
    b.Check("TAG DESC, NAME", b.All());
    if (round == 1) {
      ReleaseSortMemory();
      EXPECT_EQ(KeptMemory(a.table()).bytes(), 0u);
    }
  }
  EXPECT_GT(KeptMemory(a.table()).bytes(), 0u);
}

TEST(SortEveryRowTest, LeavesOutTheDeletedAndSortsTheRestLikeTheModel) {
  // Every record of a table, by keys that go by rank (a few hundred names), by bytes (numbers
  // nearly all distinct, with a byte that only deleted records hold) and by more characters than
  // a key holds, each sorted twice (the second time with what the first learnt); tables of no,
  // one and many records, with none, some and all of them deleted.
  struct Case {
    uint32_t rows;
    int deleted;  // 0: none; 1: all; k: about one in k
  };
  const Case cases[] = {{0, 0}, {1, 0}, {1, 1}, {2, 2},       {3000, 0},
                        {3000, 3}, {3000, 1}, {140000, 0}, {140000, 7}, {140000, 1}};
  const char* sorts[] = {"NAME", "CODE DESC", "LONG", "NAME DESC, CODE", "LONG DESC, NAME"};
  for (const Case& t : cases) {
    SCOPED_TRACE(std::to_string(t.rows) + " rows, deleted " + std::to_string(t.deleted));
    std::mt19937 rng(t.rows + t.deleted);
    std::vector<std::vector<std::string>> values(t.rows), file(t.rows);
    std::vector<uint32_t> live;
    for (uint32_t r = 0; r < t.rows; ++r) {
      const bool deleted = t.deleted == 1 || (t.deleted > 1 && rng() % t.deleted == 0);
      std::string code = std::to_string(rng() % 100000000);
      if (deleted && r % 2 == 0) code[0] = '\xFF';
      values[r] = {PoolName(rng() % 300), code, std::string(18, 'Q') + PoolName(rng() % 5000)};
      file[r] = values[r];
      if (deleted) {
        file[r].insert(file[r].begin(), "*deleted*");
      } else {
        live.push_back(r);
      }
    }
    MemEnv env;
    env.PutFile("/db/t.dbf", test::TableBytes({{"NAME", 14}, {"CODE", 8}, {"LONG", 32}}, file));
    std::unique_ptr<Table> table;
    ASSERT_TRUE(Table::Open(&env, "/db/t.dbf", false, &table).ok());
    for (const char* text : sorts) {
      std::vector<SortKey> keys;
      ASSERT_TRUE(ParseSort(text, table->fields(), &keys).ok()) << text;
      const std::vector<uint32_t> want = Model(values, keys, live);
      for (int round = 0; round < 2; ++round) {
        Keyset rows, room;
        rows.PushBack(77);  // replaced
        if (round == 1) room.Reserve(t.rows + 1);
        SortEveryRow(*table, keys, &rows, &room);
        ASSERT_EQ(std::vector<uint32_t>(rows.data(), rows.data() + rows.size()), want)
            << text << " " << round;
      }
    }
  }
}

TEST(BlockTest, EverySizeHoldsItsBytesAndAGrowingKeysetKeepsItsRows) {
  // Small blocks, and huge ones laid out on huge pages' boundaries inside a bigger allocation.
  for (bool huge : {false, true}) {
    for (size_t bytes : {size_t{1}, size_t{4096}, (size_t{8} << 20) - 1, size_t{8} << 20,
                         (size_t{24} << 20) + 12345}) {
      Block b;
      b.Reset(bytes, huge);
      ASSERT_NE(b.get(), nullptr);
      ASSERT_EQ(b.size(), bytes);
      unsigned char* p = static_cast<unsigned char*>(b.get());
      for (size_t i = 0; i < bytes; ++i) p[i] = static_cast<unsigned char>(i * 7);
      Block other;
      other.Swap(b);
      EXPECT_EQ(b.get(), nullptr);
      for (size_t i = 0; i < bytes; i += 4093) ASSERT_EQ(p[i], static_cast<unsigned char>(i * 7));
      EXPECT_EQ(p[bytes - 1], static_cast<unsigned char>((bytes - 1) * 7));
    }
  }
  // Rows appended past 8 MB, through every growth of the block.
  Keyset rows;
  constexpr uint32_t kRows = 5000000;
  for (uint32_t r = 0; r < kRows; ++r) rows.PushBack(r * 3);
  rows.ShrinkToFit();
  ASSERT_EQ(rows.size(), kRows);
  for (uint32_t r = 0; r < kRows; ++r) ASSERT_EQ(rows[r], r * 3) << r;
}

}  // namespace
}  // namespace tarvik
