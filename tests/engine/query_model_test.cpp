// Scans and sorts over generated tables, checked against a simple model of
// the same rows: std::copy_if for the condition, std::stable_sort for the
// order.

#include <algorithm>
#include <functional>
#include <random>

#include <gtest/gtest.h>

#include "engine/dao.h"
#include "engine/testing/mem_env.h"
#include "tests/engine/test_util.h"

namespace tarvik {
namespace {

// The model's copy of one generated record. An empty string stands for Null, since a blank field
// and a Null are one and the same here.
struct Row {
  size_t index;  // table order
  bool deleted;
  std::string a, b, c;  // values as stored, trailing blanks cut
};

std::string RandomValue(std::mt19937* rng, size_t width) {
  // A small alphabet so that ties, prefixes and shared substrings abound,
  // with a blank, a zero byte and high bytes among them.
  static const char kBytes[] = {'A', 'B', 'C', ' ', '\0', '\xC0', '\xFF', '\xB1', '\x1F'};
  std::uniform_int_distribution<size_t> len(0, width);
  std::uniform_int_distribution<size_t> pick(0, sizeof(kBytes) - 1);
  std::string v;
  // The length is drawn once, before the loop. Cutting the trailing blanks can then leave fewer
  // bytes, or none, because a fixed-width field cannot tell a value's own trailing blanks from its
  // padding.
  for (size_t n = len(*rng); v.size() < n;) v += kBytes[pick(*rng)];
  while (!v.empty() && v.back() == ' ') v.pop_back();
  return v;
}

// One of a few values, so that a column holds many rows of each: prefixes
// of one another, a zero byte where the padding would be, Null.
std::string PooledValue(std::mt19937* rng) {
  // Explicit lengths keep the zero bytes. They matter for order: "AB" sorts before "AB\0" as a
  // value, but padded with blanks it would sort after, as a zero is below a blank. The longest
  // entry fills all ten bytes of column C.
  static const std::string kPool[] = {"",         "AB", std::string("AB\0", 3), "ABC",
                                      "\xC0\xFF", "B",  std::string("\0", 1),   "ABCDEFGHIJ"};
  std::uniform_int_distribution<size_t> pick(0, sizeof(kPool) / sizeof(kPool[0]) - 1);
  return kPool[pick(*rng)];
}

// Each seed generates one set of rows and keeps it twice, as a table file for the engine and as
// rows_ for the model, so both sides of a comparison start from the same data.
class QueryModelTest : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    std::mt19937 rng(static_cast<unsigned>(GetParam()));
    std::vector<std::vector<std::string>> raw;
    std::bernoulli_distribution deleted(0.1);
    std::uniform_int_distribution<int> size(0, 400);
    // Seed 0 guarantees an empty table; the other seeds draw from 0 to 400 rows.
    int n = GetParam() == 0 ? 0 : size(rng);
    for (int i = 0; i < n; ++i) {
      // Braces evaluate their initializers from left to right, so the draws from rng happen in a
      // fixed order. The widths 3 and 12 must agree with the columns declared for the file below.
      Row r{static_cast<size_t>(i), deleted(rng), RandomValue(&rng, 3), RandomValue(&rng, 12),
            PooledValue(&rng)};
      rows_.push_back(r);
      if (r.deleted) {
        // A deleted row is still written to the file, with a marker cell in front, so the engine
        // has to skip it while the models filter it out.
        raw.push_back({"*deleted*", r.a, r.b, r.c});
      } else {
        raw.push_back({r.a, r.b, r.c});
      }
    }
    env_.PutFile("/db/t.dbf", test::TableBytes({{"A", 3}, {"B", 12}, {"C", 10}}, raw));
    db_.reset(new CDaoDatabase(&env_));
    db_->Open("/db", true, false, "FoxPro 2.6;");
  }

  // The values the result set shows, in its order.
  std::vector<std::vector<std::string>> Run(const std::string& filter, const std::string& sort) {
    // A new recordset for each call keeps one case's filter and sort from reaching the next; both
    // are set before Open.
    CDaoRecordset set(db_.get());
    set.m_strFilter = filter;
    set.m_strSort = sort;
    set.Open(dbOpenDynaset, "SELECT * FROM T");
    std::vector<std::vector<std::string>> out;
    // An empty result returns here, so MoveFirst runs only when there is a record to move to.
    if (set.GetRecordCount() == 0) return out;
    for (set.MoveFirst(); !set.IsEOF(); set.MoveNext()) {
      out.push_back(
          {set.GetFieldValue("a").text, set.GetFieldValue("b").text, set.GetFieldValue("c").text});
    }
    return out;
  }

  // Declared before db_, which is given its address: members are destroyed in reverse order, so
  // the database goes first.
  MemEnv env_;
  std::unique_ptr<CDaoDatabase> db_;
  std::vector<Row> rows_;
};

