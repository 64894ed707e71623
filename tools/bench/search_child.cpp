// bench_child: the engine's side of the whole-process and 32-bit figures of
// bench. Portable, so that the same source runs natively and, built for
// Windows, under Wine.
//
//   bench_child count DIR FILTER        prints the hits of one query
//   bench_child sort DIR FIELD          sorts every row by FIELD, prints the rows
//   bench_child time DIR FILTER RUNS [SORT]
//                                       prints the hits, then each query's
//                                       milliseconds in this process
//   bench_child open DIR                opens the table: prints its rows, or
//                                       the engine's text (cp1251) and fails
//
// FILTER is hex (two digits a byte), so that cp1251 bytes survive every
// command line on the way.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/dao.h"

namespace {

std::string FromHex(const char* hex) {
  std::string out;
  for (size_t i = 0; hex[i] != '\0' && hex[i + 1] != '\0'; i += 2) {
    char byte[3] = {hex[i], hex[i + 1], '\0'};
    out += static_cast<char>(std::strtoul(byte, nullptr, 16));
  }
  return out;
}

int Run(int argc, char** argv) {
  if (argc < 3) return 2;
  const std::string mode = argv[1];
  CDaoDatabase db;
  db.Open(argv[2], true, true, "FoxPro 2.6;");
  CDaoRecordset set(&db);
  if (mode == "open") {
    set.Open(dbOpenDynaset, "SELECT * FROM PHONES");
    std::printf("%ld\n", set.GetRecordCount());
    return 0;
  }
  if (argc < 4) return 2;
  if (mode == "sort") {
    set.m_strSort = argv[3];
  } else {
    set.m_strFilter = FromHex(argv[3]);
    if (argc == 6) set.m_strSort = argv[5];
  }
  set.Open(dbOpenDynaset, "SELECT * FROM PHONES");
  std::printf("%ld\n", set.GetRecordCount());
  if (mode == "time" && argc >= 5) {
    const int runs = std::atoi(argv[4]);
    for (int i = 0; i < runs; ++i) {
      auto start = std::chrono::steady_clock::now();
      set.Requery();
      double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                      .count();
      std::printf("%.3f %ld\n", ms, set.GetRecordCount());
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const CDaoException& e) {
    std::printf("error %ld: %s\n", e.m_scode, e.m_strDescription.c_str());
    return 1;
  } catch (const std::exception& e) {
    std::printf("error: %s\n", e.what());
    return 1;
  }
}
