// The platform's file layer (POSIX on the host, Win32 under Wine): exclusive
// opens, a view that follows the writes, and whole tables on disk.

#include "engine/env.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#ifdef _WIN32
#include <direct.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include "engine/dao.h"
#include "engine/testing/fault_env.h"
#include "engine/testing/mem_env.h"
#include "tests/engine/test_util.h"

namespace tarvik {
namespace {

class EnvTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = test::MakeTempFolder(env_, "tarvik-env-");
    mem_.CreateDir("/m");
  }
  void TearDown() override { test::RemoveTempFolder(env_, dir_); }

  // A file layer under test, with a folder of its own in it.
  struct Layer {
    const char* name;
    Env* env;
    std::string dir;
  };
  // The platform's layer on disk and the one in memory.
  std::vector<Layer> DiskAndMemory() { return {{"disk", env_, dir_}, {"memory", &mem_, "/m"}}; }

  std::string Put(const std::string& name, const std::string& bytes) {
    std::string path = env_->JoinPath(dir_, name);
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  Env* env_ = Env::Default();
  std::string dir_;
  MemEnv mem_;
};

TEST_F(EnvTest, AnOpenIsExclusive) {
  std::string path = Put("a.dbf", "hello");
  std::unique_ptr<File> first, second;
  ASSERT_TRUE(env_->OpenExisting(path, true, &first).ok());
  for (bool writable : {true, false}) {
    Status s = env_->OpenExisting(path, writable, &second);
    EXPECT_EQ(s.code(), dao_error::kFileInUse) << s.message();
    EXPECT_NE(s.message().find(path), std::string::npos);
  }
  first.reset();
  EXPECT_TRUE(env_->OpenExisting(path, false, &second).ok());
}

TEST_F(EnvTest, MissingFilesAndFoldersAreReported) {
  std::unique_ptr<File> f;
  EXPECT_EQ(env_->OpenExisting(env_->JoinPath(dir_, "none.dbf"), true, &f).code(),
            dao_error::kFileNotFound);
  EXPECT_FALSE(env_->DirExists(env_->JoinPath(dir_, "none")));
  EXPECT_TRUE(env_->DirExists(dir_));
  std::string path = Put("b.dbf", "x");
  EXPECT_FALSE(env_->DirExists(path));
  std::vector<std::string> names;
  ASSERT_TRUE(env_->ListFiles(dir_, &names).ok());
  EXPECT_EQ(names, std::vector<std::string>{"b.dbf"});
  EXPECT_FALSE(env_->ListFiles(env_->JoinPath(dir_, "none"), &names).ok());
  EXPECT_EQ(env_->CreateNew(path, &f).code(), dao_error::kCannotOpen);
  // A folder's entries are flushed; where the system can (POSIX), a missing
  // folder is an error, not a flush that did nothing.
  EXPECT_TRUE(env_->SyncDir(dir_).ok());
#ifndef _WIN32
  Status s = env_->SyncDir(env_->JoinPath(dir_, "none"));
  EXPECT_EQ(s.code(), dao_error::kFileNotFound);
  EXPECT_NE(s.message().find("none"), std::string::npos);
#endif
}

// What only looks like a table file is refused at once: a FIFO would make
// the open wait for a writer for ever.
TEST_F(EnvTest, AnythingButAPlainFileIsRefusedWithoutWaiting) {
  std::vector<std::string> paths = {env_->JoinPath(dir_, "folder.dbf")};
#ifdef _WIN32
  ASSERT_EQ(_mkdir(paths[0].c_str()), 0);
#else
  ASSERT_EQ(mkdir(paths[0].c_str(), 0700), 0);
  paths.push_back(env_->JoinPath(dir_, "fifo.dbf"));
  ASSERT_EQ(mkfifo(paths[1].c_str(), 0600), 0);
#endif
  for (const std::string& path : paths) {
    for (bool writable : {false, true}) {
      std::unique_ptr<File> f;
      Status s = env_->OpenExisting(path, writable, &f);
      EXPECT_EQ(s.code(), dao_error::kCannotOpen) << path;
      EXPECT_NE(s.message().find(test::Cp1251("это не обычный файл")), std::string::npos)
          << s.message();
    }
  }
#ifdef _WIN32
  _rmdir(paths[0].c_str());
#else
  rmdir(paths[0].c_str());
  std::remove(paths[1].c_str());
#endif
}

TEST_F(EnvTest, TheViewFollowsInPlaceWritesAndGrowth) {
  std::unique_ptr<File> f;
  ASSERT_TRUE(env_->CreateNew(env_->JoinPath(dir_, "c.dbf"), &f).ok());
  const char* data;
  size_t size;
  ASSERT_TRUE(f->View(&data, &size).ok());
  EXPECT_EQ(size, 0u);
  std::string big(3 << 20, 'a');
  ASSERT_TRUE(f->Write(0, big.data(), big.size()).ok());
  ASSERT_TRUE(f->Sync().ok());
  ASSERT_TRUE(f->View(&data, &size).ok());
  ASSERT_EQ(size, big.size());
  ASSERT_TRUE(f->Write(5, "XYZ", 3).ok());
  ASSERT_TRUE(f->View(&data, &size).ok());
  EXPECT_EQ(std::string(data + 4, 5), "aXYZa");
  ASSERT_TRUE(f->Write(size, "END", 3).ok());
  EXPECT_EQ(f->Size(), big.size() + 3);
  ASSERT_TRUE(f->View(&data, &size).ok());
  EXPECT_EQ(std::string(data + size - 4, 4), "aEND");
}

// A write whose end lies past what a file can hold fails and changes
// nothing, on every layer, however its offset and length would add up: the
// sum wraps past 2^64, or past 2^32 where a size is 32 bits wide. Near 2^32
// a file on disk grows as asked (sparsely); one in memory finds its disk full.
TEST_F(EnvTest, AWriteNearTheEndOfTheOffsetsFailsWithoutWrapping) {
  FaultEnv fault(&mem_);
  const uint64_t k4g = uint64_t{1} << 32;
  const struct {
    uint64_t offset;
    size_t n;
    bool fits_on_disk;
  } cases[] = {
      {~uint64_t{0}, 1, false},        {~uint64_t{0} - 7, 16, false},
      {~uint64_t{0} - 15, 16, false},  {kMaxFileSize, 1, false},
      {kMaxFileSize - 3, 16, false},   {uint64_t{1} << 63, 4, false},
      {k4g - 1, 2, true},              {k4g - 8, 16, true},
  };
  std::vector<Layer> layers = DiskAndMemory();
  layers.push_back({"fault", &fault, "/m"});
  const std::string table(64, 't');
  for (const auto& layer : layers) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(layer.name) + " at " + std::to_string(c.offset) + " +" +
                   std::to_string(c.n));
      const std::string path = layer.env->JoinPath(layer.dir, "w.dbf");
      layer.env->RemoveFile(path);
      std::unique_ptr<File> f;
      ASSERT_TRUE(layer.env->CreateNew(path, &f).ok());
      ASSERT_TRUE(f->Write(0, table.data(), table.size()).ok());
      const char* data;
      size_t size;
      ASSERT_TRUE(f->View(&data, &size).ok());  // the in-place copy is tried first
      const std::string bytes(c.n, 'X');
      Status s = f->Write(c.offset, bytes.data(), bytes.size());
      const bool on_disk = layer.env == env_;
      if (on_disk && c.fits_on_disk) {
        EXPECT_TRUE(s.ok()) << s.message();
        EXPECT_EQ(f->Size(), c.offset + c.n);
        ASSERT_TRUE(f->Truncate(table.size()).ok());
      } else {
        EXPECT_FALSE(s.ok());
        EXPECT_NE(s.message().find(path), std::string::npos) << s.message();
        EXPECT_EQ(f->Size(), table.size());
      }
      ASSERT_TRUE(f->View(&data, &size).ok());
      EXPECT_EQ(std::string(data, size), table);
      f.reset();
      EXPECT_TRUE(layer.env->RemoveFile(path).ok());
    }
  }
}

