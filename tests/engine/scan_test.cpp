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

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace tarvik {
namespace {

// Every method, each forced; on a CPU without it a method runs the next
// narrower one, which must give the same results all the same.
const ScanMethod kMethods[] = {ScanMethod::kPlain, ScanMethod::kSse2, ScanMethod::kAvx2,
                               ScanMethod::kBest};
// The methods a whole table scan is run with (kBest is one of them).
const ScanMethod kTableMethods[] = {ScanMethod::kPlain, ScanMethod::kSse2, ScanMethod::kAvx2};

void SayWhatRuns() {
  static bool said = false;
  if (said) return;
  said = true;
  std::printf("methods run here: SSE2 %s, AVX2 %s\n", HaveSse2() ? "yes" : "no (plain loop)",
              HaveAvx2() ? "yes" : "no (SSE2 or plain)");
}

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
  std::mt19937 rng(12);
  SayWhatRuns();
  for (int round = 0; round < 3000; ++round) {
    std::string h;
    const size_t n = std::uniform_int_distribution<size_t>(0, round % 10 == 0 ? 1200 : 90)(rng);
    for (size_t i = 0; i < n; ++i) h += RandomByte(&rng);
    // Needles of 1 to 30 positions, most taken from the haystack so that
    // they occur, at its very start and end among other places.
    const size_t m = 1 + static_cast<size_t>(round % 30);
    std::vector<std::string> choices(m);
    size_t from = 0;
    const int where = round % 4;
    if (n >= m) {
      from = where == 0   ? 0
             : where == 1 ? n - m
                          : std::uniform_int_distribution<size_t>(0, n - m)(rng);
    }
    const int kind = round % 3;  // literal, two choices, up to six choices
    Needle needle;
    for (size_t k = 0; k < m; ++k) {
      std::string c(1, from + k < n && where != 3 ? h[from + k] : RandomByte(&rng));
      const size_t extra = kind == 0 ? 0 : kind == 1 ? rng() % 2 : rng() % 6;
      for (size_t e = 0; e < extra; ++e) c += RandomByte(&rng);
      choices[k] = c;
      needle.Add(c);
    }
    const std::vector<size_t> want = NaiveFindAll(h, choices);
    for (ScanMethod method : kMethods) {
      ASSERT_EQ(FindAll(h, needle, method), want)
          << "round " << round << " needle " << needle.Describe() << " method "
          << static_cast<int>(method);
    }
  }
}

TEST(ScanTest, AnEmptyNeedleIsFoundAtTheStartAndALongOneNowhere) {
  const std::string h = "abcabc";
  for (ScanMethod method : kMethods) {
    EXPECT_EQ(FindNeedle(h.data(), h.size(), Needle(), method), h.data());
    EXPECT_EQ(FindNeedle(h.data(), h.size(), Needle("abcabcd"), method), nullptr);
    EXPECT_EQ(FindNeedle(h.data(), 0, Needle("a"), method), nullptr);
  }
}

// Bytes that end where a page that may not be read begins: a scan that
// reads one byte past them faults.
class GuardedBytes {
 public:
  explicit GuardedBytes(const std::string& bytes) {
#ifdef _WIN32
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    page_ = info.dwPageSize;
#else
    page_ = static_cast<size_t>(sysconf(_SC_PAGESIZE));
#endif
    size_ = ((bytes.size() + page_ - 1) / page_ + 1) * page_;
#ifdef _WIN32
    region_ =
        static_cast<char*>(VirtualAlloc(nullptr, size_, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    DWORD old = 0;
    const bool guarded = region_ != nullptr &&
                         VirtualProtect(region_ + size_ - page_, page_, PAGE_NOACCESS, &old) != 0;
#else
    void* r = mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    region_ = r == MAP_FAILED ? nullptr : static_cast<char*>(r);
    const bool guarded =
        region_ != nullptr && mprotect(region_ + size_ - page_, page_, PROT_NONE) == 0;
#endif
    EXPECT_TRUE(guarded);
    data_ = region_ + size_ - page_ - bytes.size();
    std::copy(bytes.begin(), bytes.end(), data_);
  }
  ~GuardedBytes() {
#ifdef _WIN32
    VirtualFree(region_, 0, MEM_RELEASE);
#else
    munmap(region_, size_);
#endif
  }
  GuardedBytes(const GuardedBytes&) = delete;
  GuardedBytes& operator=(const GuardedBytes&) = delete;
  const char* data() const { return data_; }

 private:
  size_t page_ = 0, size_ = 0;
  char* region_ = nullptr;
  char* data_ = nullptr;
};

// A needle of m positions: plain bytes, the two forms of a letter (one bit
// apart: a filter under a mask), or lists of up to four bytes.
Needle RandomNeedle(std::mt19937* rng, size_t m, int kind, std::vector<std::string>* choices) {
  static const char* const kForms[] = {"aA", "bB", " a", "\xC0\xE0", "ab", "aAb", "ab\xFF\x80"};
  Needle needle;
  choices->clear();
  for (size_t k = 0; k < m; ++k) {
    std::string c(1, RandomByte(rng));
    if (kind == 1) c = kForms[(*rng)() % 4];
    if (kind == 2) c = kForms[(*rng)() % 7];
    choices->push_back(c);
    needle.Add(c);
  }
  return needle;
}

// Every start Collect writes, from..to, its room as small as allowed so
// that a scan of many hits stops and goes on many times.
std::vector<size_t> CollectAll(const NeedleSearch& search, const char* h, size_t from, size_t to,
                               size_t avail, size_t room) {
  std::vector<size_t> out;
  std::vector<uint32_t> part(room);
  while (from < to) {
    const size_t before = from;
    const size_t n = search.Collect(h, from, to, avail, part.data(), room, &from);
    out.insert(out.end(), part.begin(), part.begin() + static_cast<std::ptrdiff_t>(n));
    EXPECT_TRUE(from > before || n > 0) << "no progress at " << before;
    if (from == before && n == 0) break;
  }
  return out;
}

TEST(ScanTest, CollectAndWithinAgreeWithAPlainSearchAtEveryAlignment) {
  SayWhatRuns();
  std::mt19937 rng(21);
  // Dense hits (a small alphabet, short needles) fill the room of a Collect
  // many times over; every start offset of the haystack against 64-byte
  // blocks is met.
  std::string buffer(64 + 2400, '\0');
  for (int round = 0; round < 640; ++round) {
    const size_t align = static_cast<size_t>(round % 64);
    const size_t n = std::uniform_int_distribution<size_t>(0, round % 8 == 0 ? 2400 : 200)(rng);
    for (size_t i = 0; i < n; ++i) buffer[align + i] = "abAB a"[rng() % 6];
    const std::string h = buffer.substr(align, n);
    const size_t m = 1 + static_cast<size_t>(rng() % 7);
    std::vector<std::string> choices;
    const Needle needle = RandomNeedle(&rng, m, round % 3, &choices);
    const std::vector<size_t> all = NaiveFindAll(h, choices);
    const size_t starts = n >= m ? n - m + 1 : 0;
    const size_t from = starts == 0 ? 0 : rng() % (starts / 4 + 1);
    const size_t to = starts == 0 ? 0 : starts - rng() % (starts / 4 + 1);
    std::vector<size_t> want;
    for (size_t p : all) {
      if (p >= from && p < to) want.push_back(p);
    }
    const size_t room = NeedleSearch::kMinRoom + static_cast<size_t>(rng() % 3);
    const char* at = buffer.data() + align;
    for (ScanMethod method : kMethods) {
      const NeedleSearch search(needle, method);
      ASSERT_EQ(CollectAll(search, at, from, to, n, room), want)
          << "round " << round << " needle " << needle.Describe() << " method "
          << static_cast<int>(method);
      for (int w = 0; w < 8 && n > 0; ++w) {
        const size_t a = rng() % n, len = rng() % (n - a + 1);
        bool hit = false;
        for (size_t p : all) hit = hit || (p >= a && p + m <= a + len);
        ASSERT_EQ(search.Within(at + a, len, at + n), hit)
            << "round " << round << " window " << a << "+" << len << " method "
            << static_cast<int>(method);
      }
    }
  }
}

TEST(ScanTest, VectorScansReadNothingPastTheirEnd) {
  std::mt19937 rng(8);
  for (size_t n = 0; n <= 160; ++n) {
    std::string h(n, 'a');
    for (char& c : h) c = "ab"[rng() % 2];
    if (n >= 3) h.replace(n - 3, 3, "bab");  // a match ends at the last byte
    const GuardedBytes bytes(h);
    for (const char* literal : {"ab", "bab", "b", "abbab"}) {
      std::vector<std::string> positions;
      for (const char* c = literal; *c != '\0'; ++c) positions.push_back(std::string(1, *c));
      const std::vector<size_t> want = NaiveFindAll(h, positions);
      const size_t m = positions.size();
      for (ScanMethod method : kMethods) {
        const NeedleSearch search(Needle(literal), method);
        const char* first = search.Find(bytes.data(), n);
        EXPECT_EQ(first == nullptr ? -1 : first - bytes.data(),
                  want.empty() ? -1 : static_cast<std::ptrdiff_t>(want[0]));
        EXPECT_EQ(search.Within(bytes.data(), n, bytes.data() + n), !want.empty());
        if (n >= m) {
          EXPECT_EQ(CollectAll(search, bytes.data(), 0, n - m + 1, n, NeedleSearch::kMinRoom), want)
              << n << " " << literal << " method " << static_cast<int>(method);
        }
      }
    }
  }
}

TEST(ScanTest, StoredBytesDecideAsTheValueDoes) {
  // A pattern that searches a field's stored bytes must answer as LIKE on
  // the value does, which loses its trailing blanks (and, for numbers, its
  // leading ones); a Null value matches nothing.
  const struct {
    const char* pattern;
    bool stored;
  } cases[] = {
      {"*a*", true},   {"*ab*", true},  {"*a b*", true}, {"*[Aa]?[Bb]*", true}, {"*#*", true},
      {"*a1*", true},  {"*a *", false}, {"* a*", false}, {"*[a ]*", false},     {"*a?*", false},
      {"*?a*", false}, {"a*", false},   {"*a", false},   {"*", false},
  };
  std::mt19937 rng(4);
  for (const auto& c : cases) {
    LikePattern p;
    std::string why;
    ASSERT_TRUE(p.Compile(c.pattern, &why)) << c.pattern;
    ASSERT_EQ(p.SearchesStoredBytes(), c.stored) << c.pattern;
    if (!c.stored) continue;
    for (int round = 0; round < 3000; ++round) {
      const size_t width = 1 + rng() % 12;
      std::string raw(width, ' ');
      for (char& ch : raw) ch = " abAB1"[rng() % 6];
      if (round % 3 == 0) raw.replace(0, rng() % width, std::string(rng() % width, ' '));
      raw.resize(width, ' ');
      for (char type : {'C', 'N'}) {
        FieldDesc field;
        field.type = type;
        field.length = static_cast<uint32_t>(width);
        size_t len = 0;
        const char* value = FieldText(raw.data(), field, &len);
        const bool want = len > 0 && p.Match(value, len);
        ASSERT_EQ(p.FoundIn(raw.data(), width, raw.data() + width), want)
            << c.pattern << " on '" << raw << "' type " << type;
      }
    }
  }
}

TEST(ScanTest, ListPatternsMatchLikeTheirLetters) {
  const struct {
    const char* pattern;
    const char* value;
    bool match;
  } cases[] = {
      {"*[Лл][Ее][Нн]*", "ПР.ЛЕНИНА", true},
      {"*[Лл][Ее][Нн]*", "пр.ленина", true},
      {"*[Лл][Ее][Нн]*", "пр.ЛеНина", true},
      {"*[Лл][Ее][Нн]*", "пр.леиина", false},
      {"[Лл][Ее]*", "Лесная", true},
      {"[Лл][Ее]*", "улЕсная", false},
      {"*[Аа]", "ЛЕНИНА", true},
      {"*[Аа]", "ЛЕНИНО", false},
      {"[Мм][Ии][Рр]", "мИр", true},
      {"[Мм][Ии][Рр]", "мИра", false},
      {"*[Лл]?[Нн]*", "улица ЛЕНИНА", true},
      {"*[Лл]?[Нн]*", "ул ЛН", false},
      {"*[Дд]#*", "д5", true},
      {"*[Дд]#*", "дх", false},
      {"*[[]*", "a[b", true},
      {"*[*][Aa]*", "x*ay", true},
      {"*[*][Aa]*", "xay", false},
      {"*[Aa][!Bb]*", "AB ab aC", true},
      {"*[Aa][!Bb]*", "ABab", false},
      {"[Aa]*[Bb]", "a-b", true},
  };
  for (const auto& c : cases) {
    LikePattern p;
    std::string why;
    const std::string pattern = test::Cp1251(c.pattern), value = test::Cp1251(c.value);
    ASSERT_TRUE(p.Compile(pattern, &why)) << c.pattern;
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
      {"A LIKE '*b' OR C = 'a'",
       [](const Row& r) { return (!r.a.empty() && r.a.back() == 'b') || r.c == "a"; }},
      {"B LIKE '*zz*'", [](const Row&) { return false; }},
      {"B IS NULL", [](const Row& r) { return r.b.empty(); }},
      // Hits by the thousand: many batches of rows, many stops of a scan.
      {"B LIKE '*a*'", [](const Row& r) { return Contains(r.b, "a"); }},
      {"B LIKE '*[Aa]*'", [](const Row& r) { return Contains(Upper(r.b), "A"); }},
      // A blank at either end: the stored bytes hold it where the value
      // does not.
      {"B LIKE '*a *'", [](const Row& r) { return Contains(r.b, "a "); }},
      {"B LIKE '* a*'", [](const Row& r) { return Contains(r.b, " a"); }},
      {"B LIKE '*a?b*' AND C LIKE '*a*'",
       [](const Row& r) {
         bool hit = false;
         for (size_t i = 0; i + 3 <= r.b.size(); ++i)
           hit = hit || (r.b[i] == 'a' && r.b[i + 2] == 'b');
         return hit && Contains(r.c, "a");
       }},
      {"C LIKE '*a*' AND B LIKE '*ba*' AND A LIKE '*b*'",
       [](const Row& r) {
         return Contains(r.c, "a") && Contains(r.b, "ba") && Contains(r.a, "b");
       }},
      {"B LIKE '*ab*' AND NOT C LIKE '*b*'",
       [](const Row& r) {  // NOT of Null stays unknown: no row.
         return Contains(r.b, "ab") && !r.c.empty() && !Contains(r.c, "b");
       }},
      {"B LIKE '*ab*' AND C IS NULL",
       [](const Row& r) { return Contains(r.b, "ab") && r.c.empty(); }},
  };
  for (unsigned seed : {1u, 2u}) {
    Generated g(seed, seed == 1 ? 5000 : 37);
    ASSERT_TRUE(g.table != nullptr);
    for (const auto& c : cases) {
      std::vector<uint32_t> want;
      for (size_t i = 0; i < g.rows.size(); ++i) {
        if (!g.rows[i].deleted && c.model(g.rows[i])) want.push_back(static_cast<uint32_t>(i));
      }
      std::unique_ptr<Condition> cond;
      ASSERT_TRUE(Condition::Parse(c.filter, g.table->fields(), &cond).ok()) << c.filter;
      for (ScanMethod method : kTableMethods) {
        // How stretches split and join does not depend on the method: the
        // most threads (each started for the scan) with one of them.
        for (unsigned threads : {1u, 3u, method == ScanMethod::kPlain ? 16u : 1u}) {
          ScanOptions options;
          options.threads = threads;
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
      const size_t at = rng() % (len * 2990);
      std::string cut(area + at, m);
      if (cut.find_first_of("'*?#[") != std::string::npos) continue;  // LIKE syntax
      const std::string filter = "B LIKE '*" + cut + "*'";
      std::vector<uint32_t> want;
      for (size_t i = 0; i < g.rows.size(); ++i) {
        if (!g.rows[i].deleted && Contains(g.rows[i].b, cut))
          want.push_back(static_cast<uint32_t>(i));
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

TEST(ScanTest, RowsAtTheTableEndAndNumbersWithLeadingBlanks) {
  // The last field of the last record holds the needle up to the last byte
  // of the table's records, at every offset of that end against 64-byte
  // blocks; a number field loses its leading blanks, so a needle that
  // begins with a blank is not found in them.
  for (int count = 1; count <= 70; ++count) {
    std::vector<std::vector<std::string>> raw;
    std::vector<std::string> nums, texts;
    for (int i = 0; i < count; ++i) {
      std::string num = i % 3 == 0 ? "  12" : i % 3 == 1 ? "1 2" : "  1";
      std::string text = i + 1 == count ? "xbab" : (i % 4 == 0 ? "ab" : "ba b");
      if (i % 7 == 5) text = "*deleted*";
      nums.push_back(num);
      texts.push_back(text);
      raw.push_back(text == "*deleted*" ? std::vector<std::string>{"*deleted*", num, "ab"}
                                        : std::vector<std::string>{num, text});
    }
    MemEnv env;
    env.PutFile("/db/t.dbf", test::TableBytes({{"N", 4, 'N'}, {"T", 4}}, raw));
    std::unique_ptr<Table> table;
    ASSERT_TRUE(Table::Open(&env, "/db/t.dbf", false, &table).ok());
    const struct {
      const char* filter;
      std::function<bool(const std::string& num, const std::string& text)> model;
    } cases[] = {
        {"T LIKE '*ab*'",
         [](const std::string&, const std::string& t) { return Contains(t, "ab"); }},
        {"T LIKE '*bab*'",
         [](const std::string&, const std::string& t) { return Contains(t, "bab"); }},
        {"T LIKE '*b'", [](const std::string&, const std::string& t) { return t.back() == 'b'; }},
        {"N LIKE '* 1*'",
         [](const std::string& n, const std::string&) { return n == "1 2" && false; }},
        {"N LIKE '* 2*'", [](const std::string& n, const std::string&) { return n == "1 2"; }},
        {"N LIKE '*1*' AND T LIKE '*b*'",
         [](const std::string&, const std::string& t) { return Contains(t, "b"); }},
    };
    for (const auto& c : cases) {
      std::vector<uint32_t> want;
      for (int i = 0; i < count; ++i) {
        if (texts[i] != "*deleted*" && c.model(nums[i], texts[i]))
          want.push_back(static_cast<uint32_t>(i));
      }
      std::unique_ptr<Condition> cond;
      ASSERT_TRUE(Condition::Parse(c.filter, table->fields(), &cond).ok()) << c.filter;
      for (ScanMethod method : kTableMethods) {
        // Threads start for each scan: a few tables suffice for the last
        // stretch's end.
        for (unsigned threads : {1u, count % 16 == 1 ? 3u : 1u}) {
          ScanOptions options;
          options.threads = threads;
          options.min_bytes_per_thread = 1;
          options.method = method;
          Keyset rows;
          SelectRows(*table, *cond, &rows, options);
          ASSERT_EQ(std::vector<uint32_t>(rows.data(), rows.data() + rows.size()), want)
              << c.filter << " rows " << count << " method " << static_cast<int>(method)
              << " threads " << threads;
        }
      }
    }
  }
}

}  // namespace
}  // namespace tarvik
