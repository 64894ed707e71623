// bench: the engine side by side with its peers on generated city tables.
//
//   bench [--rows N]... [--dir DIR] [--runs R | --quick] [--wine-child EXE]...
//         [--limit ROWS,ROWS,...]
//         [--cores N,...,all [--before BENCH] [--wine-before EXE]...] [--sorts]
//
// For each size (default 1000000 and 5000000) it makes the table with
// gencity (once, kept in DIR, default /tmp/tarvik-bench) and imports the
// same rows into sqlite. Caches are warm: the table is read once before
// anything is timed, and every figure is the median of R runs (default 7,
// 3 with --quick)
// in which the contenders take turns, the order rotating from run to run.
//
// Searches: one street term, a two-byte telephone term, three short terms,
// a term with no hits, all rows and the street term in either case.
//   - in process: the engine's Requery against this program's own
//     single-core SSE2 scan of the same bytes and the all-cores read of them
//     (the bound no scan can beat);
//   - whole processes: the engine (bench_child) against sqlite3 and ogrinfo.
// Every contender's hit count is compared; any difference fails the run.
// A whole-table conversion of 1M rows in one transaction, against a flush
// for every row.
// Sorts: by each column, the engine in process with its peak extra heap,
// and as a whole process against sqlite3's ORDER BY; the engine's order is
// checked row by row.
// With --wine-child (bench_child.exe of a Windows build; give it once for
// each, the 32-bit i686 and the 64-bit x64 one, to see them side by side),
// the street search of each Windows program under Wine against the native
// engine; with --limit, which of the given table sizes each opens, and the
// street search on those it opens.
//
// With --cores (for example 1,2,4,all), only the searches, once for each count
// of cores, on the first of the processors the bench may use (as taskset
// gives them): the engine after (in process), before (with --before, the
// bench of an older build: the bench_child beside it), the scan methods
// forced one by one (on one core), each Windows program of --wine-child and
// --wine-before under Wine, and the reference SSE2 scan of the same bytes on
// one core and on all the round's cores, each contender with its ratio to
// both. Every contender's hits must agree.
//
// With --sorts (5M rows unless --rows says otherwise), the sorts instead of the searches, for
// each count of --cores (all of them when not given): the sort of every row by each field,
// each engine a process of its own timing its sorts after its first (this build's, the one
// beside --before, each Windows program of --wine-child and --wine-before under Wine, the
// latter in a prefix of DIR's so that the older build is only read), taking turns with this
// program's single-core SSE2 scan of the table and a plain radix sort of as many random
// 64-bit keys on one thread and on all of the round's (the floor); each figure also as its
// ratio to the floors and to the scan.

#include <fcntl.h>
#include <malloc.h>
#include <sched.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <emmintrin.h>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "data/record/record.h"
#include "engine/dao.h"
#include "engine/env.h"
#include "engine/src/condition.h"
#include "engine/src/keyset.h"
#include "engine/src/select.h"
#include "engine/table.h"
#include "tools/cp1251/cp1251.h"

extern char** environ;

// The search terms, Windows-1251 (the build turns this UTF-8 source into those bytes).
namespace bench_text {
constexpr char kStreet[] = "ЛЕНИНА";
constexpr char kStreet3[] = "ЛЕН";
constexpr char kName3[] = "ИВА";
constexpr char kNothing[] = "ЯЯЯ";
static_assert(sizeof(kStreet) == 7, "one byte a letter: the build must compile texts to cp1251");
}  // namespace bench_text

// The heap in use and its peak, for the sorts' extra memory.
namespace {
std::atomic<size_t> g_heap{0};
std::atomic<size_t> g_peak{0};

void* Track(std::size_t n) {
  void* p = std::malloc(n == 0 ? 1 : n);
  if (p == nullptr) throw std::bad_alloc();
  const size_t now = g_heap += malloc_usable_size(p);
  size_t peak = g_peak.load();
  while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
  }
  return p;
}

void Untrack(void* p) {
  if (p == nullptr) return;
  g_heap -= malloc_usable_size(p);
  std::free(p);
}
}  // namespace

void* operator new(std::size_t n) { return Track(n); }
void* operator new[](std::size_t n) { return Track(n); }
void operator delete(void* p) noexcept { Untrack(p); }
void operator delete[](void* p) noexcept { Untrack(p); }
void operator delete(void* p, std::size_t) noexcept { Untrack(p); }
void operator delete[](void* p, std::size_t) noexcept { Untrack(p); }

namespace {

using Clock = std::chrono::steady_clock;

bool g_failed = false;

void Fail(const std::string& why) {
  std::printf("  FAIL: %s\n", why.c_str());
  g_failed = true;
}

double Median(std::vector<double> v) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

std::string Hex(const std::string& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

// Runs args as a process of its own, stdout to out_path; returns its wall
// time in seconds, or -1 when it failed.
// The processors this process may use (its affinity mask, as taskset sets it).
unsigned UsableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
  return std::max(1u, std::thread::hardware_concurrency());
}

// A Windows search program to run under Wine, named by its kind.
struct WineChild {
  std::string exe;
  std::string kind;  // "i686 (32-bit)" or "x64 (64-bit)", from its PE header
};

// The kind of a Windows program from its PE header, or "" when it is none of ours.
std::string PeKind(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  char mz[0x40] = {};
  if (!in.read(mz, sizeof mz) || mz[0] != 'M' || mz[1] != 'Z') return "";
  uint32_t pe = 0;
  std::memcpy(&pe, mz + 0x3C, 4);
  char head[6] = {};
  if (!in.seekg(pe) || !in.read(head, sizeof head) || std::memcmp(head, "PE\0\0", 4) != 0)
    return "";
  const unsigned machine = static_cast<unsigned char>(head[4]) | static_cast<unsigned char>(head[5])
                                                                     << 8;
  return machine == 0x014C ? "i686 (32-bit)" : machine == 0x8664 ? "x64 (64-bit)" : "";
}

// A Windows path (Z: is the root of this machine's files under Wine).
std::string WinePath(const std::string& folder) {
  std::string win_dir = "Z:" + folder;
  for (char& c : win_dir) c = c == '/' ? '\\' : c;
  return win_dir;
}

// The lines of a text, without their ends.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (char c : text) {
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else if (c != '\r') {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// The parts of a text between its commas.
std::vector<std::string> Split(const std::string& text) {
  std::vector<std::string> parts(1);
  for (char c : text) {
    if (c == ',') {
      parts.emplace_back();
    } else {
      parts.back() += c;
    }
  }
  return parts;
}

double RunProcess(const std::vector<std::string>& args, const std::string& out_path = "/dev/null") {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  auto start = Clock::now();
  pid_t pid;
  int rc = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  double t = std::chrono::duration<double>(Clock::now() - start).count();
  return (WIFEXITED(status) && WEXITSTATUS(status) == 0) ? t : -1;
}

// The first number after " = " (ogrinfo) or at the start (sqlite3, the
// child), or -1.
long FirstNumber(const std::string& text) {
  size_t eq = text.find(" = ");
  std::string tail = eq == std::string::npos ? text : text.substr(eq + 3);
  size_t b = tail.find_first_of("0123456789");
  if (b == std::string::npos) return -1;
  return std::atol(tail.c_str() + b);
}

std::string Scrambled(std::string plain) {
  ScrambleField(plain);
  return plain;
}

// A contender: runs once and returns its hit count (or -1 on failure).
struct Contender {
  Contender(std::string n, std::function<long()> r, bool c = true)
      : name(std::move(n)), run(std::move(r)), counts(c) {}
  std::string name;
  std::function<long()> run;
  bool counts;  // whether its hits are compared
  std::vector<double> times;
  long hits = -2;
};

// Runs every contender runs times, taking turns, and checks that each
// gives the same hits every time and, among those that count, the same as
// the others.
void Race(const std::string& what, std::vector<Contender>* cs, int runs) {
  const size_t n = cs->size();
  for (int r = 0; r < runs; ++r) {
    for (size_t j = 0; j < n; ++j) {
      Contender& c = (*cs)[(j + static_cast<size_t>(r)) % n];
      auto start = Clock::now();
      long hits = c.run();
      c.times.push_back(std::chrono::duration<double>(Clock::now() - start).count());
      if (hits < 0) {
        Fail(what + ": " + c.name + " failed");
      } else if (c.hits != -2 && c.hits != hits) {
        Fail(what + ": " + c.name + " gave " + std::to_string(c.hits) + " and then " +
             std::to_string(hits) + " hits");
      }
      c.hits = hits;
    }
  }
  long agreed = -2;
  std::string first;
  for (const Contender& c : *cs) {
    if (!c.counts) continue;
    if (agreed == -2) {
      agreed = c.hits;
      first = c.name;
    } else if (c.hits != agreed) {
      Fail(what + ": " + c.name + " found " + std::to_string(c.hits) + " rows, " + first + " " +
           std::to_string(agreed));
    }
  }
}

void Print(const std::string& what, const Contender& c) {
  std::printf("  %-34s %-26s %10.2f ms  %9ld hits\n", what.c_str(), c.name.c_str(),
              Median(c.times) * 1e3, c.hits);
}

// The table's bytes, mapped.
struct Mapped {
  const char* data = nullptr;
  size_t size = 0;
  size_t header = 0, reclen = 0, count = 0;
  explicit Mapped(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) return;
    struct stat st;
    fstat(fd, &st);
    size = static_cast<size_t>(st.st_size);
    data = static_cast<const char*>(mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0));
    close(fd);
    const unsigned char* h = reinterpret_cast<const unsigned char*>(data);
    count = h[4] | h[5] << 8 | h[6] << 16 | static_cast<size_t>(h[7]) << 24;
    header = h[8] | h[9] << 8;
    reclen = h[10] | h[11] << 8;
  }
  ~Mapped() {
    if (data != nullptr) munmap(const_cast<char*>(data), size);
  }
};

