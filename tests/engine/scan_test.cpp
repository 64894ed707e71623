// The substring scan and the threaded row selection, checked against plain
// models: a byte-by-byte search, and each condition written out by hand over
// the rows' values.

#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/testing/mem_env.h"
#include "engine/src/condition.h"
#include "engine/src/like.h"
#include "engine/src/search.h"
#include "engine/src/select.h"
#include "engine/table.h"
#include "tests/engine/test_util.h"

namespace tarvik {
namespace {

// Every offset where each position's byte is among its choices.
std::vector<size_t> NaiveFindAll(const std::string& h, const std::vector<std::string>& needle) {
  // The reference model. The bound is written as i + needle.size() so that a needle longer than
  // the text gives no rounds; a subtraction of the unsigned sizes would wrap.
  std::vector<size_t> out;
  for (size_t i = 0; i + needle.size() <= h.size(); ++i) {
    bool ok = true;
    for (size_t k = 0; k < needle.size() && ok; ++k) {
      ok = needle[k].find(h[i + k]) != std::string::npos;
    }
    if (ok) out.push_back(i);
  }
  return out;
}

std::vector<size_t> FindAll(const std::string& h, const Needle& needle, ScanMethod method) {
  std::vector<size_t> out;
  size_t at = 0;
  // Runs up to and including h.size(), so the search is also called with zero bytes left.
  while (at <= h.size()) {
    const char* hit = FindNeedle(h.data() + at, h.size() - at, needle, method);
    if (hit == nullptr) break;
    out.push_back(static_cast<size_t>(hit - h.data()));
    // Goes on one byte after the hit and not behind it, so overlapping hits count: "aa" in "aaa"
    // is found at 0 and 1, as in the model. It also makes the search start at ever different
    // addresses.
    at = out.back() + 1;
  }
  return out;
}

// A small alphabet, so that near-misses abound, with a zero byte and high
// bytes (signed char pitfalls) among it.
const char kAlphabet[] = {'a', 'b', 'c', 'A', 'B', ' ', '\0', '\xFF', '\xC0', '\xE0', '\x80'};

char RandomByte(std::mt19937* rng) {
  // The upper bound is inclusive, hence the - 1. The array has no closing terminator of its own;
  // its zero byte is one of the choices.
  return kAlphabet[std::uniform_int_distribution<size_t>(0, sizeof(kAlphabet) - 1)(*rng)];
}

TEST(ScanTest, EveryMethodFindsWhatAPlainSearchFinds) {
  // A fixed seed, so that a failing round can be run again.
  std::mt19937 rng(12);
  if (!HaveSse2()) std::printf("no SSE2 here: both methods run the plain loop\n");
  for (int round = 0; round < 3000; ++round) {
    std::string h;
    // Every tenth round may have up to 1200 bytes, the others up to 90, so short texts and their
    // ends get most of the rounds.
    const size_t n = std::uniform_int_distribution<size_t>(0, round % 10 == 0 ? 1200 : 90)(rng);
    for (size_t i = 0; i < n; ++i) h += RandomByte(&rng);
    // Needles of 1 to 30 positions, most taken from the haystack so that
    // they occur, at its very start and end among other places.
    const size_t m = 1 + static_cast<size_t>(round % 30);
    std::vector<std::string> choices(m);
    size_t from = 0;
    // 0 cuts the needle from the start of the text, 1 from its end, 2 from a random place; 3 fills
    // it with random bytes, which may not occur at all.
    const int where = round % 4;
    if (n >= m) {
      from = where == 0 ? 0
                        : where == 1 ? n - m
                                     : std::uniform_int_distribution<size_t>(0, n - m)(rng);
    }
    const int kind = round % 3;  // literal, two choices, up to six choices
    Needle needle;
    for (size_t k = 0; k < m; ++k) {
      std::string c(1, from + k < n && where != 3 ? h[from + k] : RandomByte(&rng));
      // The number of choices added to the first: none, up to one, or up to five. They are drawn
      // at random, so a position may list the same byte twice.
      const size_t extra = kind == 0 ? 0 : kind == 1 ? rng() % 2 : rng() % 6;
      for (size_t e = 0; e < extra; ++e) c += RandomByte(&rng);
      choices[k] = c;
      needle.Add(c);
    }
    // Both sides get the same choices: the model as plain strings, the scan through Needle.
    const std::vector<size_t> want = NaiveFindAll(h, choices);
    for (ScanMethod method : {ScanMethod::kPlain, ScanMethod::kSse2, ScanMethod::kBest}) {
      ASSERT_EQ(FindAll(h, needle, method), want)
          << "round " << round << " needle " << needle.Describe() << " method "
          << static_cast<int>(method);
    }
  }
}

TEST(ScanTest, AnEmptyNeedleIsFoundAtTheStartAndALongOneNowhere) {
  const std::string h = "abcabc";
  for (ScanMethod method : {ScanMethod::kPlain, ScanMethod::kSse2}) {
    // An empty needle matches without reading anything, so the start of the text is the answer and
    // not nullptr.
    EXPECT_EQ(FindNeedle(h.data(), h.size(), Needle(), method), h.data());
    EXPECT_EQ(FindNeedle(h.data(), h.size(), Needle("abcabcd"), method), nullptr);
    // The length passed counts, not the data behind it: the 'a' at h[0] lies outside a text of
    // zero bytes.
    EXPECT_EQ(FindNeedle(h.data(), 0, Needle("a"), method), nullptr);
  }
}

TEST(ScanTest, ListPatternsMatchLikeTheirLetters) {
  const struct {
    const char* pattern;
    const char* value;
    bool match;
  } cases[] = {
      {"*[Лл][Ее][Нн]*", "ПР.ЛЕНИНА", true},    {"*[Лл][Ее][Нн]*", "пр.ленина", true},
      {"*[Лл][Ее][Нн]*", "пр.ЛеНина", true},    {"*[Лл][Ее][Нн]*", "пр.леиина", false},
      {"[Лл][Ее]*", "Лесная", true},            {"[Лл][Ее]*", "улЕсная", false},
      {"*[Аа]", "ЛЕНИНА", true},                {"*[Аа]", "ЛЕНИНО", false},
      {"[Мм][Ии][Рр]", "мИр", true},            {"[Мм][Ии][Рр]", "мИра", false},
      {"*[Лл]?[Нн]*", "улица ЛЕНИНА", true},    {"*[Лл]?[Нн]*", "ул ЛН", false},
      {"*[Дд]#*", "д5", true},                  {"*[Дд]#*", "дх", false},
      {"*[[]*", "a[b", true},                   {"*[*][Aa]*", "x*ay", true},
      {"*[*][Aa]*", "xay", false},              {"*[Aa][!Bb]*", "AB ab aC", true},
      {"*[Aa][!Bb]*", "ABab", false},           {"[Aa]*[Bb]", "a-b", true},
  };
  for (const auto& c : cases) {
    LikePattern p;
    std::string why;
    const std::string pattern = test::Cp1251(c.pattern), value = test::Cp1251(c.value);
    ASSERT_TRUE(p.Compile(pattern, &why)) << c.pattern;
    // Takes a length, not a terminator. For "*[Aa][!Bb]*", "AB ab aC" matches at "aC", while in
    // "ABab" both letters a are followed by a b.
    EXPECT_EQ(p.Match(value.data(), value.size()), c.match) << c.pattern << " vs " << c.value;
  }
}

TEST(ScanTest, ShortListsJoinTheRequiredRun) {
  const struct {
    const char* pattern;
    const char* required;
  } cases[] = {
      {"*[Лл][Ее][Нн]*", "[Лл][Ее][Нн]"},  // cp1251 orders capitals first
      {"*[ab]c[!x]de*", "[ab]c"},          // [!x] is no short list; ties keep the first
      {"*[abcd]e*", "[abcd]e"},
      {"*[abcde]fg*", "fg"},  // five choices are too many
      {"*[a-b]?xyz*", "xyz"},
      {"[Aa][Aa]*b", "[Aa][Aa]"},
  };
  for (const auto& c : cases) {
    LikePattern p;
    std::string why;
    ASSERT_TRUE(p.Compile(test::Cp1251(c.pattern), &why)) << c.pattern;
    // The required run is the longest stretch of neighbouring fixed positions that each match must
    // contain. In "*[abcde]fg*" the five-letter list breaks the stretch and leaves "fg"; in
    // "*[abcd]e*" the list of four still joins it.
    EXPECT_EQ(p.required().Describe(), test::Cp1251(c.required)) << c.pattern;
  }
}

// A table of three fields of odd widths (the records do not line up with
// 16-byte blocks) whose values often fill their field, so that a needle
// often appears across a field's end or a record's end.
struct Generated {
  struct Row {
    bool deleted;
    std::string a, b, c;  // trailing blanks cut
  };
  // Holds the deleted rows too, so that an index here equals the record's number in the table.
  std::vector<Row> rows;
  // Declared before the table, so it is destroyed after the table that was opened through it.
  MemEnv env;
  std::unique_ptr<Table> table;

