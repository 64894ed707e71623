// Transactions of the facade and the journal beside the table: what a
// commit leaves (a plain table, byte for byte), what a rollback or the open
// after a crash puts back, what they cost in device flushes, and the
// header's last-update date.

#include <algorithm>
#include <functional>
#include <utility>

#include <gtest/gtest.h>

#include "engine/dao.h"
#include "engine/testing/fault_env.h"
#include "engine/testing/mem_env.h"
#include "engine/table.h"
#include "tests/engine/test_util.h"

namespace tarvik {
namespace {

using Rows = std::vector<std::vector<std::string>>;

const char kTable[] = "/db/phones.dbf";
const char kJournal[] = "/db/phones.dbf-journal";
const char kTempJournal[] = "/db/phones.dbf-journal-new";

// The bytes the table must hold with these rows, dated as MemEnv's today.
std::string Expected(const Rows& rows, int year, int month, int day) {
  std::string bytes = test::TableBytes(test::CityCols(), rows);
  bytes[1] = static_cast<char>(year - 1900);
  bytes[2] = static_cast<char>(month);
  bytes[3] = static_cast<char>(day);
  return bytes;
}

std::string FileOf(const MemEnv& mem, const std::string& path) {
  std::string bytes;
  EXPECT_TRUE(mem.GetFile(path, &bytes)) << path;
  return bytes;
}

void SetRow(CDaoRecordset* set, const std::vector<std::string>& values) {
  const char* fields[] = {"phones", "users", "street", "house", "room"};
  for (size_t i = 0; i < values.size(); ++i) set->SetFieldValue(fields[i], values[i].c_str());
}

// The city table of /db, open in a result set of all its rows, and the
// writes of whole rows the tests make through it.
struct Session {
  explicit Session(Env* env, bool read_only = false) : db(env), set(&db) {
    db.Open("/db", true, read_only, "FoxPro 2.6;");
    set.Open(dbOpenDynaset, "SELECT * FROM PHONES");
  }
  // Writes values over the leading fields of the current row.
  void EditRow(const std::vector<std::string>& values) {
    set.Edit();
    SetRow(&set, values);
    set.Update();
  }
  // Adds a row of values for the leading fields.
  void AddRow(const std::vector<std::string>& values) {
    set.AddNew();
    SetRow(&set, values);
    set.Update();
  }
  CDaoDatabase db;
  CDaoRecordset set;
};

class TransactionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mem_.SetToday(2025, 11, 30);
    mem_.PutFile(kTable, test::TableBytes(test::CityCols(), initial_));
  }

  long Code(const std::function<void()>& f) {
    try {
      f();
    } catch (const CDaoException& e) {
      EXPECT_FALSE(e.m_strDescription.empty());
      return e.m_scode;
    }
    return 0;
  }

  const Rows initial_ = {
      {"111", "A", "S1", "1", "1"}, {"222", "B", "S2", "2", "2"}, {"333", "C", "S3", "3", "3"}};
  MemEnv mem_;
};

// Edits, an addition and a deletion in one transaction: the reads in it see
// them at once, and the file after the commit is what a fresh table of the
// resulting rows would be, dated today, with no journal beside it.
TEST_F(TransactionTest, ACommittedTransactionLeavesAPlainTable) {
  {
    Session session(&mem_);
    CDaoDatabase& db = session.db;
    CDaoRecordset& set = session.set;
    db.BeginTrans();
    set.MoveFirst();
    session.EditRow({"999"});
    EXPECT_EQ(set.GetFieldValue("phones").text, "999");
    session.AddRow({"444", "D"});
    set.MoveFirst();
    set.Move(1);
    set.Delete();
    EXPECT_TRUE(mem_.Exists(kJournal));
    db.CommitTrans();
    EXPECT_FALSE(mem_.Exists(kJournal));
    EXPECT_EQ(set.GetRecordCount(), 3);
  }
  Rows want = {{"999", "A", "S1", "1", "1"},
               {"*deleted*", "222", "B", "S2", "2", "2"},
               {"333", "C", "S3", "3", "3"},
               {"444", "D"}};
  EXPECT_EQ(FileOf(mem_, kTable), Expected(want, 2025, 11, 30));
}

