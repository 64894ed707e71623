// What other programs read after this engine's transactions: GDAL (ogr2ogr,
// ogrinfo) and npm's dbffile. A committed table reads as its rows; a
// journal beside a table is no layer of the folder and changes nothing they
// read.

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/dao.h"
#include "engine/table.h"
#include "tests/engine/shell_util.h"
#include "tests/engine/test_util.h"

namespace tarvik {
namespace {

using test::Cp1251;
using test::Shell;

std::string Gdal(const std::string& path) {
  std::string out;
  EXPECT_EQ(Shell("ogr2ogr -f CSV /vsistdout/ '" + path + "' 2>&1", &out), 0) << out;
  // GDAL quotes some values and not others.
  std::string plain;
  for (char c : out)
    if (c != '"') plain += c;
  return plain;
}

std::string Dbffile(const std::string& path) {
  std::string out;
  EXPECT_EQ(Shell("node '" TARVIK_INTEROP_DIR "/dbffile_tool.js' read '" + path + "' 2>&1", &out),
            0)
      << out;
  return out;
}

std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void Copy(const std::string& from, const std::string& to) {
  std::ofstream(to, std::ios::binary) << Bytes(from);
}

class InteropJournalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* d : {"/t", "/copy", "/plain"}) mkdir((dir_ + d).c_str(), 0700);
    std::ofstream(dir_ + "/t/phones.dbf", std::ios::binary) << test::TableBytes(
        test::CityCols(), {{"2512345", Cp1251("ИВАНОВ"), Cp1251("ЛЕНИНА"), "12", "5"},
                           {"654321", "O'NEIL", Cp1251("МИРА"), "1", ""},
                           {"111", Cp1251("ПЕТРОВ"), Cp1251("САДОВАЯ"), "3", "4"}});
  }

  // Edits, deletes and adds in one transaction.
  static void Edit(CDaoDatabase& db, CDaoRecordset& set) {
    db.BeginTrans();
    set.MoveFirst();
    set.Edit();
    set.SetFieldValue("street", Cp1251("ПР. ЛЕНИНА").c_str());
    set.Update();
    set.MoveNext();
    set.Delete();
    set.AddNew();
    set.SetFieldValue("phones", "999");
    set.SetFieldValue("users", Cp1251("НОВИКОВА Ё.").c_str());
    set.Update();
  }

  // The transaction on /t, committed or rolled back. Before, the same one
  // runs on a copy in /copy in a process that ends before the commit, as a
  // crash would leave it; its table, without the journal, goes to /plain.
  void Transaction(bool commit) {
    Copy(dir_ + "/t/phones.dbf", dir_ + "/copy/phones.dbf");
    const std::string copy = dir_ + "/copy";
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      try {
        CDaoDatabase db;
        db.Open(copy.c_str(), true, false, "FoxPro 2.6;");
        CDaoRecordset set(&db);
        set.Open(dbOpenDynaset, "SELECT * FROM PHONES");
        Edit(db, set);
        _exit(0);  // before any destructor could roll back
      } catch (...) {
        _exit(2);
      }
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    ASSERT_TRUE(std::ifstream(dir_ + "/copy/phones.dbf-journal").good());
    Copy(dir_ + "/copy/phones.dbf", dir_ + "/plain/phones.dbf");

    CDaoDatabase db;
    db.Open((dir_ + "/t").c_str(), true, false, "FoxPro 2.6;");
    CDaoRecordset set(&db);
    set.Open(dbOpenDynaset, "SELECT * FROM PHONES");
    Edit(db, set);
    ASSERT_TRUE(std::ifstream(dir_ + "/t/phones.dbf-journal").good());
    EXPECT_EQ(Bytes(dir_ + "/t/phones.dbf"), Bytes(dir_ + "/plain/phones.dbf"));
    if (commit) {
      db.CommitTrans();
    } else {
      db.Rollback();
    }
  }

  test::ScratchDir scratch_{"tarvik-interop-journal"};
  const std::string dir_ = scratch_.path();
};

TEST_F(InteropJournalTest, ACommittedTransactionReadsAsItsRows) {
  Transaction(true);
  // The deleted row is left out by both.
  EXPECT_EQ(Gdal(dir_ + "/t/phones.dbf"),
            "PHONES,USERS,STREET,HOUSE,ROOM\n"
            "2512345,ИВАНОВ,ПР. ЛЕНИНА,12,5\n"
            "111,ПЕТРОВ,САДОВАЯ,3,4\n"
            "999,НОВИКОВА Ё.,,,\n");
  EXPECT_EQ(Dbffile(dir_ + "/t/phones.dbf"),
            "PHONES:8\tUSERS:14\tSTREET:30\tHOUSE:7\tROOM:6\n"
            "2512345\tИВАНОВ\tПР. ЛЕНИНА\t12\t5\n"
            "111\tПЕТРОВ\tСАДОВАЯ\t3\t4\n"
            "999\tНОВИКОВА Ё.\t\t\t\n");
  EXPECT_FALSE(std::ifstream(dir_ + "/t/phones.dbf-journal").good());
}

TEST_F(InteropJournalTest, AJournalBesideATableChangesNothingTheyRead) {
  Transaction(false);
  // The folder lists one layer, and the table reads alike with and without
  // its journal.
  std::string layers;
  ASSERT_EQ(Shell("ogrinfo -ro -q '" + dir_ + "/copy' 2>&1", &layers), 0) << layers;
  EXPECT_NE(layers.find("phones"), std::string::npos) << layers;
  EXPECT_EQ(layers.find("journal"), std::string::npos) << layers;
  EXPECT_EQ(layers.find("2:"), std::string::npos) << layers;
  EXPECT_EQ(Gdal(dir_ + "/copy/phones.dbf"), Gdal(dir_ + "/plain/phones.dbf"));
  EXPECT_EQ(Dbffile(dir_ + "/copy/phones.dbf"), Dbffile(dir_ + "/plain/phones.dbf"));
  // And this engine puts the table back from it.
  std::unique_ptr<Table> t;
  ASSERT_TRUE(Table::Open(Env::Default(), dir_ + "/copy/phones.dbf", true, &t).ok());
  t.reset();
  EXPECT_EQ(Bytes(dir_ + "/copy/phones.dbf"), Bytes(dir_ + "/t/phones.dbf"));
}

}  // namespace
}  // namespace tarvik
