// Tables travel between this engine and the DBF code of other programs: LibreOffice (headless
// Calc, its dBase filter in code page 1251) both ways, Python's dbfread (a reader), and after
// this engine has edited, deleted and appended rows every reader sees the same table:
// LibreOffice, dbfread, GDAL and npm's dbffile. The test command installs them all; a missing
// one fails the test with the tool's own message.

#include <sys/stat.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/dao.h"
#include "engine/env.h"
#include "engine/table.h"
#include "tests/engine/shell_util.h"
#include "tests/engine/test_util.h"
#include "tools/cp1251/cp1251.h"

namespace tarvik {
namespace {

using test::Cp1251;
using test::ScratchDir;
using test::Shell;
using test::Split;
using Row = std::vector<std::string>;
using Rows = std::vector<Row>;

std::vector<std::string> Lines(const std::string& s) {
  std::vector<std::string> lines = Split(s, '\n');
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

std::string Quoted(const std::string& s) { return "'" + s + "'"; }

// A table's shape: field names and widths, all character fields.
struct Shape {
  const char* table;
  std::vector<std::pair<std::string, int>> fields;
};

const Shape kCity = {"PHONES", {{"PHONES", 8}, {"USERS", 14}, {"STREET", 30}, {"HOUSE", 7}, {"ROOM", 6}}};
const Shape kFavorites = {
    "USERS",
    {{"PHONES", 8}, {"USERS", 14}, {"STREET", 30}, {"HOUSE", 7}, {"ROOM", 6}, {"INFO", 254}}};

// words repeated to n characters (UTF-8: a character may take two bytes) and ending in a dot,
// so that no trailing blank is cut off by a reader.
std::string Characters(const std::string& words, size_t n) {
  std::string out;
  size_t i = 0;
  for (size_t count = 1; count < n; ++count) {
    do {
      out += words[i];
      i = (i + 1) % words.size();
    } while ((static_cast<unsigned char>(words[i]) & 0xC0) == 0x80);
  }
  return out + ".";
}

// UTF-8 rows: Cyrillic in both cases with Ё, ё and №, full-width values, empty values, a row
// with nothing in it, a quote and inner blanks.
const Rows kCityRows = {
    {"2512345", "ИВАНОВ И.И.", "ЛЕНИНА", "12А", "5"},
    {"654321", "иванова а.б.", "пр. Мира", "1/2", ""},
    {"12345678", "ЩЕРБАКОВА Ё.Ю.", "БОЛЬШАЯ ЗАРЕЧНАЯ НАБЕРЕЖНАЯ 30", "1234567", "123456"},
    {"", "", "", "", ""},
    {"0701", "ёлкин ъ.ь.", "O'НИЛ ЭЮЯ эюя", "№7", "к 2"},
};

Rows FavoriteRows() {
  Rows rows;
  const std::string infos[] = {Characters("Звонить после 18:00; ", 254), "", "заметка №1",
                               "ЖЁЛТЫЙ ДОМ", Characters("ъ", 254)};
  for (size_t i = 0; i < kCityRows.size(); ++i) {
    Row r = kCityRows[i];
    r.push_back(infos[i]);
    rows.push_back(r);
  }
  return rows;
}

Rows InCp1251(const Rows& rows) {
  Rows out;
  for (const Row& r : rows) {
    Row c;
    for (const std::string& v : r) c.push_back(Cp1251(v));
    out.push_back(c);
  }
  return out;
}

// What this engine sees: the live rows in cp1251, through the DAO facade.
Rows EngineRows(const std::string& folder, const Shape& shape) {
  CDaoDatabase db;
  db.Open(folder.c_str(), true, false, "FoxPro 2.6;");
  CDaoRecordset set(&db);
  set.Open(dbOpenDynaset, (std::string("SELECT * FROM ") + shape.table).c_str());
  Rows rows;
  if (set.GetRecordCount() == 0) return rows;
  for (set.MoveFirst(); !set.IsEOF(); set.MoveNext()) {
    Row row;
    for (const auto& f : shape.fields) row.push_back(set.GetFieldValue(f.first.c_str()).text);
    rows.push_back(row);
  }
  return rows;
}

std::vector<std::pair<std::string, int>> EngineFields(const std::string& path) {
  std::unique_ptr<Table> t;
  Status s = Table::Open(Env::Default(), path, false, &t);
  EXPECT_TRUE(s.ok()) << s.message();
  std::vector<std::pair<std::string, int>> out;
  if (t) {
    for (const FieldDesc& f : t->fields()) out.emplace_back(f.name, static_cast<int>(f.length));
  }
  return out;
}

std::string FileOf(const std::string& folder, const Shape& shape) {
  std::string name = shape.table;
  for (char& c : name) c = static_cast<char>(c - 'A' + 'a');
  return folder + "/" + name + ".dbf";
}

// A new table written here: the rows added through the DAO facade, then the row at index
// `deleted` (if any) deleted through it.
void EngineWrite(const std::string& folder, const Shape& shape, const Rows& rows, int deleted) {
  mkdir(folder.c_str(), 0700);
  std::vector<FieldDesc> fields;
  for (const auto& f : shape.fields) {
    FieldDesc d;
    d.name = f.first;
    d.length = static_cast<uint32_t>(f.second);
    fields.push_back(d);
  }
  std::unique_ptr<Table> t;
  Status s = Table::Create(Env::Default(), FileOf(folder, shape), fields, &t);
  ASSERT_TRUE(s.ok()) << s.message();
  t.reset();
  CDaoDatabase db;
  db.Open(folder.c_str(), true, false, "FoxPro 2.6;");
  CDaoRecordset set(&db);
  set.Open(dbOpenDynaset, (std::string("SELECT * FROM ") + shape.table).c_str());
  for (const Row& row : rows) {
    set.AddNew();
    for (size_t i = 0; i < row.size(); ++i) {
      set.SetFieldValue(shape.fields[i].first.c_str(), Cp1251(row[i]).c_str());
    }
    set.Update();
  }
  if (deleted >= 0) {
    set.MoveFirst();
    set.Move(deleted);
    set.Delete();
  }
}

// LibreOffice, headless, with a profile of its own for the whole test program (its first
// start makes the profile and takes a few seconds).
class LibreOffice {
 public:
  explicit LibreOffice(const std::string& dir) : profile_(dir + "/lo-profile") {}

  // Every table in `files` as a tab-separated UTF-8 text file in `out` (same base name, .csv):
  // LibreOffice's dBase filter told that the tables are in code page 1251.
  std::string TablesToText(const std::vector<std::string>& files, const std::string& out) {
    std::string list;
    for (const std::string& f : files) list += " " + Quoted(f);
    return Run("--infilter=dBase:34 --convert-to 'csv:Text - txt - csv (StarCalc):9,34,76,1'" +
                   list + " --outdir " + Quoted(out),
               out);
  }

  // The tab-separated UTF-8 text file `text` (first line "NAME,C,WIDTH" headers, every column
  // read as text) as a dBase table in code page 1251 in `out`.
  std::string TextToTable(const std::string& text, size_t columns, const std::string& out) {
    std::string formats;
    for (size_t i = 1; i <= columns; ++i) formats += (i > 1 ? "/" : "") + std::to_string(i) + "/2";
    return Run("--infilter='Text - txt - csv (StarCalc):9,34,76,1," + formats +
                   "' --convert-to dbf:dBase:34 " + Quoted(text) + " --outdir " + Quoted(out),
               out);
  }

 private:
  // Empty on success, otherwise what LibreOffice said.
  std::string Run(const std::string& args, const std::string& out) {
    mkdir(out.c_str(), 0700);
    std::string said;
    int status = Shell("soffice --headless --norestore -env:UserInstallation=file://" + profile_ +
                           " " + args + " 2>&1",
                       &said);
    if (status != 0 || said.find("Error") != std::string::npos) {
      return "soffice failed (status " + std::to_string(status) + "): " + said;
    }
    return std::string();
  }

  std::string profile_;
};

// One cell of LibreOffice's text export: quotes taken off, doubled quotes made single.
std::string Unquote(const std::string& cell) {
  if (cell.size() < 2 || cell.front() != '"' || cell.back() != '"') return cell;
  std::string out;
  for (size_t i = 1; i + 1 < cell.size(); ++i) {
    out += cell[i];
    if (cell[i] == '"' && cell[i + 1] == '"') ++i;
  }
  return out;
}

struct TextTable {
  std::vector<std::string> header;
  Rows rows;
};

TextTable ReadText(const std::string& path) {
  std::ifstream in(path);
  TextTable t;
  std::string line;
  bool first = true;
  while (std::getline(in, line)) {
    Row cells;
    for (const std::string& c : Split(line, '\t')) cells.push_back(Unquote(c));
    if (first) {
      t.header = cells;
      first = false;
    } else {
      t.rows.push_back(cells);
    }
  }
  return t;
}

std::vector<std::string> LibreOfficeHeader(const Shape& shape) {
  std::vector<std::string> out;
  for (const auto& f : shape.fields) out.push_back(f.first + ",C," + std::to_string(f.second));
  return out;
}

// dbfread's view of a table (see dbfread_tool.py).
struct DbfreadView {
  int mark = -1;
  std::string encoding;
  std::vector<std::pair<std::string, int>> fields;
  Rows rows;
  Rows deleted;
};

std::string Dbfread(const std::string& path, const std::string& encoding, DbfreadView* view) {
  std::string out;
  int status = Shell("'" TARVIK_PYTHON "' '" TARVIK_INTEROP_DIR "/dbfread_tool.py' " +
                         Quoted(path) + (encoding.empty() ? "" : " " + encoding) + " 2>&1",
                     &out);
  if (status != 0) return "dbfread failed (status " + std::to_string(status) + "): " + out;
  for (const std::string& line : Lines(out)) {
    std::vector<std::string> cells = Split(line, '\t');
    const std::string kind = cells[0];
    cells.erase(cells.begin());
    if (kind == "mark" && cells.size() == 1) {
      view->mark = std::stoi(cells[0]);
    } else if (kind == "encoding" && cells.size() == 1) {
      view->encoding = cells[0];
    } else if (kind == "field" && cells.size() == 3) {
      view->fields.emplace_back(cells[0], std::stoi(cells[2]));
    } else if (kind == "row") {
      view->rows.push_back(cells);
    } else if (kind == "deleted") {
      view->deleted.push_back(cells);
    } else {
      return "dbfread_tool.py printed an unknown line: " + line;
    }
  }
  return std::string();
}

// GDAL's view (ogr2ogr to CSV, the table read as code page 1251), rows without the header.
std::string Gdal(const std::string& path, Rows* rows) {
  std::string out;
  int status = Shell("ogr2ogr --config SHAPE_ENCODING CP1251 -f CSV /vsistdout/ " + Quoted(path) +
                         " 2>&1",
                     &out);
  if (status != 0) return "ogr2ogr failed (status " + std::to_string(status) + "): " + out;
  std::vector<std::string> lines = Lines(out);
  for (size_t i = 1; i < lines.size(); ++i) {
    // GDAL quotes a value with blanks or commas; none of the values here holds a comma or a
    // double quote, so the quotes can simply go.
    std::string plain;
    for (char c : lines[i]) {
      if (c != '"') plain += c;
    }
    rows->push_back(Split(plain, ','));
  }
  return std::string();
}

// npm dbffile's view (see dbffile_tool.js), rows without the NAME:SIZE line.
std::string Dbffile(const std::string& path, Rows* rows) {
  std::string out;
  int status = Shell("node '" TARVIK_INTEROP_DIR "/dbffile_tool.js' read " + Quoted(path) + " 2>&1",
                     &out);
  if (status != 0) return "dbffile failed (status " + std::to_string(status) + "): " + out;
  std::vector<std::string> lines = Lines(out);
  for (size_t i = 1; i < lines.size(); ++i) rows->push_back(Split(lines[i], '\t'));
  return std::string();
}

Rows Without(Rows rows, size_t index) {
  rows.erase(rows.begin() + static_cast<long>(index));
  return rows;
}

class PeersTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    scratch_ = new ScratchDir("tarvik-peers");
    office_ = new LibreOffice(scratch_->path());
  }
  static void TearDownTestSuite() {
    delete office_;
    delete scratch_;
  }

