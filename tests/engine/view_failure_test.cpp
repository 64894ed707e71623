// A table's storage that fails under its view (a network share gone, a
// disk error): the pages that the view can no longer read must not crash
// the program. The file says that it failed, every later call on the table
// says so, and nothing read after the failure reaches a file: the journal
// of a transaction under way keeps the bytes it had, and the next open
// puts the table back.
//
// Natively the failure is real: the file is cut short under the view, whose
// pages past the new end the system can no longer give (a bus error). On
// Windows the view's pages are made unreadable, which gives the same fault
// that a failed read of the disk gives (Wine cannot fail a disk).

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/dao.h"
#include "engine/dao_errors.h"
#include "engine/env.h"
#include "tests/engine/test_util.h"
#include "tests/engine/view_recording_env.h"

namespace tarvik {
namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

class ViewFailureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = test::MakeTempFolder(&env_, "tarvik-view-");
    table_ = env_.JoinPath(dir_, "phones.dbf");
  }
  void TearDown() override { test::RemoveTempFolder(&env_, dir_); }

  test::ViewRecordingEnv env_;
  std::string dir_;
  std::string table_;
};

TEST_F(ViewFailureTest, AFileThatFailsUnderItsViewReadsZerosAndFailsEveryCall) {
  WriteFile(table_, std::string(3 << 16, 'x'));
  std::unique_ptr<File> f;
  ASSERT_TRUE(env_.OpenExisting(table_, true, &f).ok());
  const char* data;
  size_t size;
  ASSERT_TRUE(f->View(&data, &size).ok());
  ASSERT_EQ(size, 3u << 16);
  EXPECT_TRUE(f->Failure().ok());
  ASSERT_TRUE(test::FailUnderTheView(table_, data, size));
  size_t nonzero = 0;
  for (size_t i = 0; i < size; ++i) nonzero += data[i] != 0;
  EXPECT_EQ(nonzero, 0u);
  const Status failed = f->Failure();
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.code(), dao_error::kIoError);
  EXPECT_NE(failed.message().find(table_), std::string::npos) << failed.message();
  EXPECT_FALSE(f->Write(0, "y", 1).ok());
  EXPECT_FALSE(f->Write(size, "y", 1).ok());
  EXPECT_FALSE(f->Sync().ok());
  EXPECT_FALSE(f->View(&data, &size).ok());
  f.reset();
  // Another file's view is not touched by it.
  const std::string other = env_.JoinPath(dir_, "other.dbf");
  WriteFile(other, std::string(1 << 16, 'o'));
  ASSERT_TRUE(env_.OpenExisting(other, false, &f).ok());
  ASSERT_TRUE(f->View(&data, &size).ok());
  EXPECT_EQ(std::string(data, size), std::string(1 << 16, 'o'));
  EXPECT_TRUE(f->Failure().ok());
}

TEST_F(ViewFailureTest, ATableWhoseFileFailsMidTransactionSaysSoAndTheNextOpenPutsItBack) {
  // Big enough for a scan on several threads, which meet the failure on theirs.
  std::vector<std::vector<std::string>> rows;
  for (int i = 0; i < 160000; ++i) {
    rows.push_back({std::to_string(200000 + i), "USER" + std::to_string(i % 977), "STREET",
                    std::to_string(i % 40), std::to_string(i % 13)});
  }
  const std::string committed = test::TableBytes(test::CityCols(), rows);
  WriteFile(table_, committed);
  std::string journal_at_failure;
  {
    CDaoDatabase db(&env_);
    db.Open(dir_.c_str(), true, false, "FoxPro 2.6;");
    CDaoRecordset set(&db);
    set.Open(dbOpenDynaset, "SELECT * FROM phones");
    db.BeginTrans();
    for (int row : {0, 1000, 159999}) {
      set.MoveFirst();
      set.Move(row);
      set.Edit();
      set.SetFieldValue("USERS", "CHANGED");
      set.Update();
    }
#ifndef _WIN32
    // Windows keeps the open files from other readers: there the table put
    // back at the end is the proof that the journal kept its bytes.
    journal_at_failure = ReadFile(table_ + "-journal");
    ASSERT_FALSE(journal_at_failure.empty());
    // What the storage holds, as it comes back later.
    const std::string held = ReadFile(table_);
#endif
    const test::ViewRecordingEnv::Seen view = env_.seen(table_);
    ASSERT_TRUE(test::FailUnderTheView(table_, view.data, view.size));

    auto fails_with_the_tables_text = [&](const char* what, const std::function<void()>& call) {
      try {
        call();
        ADD_FAILURE() << what << " did not fail";
      } catch (const CDaoException& e) {
        EXPECT_EQ(e.m_scode, dao_error::kIoError) << what;
        EXPECT_NE(std::string(e.what()).find(table_), std::string::npos) << what << ": " << e.what();
      }
    };
    set.m_strFilter = "STREET LIKE '*EE*'";
    fails_with_the_tables_text("Requery", [&] { set.Requery(); });
    fails_with_the_tables_text("GetRecordCount", [&] { set.GetRecordCount(); });
    fails_with_the_tables_text("GetFieldValue", [&] {
      set.MoveFirst();
      set.GetFieldValue("USERS");
    });
    fails_with_the_tables_text("Edit", [&] {
      set.MoveFirst();
      set.Edit();
    });
    fails_with_the_tables_text("AddNew", [&] {
      set.AddNew();
      set.SetFieldValue("PHONES", "1");
      set.Update();
    });
    fails_with_the_tables_text("CommitTrans", [&] { db.CommitTrans(); });
    db.Close();
#ifndef _WIN32
    WriteFile(table_, held);
#endif
  }
  ASSERT_TRUE(env_.Exists(table_ + "-journal")) << "the journal is kept";
#ifndef _WIN32
  // It has nothing of what the failed view gave.
  EXPECT_TRUE(ReadFile(table_ + "-journal") == journal_at_failure);
#endif
  CDaoDatabase db;
  db.Open(dir_.c_str(), true, false, "FoxPro 2.6;");
  CDaoRecordset set(&db);
  set.Open(dbOpenDynaset, "SELECT * FROM phones");
  EXPECT_EQ(set.GetRecordCount(), 160000);
  set.MoveFirst();
  EXPECT_EQ(set.GetFieldValue("USERS").text, "USER0");
  db.Close();
  EXPECT_TRUE(ReadFile(table_) == committed);
  EXPECT_FALSE(env_.Exists(table_ + "-journal"));
}

}  // namespace
}  // namespace tarvik
