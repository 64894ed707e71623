// The host tools run as a user runs them: gencity makes the demo tables,
// tarvik-dbfdump prints them.

#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data/record/record.h"
#include "engine/dao.h"
#include "tests/engine/shell_util.h"

namespace {

using tarvik::test::Shell;

// Reads in binary so that the bytes compare exactly. A file that cannot be opened gives an empty
// string, just as an empty file does, so a test that needs the file to exist must check for
// content.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class ToolsTest : public ::testing::Test {
 protected:
  // Runs the generator into a subdirectory and returns its path. The result of mkdir is ignored,
  // so a second call with the same name reuses the directory and its tables; extra goes onto the
  // command line unquoted, as further options.
  std::string Gen(const std::string& sub, int rows, int seed, const char* extra = "") {
    std::string d = dir_ + "/" + sub;
    mkdir(d.c_str(), 0700);
    std::string out;
    EXPECT_EQ(Shell(std::string(GENCITY) + " --rows " + std::to_string(rows) + " --seed " +
                        std::to_string(seed) + " --out '" + d + "' " + extra,
                    &out),
              0)
        << out;
    return d;
  }

  tarvik::test::ScratchDir scratch_{"tarvik-tools"};
  // Initialised from scratch_, so it must stay declared after it: members are initialised in order
  // of declaration.
  const std::string dir_ = scratch_.path();
};

TEST_F(ToolsTest, GencityIsDeterministicPerSeed) {
  // Two runs share a seed and one differs, so the test shows both that a seed repeats its output
  // and that it matters.
  std::string a = Gen("a", 500, 7), b = Gen("b", 500, 7), c = Gen("c", 500, 8);
  EXPECT_EQ(Slurp(a + "/phones.dbf"), Slurp(b + "/phones.dbf"));
  EXPECT_NE(Slurp(a + "/phones.dbf"), Slurp(c + "/phones.dbf"));
}

TEST_F(ToolsTest, GencityWritesTheCityAndAnEmptyFavouritesTable) {
  std::string d = Gen("city", 2000, 2007);
  CDaoDatabase db;
  db.Open(d.c_str(), true, false, "FoxPro 2.6;");
  CDaoRecordset city(&db), favs(&db);
  city.Open(dbOpenDynaset, "SELECT * FROM PHONES");
  favs.Open(dbOpenDynaset, "SELECT * FROM USERS");
  EXPECT_EQ(favs.GetRecordCount(), 0);
  favs.AddNew();
  favs.SetFieldValue("info", std::string(254, 'i').c_str());  // info is C(254)
  favs.Update();
  long rows = 0, six = 0, seven = 0;
  // rows goes up in the loop's step, once per record passed, and so ends as the record count.
  for (city.MoveFirst(); !city.IsEOF(); city.MoveNext(), ++rows) {
    std::string phone = city.GetFieldValue("phones").text;
    // The phone and the name are stored scrambled and are decoded in place before their characters
    // are checked.
    UnscrambleField(phone);
    ASSERT_TRUE(phone.size() == 6 || phone.size() == 7) << phone;
    (phone.size() == 6 ? six : seven)++;
    for (char ch : phone) ASSERT_TRUE(ch >= '0' && ch <= '9') << phone;
    std::string name = city.GetFieldValue("users").text;
    UnscrambleField(name);
    ASSERT_LE(name.size(), 14u);
    // Surname in Cyrillic capitals, a blank, initials with dots.
    size_t blank = name.find(' ');
    // Must hold before the loop below, which uses blank as its bound; npos would run it past the
    // end of the name.
    ASSERT_NE(blank, std::string::npos) << name;
    for (size_t i = 0; i < blank; ++i) {
      unsigned char ch = static_cast<unsigned char>(name[i]);
      // 0xC0 to 0xDF are the capitals А to Я in Windows-1251. The cast to unsigned matters, since
      // a signed char would make these values negative.
      ASSERT_TRUE(ch >= 0xC0 && ch <= 0xDF) << name;
    }
    EXPECT_EQ(name.back(), '.');
    EXPECT_TRUE(city.GetFieldValue("street").HasValue());
    EXPECT_TRUE(city.GetFieldValue("house").HasValue());
  }
  EXPECT_EQ(rows, 2000);
  EXPECT_GT(six, 0);
  EXPECT_GT(seven, 0);
  // Field widths 8, 14, 30, 7, 6.
  std::string bytes = Slurp(d + "/phones.dbf");
  const int widths[] = {8, 14, 30, 7, 6};
  // A DBF header is 32 bytes followed by one 32-byte descriptor per field, with the width at byte
  // 16 of each: byte 48 for the first field, 80 for the second.
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(static_cast<unsigned char>(bytes[32 + 32 * i + 16]), widths[i]);
  // Byte 29 of the header is the table's code page mark.
  EXPECT_EQ(static_cast<unsigned char>(bytes[29]), 0xC9);
}