// A term of the reference scans: the bytes each position of a needle
// accepts (one, or the two forms of a letter), in one field.
struct RefTerm {
  int field;
  std::vector<std::string> positions;
};

const size_t kOffsets[] = {1, 9, 23, 53, 60};
const size_t kWidths[] = {8, 14, 30, 7, 6};

// Whether the field's value (its trailing blanks cut) holds term at some
// place, byte by byte.
bool RefHolds(const char* rec, const RefTerm& term) {
  const char* v = rec + kOffsets[term.field];
  size_t n = kWidths[term.field];
  while (n > 0 && v[n - 1] == ' ') --n;
  const size_t m = term.positions.size();
  for (size_t i = 0; i + m <= n; ++i) {
    size_t k = 0;
    while (k < m && term.positions[k].find(v[i + k]) != std::string::npos) ++k;
    if (k == m) return true;
  }
  return false;
}

// The reference scan of rows [row_begin, row_end): SSE2, the first and last
// bytes of the first term compared across 16 bytes, each candidate
// confirmed, then the other terms checked on its row; counts the live rows
// that hold every term (no terms: every live row, found by a scan for the
// deletion mark). kLists: the first or last position takes two bytes.
template <bool kLists>
long ReferenceRange(const Mapped& t, const std::vector<RefTerm>& terms, size_t row_begin,
                    size_t row_end) {
  const char* base = t.data + t.header;
  const size_t total = t.count * t.reclen;
  static const RefTerm kMark{0, {"*"}};
  const RefTerm& term = terms.empty() ? kMark : terms[0];
  const size_t m = term.positions.size();
  const size_t off = terms.empty() ? 0 : kOffsets[term.field];
  const size_t len = terms.empty() ? 1 : kWidths[term.field];
  const std::string& fc = term.positions[0];
  const std::string& lc = term.positions[m - 1];
  const __m128i first = _mm_set1_epi8(fc[0]), last = _mm_set1_epi8(lc[0]);
  const __m128i first2 = _mm_set1_epi8(fc.back()), last2 = _mm_set1_epi8(lc.back());
  long hits = 0, marks = 0;
  size_t next_row = row_begin;  // rows before this one are done
  auto consider = [&](size_t pos) {
    const size_t row = pos / t.reclen, in = pos % t.reclen;
    if (row < next_row || row >= row_end || in < off || in + m > off + len) return;
    for (size_t k = 0; k < m; ++k) {
      if (term.positions[k].find(base[pos + k]) == std::string::npos) return;
    }
    next_row = row + 1;
    const char* rec = base + row * t.reclen;
    if (terms.empty()) {
      ++marks;
      return;
    }
    if (rec[0] == '*') return;
    for (size_t k = 1; k < terms.size(); ++k) {
      if (!RefHolds(rec, terms[k])) return;
    }
    ++hits;
  };
  size_t i = row_begin * t.reclen;
  const size_t end = row_end * t.reclen;
  for (; i < end && i + 16 + m - 1 <= total; i += 16) {
    __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + i));
    __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + i + m - 1));
    __m128i ea = _mm_cmpeq_epi8(a, first), eb = _mm_cmpeq_epi8(b, last);
    if (kLists) {
      ea = _mm_or_si128(ea, _mm_cmpeq_epi8(a, first2));
      eb = _mm_or_si128(eb, _mm_cmpeq_epi8(b, last2));
    }
    unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(ea, eb)));
    while (mask != 0) {
      consider(i + static_cast<size_t>(__builtin_ctz(mask)));
      mask &= mask - 1;
    }
  }
  for (; i < end && i + m <= total; ++i) consider(i);
  return terms.empty() ? static_cast<long>(row_end - row_begin) - marks : hits;
}

// The reference scan on threads threads, each over its share of the rows.
long ReferenceScan(const Mapped& t, const std::vector<RefTerm>& terms, unsigned threads = 1) {
  const bool lists = !terms.empty() && (terms[0].positions.front().size() > 1 ||
                                        terms[0].positions.back().size() > 1);
  auto range = [&](size_t b, size_t e) {
    return lists ? ReferenceRange<true>(t, terms, b, e) : ReferenceRange<false>(t, terms, b, e);
  };
  if (threads <= 1) return range(0, t.count);
  std::vector<long> hits(threads, 0);
  std::vector<std::thread> pool;
  for (unsigned k = 0; k < threads; ++k) {
    pool.emplace_back(
        [&, k] { hits[k] = range(t.count * k / threads, t.count * (k + 1) / threads); });
  }
  for (std::thread& th : pool) th.join();
  long all = 0;
  for (long h : hits) all += h;
  return all;
}

