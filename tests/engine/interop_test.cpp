// Tables travel between this engine and other programs' DBF code: GDAL's
// (ogr2ogr with code page 1251) and npm's dbffile. The tools must be
// installed (the test command installs them); a missing one fails the test.

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/dao.h"
#include "engine/env.h"
#include "engine/table.h"
#include "tests/engine/shell_util.h"
#include "tests/engine/test_util.h"

namespace tarvik {
namespace {

using test::Cp1251;
using test::ScratchDir;
using test::Shell;
using test::Split;
using Rows = std::vector<std::vector<std::string>>;

// Rows in UTF-8 (what the other programs speak) with the widths of the city
// table: Cyrillic, a quote, inner blanks, an empty value, a full-width value.
const Rows kRows = {
    {"2512345", "ИВАНОВ И.И.", "ЛЕНИНА", "12А", "5"},
    {"654321", "O'NEIL J.", "ПР. МИРА", "1/2", ""},
    {"12345678", "ЩЕРБАКОВА Ё.Ю.", "БОЛЬШАЯ ЗАРЕЧНАЯ НАБЕРЕЖНАЯ 30", "1234567", "123456"},
    {"", "", "", "", ""},
};

// Both directions share the rows in kRows. EngineRows and EngineWrite are this engine's end of the
// exchange, and each test runs the other program through the shell. That program sees UTF-8 while
// this engine's side holds cp1251, so the conversion is made on this side.
class InteropTest : public ::testing::Test {
 protected:
  // The rows as this engine reads them, in cp1251.
  Rows EngineRows(const std::string& folder, const std::string& table) {
    CDaoDatabase db;
    db.Open(folder.c_str(), true, false, "FoxPro 2.6;");
    CDaoRecordset set(&db);
    set.Open(dbOpenDynaset, ("SELECT * FROM " + table).c_str());
    Rows rows;
    // An empty table gives an empty list without a MoveFirst, and the caller's comparison then
    // fails on the missing rows.
    if (set.GetRecordCount() == 0) return rows;
    for (set.MoveFirst(); !set.IsEOF(); set.MoveNext()) {
      std::vector<std::string> row;
      for (const char* f : {"phones", "users", "street", "house", "room"})
        row.push_back(set.GetFieldValue(f).text);
      rows.push_back(row);
    }
    return rows;
  }

  // Table::Create lays down the empty file, then the rows go in through a recordset, the way a
  // program adds them. The helper returns void because ASSERT_TRUE needs that.
  void EngineWrite(const std::string& folder) {
    mkdir(folder.c_str(), 0700);
    std::vector<FieldDesc> fields;
    for (const test::Col& c : test::CityCols()) {
      FieldDesc f;
      f.name = c.name;
      f.length = static_cast<uint32_t>(c.width);
      fields.push_back(f);
    }
    std::unique_ptr<Table> t;
    ASSERT_TRUE(Table::Create(Env::Default(), folder + "/phones.dbf", fields, &t).ok());
    // Lets go of the table before the database below opens the same file.
    t.reset();
    CDaoDatabase db;
    db.Open(folder.c_str(), true, false, "FoxPro 2.6;");
    CDaoRecordset set(&db);
    set.Open(dbOpenDynaset, "SELECT * FROM PHONES");
    for (const auto& row : kRows) {
      set.AddNew();
      // The names stand in the order of the values in a row of kRows, since the index i pairs
      // them.
      const char* names[] = {"phones", "users", "street", "house", "room"};
      for (int i = 0; i < 5; ++i) set.SetFieldValue(names[i], Cp1251(row[i]).c_str());
      set.Update();
    }
  }

  static Rows InCp1251(const Rows& rows) {
    Rows out;
    for (const auto& r : rows) {
      std::vector<std::string> c;
      for (const auto& v : r) c.push_back(Cp1251(v));
      out.push_back(c);
    }
    return out;
  }

