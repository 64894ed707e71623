// Fuzz target: a real journal, damaged, beside the real table it was made
// for. The journals come from transactions on a small table, each stopped by
// a crash at a chosen step; the input picks one and says how to damage it.
// The steps are those that leave the table whole as it was before the
// transaction or as it is after it: before its first write, and from the
// commit's sync of the table on. (In between, the crash sweep of the engine
// tests checks every journal as the crash left it; here a journal made to
// read as committed, beside a table half-way, could only be a forgery.)
//
// Input: a byte that picks the transaction (its value modulo their number)
// and what lies beside what (its value divided by 16: see Scenario), a byte
// that picks the step it stops at, then any number of edits of the journal:
// flags (bit 0 cut the journal after the edit, bit 1 insert instead of
// overwrite, bit 2 xor instead of overwrite), the offset (2 bytes, from the
// journal's end when bit 3 is set), a length n and n bytes.
//
// An open that may write then either refuses, leaving the table and the
// journal exactly as they were, or succeeds with the journal gone and the
// table exactly as it was before the transaction or as it was after it (or,
// beside a table put back from elsewhere, as that table was: a journal that
// finds nothing of its own to undo); a read-only open writes nothing, and
// what it reads is one of those too. A journal under its temporary name goes
// and changes nothing. Anything else aborts.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/table.h"
#include "engine/testing/fault_env.h"
#include "engine/testing/mem_env.h"

namespace {

using tarvik::FaultEnv;
using tarvik::MemEnv;
using tarvik::Status;
using tarvik::Table;

const char kPath[] = "/db/phones.dbf";
const char kJournal[] = "/db/phones.dbf-journal";
const char kTempJournal[] = "/db/phones.dbf-journal-new";

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "fuzz_journal: %s\n", what);
    std::abort();
  }
}

std::string FileOf(const MemEnv& mem, const char* path) {
  std::string bytes;
  mem.GetFile(path, &bytes);
  return bytes;
}

// The table every transaction starts from: 24 rows (or rows) of two
// fields, their values counted from first.
std::string Initial(int first, int rows = 24) {
  MemEnv mem;
  mem.CreateDir("/db");
  std::vector<tarvik::FieldDesc> fields(2);
  fields[0].name = "PHONES";
  fields[0].length = 8;
  fields[1].name = "USERS";
  fields[1].length = 14;
  std::unique_ptr<Table> t;
  Check(Table::Create(&mem, kPath, fields, &t).ok(), "create");
  Check(t->Begin().ok(), "begin");
  for (int i = 0; i < rows; ++i) {
    std::string rec = " " + std::to_string(first + i);
    rec.resize(t->record_length(), static_cast<char>('a' + i));
    uint32_t index;
    Check(t->AppendRecord(rec, &index).ok(), "append");
  }
  Check(t->Commit().ok(), "commit");
  t.reset();
  return FileOf(mem, kPath);
}

// What the transactions write: rows of one letter, in capitals, or in small
// letters over the other table (another table's edits write other values).
bool g_small_letters = false;
std::string Row(const Table& t, char c) {
  return " " + std::string(t.record_length() - 1, g_small_letters ? static_cast<char>(c + 32) : c);
}

// The transactions: writes, then Commit.
const std::function<void(Table*)> kTransactions[] = {
    // One edit of its own.
    [](Table* t) { (void)t->WriteRecord(5, Row(*t, 'E')); },
    // Edits far apart, a deletion and additions in one transaction.
    [](Table* t) {
      (void)t->Begin();
      (void)t->WriteRecord(20, Row(*t, 'F'));
      (void)t->WriteRecord(2, Row(*t, 'G'));
      (void)t->DeleteRecord(11);
      uint32_t index;
      (void)t->AppendRecord(Row(*t, 'H'), &index);
      (void)t->AppendRecord(Row(*t, 'I'), &index);
      (void)t->Commit();
    },
    // Only additions.
    [](Table* t) {
      (void)t->Begin();
      uint32_t index;
      for (int i = 0; i < 3; ++i) (void)t->AppendRecord(Row(*t, 'J'), &index);
      (void)t->Commit();
    },
};
constexpr size_t kTransactionCount = sizeof kTransactions / sizeof kTransactions[0];