// The all-cores read: every thread ORs its share of the record area; no
// scan of these bytes can be faster. Returns the row count, for the table.
long ReadBound(const Mapped& t, unsigned threads) {
  const char* base = t.data + t.header;
  const size_t total = t.count * t.reclen;
  std::vector<std::thread> pool;
  std::vector<unsigned> sinks(threads, 0);
  for (unsigned k = 0; k < threads; ++k) {
    pool.emplace_back([&, k] {
      size_t b = total * k / threads & ~size_t{63}, e = total * (k + 1) / threads & ~size_t{63};
      if (k + 1 == threads) e = total & ~size_t{63};
      __m128i acc = _mm_setzero_si128();
      for (size_t i = b; i < e; i += 64) {
        const __m128i* p = reinterpret_cast<const __m128i*>(base + i);
        acc = _mm_or_si128(
            acc, _mm_or_si128(_mm_or_si128(_mm_loadu_si128(p), _mm_loadu_si128(p + 1)),
                              _mm_or_si128(_mm_loadu_si128(p + 2), _mm_loadu_si128(p + 3))));
      }
      sinks[k] = static_cast<unsigned>(_mm_movemask_epi8(acc));
    });
  }
  for (std::thread& th : pool) th.join();
  unsigned all = 0;
  for (unsigned s : sinks) all |= s;
  return static_cast<long>(t.count) + (all == 0x12345 ? 1 : 0);
}

std::string Self() {
  char exe[4096];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  exe[n > 0 ? n : 0] = 0;
  return exe;
}

std::string Child() {
  std::string self = Self();
  return self.substr(0, self.rfind('/') + 1) + "bench_child";
}

// A whole process whose stdout starts with (or holds, for ogrinfo) the
// hit count.
std::function<long()> Process(std::vector<std::string> args, const std::string& out) {
  return [args, out] {
    if (RunProcess(args, out) < 0) return -1L;
    return FirstNumber(Slurp(out));
  };
}

// Runs `child time` on folder (exe: a Windows program, under Wine; a native one; empty for this
// bench's own bench_child): the hits, and the milliseconds of each of `runs` searches in one
// process, after its first. False when it failed.
bool TimeChild(const std::string& exe, const std::string& folder, const std::string& filter,
               int runs, const std::string& out, long* hits, std::vector<double>* ms) {
  const std::vector<std::string> args =
      exe.empty() || PeKind(exe).empty()
          ? std::vector<std::string>{exe.empty() ? Child() : exe, "time", folder, Hex(filter),
                                     std::to_string(runs)}
          : std::vector<std::string>{WINE_RUN,         exe,         "time",
                                     WinePath(folder), Hex(filter), std::to_string(runs)};
  if (RunProcess(args, out) < 0) return false;
  const std::vector<std::string> lines = Lines(Slurp(out));
  if (lines.empty()) return false;
  *hits = std::atol(lines[0].c_str());
  for (size_t i = 1; i < lines.size(); ++i) ms->push_back(std::atof(lines[i].c_str()));
  return true;
}

struct Query {
  const char* what;
  std::string engine;  // the engine's filter
  std::string sql;     // sqlite3's WHERE (UTF-8), "" for none
  std::string ogr;     // ogrinfo's WHERE, "" to leave ogrinfo out
  // For the reference scans, cp1251 as stored: the term they scan for
  // first (the one the engine's scan takes), then the others.
  std::vector<RefTerm> ref;
};

const char* const kFields[] = {"PHONES", "USERS", "STREET", "HOUSE", "ROOM"};

void MakeTables(const std::string& folder, long rows) {
  mkdir(folder.c_str(), 0755);
  const std::string table = folder + "/phones.dbf";
  if (!Exists(table) && RunProcess({GENCITY, "--rows", std::to_string(rows), "--seed", "2007",
                                    "--out", folder}) < 0) {
    std::fprintf(stderr, "bench: gencity failed\n");
    std::exit(1);
  }
  const std::string sqlite_db = folder + "/phones.sqlite";
  if (Exists(sqlite_db)) return;
  // The same rows, as UTF-8 text (the form both peers compare in).
  const std::string tsv = folder + "/phones.tsv";
  {
    CDaoDatabase db;
    db.Open(folder.c_str(), true, true, "FoxPro 2.6;");
    CDaoRecordset set(&db);
    set.Open(dbOpenDynaset, "SELECT * FROM PHONES");
    std::ofstream out(tsv, std::ios::binary);
    out << "phones\tusers\tstreet\thouse\troom\n";
    for (set.MoveFirst(); !set.IsEOF(); set.MoveNext()) {
      for (int i = 0; i < 5; ++i)
        out << (i ? "\t" : "") << cp1251::ToUtf8(set.GetFieldValue(kFields[i]).text);
      out << '\n';
    }
  }
  const std::string tmp = sqlite_db + ".tmp";
  std::remove(tmp.c_str());
  if (RunProcess({"sqlite3", tmp, "-cmd", ".mode tabs", ".import '" + tsv + "' phones"}) < 0 ||
      std::rename(tmp.c_str(), sqlite_db.c_str()) != 0) {
    std::fprintf(stderr, "bench: the sqlite import failed\n");
    std::exit(1);
  }
  std::remove(tsv.c_str());
}

// Wraps each byte of a cp1251 text as a list of its two case forms.
std::string EitherCase(const std::string& upper) {
  std::string out;
  for (char c : upper) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u >= 0xC0 && u <= 0xDF) {
      out += std::string("[") + c + static_cast<char>(u + 0x20) + "]";
    } else {
      out += c;
    }
  }
  return out;
}

// A term of the reference scans for a text as stored, one byte a position.
RefTerm Literal(int field, const std::string& bytes) {
  RefTerm term{field, {}};
  for (char c : bytes) term.positions.push_back(std::string(1, c));
  return term;
}

// The same for the capitals of a cp1251 text in either case.
RefTerm EitherCaseTerm(int field, const std::string& upper) {
  RefTerm term{field, {}};
  for (char c : upper) {
    const unsigned char u = static_cast<unsigned char>(c);
    term.positions.push_back(u >= 0xC0 && u <= 0xDF ? std::string{c, static_cast<char>(u + 0x20)}
                                                    : std::string(1, c));
  }
  return term;
}

// The searches every section of the bench times.
std::vector<Query> SearchQueries() {
  const std::string street = bench_text::kStreet;
  const std::string phone = Scrambled("25");
  const std::string u_street = cp1251::ToUtf8(street);
  const std::string u_phone = cp1251::ToUtf8(phone);
  const std::string name3 = Scrambled(bench_text::kName3), street3 = bench_text::kStreet3;
  const std::string nothing = bench_text::kNothing;
  const std::string ci = EitherCase(street);
  return {
      {"one street term",
       "STREET LIKE '*" + street + "*'",
       "street LIKE '%" + u_street + "%'",
       "street LIKE '%" + u_street + "%'",
       {Literal(2, street)}},
      {"two-byte telephone term",
       "PHONES LIKE '*" + phone + "*'",
       "phones LIKE '%" + u_phone + "%'",
       "phones LIKE '%" + u_phone + "%'",
       {Literal(0, phone)}},
      {"three short terms",
       "PHONES LIKE '*" + phone + "*' AND USERS LIKE '*" + name3 + "*' AND STREET LIKE '*" +
           street3 + "*'",
       "phones LIKE '%" + u_phone + "%' AND users LIKE '%" + cp1251::ToUtf8(name3) +
           "%' AND street LIKE '%" + cp1251::ToUtf8(street3) + "%'",
       "phones LIKE '%" + u_phone + "%' AND users LIKE '%" + cp1251::ToUtf8(name3) +
           "%' AND street LIKE '%" + cp1251::ToUtf8(street3) + "%'",
       {Literal(1, name3), Literal(0, phone), Literal(2, street3)}},
      {"no hits",
       "STREET LIKE '*" + nothing + "*'",
       "street LIKE '%" + cp1251::ToUtf8(nothing) + "%'",
       "street LIKE '%" + cp1251::ToUtf8(nothing) + "%'",
       {Literal(2, nothing)}},
      {"all rows", "", "", "1 = 1", {}},
      // sqlite's GLOB lists take UTF-8 letters; ogrinfo has no such lists.
      {"street term, either case",
       "STREET LIKE '*" + ci + "*'",
       "street GLOB '*" + cp1251::ToUtf8(ci) + "*'",
       "",
       {EitherCaseTerm(2, street)}},
  };
}

