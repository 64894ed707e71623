// The process stops at every step of a write, after every byte count of
// every write it makes (the file layer passes that many bytes and nothing
// more ever reaches the files), and again with the power cut there (only
// what was synced survives, folder entries included). The next open must
// find the table exactly as it was before the operation or exactly as it is
// after it, and after it once the operation has returned: every committed
// row intact, the count agreeing with the file's size, no journal left.

#include <functional>

#include <gtest/gtest.h>

#include "engine/dao.h"
#include "engine/dao_errors.h"
#include "engine/testing/fault_env.h"
#include "engine/testing/mem_env.h"
#include "engine/table.h"
#include "tests/engine/test_util.h"

namespace tarvik {
namespace {

const char kTable[] = "/db/phones.dbf";
const char kJournal[] = "/db/phones.dbf-journal";

using Operation = std::function<void(CDaoDatabase&, CDaoRecordset&)>;

struct Outcome {
  int runs = 0;
  int before = 0;
  int after = 0;
};

// Runs op once to learn its steps and its result, then once for each crash
// point, reopening the table after each.
Outcome CrashEverywhere(const std::string& initial, const Operation& op) {
  auto run = [&](MemEnv* mem, int step, size_t bytes) {
    mem->SetToday(2026, 12, 18);
    mem->PutFile(kTable, initial);
    FaultEnv env(mem);
    CDaoDatabase db(&env);
    db.Open("/db", true, false, "FoxPro 2.6;");
    CDaoRecordset set(&db);
    set.Open(dbOpenDynaset, "SELECT * FROM PHONES");
    if (step > 0) {
      env.ArmCrash(step, bytes);
    } else {
      env.Disarm();
    }
    try {
      op(db, set);
    } catch (const CDaoException&) {
      EXPECT_TRUE(env.crashed()) << "only the crash may fail the operation";
    }
    return env.log();
  };
  MemEnv clean;
  const std::vector<FaultEnv::StepRecord> steps = run(&clean, 0, 0);
  std::string after;
  clean.GetFile(kTable, &after);
  EXPECT_NE(after, initial);
  EXPECT_FALSE(clean.Exists(kJournal));

  Outcome out;
  // One past the last step: the stop comes right after the operation.
  for (size_t k = 1; k <= steps.size() + 1; ++k) {
    const FaultEnv::StepRecord s =
        k <= steps.size() ? steps[k - 1] : FaultEnv::StepRecord{FaultEnv::kSyncStep, 0, "none"};
    const size_t last = s.kind == FaultEnv::kWriteStep && s.bytes > 0 ? s.bytes - 1 : 0;
    for (size_t bytes = 0; bytes <= last; ++bytes) {
      for (int power_cut = 0; power_cut < 4; ++power_cut) {
        // The stop is at a step boundary for a power cut: a partly passed
        // write is unsynced like any other.
        if (power_cut > 0 && bytes > 0) continue;
        MemEnv mem;
        run(&mem, static_cast<int>(k), bytes);
        // What the disk kept of what was not synced: nothing; the table's
        // writes but not the journal's (the order a sync must prevent);
        // every other write of the table.
        if (power_cut == 1) mem.LoseUnsynced();
        if (power_cut == 2) {
          mem.CutPower([](const std::string& path, size_t) { return path == kTable; });
        }
        if (power_cut == 3) {
          mem.CutPower([](const std::string& path, size_t n) { return path == kTable && n % 2; });
        }
        std::unique_ptr<Table> t;
        Status opened = Table::Open(&mem, kTable, true, &t);
        EXPECT_TRUE(opened.ok()) << opened.message();
        t.reset();
        std::string now;
        mem.GetFile(kTable, &now);
        const bool is_before = now == initial, is_after = now == after;
        EXPECT_TRUE(is_before || is_after)
            << "step " << k << " of " << steps.size() << " (" << s.path << ", " << s.bytes
            << " bytes), crash after " << bytes << ", power cut " << power_cut;
        if (k > steps.size()) {
          EXPECT_TRUE(is_after) << "power cut " << power_cut << " after the commit returned";
        }
        EXPECT_FALSE(mem.Exists(kJournal));
        ++out.runs;
        out.before += is_before;
        out.after += is_after;
      }
    }
  }
  return out;
}

void SetPhone(CDaoRecordset& set, const char* value) {
  set.Edit();
  set.SetFieldValue("phones", value);
  set.Update();
}

// The model the sweeps rely on: a power cut keeps a folder's entries as its
// last SyncDir stored them, and a file's bytes as its last Sync did.
TEST(CrashTest, APowerCutKeepsWhatTheFlushesStored) {
  for (bool folder_synced : {false, true}) {
    SCOPED_TRACE(folder_synced ? "after SyncDir(/db)" : "no SyncDir");
    MemEnv mem;
    for (const char* p : {"/db/old", "/db/kept", "/other/x"}) mem.PutFile(p, p);
    std::unique_ptr<File> f;
    ASSERT_TRUE(mem.CreateNew("/db/new", &f).ok());
    ASSERT_TRUE(f->Write(0, "new", 3).ok());
    ASSERT_TRUE(f->Sync().ok());
    f.reset();
    ASSERT_TRUE(mem.RemoveFile("/db/old").ok());
    ASSERT_TRUE(mem.RemoveFile("/other/x").ok());
    if (folder_synced) {
      ASSERT_TRUE(mem.SyncDir("/db/").ok());
    }
    mem.LoseUnsynced();
    std::string bytes;
    EXPECT_EQ(mem.GetFile("/db/new", &bytes), folder_synced);
    if (folder_synced) {
      EXPECT_EQ(bytes, "new");
    }
    EXPECT_EQ(mem.GetFile("/db/old", &bytes), !folder_synced);
    if (!folder_synced) {
      EXPECT_EQ(bytes, "/db/old");
    }
    EXPECT_TRUE(mem.GetFile("/db/kept", &bytes));
    EXPECT_TRUE(mem.GetFile("/other/x", &bytes)) << "another folder's removal is not stored";
    EXPECT_EQ(mem.SyncDir("/none").code(), dao_error::kFileNotFound);
  }
}

TEST(CrashTest, SingleWritesAreBeforeOrAfterAtEveryByte) {
  const std::string initial = test::TableBytes(
      test::CityCols(), {{"111", "A", "S1", "1", "1"}, {"222", "B", "S2", "2", "2"}});
  const struct {
    const char* name;
    Operation op;
  } ops[] = {
      {"add",
       [](CDaoDatabase&, CDaoRecordset& s) {
         s.AddNew();
         s.SetFieldValue("phones", "333");
         s.SetFieldValue("street", "NEW STREET");
         s.Update();
       }},
      {"edit",
       [](CDaoDatabase&, CDaoRecordset& s) {
         s.MoveFirst();
         s.Move(1);
         s.Edit();
         s.SetFieldValue("phones", "99999999");
         s.SetFieldValue("room", "77");
         s.Update();
       }},
      {"delete",
       [](CDaoDatabase&, CDaoRecordset& s) {
         s.MoveFirst();
         s.Delete();
       }},
  };
  for (const auto& o : ops) {
    SCOPED_TRACE(o.name);
    Outcome out = CrashEverywhere(initial, o.op);
    // Both ends are reached: crashes before the table is touched, and after
    // the journal is gone.
    EXPECT_GT(out.before, 0);
    EXPECT_GT(out.after, 0);
  }
}

// A thousand edits, an addition and a deletion in one transaction.
TEST(CrashTest, AThousandRowTransactionIsAllOrNothingAtEveryByte) {
  std::vector<std::vector<std::string>> rows;
  for (int i = 0; i < 1000; ++i) rows.push_back({std::to_string(i)});
  const std::string initial = test::TableBytes({{"PHONES", 4}}, rows);
  Outcome out = CrashEverywhere(initial, [](CDaoDatabase& db, CDaoRecordset& s) {
    db.BeginTrans();
    s.MoveFirst();
    for (int i = 0; i < 1000; ++i, s.MoveNext()) SetPhone(s, std::to_string(9000 - i).c_str());
    s.AddNew();
    s.SetFieldValue("phones", "new");
    s.Update();
    s.MoveFirst();
    s.Move(500);
    s.Delete();
    db.CommitTrans();
  });
  EXPECT_GT(out.before, 0);
  EXPECT_GT(out.after, 0);
  std::printf("%d crash points\n", out.runs);
}

}  // namespace
}  // namespace tarvik
