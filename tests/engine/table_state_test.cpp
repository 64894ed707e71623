// The states of a table's journal: each move the table makes, driven through
// the file layer's faults so that the table stops in every state, and the
// moves it must never make.

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/table.h"
#include "engine/testing/fault_env.h"
#include "engine/testing/mem_env.h"
#include "tests/engine/test_util.h"

namespace tarvik {
namespace {

using State = Table::JournalState;

const char kTable[] = "/db/phones.dbf";
const char kJournal[] = "/db/phones.dbf-journal";
const char kTempJournal[] = "/db/phones.dbf-journal-new";

const State kStates[] = {State::kNone,  State::kTemporary, State::kHeadWritten,
                         State::kNamed, State::kStored,    State::kUnrestored};

// The moves the table is written to make, and only those.
const std::set<std::pair<State, State>>& Moves() {
  static const std::set<std::pair<State, State>> moves = {
      {State::kNone, State::kTemporary},    {State::kTemporary, State::kHeadWritten},
      {State::kTemporary, State::kNone},    {State::kHeadWritten, State::kNamed},
      {State::kHeadWritten, State::kNone},  {State::kHeadWritten, State::kTemporary},
      {State::kNamed, State::kStored},      {State::kNamed, State::kNone},
      {State::kNamed, State::kUnrestored},  {State::kStored, State::kNone},
      {State::kStored, State::kUnrestored}, {State::kUnrestored, State::kNone},
  };
  return moves;
}

TEST(JournalState, EveryMoveNotWrittenDownIsRefused) {
  for (State from : kStates) {
    for (State to : kStates) {
      EXPECT_EQ(Moves().count({from, to}) == 1, Table::MoveAllowed(from, to))
          << static_cast<int>(from) << " -> " << static_cast<int>(to);
    }
  }
}

// A step of a scenario: what it does, whether it must succeed, and the state
// the journal must be in afterwards.
struct Step {
  const char* what;
  std::function<Status(Table&, FaultEnv&)> run;
  bool ok;
  State after;
};

// Overwrites row `row` with its first byte of telephone changed.
Status Edit(Table& table, uint32_t row) {
  std::string bytes(table.Record(row), table.record_length());
  bytes[1] = static_cast<char>(bytes[1] == '9' ? '1' : bytes[1] + 1);
  return table.WriteRecord(row, bytes);
}

// Arms the next step of `kind` on `path` to fail.
std::function<Status(Table&, FaultEnv&)> FailNext(FaultEnv::Step kind, const std::string& path,
                                                  std::function<Status(Table&)> then) {
  return [kind, path, then](Table& table, FaultEnv& faults) {
    faults.ArmWhen(
        [kind, path](const FaultEnv::StepRecord& r) { return r.kind == kind && r.path == path; },
        kind == FaultEnv::kSyncStep ? FaultEnv::kFailSync : FaultEnv::kFailWrite);
    Status s = then(table);
    EXPECT_TRUE(faults.fired());
    faults.Disarm();
    return s;
  };
}

// The rows of the table in `env`, flags and fields, as one text.
std::string Rows(Env* env) {
  std::unique_ptr<Table> table;
  EXPECT_TRUE(Table::Open(env, kTable, false, &table).ok());
  if (!table) return std::string();
  return std::string(table->records(), uint64_t{table->record_count()} * table->record_length());
}

Status Begin(Table& t, FaultEnv&) { return t.Begin(); }
Status Commit(Table& t, FaultEnv&) { return t.Commit(); }
Status Rollback(Table& t, FaultEnv&) { return t.Rollback(); }
Status EditFirst(Table& t, FaultEnv&) { return Edit(t, 0); }
Status EditSecond(Table& t, FaultEnv&) { return Edit(t, 1); }

// A transaction begun, its first write failed at the next step of `kind` on
// `path` with the journal left `after`, then the steps `then`.
std::vector<Step> AfterAFailedWrite(FaultEnv::Step kind, const std::string& path, State after,
                                    std::vector<Step> then) {
  std::vector<Step> steps = {
      {"begin", Begin, true, State::kNone},
      {"a write", FailNext(kind, path, [](Table& t) { return Edit(t, 0); }), false, after}};
  steps.insert(steps.end(), then.begin(), then.end());
  return steps;
}

TEST(JournalState, EachMoveAsTheTableMakesIt) {
  const std::string kFolder = "/db";
  struct Scenario {
    const char* what;
    std::vector<Step> steps;
    bool changed;  // the rows as the transaction wrote them at the end, else as before
  } const scenarios[] = {
      {"a transaction committed: none, temporary, head, named, stored, none",
       {{"begin", Begin, true, State::kNone},
        {"a write", EditFirst, true, State::kStored},
        {"another", EditSecond, true, State::kStored},
        {"begin again is refused", Begin, false, State::kStored},
        {"commit", Commit, true, State::kNone},
        {"commit again is refused", Commit, false, State::kNone},
        {"a rollback without a transaction is refused", Rollback, false, State::kNone}},
       true},
      {"a write of its own ends with its journal gone",
       {{"a write", EditFirst, true, State::kNone}},
       true},
      {"the journal cannot be made: none stays none",
       AfterAFailedWrite(FaultEnv::kCreateStep, kTempJournal, State::kNone,
                         {{"commit", Commit, true, State::kNone}}),
       false},
      {"its head cannot be written: temporary, then removed by the next start",
       AfterAFailedWrite(FaultEnv::kWriteStep, kTempJournal, State::kTemporary,
                         {{"the next write", EditFirst, true, State::kStored},
                          {"commit", Commit, true, State::kNone}}),
       true},
      {"its first sync fails: head written, removed by the rollback",
       AfterAFailedWrite(FaultEnv::kSyncStep, kTempJournal, State::kHeadWritten,
                         {{"rollback", Rollback, true, State::kNone}}),
       false},
      {"the rename fails: head written, removed by the commit",
       AfterAFailedWrite(FaultEnv::kRenameStep, kTempJournal, State::kHeadWritten,
                         {{"commit", Commit, true, State::kNone}}),
       false},
      {"the temporary journal cannot be removed: head written to temporary",
       AfterAFailedWrite(
           FaultEnv::kRenameStep, kTempJournal, State::kHeadWritten,
           {{"rollback",
             FailNext(FaultEnv::kRemoveStep, kTempJournal, [](Table& t) { return t.Rollback(); }),
             false, State::kTemporary}}),
       false},
      {"the folder cannot be synced: named, stored by the next write",
       AfterAFailedWrite(FaultEnv::kSyncDirStep, kFolder, State::kNamed,
                         {{"the next write", EditSecond, true, State::kStored},
                          {"commit", Commit, true, State::kNone}}),
       true},
      {"named, then restored by the rollback",
       AfterAFailedWrite(FaultEnv::kSyncDirStep, kFolder, State::kNamed,
                         {{"rollback", Rollback, true, State::kNone}}),
       false},
      {"stored, then restored by the rollback",
       {{"begin", Begin, true, State::kNone},
        {"a write", EditFirst, true, State::kStored},
        {"rollback", Rollback, true, State::kNone}},
       false},
      // The commit's first step is the journal's sync of the window it
      // closes.
      {"a commit whose journal cannot be synced: stored, then restored",
       {{"begin", Begin, true, State::kNone},
        {"a write", EditFirst, true, State::kStored},
        {"commit", FailNext(FaultEnv::kSyncStep, kJournal, [](Table& t) { return t.Commit(); }),
         false, State::kNone}},
       false},
      {"a restore that fails: unrestored, restored when the table closes",
       {{"begin", Begin, true, State::kNone},
        {"a write", EditFirst, true, State::kStored},
        {"rollback", FailNext(FaultEnv::kWriteStep, kTable, [](Table& t) { return t.Rollback(); }),
         false, State::kUnrestored},
        {"a write of the failed table is refused", EditSecond, false, State::kUnrestored}},
       false},
  };
  for (const Scenario& c : scenarios) {
    SCOPED_TRACE(c.what);
    MemEnv mem;
    const std::string before =
        test::TableBytes(test::CityCols(), {{"1", "A", "S", "1", "2"}, {"2", "B", "S", "3", "4"}});
    mem.PutFile(kTable, before);
    MemEnv old;
    old.PutFile(kTable, before);
    FaultEnv faults(&mem);
    {
      std::unique_ptr<Table> table;
      ASSERT_TRUE(Table::Open(&faults, kTable, true, &table).ok());
      EXPECT_EQ(State::kNone, table->journal_state());
      for (const Step& step : c.steps) {
        SCOPED_TRACE(step.what);
        const Status s = step.run(*table, faults);
        EXPECT_EQ(step.ok, s.ok()) << s.message();
        EXPECT_EQ(static_cast<int>(step.after), static_cast<int>(table->journal_state()));
      }
    }
    // Closed, the table leaves no journal, and its rows are the transaction's
    // or the old ones, whole.
    EXPECT_FALSE(mem.Exists(kJournal));
    EXPECT_FALSE(mem.Exists(kTempJournal));
    EXPECT_EQ(c.changed, Rows(&mem) != Rows(&old));
  }
}

}  // namespace
}  // namespace tarvik