TEST_F(ToolsTest, GencityKeepsExistingTablesUnlessForced) {
  std::string d = Gen("keep", 10, 1);
  std::string before = Slurp(d + "/phones.dbf");
  // Gen also expects exit status 0, so keeping the old table counts as success and not as an
  // error.
  Gen("keep", 20, 2);
  EXPECT_EQ(Slurp(d + "/phones.dbf"), before);
  Gen("keep", 20, 2, "--force");
  EXPECT_NE(Slurp(d + "/phones.dbf"), before);
  std::string out;
  // A row count that is not a number and an output directory that does not exist must both end in
  // a nonzero status.
  EXPECT_NE(Shell(std::string(GENCITY) + " --rows x --out '" + d + "' 2>&1", &out), 0);
  EXPECT_NE(Shell(std::string(GENCITY) + " --rows 5 --out '" + d + "/none' 2>&1", &out), 0);
}

TEST_F(ToolsTest, DbfdumpPrintsUtf8TsvAndUnscrambles) {
  std::string d = dir_ + "/dump";
  mkdir(d.c_str(), 0700);
  // Two rows, one deleted, with a tab and a backslash in a value.
  std::string header(32 + 32 * 2 + 1, '\0');
  header[0] = 3;
  // The record count includes deleted rows, hence 2. It is little-endian, so the low byte is
  // enough and the rest stay zero.
  header[4] = 2;
  // The header length is 32 + 32 * 2 + 1 = 97, which fits the low byte of its two-byte field.
  header[8] = static_cast<char>(header.size());
  // The record length is the deletion flag plus both widths: 1 + 8 + 6 = 15.
  header[10] = 1 + 8 + 6;
  header[29] = static_cast<char>(0xC9);
  std::memcpy(&header[32], "PHONES", 6);
  header[32 + 11] = 'C';
  header[32 + 16] = 8;
  std::memcpy(&header[64], "STREET", 6);
  header[64 + 11] = 'C';
  header[64 + 16] = 6;
  // 0x0D ends the list of field descriptors.
  header.back() = 0x0D;
  std::string phone = "25";
  ScrambleField(phone);
  // Each row opens with its flag, a blank for a live row and an asterisk for a deleted one. Only
  // the two phone bytes are scrambled; six plain blanks pad them to the width of 8. The street
  // fills its 6 exactly, and 0x1A marks the end of the file.
  std::string rows = " " + phone + std::string(6, ' ') + "\xCC\xC8\xD0\xC0\t\\" + "*" +
                     std::string(8, 'x') + std::string(6, 'y') + "\x1A";
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // the tool reads the table.
  std::ofstream(d + "/t.dbf", std::ios::binary) << header << rows;
  std::string out;
  ASSERT_EQ(Shell(std::string(DBFDUMP) + " --unscramble '" + d + "/t.dbf'", &out), 0);
  EXPECT_NE(out.find("# version 0x03"), std::string::npos) << out;
  EXPECT_NE(out.find("2 rows (1 deleted)"), std::string::npos) << out;
  EXPECT_NE(out.find("# field STREET C 6 0\n"), std::string::npos) << out;
  // The padding after 25 is gone, and the tab and the backslash inside the value are escaped so
  // that they cannot be taken for a column break or an escape.
  EXPECT_NE(out.find("PHONES\tSTREET\n25\tМИРА\\t\\\\\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("xxxx"), std::string::npos) << "a deleted row was printed";
  ASSERT_EQ(Shell(std::string(DBFDUMP) + " '" + d + "/t.dbf'", &out), 0);
  EXPECT_NE(out.find("\n\xD1\x96\xC2\xB6\t"), std::string::npos) << "scrambled bytes as UTF-8: і¶";
  EXPECT_NE(Shell(std::string(DBFDUMP) + " '" + d + "/none.dbf' 2>/dev/null", &out), 0);
}

// A writer in a process of its own, over the tables of folder d: it edits the first row's street
// and adds a row in a transaction, says so on its pipe, then waits for a byte: 'c' commits,
// anything else ends the process at once, as a crash would, the transaction open.
class Writer {
 public:
  Writer(const std::string& d, const char* added) {
    if (pipe(to_child_) != 0 || pipe(from_child_) != 0) return;
    pid_ = fork();
    if (pid_ != 0) {
      char ready;
      if (pid_ < 0 || read(from_child_[0], &ready, 1) != 1) pid_ = -1;
      return;
    }
    try {
      CDaoDatabase db;
      db.Open(d.c_str(), true, false, "FoxPro 2.6;");
      CDaoRecordset set(&db);
      set.Open(dbOpenDynaset, "SELECT * FROM PHONES");
      db.BeginTrans();
      set.MoveFirst();
      set.Edit();
      set.SetFieldValue("street", "MARKED STREET");
      set.Update();
      set.AddNew();
      set.SetFieldValue("street", added);
      set.Update();
      char c = 'r';
      if (write(from_child_[1], &c, 1) != 1 || read(to_child_[0], &c, 1) != 1 || c != 'c') _exit(0);
      db.CommitTrans();
      _exit(0);
    } catch (...) {
      _exit(2);
    }
  }
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;
  ~Writer() {
    if (pid_ > 0) End('x');
    for (int fd : {to_child_[0], to_child_[1], from_child_[0], from_child_[1]}) {
      if (fd >= 0) close(fd);
    }
  }

  bool started() const { return pid_ > 0; }
  // Commits ('c') or crashes (any other byte), and waits for the process to end.
  void End(char how) {
    ASSERT_EQ(write(to_child_[1], &how, 1), 1);
    int status = 0;
    EXPECT_EQ(waitpid(pid_, &status, 0), pid_);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int to_child_[2] = {-1, -1};
  int from_child_[2] = {-1, -1};
};

// A tool that only reads never puts a journal back: beside a crash's
// journal it prints the rows as the journal would put them back and leaves
// both files; while a writer holds the table it is refused and touches
// nothing, and the writer's commit stands.
TEST_F(ToolsTest, DbfdumpNeverPutsAJournalBack) {
  const std::string d = Gen("journal", 20, 3);
  const std::string table = d + "/phones.dbf", journal = table + "-journal";
  std::string clean;
  ASSERT_EQ(Shell(std::string(DBFDUMP) + " '" + table + "'", &clean), 0);

  // A live transaction: the tool is refused, and the journal is the writer's.
  std::string out;
  {
    Writer writer(d, "ADDED STREET");
    ASSERT_TRUE(writer.started());
    const std::string live_table = Slurp(table), live_journal = Slurp(journal);
    ASSERT_FALSE(live_journal.empty());
    EXPECT_NE(Shell(std::string(DBFDUMP) + " '" + table + "' 2>&1", &out), 0) << out;
    EXPECT_EQ(Slurp(table), live_table);
    EXPECT_EQ(Slurp(journal), live_journal);
    writer.End('c');
  }
  ASSERT_EQ(Shell(std::string(DBFDUMP) + " '" + table + "'", &out), 0);
  EXPECT_NE(out.find("MARKED STREET"), std::string::npos) << "the writer's commit stands";
  EXPECT_NE(out.find("21 rows"), std::string::npos) << out;

  // A crash's journal: read through, left in place.
  {
    Writer writer(d, "SECOND STREET");
    ASSERT_TRUE(writer.started());
    writer.End('x');
  }
  const std::string crashed_table = Slurp(table), crashed_journal = Slurp(journal);
  ASSERT_FALSE(crashed_journal.empty());
  ASSERT_EQ(Shell(std::string(DBFDUMP) + " '" + table + "'", &out), 0);
  EXPECT_NE(out.find("21 rows"), std::string::npos) << out;
  EXPECT_EQ(out.find("SECOND STREET"), std::string::npos) << out;
  EXPECT_EQ(Slurp(table), crashed_table);
  EXPECT_EQ(Slurp(journal), crashed_journal);
  // The next open that may write puts it back.
  {
    CDaoDatabase db;
    db.Open(d.c_str(), true, false, "FoxPro 2.6;");
    CDaoRecordset set(&db);
    set.Open(dbOpenDynaset, "SELECT * FROM PHONES");
  }
  EXPECT_FALSE(std::ifstream(journal).good());
  ASSERT_EQ(Shell(std::string(DBFDUMP) + " '" + table + "'", &out), 0);
  EXPECT_NE(out.find("21 rows"), std::string::npos) << out;
  EXPECT_EQ(out.find("SECOND STREET"), std::string::npos) << out;
}

// The names in folder d that start with prefix.
std::vector<std::string> NamesStartingWith(const std::string& d, const std::string& prefix) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(d.c_str())) {
    while (dirent* e = readdir(dir)) {
      if (std::string(e->d_name).rfind(prefix, 0) == 0) names.push_back(e->d_name);
    }
    closedir(dir);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// --set-journal-aside moves a journal that the open refuses out of the table's way under a name
// with the date and time, changes nothing else, and says whether the table now opens. It leaves
// alone a table with no journal, a journal that the open takes (a crash's own, which the next
// open puts back), and a table that a writer holds, saying why each time.
TEST_F(ToolsTest, DbfdumpSetsARefusedJournalAside) {
  const std::string d = Gen("aside", 20, 3), other = Gen("other", 20, 4);
  const std::string table = d + "/phones.dbf", journal = table + "-journal";
  const std::string aside = std::string(DBFDUMP) + " --set-journal-aside '" + table + "' 2>&1";
  std::string out;
  const std::string clean = Slurp(table);

  // No journal.
  EXPECT_EQ(Shell(aside, &out), 1) << out;
  EXPECT_NE(out.find("нет журнала '" + journal + "'"), std::string::npos) << out;
  EXPECT_EQ(NamesStartingWith(d, "phones.dbf-"), std::vector<std::string>{});

  // The table's own crash journal: the open takes it.
  {
    Writer writer(d, "CRASHED STREET");
    ASSERT_TRUE(writer.started());
    // Held by a live writer: nothing is done.
    const std::string live_table = Slurp(table), live_journal = Slurp(journal);
    EXPECT_EQ(Shell(aside, &out), 1) << out;
    EXPECT_NE(out.find("Журнал не отложен, ничего не изменено."), std::string::npos) << out;
    EXPECT_EQ(Slurp(table), live_table);
    EXPECT_EQ(Slurp(journal), live_journal);
    writer.End('x');
  }
  const std::string crashed = Slurp(table), own = Slurp(journal);
  EXPECT_EQ(Shell(aside, &out), 1) << out;
  EXPECT_NE(out.find("подходит к таблице"), std::string::npos) << out;
  EXPECT_EQ(Slurp(table), crashed);
  EXPECT_EQ(Slurp(journal), own);
  EXPECT_EQ(NamesStartingWith(d, "phones.dbf-"), std::vector<std::string>{"phones.dbf-journal"});

  // Put back by the next open that may write.
  {
    CDaoDatabase db;
    db.Open(d.c_str(), true, false, "FoxPro 2.6;");
    CDaoRecordset set(&db);
    set.Open(dbOpenDynaset, "SELECT * FROM PHONES");
  }
  ASSERT_EQ(Slurp(table), clean);

  // Another table's crash journal beside this one: refused at the open, so set aside.
  {
    Writer writer(other, "OTHER STREET");
    ASSERT_TRUE(writer.started());
    writer.End('x');
  }
  const std::string foreign = Slurp(other + "/phones.dbf-journal");
  std::rename((other + "/phones.dbf-journal").c_str(), journal.c_str());
  ASSERT_NE(Shell(std::string(DBFDUMP) + " '" + table + "' 2>&1", &out), 0) << "refused";
  EXPECT_NE(out.find("--set-journal-aside"), std::string::npos) << out;
  ASSERT_EQ(Shell(aside, &out), 0) << out;
  const std::vector<std::string> set_aside = NamesStartingWith(d, "phones.dbf-journal-aside-");
  ASSERT_EQ(set_aside.size(), 1u);
  // phones.dbf-journal-aside-YYYY-MM-DD-HHMMSS
  EXPECT_EQ(set_aside[0].size(), std::string("phones.dbf-journal-aside-2027-01-04-224510").size());
  EXPECT_NE(out.find("'" + d + "/" + set_aside[0] + "'"), std::string::npos) << out;
  EXPECT_EQ(Slurp(d + "/" + set_aside[0]), foreign);
  EXPECT_EQ(Slurp(table), clean) << "the table as it was";
  EXPECT_EQ(NamesStartingWith(d, "phones.dbf"),
            (std::vector<std::string>{"phones.dbf", set_aside[0]}));
  EXPECT_NE(out.find("теперь открывается"), std::string::npos) << out;
  ASSERT_EQ(Shell(std::string(DBFDUMP) + " '" + table + "'", &out), 0) << out;
  EXPECT_NE(out.find("20 rows"), std::string::npos) << out;

  // The crash's own journal, refused for its earlier format, beside the table as the crash left
  // it (a row added past the count): set aside under a name of its own, and the tool says that
  // the table still does not open, and how to undo the move.
  std::string former = own;
  former.replace(0, 8, "TVKJRNL1");
  std::ofstream(table, std::ios::binary | std::ios::trunc) << crashed;
  std::ofstream(journal, std::ios::binary | std::ios::trunc) << former;
  ASSERT_EQ(Shell(aside, &out), 0) << out;
  EXPECT_NE(out.find("и без журнала не открывается"), std::string::npos) << out;
  EXPECT_NE(out.find("(20) меньше, чем записей в файле (21)"), std::string::npos) << out;
  EXPECT_NE(out.find("переименовав его обратно в '" + journal + "'"), std::string::npos) << out;
  EXPECT_EQ(NamesStartingWith(d, "phones.dbf-journal-aside-").size(), 2u);
  EXPECT_FALSE(std::ifstream(journal).good());
  EXPECT_EQ(Slurp(table), crashed);
}

}  // namespace