// Rollback puts back every byte, and the open result set follows: the added
// row leaves it, edited rows read their old values, no edit is pending.
TEST_F(TransactionTest, RollbackPutsEveryByteBack) {
  const std::string before = FileOf(mem_, kTable);
  Session session(&mem_);
  CDaoDatabase& db = session.db;
  CDaoRecordset& set = session.set;
  db.BeginTrans();
  set.MoveFirst();
  session.EditRow({"999", "Z"});
  set.Move(2);
  set.Delete();
  for (int i = 0; i < 3; ++i) session.AddRow({"5" + std::to_string(i)});
  EXPECT_EQ(set.GetRecordCount(), 5);
  set.MoveFirst();
  set.Move(4);  // the last row added
  set.Edit();
  db.Rollback();
  EXPECT_EQ(FileOf(mem_, kTable), before);
  EXPECT_FALSE(mem_.Exists(kJournal));
  EXPECT_EQ(set.GetRecordCount(), 2);  // the deleted row left the set before
  EXPECT_EQ(Code([&] { set.GetFieldValue("phones"); }), dao_error::kNoCurrentRecord);
  set.MoveFirst();
  EXPECT_EQ(set.GetFieldValue("phones").text, "111");
  EXPECT_EQ(set.GetFieldValue("users").text, "A");
  EXPECT_EQ(Code([&] { set.Update(); }), dao_error::kUpdateWithoutEdit);
  // The table goes on: a write after the rollback is its own transaction.
  session.EditRow({"777"});
  set.Requery();
  EXPECT_EQ(set.GetRecordCount(), 3);
}

// Rows added and sorted in among the others by a Requery leave the set at
// the rollback wherever they lie, and the current row stays current.
TEST_F(TransactionTest, RollbackTakesSortedInRowsOutOfTheSet) {
  Session session(&mem_);
  CDaoDatabase& db = session.db;
  CDaoRecordset& set = session.set;
  db.BeginTrans();
  for (const char* phones : {"250", "050", "150"}) session.AddRow({phones});
  set.m_strSort = "phones";
  set.Requery();
  set.MoveFirst();
  set.Move(3);
  EXPECT_EQ(set.GetFieldValue("phones").text, "222");
  db.Rollback();
  EXPECT_EQ(set.GetRecordCount(), 3);
  EXPECT_EQ(set.GetFieldValue("phones").text, "222");
  set.MoveNext();
  EXPECT_EQ(set.GetFieldValue("phones").text, "333");
  set.MoveNext();
  EXPECT_TRUE(set.IsEOF());
  set.MoveFirst();
  EXPECT_EQ(set.GetFieldValue("phones").text, "111");
}

TEST_F(TransactionTest, MisuseIsRefused) {
  CDaoDatabase db(&mem_);
  EXPECT_EQ(Code([&] { db.BeginTrans(); }), dao_error::kNotOpen);
  db.Open("/db", true, false, "FoxPro 2.6;");
  EXPECT_EQ(Code([&] { db.CommitTrans(); }), dao_error::kNoTransaction);
  EXPECT_EQ(Code([&] { db.Rollback(); }), dao_error::kNoTransaction);
  db.BeginTrans();
  EXPECT_EQ(Code([&] { db.BeginTrans(); }), dao_error::kInvalidOperation);
  db.CommitTrans();
  EXPECT_EQ(Code([&] { db.CommitTrans(); }), dao_error::kNoTransaction);
}