// A file's identity stays with it while it is open, differs from any other
// file's, and a copy of the file has another.
TEST_F(EnvTest, AFileKeepsItsIdentityAndACopyHasAnother) {
  for (const Layer& layer : DiskAndMemory()) {
    SCOPED_TRACE(layer.name);
    const std::string a = layer.env->JoinPath(layer.dir, "a.dbf");
    const std::string b = layer.env->JoinPath(layer.dir, "b.dbf");
    std::unique_ptr<File> f;
    ASSERT_TRUE(layer.env->CreateNew(a, &f).ok());
    ASSERT_TRUE(f->Write(0, "abc", 3).ok());
    const FileId id = f->Id();
    f.reset();
    ASSERT_TRUE(layer.env->OpenExisting(a, false, &f).ok());
    EXPECT_EQ(f->Id(), id);
    f.reset();
    ASSERT_TRUE(layer.env->CreateNew(b, &f).ok());
    ASSERT_TRUE(f->Write(0, "abc", 3).ok());
    EXPECT_NE(f->Id(), id);
    f.reset();
    EXPECT_TRUE(layer.env->RemoveFile(a).ok());
    EXPECT_TRUE(layer.env->RemoveFile(b).ok());
  }
}

// A rename moves the file, bytes and identity, to its new name; one of a
// file that is not there says so.
TEST_F(EnvTest, ARenameKeepsTheFileAndItsIdentity) {
  for (const Layer& layer : DiskAndMemory()) {
    SCOPED_TRACE(layer.name);
    const std::string a = layer.env->JoinPath(layer.dir, "a.dbf-journal-new");
    const std::string b = layer.env->JoinPath(layer.dir, "a.dbf-journal");
    std::unique_ptr<File> f;
    ASSERT_TRUE(layer.env->CreateNew(a, &f).ok());
    ASSERT_TRUE(f->Write(0, "head", 4).ok());
    ASSERT_TRUE(f->Sync().ok());
    const FileId id = f->Id();
    f.reset();
    ASSERT_TRUE(layer.env->Rename(a, b).ok());
    EXPECT_TRUE(layer.env->SyncDir(layer.dir).ok());
    EXPECT_FALSE(layer.env->Exists(a));
    ASSERT_TRUE(layer.env->OpenExisting(b, false, &f).ok());
    EXPECT_EQ(f->Id(), id);
    const char* data;
    size_t size;
    ASSERT_TRUE(f->View(&data, &size).ok());
    EXPECT_EQ(std::string(data, size), "head");
    f.reset();
    const Status missing = layer.env->Rename(a, b);
    EXPECT_FALSE(missing.ok());
    EXPECT_NE(missing.message().find(a), std::string::npos) << missing.message();
    EXPECT_TRUE(layer.env->RemoveFile(b).ok());
  }
}