struct Fixture {
  std::string before, after;
  // For each step of the transaction: the table and the journal a crash
  // there leaves (only the steps that leave a journal).
  std::vector<std::pair<std::string, std::string>> crashes;
};

// What lies beside what.
enum Scenario {
  kOwn,           // the crash's journal beside the crash's table
  kBackup,        // a table put back from a backup over the crashed file
  kOlderJournal,  // another crash's journal of the same file put back
  kOtherTable,    // the journal of another table's crash
  kForgedMark,    // the commit mark written over the crash's journal
  kTemporary,     // the journal still under its temporary name
  kScenarios
};

void Run(MemEnv* mem, const std::string& initial, size_t which, int crash_step) {
  mem->PutFile(kPath, initial);  // the same identity in every MemEnv alike
  FaultEnv env(mem);
  std::unique_ptr<Table> t;
  Check(Table::Open(&env, kPath, true, &t).ok(), "open the initial table");
  if (crash_step > 0) env.ArmCrash(crash_step, 0);
  kTransactions[which](t.get());
  if (crash_step > 0) {
    // What the process leaves at its death: the destructor's rollback must
    // not reach the files.
    Check(env.crashed(), "the crash step was reached");
  }
  t.reset();
}

// The fixtures of every transaction over the table Initial(first).
std::vector<Fixture> MakeFixtures(int first) {
  {
    const std::string initial = Initial(first);
    std::vector<Fixture> out;
    for (size_t which = 0; which < kTransactionCount; ++which) {
      Fixture f;
      f.before = initial;
      MemEnv clean;
      clean.CreateDir("/db");
      // Another table is another file: another identity.
      if (first != 1000) clean.PutFile("/db/first", "");
      FaultEnv counter(&clean);
      {
        clean.PutFile(kPath, initial);
        std::unique_ptr<Table> t;
        Check(Table::Open(&counter, kPath, true, &t).ok(), "open");
        counter.Disarm();
        kTransactions[which](t.get());
      }
      f.after = FileOf(clean, kPath);
      Check(f.after != f.before, "the transaction changes the table");
      const int steps = counter.steps();
      for (int step = 1; step <= steps; ++step) {
        MemEnv mem;
        mem.CreateDir("/db");
        if (first != 1000) mem.PutFile("/db/first", "");
        Run(&mem, initial, which, step);
        if (!mem.Exists(kJournal)) continue;
        const std::string table = FileOf(mem, kPath);
        if (table != f.before && table != f.after) continue;
        f.crashes.push_back({FileOf(mem, kPath), FileOf(mem, kJournal)});
      }
      Check(!f.crashes.empty(), "some crash leaves a journal");
      out.push_back(f);
    }
    return out;
  }
}

const std::vector<Fixture>& Fixtures() {
  static const std::vector<Fixture> fixtures = MakeFixtures(1000);
  return fixtures;
}

// The same transactions' crashes over another table of the same fields.
const std::vector<Fixture>& OtherTableFixtures() {
  static const std::vector<Fixture> fixtures = [] {
    g_small_letters = true;
    std::vector<Fixture> out = MakeFixtures(5000);
    g_small_letters = false;
    return out;
  }();
  return fixtures;
}

// Applies the edits that data holds to journal.
void Damage(const uint8_t* data, size_t size, std::string* journal) {
  size_t at = 0;
  while (at + 4 <= size) {
    const uint8_t flags = data[at];
    size_t offset = (size_t{data[at + 1]} << 8) | data[at + 2];
    size_t n = data[at + 3];
    at += 4;
    if (n > size - at) n = size - at;
    const std::string bytes(reinterpret_cast<const char*>(data + at), n);
    at += n;
    if (flags & 8) offset = offset > journal->size() ? 0 : journal->size() - offset;
    if (offset > journal->size()) offset = journal->size();
    if (flags & 2) {
      journal->insert(offset, bytes);
    } else {
      if (offset + n > journal->size()) journal->resize(offset + n, '\0');
      for (size_t i = 0; i < n; ++i) {
        char& c = (*journal)[offset + i];
        c = (flags & 4) ? static_cast<char>(c ^ bytes[i]) : bytes[i];
      }
    }
    if (flags & 1) journal->resize(offset + n < journal->size() ? offset + n : journal->size());
  }
}

