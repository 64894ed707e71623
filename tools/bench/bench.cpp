// bench: the engine side by side with its peers on generated city tables.
//
//   bench [--rows N]... [--dir DIR] [--quick]
//
// For each size (default 1000000 and 5000000) it makes the table with
// gencity (once, kept in DIR, default /tmp/tarvik-bench), imports the same
// rows into sqlite, and measures, warm, best of several runs:
//   open + counting walk; a one-term LIKE search on street; a three-term
//   search (phones AND users AND street); a sort by street; random cell
//   reads; 10,000 appends; the result set's memory per row;
// against ogrinfo -ro -sql and sqlite3 with the same condition, and a
// memmem scan of the file's bytes (in this process, and as a process of its
// own like the two peers). Every figure and every ratio is printed.

#include <fcntl.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "data/record/record.h"
#include "engine/dao.h"
#include "tools/cp1251/cp1251.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Keeps the cell reads from being optimised away.
volatile size_t g_sink;

double Seconds(const std::function<void()>& fn) {
  auto start = Clock::now();
  fn();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double Best(int runs, const std::function<void()>& fn) {
  double best = 1e30;
  for (int i = 0; i < runs; ++i) best = std::min(best, Seconds(fn));
  return best;
}

// Runs argv as a process of its own, output to out_path (or /dev/null);
// returns its wall time, or -1 when it failed.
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

double BestProcess(int runs, const std::vector<std::string>& args, const std::string& out_path) {
  double best = 1e30;
  for (int i = 0; i < runs; ++i) {
    double t = RunProcess(args, out_path);
    if (t < 0) return -1;
    best = std::min(best, t);
  }
  return best;
}

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// Small blocks and the large ones malloc maps on its own.
size_t HeapInUse() {
  struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

std::string Scrambled(std::string plain) {
  ScrambleField(plain);
  return plain;
}

// The engine's own terms (cp1251, stored form for phones and users).
struct Terms {
  std::string street = "\xCB\xC5\xCD\xC8\xCD\xC0";  // ЛЕНИНА
  std::string phone = Scrambled("25");
  std::string name = Scrambled("\xC8\xC2\xC0\xCD");  // ИВАН
};

// Counts memmem hits of term over the file's bytes, one per record at most
// being impossible to know here: this is the raw bound, the bytes read once.
long MemmemScan(const std::string& path, const std::string& term) {
  int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) return -1;
  struct stat st;
  fstat(fd, &st);
  const char* p = static_cast<const char*>(
      mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_SHARED, fd, 0));
  long hits = 0;
  const char* at = p;
  const char* end = p + st.st_size;
  while (at < end) {
    const char* hit = static_cast<const char*>(
        memmem(at, static_cast<size_t>(end - at), term.data(), term.size()));
    if (hit == nullptr) break;
    ++hits;
    at = hit + term.size();
  }
  munmap(const_cast<char*>(p), static_cast<size_t>(st.st_size));
  close(fd);
  return hits;
}

long CountWalk(CDaoRecordset& set) {
  long n = 0;
  if (set.GetRecordCount() == 0) return 0;
  for (set.MoveFirst(); !set.IsEOF(); set.MoveNext()) ++n;
  return n;
}

void Line(const char* what, double seconds, const char* unit = "ms") {
  double v = std::strcmp(unit, "us") == 0
                 ? seconds * 1e6
                 : (std::strcmp(unit, "ns") == 0 ? seconds * 1e9 : seconds * 1e3);
  std::printf("  %-44s %12.3f %s\n", what, v, unit);
}

void Ratio(const char* what, double a, double b, const char* target) {
  if (a < 0 || b < 0) {
    std::printf("  %-44s %12s   (%s)\n", what, "n/a", target);
    return;
  }
  std::printf("  %-44s %12.2fx  (%s)\n", what, a / b, target);
}

std::string ReadFirstNumber(const std::string& path) {
  std::string s = Slurp(path);
  size_t eq = s.find(" = ");
  std::string tail = eq == std::string::npos ? s : s.substr(eq + 3);
  size_t b = tail.find_first_of("0123456789");
  if (b == std::string::npos) return "?";
  size_t e = tail.find_first_not_of("0123456789", b);
  return tail.substr(b, e - b);
}