// A table first opened inside the transaction joins it; closing the
// database rolls back what was not committed.
TEST_F(TransactionTest, CloseRollsBackATableOpenedInTheTransaction) {
  const std::string before = FileOf(mem_, kTable);
  {
    CDaoDatabase db(&mem_);
    db.Open("/db", true, false, "FoxPro 2.6;");
    db.BeginTrans();
    CDaoRecordset set(&db);
    set.Open(dbOpenDynaset, "SELECT * FROM PHONES");
    set.MoveFirst();
    set.Delete();
    set.Close();  // the transaction keeps the table
    db.Close();
  }
  EXPECT_EQ(FileOf(mem_, kTable), before);
  EXPECT_FALSE(mem_.Exists(kJournal));
}

// A transaction's flushes grow with the log of the rows it writes, not with
// the rows; outside one each Update pays for itself. Each time the journal
// takes new rows it flushes them and then its seal; the first time also the
// folder (for the journal's entry); the commit flushes the journal's last
// window closed, the table and the journal's commit mark. The first write
// takes a page of rows, the next outside it sixteen times as many.
TEST_F(TransactionTest, FlushesGrowWithTheLogOfTheRowsNotWithTheRows) {
  Rows many;
  for (int i = 0; i < 1000; ++i) many.push_back({std::to_string(i), "N", "STREET"});
  mem_.PutFile(kTable, test::TableBytes(test::CityCols(), many));
  FaultEnv env(&mem_);
  auto count = [&](FaultEnv::Step kind) {
    return std::count_if(env.log().begin(), env.log().end(),
                         [kind](const FaultEnv::StepRecord& r) { return r.kind == kind; });
  };
  auto flushes = [&] {
    return std::make_pair(count(FaultEnv::kSyncStep), count(FaultEnv::kSyncDirStep));
  };
  Session session(&env);
  CDaoDatabase& db = session.db;
  CDaoRecordset& set = session.set;
  const uint64_t row = test::TableBytes(test::CityCols(), {{"1"}}).size() -
                       test::TableBytes(test::CityCols(), {}).size();
  // 1 and 10 rows: one page holds them. 1000 rows: a page and 64 KB.
  ASSERT_LT(row * 10, 4096u);
  ASSERT_GT(row * 1000, 4096u);
  ASSERT_LT(row * 1000, 4096u + 65536u - 2 * row);
  const struct {
    int rows;
    std::ptrdiff_t syncs;
  } cases[] = {{1, 5}, {10, 5}, {1000, 7}};
  for (const auto& c : cases) {
    env.Disarm();
    db.BeginTrans();
    set.MoveFirst();
    for (int i = 0; i < c.rows; ++i, set.MoveNext()) {
      session.EditRow({"x" + std::to_string(c.rows)});
    }
    db.CommitTrans();
    EXPECT_EQ(flushes(), std::make_pair(c.syncs, std::ptrdiff_t{1})) << c.rows << " rows";
  }
  env.Disarm();
  set.MoveFirst();
  for (int i = 0; i < 5; ++i, set.MoveNext()) session.EditRow({"y"});
  EXPECT_EQ(flushes(), std::make_pair(std::ptrdiff_t{5 * 4}, std::ptrdiff_t{5}));
}

// The header carries the date of the last write of any kind.
TEST_F(TransactionTest, EveryWriteDatesTheHeader) {
  const struct {
    const char* what;
    std::function<void(CDaoRecordset&)> write;
  } writes[] = {
      {"edit",
       [](CDaoRecordset& s) {
         s.MoveFirst();
         s.Edit();
         s.SetFieldValue("room", "9");
         s.Update();
       }},
      {"delete",
       [](CDaoRecordset& s) {
         s.MoveFirst();
         s.Delete();
       }},
      {"add",
       [](CDaoRecordset& s) {
         s.AddNew();
         s.Update();
       }},
  };
  int day = 1;
  for (const auto& w : writes) {
    mem_.SetToday(2031, 2, ++day);
    Session session(&mem_);
    w.write(session.set);
    std::string bytes = FileOf(mem_, kTable);
    EXPECT_EQ(bytes.substr(1, 3), std::string({char(131), char(2), char(day)})) << w.what;
  }
}