void Bench(const std::string& dir, long rows, int runs,
           const std::vector<WineChild>& wine_children) {
  const std::string folder = dir + "/" + std::to_string(rows);
  MakeTables(folder, rows);
  const std::string table = folder + "/phones.dbf", sqlite_db = folder + "/phones.sqlite";
  const std::string out = folder + "/peer.out";
  Slurp(table);  // warm: every byte in the page cache before anything is timed
  const Mapped mapped(table);
  const unsigned cores = UsableCores();
  std::printf("\n== %ld rows, %.0f MB, %u cores; warm page cache, medians of %d runs ==\n", rows,
              static_cast<double>(mapped.size) / 1e6, cores, runs);
  std::printf("  load average at the start: %s", Slurp("/proc/loadavg").c_str());

  const std::vector<Query> queries = SearchQueries();

  CDaoDatabase db;
  db.Open(folder.c_str(), true, true, "FoxPro 2.6;");
  CDaoRecordset set(&db);
  set.Open(dbOpenDynaset, "SELECT * FROM PHONES");

  std::printf("\n  -- searches, in process --\n");
  double street_ms = 0, ci_ms = 0, phone_ms = 0, phone_ref_ms = 0;
  for (const Query& q : queries) {
    std::vector<Contender> cs;
    cs.push_back({"engine Requery", [&] {
                    set.m_strFilter = q.engine;
                    set.Requery();
                    return set.GetRecordCount();
                  }});
    cs.push_back({"SSE2 scan, one core", [&] { return ReferenceScan(mapped, q.ref); }});
    cs.push_back({"read bound, all cores", [&] { return ReadBound(mapped, cores); }, false});
    Race(q.what, &cs, runs);
    for (const Contender& c : cs) Print(q.what, c);
    if (q.what == queries[0].what) street_ms = Median(cs[0].times) * 1e3;
    if (q.what == queries[1].what) {
      phone_ms = Median(cs[0].times) * 1e3;
      phone_ref_ms = Median(cs[1].times) * 1e3;
    }
    if (q.what == queries[5].what) ci_ms = Median(cs[0].times) * 1e3;
  }

  // The table is held exclusively while a result set has it open.
  set.Close();
  std::printf("\n  -- searches, whole processes --\n");
  for (const Query& q : queries) {
    std::vector<Contender> cs;
    cs.push_back({"engine (bench_child)", Process({Child(), "count", folder, Hex(q.engine)}, out)});
    cs.push_back({"sqlite3", Process({"sqlite3", sqlite_db,
                                      "SELECT count(*) FROM phones" +
                                          (q.sql.empty() ? "" : " WHERE " + q.sql)},
                                     out)});
    if (!q.ogr.empty()) {
      cs.push_back({"ogrinfo -sql", Process({"ogrinfo", "-ro", "-q", "-sql",
                                             "SELECT COUNT(*) FROM phones WHERE " + q.ogr, table},
                                            out)});
    }
    Race(q.what, &cs, std::max(3, runs / 2));
    for (const Contender& c : cs) Print(q.what, c);
  }

  std::printf("\n  -- sorts of every row, in process --\n");
  set.m_strFilter.clear();
  set.Open(dbOpenDynaset, "SELECT * FROM PHONES");
  double worst_sort_ms = 0;
  for (const char* field : kFields) {
    std::vector<Contender> cs;
    size_t peak = 0;
    cs.push_back({"engine Requery", [&] {
                    set.m_strSort = field;
                    const size_t before = g_heap.load();
                    g_peak = before;
                    set.Requery();
                    peak = std::max(peak, g_peak.load() - before);
                    return set.GetRecordCount();
                  }});
    Race(std::string("sort by ") + field, &cs, runs);
    // The order itself: each value at or after the one before.
    std::string prev;
    long n = 0;
    for (set.MoveFirst(); !set.IsEOF(); set.MoveNext(), ++n) {
      std::string v = set.GetFieldValue(field).text;
      if (n > 0 && v < prev) {
        Fail(std::string("sort by ") + field + ": row " + std::to_string(n) + " out of order");
        break;
      }
      prev.swap(v);
    }
    Print(std::string("sort by ") + field, cs[0]);
    std::printf("  %-34s %-26s %10.1f MB  (%.2f bytes a row)\n", "", "peak extra heap",
                static_cast<double>(peak) / 1e6, static_cast<double>(peak) / rows);
    worst_sort_ms = std::max(worst_sort_ms, Median(cs[0].times) * 1e3);
  }
  set.m_strSort.clear();
  set.Close();

  std::printf("\n  -- sorts of every row, whole processes --\n");
  for (const char* field : kFields) {
    std::vector<Contender> cs;
    cs.push_back({"engine (bench_child)", Process({Child(), "sort", folder, field}, out)});
    cs.push_back({"sqlite3 ORDER BY",
                  Process({"sqlite3", sqlite_db,
                           std::string("SELECT count(*) FROM (SELECT rowid FROM phones ORDER BY ") +
                               field + ")"},
                          out)});
    Race(std::string("sort by ") + field, &cs, std::max(3, runs / 2));
    for (const Contender& c : cs) Print(std::string("sort by ") + field, c);
  }
  set.Open(dbOpenDynaset, "SELECT * FROM PHONES");

  // A whole-table command: one field of every row rewritten, on a copy, in
  // one transaction against a flush for every row (timed over the first
  // rows only, at that pace the whole table would take hours).
  double convert_s = -1;
  if (rows == 1000000) {
    std::printf("\n  -- a whole-table conversion (every row's ROOM), in process --\n");
    const std::string copy = folder + "/convert";
    mkdir(copy.c_str(), 0755);
    auto fresh_copy = [&] {
      std::ofstream(copy + "/phones.dbf", std::ios::binary) << Slurp(table);
    };
    auto convert = [&](CDaoDatabase& cdb, long limit) {
      CDaoRecordset cset(&cdb);
      cset.Open(dbOpenDynaset, "SELECT * FROM PHONES");
      long i = 0;
      for (cset.MoveFirst(); !cset.IsEOF() && i < limit; cset.MoveNext(), ++i) {
        cset.Edit();
        cset.SetFieldValue("ROOM", std::to_string(i % 100).c_str());
        cset.Update();
      }
      return i;
    };
    auto count_sevens = [&](long expect) {
      CDaoDatabase cdb;
      cdb.Open(copy.c_str(), true, true, "FoxPro 2.6;");
      CDaoRecordset cset(&cdb);
      cset.m_strFilter = "ROOM = '7'";
      cset.Open(dbOpenDynaset, "SELECT * FROM PHONES");
      if (cset.GetRecordCount() != expect) {
        Fail("conversion: " + std::to_string(cset.GetRecordCount()) + " rows read ROOM 7, not " +
             std::to_string(expect));
      }
    };
    fresh_copy();
    {
      CDaoDatabase cdb;
      cdb.Open(copy.c_str(), true, false, "FoxPro 2.6;");
      auto start = Clock::now();
      cdb.BeginTrans();
      const long done = convert(cdb, rows);
      cdb.CommitTrans();
      convert_s = std::chrono::duration<double>(Clock::now() - start).count();
      std::printf("  %-34s %-26s %10.2f s   %9ld rows\n", "every row, one transaction", "engine",
                  convert_s, done);
    }
    count_sevens(rows / 100);
    fresh_copy();
    {
      const long kRowsTimed = 1000;
      CDaoDatabase cdb;
      cdb.Open(copy.c_str(), true, false, "FoxPro 2.6;");
      auto start = Clock::now();
      const long done = convert(cdb, kRowsTimed);
      const double t = std::chrono::duration<double>(Clock::now() - start).count();
      std::printf("  %-34s %-26s %10.2f s   %9ld rows (%.2f ms a row: %.0f s for all)\n",
                  "each row flushed on its own", "engine", t, done, t * 1e3 / done,
                  t / done * rows);
    }
    std::remove((copy + "/phones.dbf").c_str());
    rmdir(copy.c_str());
  }

  // Each Windows program's street search against the native engine's, taking turns.
  std::vector<double> wine_ratio(wine_children.size(), -1);
  if (!wine_children.empty()) {
    std::printf("\n  -- the street search in the Windows programs under Wine, in process --\n");
    std::vector<double> native;
    std::vector<std::vector<double>> wine(wine_children.size());
    std::vector<long> wine_hits(wine_children.size(), -1);
    for (int r = 0; r < std::max(3, runs / 2); ++r) {
      // Each Wine process times its own Requery runs after one warm-up.
      for (size_t c = 0; c < wine_children.size(); ++c) {
        if (!TimeChild(wine_children[c].exe, folder, queries[0].engine, 5, out, &wine_hits[c],
                       &wine[c])) {
          Fail("the " + wine_children[c].kind + " child failed");
        }
      }
      for (int i = 0; i < 5; ++i) {
        set.m_strFilter = queries[0].engine;
        auto start = Clock::now();
        set.Requery();
        native.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
      }
    }
    std::printf("  %-34s %-26s %10.2f ms  %9ld hits\n", "one street term", "engine, native 64-bit",
                Median(native), set.GetRecordCount());
    for (size_t c = 0; c < wine_children.size(); ++c) {
      if (wine_hits[c] != set.GetRecordCount()) {
        Fail(wine_children[c].kind + " hits " + std::to_string(wine_hits[c]) + ", native " +
             std::to_string(set.GetRecordCount()));
      }
      const double ms = Median(wine[c]);
      std::printf("  %-34s %-26s %10.2f ms  %9ld hits\n", "one street term",
                  (wine_children[c].kind + " under Wine").c_str(), ms, wine_hits[c]);
      if (ms > 0) wine_ratio[c] = ms / Median(native);
    }
  }

  std::printf("\n  -- targets --\n");
  auto target = [](const char* what, double value, double limit, const char* unit) {
    std::printf("  %-50s %10.2f %-3s (target %s %.2f) %s\n", what, value, unit, "<", limit,
                value < limit ? "ok" : "MISSED");
  };
  if (rows == 5000000) target("street term at 5M", street_ms, 40, "ms");
  if (rows == 5000000) target("slowest sort of 5M rows by one column", worst_sort_ms, 400, "ms");
  target("telephone term / single-core SSE2 scan", phone_ms / phone_ref_ms, 1.0001, "x");
  target("either case / case-sensitive street term", ci_ms / street_ms, 1.2, "x");
  for (size_t c = 0; c < wine_children.size(); ++c) {
    if (wine_ratio[c] > 0) {
      target((wine_children[c].kind + " under Wine / native, street term").c_str(), wine_ratio[c],
             1.5, "x");
    }
  }
  if (convert_s > 0) target("1M rows converted in one transaction", convert_s, 5, "s");
  std::remove(out.c_str());
}

