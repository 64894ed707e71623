// dbfdump: prints a table's header and its live rows as UTF-8 TSV.
//
//   dbfdump [--unscramble] FILE.dbf
//
// Lines starting with '#' describe the header and the fields; then one line
// of field names and one line per row that is not marked deleted, in table
// order. --unscramble shows the phones and users fields in plain form. The
// file is opened read-only and held exclusively while it is read.

#include <cstdio>
#include <string>

#include "data/record/record.h"
#include "engine/env.h"
#include "engine/table.h"
#include "tools/dbfdump/cp1251.h"

int main(int argc, char** argv) {
  bool unscramble = false;
  std::string path;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--unscramble") {
      unscramble = true;
    } else if (path.empty() && !a.empty() && a[0] != '-') {
      path = a;
    } else {
      path.clear();
      break;
    }
  }
  if (path.empty()) {
    std::fprintf(stderr, "usage: dbfdump [--unscramble] FILE.dbf\n");
    return 2;
  }
  std::unique_ptr<tarvik::Table> table;
  tarvik::Status s = tarvik::Table::Open(tarvik::Env::Default(), path, false, &table);
  if (!s.ok()) {
    std::fprintf(stderr, "dbfdump: %s\n", dbfdump::ToUtf8Cell(s.message()).c_str());
    return 1;
  }
  const tarvik::DbfHeader& h = table->header();
  uint32_t deleted = 0;
  for (uint32_t i = 0; i < table->record_count(); ++i) deleted += table->IsDeleted(i);
  std::printf(
      "# version 0x%02X, updated %04d-%02d-%02d, %u rows (%u deleted), header %u bytes, "
      "record %u bytes, code page mark 0x%02X\n",
      h.version, 1900 + h.year, h.month, h.day, table->record_count(), deleted, h.data_start,
      h.record_length, h.code_page);
  for (const tarvik::FieldDesc& f : table->fields()) {
    std::printf("# field %s %c %u %u\n", dbfdump::ToUtf8Cell(f.name).c_str(), f.type, f.length,
                f.decimals);
  }
  const int phones = unscramble ? table->FindField("PHONES") : -1;
  const int users = unscramble ? table->FindField("USERS") : -1;
  std::string line;
  for (size_t i = 0; i < table->fields().size(); ++i) {
    line += (i ? "\t" : "") + dbfdump::ToUtf8Cell(table->fields()[i].name);
  }
  std::printf("%s\n", line.c_str());
  for (uint32_t r = 0; r < table->record_count(); ++r) {
    if (table->IsDeleted(r)) continue;
    line.clear();
    for (int i = 0; i < static_cast<int>(table->fields().size()); ++i) {
      const tarvik::FieldDesc& f = table->fields()[i];
      size_t n;
      const char* p = tarvik::FieldText(table->Record(r), f, &n);
      std::string v(p, n);
      if (i == phones || i == users) UnscrambleField(v);
      if (i) line += '\t';
      line += dbfdump::ToUtf8Cell(v);
    }
    if (std::fputs(line.c_str(), stdout) == EOF || std::fputc('\n', stdout) == EOF) {
      std::fprintf(stderr, "dbfdump: cannot write the output\n");
      return 1;
    }
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}