// The journal a crash leaves is applied by the next open that may write; one
// that may not reads the table as the journal puts it back and leaves both
// files as they are (the journal could be a live transaction's). One whose
// head never reached the disk whole is only removed.
TEST_F(TransactionTest, TheOpenAfterACrashPutsTheTableBack) {
  const std::string before = FileOf(mem_, kTable);
  std::string journal;
  {
    FaultEnv env(&mem_);
    Session session(&env);
    CDaoDatabase& db = session.db;
    CDaoRecordset& set = session.set;
    db.BeginTrans();
    session.AddRow({"444", "D"});
    set.MoveFirst();
    session.EditRow({"999", "Z", "NEW"});
    env.ArmCrash(1, 0);  // the process dies before the commit reaches the file
    EXPECT_THROW(db.CommitTrans(), CDaoException);
  }
  ASSERT_TRUE(mem_.Exists(kJournal));
  journal = FileOf(mem_, kJournal);
  const std::string crashed = FileOf(mem_, kTable);
  ASSERT_NE(crashed, before);
  for (bool read_only : {false, true}) {
    mem_.PutFile(kTable, crashed);
    mem_.PutFile(kJournal, journal);
    {
      Session session(&mem_, read_only);
      EXPECT_EQ(session.set.GetRecordCount(), 3);
      EXPECT_EQ(mem_.Exists(kJournal), read_only);
      EXPECT_EQ(FileOf(mem_, kTable), read_only ? crashed : before) << "read-only " << read_only;
    }
    // The journal a read-only open left is applied by the next that writes.
    EXPECT_EQ(test::CityRows(&mem_).size(), 3u);
    EXPECT_FALSE(mem_.Exists(kJournal));
    EXPECT_EQ(FileOf(mem_, kTable), before) << "read-only " << read_only;
  }
  // A journal cut inside its head under its temporary name: the table was
  // never touched, and only that file goes.
  for (size_t cut : {size_t{0}, size_t{7}, size_t{40}, journal.size()}) {
    mem_.PutFile(kTable, before);
    mem_.PutFile(kTempJournal, journal.substr(0, cut));
    std::unique_ptr<Table> t;
    ASSERT_TRUE(Table::Open(&mem_, kTable, false, &t).ok()) << cut;
    t.reset();
    EXPECT_TRUE(mem_.Exists(kTempJournal)) << "a read-only open removes nothing";
    ASSERT_TRUE(Table::Open(&mem_, kTable, true, &t).ok()) << cut;
    EXPECT_FALSE(mem_.Exists(kTempJournal));
    EXPECT_FALSE(mem_.Exists(kJournal));
    t.reset();
    EXPECT_EQ(FileOf(mem_, kTable), before);
  }
}

// A journal that cannot belong to the table (it names bytes past the end
// the table ever had) is refused with the table untouched and the journal
// kept for a person to look at.
TEST_F(TransactionTest, AJournalThatDoesNotFitIsRefused) {
  const std::string before = FileOf(mem_, kTable);
  std::string journal;
  {
    Session session(&mem_);
    CDaoDatabase& db = session.db;
    CDaoRecordset& set = session.set;
    db.BeginTrans();
    set.MoveFirst();
    set.Delete();
    journal = FileOf(mem_, kJournal);
    db.Rollback();
  }
  mem_.PutFile(kTable, before.substr(0, before.size() - 20));
  mem_.PutFile(kJournal, journal);
  std::unique_ptr<Table> t;
  Status s = Table::Open(&mem_, kTable, true, &t);
  EXPECT_EQ(s.code(), dao_error::kCorrupt);
  EXPECT_NE(s.message().find(test::Cp1251("журнал не подходит")), std::string::npos);
  EXPECT_NE(s.message().find(kJournal), std::string::npos);
  EXPECT_TRUE(mem_.Exists(kJournal));
  EXPECT_EQ(FileOf(mem_, kTable), before.substr(0, before.size() - 20));
}

