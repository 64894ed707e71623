// What a transaction costs on disk, through the facade: one edit, a thousand
// edits, and a whole-table conversion, each in one transaction, on a table of
// city rows made in a folder given on the command line. Built against any
// version of the engine with this facade, so that two versions can be run
// side by side (farm-bench, or one after the other in one script).
//
//   journal_bench FOLDER ROWS RUNS     prints the median of RUNS transactions
//                                      of 1 and of 1000 edits, in ms, and the
//                                      journal's size during a 1-edit one
//   journal_bench FOLDER ROWS convert  one transaction over every row, in s,
//                                      and the largest the journal grew
//
// The folder's phones.dbf is made anew (ROWS rows) and left there.

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/dao.h"

namespace {

using Clock = std::chrono::steady_clock;

void Put(std::string* out, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) *out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A FoxPro table of the directory's five text fields, rows numbered.
void MakeTable(const std::string& path, long rows) {
  const struct {
    const char* name;
    int len;
  } fields[] = {{"PHONES", 8}, {"USERS", 14}, {"STREET", 30}, {"HOUSE", 7}, {"ROOM", 6}};
  int record = 1;
  for (const auto& f : fields) record += f.len;
  std::string h;
  h += '\x03';
  h += static_cast<char>(124);
  h += '\x01';
  h += '\x01';
  Put(&h, static_cast<uint64_t>(rows), 4);
  Put(&h, 32 + 32 * 5 + 1, 2);
  Put(&h, static_cast<uint64_t>(record), 2);
  h.append(20, '\0');
  int offset = 1;
  for (const auto& f : fields) {
    std::string name(f.name);
    name.resize(11, '\0');
    h += name;
    h += 'C';
    Put(&h, static_cast<uint64_t>(offset), 4);
    h += static_cast<char>(f.len);
    h.append(15, '\0');
    offset += f.len;
  }
  h += '\x0D';
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << h;
  std::string row;
  for (long i = 0; i < rows; ++i) {
    row.assign(1, ' ');
    for (const auto& f : fields) {
      std::string v = std::string(f.name).substr(0, 1) + std::to_string(i);
      v.resize(static_cast<size_t>(f.len), ' ');
      row += v.substr(0, static_cast<size_t>(f.len));
    }
    out << row;
  }
  out << '\x1A';
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

long FileSize(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s FOLDER ROWS RUNS|convert\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  const long rows = std::atol(argv[2]);
  const std::string table = folder + "/phones.dbf";
  MakeTable(table, rows);
  try {
    CDaoDatabase db;
    db.Open(folder.c_str(), true, false, "FoxPro 2.6;");
    CDaoRecordset set(&db);
    set.Open(dbOpenDynaset, "SELECT * FROM PHONES");
    long n = 0;
    auto edits = [&](long count, long at) {
      set.MoveFirst();
      set.Move(at);
      for (long i = 0; i < count && !set.IsEOF(); ++i, set.MoveNext()) {
        set.Edit();
        set.SetFieldValue("ROOM", std::to_string(++n % 1000).c_str());
        set.Update();
      }
    };
    if (std::string(argv[3]) == "convert") {
      // The journal's size, looked at every few milliseconds until the
      // commit has removed it.
      std::atomic<bool> done{false};
      long peak = 0;
      std::thread watch([&] {
        while (!done) {
          peak = std::max(peak, FileSize(table + "-journal"));
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
      });
      const auto start = Clock::now();
      db.BeginTrans();
      edits(rows, 0);
      db.CommitTrans();
      const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
      done = true;
      watch.join();
      std::printf("conversion of %ld rows: %.2f s, journal at most %.1f MB (table %.1f MB)\n", rows,
                  seconds, peak / 1048576.0, FileSize(table) / 1048576.0);
      return 0;
    }
    const int runs = std::atoi(argv[3]);
    long journal = -1;
    for (long count : {1L, 1000L}) {
      std::vector<double> ms;
      for (int r = 0; r < runs; ++r) {
        const long at = (r * 7919L * count) % std::max(1L, rows - count);
        const auto start = Clock::now();
        db.BeginTrans();
        edits(count, at);
        if (count == 1 && r == 0) journal = FileSize(table + "-journal");
        db.CommitTrans();
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
      }
      std::printf("%ld-edit transaction: median %.2f ms of %d\n", count, Median(ms), runs);
    }
    std::printf("journal of a 1-edit transaction: %ld bytes\n", journal);
  } catch (CDaoException& e) {
    std::fprintf(stderr, "journal_bench: %s\n", e.what());
    return 1;
  }
  return 0;
}