// Gives rows the same shape as Run does, so that one vector comparison checks the values, their
// count and their order.
std::vector<std::vector<std::string>> Values(const std::vector<Row>& rows) {
  std::vector<std::vector<std::string>> out;
  for (const Row& r : rows) out.push_back({r.a, r.b, r.c});
  return out;
}

bool Contains(const std::string& v, const std::string& part) {
  return !v.empty() && v.find(part) != std::string::npos;
}

TEST_P(QueryModelTest, FiltersEqualTheModel) {
  const struct {
    const char* filter;
    // Conditions must treat Null as SQL does: it satisfies neither a comparison nor its negation.
    // Hence a < 'B' and NOT a LIKE both test for empty first, although an empty string would pass
    // the bare C++ test.
    std::function<bool(const Row&)> keep;
  } cases[] = {
      {"", [](const Row&) { return true; }},
      {"b LIKE '*AB*'", [](const Row& r) { return Contains(r.b, "AB"); }},
      {"b LIKE '*\xC0\xFF*'", [](const Row& r) { return Contains(r.b, "\xC0\xFF"); }},
      {"a LIKE '*B*' AND b LIKE '*CA*'",
       [](const Row& r) { return Contains(r.a, "B") && Contains(r.b, "CA"); }},
      {"a LIKE 'A*' OR b IS NULL",
       [](const Row& r) { return (!r.a.empty() && r.a[0] == 'A') || r.b.empty(); }},
      {"a = 'AB'", [](const Row& r) { return r.a == "AB"; }},
      {"a < 'B'", [](const Row& r) { return !r.a.empty() && r.a < "B"; }},
      {"NOT a LIKE '*A*'", [](const Row& r) { return !r.a.empty() && !Contains(r.a, "A"); }},
      {"b LIKE '*A?C*'",
       [](const Row& r) {
         // Adding to i rather than subtracting from size() avoids unsigned wraparound for values
         // shorter than two bytes.
         for (size_t i = 0; i + 2 < r.b.size(); ++i) {
           if (r.b[i] == 'A' && r.b[i + 2] == 'C') return true;
         }
         return false;
       }},
  };
  for (const auto& c : cases) {
    std::vector<Row> model;
    // copy_if keeps table order, which is also what the engine must return when no sort is given.
    std::copy_if(rows_.begin(), rows_.end(), std::back_inserter(model),
                 [&](const Row& r) { return !r.deleted && c.keep(r); });
    EXPECT_EQ(Run(c.filter, ""), Values(model)) << c.filter;
  }
}

TEST_P(QueryModelTest, SortsEqualTheModel) {
  using Less = std::function<bool(const Row&, const Row&)>;
  const struct {
    const char* sort;
    // Strings compare as unsigned bytes, so 0xFF comes after 'C', and empty values come first
    // ascending and last descending.
    Less less;
  } cases[] = {
      {"[a]", [](const Row& x, const Row& y) { return x.a < y.a; }},
      {"b", [](const Row& x, const Row& y) { return x.b < y.b; }},
      {"[b] DESC", [](const Row& x, const Row& y) { return x.b > y.b; }},
      {"a, b DESC", [](const Row& x, const Row& y) { return x.a != y.a ? x.a < y.a : x.b > y.b; }},
      {"[a] desc, [b] asc",
       [](const Row& x, const Row& y) { return x.a != y.a ? x.a > y.a : x.b < y.b; }},
      {"c", [](const Row& x, const Row& y) { return x.c < y.c; }},
      {"c DESC", [](const Row& x, const Row& y) { return x.c > y.c; }},
      {"c, a DESC", [](const Row& x, const Row& y) { return x.c != y.c ? x.c < y.c : x.a > y.a; }},
      {"a, c DESC", [](const Row& x, const Row& y) { return x.a != y.a ? x.a < y.a : x.c > y.c; }},
      {"c DESC, b", [](const Row& x, const Row& y) { return x.c != y.c ? x.c > y.c : x.b < y.b; }},
  };
  for (const auto& c : cases) {
    std::vector<Row> model;
    std::copy_if(rows_.begin(), rows_.end(), std::back_inserter(model),
                 [](const Row& r) { return !r.deleted; });
    // Stability makes ties part of the check: rows with equal keys stay in table order, under DESC
    // too, where they are not reversed.
    std::stable_sort(model.begin(), model.end(), c.less);
    EXPECT_EQ(Run("", c.sort), Values(model)) << c.sort;
  }
  // A filter and a sort together.
  std::vector<Row> model;
  std::copy_if(rows_.begin(), rows_.end(), std::back_inserter(model),
               [](const Row& r) { return !r.deleted && Contains(r.b, "B"); });
  std::stable_sort(model.begin(), model.end(),
                   [](const Row& x, const Row& y) { return x.a < y.a; });
  EXPECT_EQ(Run("b LIKE '*B*'", "a"), Values(model));
}

// The range excludes its end, so the seeds are 0 to 11.
INSTANTIATE_TEST_SUITE_P(Seeds, QueryModelTest, ::testing::Range(0, 12));

}  // namespace
}  // namespace tarvik
