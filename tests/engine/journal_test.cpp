// What an open does with a journal beside a table: it puts back a journal
// that belongs to the table and is whole where it was relied on; it refuses
// one made for another file or table, one damaged where it was relied on,
// and one whose restore would leave a table that does not open, leaving
// both files as they are and naming them. A torn tail is where a journal
// cut off by a crash ends.

#include "engine/src/journal.h"

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "engine/dao_errors.h"
#include "engine/table.h"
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
      {"a crash's table and journal copied to another folder",
       [](MemEnv* mem, std::string*) {
         Crash c = CrashedTransaction(mem, "/orig/phones.dbf", 40);
         mem->PutFile(kTable, c.table);
         mem->PutFile(JournalPath(kTable), c.journal);
         return kOtherFile;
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
    ASSERT_TRUE(ParseHeader(crash.before.data(), crash.before.size(), crash.before.size(), kTable,
                            &h)
                    .ok());
    std::string header = crash.before.substr(0, h.data_start);
    uint64_t size = crash.before.size();
    c.spoil(&header, &size);
    // The table's own header matches what the journal holds.
    mem.PutFile(kTable, header + crash.table.substr(header.size()));
    mem.PutFile(JournalPath(kTable), EncodeJournalHead(77, id, size, header.data(), header.size()));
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

// The journal of a crash, damaged in its many ways, and torn the ways a
// crash tears it.
TEST_F(CrashJournalTest, AJournalDamagedWhereItWasReliedOnIsRefused) {
  ASSERT_EQ(parsed.regions.size(), 2u);
  const std::string& j = crash.journal;
  // Where the regions' bytes lie in the journal, and where the seals are.
  const size_t first = static_cast<size_t>(parsed.regions[0].bytes - j.data());
  const size_t second = static_cast<size_t>(parsed.regions[1].bytes - j.data());
  const size_t seal0 = static_cast<size_t>(JournalSealOffset(parsed.header.size(), 0));
  const size_t seal1 = static_cast<size_t>(JournalSealOffset(parsed.header.size(), 1));
  auto flip = [](std::string s, size_t at) {
    s[at] = static_cast<char>(s[at] ^ 0x10);
    return s;
  };
  const std::string region3 = EncodeJournalRegion(parsed.id, 3, 0, crash.before.data() + 100, 40);
  const std::string region4 = EncodeJournalRegion(parsed.id, 4, 0, crash.before.data() + 200, 40);
  const char* kDamaged = "журнал поврежден";
  const struct {
    const char* name;
    std::string journal;
    const char* why;  // nullptr: restored
  } cases[] = {
      {"whole", j, nullptr},
      {"the first region's bytes, a whole one after it", flip(j, first + 3), kDamaged},
      {"the first region's offset", flip(j, first - 9), kDamaged},
      {"the last region's bytes, which the seals count", flip(j, second + 5), kDamaged},
      {"cut inside the last region", j.substr(0, second + 5), kDamaged},
      {"cut before the last region", j.substr(0, second - 28), kDamaged},
      {"cut after the seals", j.substr(0, seal1 + 8), kDamaged},
      {"both seals", flip(flip(j, seal0 + 1), seal1 + 1), kDamaged},
      // The last seal written (it counts both regions) torn while being
      // written: the other counts one.
      {"the last seal, torn while being written", flip(j, seal0 + 1), nullptr},
      {"the older seal, which the last one followed", flip(j, seal1 + 1), kDamaged},
      {"one seal, and the tail torn too", flip(j, seal0 + 1).substr(0, j.size() - 3), kDamaged},
      {"a torn region past the seals' count", j + region3.substr(0, 30), nullptr},
      {"an unsealed region, whole", j + region3, nullptr},
      {"a torn region with a whole one after it", j + region3.substr(0, 30) + region4, kDamaged},
      {"the head's bytes", flip(j, 50), kDamaged},
      {"a commit mark torn while being written", j.substr(0, 4) + "DO" + j.substr(6), nullptr},
      {"a journal of the engine's former format", "TVKJRNL1" + j.substr(8),
       "журнал записан в более раннем формате журнала"},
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

// A region that names bytes outside the table as it was is refused, however
// its offset and length would add up: near 2^64 the sum wraps, near 2^32 it
// would in 32 bits.
TEST_F(CrashJournalTest, ARegionOutsideTheOldTableIsRefusedWhereverItsSumWraps) {
  const uint64_t size = crash.before.size();
  const struct {
    uint64_t offset;
    size_t len;
  } cases[] = {
      {~uint64_t{0}, 1},          {~uint64_t{0} - 19, 40},    {~uint64_t{0} - 39, 40},
      {uint64_t{1} << 63, 40},    {(uint64_t{1} << 32) - 1, 2}, {uint64_t{1} << 32, 1},
      {(uint64_t{1} << 32) - size + 40, 40}, {size - 1, 2},     {size, 1},
  };
  const std::string bytes(64, 'Z');
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.offset) + " +" + std::to_string(c.len));
    MemEnv mem;
    CrashedTransaction(&mem, kTable, 40);
    mem.PutFile(kTable, crash.table);
    // A whole third region, past the seals' count.
    mem.PutFile(JournalPath(kTable),
                crash.journal + EncodeJournalRegion(parsed.id, 3, c.offset, bytes.data(), c.len));
    ExpectRefused(&mem, kTable, "в нем есть байты за ее прежним концом");
  }
}

// A journal that holds nothing to put back is only removed: its head torn
// by the crash that began it (nothing was relied on), or the commit mark.
TEST(JournalTest, AJournalWithNothingToPutBackIsRemoved) {
  MemEnv probe;
  const Crash crash = CrashedTransaction(&probe, kTable, 40);
  const std::string committed = "TVKJDONE" + crash.journal.substr(8);
  const struct {
    const char* name;
    std::string journal;
  } cases[] = {
      {"empty", ""},
      {"cut inside the magic", crash.journal.substr(0, 5)},
      {"cut inside the head", crash.journal.substr(0, 60)},
      {"zeros where the head was", std::string(120, '\0')},
      {"committed", committed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemEnv mem;
    // The table as a head torn at the start left it: untouched.
    mem.PutFile(kTable, crash.before);
    mem.PutFile(JournalPath(kTable), c.journal);
    {
      std::unique_ptr<Table> t;
      Status s = Table::Open(&mem, kTable, false, &t);
      ASSERT_TRUE(s.ok()) << s.message();
      EXPECT_TRUE(mem.Exists(JournalPath(kTable))) << "a read-only open removes nothing";
    }
    ExpectRestored(&mem, kTable, crash.before);
  }
}

}  // namespace
}  // namespace tarvik
