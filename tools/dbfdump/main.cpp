// tarvik-dbfdump: prints a table's header and its live rows as UTF-8 TSV.
//
//   tarvik-dbfdump [--unscramble] FILE.dbf
//
// Lines starting with '#' describe the header and the fields; then one line
// of field names and one line per row that is not marked deleted, in table
// order. --unscramble shows the phones and users fields in plain form. The
// file is opened read-only and held exclusively while it is read.

#include <cstdint>
#include <cstdio>
#include <string>

#include "data/record/record.h"
#include "engine/env.h"
#include "engine/table.h"
#include "tools/cp1251/cp1251.h"

namespace {

// Every byte as its UTF-8 character, except that a backslash, tab, newline and carriage return
// become \\ \t \n \r, and the other control bytes and 0x98 (no character) become \xNN, so that
// any value fits one TSV cell and can be read back exactly.
std::string ToUtf8Cell(const std::string& bytes) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    const int32_t cp = cp1251::CodePoint(c);
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c < 0x20 || c == 0x7F || cp < 0) {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      cp1251::AppendUtf8(static_cast<uint32_t>(cp), &out);
    }
  }
  return out;
}

}  // namespace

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
    std::fprintf(stderr, "usage: tarvik-dbfdump [--unscramble] FILE.dbf\n");
    return 2;
  }
  std::unique_ptr<tarvik::Table> table;
  tarvik::Status s = tarvik::Table::Open(tarvik::Env::Default(), path, false, &table);
  if (!s.ok()) {
    std::fprintf(stderr, "tarvik-dbfdump: %s\n", ToUtf8Cell(s.message()).c_str());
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
    std::printf("# field %s %c %u %u\n", ToUtf8Cell(f.name).c_str(), f.type, f.length,
                f.decimals);
  }
  const int phones = unscramble ? table->FindField("PHONES") : -1;
  const int users = unscramble ? table->FindField("USERS") : -1;
  std::string line;
  for (size_t i = 0; i < table->fields().size(); ++i) {
    line += (i ? "\t" : "") + ToUtf8Cell(table->fields()[i].name);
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
      line += ToUtf8Cell(v);
    }
    if (std::fputs(line.c_str(), stdout) == EOF || std::fputc('\n', stdout) == EOF) {
      std::fprintf(stderr, "tarvik-dbfdump: cannot write the output\n");
      return 1;
    }
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}
