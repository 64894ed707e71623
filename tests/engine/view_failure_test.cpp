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
#include <map>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include "engine/dao.h"
#include "engine/dao_errors.h"
#include "engine/env.h"
#include "tests/engine/test_util.h"

namespace tarvik {
namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// An Env over the platform's that remembers the last view of each file it
// opened, so that the test can fail it.
class ViewRecordingEnv : public Env {
 public:
  struct Seen {
    const char* data = nullptr;
    size_t size = 0;
  };

  Status OpenExisting(const std::string& path, bool writable,
                      std::unique_ptr<File>* file) override {
    std::unique_ptr<File> base;
    TARVIK_RETURN_IF_ERROR(base_->OpenExisting(path, writable, &base));
    file->reset(new Recorded(std::move(base), &seen_[path]));
    return Status();
  }
  Status CreateNew(const std::string& path, std::unique_ptr<File>* file) override {
    return base_->CreateNew(path, file);
  }
  bool DirExists(const std::string& dir) override { return base_->DirExists(dir); }
  Status ListFiles(const std::string& dir, std::vector<std::string>* names) override {
    return base_->ListFiles(dir, names);
  }
  bool Exists(const std::string& path) override { return base_->Exists(path); }
  Status RemoveFile(const std::string& path) override { return base_->RemoveFile(path); }
  Status Rename(const std::string& from, const std::string& to) override {
    return base_->Rename(from, to);
  }
  Status SyncDir(const std::string& dir) override { return base_->SyncDir(dir); }
  std::string JoinPath(const std::string& dir, const std::string& name) const override {
    return base_->JoinPath(dir, name);
  }

  const Seen& seen(const std::string& path) { return seen_[path]; }

 private:
  class Recorded : public File {
   public:
    Recorded(std::unique_ptr<File> base, Seen* seen) : base_(std::move(base)), seen_(seen) {}
    uint64_t Size() const override { return base_->Size(); }
    FileId Id() const override { return base_->Id(); }
    Status View(const char** data, size_t* size) override {
      Status s = base_->View(data, size);
      if (s.ok()) *seen_ = {*data, *size};
      return s;
    }
    Status Write(uint64_t offset, const char* data, size_t n) override {
      return base_->Write(offset, data, n);
    }
    Status Sync() override { return base_->Sync(); }
    Status Truncate(uint64_t size) override { return base_->Truncate(size); }
    Status Settle() override { return base_->Settle(); }
    Status Failure() const override { return base_->Failure(); }

   private:
    std::unique_ptr<File> base_;
    Seen* seen_;
  };

  Env* base_ = Env::Default();
  std::map<std::string, Seen> seen_;
};

class ViewFailureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = test::MakeTempFolder(&env_, "tarvik-view-");
    table_ = env_.JoinPath(dir_, "phones.dbf");
  }
  void TearDown() override { test::RemoveTempFolder(&env_, dir_); }

  // The storage under the view fails.
  void FailUnderTheView(const std::string& path, const char* data, size_t size) {
#ifdef _WIN32
    (void)path;
    DWORD old;
    ASSERT_TRUE(VirtualProtect(const_cast<char*>(data), size, PAGE_NOACCESS, &old));
#else
    (void)data;
    (void)size;
    ASSERT_EQ(truncate(path.c_str(), 0), 0);
#endif
  }

  ViewRecordingEnv env_;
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
  FailUnderTheView(table_, data, size);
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
    const ViewRecordingEnv::Seen view = env_.seen(table_);
    FailUnderTheView(table_, view.data, view.size);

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
