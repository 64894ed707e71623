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
// and changes nothing. Over a table put back from elsewhere that holds, where
// it differs from the crash's table, a byte the journal neither found nor
// wrote there nor holds open, nothing is restored: it is refused or left as
// it is. Anything else aborts.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/src/journal.h"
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

// A transaction over every row of a table of kLongRows, in order: its
// journal opens a window three times, and closes each as it moves on.
constexpr int kLongRows = 3200;
void LongTransaction(Table* t) {
  (void)t->Begin();
  for (uint32_t i = 0; i < kLongRows; ++i) (void)t->WriteRecord(i, Row(*t, 'K'));
  (void)t->Commit();
}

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
  // A backup of the table before the long transaction, one row edited in
  // it, put back over the file that the transaction crashed at any step.
  kEditedBackup,
  kScenarios
};

void Run(MemEnv* mem, const std::string& initial, const std::function<void(Table*)>& transaction,
         int crash_step) {
  mem->PutFile(kPath, initial);  // the same identity in every MemEnv alike
  FaultEnv env(mem);
  std::unique_ptr<Table> t;
  Check(Table::Open(&env, kPath, true, &t).ok(), "open the initial table");
  if (crash_step > 0) env.ArmCrash(crash_step, 0);
  transaction(t.get());
  if (crash_step > 0) {
    // What the process leaves at its death: the destructor's rollback must
    // not reach the files.
    Check(env.crashed(), "the crash step was reached");
  }
  t.reset();
}

// The fixture of a transaction over the table initial; with every_step,
// also crashes that leave the table half-way.
Fixture MakeFixture(int first, const std::string& initial,
                    const std::function<void(Table*)>& transaction, bool every_step = false) {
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
    transaction(t.get());
  }
  f.after = FileOf(clean, kPath);
  Check(f.after != f.before, "the transaction changes the table");
  const int steps = counter.steps();
  for (int step = 1; step <= steps; ++step) {
    MemEnv mem;
    mem.CreateDir("/db");
    if (first != 1000) mem.PutFile("/db/first", "");
    Run(&mem, initial, transaction, step);
    if (!mem.Exists(kJournal)) continue;
    const std::string table = FileOf(mem, kPath);
    if (table != f.before && table != f.after) {
      // Half-way: after each of the journal's steps, and after some of the
      // table's own writes between them.
      const FaultEnv::StepRecord& r = counter.log()[static_cast<size_t>(step - 1)];
      if (!every_step || (r.path == kPath && r.kind == FaultEnv::kWriteStep && step % 97 != 0)) {
        continue;
      }
    }
    f.crashes.push_back({FileOf(mem, kPath), FileOf(mem, kJournal)});
  }
  Check(!f.crashes.empty(), "some crash leaves a journal");
  return f;
}

// The fixtures of every transaction over the table Initial(first).
std::vector<Fixture> MakeFixtures(int first) {
  const std::string initial = Initial(first);
  std::vector<Fixture> out;
  for (size_t which = 0; which < kTransactionCount; ++which) {
    out.push_back(MakeFixture(first, initial, kTransactions[which]));
  }
  return out;
}

const Fixture& LongFixture() {
  static const Fixture fixture = MakeFixture(1000, Initial(1000, kLongRows), LongTransaction, true);
  return fixture;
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
  const Scenario scenario = static_cast<Scenario>((data[0] / 16) % kScenarios);
  const Fixture& f = scenario == kEditedBackup ? LongFixture() : fixtures[which];
  const auto& crash = f.crashes[data[1] % f.crashes.size()];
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
    case kEditedBackup: {
      // Rows spread over the windows, by the second byte and the first.
      const size_t record = 1 + 8 + 14;  // Initial's rows
      const size_t row = (data[1] * 13u + data[0] % 16u * 211u) % kLongRows;
      // The end mark follows the last row.
      const size_t at = f.before.size() - 1 - (kLongRows - row) * record;
      table = f.before;
      table.replace(at + 1, record - 1, record - 1, 'Q');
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
  const bool backup = scenario == kBackup || scenario == kEditedBackup;
  auto fits = [&](const std::string& seen, const Table& t) {
    return seen == VisiblePrefix(f.before, t) || seen == VisiblePrefix(f.after, t) ||
           (backup && seen == VisiblePrefix(table, t));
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
    Check(now == f.before || now == f.after || (backup && now == table),
          "a restore left the table neither as it was before nor as it was after");
    if (backup && now != table) {
      // Where the table put back differs from the crash's, it must hold a
      // byte the journal found or wrote there, or one in a range it still
      // holds open (or 0 past the old end, or anything in the header's
      // date and count); if not, the journal was not made for it.
      tarvik::JournalContents c;
      Check(
          tarvik::DecodeJournal(journal.data(), journal.size(), &c) == tarvik::JournalState::kOpen,
          "a journal with nothing to put back changed the table");
      auto holds = [&](const std::vector<tarvik::JournalRegion>& records, size_t i) {
        for (const tarvik::JournalRegion& r : records) {
          if (r.offset <= i && i - r.offset < r.len && r.bytes[i - r.offset] == table[i])
            return true;
        }
        return false;
      };
      bool foreign = false;
      for (size_t i = 0; i < table.size() && !foreign; ++i) {
        if (i < crash.first.size() && table[i] == crash.first[i]) continue;
        bool open = false;
        for (const auto& r : c.still_open) open = open || (r.first <= i && i < r.second);
        // The header's date and count (bytes 1 to 7) may hold anything.
        const bool header = i < c.header.size() && (table[i] == c.header[i] || (i >= 1 && i <= 7));
        foreign = !open && !header && !holds(c.regions, i) && !holds(c.written, i) &&
                  !(i >= c.table_size && table[i] == 0);
      }
      Check(!foreign, "a journal was applied over a table that holds bytes it never had");
    }
  } else {
    Check(mem.Exists(kJournal), "an open deleted the journal and then refused the table");
    Check(FileOf(mem, kJournal) == journal, "a refused open changed the journal");
    Check(now == table, "a refused open changed the table");
  }
  return 0;
}
