// Out of memory at every allocation in turn: this executable replaces the
// global operator new with one that fails the k-th allocation from a chosen
// moment, and runs each operation again for k = 0, 1, 2, ... until it gets
// through. Whenever a facade call fails so, it throws CDaoException 3035
// (never std::bad_alloc, from whichever thread of the call the allocation
// failed on), and the result set and the table are exactly as they were
// before it.

#include <atomic>
#include <cstdlib>
#include <cstdio>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/dao.h"
#include "engine/table.h"
#include "engine/testing/mem_env.h"
#include "tests/engine/test_util.h"

namespace {

// Allocations left before one fails; negative: none fails.
std::atomic<long> g_left{-1};

void* Allocate(std::size_t n) {
  if (g_left.load() >= 0 && g_left.fetch_sub(1) == 0) throw std::bad_alloc();
  void* p = std::malloc(n == 0 ? 1 : n);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

}  // namespace

void* operator new(std::size_t n) { return Allocate(n); }
void* operator new[](std::size_t n) { return Allocate(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace tarvik {
namespace {

using test::Cp1251;

std::string RowText(CDaoRecordset& set) {
  std::string out;
  for (const char* f : {"PHONES", "USERS", "STREET", "HOUSE", "ROOM"}) {
    out += set.GetFieldValue(f).text;
    out += '|';
  }
  return out;
}

// What a caller can see of a result set: the count, the current row (or
// which end), then every row in order (by its telephone, which is unique),
// after which the position is put back to index.
std::string Capture(CDaoRecordset& set, long index) {
  const long count = set.GetRecordCount();
  const bool bof = set.IsBOF(), eof = set.IsEOF();
  std::string s = std::to_string(count) + (bof ? " bof" : "") + (eof ? " eof" : "") + "\n";
  if (!bof && !eof) s += RowText(set) + "\n";
  if (count > 0) {
    for (set.MoveFirst(); !set.IsEOF(); set.MoveNext()) s += set.GetFieldValue("PHONES").text + ",";
    set.MoveFirst();
    if (bof || eof) {
      set.Move(bof ? -1 : count);
    } else {
      set.Move(index);
    }
  }
  return s;
}

// The table as other programs read it: the header's count and the rows it
// covers (what an interrupted append leaves after them is no row).
std::string TableState(const MemEnv& env) {
  std::string bytes;
  EXPECT_TRUE(env.GetFile("/db/phones.dbf", &bytes));
  const uint32_t count = static_cast<unsigned char>(bytes[4]) |
                         static_cast<unsigned char>(bytes[5]) << 8 |
                         static_cast<unsigned char>(bytes[6]) << 16 |
                         static_cast<uint32_t>(static_cast<unsigned char>(bytes[7])) << 24;
  const size_t start = static_cast<unsigned char>(bytes[8]) | static_cast<unsigned char>(bytes[9]) << 8;
  const size_t len = static_cast<unsigned char>(bytes[10]) | static_cast<unsigned char>(bytes[11]) << 8;
  return bytes.substr(4, 4) + bytes.substr(start, count * len);
}

// How an operation ended with one allocation made to fail.
enum class Ran { kThrough, kRanOut, kWrong };

// Runs op with the k-th allocation from now failing (*reached: whether op
// made that many). A facade call that fails for it must throw CDaoException
// 3035; anything else is reported.
Ran RunFailing(long k, const std::function<void()>& op, const std::string& what,
               bool* reached = nullptr) {
  g_left = k;
  Ran ran = Ran::kThrough;
  try {
    op();
  } catch (const CDaoException& e) {
    // Only a failed allocation can make these fail.
    ran = e.m_scode == dao_error::kResourceExceeded ? Ran::kRanOut : Ran::kWrong;
    if (ran == Ran::kWrong) ADD_FAILURE() << what << ": allocation " << k << " gave " << e.what();
  } catch (const std::bad_alloc&) {
    ADD_FAILURE() << what << ": allocation " << k << " escaped the facade as std::bad_alloc";
    ran = Ran::kWrong;
  }
  if (reached != nullptr) *reached = g_left.load() < 0;
  g_left = -1;
  return ran;
}

class AllocTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Big enough that a scan runs on more than one thread.
    std::vector<std::vector<std::string>> rows;
    const char* streets[] = {"ЛЕНИНА", "Лесная", "МИРА", "пр.Ленина", "САДОВАЯ"};
    for (int i = 0; i < 160000; ++i) {
      rows.push_back({std::to_string(200000 + (i * 7919) % 800000), "USER" + std::to_string(i % 977),
                      Cp1251(streets[i % 5]), std::to_string(i % 40), std::to_string(i % 13)});
    }
    env_.PutFile("/db/phones.dbf", test::TableBytes(test::CityCols(), rows));
    db_.Open("/db", true, false, "FoxPro 2.6;");
  }

  // Runs op with the k-th allocation failing, for k = 0, 1, ... until op
  // gets through; reset puts the set where op starts from, and after every
  // failure capture must read as before and the table must be unchanged.
  //
  // An op that leaves the table as it was can be given restore, which
  // undoes a successful op: then the sweep goes on past a failure that op
  // gets over (a thread it could not start, a block it could not trim),
  // whose outcome must be op's own, until op runs with no failure at all.
  void Sweep(const char* what, const std::function<void()>& reset,
             const std::function<void()>& op, const std::function<std::string()>& capture,
             const std::function<void()>& restore = nullptr) {
    reset();
    const std::string before = capture();
    const std::string table = TableState(env_);
    std::string after;
    if (restore) {
      op();
      after = capture();
      restore();
      reset();
      ASSERT_EQ(capture(), before) << what << ": restore";
    }
    long absorbed = 0;
    for (long k = 0;; ++k) {
      ASSERT_LT(k, 100000) << what << ": never gets through";
      reset();
      bool failed_one;
      const Ran ran = RunFailing(k, op, what, &failed_one);
      if (ran == Ran::kWrong) return;
      const bool threw = ran == Ran::kRanOut;
      if (!threw && failed_one && restore) {
        ASSERT_EQ(capture(), after) << what << ": allocation " << k << " was got over wrongly";
        ++absorbed;
        restore();
        continue;
      }
      if (!threw) {
        std::printf("%s: got through after %ld failed allocations (%ld of them got over)\n", what,
                    k, absorbed);
        return;
      }
      ASSERT_EQ(capture(), before) << what << ": allocation " << k;
      ASSERT_TRUE(TableState(env_) == table) << what << ": allocation " << k << " changed the table";
    }
  }

  MemEnv env_;
  CDaoDatabase db_{&env_};
};

TEST_F(AllocTest, RequeryAndSortChangeNothingWhenMemoryRunsOut) {
  CDaoRecordset set(&db_);
  set.m_strSort = "PHONES";
  set.Open(dbOpenDynaset, "SELECT * FROM phones");
  set.MoveFirst();
  set.Move(5);
  const std::string old_filter = set.m_strFilter, old_sort = set.m_strSort;
  const struct {
    const char* filter;
    const char* sort;
  } queries[] = {
      {"STREET LIKE '*[Лл][Ее]*'", "USERS, PHONES DESC"},  // threaded scan, ranked sort
      {"", "PHONES DESC"},                                  // every row, sorted by bytes
      {"", "STREET, HOUSE DESC"},                           // every row, ranked
      {"HOUSE = '7'", "STREET DESC, ROOM"},
      {"ROOM LIKE '*1*' OR HOUSE = '3'", ""},               // no required bytes
  };
  for (const auto& q : queries) {
    const std::string filter = Cp1251(q.filter);
    Sweep(q.filter,
          [&] {
            set.m_strFilter = old_filter;
            set.m_strSort = old_sort;
          },
          [&] {
            set.m_strFilter = filter;
            set.m_strSort = q.sort;
            set.Requery();
          },
          [&] { return Capture(set, 5); },
          [&] {
            set.m_strFilter = old_filter;
            set.m_strSort = old_sort;
            set.Requery();
            set.MoveFirst();
            set.Move(5);
          });
    // Back to the first query for the next one.
    set.m_strFilter = old_filter;
    set.m_strSort = old_sort;
    set.Requery();
    set.MoveFirst();
    set.Move(5);
  }
}

TEST_F(AllocTest, WritesChangeNothingWhenMemoryRunsOut) {
  CDaoRecordset set(&db_);
  set.m_strFilter = "HOUSE = '7'";
  set.Open(dbOpenDynaset, "SELECT * FROM phones");
  set.MoveFirst();
  set.Move(2);
  auto at_row = [&] {
    set.MoveFirst();
    set.Move(2);
  };
  // While an edit is pending, moving would abandon it: the pending values
  // and the count are what can be seen.
  auto pending = [&] { return std::to_string(set.GetRecordCount()) + " " + RowText(set); };
  Sweep("Update after AddNew",
        [&] {
          at_row();
          set.AddNew();
          set.SetFieldValue("PHONES", "123456");
        },
        [&] { set.Update(); }, pending);
  Sweep("Update after Edit",
        [&] {
          at_row();
          set.Edit();
          set.SetFieldValue("USERS", "CHANGED");
        },
        [&] { set.Update(); }, pending);
  Sweep("AddNew", at_row, [&] { set.AddNew(); }, [&] { return Capture(set, 2); });
  Sweep("Edit", at_row, [&] { set.Edit(); }, [&] { return Capture(set, 2); });
  Sweep("Delete", at_row, [&] { set.Delete(); }, [&] { return Capture(set, 2); });
  Sweep("GetFieldValue", at_row, [&] { set.GetFieldValue("STREET"); },
        [&] { return Capture(set, 2); });
  Sweep("Move", at_row, [&] { set.Move(3); }, [&] { return Capture(set, 2); });
}

// A commit that runs out of memory rolls the transaction back and says so
// (3035): the rows it added leave the result set with it, and every row left
// reads as before.
TEST_F(AllocTest, ACommitThatRunsOutRollsBack) {
  CDaoRecordset set(&db_);
  set.m_strFilter = "HOUSE = '7'";
  set.Open(dbOpenDynaset, "SELECT * FROM phones");
  const std::string before = Capture(set, 0);
  const std::string table = TableState(env_);
  for (long k = 0;; ++k) {
    ASSERT_LT(k, 100000);
    db_.BeginTrans();
    set.MoveFirst();
    set.Edit();
    set.SetFieldValue("USERS", "CHANGED");
    set.Update();
    set.AddNew();
    set.SetFieldValue("PHONES", "123456");
    set.Update();
    const Ran ran = RunFailing(k, [&] { db_.CommitTrans(); }, "CommitTrans");
    ASSERT_NE(ran, Ran::kWrong);
    const bool threw = ran == Ran::kRanOut;
    if (!threw) {
      std::printf("CommitTrans: got through after %ld failed allocations\n", k);
      EXPECT_GT(k, 0);
      EXPECT_EQ(set.GetRecordCount(), 4001);
      break;
    }
    set.MoveFirst();
    ASSERT_EQ(Capture(set, 0), before) << "allocation " << k;
    ASSERT_TRUE(TableState(env_) == table) << "allocation " << k;
  }
}

TEST_F(AllocTest, AnOpenThatRunsOutLeavesTheSetClosedAndTheTableFree) {
  for (long k = 0;; ++k) {
    ASSERT_LT(k, 100000);
    CDaoRecordset set(&db_);
    set.m_strFilter = Cp1251("STREET LIKE '*[Мм][Ии]*'");
    set.m_strSort = "USERS";
    const Ran ran = RunFailing(k, [&] { set.Open(dbOpenDynaset, "SELECT * FROM phones"); }, "Open");
    ASSERT_NE(ran, Ran::kWrong);
    const bool threw = ran == Ran::kRanOut;
    if (!threw) {
      EXPECT_EQ(set.GetRecordCount(), 32000);
      break;
    }
    ASSERT_FALSE(set.IsOpen()) << "allocation " << k;
  }
}

// An open beside a crash's journal that runs out of memory, read-only or
// not: a read-only one changes neither file; one that may write keeps the
// journal unless the table is put back already, and the next open puts the
// table back.
TEST(AllocJournalTest, AnOpenBesideAJournalThatRunsOutKeepsTheJournal) {
  MemEnv mem;
  std::vector<std::vector<std::string>> rows;
  for (int i = 0; i < 50; ++i) rows.push_back({std::to_string(i), "U" + std::to_string(i)});
  mem.PutFile("/db/phones.dbf", test::TableBytes(test::CityCols(), rows));
  std::string before, crashed, journal;
  mem.GetFile("/db/phones.dbf", &before);
  {
    std::unique_ptr<Table> t;
    ASSERT_TRUE(Table::Open(&mem, "/db/phones.dbf", true, &t).ok());
    ASSERT_TRUE(t->Begin().ok());
    ASSERT_TRUE(t->WriteRecord(40, std::string(t->record_length(), 'X')).ok());
    ASSERT_TRUE(t->WriteRecord(3, std::string(t->record_length(), 'Y')).ok());
    mem.GetFile("/db/phones.dbf", &crashed);
    mem.GetFile("/db/phones.dbf-journal", &journal);
    ASSERT_TRUE(t->Rollback().ok());
  }
  for (bool writable : {false, true}) {
    for (long k = 0;; ++k) {
      ASSERT_LT(k, 10000);
      mem.PutFile("/db/phones.dbf", crashed);
      mem.PutFile("/db/phones.dbf-journal", journal);
      std::unique_ptr<Table> t;
      Status s;
      bool threw = false;
      g_left = k;
      try {
        s = Table::Open(&mem, "/db/phones.dbf", writable, &t);
      } catch (const std::bad_alloc&) {
        threw = true;
      }
      g_left = -1;
      t.reset();
      std::string table_now, journal_now;
      const bool kept = mem.GetFile("/db/phones.dbf-journal", &journal_now);
      mem.GetFile("/db/phones.dbf", &table_now);
      if (!threw && s.ok()) {
        EXPECT_EQ(table_now, writable ? before : crashed);
        EXPECT_EQ(kept, !writable);
        break;
      }
      SCOPED_TRACE("allocation " + std::to_string(k) + (writable ? ", writable" : ""));
      if (!writable) {
        ASSERT_TRUE(kept);
        EXPECT_EQ(table_now, crashed);
      }
      // Past the journal's removal, the table is put back already.
      if (!kept) {
        EXPECT_EQ(table_now, before);
      } else {
        EXPECT_EQ(journal_now, journal);
      }
      std::unique_ptr<Table> again;
      ASSERT_TRUE(Table::Open(&mem, "/db/phones.dbf", true, &again).ok());
      again.reset();
      mem.GetFile("/db/phones.dbf", &table_now);
      EXPECT_EQ(table_now, before);
    }
  }
}

}  // namespace
}  // namespace tarvik