  // A fresh folder for one test.
  std::string Folder(const std::string& name) {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string dir = scratch_->path() + "/" + info->name();
    for (size_t i = scratch_->path().size() + 1; i < dir.size(); ++i) {
      if (dir[i] == '/') dir[i] = '_';  // a parameterised test's name holds a slash
    }
    mkdir(dir.c_str(), 0700);
    dir += "/" + name;
    mkdir(dir.c_str(), 0700);
    return dir;
  }

  // A tab-separated text file that LibreOffice makes a table of: the header its dBase export
  // takes the field names, types and widths from, then the rows.
  static void WriteText(const std::string& path, const Shape& shape, const Rows& rows) {
    std::ofstream out(path);
    std::vector<std::string> header = LibreOfficeHeader(shape);
    for (size_t i = 0; i < header.size(); ++i) out << (i ? "\t" : "") << header[i];
    out << "\n";
    for (const Row& r : rows) {
      for (size_t i = 0; i < r.size(); ++i) out << (i ? "\t" : "") << '"' << r[i] << '"';
      out << "\n";
    }
  }

  static ScratchDir* scratch_;
  static LibreOffice* office_;
};

ScratchDir* PeersTest::scratch_ = nullptr;
LibreOffice* PeersTest::office_ = nullptr;

TEST_F(PeersTest, LibreOfficeReadsBothTablesWrittenHere) {
  const std::string eng = Folder("eng");
  EngineWrite(eng, kCity, kCityRows, 1);
  EngineWrite(eng, kFavorites, FavoriteRows(), 3);
  const std::string out = Folder("text");
  ASSERT_EQ(office_->TablesToText({FileOf(eng, kCity), FileOf(eng, kFavorites)}, out), "");

  // The header carries each field's name, type and width; the deleted row is not there.
  TextTable city = ReadText(out + "/phones.csv");
  EXPECT_EQ(city.header, LibreOfficeHeader(kCity));
  EXPECT_EQ(city.rows, Without(kCityRows, 1));
  TextTable favorites = ReadText(out + "/users.csv");
  EXPECT_EQ(favorites.header, LibreOfficeHeader(kFavorites));
  EXPECT_EQ(favorites.rows, Without(FavoriteRows(), 3));
}

TEST_F(PeersTest, TablesWrittenByLibreOfficeReadHere) {
  const std::string text = Folder("text");
  WriteText(text + "/phones.csv", kCity, kCityRows);
  WriteText(text + "/users.csv", kFavorites, FavoriteRows());
  const std::string lo = Folder("lo");
  ASSERT_EQ(office_->TextToTable(text + "/phones.csv", kCity.fields.size(), lo), "");
  ASSERT_EQ(office_->TextToTable(text + "/users.csv", kFavorites.fields.size(), lo), "");

  for (const Shape* shape : {&kCity, &kFavorites}) {
    SCOPED_TRACE(shape->table);
    EXPECT_EQ(EngineFields(FileOf(lo, *shape)), shape->fields);
    EXPECT_EQ(EngineRows(lo, *shape), InCp1251(shape == &kCity ? kCityRows : FavoriteRows()));
  }
}

TEST_F(PeersTest, DbfreadReadsTablesWrittenHereByTheirCodePageMark) {
  const std::string eng = Folder("eng");
  EngineWrite(eng, kCity, kCityRows, 2);
  EngineWrite(eng, kFavorites, FavoriteRows(), -1);

  // The mark is 0xC9, Windows-1251, and dbfread decodes the text by it alone.
  std::ifstream file(FileOf(eng, kCity), std::ios::binary);
  char header[32] = {};
  file.read(header, sizeof header);
  EXPECT_EQ(static_cast<unsigned char>(header[29]), 0xC9);

  DbfreadView city;
  ASSERT_EQ(Dbfread(FileOf(eng, kCity), "", &city), "");
  EXPECT_EQ(city.mark, 0xC9);
  EXPECT_EQ(city.encoding, "cp1251");
  EXPECT_EQ(city.fields, kCity.fields);
  EXPECT_EQ(city.rows, Without(kCityRows, 2));
  EXPECT_EQ(city.deleted, Rows{kCityRows[2]});

  DbfreadView favorites;
  ASSERT_EQ(Dbfread(FileOf(eng, kFavorites), "", &favorites), "");
  EXPECT_EQ(favorites.fields, kFavorites.fields);
  EXPECT_EQ(favorites.rows, (FavoriteRows()));
  EXPECT_TRUE(favorites.deleted.empty());
}

// Where the table came from before this engine changed it.
enum class Origin { kHere, kLibreOffice };

class PeersAfterChangesTest : public PeersTest, public ::testing::WithParamInterface<Origin> {};

// An edit, a delete and an append through the DAO facade, on a table written here (mark
// 0xC9) or by LibreOffice (mark 0x00, code page unmarked): afterwards every tool reads the
// same live rows, and dbfread sees the deleted one as deleted.
TEST_P(PeersAfterChangesTest, EveryToolReadsTheSameTable) {
  const std::string dir = Folder("table");
  if (GetParam() == Origin::kHere) {
    EngineWrite(dir, kCity, kCityRows, -1);
  } else {
    const std::string text = Folder("text");
    WriteText(text + "/phones.csv", kCity, kCityRows);
    ASSERT_EQ(office_->TextToTable(text + "/phones.csv", kCity.fields.size(), dir), "");
  }
  const std::string path = FileOf(dir, kCity);
  if (GetParam() == Origin::kLibreOffice) {
    std::ifstream file(path, std::ios::binary);
    char header[32] = {};
    file.read(header, sizeof header);
    ASSERT_EQ(header[29], 0) << "the case needs a table whose code page is unmarked";
  }

  const Row edited = {"7777777", "ПЕТРОВА Я.Я.", "НОВАЯ", "1", "2"};
  const Row appended = {"3", "ёжиков", "", "", "99"};
  {
    CDaoDatabase db;
    db.Open(dir.c_str(), true, false, "FoxPro 2.6;");
    CDaoRecordset set(&db);
    set.Open(dbOpenDynaset, "SELECT * FROM PHONES");
    set.MoveFirst();
    set.Move(2);
    set.Edit();
    for (size_t i = 0; i < edited.size(); ++i) {
      set.SetFieldValue(kCity.fields[i].first.c_str(), Cp1251(edited[i]).c_str());
    }
    set.Update();
    set.MoveFirst();
    set.Move(1);
    set.Delete();
    set.AddNew();
    for (size_t i = 0; i < appended.size(); ++i) {
      set.SetFieldValue(kCity.fields[i].first.c_str(), Cp1251(appended[i]).c_str());
    }
    set.Update();
  }
  Rows want = kCityRows;
  want[2] = edited;
  want.push_back(appended);
  const Row gone = want[1];
  want = Without(want, 1);

  Rows engine = EngineRows(dir, kCity);
  for (Row& r : engine) {
    for (std::string& v : r) v = cp1251::ToUtf8(v);
  }
  EXPECT_EQ(engine, want) << "this engine";
  EXPECT_EQ(EngineFields(path), kCity.fields);

  DbfreadView dbfread;
  ASSERT_EQ(Dbfread(path, "cp1251", &dbfread), "");
  EXPECT_EQ(dbfread.fields, kCity.fields);
  EXPECT_EQ(dbfread.rows, want) << "dbfread";
  EXPECT_EQ(dbfread.deleted, Rows{gone}) << "dbfread";

  const std::string out = Folder("text-out");
  ASSERT_EQ(office_->TablesToText({path}, out), "");
  TextTable office = ReadText(out + "/phones.csv");
  EXPECT_EQ(office.header, LibreOfficeHeader(kCity));
  EXPECT_EQ(office.rows, want) << "LibreOffice";

  Rows gdal;
  ASSERT_EQ(Gdal(path, &gdal), "");
  EXPECT_EQ(gdal, want) << "GDAL";

  Rows dbffile;
  ASSERT_EQ(Dbffile(path, &dbffile), "");
  EXPECT_EQ(dbffile, want) << "dbffile";
}

INSTANTIATE_TEST_SUITE_P(Origins, PeersAfterChangesTest,
                         ::testing::Values(Origin::kHere, Origin::kLibreOffice),
                         [](const ::testing::TestParamInfo<Origin>& info) {
                           return info.param == Origin::kHere ? "WrittenHere"
                                                              : "WrittenByLibreOffice";
                         });

}  // namespace
}  // namespace tarvik
