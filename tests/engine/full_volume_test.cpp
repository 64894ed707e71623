// Appends on a volume that fills up under them, through the platform's file
// layer: each append that finds no room says that the disk is full (3026),
// the program goes on, and the table keeps its committed rows. The volume is
// a small one of its own, which full_volume.sh mounts and names in
// TARVIK_FULL_VOLUME; without it the test is skipped.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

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

class FullVolumeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* volume = std::getenv("TARVIK_FULL_VOLUME");
    if (volume == nullptr || *volume == '\0') {
      GTEST_SKIP() << "TARVIK_FULL_VOLUME names no volume to fill (full_volume.sh mounts one)";
    }
    dir_ = volume;
    table_ = env_->JoinPath(dir_, "phones.dbf");
    std::vector<std::vector<std::string>> rows;
    for (int i = 0; i < 20; ++i) rows.push_back({std::to_string(i), std::string(250, 'r')});
    std::ofstream(table_, std::ios::binary) << test::TableBytes(kCols, rows);
  }

  void TearDown() override {
    for (const std::string& f : fillers_) std::remove(f.c_str());
    std::remove(table_.c_str());
  }

  // Fills the volume in blocks of 64 KB, then frees `free_kb` of them again.
  void Fill(size_t free_kb) {
    const std::string block(64 << 10, 'f');
    for (int i = 0;; ++i) {
      const std::string path = env_->JoinPath(dir_, "filler" + std::to_string(fillers_.size()));
      std::FILE* f = std::fopen(path.c_str(), "wb");
      ASSERT_NE(f, nullptr);
      fillers_.push_back(path);
      const bool whole = std::fwrite(block.data(), 1, block.size(), f) == block.size();
      const bool closed = std::fclose(f) == 0;
      if (!whole || !closed) break;
      ASSERT_LT(i, 100000) << "the volume never fills";
    }
    for (size_t kb = 0; kb < free_kb && !fillers_.empty(); kb += 64) {
      std::remove(fillers_.back().c_str());
      fillers_.pop_back();
    }
  }

  // Appends rows to set until three have failed, each of which must say
  // that the disk is full; gives how many got in, and the telephone of the
  // last one.
  int AppendUntilFull(CDaoRecordset& set, bool each_committed, std::string* last = nullptr) {
    int added = 0;
    int refused = 0;
    for (int i = 0; i < 100000 && refused < 3; ++i) {
      const std::string before = each_committed ? ReadFile(table_) : std::string();
      try {
        set.AddNew();
        set.SetFieldValue("PHONES", std::to_string(1000 + i).c_str());
        for (const char* field : {"USERS", "STREET", "HOUSE", "ROOM"}) {
          set.SetFieldValue(field, std::string(250, static_cast<char>('a' + i % 26)).c_str());
        }
        set.Update();
        ++added;
        if (last != nullptr) *last = std::to_string(1000 + i);
      } catch (const CDaoException& e) {
        EXPECT_EQ(e.m_scode, dao_error::kDiskFull) << "append " << i << ": " << e.what();
        ++refused;
        try {
          set.CancelUpdate();
        } catch (const CDaoException&) {
          // The append failed before its row was begun.
        }
        // A refused append of its own leaves the table as the last one did.
        if (each_committed) {
          EXPECT_TRUE(ReadFile(table_) == before) << "append " << i;
        }
      }
    }
    EXPECT_EQ(refused, 3) << "the volume never filled";
    return added;
  }

  // Rows of about 1 KB, so that the volume fills after a few hundred.
  const std::vector<test::Col> kCols = {{"PHONES", 10}, {"USERS", 250}, {"STREET", 250},
                                        {"HOUSE", 250}, {"ROOM", 250}};
  Env* env_ = Env::Default();
  std::string dir_;
  std::string table_;
  std::vector<std::string> fillers_;
};

TEST_F(FullVolumeTest, AppendsInATransactionSayTheDiskIsFullAndTheRollbackKeepsTheTable) {
  const std::string before = ReadFile(table_);
  Fill(256);
  {
    CDaoDatabase db;
    db.Open(dir_.c_str(), true, false, "FoxPro 2.6;");
    CDaoRecordset set(&db);
    set.Open(dbOpenDynaset, "SELECT * FROM phones");
    db.BeginTrans();
    const int added = AppendUntilFull(set, false);
    EXPECT_GT(added, 1) << "room for more than one row was free";
    db.Rollback();
    EXPECT_EQ(set.GetRecordCount(), 20);
  }
  EXPECT_TRUE(ReadFile(table_) == before);
  EXPECT_FALSE(env_->Exists(table_ + "-journal"));
}

TEST_F(FullVolumeTest, AppendsOfTheirOwnSayTheDiskIsFullAndKeepTheRowsBefore) {
  Fill(192);
  int added;
  std::string last;
  {
    CDaoDatabase db;
    db.Open(dir_.c_str(), true, false, "FoxPro 2.6;");
    CDaoRecordset set(&db);
    set.Open(dbOpenDynaset, "SELECT * FROM phones");
    added = AppendUntilFull(set, true, &last);
    EXPECT_GT(added, 0);
    EXPECT_EQ(set.GetRecordCount(), 20 + added);
  }
  CDaoDatabase db;
  db.Open(dir_.c_str(), true, false, "FoxPro 2.6;");
  CDaoRecordset set(&db);
  set.Open(dbOpenDynaset, "SELECT * FROM phones");
  EXPECT_EQ(set.GetRecordCount(), 20 + added);
  set.MoveFirst();
  set.Move(20 + added - 1);
  EXPECT_EQ(set.GetFieldValue("PHONES").text, last);
}

}  // namespace
}  // namespace tarvik
