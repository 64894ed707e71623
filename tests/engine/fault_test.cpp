// A failure at every write step of every committing operation: the table
// must still open, hold every row committed before it unchanged, and show
// no torn or half-added row.

#include "engine/testing/fault_env.h"

#include <functional>

#include <gtest/gtest.h>

#include "engine/dao.h"
#include "engine/testing/mem_env.h"
#include "tests/engine/test_util.h"

namespace tarvik {
namespace {

using Rows = std::vector<std::vector<std::string>>;

Rows ReadAll(Env* env) { return test::CityRows(env); }

struct Operation {
  const char* name;
  std::function<void(CDaoRecordset&)> prepare;  // everything before the commit
  std::function<void(CDaoRecordset&)> commit;
  std::function<void(Rows*)> expected;  // how the rows change when it succeeds
};

TEST(FaultTest, EveryStepOfEveryCommitCanFailSafely) {
  const Rows initial = {
      {"111", "A", "S1", "1", "1"}, {"222", "B", "S2", "2", "2"}, {"333", "C", "S3", "3", "3"}};
  const std::string bytes = test::TableBytes(test::CityCols(), initial);
  const Operation ops[] = {
      {"edit",
       [](CDaoRecordset& s) {
         s.MoveFirst();
         s.Move(1);
         s.Edit();
         s.SetFieldValue("street", "NEW STREET");
         s.SetFieldValue("phones", "99999999");
       },
       [](CDaoRecordset& s) { s.Update(); },
       [](Rows* r) {
         (*r)[1][0] = "99999999";
         (*r)[1][2] = "NEW STREET";
       }},
      {"add",
       [](CDaoRecordset& s) {
         s.AddNew();
         s.SetFieldValue("phones", "4444444");
         s.SetFieldValue("users", "D");
       },
       [](CDaoRecordset& s) { s.Update(); },
       [](Rows* r) {
         r->push_back({"4444444", "D", "", "", ""});
       }},
      {"delete", [](CDaoRecordset& s) { s.MoveFirst(); }, [](CDaoRecordset& s) { s.Delete(); },
       [](Rows* r) { r->erase(r->begin()); }},
  };
  const FaultEnv::Fault faults[] = {FaultEnv::kFailWrite, FaultEnv::kShortWrite,
                                    FaultEnv::kFailSync, FaultEnv::kDiskFull};
  for (const Operation& op : ops) {
    for (FaultEnv::Fault fault : faults) {
      int failures = 0;
      for (int step = 1;; ++step) {
        MemEnv mem;
        mem.PutFile("/db/phones.dbf", bytes);
        FaultEnv env(&mem);
        bool hit, threw = false;
        {
          CDaoDatabase db(&env);
          db.Open("/db", true, false, "FoxPro 2.6;");
          CDaoRecordset set(&db);
          set.Open(dbOpenDynaset, "SELECT * FROM PHONES");
          op.prepare(set);
          env.Arm(step, fault);
          try {
            op.commit(set);
          } catch (const CDaoException& e) {
            threw = true;
            EXPECT_FALSE(e.m_strDescription.empty());
          }
          hit = env.fired();
          // A full disk only refuses growth, so an in-place write may pass.
          if (fault != FaultEnv::kDiskFull) {
            EXPECT_EQ(threw, hit) << op.name << " step " << step;
          }
          env.Disarm();
        }
        Rows want = initial;
        if (!threw) op.expected(&want);
        EXPECT_EQ(ReadAll(&mem), want) << op.name << " fault " << fault << " at step " << step;
        if (!hit) break;
        failures += threw;
        ASSERT_LT(step, 20) << "the commit never ends";
      }
      if (fault != FaultEnv::kDiskFull || std::string(op.name) == "add") {
        EXPECT_GT(failures, 0) << op.name << " fault " << fault << " never fired";
      }
    }
  }
}

// After a failed commit the same result set goes on working.
TEST(FaultTest, AFailedAppendCanBeRetried) {
  MemEnv mem;
  mem.PutFile("/db/phones.dbf", test::TableBytes(test::CityCols(), {{"1"}}));
  FaultEnv env(&mem);
  {
    CDaoDatabase db(&env);
    db.Open("/db", true, false, "FoxPro 2.6;");
    CDaoRecordset set(&db);
    set.Open(dbOpenDynaset, "SELECT * FROM PHONES");
    set.AddNew();
    set.SetFieldValue("phones", "2");
    env.Arm(3, FaultEnv::kShortWrite);  // the header
    EXPECT_THROW(set.Update(), CDaoException);
    EXPECT_EQ(set.GetRecordCount(), 1);
    env.Disarm();
    set.Update();
    EXPECT_EQ(set.GetRecordCount(), 2);
  }
  Rows want = {{"1", "", "", "", ""}, {"2", "", "", "", ""}};
  EXPECT_EQ(ReadAll(&mem), want);
}

// An append that fails part-way inside a transaction (half the row written,
// or a full disk) is cut back before the error: the commit keeps the other
// writes and not one byte of the failed row.
TEST(FaultTest, AFailedAppendLeavesNothingForTheCommit) {
  const std::string bytes = test::TableBytes(test::CityCols(), {{"1"}, {"2"}});
  auto run = [&](FaultEnv::Fault fault, bool add) {
    MemEnv mem;
    mem.PutFile("/db/phones.dbf", bytes);
    FaultEnv env(&mem);
    {
      CDaoDatabase db(&env);
      db.Open("/db", true, false, "FoxPro 2.6;");
      CDaoRecordset set(&db);
      set.Open(dbOpenDynaset, "SELECT * FROM PHONES");
      db.BeginTrans();
      set.MoveFirst();
      set.Edit();
      set.SetFieldValue("users", "EDITED");
      set.Update();
      if (add) {
        // The append's own write to the table: the row and the end mark.
        env.ArmWhen(
            [](const FaultEnv::StepRecord& r) {
              return r.kind == FaultEnv::kWriteStep && r.path == "/db/phones.dbf" &&
                     r.bytes == 1 + 8 + 14 + 30 + 7 + 6 + 1;
            },
            fault);
        set.AddNew();
        set.SetFieldValue("phones", "3333333");
        set.SetFieldValue("street", "A STREET LONG ENOUGH TO SHOW");
        EXPECT_THROW(set.Update(), CDaoException);
        EXPECT_TRUE(env.fired());
        env.Disarm();
        set.CancelUpdate();
      }
      db.CommitTrans();
    }
    std::string out;
    EXPECT_TRUE(mem.GetFile("/db/phones.dbf", &out));
    return out;
  };
  const std::string edited = run(FaultEnv::kNone, false);
  for (FaultEnv::Fault fault : {FaultEnv::kShortWrite, FaultEnv::kDiskFull, FaultEnv::kFailWrite}) {
    EXPECT_EQ(run(fault, true), edited) << "fault " << fault;
  }
}

}  // namespace
}  // namespace tarvik