// Which of the tables of the given row counts each Windows program opens (beyond what it can
// map, a clear engine text, never a crash), and on those it opens the street search beside the
// native engine's, each the median of runs searches in one process after its first.
void Limit(const std::string& dir, const std::vector<WineChild>& wine_children,
           const std::string& sizes, int runs) {
  std::printf(
      "\n== the Windows programs under Wine: which tables they open; the street search ==\n");
  const std::string filter = std::string("STREET LIKE '*") + bench_text::kStreet + "*'";
  size_t at = 0;
  while (at < sizes.size()) {
    size_t comma = sizes.find(',', at);
    if (comma == std::string::npos) comma = sizes.size();
    const long rows = std::atol(sizes.substr(at, comma - at).c_str());
    at = comma + 1;
    const std::string folder = dir + "/limit-" + std::to_string(rows);
    mkdir(folder.c_str(), 0755);
    if (!Exists(folder + "/phones.dbf") && RunProcess({GENCITY, "--rows", std::to_string(rows),
                                                       "--seed", "2007", "--out", folder}) < 0) {
      Fail("gencity failed");
      return;
    }
    struct stat st;
    stat((folder + "/phones.dbf").c_str(), &st);
    std::printf("  %ld rows, %.0f MB, %u cores:\n", rows, static_cast<double>(st.st_size) / 1e6,
                UsableCores());
    const std::string out = folder + "/open.out";
    std::vector<WineChild> contenders = {{"", "native 64-bit"}};
    contenders.insert(contenders.end(), wine_children.begin(), wine_children.end());
    long native_hits = -1;
    for (const WineChild& c : contenders) {
      const std::string who = c.exe.empty() ? "engine, " + c.kind : c.kind + " under Wine";
      if (!c.exe.empty()) {
        const double t = RunProcess({WINE_RUN, c.exe, "open", WinePath(folder)}, out);
        std::string text = Slurp(out);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        if (t < 0) {
          std::printf("    %-26s refused: %s\n", who.c_str(), cp1251::ToUtf8(text).c_str());
          continue;
        }
      }
      long hits = -1;
      std::vector<double> ms;
      if (!TimeChild(c.exe, folder, filter, runs, out, &hits, &ms)) {
        Fail("the street search of the " + c.kind + " program failed on " + std::to_string(rows) +
             " rows: " + cp1251::ToUtf8(Slurp(out)));
        continue;
      }
      if (c.exe.empty()) native_hits = hits;
      if (hits != native_hits) {
        Fail(c.kind + " hits " + std::to_string(hits) + ", native " + std::to_string(native_hits));
      }
      std::printf("    %-26s opened; one street term %10.2f ms  %9ld hits\n", who.c_str(),
                  Median(ms), hits);
    }
    std::remove(out.c_str());
  }
}

// -- the searches on 1, 2, 4 and all cores, before and after, against the scans' bound --

// The processors this process may run on, in order.
std::vector<int> AllowedCpus() {
  std::vector<int> cpus;
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    for (int c = 0; c < CPU_SETSIZE; ++c) {
      if (CPU_ISSET(c, &set)) cpus.push_back(c);
    }
  }
  return cpus;
}

// Puts this thread, and every thread and process it starts from now on, on cpus (as taskset
// does).
bool UseCpus(const std::vector<int>& cpus) {
  cpu_set_t set;
  CPU_ZERO(&set);
  for (int c : cpus) CPU_SET(c, &set);
  return sched_setaffinity(0, sizeof set, &set) == 0;
}

