// bench: the engine side by side with its peers on generated city tables.
//
//   bench [--rows N]... [--dir DIR] [--runs R | --quick] [--wine-child EXE]...
//         [--limit ROWS,ROWS,...]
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

#include <fcntl.h>
#include <malloc.h>
#include <sched.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <emmintrin.h>
#include <fstream>
#include <functional>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "data/record/record.h"
#include "engine/dao.h"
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
  if (!in.seekg(pe) || !in.read(head, sizeof head) || std::memcmp(head, "PE\0\0", 4) != 0) return "";
  const unsigned machine = static_cast<unsigned char>(head[4]) | static_cast<unsigned char>(head[5]) << 8;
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
      Fail(what + ": " + c.name + " found " + std::to_string(c.hits) + " rows, " + first +
           " " + std::to_string(agreed));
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

// The reference scan: one core, SSE2, the first and last bytes of term
// compared across 16 bytes, each candidate confirmed; counts the live rows
// whose field [off, off + len) holds term.
long ReferenceScan(const Mapped& t, size_t off, size_t len, const std::string& term) {
  const char* base = t.data + t.header;
  const size_t total = t.count * t.reclen;
  const size_t m = term.size();
  const __m128i first = _mm_set1_epi8(term[0]), last = _mm_set1_epi8(term[m - 1]);
  long hits = 0;
  size_t next_row = 0;  // rows before this one are done
  auto consider = [&](size_t pos) {
    const size_t row = pos / t.reclen, in = pos % t.reclen;
    if (row < next_row || in < off || in + m > off + len) return;
    if (std::memcmp(base + pos, term.data(), m) != 0) return;
    if (base[row * t.reclen] != '*') ++hits;
    next_row = row + 1;
  };
  size_t i = 0;
  for (; i + 16 + m - 1 <= total; i += 16) {
    __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + i));
    __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + i + m - 1));
    unsigned mask = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, last))));
    while (mask != 0) {
      consider(i + static_cast<size_t>(__builtin_ctz(mask)));
      mask &= mask - 1;
    }
  }
  for (; i + m <= total; ++i) consider(i);
  return hits;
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
        acc = _mm_or_si128(acc, _mm_or_si128(_mm_or_si128(_mm_loadu_si128(p), _mm_loadu_si128(p + 1)),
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

// Runs `child time` (or the native bench_child when exe is empty) on folder: the hits, and the
// milliseconds of each of `runs` searches in one process, after its first. False when it failed.
bool TimeChild(const std::string& exe, const std::string& folder, const std::string& filter,
               int runs, const std::string& out, long* hits, std::vector<double>* ms) {
  const std::vector<std::string> args =
      exe.empty() ? std::vector<std::string>{Child(), "time", folder, Hex(filter), std::to_string(runs)}
                  : std::vector<std::string>{WINE_RUN, exe, "time", WinePath(folder), Hex(filter),
                                             std::to_string(runs)};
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
  int field = -1;      // for the reference scan: the field the term is in
  std::string term;    // and the term, cp1251 as stored
};

const char* const kFields[] = {"PHONES", "USERS", "STREET", "HOUSE", "ROOM"};
const size_t kOffsets[] = {1, 9, 23, 53, 60};
const size_t kWidths[] = {8, 14, 30, 7, 6};

void MakeTables(const std::string& folder, long rows) {
  mkdir(folder.c_str(), 0755);
  const std::string table = folder + "/phones.dbf";
  if (!Exists(table) &&
      RunProcess({GENCITY, "--rows", std::to_string(rows), "--seed", "2007", "--out", folder}) < 0) {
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

void Bench(const std::string& dir, long rows, int runs, const std::vector<WineChild>& wine_children) {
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

  const std::string street = bench_text::kStreet;
  const std::string phone = Scrambled("25");
  const std::string u_street = cp1251::ToUtf8(street);
  const std::string u_phone = cp1251::ToUtf8(phone);
  const std::string name3 = Scrambled(bench_text::kName3), street3 = bench_text::kStreet3;
  const std::string nothing = bench_text::kNothing;
  const std::string ci = EitherCase(street);
  const std::vector<Query> queries = {
      {"one street term", "STREET LIKE '*" + street + "*'", "street LIKE '%" + u_street + "%'",
       "street LIKE '%" + u_street + "%'", 2, street},
      {"two-byte telephone term", "PHONES LIKE '*" + phone + "*'",
       "phones LIKE '%" + u_phone + "%'", "phones LIKE '%" + u_phone + "%'", 0, phone},
      {"three short terms",
       "PHONES LIKE '*" + phone + "*' AND USERS LIKE '*" + name3 + "*' AND STREET LIKE '*" +
           street3 + "*'",
       "phones LIKE '%" + u_phone + "%' AND users LIKE '%" + cp1251::ToUtf8(name3) +
           "%' AND street LIKE '%" + cp1251::ToUtf8(street3) + "%'",
       "phones LIKE '%" + u_phone + "%' AND users LIKE '%" + cp1251::ToUtf8(name3) +
           "%' AND street LIKE '%" + cp1251::ToUtf8(street3) + "%'",
       -1, ""},
      {"no hits", "STREET LIKE '*" + nothing + "*'",
       "street LIKE '%" + cp1251::ToUtf8(nothing) + "%'",
       "street LIKE '%" + cp1251::ToUtf8(nothing) + "%'", 2, nothing},
      {"all rows", "", "", "1 = 1", -1, ""},
      // sqlite's GLOB lists take UTF-8 letters; ogrinfo has no such lists.
      {"street term, either case", "STREET LIKE '*" + ci + "*'",
       "street GLOB '*" + cp1251::ToUtf8(ci) + "*'", "", -1, ""},
  };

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
    if (q.field >= 0) {
      cs.push_back({"SSE2 scan, one core",
                    [&] { return ReferenceScan(mapped, kOffsets[q.field], kWidths[q.field], q.term); }});
    }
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
    cs.push_back({"sqlite3", Process({"sqlite3", sqlite_db, "SELECT count(*) FROM phones" +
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
    auto fresh_copy = [&] { std::ofstream(copy + "/phones.dbf", std::ios::binary) << Slurp(table); };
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
      std::printf("  %-34s %-26s %10.2f s   %9ld rows\n", "every row, one transaction",
                  "engine", convert_s, done);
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
    std::printf("  %-50s %10.2f %-3s (target %s %.2f) %s\n", what, value, unit,
                "<", limit, value < limit ? "ok" : "MISSED");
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
  std::printf("\n== the Windows programs under Wine: which tables they open; the street search ==\n");
  const std::string filter = std::string("STREET LIKE '*") + bench_text::kStreet + "*'";
  size_t at = 0;
  while (at < sizes.size()) {
    size_t comma = sizes.find(',', at);
    if (comma == std::string::npos) comma = sizes.size();
    const long rows = std::atol(sizes.substr(at, comma - at).c_str());
    at = comma + 1;
    const std::string folder = dir + "/limit-" + std::to_string(rows);
    mkdir(folder.c_str(), 0755);
    if (!Exists(folder + "/phones.dbf") &&
        RunProcess({GENCITY, "--rows", std::to_string(rows), "--seed", "2007", "--out", folder}) < 0) {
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

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each figure as it is taken
  std::vector<long> sizes;
  std::string dir = "/tmp/tarvik-bench", limit;
  std::vector<WineChild> wine_children;
  int runs = 7;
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
    } else {
      std::fprintf(stderr,
                   "usage: bench [--rows N]... [--dir DIR] [--runs R | --quick] [--wine-child EXE]... "
                   "[--limit ROWS,...]\n");
      return 2;
    }
  }
  if (sizes.empty() && limit.empty()) sizes = {1000000, 5000000};
  mkdir(dir.c_str(), 0755);
  try {
    for (long rows : sizes) Bench(dir, rows, runs, wine_children);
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
