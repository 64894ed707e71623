// tarvik-dbfdump: prints a table's header and its live rows as UTF-8 TSV, or
// sets a refused journal aside.
//
//   tarvik-dbfdump [--unscramble] FILE.dbf
//   tarvik-dbfdump --set-journal-aside FILE.dbf
//
// Lines starting with '#' describe the header and the fields; then one line
// of field names and one line per row that is not marked deleted, in table
// order. --unscramble shows the phones and users fields in plain form. The
// file is opened read-only and held exclusively while it is read.
//
// --set-journal-aside renames the journal beside the table, one that an
// open refuses, to a name with the date and time (FILE.dbf-journal-aside-
// YYYY-MM-DD-HHMMSS), so that the table opens as it is now; it changes
// nothing else, says what it did and whether the table now opens. It does
// nothing to a table that another program holds, to a table without a
// journal, or to a journal that an open takes (that one the open puts back
// or removes itself).

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#ifdef _WIN32
#include <windows.h>
#endif

#include "data/record/record.h"
#include "engine/dao_errors.h"
#include "engine/env.h"
#include "engine/src/journal.h"
#include "engine/table.h"
#include "tools/cp1251/cp1251.h"

namespace {

// Every byte as its UTF-8 character, except that a backslash, tab, newline and carriage return
// become \\ \t \n \r, and the other control bytes and 0x98 (no character) become \xNN, so that
// any value fits one TSV cell and can be read back exactly. A text (cell false) keeps its line
// breaks and backslashes as they are.
std::string ToUtf8(const std::string& bytes, bool cell) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    const int32_t cp = cp1251::CodePoint(c);
    if (!cell && (c == '\n' || c == '\\')) {
      out += static_cast<char>(c);
    } else if (c == '\\') {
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

std::string ToUtf8Cell(const std::string& bytes) { return ToUtf8(bytes, true); }

// An engine's text (Windows-1251) for the terminal.
std::string ToUtf8Text(const std::string& bytes) { return ToUtf8(bytes, false); }

// A path as the command line gave it, for the terminal: on Windows it comes in the ANSI code
// page (Windows-1251), elsewhere in UTF-8 already.
std::string Shown(const std::string& path) {
#ifdef _WIN32
  return ToUtf8Text(path);
#else
  return path;
#endif
}

// A name beside the journal that nothing has yet: the journal's own with the
// local date and time, and a number after it should that be taken too.
std::string AsideName(tarvik::Env* env, const std::string& journal) {
  const std::time_t now = std::time(nullptr);
  char stamp[32] = "";
  if (const std::tm* t = std::localtime(&now)) {
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d-%H%M%S", t);
  }
  const std::string base = journal + "-aside-" + stamp;
  std::string name = base;
  for (int n = 2; env->Exists(name); ++n) name = base + "-" + std::to_string(n);
  return name;
}

int Refuse(const std::string& why) {
  std::fprintf(stderr, "tarvik-dbfdump: %s\n", why.c_str());
  return 1;
}

int SetJournalAside(const std::string& path) {
  tarvik::Env* env = tarvik::Env::Default();
  const std::string journal = tarvik::JournalPath(path);
  if (!env->Exists(journal)) {
    return Refuse("рядом с таблицей '" + Shown(path) + "' нет журнала '" + Shown(journal) +
                  "': откладывать нечего, ничего не изменено.");
  }
  {
    // The open that the program makes: it tells a journal it takes from one it refuses, and a
    // table that a writer holds (whose live journal this may be) from one that is free.
    std::unique_ptr<tarvik::Table> table;
    tarvik::Status s = tarvik::Table::Open(env, path, false, &table);
    if (s.ok()) {
      return Refuse("журнал '" + Shown(journal) + "' подходит к таблице '" + Shown(path) +
                    "': программа сама восстановит по нему таблицу или уберет его при открытии. "
                    "Журнал не отложен, ничего не изменено.");
    }
    if (s.code() == dao_error::kFileInUse) {
      return Refuse(ToUtf8Text(s.message()) +
                    " Закройте программу, которая держит таблицу, и повторите. Журнал не отложен, "
                    "ничего не изменено.");
    }
    if (s.code() != dao_error::kCorrupt || s.message().find(journal) == std::string::npos) {
      return Refuse(ToUtf8Text(s.message()) + " Журнал не отложен, ничего не изменено.");
    }
  }
  // The table is held while the journal moves, so that no writer opens it meanwhile.
  std::unique_ptr<tarvik::File> held;
  tarvik::Status s = env->OpenExisting(path, false, &held);
  if (!s.ok()) return Refuse(ToUtf8Text(s.message()) + " Журнал не отложен, ничего не изменено.");
  const std::string aside = AsideName(env, journal);
  if (std::rename(journal.c_str(), aside.c_str()) != 0) {
    return Refuse("не удается переименовать журнал '" + Shown(journal) + "' в '" + Shown(aside) +
                  "'. Журнал не отложен, ничего не изменено.");
  }
  s = env->SyncDir(tarvik::FolderOf(journal));
  held.reset();
  std::printf("Журнал '%s' отложен: он переименован в '%s' и остается рядом с таблицей. Больше "
              "ничего не изменено.\n",
              Shown(journal).c_str(), Shown(aside).c_str());
  if (!s.ok()) {
    std::fprintf(stderr, "tarvik-dbfdump: %s\n", ToUtf8Text(s.message()).c_str());
    return 1;
  }
  // The table as it is now may still not open: a transaction cut off by a crash, whose journal
  // was damaged, can leave rows past its count. Then the administrator hears it now, and how to
  // undo the move.
  std::unique_ptr<tarvik::Table> table;
  s = tarvik::Table::Open(env, path, false, &table);
  if (s.ok()) {
    std::printf("Таблица '%s' теперь открывается такой, какая она сейчас.\n", Shown(path).c_str());
  } else if (s.code() != dao_error::kFileInUse) {
    std::printf("Но таблица '%s' и без журнала не открывается: %s Журнал можно вернуть, "
                "переименовав его обратно в '%s', или вернуть на место копию обоих файлов.\n",
                Shown(path).c_str(), ToUtf8Text(s.message()).c_str(), Shown(journal).c_str());
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
  // Everything the tool prints is UTF-8; a console shows it so only in that code page.
  const UINT console = ::GetConsoleOutputCP();
  if (console != 0 && console != CP_UTF8 && ::SetConsoleOutputCP(CP_UTF8)) {
    static UINT restore = console;
    std::atexit([] { ::SetConsoleOutputCP(restore); });
  }
#endif
  bool unscramble = false;
  bool aside = false;
  std::string path;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--unscramble") {
      unscramble = true;
    } else if (a == "--set-journal-aside") {
      aside = true;
    } else if (path.empty() && !a.empty() && a[0] != '-') {
      path = a;
    } else {
      path.clear();
      break;
    }
  }
  if (path.empty() || (aside && unscramble)) {
    std::fprintf(stderr,
                 "usage: tarvik-dbfdump [--unscramble] FILE.dbf\n"
                 "       tarvik-dbfdump --set-journal-aside FILE.dbf\n");
    return 2;
  }
  if (aside) return SetJournalAside(path);
  std::unique_ptr<tarvik::Table> table;
  tarvik::Status s = tarvik::Table::Open(tarvik::Env::Default(), path, false, &table);
  if (!s.ok()) {
    std::fprintf(stderr, "tarvik-dbfdump: %s\n", ToUtf8Text(s.message()).c_str());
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