std::string CpuList(const std::vector<int>& cpus) {
  if (cpus.empty()) return "";
  std::string out = std::to_string(cpus[0]);
  if (cpus.size() > 1)
    out += (cpus.back() - cpus[0] + 1 == static_cast<int>(cpus.size()) ? "-" : "..") +
           std::to_string(cpus.back());
  return out;
}

// A contender that times itself: runs reps searches, appending each one's milliseconds to ms
// and setting *hits; false when it failed. Those that count must agree on the hits.
struct Timed {
  Timed(std::string n, std::function<bool(int, long*, std::vector<double>*)> r, int most = 1 << 30)
      : name(std::move(n)), run(std::move(r)), rounds(most) {}
  std::string name;
  std::function<bool(int reps, long* hits, std::vector<double>* ms)> run;
  int rounds;  // it takes part in this many rounds at most
  std::vector<double> ms;
  long hits = -2;
};

// Times a search in this process: reps runs of search, each timed.
std::function<bool(int, long*, std::vector<double>*)> InProcess(std::function<long()> search) {
  return [search](int reps, long* hits, std::vector<double>* ms) {
    for (int i = 0; i < reps; ++i) {
      const auto start = Clock::now();
      *hits = search();
      ms->push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
      if (*hits < 0) return false;
    }
    return true;
  };
}

// The contenders take turns, round after round, the order rotating; every one that ran must
// give the same hits.
void RaceTimed(const std::string& what, std::vector<Timed>* cs, int rounds, int reps) {
  const size_t n = cs->size();
  for (int r = 0; r < rounds; ++r) {
    for (size_t j = 0; j < n; ++j) {
      Timed& c = (*cs)[(j + static_cast<size_t>(r)) % n];
      if (r >= c.rounds) continue;
      long hits = -1;
      if (!c.run(reps, &hits, &c.ms)) {
        Fail(what + ": " + c.name + " failed");
      } else if (c.hits != -2 && c.hits != hits) {
        Fail(what + ": " + c.name + " gave " + std::to_string(c.hits) + " and then " +
             std::to_string(hits) + " hits");
      }
      c.hits = hits;
    }
  }
  for (const Timed& c : *cs) {
    if (c.hits != (*cs)[0].hits) {
      Fail(what + ": " + c.name + " found " + std::to_string(c.hits) + " rows, " + (*cs)[0].name +
           " " + std::to_string((*cs)[0].hits));
    }
  }
}

// Every search on each count of cores (the first of the processors this process may use):
// the engine before (the bench_child beside the bench of an older build) and after (in this
// process), the same scan methods forced one by one on one core, the Windows programs under
// Wine, and the reference SSE2 scan on one core and on all the cores of the round.
void Cores(const std::string& dir, long rows, int runs, const std::vector<std::string>& counts,
           const std::string& before, const std::vector<WineChild>& wine_children,
           const std::vector<WineChild>& wine_before) {
  const std::string folder = dir + "/" + std::to_string(rows);
  MakeTables(folder, rows);
  const std::string table = folder + "/phones.dbf", out = folder + "/cores.out";
  Slurp(table);
  const std::vector<Query> queries = SearchQueries();
  const std::vector<int> allowed = AllowedCpus();
  const int reps = 3;
  struct Target {
    std::string what;
    double ratio, limit;
  };
  std::vector<Target> targets;
  for (const std::string& count : counts) {
    const size_t n = count == "all" ? allowed.size()
                                    : std::min<size_t>(allowed.size(), std::atol(count.c_str()));
    if (n == 0) continue;
    const std::vector<int> cpus(allowed.begin(), allowed.begin() + static_cast<long>(n));
    if (!UseCpus(cpus)) Fail("cannot run on cpus " + CpuList(cpus));
    const unsigned cores = static_cast<unsigned>(n);
    const std::string bound_n = "SSE2 scan, " + std::to_string(n) + " cores";
    std::printf("\n== searches on %zu core%s (cpus %s), %ld rows; medians of %d rounds of %d ==\n",
                n, n == 1 ? "" : "s", CpuList(cpus).c_str(), rows, runs, reps);
    std::printf("  load average at the start: %s", Slurp("/proc/loadavg").c_str());
    std::printf("  %-26s %-30s %10s %10s %10s\n", "search", "contender", "ms", "/ 1 core",
                n == 1 ? "" : ("/ " + std::to_string(n) + " cores").c_str());
    for (const Query& q : queries) {
      std::vector<Timed> cs;
      // The open and its first query stay out of the time: only Requery is timed.
      cs.push_back({"engine after", [&](int r, long* hits, std::vector<double>* ms) {
                      CDaoDatabase db;
                      db.Open(folder.c_str(), true, true, "FoxPro 2.6;");
                      CDaoRecordset set(&db);
                      set.m_strFilter = q.engine;
                      set.Open(dbOpenDynaset, "SELECT * FROM PHONES");
                      return InProcess([&] {
                        set.Requery();
                        return set.GetRecordCount();
                      })(r, hits, ms);
                    }});
      if (!before.empty()) {
        cs.push_back({"engine before", [&](int r, long* hits, std::vector<double>* ms) {
                        return TimeChild(before, folder, q.engine, r, out, hits, ms);
                      }});
      }
      if (n == 1) {
        const struct {
          const char* name;
          tarvik::ScanMethod method;
        } levels[] = {{"after, plain loop forced", tarvik::ScanMethod::kPlain},
                      {"after, SSE2 forced", tarvik::ScanMethod::kSse2},
                      {"after, AVX2 forced", tarvik::ScanMethod::kAvx2}};
        for (const auto& level : levels) {
          const tarvik::ScanMethod method = level.method;
          cs.push_back({level.name, [&, method](int r, long* hits, std::vector<double>* ms) {
                          std::unique_ptr<tarvik::Table> t;
                          std::unique_ptr<tarvik::Condition> cond;
                          if (!tarvik::Table::Open(tarvik::Env::Default(), table, false, &t).ok() ||
                              !tarvik::Condition::Parse(q.engine, t->fields(), &cond).ok()) {
                            return false;
                          }
                          tarvik::ScanOptions options;
                          options.method = method;
                          // The mapping's first touch, as the engine's open makes it.
                          tarvik::Keyset warm;
                          tarvik::SelectRows(*t, *cond, &warm, options);
                          return InProcess([&] {
                            tarvik::Keyset found;
                            tarvik::SelectRows(*t, *cond, &found, options);
                            return static_cast<long>(found.size());
                          })(r, hits, ms);
                        }});
        }
      }
      for (const WineChild& w : wine_before) {
        cs.push_back({w.kind + " before, Wine",
                      [&](int r, long* hits, std::vector<double>* ms) {
                        return TimeChild(w.exe, folder, q.engine, r, out, hits, ms);
                      },
                      std::max(3, runs / 2)});
      }
      for (const WineChild& w : wine_children) {
        cs.push_back({w.kind + " after, Wine",
                      [&](int r, long* hits, std::vector<double>* ms) {
                        return TimeChild(w.exe, folder, q.engine, r, out, hits, ms);
                      },
                      std::max(3, runs / 2)});
      }
      // Like the engine, a reference scan maps the table afresh each turn and scans it once
      // before it is timed: a mapping kept from turn to turn loses pages to the system's
      // reclaim while other programs run, and its faults would count against the bound.
      auto reference = [&](unsigned threads) {
        return [&, threads](int r, long* hits, std::vector<double>* ms) {
          const Mapped fresh(table);
          if (fresh.data == nullptr) return false;
          ReferenceScan(fresh, q.ref, threads);
          return InProcess([&] { return ReferenceScan(fresh, q.ref, threads); })(r, hits, ms);
        };
      };
      cs.push_back({"SSE2 scan, 1 core", reference(1)});
      if (n > 1) cs.push_back({bound_n, reference(cores)});
      RaceTimed(q.what, &cs, runs, reps);
      const double one = Median(cs[cs.size() - (n > 1 ? 2 : 1)].ms);
      const double all = Median(cs.back().ms);
      for (const Timed& c : cs) {
        const double ms = Median(c.ms);
        std::printf("  %-26s %-30s %10.2f %10.2f", q.what, c.name.c_str(), ms, ms / one);
        if (n > 1) std::printf(" %10.2f", ms / all);
        std::printf("   %9ld hits (fastest %.2f ms)\n", c.hits,
                    *std::min_element(c.ms.begin(), c.ms.end()));
      }
      const double after = Median(cs[0].ms);
      if (n == 1)
        targets.push_back({std::string(q.what) + ", 1 core / SSE2 scan", after / one, 1.15});
      if (n == allowed.size() && n > 1) {
        targets.push_back({std::string(q.what) + ", " + std::to_string(n) + " cores / " + bound_n,
                           after / all, 1.1});
      }
    }
    std::printf("  load average at the end: %s", Slurp("/proc/loadavg").c_str());
  }
  UseCpus(allowed);
  std::printf("\n  -- targets --\n");
  for (const Target& t : targets) {
    std::printf("  %-66s %6.2f x (target < %.2f) %s\n", t.what.c_str(), t.ratio, t.limit,
                t.ratio < t.limit ? "ok" : "MISSED");
  }
  std::remove(out.c_str());
}