  Generated(unsigned seed, int count) {
    std::mt19937 rng(seed);
    std::vector<std::vector<std::string>> raw;
    for (int i = 0; i < count; ++i) {
      // The braces fix the order of evaluation from left to right, so one seed always draws the
      // fields in the same order.
      Row r{rng() % 10 == 0, Value(&rng, 5), Value(&rng, 9), Value(&rng, 3)};
      rows.push_back(r);
      if (r.deleted) {
        // The marker goes in front of the values and makes the helper write the record as deleted.
        raw.push_back({"*deleted*", r.a, r.b, r.c});
      } else {
        raw.push_back({r.a, r.b, r.c});
      }
    }
    env.PutFile("/db/t.dbf", test::TableBytes({{"A", 5}, {"B", 9}, {"C", 3}}, raw));
    EXPECT_TRUE(Table::Open(&env, "/db/t.dbf", false, &table).ok());
  }

  static std::string Value(std::mt19937* rng, size_t width) {
    static const char kBytes[] = "abcABa ";
    // Half of the values are drawn at full width, the rest at 0 to width characters; the trimming
    // below can shorten both.
    size_t len = rng->operator()() % 2 == 0 ? width : (*rng)() % (width + 1);
    std::string v;
    // The - 1 leaves out the literal's terminator. The letter a is listed twice and so comes up
    // twice as often.
    for (size_t i = 0; i < len; ++i) v += kBytes[(*rng)() % (sizeof(kBytes) - 1)];
    while (!v.empty() && v.back() == ' ') v.pop_back();
    return v;
  }
};

std::string Upper(std::string s) {
  // The cast to unsigned char is needed because toupper is undefined for negative values other
  // than EOF.
  for (char& ch : s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return s;
}

bool Contains(const std::string& v, const std::string& part) {
  // An empty value is Null to the engine and matches no LIKE, so it is refused first; find alone
  // would accept an empty part.
  return !v.empty() && v.find(part) != std::string::npos;
}

TEST(ScanTest, ThreadedScansChooseTheRowsOfTheModel) {
  using Row = Generated::Row;
  const struct {
    const char* filter;
    std::function<bool(const Row&)> model;
  } cases[] = {
      {"", [](const Row&) { return true; }},
      {"B LIKE '*ab*'", [](const Row& r) { return Contains(r.b, "ab"); }},
      {"B LIKE '*[Aa][Bb]*'", [](const Row& r) { return Contains(Upper(r.b), "AB"); }},
      {"B LIKE '*b a*'", [](const Row& r) { return Contains(r.b, "b a"); }},
      {"B LIKE '*abca*'", [](const Row& r) { return Contains(r.b, "abca"); }},
      {"B LIKE '*[Aa][Bb][Cc][Aa][Bb]*'",
       [](const Row& r) { return Contains(Upper(r.b), "ABCAB"); }},
      {"B LIKE '*a?b*'",
       [](const Row& r) {
         // Written as i + 3 so that values shorter than three characters give no rounds; size() -
         // 3 would wrap.
         for (size_t i = 0; i + 3 <= r.b.size(); ++i) {
           if (r.b[i] == 'a' && r.b[i + 2] == 'b') return true;
         }
         return false;
       }},
      {"B LIKE 'a*'", [](const Row& r) { return !r.b.empty() && r.b[0] == 'a'; }},
      {"B LIKE '*[Bb]'", [](const Row& r) { return !r.b.empty() && Upper(r.b).back() == 'B'; }},
      {"A = 'abcab'", [](const Row& r) { return r.a == "abcab"; }},
      {"C LIKE '*a*' AND B LIKE '*ba*'",
       [](const Row& r) { return Contains(r.c, "a") && Contains(r.b, "ba"); }},
      {"A LIKE '*b' OR C = 'a'", [](const Row& r) {
         return (!r.a.empty() && r.a.back() == 'b') || r.c == "a"; }},
      {"B LIKE '*zz*'", [](const Row&) { return false; }},
      {"B IS NULL", [](const Row& r) { return r.b.empty(); }},
  };
  for (unsigned seed : {1u, 2u}) {
    // The second table has only 37 rows, so with 16 threads each share is two or three rows at
    // most if split evenly.
    Generated g(seed, seed == 1 ? 5000 : 37);
    ASSERT_TRUE(g.table != nullptr);
    for (const auto& c : cases) {
      std::vector<uint32_t> want;
      for (size_t i = 0; i < g.rows.size(); ++i) {
        // The wanted numbers rise with the record, so the results of several threads must also
        // come out in table order.
        if (!g.rows[i].deleted && c.model(g.rows[i])) want.push_back(static_cast<uint32_t>(i));
      }
      std::unique_ptr<Condition> cond;
      ASSERT_TRUE(Condition::Parse(c.filter, g.table->fields(), &cond).ok()) << c.filter;
      for (ScanMethod method : {ScanMethod::kPlain, ScanMethod::kSse2}) {
        for (unsigned threads : {1u, 2u, 3u, 7u, 16u}) {
          ScanOptions options;
          options.threads = threads;
          // The lowest limit, so that the size of the small table does not stand in the way of
          // splitting it.
          options.min_bytes_per_thread = 1;
          options.method = method;
          Keyset rows;
          rows.PushBack(99);  // replaced, not added to
          SelectRows(*g.table, *cond, &rows, options);
          std::vector<uint32_t> got(rows.data(), rows.data() + rows.size());
          ASSERT_EQ(got, want) << c.filter << " threads " << threads << " method "
                               << static_cast<int>(method) << " seed " << seed;
        }
      }
    }
  }
}

TEST(ScanTest, NeedlesOfEveryLengthFromTheTableItself) {
  // Needles of 1 to 30 bytes cut from the record area at every kind of
  // place, searched in the widest field: a cut that crosses a field's or a
  // record's end must choose only rows that hold it inside B.
  Generated g(7, 3000);
  ASSERT_TRUE(g.table != nullptr);
  const char* area = g.table->records();
  const size_t len = g.table->record_length();
  std::mt19937 rng(3);
  for (size_t m = 1; m <= 30; ++m) {
    for (int k = 0; k < 4; ++k) {
      // Stops 10 records before the end of the 3000, so that even a cut of 30 bytes stays inside
      // the record area.
      const size_t at = rng() % (len * 2990);
      std::string cut(area + at, m);
      if (cut.find_first_of("'*?#[") != std::string::npos) continue;  // LIKE syntax
      const std::string filter = "B LIKE '*" + cut + "*'";
      std::vector<uint32_t> want;
      for (size_t i = 0; i < g.rows.size(); ++i) {
        // B has at most 9 characters, so longer cuts must choose nothing. The model's values have
        // no trailing blanks, so a cut that ends in the padding of B is no match either.
        if (!g.rows[i].deleted && Contains(g.rows[i].b, cut)) want.push_back(static_cast<uint32_t>(i));
      }
      std::unique_ptr<Condition> cond;
      ASSERT_TRUE(Condition::Parse(filter, g.table->fields(), &cond).ok()) << filter;
      for (unsigned threads : {1u, 5u}) {
        ScanOptions options;
        options.threads = threads;
        options.min_bytes_per_thread = 1;
        Keyset rows;
        SelectRows(*g.table, *cond, &rows, options);
        ASSERT_EQ(std::vector<uint32_t>(rows.data(), rows.data() + rows.size()), want) << filter;
      }
    }
  }
}

}  // namespace
}  // namespace tarvik