void Bench(const std::string& dir, long rows, bool quick) {
  std::printf("\n== %ld rows ==\n", rows);
  std::string folder = dir + "/" + std::to_string(rows);
  mkdir(folder.c_str(), 0755);
  std::string table = folder + "/phones.dbf";
  if (!Exists(table)) {
    if (RunProcess({GENCITY, "--rows", std::to_string(rows), "--seed", "2007", "--out", folder}) <
        0) {
      std::fprintf(stderr, "bench: gencity failed\n");
      std::exit(1);
    }
  }
  std::string sqlite_db = folder + "/phones.sqlite";
  if (!Exists(sqlite_db)) {
    // The same rows, as UTF-8 text (the form both peers compare in).
    std::string tsv = folder + "/phones.tsv";
    {
      CDaoDatabase db;
      db.Open(folder.c_str(), true, true, "FoxPro 2.6;");
      CDaoRecordset set(&db);
      set.Open(dbOpenDynaset, "SELECT * FROM PHONES");
      std::ofstream out(tsv, std::ios::binary);
      out << "phones\tusers\tstreet\thouse\troom\n";
      for (set.MoveFirst(); !set.IsEOF(); set.MoveNext()) {
        const char* names[] = {"phones", "users", "street", "house", "room"};
        for (int i = 0; i < 5; ++i)
          out << (i ? "\t" : "") << cp1251::ToUtf8(set.GetFieldValue(names[i]).text);
        out << '\n';
      }
    }
    std::string tmp = sqlite_db + ".tmp";
    std::remove(tmp.c_str());
    if (RunProcess({"sqlite3", tmp, "-cmd", ".mode tabs", ".import '" + tsv + "' phones"}) < 0 ||
        std::rename(tmp.c_str(), sqlite_db.c_str()) != 0) {
      std::fprintf(stderr, "bench: the sqlite import failed\n");
      std::exit(1);
    }
    std::remove(tsv.c_str());
  }
  Terms t;
  const std::string one = "STREET LIKE '*" + t.street + "*'";
  const std::string three = "PHONES LIKE '*" + t.phone + "*' AND USERS LIKE '*" + t.name +
                            "*' AND STREET LIKE '*" + t.street + "*'";
  const std::string u_street = cp1251::ToUtf8(t.street), u_phone = cp1251::ToUtf8(t.phone),
                    u_name = cp1251::ToUtf8(t.name);
  const std::string where1 = "street LIKE '%" + u_street + "%'";
  const std::string where3 = "phones LIKE '%" + u_phone + "%' AND users LIKE '%" + u_name +
                             "%' AND street LIKE '%" + u_street + "%'";
  const int runs = quick ? 1 : 5, peer_runs = quick ? 1 : 3;
  Slurp(table);  // warm the page cache

  CDaoDatabase db;
  db.Open(folder.c_str(), true, false, "FoxPro 2.6;");
  CDaoRecordset set(&db);
  long all = 0, hits1 = 0, hits3 = 0;
  double open_walk = Best(runs, [&] {
    if (set.IsOpen()) set.Close();
    set.m_strFilter.clear();
    set.m_strSort.clear();
    size_t before = HeapInUse();
    set.Open(dbOpenDynaset, "SELECT * FROM PHONES");
    (void)before;
    all = CountWalk(set);
  });
  set.Close();
  size_t heap0 = HeapInUse();
  set.Open(dbOpenDynaset, "SELECT * FROM PHONES");
  double bytes_per_row = static_cast<double>(HeapInUse() - heap0) / static_cast<double>(all);

  set.m_strFilter = one;
  double search1 = Best(runs, [&] {
    set.Requery();
    hits1 = CountWalk(set);
  });
  set.m_strFilter = three;
  double search3 = Best(runs, [&] {
    set.Requery();
    hits3 = CountWalk(set);
  });
  set.m_strFilter.clear();
  set.m_strSort = "[street]";
  double sort = Best(runs, [&] { set.Requery(); });
  double bytes_per_row_sorted = static_cast<double>(HeapInUse() - heap0) / static_cast<double>(all);
  set.m_strSort.clear();
  set.Requery();

  std::mt19937 rng(1);
  const int reads = 200000;
  std::vector<long> where(reads);
  std::uniform_int_distribution<long> any(0, all - 1);
  for (long& n : where) n = any(rng);
  size_t sink = 0;
  double cell = Best(runs,
                     [&] {
                       for (long n : where) {
                         set.MoveFirst();
                         set.Move(n);
                         sink += set.GetFieldValue("street").text.size();
                       }
                     }) /
                reads;
  double cell_end = Best(runs,
                         [&] {
                           for (int i = 0; i < reads; ++i) {
                             set.MoveFirst();
                             set.Move(all - 1 - (i % 1000));
                             sink += set.GetFieldValue("street").text.size();
                           }
                         }) /
                    reads;
  set.Close();
  db.Close();

  // 10,000 appends on a copy, so that the table stays as generated.
  std::string copy_dir = folder + "/append";
  mkdir(copy_dir.c_str(), 0755);
  { std::ofstream(copy_dir + "/phones.dbf", std::ios::binary) << Slurp(table); }
  double append;
  {
    CDaoDatabase adb;
    adb.Open(copy_dir.c_str(), true, false, "FoxPro 2.6;");
    CDaoRecordset aset(&adb);
    aset.Open(dbOpenDynaset, "SELECT * FROM PHONES");
    std::string phone = Scrambled("2500000"),
                name = Scrambled("\xC8\xC2\xC0\xCD\xCE\xC2 \xC8.\xC8.");
    append = Seconds([&] {
      for (int i = 0; i < 10000; ++i) {
        aset.AddNew();
        aset.SetFieldValue("phones", phone.c_str());
        aset.SetFieldValue("users", name.c_str());
        aset.SetFieldValue("street", t.street.c_str());
        aset.SetFieldValue("house", "1");
        aset.SetFieldValue("room", std::to_string(i % 100).c_str());
        aset.Update();
      }
    });
  }
  std::remove((copy_dir + "/phones.dbf").c_str());
  rmdir(copy_dir.c_str());

  long raw_hits = 0;
  double raw = Best(runs, [&] { raw_hits = MemmemScan(table, t.street); });
  std::string self = "/proc/self/exe";
  char exe[4096];
  ssize_t n = readlink(self.c_str(), exe, sizeof exe - 1);
  exe[n > 0 ? n : 0] = 0;
  double raw_proc = BestProcess(peer_runs, {exe, "--memmem", table, t.street}, "/dev/null");
  double engine_proc = BestProcess(peer_runs, {exe, "--search", folder, one}, "/dev/null");

  std::string out = folder + "/peer.out";
  double ogr1 = BestProcess(
      peer_runs,
      {"ogrinfo", "-ro", "-q", "-sql", "SELECT COUNT(*) FROM phones WHERE " + where1, table}, out);
  std::string ogr1_count = ReadFirstNumber(out);
  double ogr3 = BestProcess(
      peer_runs,
      {"ogrinfo", "-ro", "-q", "-sql", "SELECT COUNT(*) FROM phones WHERE " + where3, table}, out);
  std::string ogr3_count = ReadFirstNumber(out);
  double sql1 = BestProcess(
      peer_runs, {"sqlite3", sqlite_db, "SELECT count(*) FROM phones WHERE " + where1}, out);
  std::string sql1_count = ReadFirstNumber(out);
  double sql3 = BestProcess(
      peer_runs, {"sqlite3", sqlite_db, "SELECT count(*) FROM phones WHERE " + where3}, out);
  std::string sql3_count = ReadFirstNumber(out);
  double sql_sort = BestProcess(
      peer_runs,
      {"sqlite3", sqlite_db, "SELECT count(*) FROM (SELECT rowid FROM phones ORDER BY street)"},
      out);
  std::remove(out.c_str());

  std::printf("  rows %ld; one-term hits: engine %ld, ogrinfo %s, sqlite %s, memmem %ld\n", all,
              hits1, ogr1_count.c_str(), sql1_count.c_str(), raw_hits);
  std::printf("  three-term hits: engine %ld, ogrinfo %s, sqlite %s\n", hits3, ogr3_count.c_str(),
              sql3_count.c_str());
  Line("open + counting walk", open_walk);
  Line("search, one LIKE term (street)", search1);
  Line("search, three terms", search3);
  Line("sort by street", sort);
  Line("cell read, random n (MoveFirst+Move+Get)", cell, "ns");
  Line("cell read, n near the end", cell_end, "ns");
  Line("10,000 appends (each flushed)", append);
  std::printf("  %-44s %12.2f bytes (after sort %.2f)\n", "result set memory per row",
              bytes_per_row, bytes_per_row_sorted);
  Line("memmem scan of the file, in process", raw);
  Line("memmem scan, whole process", raw_proc);
  Line("engine search, whole process", engine_proc);
  Line("ogrinfo -sql, one term", ogr1);
  Line("ogrinfo -sql, three terms", ogr3);
  Line("sqlite3, one term", sql1);
  Line("sqlite3, three terms", sql3);
  Line("sqlite3, ORDER BY street", sql_sort);
  Ratio("search / memmem (in process)", search1, raw, "target <= 2");
  Ratio("search / memmem (whole process)", engine_proc, raw_proc, "target <= 2");
  Ratio("ogrinfo / search, one term", ogr1, search1, "target >= 10");
  Ratio("ogrinfo / search, three terms", ogr3, search3, "target >= 10");
  Ratio("ogrinfo / engine, whole process", ogr1, engine_proc, "target >= 10");
  Ratio("sqlite3 / search, one term", sql1, search1, "target >= 3");
  Ratio("sqlite3 / search, three terms", sql3, search3, "target >= 3");
  Ratio("sqlite3 / engine, whole process", sql1, engine_proc, "target >= 3");
  Ratio("sqlite3 ORDER BY / sort", sql_sort, sort, "for reference");
  if (rows == 1000000) {
    std::printf("  %-44s %12s   (target < 500 ms at 1M rows)\n", "sort",
                sort < 0.5 ? "ok" : "SLOW");
  }
  if (rows == 5000000) {
    std::printf("  %-44s %12s   (target < 1 us at 5M rows)\n", "cell read",
                cell < 1e-6 ? "ok" : "SLOW");
  }
  std::printf("  %-44s %12s   (target <= 8)\n", "memory per row",
              bytes_per_row <= 8 && bytes_per_row_sorted <= 8 ? "ok" : "OVER");
  g_sink = sink;
}

}  // namespace