// A transaction covers one table: once it has written to one, an Update or
// Delete of another table's result set is refused, naming both, and changes
// nothing; the commit or rollback is the first table's alone, and after it
// the other table takes writes again.
TEST_F(TransactionTest, ATransactionCoversOneTable) {
  const char kUsers[] = "/db/users.dbf";
  const std::string users_before = test::TableBytes(test::CityCols(), {{"5", "U"}});
  const struct {
    const char* name;
    std::function<void(CDaoRecordset&)> write;
  } second_writes[] = {
      {"edit",
       [](CDaoRecordset& s) {
         s.MoveFirst();
         s.Edit();
         s.SetFieldValue("users", "CHANGED");
         s.Update();
       }},
      {"add",
       [](CDaoRecordset& s) {
         s.AddNew();
         s.SetFieldValue("users", "ADDED");
         s.Update();
       }},
      {"delete",
       [](CDaoRecordset& s) {
         s.MoveFirst();
         s.Delete();
       }},
  };
  for (const auto& w : second_writes) {
    for (bool commit : {true, false}) {
      SCOPED_TRACE(std::string(w.name) + (commit ? ", commit" : ", rollback"));
      mem_.PutFile(kTable, test::TableBytes(test::CityCols(), initial_));
      mem_.PutFile(kUsers, users_before);
      const std::string phones_before = FileOf(mem_, kTable);
      std::string phones_written;
      {
        Session session(&mem_);
        CDaoRecordset users(&session.db);
        users.Open(dbOpenDynaset, "SELECT * FROM USERS");
        session.db.BeginTrans();
        session.set.MoveFirst();
        session.EditRow({"777"});
        try {
          w.write(users);
          ADD_FAILURE() << "a write to a second table was let through";
        } catch (const CDaoException& e) {
          EXPECT_EQ(e.m_scode, dao_error::kInvalidOperation);
          EXPECT_NE(e.m_strDescription.find(std::string("'") + kTable + "'"), std::string::npos);
          EXPECT_NE(e.m_strDescription.find(std::string("'") + kUsers + "'"), std::string::npos);
        }
        EXPECT_EQ(FileOf(mem_, kUsers), users_before);
        EXPECT_FALSE(mem_.Exists(std::string(kUsers) + "-journal"));
        session.set.MoveFirst();
        session.EditRow({"778"});  // the first table goes on taking writes
        if (commit) {
          session.db.CommitTrans();
        } else {
          session.db.Rollback();
        }
        phones_written = FileOf(mem_, kTable);
        EXPECT_EQ(FileOf(mem_, kUsers), users_before);
        w.write(users);  // outside the transaction the other table is written
        EXPECT_NE(FileOf(mem_, kUsers), users_before);
      }
      EXPECT_EQ(phones_written == phones_before, !commit);
      EXPECT_EQ(test::CityRows(&mem_)[0][0], commit ? "778" : "111");
    }
  }
}

// The journal is no table of the folder.
TEST_F(TransactionTest, TheJournalIsNotATable) {
  mem_.PutFile(kJournal, "x");
  mem_.PutFile("/other/users.dbf-journal", "x");
  CDaoDatabase db(&mem_);
  db.Open("/db", true, false, "FoxPro 2.6;");
  CDaoRecordset set(&db);
  EXPECT_EQ(Code([&] { set.Open(dbOpenDynaset, "SELECT * FROM [PHONES.DBF-JOURNAL]"); }),
            dao_error::kTableNotFound);
  CDaoDatabase other(&mem_);
  EXPECT_EQ(Code([&] { other.Open("/other", true, false, "FoxPro 2.6;"); }),
            dao_error::kPathNotValid);
}

}  // namespace
}  // namespace tarvik
