// A view that cannot be renewed after a write (the mapping fails, as it
// does when a 32-bit process runs out of address space): the table must
// then refuse every use with a clear text, never read through the old view,
// and the file must keep the rows as before or after the write.

#include <functional>

#include <gtest/gtest.h>

#include "engine/dao.h"
#include "engine/dao_errors.h"
#include "engine/testing/fault_env.h"
#include "engine/testing/mem_env.h"
#include "tests/engine/test_util.h"

namespace tarvik {
namespace {

using Rows = std::vector<std::vector<std::string>>;

Rows ReadAll(Env* env) { return test::CityRows(env); }

TEST(RemapTest, AFailedViewRefusesEveryLaterCall) {
  const Rows initial = {{"111", "A", "", "", ""}, {"222", "B", "", "", ""}};
  const struct {
    const char* name;
    std::function<void(CDaoRecordset&)> write;
    Rows after;
  } writes[] = {
      {"add",
       [](CDaoRecordset& s) {
         s.AddNew();
         s.SetFieldValue("phones", "333");
         s.Update();
       },
       {{"111", "A", "", "", ""}, {"222", "B", "", "", ""}, {"333", "", "", "", ""}}},
      {"edit",
       [](CDaoRecordset& s) {
         s.MoveFirst();
         s.Edit();
         s.SetFieldValue("users", "Z");
         s.Update();
       },
       {{"111", "Z", "", "", ""}, {"222", "B", "", "", ""}}},
      {"delete",
       [](CDaoRecordset& s) {
         s.MoveFirst();
         s.Delete();
       },
       {{"222", "B", "", "", ""}}},
  };
  // Every call a caller can make afterwards; each must either work or throw
  // the engine's error.
  const std::function<void(CDaoRecordset&, CDaoDatabase&)> calls[] = {
      [](CDaoRecordset& s, CDaoDatabase&) { s.GetRecordCount(); },
      [](CDaoRecordset& s, CDaoDatabase&) { s.MoveFirst(); },
      [](CDaoRecordset& s, CDaoDatabase&) { s.MoveNext(); },
      [](CDaoRecordset& s, CDaoDatabase&) { s.Move(1); },
      [](CDaoRecordset& s, CDaoDatabase&) { s.GetFieldValue("phones"); },
      [](CDaoRecordset& s, CDaoDatabase&) { s.Edit(); },
      [](CDaoRecordset& s, CDaoDatabase&) { s.SetFieldValue("phones", "1"); },
      [](CDaoRecordset& s, CDaoDatabase&) { s.Update(); },
      [](CDaoRecordset& s, CDaoDatabase&) { s.AddNew(); },
      [](CDaoRecordset& s, CDaoDatabase&) { s.CancelUpdate(); },
      [](CDaoRecordset& s, CDaoDatabase&) { s.Delete(); },
      [](CDaoRecordset& s, CDaoDatabase&) { s.Requery(); },
      [](CDaoRecordset& s, CDaoDatabase&) {
        s.m_strFilter = "phones LIKE '*2*'";
        s.m_strSort = "users DESC";
        s.Requery();
      },
      [](CDaoRecordset&, CDaoDatabase& db) {
        CDaoRecordset other(&db);
        other.Open(dbOpenDynaset, "SELECT * FROM PHONES");
        other.MoveFirst();
        other.GetFieldValue("users");
      },
      [](CDaoRecordset&, CDaoDatabase& db) {
        db.BeginTrans();
        db.CommitTrans();
      },
  };
  for (const auto& w : writes) {
    int failed_writes = 0;
    for (int nth = 1; nth <= 4; ++nth) {
      SCOPED_TRACE(std::string(w.name) + ", view " + std::to_string(nth) + " fails");
      MemEnv mem;
      mem.PutFile("/db/phones.dbf", test::TableBytes(test::CityCols(), initial));
      FaultEnv env(&mem);
      bool threw = false;
      {
        CDaoDatabase db(&env);
        db.Open("/db", true, false, "FoxPro 2.6;");
        CDaoRecordset set(&db);
        set.Open(dbOpenDynaset, "SELECT * FROM PHONES");
        env.FailView(nth);
        try {
          w.write(set);
        } catch (const CDaoException& e) {
          threw = true;
          EXPECT_FALSE(e.m_strDescription.empty());
        }
        if (!env.fired()) {
          env.FailView(0);
          break;  // the write took fewer views
        }
        int refused = 0;
        for (const auto& call : calls) {
          for (int again = 0; again < 2; ++again) {
            try {
              call(set, db);
            } catch (const CDaoException& e) {
              if (e.m_strDescription.find(test::Cp1251("больше недоступна")) != std::string::npos)
                ++refused;
            }
          }
        }
        if (threw) {
          EXPECT_EQ(refused, static_cast<int>(2 * (sizeof calls / sizeof *calls)))
              << "a table whose view failed refuses every call";
        }
      }
      failed_writes += threw;
      Rows got = ReadAll(&mem);
      EXPECT_TRUE(got == initial || (!threw && got == w.after)) << "rows " << got.size();
    }
    EXPECT_GT(failed_writes, 0) << w.name << ": no failed view reached the write";
  }
}

// A view that cannot be made at the open: for want of address space (the
// 32-bit program and a big table) the table is refused as too large for
// this program, naming the file and its size; any other failure is the read
// error itself. Neither is the text of a table lost after a write, and the
// database goes on: the next open, with room, works.
TEST(RemapTest, AViewThatCannotBeMadeAtTheOpenRefusesTheTable) {
  std::vector<std::vector<std::string>> rows(36000, {"1234567", "NAME"});
  const std::string bytes = test::TableBytes(test::CityCols(), rows);
  ASSERT_GT(bytes.size(), 2u << 20);
  ASSERT_LT(bytes.size(), 5u << 19);  // 2 to 2.5 MB: shown as 2
  const struct {
    bool no_room;
    long code;
    const char* text;
  } cases[] = {
      {true, dao_error::kResourceExceeded,
       "Таблица '/db/phones.dbf' (2 МБ) слишком велика: этой программе не хватает адресного "
       "пространства, чтобы ее открыть."},
      {false, dao_error::kIoError, "Ошибка чтения файла '/db/phones.dbf': системная ошибка 5."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    MemEnv mem;
    mem.PutFile("/db/phones.dbf", bytes);
    FaultEnv env(&mem);
    CDaoDatabase db(&env);
    db.Open("/db", true, false, "FoxPro 2.6;");
    {
      CDaoRecordset set(&db);
      env.FailView(1, c.no_room);
      try {
        set.Open(dbOpenDynaset, "SELECT * FROM PHONES");
        ADD_FAILURE() << "the open succeeded";
      } catch (const CDaoException& e) {
        EXPECT_EQ(e.m_scode, c.code);
        EXPECT_EQ(e.m_strDescription, test::Cp1251(c.text));
      }
      EXPECT_TRUE(env.fired());
      EXPECT_FALSE(set.IsOpen());
    }
    CDaoRecordset again(&db);
    again.Open(dbOpenDynaset, "SELECT * FROM PHONES");
    EXPECT_EQ(again.GetRecordCount(), 36000);
    std::string now;
    mem.GetFile("/db/phones.dbf", &now);
    EXPECT_EQ(now, bytes);
  }
}

}  // namespace
}  // namespace tarvik