// Appends one after another, as a transaction makes them: the view follows
// each, whatever room a layer keeps past the end for them, and the file on
// disk is exactly the bytes written once settled or closed.
TEST_F(EnvTest, AppendsLeaveNoRoomOnDisk) {
  auto read = [](const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  for (bool settle : {true, false}) {
    SCOPED_TRACE(settle ? "settled, then closed" : "closed");
    const std::string path = env_->JoinPath(dir_, settle ? "s.dbf" : "c.dbf");
    std::string want(100000, 'h');
    {
      std::unique_ptr<File> f;
      ASSERT_TRUE(env_->CreateNew(path, &f).ok());
      ASSERT_TRUE(f->Write(0, want.data(), want.size()).ok());
      const char* data;
      size_t size;
      for (int i = 0; i < 3000; ++i) {
        const std::string row = std::to_string(i) + std::string(60, 'r') + ";";
        ASSERT_TRUE(f->View(&data, &size).ok());
        ASSERT_EQ(size, want.size());
        ASSERT_TRUE(f->Write(want.size(), row.data(), row.size()).ok()) << i;
        want += row;
        ASSERT_EQ(f->Size(), want.size());
        ASSERT_TRUE(f->View(&data, &size).ok());
        ASSERT_EQ(std::string(data + size - row.size(), row.size()), row);
        if (i % 500 == 0) {
          ASSERT_TRUE(f->Sync().ok());
        }
      }
      ASSERT_TRUE(f->Write(1, "X", 1).ok());
      want[1] = 'X';
      if (settle) {
        ASSERT_TRUE(f->Settle().ok());
        ASSERT_TRUE(f->View(&data, &size).ok());
        ASSERT_EQ(std::string(data, size), want);
      }
    }
    const std::string got = read(path);
    EXPECT_EQ(got.size(), want.size());
    EXPECT_TRUE(got == want);
  }
}

TEST_F(EnvTest, TwoDatabasesOnOneTableOnDisk) {
  Put("phones.dbf", test::TableBytes(test::CityCols(), {{"1"}, {"2"}}));
  CDaoDatabase a, b;
  a.Open(dir_.c_str(), true, false, "FoxPro 2.6;");
  b.Open(dir_.c_str(), true, false, "FoxPro 2.6;");
  CDaoRecordset sa(&a), sb(&b);
  sa.Open(dbOpenDynaset, "SELECT * FROM PHONES");
  try {
    sb.Open(dbOpenDynaset, "SELECT * FROM PHONES");
    ADD_FAILURE() << "the second holder got in";
  } catch (const CDaoException& e) {
    EXPECT_EQ(e.m_scode, dao_error::kFileInUse);
  }
  sa.AddNew();
  sa.SetFieldValue("phones", "3");
  sa.Update();
  sa.MoveFirst();
  sa.Edit();
  sa.SetFieldValue("street", "LENINA");
  sa.Update();
  a.Close();
  sb.Open(dbOpenDynaset, "SELECT * FROM PHONES");
  ASSERT_EQ(sb.GetRecordCount(), 3);
  sb.MoveFirst();
  EXPECT_EQ(sb.GetFieldValue("street").text, "LENINA");
  sb.Move(2);
  EXPECT_EQ(sb.GetFieldValue("phones").text, "3");
}

// The platform's layer under a transaction: the journal is made and
// removed beside the table, and a rollback cuts an added row off again
// while the table's view is in use.
TEST_F(EnvTest, ARollbackOnDiskPutsEveryByteBack) {
  const std::string bytes = test::TableBytes(test::CityCols(), {{"1", "A"}, {"2", "B"}});
  const std::string path = Put("phones.dbf", bytes);
  const std::string journal = path + "-journal";
  auto read = [](const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  CDaoDatabase db;
  db.Open(dir_.c_str(), true, false, "FoxPro 2.6;");
  CDaoRecordset set(&db);
  set.Open(dbOpenDynaset, "SELECT * FROM PHONES");
  db.BeginTrans();
  for (int i = 0; i < 3; ++i) {
    set.AddNew();
    set.SetFieldValue("phones", "9");
    set.Update();
  }
  set.MoveFirst();
  set.Edit();
  set.SetFieldValue("users", "Z");
  set.Update();
  EXPECT_TRUE(env_->Exists(journal));
  db.Rollback();
  EXPECT_FALSE(env_->Exists(journal));
  EXPECT_EQ(set.GetRecordCount(), 2);
  set.MoveFirst();
  EXPECT_EQ(set.GetFieldValue("users").text, "A");
  set.Edit();
  set.SetFieldValue("users", "C");
  set.Update();
  db.Close();
  std::string want = bytes;
  want[32 + 5 * 32 + 1 + 1 + 8] = 'C';
  const std::string got = read(path);
  ASSERT_EQ(got.size(), want.size());
  EXPECT_EQ(got.substr(4), want.substr(4)) << "all but the date";
}

// A transaction of many additions on disk, then additions of their own:
// each commit leaves the file exactly the table of its rows, and the rows
// read on in the same result set.
TEST_F(EnvTest, ACommitOnDiskLeavesTheTableExact) {
  std::vector<std::vector<std::string>> rows = {{"1", "A"}, {"2", "B"}};
  const std::string path = Put("phones.dbf", test::TableBytes(test::CityCols(), rows));
  auto read = [](const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass == 0 ? "one transaction" : "each addition its own");
    {
      CDaoDatabase db;
      db.Open(dir_.c_str(), true, false, "FoxPro 2.6;");
      CDaoRecordset set(&db);
      set.Open(dbOpenDynaset, "SELECT * FROM PHONES");
      if (pass == 0) db.BeginTrans();
      const int adds = pass == 0 ? 20000 : 5;
      for (int i = 0; i < adds; ++i) {
        rows.push_back({std::to_string(pass) + "-" + std::to_string(i), "N"});
        set.AddNew();
        set.SetFieldValue("phones", rows.back()[0].c_str());
        set.SetFieldValue("users", "N");
        set.Update();
      }
      if (pass == 0) db.CommitTrans();
      set.MoveFirst();
      set.Move(static_cast<long>(rows.size()) - 1);
      EXPECT_EQ(set.GetFieldValue("phones").text, rows.back()[0]);
    }
    const std::string want = test::TableBytes(test::CityCols(), rows);
    const std::string got = read(path);
    ASSERT_EQ(got.size(), want.size());
    EXPECT_TRUE(got.substr(4) == want.substr(4)) << "all but the date";
  }
}

TEST_F(EnvTest, EveryByteValueSurvivesTheFacadeOnDisk) {
  Put("t.dbf", test::TableBytes({{"V", 254}}, {}));
  std::string all;
  for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
  all.erase(all.find(' '), 1);
  {
    CDaoDatabase db;
    db.Open(dir_.c_str(), true, false, "FoxPro 2.6;");
    CDaoRecordset set(&db);
    set.Open(dbOpenDynaset, "SELECT * FROM T");
    set.AddNew();
    set.SetFieldValue("v", all.c_str());
    set.Update();
  }
  CDaoDatabase db;
  db.Open(dir_.c_str(), true, false, "FoxPro 2.6;");
  CDaoRecordset set(&db);
  set.Open(dbOpenDynaset, "SELECT * FROM T");
  set.MoveFirst();
  EXPECT_EQ(set.GetFieldValue("V").text, all);
  // And a copy into another row keeps them too.
  std::string copy = set.GetFieldValue("V").text;
  set.AddNew();
  set.SetFieldValue("V", copy.c_str());
  set.Update();
  set.Requery();
  set.MoveFirst();
  set.Move(1);
  EXPECT_EQ(set.GetFieldValue("V").text, all);
}

}  // namespace
}  // namespace tarvik