  // Must stay above dir_, which is initialized from it: members are built in the order of
  // declaration.
  ScratchDir scratch_{"tarvik-interop"};
  const std::string dir_ = scratch_.path();
};

TEST_F(InteropTest, ATableWrittenByGdalReadsHere) {
  std::ofstream csv(dir_ + "/in.csv");
  csv << "PHONES,USERS,STREET,HOUSE,ROOM\n";
  for (const auto& r : kRows) {
    // Every value is quoted, the empty ones too. No value in kRows holds a double quote, so none
    // needs escaping.
    for (int i = 0; i < 5; ++i) csv << (i ? "," : "") << '"' << r[i] << '"';
    csv << "\n";
  }
  // Flushes the rows to disk before ogr2ogr reads them. The other small files are written through
  // temporaries, which close at the end of their statement.
  csv.close();
  // A CSV carries no widths, so GDAL takes them from this file of the same base name.
  std::ofstream(dir_ + "/in.csvt") << "String(8),String(14),String(30),String(7),String(6)\n";
  std::string out;
  ASSERT_EQ(
      Shell("mkdir -p '" + dir_ + "/gdal' && ogr2ogr -f 'ESRI Shapefile' -lco ENCODING=CP1251 '" +
                dir_ + "/gdal/phones.dbf' '" + dir_ + "/in.csv' 2>&1",
            &out),
      0)
      << out;
  EXPECT_EQ(EngineRows(dir_ + "/gdal", "PHONES"), InCp1251(kRows));
}

TEST_F(InteropTest, ATableWrittenHereReadsInGdal) {
  EngineWrite(dir_ + "/eng");
  std::string out;
  ASSERT_EQ(Shell("ogr2ogr -f CSV /vsistdout/ '" + dir_ + "/eng/phones.dbf' 2>&1", &out), 0) << out;
  std::vector<std::string> lines = Split(out, '\n');
  // One line for the column names and one for each row, so at least 5 for the 4 rows. It is an
  // ASSERT because the lines are indexed below.
  ASSERT_GE(lines.size(), kRows.size() + 1) << out;
  EXPECT_EQ(lines[0], "PHONES,USERS,STREET,HOUSE,ROOM");
  // With the quotes gone from both sides, the second row compares as 654321,O'NEIL J.,ПР.
  // МИРА,1/2, where the last comma stands before the empty room.
  for (size_t i = 0; i < kRows.size(); ++i) {
    std::string line = lines[i + 1];
    std::string want;
    for (int j = 0; j < 5; ++j) {
      const std::string& v = kRows[i][j];
      bool quote = v.find_first_of(", \"'") != std::string::npos;
      want += (j ? "," : "") + (quote ? "\"" + v + "\"" : v);
    }
    // GDAL quotes values with blanks; compare without the quotes.
    std::string plain_want, plain_line;
    for (char c : want)
      if (c != '"') plain_want += c;
    for (char c : line)
      if (c != '"') plain_line += c;
    EXPECT_EQ(plain_line, plain_want) << "row " << i;
  }
}

TEST_F(InteropTest, ATableWrittenByDbffileReadsHere) {
  std::string layout =
      "{\"fields\":[{\"name\":\"PHONES\",\"size\":8},{\"name\":\"USERS\",\"size\":14},"
      "{\"name\":\"STREET\",\"size\":30},{\"name\":\"HOUSE\",\"size\":7},"
      "{\"name\":\"ROOM\",\"size\":6}],\"rows\":[";
  for (size_t i = 0; i < kRows.size(); ++i) {
    layout += i ? ",[" : "[";
    // Values go between the quotes as they are: none holds a double quote or a backslash, which
    // JSON would need escaped.
    for (int j = 0; j < 5; ++j) layout += std::string(j ? "," : "") + "\"" + kRows[i][j] + "\"";
    layout += "]";
  }
  layout += "]}";
  std::ofstream(dir_ + "/layout.json") << layout;
  std::string out;
  mkdir((dir_ + "/npm").c_str(), 0700);
  // TARVIK_INTEROP_DIR has to be a string literal, as it is joined to its neighbours at compile
  // time.
  ASSERT_EQ(Shell("node '" TARVIK_INTEROP_DIR "/dbffile_tool.js' write '" + dir_ +
                      "/npm/phones.dbf' '" + dir_ + "/layout.json' 2>&1",
                  &out),
            0)
      << out;
  EXPECT_EQ(EngineRows(dir_ + "/npm", "PHONES"), InCp1251(kRows));
}

TEST_F(InteropTest, ATableWrittenHereReadsInDbffile) {
  EngineWrite(dir_ + "/eng");
  std::string out;
  ASSERT_EQ(
      Shell("node '" TARVIK_INTEROP_DIR "/dbffile_tool.js' read '" + dir_ + "/eng/phones.dbf' 2>&1",
            &out),
      0)
      << out;
  std::vector<std::string> lines = Split(out, '\n');
  ASSERT_GE(lines.size(), kRows.size() + 1) << out;
  EXPECT_EQ(lines[0], "PHONES:8\tUSERS:14\tSTREET:30\tHOUSE:7\tROOM:6");
  // The tool's output is already UTF-8, so the cells are compared with kRows unconverted. Split
  // has to keep empty pieces: the blank last row is expected as five empty cells.
  for (size_t i = 0; i < kRows.size(); ++i)
    EXPECT_EQ(Split(lines[i + 1], '\t'), kRows[i]) << "row " << i;
}

}  // namespace
}  // namespace tarvik