int main(int argc, char** argv) {
  // Child modes, timed from outside as whole processes.
  if (argc == 4 && std::strcmp(argv[1], "--memmem") == 0) {
    return MemmemScan(argv[2], argv[3]) >= 0 ? 0 : 1;
  }
  if (argc == 4 && std::strcmp(argv[1], "--search") == 0) {
    CDaoDatabase db;
    db.Open(argv[2], true, true, "FoxPro 2.6;");
    CDaoRecordset set(&db);
    set.m_strFilter = argv[3];
    set.Open(dbOpenDynaset, "SELECT * FROM PHONES");
    std::printf("%ld\n", CountWalk(set));
    return 0;
  }
  std::vector<long> sizes;
  std::string dir = "/tmp/tarvik-bench";
  bool quick = false;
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
      quick = true;
    } else {
      std::fprintf(stderr, "usage: bench [--rows N]... [--dir DIR] [--quick]\n");
      return 2;
    }
  }
  if (sizes.empty()) sizes = {1000000, 5000000};
  mkdir(dir.c_str(), 0755);
  try {
    for (long rows : sizes) Bench(dir, rows, quick);
  } catch (const CDaoException& e) {
    std::fprintf(stderr, "bench: %s\n", cp1251::ToUtf8(e.m_strDescription).c_str());
    return 1;
  }
  return 0;
}
