// What an open does with a journal beside a table: it puts back a journal
// that belongs to the table, is whole where it was relied on and finds in
// the table only bytes the transaction found there or wrote; it refuses one
// made for another file or table, or for another state of this one, one
// damaged where it was relied on, and one whose restore would leave a table
// that does not open, leaving both files as they are and naming them. A torn
// tail is where a journal cut off by a crash ends; a journal under its
// temporary name never touched the table.

#include "engine/src/journal.h"

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "engine/dao_errors.h"
#include "engine/table.h"
#include "engine/testing/fault_env.h"
#include "engine/testing/mem_env.h"
#include "tests/engine/test_util.h"

namespace tarvik {
namespace {

const char kTable[] = "/db/phones.dbf";

std::string FileOf(const MemEnv& mem, const std::string& path) {
  std::string bytes;
  EXPECT_TRUE(mem.GetFile(path, &bytes)) << path;
  return bytes;
}

std::vector<std::vector<std::string>> Rows(int n, const std::string& tag) {
  std::vector<std::vector<std::string>> rows;
  for (int i = 0; i < n; ++i) rows.push_back({std::to_string(i), tag + std::to_string(i)});
  return rows;
}

// A table and the journal of a transaction on it (two edits far apart,
// then an addition), as a crash before the commit leaves them.
struct Crash {
  std::string before;   // the table before the transaction
  std::string table;    // and as the crash left it
  std::string journal;  // beside it
};

Crash CrashedTransaction(MemEnv* mem, const std::string& path, int rows,
                         const std::vector<test::Col>& cols = {{"PHONES", 8}, {"USERS", 14}}) {
  Crash c;
  mem->PutFile(path, test::TableBytes(cols, Rows(rows, "R")));
  c.before = FileOf(*mem, path);
  std::unique_ptr<Table> t;
  Status s = Table::Open(mem, path, true, &t);
  EXPECT_TRUE(s.ok()) << s.message();
  EXPECT_TRUE(t->Begin().ok());
  for (uint32_t row : {uint32_t(rows - 2), uint32_t(1)}) {
    std::string rec(t->Record(row), t->record_length());
    rec.replace(1, 3, "NEW");
    EXPECT_TRUE(t->WriteRecord(row, rec).ok());
  }
  uint32_t index;
  EXPECT_TRUE(t->AppendRecord(std::string(t->record_length(), 'A'), &index).ok());
  c.table = FileOf(*mem, path);
  c.journal = FileOf(*mem, JournalPath(path));
  EXPECT_TRUE(t->Rollback().ok());
  EXPECT_EQ(FileOf(*mem, path), c.before);
  return c;
}

using StepPick = std::function<bool(const FaultEnv::StepRecord&)>;

// The commit's flush of the table at path: the write has reached it.
StepPick TableFlush(const std::string& path) {
  return [path](const FaultEnv::StepRecord& r) {
    return r.kind == FaultEnv::kSyncStep && r.path == path;
  };
}

// A single edit of row (a transaction of its own) whose process died at the
// first step that stop picks (by default the commit's flush of the table,
// once the write has reached it).
Crash CrashedEdit(MemEnv* mem, const std::string& path, int rows, uint32_t row,
                  const StepPick& stop_at = nullptr) {
  Crash c;
  mem->PutFile(path, test::TableBytes({{"PHONES", 8}, {"USERS", 14}}, Rows(rows, "R")));
  c.before = FileOf(*mem, path);
  const StepPick pick = stop_at ? stop_at : TableFlush(path);
  // Writes the edit, stopped at step crash (0: not at all); gives its steps.
  auto edit = [&](MemEnv* files, int crash) {
    FaultEnv env(files);
    std::unique_ptr<Table> t;
    Status s = Table::Open(&env, path, true, &t);
    EXPECT_TRUE(s.ok()) << s.message();
    std::string rec(t->Record(row), t->record_length());
    rec.replace(1, 3, "NEW");
    if (crash > 0) {
      env.ArmCrash(crash, 0);
    } else {
      env.Disarm();
    }
    EXPECT_EQ(t->WriteRecord(row, rec).ok(), crash == 0);
    return env.log();
  };
  MemEnv probe;
  probe.PutFile(path, c.before);
  const std::vector<FaultEnv::StepRecord> steps = edit(&probe, 0);
  size_t stop = 0;
  while (stop < steps.size() && !pick(steps[stop])) ++stop;
  EXPECT_LT(stop, steps.size());
  edit(mem, static_cast<int>(stop) + 1);
  c.table = FileOf(*mem, path);
  c.journal = FileOf(*mem, JournalPath(path));
  EXPECT_NE(c.table, c.before);
  return c;
}

// Opens the table (for writing, and before that read-only) and expects a
// refusal that names both files and changes neither; why is a part of the
// text.
void ExpectRefused(MemEnv* mem, const std::string& path, const std::string& why) {
  const std::string journal = JournalPath(path);
  const std::string table_bytes = FileOf(*mem, path), journal_bytes = FileOf(*mem, journal);
  for (bool writable : {false, true, true}) {
    std::unique_ptr<Table> t;
    Status s = Table::Open(mem, path, writable, &t);
    EXPECT_EQ(s.code(), dao_error::kCorrupt) << s.message();
    EXPECT_NE(s.message().find(path + "'"), std::string::npos) << s.message();
    EXPECT_NE(s.message().find(journal), std::string::npos) << s.message();
    EXPECT_NE(s.message().find(test::Cp1251(why)), std::string::npos) << s.message();
    EXPECT_NE(s.message().find(test::Cp1251("таблица и журнал оставлены как есть")),
              std::string::npos);
    EXPECT_EQ(FileOf(*mem, path), table_bytes);
    EXPECT_EQ(FileOf(*mem, journal), journal_bytes);
  }
}

// Opens the table for writing and expects it put back to before.
void ExpectRestored(MemEnv* mem, const std::string& path, const std::string& before) {
  std::unique_ptr<Table> t;
  Status s = Table::Open(mem, path, true, &t);
  ASSERT_TRUE(s.ok()) << s.message();
  t.reset();
  EXPECT_EQ(FileOf(*mem, path), before);
  EXPECT_FALSE(mem->Exists(JournalPath(path)));
}

const char kOtherFile[] = "он записан для другого файла";
const std::vector<test::Col> kTwoCols = {{"PHONES", 8}, {"USERS", 14}};

// The journal with its head as the Win32 layer (under Wine) would have
// written it for the same file, its index moved by shift.
std::string OtherLayer(const std::string& journal, uint64_t shift) {
  JournalContents c;
  EXPECT_EQ(DecodeJournal(journal.data(), journal.size(), &c), JournalState::kOpen);
  FileId wine = c.table;
  wine.layer = 'W';
  wine.volume = 0x5A000000;
  wine.index += shift;
  const size_t head = static_cast<size_t>(JournalSealOffset(c.header.size(), 0));
  return EncodeJournalHead(c.id, wine, c.table_size, c.header.data(), c.header.size())
             .substr(0, head) +
         journal.substr(head);
}

// The journal with the volume serial of its head's identity given as 0, as
// a Windows process under Wine may have been told while the prefix's server
// was starting.
std::string UnknownVolume(const std::string& journal) {
  JournalContents c;
  EXPECT_EQ(DecodeJournal(journal.data(), journal.size(), &c), JournalState::kOpen);
  FileId id = c.table;
  id.volume = 0;
  const size_t head = static_cast<size_t>(JournalSealOffset(c.header.size(), 0));
  return EncodeJournalHead(c.id, id, c.table_size, c.header.data(), c.header.size())
             .substr(0, head) +
         journal.substr(head);
}

// Stages a 40-row table that never was in a transaction, with the journal
// of another table's crash (rows of cols) beside it.
std::function<std::string(MemEnv*, std::string*)> Foreign(int rows,
                                                          const std::vector<test::Col>& cols) {
  return [rows, cols](MemEnv* mem, std::string*) {
    Crash other = CrashedTransaction(mem, "/db/b.dbf", rows, cols);
    mem->PutFile(kTable, test::TableBytes(kTwoCols, Rows(40, "A")));
    mem->PutFile(JournalPath(kTable), other.journal);
    return std::string(kOtherFile);
  };
}
const char kOtherTable[] = "для таблицы с другим заголовком";
const char kOtherBytes[] = "в ней есть байты, которых не было ни до незавершенной транзакции";

// A journal is applied only to the very file it was made for, with the
// header and fields it was made with.
TEST(JournalTest, AJournalIsAppliedOnlyToItsOwnTable) {
  const struct {
    const char* name;
    // Puts a table and a journal beside it into mem; gives what the open
    // must say, or "" when it must put the table back to *before.
    std::function<std::string(MemEnv*, std::string* before)> stage;
  } cases[] = {
      {"its own journal",
       [](MemEnv* mem, std::string* before) {
         Crash c = CrashedTransaction(mem, kTable, 40);
         mem->PutFile(kTable, c.table);
         mem->PutFile(JournalPath(kTable), c.journal);
         *before = c.before;
         return "";
       }},
      {"the journal of a larger table of the same fields", Foreign(60, kTwoCols)},
      {"the journal of a smaller table of the same fields", Foreign(10, kTwoCols)},
      {"the journal of a table with other fields", Foreign(10, test::CityCols())},
      // A transaction's windows hold bytes that no record names: only this
      // very file may have them.
      {"a crash's table and journal copied to another folder",
       [](MemEnv* mem, std::string*) {
         Crash c = CrashedTransaction(mem, "/orig/phones.dbf", 40);
         mem->PutFile(kTable, c.table);
         mem->PutFile(JournalPath(kTable), c.journal);
         return kOtherFile;
       }},
      {"a single edit's table and journal copied together to another folder",
       [](MemEnv* mem, std::string* before) {
         Crash c = CrashedEdit(mem, "/orig/phones.dbf", 40, 7);
         mem->PutFile(kTable, c.table);
         mem->PutFile(JournalPath(kTable), c.journal);
         *before = c.before;
         return "";
       }},
      {"its own journal written while the volume's serial read as 0",
       [](MemEnv* mem, std::string* before) {
         Crash c = CrashedTransaction(mem, kTable, 40);
         mem->PutFile(kTable, c.table);
         mem->PutFile(JournalPath(kTable), UnknownVolume(c.journal));
         *before = c.before;
         return "";
       }},
      {"a backup of more rows put back over the file a single edit crashed",
       [](MemEnv* mem, std::string*) {
         CrashedEdit(mem, kTable, 40, 7);
         mem->PutFile(kTable, test::TableBytes(kTwoCols, Rows(60, "R")));
         return kOtherBytes;
       }},
      {"a backup of as many rows, another edit in it, over the file a single edit crashed",
       [](MemEnv* mem, std::string*) {
         Crash c = CrashedEdit(mem, kTable, 40, 7);
         std::string backup = c.before;
         backup[backup.size() - 40 * 23 + 7 * 23 + 2] = 'Q';
         mem->PutFile(kTable, backup);
         return kOtherBytes;
       }},
      {"an earlier journal put back after a later commit",
       [](MemEnv* mem, std::string*) {
         Crash c = CrashedEdit(mem, kTable, 40, 7);
         {
           // The next open puts the table back; a later edit of the row is
           // committed.
           std::unique_ptr<Table> t;
           EXPECT_TRUE(Table::Open(mem, kTable, true, &t).ok());
           std::string rec(t->Record(7), t->record_length());
           rec.replace(1, 3, "LAT");
           EXPECT_TRUE(t->WriteRecord(7, rec).ok());
         }
         mem->PutFile(JournalPath(kTable), c.journal);
         return kOtherBytes;
       }},
      {"its own journal as another file layer wrote it, with the same index",
       [](MemEnv* mem, std::string* before) {
         Crash c = CrashedTransaction(mem, kTable, 40);
         mem->PutFile(kTable, c.table);
         mem->PutFile(JournalPath(kTable), OtherLayer(c.journal, 0));
         *before = c.before;
         return "";
       }},
      {"its own journal as another file layer wrote it, with another index",
       [](MemEnv* mem, std::string*) {
         Crash c = CrashedTransaction(mem, kTable, 40);
         mem->PutFile(kTable, c.table);
         mem->PutFile(JournalPath(kTable), OtherLayer(c.journal, 1));
         return kOtherFile;
       }},
      {"its own file rewritten with other fields",
       [](MemEnv* mem, std::string*) {
         Crash c = CrashedTransaction(mem, kTable, 40);
         mem->PutFile(kTable, test::TableBytes({{"PHONES", 9}, {"USERS", 13}}, Rows(41, "A")));
         mem->PutFile(JournalPath(kTable), c.journal);
         return kOtherTable;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemEnv mem;
    std::string before;
    const std::string why = c.stage(&mem, &before);
    if (why.empty()) {
      ExpectRestored(&mem, kTable, before);
    } else {
      ExpectRefused(&mem, kTable, why);
    }
  }
}

// A transaction over every row of a table of 4000 rows passes three
// windows: a page, 64 KB, then the rest. The windows it has left are closed
// with their bytes, and so, at the commit, is the last: a backup put back
// over the crashed file that differs inside one of them is refused, wherever
// the crash stopped the transaction.
TEST(JournalTest, ATransactionsEarlierWindowsAreCheckedToo) {
  const int kRows = 4000;
  const size_t row_len = 1 + 8 + 14;
  ASSERT_GT(kRows * row_len, size_t{4096 + 65536 + 4096});
  const std::string before = test::TableBytes(kTwoCols, Rows(kRows, "R"));
  const size_t data_start = before.size() - 1 - kRows * row_len;
  // The table before the transaction, with a row edited.
  auto edited = [&](int row) {
    std::string bytes = before;
    bytes.replace(data_start + row * row_len + 1, 8, "EDITED  ");
    return bytes;
  };
  // The pass over every row, then last (a write or the commit), crashed at
  // the first step of last that stop picks, with torn bytes of a write
  // passing (the files as they are then, when stop is null).
  auto crash = [&](MemEnv* mem, const std::function<void(Table*)>& last, const StepPick& stop,
                   size_t torn) {
    auto run = [&](MemEnv* files, int step) {
      files->PutFile(kTable, before);
      FaultEnv env(files);
      std::unique_ptr<Table> t;
      EXPECT_TRUE(Table::Open(&env, kTable, true, &t).ok());
      EXPECT_TRUE(t->Begin().ok());
      for (uint32_t i = 0; i < kRows; ++i) {
        std::string rec(t->Record(i), t->record_length());
        rec.replace(9, 3, "NEW");
        EXPECT_TRUE(t->WriteRecord(i, rec).ok());
      }
      if (step > 0) {
        env.ArmCrash(step, torn);
      } else {
        env.Disarm();
      }
      last(t.get());
      if (step == 0 && stop == nullptr) {
        // Copied while the transaction is under way.
        mem->PutFile(kTable, FileOf(*files, kTable));
        mem->PutFile(JournalPath(kTable), FileOf(*files, JournalPath(kTable)));
      }
      return env.log();
    };
    MemEnv probe;
    const std::vector<FaultEnv::StepRecord> steps = run(&probe, 0);
    if (stop == nullptr) return;
    size_t at = 0;
    while (at < steps.size() && !stop(steps[at])) ++at;
    ASSERT_LT(at, steps.size());
    run(mem, static_cast<int>(at) + 1);
  };
  auto nothing = [](Table*) {};
  // Row 10 again, back in the first window, closed by now.
  auto rewrite = [](Table* t) {
    (void)t->WriteRecord(10, " " + std::string(t->record_length() - 1, 'W'));
  };
  auto commit = [](Table* t) { (void)t->Commit(); };
  const StepPick table_write = [](const FaultEnv::StepRecord& r) {
    return r.kind == FaultEnv::kWriteStep && r.path == kTable;
  };
  const struct {
    const char* name;
    std::function<void(Table*)> last;
    StepPick stop;
    size_t torn;
    int backup_row;  // -1: the crash's own table
  } cases[] = {
      {"its own files, copied during the pass", nothing, nullptr, 0, -1},
      {"a backup edited in the first window", nothing, nullptr, 0, 50},
      {"a backup edited in the second window", nothing, nullptr, 0, 1000},
      {"its own files, a row of the first window written again, torn", rewrite, table_write, 7, -1},
      // The write opens a window again from its row on; the rows before it
      // stay closed.
      {"a backup edited before a row of the first window written again, torn", rewrite, table_write,
       7, 5},
      {"its own files, at the commit's flush", commit, TableFlush(kTable), 0, -1},
      {"a backup edited in the last window, at the commit's flush", commit, TableFlush(kTable), 0,
       3500},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemEnv mem;
    crash(&mem, c.last, c.stop, c.torn);
    const std::string crashed = FileOf(mem, kTable);
    ASSERT_NE(crashed, before);
    if (c.backup_row < 0) {
      ExpectRestored(&mem, kTable, before);
    } else {
      mem.PutFile(kTable, edited(c.backup_row));
      ExpectRefused(&mem, kTable, kOtherBytes);
    }
  }
}

// Each record ends with the CRC-32 of zip and PNG over what comes before
// it, as the journals of earlier builds have it, whatever its length: the
// check of a journal that a crash of an earlier build left must pass.
TEST(JournalTest, ARecordEndsWithTheCrc32OfItsBytes) {
  auto crc32 = [](const std::string& s) {
    uint32_t c = ~0u;
    for (unsigned char b : s) {
      c ^= b;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    }
    return ~c;
  };
  ASSERT_EQ(crc32("123456789"), 0xCBF43926u);
  std::string bytes;
  for (int i = 0; i < 5000; ++i) bytes += static_cast<char>((i * 131 + i / 7) & 0xFF);
  for (size_t len : {0, 1, 3, 7, 8, 9, 15, 16, 17, 100, 4096, 4999}) {
    SCOPED_TRACE(len);
    const std::string r =
        EncodeJournalRecord(0x1122334455667788u, 9, kJournalNew, 77, bytes.data() + (len % 5), len);
    const std::string body = r.substr(0, r.size() - 4);
    const uint32_t stored =
        static_cast<unsigned char>(r[r.size() - 4]) |
        static_cast<uint32_t>(static_cast<unsigned char>(r[r.size() - 3])) << 8 |
        static_cast<uint32_t>(static_cast<unsigned char>(r[r.size() - 2])) << 16 |
        static_cast<uint32_t>(static_cast<unsigned char>(r[r.size() - 1])) << 24;
    EXPECT_EQ(stored, crc32(body));
  }
}

// A journal whose checks all pass, but whose restore would leave a header
// that the open refuses, is refused before a byte is written.
TEST(JournalTest, ARestoreThatWouldLeaveABadHeaderWritesNothing) {
  const struct {
    const char* name;
    std::function<void(std::string* header, uint64_t* size)> spoil;
  } cases[] = {
      {"a count of more rows than its size holds", [](std::string* h, uint64_t*) { (*h)[5] = 9; }},
      {"a size that cuts rows its count keeps", [](std::string*, uint64_t* size) { *size -= 60; }},
      {"a header cut to its first 32 bytes", [](std::string* h, uint64_t*) { h->resize(32); }},
      {"a record length that its fields do not add up to",
       [](std::string* h, uint64_t*) { (*h)[10] = 1; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemEnv mem;
    Crash crash = CrashedTransaction(&mem, kTable, 40);
    mem.PutFile(kTable, crash.table);
    FileId id;
    {
      std::unique_ptr<File> f;
      ASSERT_TRUE(mem.OpenExisting(kTable, false, &f).ok());
      id = f->Id();
    }
    DbfHeader h;
    ASSERT_TRUE(
        ParseHeader(crash.before.data(), crash.before.size(), crash.before.size(), kTable, &h)
            .ok());
    std::string header = crash.before.substr(0, h.data_start);
    uint64_t size = crash.before.size();
    c.spoil(&header, &size);
    // The table's own header matches what the journal holds.
    mem.PutFile(kTable, header + crash.table.substr(header.size()));
    // Open to every byte, so that only the header can fail.
    mem.PutFile(JournalPath(kTable),
                EncodeJournalHead(77, id, size, header.data(), header.size()) +
                    EncodeJournalRecord(77, 1, kJournalOpen, 0, nullptr, 1 << 20));
    ExpectRefused(&mem, kTable, "после восстановления заголовок таблицы не был бы принят");
  }
}

// The journal of a 40-row table's crash, as read.
class CrashJournalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(DecodeJournal(crash.journal.data(), crash.journal.size(), &parsed),
              JournalState::kOpen);
  }
  MemEnv probe_;
  const Crash crash = CrashedTransaction(&probe_, kTable, 40);
  JournalContents parsed;
};

// Where each record of a journal starts, in order.
std::vector<size_t> RecordStarts(const std::string& j, const JournalContents& parsed) {
  std::vector<size_t> starts;
  size_t at = static_cast<size_t>(JournalSealOffset(parsed.header.size(), 1)) + 8;
  while (at + 33 <= j.size()) {
    starts.push_back(at);
    const size_t len = j[at + 16] == kJournalOpen
                           ? 0
                           : static_cast<unsigned char>(j[at + 25]) |
                                 static_cast<size_t>(static_cast<unsigned char>(j[at + 26])) << 8;
    at += 29 + len + 4;
  }
  return starts;
}

// The journal of a crash, damaged in its many ways, and torn the ways a
// crash tears it.
TEST_F(CrashJournalTest, AJournalDamagedWhereItWasReliedOnIsRefused) {
  const std::string& j = crash.journal;
  const std::vector<size_t> starts = RecordStarts(j, parsed);
  ASSERT_EQ(starts.size(), parsed.regions.size() + parsed.written.size() + parsed.open.size());
  ASSERT_GE(starts.size(), 3u);
  const uint32_t next = static_cast<uint32_t>(starts.size()) + 1;
  const size_t seal0 = static_cast<size_t>(JournalSealOffset(parsed.header.size(), 0));
  const size_t seal1 = static_cast<size_t>(JournalSealOffset(parsed.header.size(), 1));
  auto flip = [](std::string s, size_t at) {
    s[at] = static_cast<char>(s[at] ^ 0x10);
    return s;
  };
  // Records past the seals' count that change nothing the restore does.
  const std::string extra1 =
      EncodeJournalRecord(parsed.id, next, kJournalNew, 0, crash.before.data() + 100, 40);
  const std::string extra2 =
      EncodeJournalRecord(parsed.id, next + 1, kJournalNew, 0, crash.before.data() + 200, 40);
  // The seal written last counts every record; the other one fewer.
  auto count = [&](size_t at) { return static_cast<unsigned char>(j[at]); };
  ASSERT_NE(count(seal0), count(seal1));
  const size_t last_seal = count(seal0) > count(seal1) ? seal0 : seal1;
  const size_t older_seal = last_seal == seal0 ? seal1 : seal0;
  {
    JournalContents probe;
    ASSERT_EQ(DecodeJournal(j.data(), j.size(), &probe), JournalState::kOpen);
    const std::string torn = flip(j, older_seal + 1);
    ASSERT_EQ(DecodeJournal(torn.data(), torn.size(), &probe), JournalState::kDamaged)
        << "the seal written last is the one at " << last_seal;
  }
  const char* kDamaged = "журнал поврежден";
  const char* kFormer = "журнал записан в более раннем формате журнала";
  const struct {
    const char* name;
    std::string journal;
    const char* why;  // nullptr: restored
  } cases[] = {
      {"whole", j, nullptr},
      {"the first record's bytes, a whole one after it", flip(j, starts[0] + 29 + 3), kDamaged},
      {"the first record's offset", flip(j, starts[0] + 17), kDamaged},
      {"the last record, which the seals count", flip(j, starts.back() + 20), kDamaged},
      {"cut inside the last record", j.substr(0, starts.back() + 10), kDamaged},
      {"cut before the last record", j.substr(0, starts.back() - 3), kDamaged},
      {"cut after the seals", j.substr(0, seal1 + 8), kDamaged},
      {"both seals", flip(flip(j, seal0 + 1), seal1 + 1), kDamaged},
      // The last seal written torn while being written: the other counts
      // fewer records, all of which are there.
      {"the last seal, torn while being written", flip(j, last_seal + 1), nullptr},
      {"the older seal, which the last one followed", flip(j, older_seal + 1), kDamaged},
      {"one seal, and the tail torn too", flip(j, last_seal + 1).substr(0, j.size() - 3), kDamaged},
      {"a torn record past the seals' count", j + extra1.substr(0, 30), nullptr},
      {"an unsealed record, whole", j + extra1, nullptr},
      {"a torn record with a whole one after it", j + extra1.substr(0, 30) + extra2, kDamaged},
      {"the head's bytes", flip(j, 50), kDamaged},
      // Under its own name a journal always has a whole head and seals.
      {"empty", "", kDamaged},
      {"cut inside the magic", j.substr(0, 5), kDamaged},
      {"cut inside the head", j.substr(0, 60), kDamaged},
      {"cut inside the seals", j.substr(0, seal0 + 4), kDamaged},
      {"zeros where the head was", std::string(j.size(), '\0'), kDamaged},
      {"a commit mark torn while being written", j.substr(0, 4) + "DO" + j.substr(6), nullptr},
      // The mark counts only with the commit's seal.
      {"a commit mark written over it", "TVKJDONE" + j.substr(8), nullptr},
      {"a journal of the engine's first format", "TVKJRNL1" + j.substr(8), kFormer},
      {"a journal of the engine's second format", "TVKJRNL2" + j.substr(8), kFormer},
      {"not a journal", std::string(300, 'x'), kDamaged},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemEnv mem;
    Crash staged = CrashedTransaction(&mem, kTable, 40);
    ASSERT_EQ(staged.table, crash.table);
    mem.PutFile(kTable, crash.table);
    mem.PutFile(JournalPath(kTable), c.journal);
    if (c.why == nullptr) {
      ExpectRestored(&mem, kTable, crash.before);
    } else {
      ExpectRefused(&mem, kTable, c.why);
    }
  }
}

// A record that names bytes outside the table as it was is refused, however
// its offset and length would add up: near 2^64 the sum wraps, near 2^32 it
// would in 32 bits.
TEST_F(CrashJournalTest, ARegionOutsideTheOldTableIsRefusedWhereverItsSumWraps) {
  const uint64_t size = crash.before.size();
  const uint32_t next =
      static_cast<uint32_t>(parsed.regions.size() + parsed.written.size() + parsed.open.size()) + 1;
  const struct {
    uint64_t offset;
    size_t len;
  } cases[] = {
      {~uint64_t{0}, 1},
      {~uint64_t{0} - 19, 40},
      {~uint64_t{0} - 39, 40},
      {uint64_t{1} << 63, 40},
      {(uint64_t{1} << 32) - 1, 2},
      {uint64_t{1} << 32, 1},
      {(uint64_t{1} << 32) - size + 40, 40},
      {size - 1, 2},
      {size, 1},
  };
  const std::string bytes(64, 'Z');
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.offset) + " +" + std::to_string(c.len));
    MemEnv mem;
    CrashedTransaction(&mem, kTable, 40);
    mem.PutFile(kTable, crash.table);
    // A whole record more, past the seals' count.
    mem.PutFile(JournalPath(kTable), crash.journal + EncodeJournalRegion(parsed.id, next, c.offset,
                                                                         bytes.data(), c.len));
    ExpectRefused(&mem, kTable, "в нем есть байты за ее прежним концом");
  }
}

// A journal that holds nothing to put back is only removed, and so is one
// under its temporary name, which never touched the table: nothing else
// changes.
TEST(JournalTest, AJournalWithNothingToPutBackIsRemoved) {
  MemEnv probe;
  const Crash crash = CrashedTransaction(&probe, kTable, 40);
  MemEnv committed_probe;
  // The process died after the commit, before the journal's removal.
  const Crash committed =
      CrashedEdit(&committed_probe, kTable, 40, 7,
                  [](const FaultEnv::StepRecord& r) { return r.kind == FaultEnv::kRemoveStep; });
  const struct {
    const char* name;
    std::string path;
    std::string journal;
    std::string table;
  } cases[] = {
      {"committed", JournalPath(kTable), committed.journal, committed.table},
      {"temporary, empty", TempJournalPath(kTable), "", crash.before},
      {"temporary, cut inside the head", TempJournalPath(kTable), crash.journal.substr(0, 60),
       crash.before},
      {"temporary, whole", TempJournalPath(kTable), crash.journal, crash.before},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemEnv mem;
    mem.PutFile(kTable, c.table);
    mem.PutFile(c.path, c.journal);
    {
      std::unique_ptr<Table> t;
      Status s = Table::Open(&mem, kTable, false, &t);
      ASSERT_TRUE(s.ok()) << s.message();
      EXPECT_TRUE(mem.Exists(c.path)) << "a read-only open removes nothing";
    }
    ExpectRestored(&mem, kTable, c.table);
    EXPECT_FALSE(mem.Exists(c.path));
  }
}

// A transaction journals what its writes change: a single edit a page of a
// table of megabytes, and many rows about what they hold.
TEST(JournalTest, AJournalHoldsWhatTheWritesChange) {
  MemEnv mem;
  mem.PutFile(kTable, test::TableBytes({{"PHONES", 8}, {"USERS", 14}}, Rows(200000, "R")));
  std::unique_ptr<Table> t;
  ASSERT_TRUE(Table::Open(&mem, kTable, true, &t).ok());
  ASSERT_GT(FileOf(mem, kTable).size(), 4u << 20);
  const size_t row = t->record_length();
  for (int rows : {1, 1000}) {
    SCOPED_TRACE(rows);
    ASSERT_TRUE(t->Begin().ok());
    for (int i = 0; i < rows; ++i) {
      std::string rec(t->Record(1000 + i), row);
      rec.replace(1, 3, "NEW");
      ASSERT_TRUE(t->WriteRecord(1000 + i, rec).ok());
    }
    const size_t journal = FileOf(mem, JournalPath(kTable)).size();
    const size_t header = t->header().data_start;
    if (rows == 1) {
      EXPECT_LT(journal, header + 4096 + 2 * row + 200);
    } else {
      // The rows, and at most the last window's rows past them.
      EXPECT_LT(journal, 17 * rows * row + header + 4096);
    }
    ASSERT_TRUE(t->Rollback().ok());
  }
}

}  // namespace
}  // namespace tarvik