// -- The sorts beside their floors, before and after, on 1, 2, 4 and all cores --

// The floor no sort of a table's rows beats: n random 64-bit keys, already in memory that has
// been touched, sorted by a plain least-significant-digit radix sort (8 passes of a byte) on
// threads threads, which start once and meet between passes.
class RadixFloor {
 public:
  explicit RadixFloor(size_t n) : keys_(n), work_(n), tmp_(n) {
    std::mt19937_64 rng(2007);
    for (uint64_t& k : keys_) k = rng();
  }

  // One sort on threads threads; the keys' order is checked after it (not timed). Returns the
  // number of keys, or -1 when they came out of order.
  long Run(unsigned threads, double* ms) {
    std::memcpy(work_.data(), keys_.data(), keys_.size() * sizeof(uint64_t));
    const size_t n = keys_.size();
    std::vector<std::array<size_t, 256>> count(threads);
    std::mutex mu;
    std::condition_variable cv;
    unsigned arrived = 0, generation = 0;
    auto meet = [&] {
      std::unique_lock<std::mutex> lock(mu);
      const unsigned g = generation;
      if (++arrived == threads) {
        arrived = 0;
        ++generation;
        cv.notify_all();
      } else {
        cv.wait(lock, [&] { return generation != g; });
      }
    };
    auto start = Clock::now();
    auto work = [&](unsigned t) {
      uint64_t* from = work_.data();
      uint64_t* to = tmp_.data();
      const size_t b = n * t / threads, e = n * (t + 1) / threads;
      for (unsigned shift = 0; shift < 64; shift += 8) {
        std::array<size_t, 256>& c = count[t];
        c.fill(0);
        for (size_t i = b; i < e; ++i) ++c[(from[i] >> shift) & 0xFF];
        meet();
        if (t == 0) {
          size_t at = 0;
          for (int d = 0; d < 256; ++d) {
            for (unsigned k = 0; k < threads; ++k) {
              const size_t here = count[k][d];
              count[k][d] = at;
              at += here;
            }
          }
        }
        meet();
        for (size_t i = b; i < e; ++i) to[c[(from[i] >> shift) & 0xFF]++] = from[i];
        meet();
        std::swap(from, to);
      }
    };
    std::vector<std::thread> pool;
    for (unsigned t = 1; t < threads; ++t) pool.emplace_back(work, t);
    work(0);
    for (std::thread& th : pool) th.join();
    *ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    // Eight passes leave the keys where they started.
    for (size_t i = 1; i < n; ++i) {
      if (work_[i - 1] > work_[i]) return -1;
    }
    return static_cast<long>(n);
  }

 private:
  std::vector<uint64_t> keys_, work_, tmp_;
};

// One engine that sorts in a process of its own: bench_child, native or under Wine, of this
// build or of the build before.
struct SortChild {
  std::string who;
  std::string exe;     // empty: the native child beside this program
  std::string native;  // or a native child elsewhere (the build before)
  std::string prefix;  // the Wine prefix to run it in ("" for wine-run's own)
};

// Runs child's `time DIR "" RUNS FIELD`: each sort's milliseconds in one process, after its
// first, into ms; false when it failed or sorted other than every row.
bool TimeSortChild(const SortChild& child, const std::string& folder, const char* field, int runs,
                   long rows, const std::string& out, std::vector<double>* ms) {
  std::vector<std::string> args;
  if (!child.exe.empty()) {
    args = {WINE_RUN, child.exe, "time", WinePath(folder), "", std::to_string(runs), field};
  } else {
    args = {child.native.empty() ? Child() : child.native, "time", folder, "",
            std::to_string(runs), field};
  }
  if (!child.prefix.empty()) setenv("TARVIK_WINEPREFIX", child.prefix.c_str(), 1);
  const double t = RunProcess(args, out);
  if (!child.prefix.empty()) unsetenv("TARVIK_WINEPREFIX");
  if (t < 0) return false;
  const std::vector<std::string> lines = Lines(Slurp(out));
  if (lines.empty() || std::atol(lines[0].c_str()) != rows) return false;
  for (size_t i = 1; i < lines.size(); ++i) ms->push_back(std::atof(lines[i].c_str()));
  return lines.size() > 1;
}

// The sorts each child times in its process, after the first (the open's, which maps the table).
constexpr int kSortsPerChild = 3;