// The rows part of a table's bytes, as an open reads them: up to the count.
std::string Visible(const Table& t) {
  const char* base = t.Record(0) - t.header().data_start;
  return std::string(base, t.header().data_start + size_t{t.record_count()} * t.record_length());
}

std::string VisiblePrefix(const std::string& bytes, const Table& t) {
  return bytes.substr(0, t.header().data_start + size_t{t.record_count()} * t.record_length());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const std::vector<Fixture>& fixtures = Fixtures();
  const size_t which = data[0] % fixtures.size();
  const Fixture& f = fixtures[which];
  const auto& crash = f.crashes[data[1] % f.crashes.size()];
  const Scenario scenario = static_cast<Scenario>((data[0] / 16) % kScenarios);
  std::string table = crash.first;
  std::string journal = crash.second;
  // Another state of the table for kBackup: another transaction's end, or
  // the table with rows added.
  switch (scenario) {
    case kBackup: {
      const Fixture& other = fixtures[(which + 1 + data[1] / 64) % fixtures.size()];
      static const std::string larger = Initial(1000, 30);
      table = data[1] & 32 ? other.after : larger;
      break;
    }
    case kOlderJournal: {
      const Fixture& other = fixtures[(which + 1 + data[1] / 64) % fixtures.size()];
      journal = other.crashes[data[1] % other.crashes.size()].second;
      break;
    }
    case kOtherTable: {
      const std::vector<Fixture>& others = OtherTableFixtures();
      const Fixture& other = others[(which + data[1] / 64) % others.size()];
      journal = other.crashes[data[1] % other.crashes.size()].second;
      break;
    }
    default:
      break;
  }
  Damage(data + 2, size - 2, &journal);
  if (scenario == kForgedMark && journal.size() >= 8) journal.replace(0, 8, "TVKJDONE");
  const char* journal_path = scenario == kTemporary ? kTempJournal : kJournal;
  if (scenario == kTemporary) table = f.before;  // such a journal never touched it

  MemEnv mem;
  mem.CreateDir("/db");
  mem.PutFile(kPath, table);  // the first file: the crashed file's identity
  mem.PutFile(journal_path, journal);
  auto fits = [&](const std::string& seen, const Table& t) {
    return seen == VisiblePrefix(f.before, t) || seen == VisiblePrefix(f.after, t) ||
           (scenario == kBackup && seen == VisiblePrefix(table, t));
  };

  {
    // Read-only: nothing written, and what it reads is one of the ends.
    std::unique_ptr<Table> t;
    Status s = Table::Open(&mem, kPath, false, &t);
    if (s.ok()) Check(fits(Visible(*t), *t), "a read-only open reads neither end");
    t.reset();
    Check(FileOf(mem, kPath) == table, "a read-only open changed the table");
    Check(mem.Exists(journal_path) && FileOf(mem, journal_path) == journal,
          "a read-only open changed the journal");
  }

  std::unique_ptr<Table> t;
  Status s = Table::Open(&mem, kPath, true, &t);
  t.reset();
  const std::string now = FileOf(mem, kPath);
  if (scenario == kTemporary) {
    Check(s.ok() && !mem.Exists(journal_path) && now == table,
          "a journal under its temporary name was not only removed");
    return 0;
  }
  if (s.ok()) {
    Check(!mem.Exists(kJournal), "an open that succeeded left the journal");
    Check(now == f.before || now == f.after || (scenario == kBackup && now == table),
          "a restore left the table neither as it was before nor as it was after");
  } else {
    Check(mem.Exists(kJournal), "an open deleted the journal and then refused the table");
    Check(FileOf(mem, kJournal) == journal, "a refused open changed the journal");
    Check(now == table, "a refused open changed the table");
  }
  return 0;
}