// For each count of processors ("all": all this process may use), the engine's sort of every row
// by each field, before and after, natively and under Wine, against the radix floor on one
// thread and on all of them and the single-core SSE2 scan of the table, all taking turns.
void BenchSorts(const std::string& dir, long rows, int runs, const std::vector<std::string>& counts,
                const std::vector<SortChild>& children) {
  const std::string folder = dir + "/" + std::to_string(rows);
  mkdir(folder.c_str(), 0755);
  const std::string table = folder + "/phones.dbf";
  if (!Exists(table) &&
      RunProcess({GENCITY, "--rows", std::to_string(rows), "--seed", "2007", "--out", folder}) < 0) {
    Fail("gencity failed");
    return;
  }
  Slurp(table);
  const Mapped mapped(table);
  const std::string out = folder + "/sort.out";
  const std::vector<RefTerm> street = {Literal(2, bench_text::kStreet)};
  RadixFloor floor(static_cast<size_t>(rows));
  const std::vector<int> allowed = AllowedCpus();
  std::printf("\n== sorts of %ld rows, each field, before and after, against the floor ==\n", rows);
  std::printf("  processors allowed: %zu; each child sorts %d times in its process after its "
              "first; medians over %d rounds taking turns\n",
              allowed.size(), kSortsPerChild, runs);
  for (const std::string& count : counts) {
    const unsigned want = count == "all" ? 0u : static_cast<unsigned>(std::atoi(count.c_str()));
    const unsigned cores =
        want == 0 || want > allowed.size() ? static_cast<unsigned>(allowed.size()) : want;
    if (!UseCpus(std::vector<int>(allowed.begin(), allowed.begin() + cores))) {
      Fail("cannot pin to " + std::to_string(cores) + " processors");
      continue;
    }
    std::printf("\n  -- %u of %zu processors (%s); load average at the start: %s", cores,
                allowed.size(),
                CpuList(std::vector<int>(allowed.begin(), allowed.begin() + cores)).c_str(),
                Slurp("/proc/loadavg").c_str());
    std::printf("  %-8s %-30s %10s %8s %8s %8s\n", "field", "engine", "ms", "/floor1", "/floorN",
                "/scan");
    std::vector<double> scan_ms, floor1_ms, floorn_ms;
    std::vector<std::vector<std::vector<double>>> sort_ms(
        children.size(), std::vector<std::vector<double>>(5));
    for (int r = 0; r < runs; ++r) {
      // The pages of the table and of the floor's keys are made present again first: on a
      // virtual machine a process's mapping goes cold while others run (the children), and the
      // floors are the work alone.
      double ms;
      ReferenceScan(mapped, street);
      auto start = Clock::now();
      if (ReferenceScan(mapped, street) < 0) Fail("scan");
      scan_ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
      floor.Run(cores, &ms);
      if (floor.Run(1, &ms) != rows) Fail("the radix floor left keys out of order");
      floor1_ms.push_back(ms);
      if (floor.Run(cores, &ms) != rows) Fail("the radix floor left keys out of order");
      floorn_ms.push_back(ms);
      for (size_t f = 0; f < 5; ++f) {
        for (size_t j = 0; j < children.size(); ++j) {
          const size_t c = (j + static_cast<size_t>(r)) % children.size();
          if (!TimeSortChild(children[c], folder, kFields[f], kSortsPerChild, rows, out,
                             &sort_ms[c][f])) {
            Fail(children[c].who + ": the sort by " + kFields[f] + " failed");
          }
        }
      }
    }
    const double scan = Median(scan_ms), floor1 = Median(floor1_ms), floorn = Median(floorn_ms);
    std::printf("  %-8s %-30s %10.2f\n", "", "SSE2 scan, one core", scan);
    std::printf("  %-8s %-30s %10.2f\n", "", "radix floor, 1 thread", floor1);
    std::printf("  %-8s %-30s %10.2f   (%u threads)\n", "", "radix floor, all threads", floorn,
                cores);
    for (size_t f = 0; f < 5; ++f) {
      for (size_t c = 0; c < children.size(); ++c) {
        const double m = Median(sort_ms[c][f]);
        std::printf("  %-8s %-30s %10.2f %8.2f %8.2f %8.2f\n", kFields[f], children[c].who.c_str(),
                    m, m / floor1, m / floorn, m / scan);
      }
    }
    // The spread of the sorts of this build, natively: the fast and the slow runs.
    for (size_t f = 0; f < 5; ++f) {
      for (size_t c = 0; c < children.size(); ++c) {
        if (!children[c].exe.empty()) continue;
        std::vector<double> v = sort_ms[c][f];
        std::sort(v.begin(), v.end());
        if (v.empty()) continue;
        std::printf("  %-8s %-30s spread %.1f .. %.1f ms (quartiles %.1f, %.1f)\n", kFields[f],
                    children[c].who.c_str(), v.front(), v.back(), v[v.size() / 4],
                    v[v.size() * 3 / 4]);
      }
    }
    std::printf("  load average at the end: %s", Slurp("/proc/loadavg").c_str());
  }
  UseCpus(allowed);
  std::remove(out.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each figure as it is taken
  std::vector<long> sizes;
  std::string dir = "/tmp/tarvik-bench", limit, before;
  std::vector<std::string> cores;
  std::vector<WineChild> wine_before;
  std::vector<WineChild> wine_children;
  int runs = 7;
  bool sorts = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--rows" && i + 1 < argc) {
      sizes.push_back(std::atol(argv[++i]));
      if (sizes.back() <= 0) {
        std::fprintf(stderr, "bench: --rows takes a positive number\n");
        return 2;
      }
    } else if (a == "--dir" && i + 1 < argc) {
      dir = argv[++i];
    } else if (a == "--quick") {
      runs = 3;
    } else if (a == "--runs" && i + 1 < argc) {
      runs = std::max(1, std::atoi(argv[++i]));
    } else if (a == "--wine-child" && i + 1 < argc) {
      const std::string exe = argv[++i];
      const std::string kind = PeKind(exe);
      if (kind.empty()) {
        std::fprintf(stderr, "bench: %s is no 32-bit or 64-bit Windows program\n", exe.c_str());
        return 2;
      }
      wine_children.push_back({exe, kind});
    } else if (a == "--limit" && i + 1 < argc) {
      limit = argv[++i];
    } else if (a == "--sorts") {
      sorts = true;
    } else if (a == "--cores" && i + 1 < argc) {
      for (const std::string& c : Split(argv[++i])) cores.push_back(c);
    } else if (a == "--before" && i + 1 < argc) {
      // The bench of an older build: its engine is the bench_child beside it.
      const std::string b = argv[++i];
      before = b.substr(0, b.rfind('/') + 1) + "bench_child";
    } else if (a == "--wine-before" && i + 1 < argc) {
      const std::string exe = argv[++i];
      if (PeKind(exe).empty()) {
        std::fprintf(stderr, "bench: %s is no 32-bit or 64-bit Windows program\n", exe.c_str());
        return 2;
      }
      wine_before.push_back({exe, PeKind(exe)});
    } else {
      std::fprintf(
          stderr,
          "usage: bench [--rows N]... [--dir DIR] [--runs R | --quick] [--wine-child EXE]... "
          "[--limit ROWS,...] [--cores N,...,all [--before BENCH] [--wine-before EXE]...] "
          "[--sorts]\n");
      return 2;
    }
  }
  if (sizes.empty() && limit.empty()) {
    sizes = sorts ? std::vector<long>{5000000} : std::vector<long>{1000000, 5000000};
  }
  mkdir(dir.c_str(), 0755);
  std::vector<SortChild> sort_children = {{"after, native", "", "", ""}};
  if (!before.empty()) sort_children.push_back({"before, native", "", before, ""});
  for (const WineChild& c : wine_children) {
    sort_children.push_back({"after, " + c.kind + " Wine", c.exe, "", ""});
  }
  for (const WineChild& c : wine_before) {
    sort_children.push_back({"before, " + c.kind + " Wine", c.exe, "",
                             dir + "/wineprefix-before-" + (c.kind[0] == 'x' ? "64" : "32")});
  }
  try {
    for (long rows : sizes) {
      if (sorts) {
        BenchSorts(dir, rows, runs, cores.empty() ? std::vector<std::string>{"all"} : cores,
                   sort_children);
      } else if (cores.empty()) {
        Bench(dir, rows, runs, wine_children);
      } else {
        Cores(dir, rows, runs, cores, before, wine_children, wine_before);
      }
    }
    if (!limit.empty()) {
      if (wine_children.empty()) {
        std::fprintf(stderr, "bench: --limit needs --wine-child\n");
        return 2;
      }
      Limit(dir, wine_children, limit, runs);
    }
  } catch (const CDaoException& e) {
    std::fprintf(stderr, "bench: %s\n", cp1251::ToUtf8(e.m_strDescription).c_str());
    return 1;
  }
  if (g_failed) {
    std::printf("\nbench: FAILED (see above)\n");
    return 1;
  }
  return 0;
}
