// Real tables from other projects' test suites (the shared corpus, read where it lies and never
// copied into the project): the engine's reading of each equals a peer's, dbfread's (its stored
// bytes, raw) or GDAL's where dbfread skips rows, or the table is refused for the reason this
// file names for it. A table in the corpus that the list below does not name fails the test, and
// so does a named one that is missing. Then copies of some of them, in a scratch folder, are
// written to through the DAO facade, and read back by dbfread.

#include <dirent.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/dao.h"
#include "engine/dao_errors.h"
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

std::string Quoted(const std::string& s) { return "'" + s + "'"; }

std::string CorpusPath(const std::string& file) { return TARVIK_DBF_CORPUS "/" + file; }

enum Reference { kDbfread, kGdal, kRefused };

struct CorpusTable {
  const char* file;
  Reference reference;
  const char* refusal;  // for kRefused: what the engine's text must say (UTF-8)
};

// The prefixes name the projects (SOURCES.md in the corpus).
const CorpusTable kCorpus[] = {
    {"GeospatialPython_pyshp__tests_shapefiles_blockgroups.dbf", kDbfread, nullptr},
    // Ten rows and five stray bytes with no end mark: a partial row past the count.
    {"GeospatialPython_pyshp__tests_shapefiles_corrupt_too_long.dbf", kDbfread, nullptr},
    {"GeospatialPython_pyshp__tests_shapefiles_edit.dbf", kDbfread, nullptr},
    {"GeospatialPython_pyshp__tests_shapefiles_latin1.dbf", kDbfread, nullptr},
    {"GeospatialPython_pyshp__tests_shapefiles_merge.dbf", kDbfread, nullptr},
    {"infused_dbf__spec_fixtures_cp1251.dbf", kDbfread, nullptr},
    // FoxBASE; no peer here reads it (dbfread: unknown field type 'S').
    {"infused_dbf__spec_fixtures_dbase_02.dbf", kRefused, "неизвестная версия формата 0x02"},
    {"infused_dbf__spec_fixtures_dbase_03.dbf", kDbfread, nullptr},
    {"infused_dbf__spec_fixtures_dbase_03_cyrillic.dbf", kDbfread, nullptr},
    {"infused_dbf__spec_fixtures_dbase_30.dbf", kRefused,
     "поле 'APPNOTES' типа M хранится в отдельном файле примечаний"},
    // Visual FoxPro's later versions (autoincrement, varchar and null flags).
    {"infused_dbf__spec_fixtures_dbase_31.dbf", kRefused, "неизвестная версия формата 0x31"},
    {"infused_dbf__spec_fixtures_dbase_32.dbf", kRefused, "неизвестная версия формата 0x32"},
    {"infused_dbf__spec_fixtures_dbase_83.dbf", kRefused, "версия 0x83 хранит поля примечаний"},
    {"infused_dbf__spec_fixtures_dbase_83_missing_memo.dbf", kRefused,
     "версия 0x83 хранит поля примечаний"},
    {"infused_dbf__spec_fixtures_dbase_8b.dbf", kRefused, "неизвестная версия формата 0x8B"},
    {"infused_dbf__spec_fixtures_dbase_8c.dbf", kRefused, "неизвестная версия формата 0x8C"},
    {"infused_dbf__spec_fixtures_dbase_f5.dbf", kRefused, "версия 0xF5 хранит поля примечаний"},
    {"infused_dbf__spec_fixtures_foxprodb_calls.dbf", kRefused,
     "поле 'NOTES' типа M хранится в отдельном файле примечаний"},
    {"infused_dbf__spec_fixtures_foxprodb_contacts.dbf", kRefused,
     "поле 'NOTES' типа M хранится в отдельном файле примечаний"},
    // Integer fields: read, never written.
    {"infused_dbf__spec_fixtures_foxprodb_setup.dbf", kDbfread, nullptr},
    {"infused_dbf__spec_fixtures_foxprodb_types.dbf", kDbfread, nullptr},
    // Its rows' flags are 0x00, which dbfread takes for neither live nor deleted and skips.
    {"infused_dbf__spec_fixtures_mazovia.dbf", kGdal, nullptr},
    // No field at all: dbfread gives one empty row.
    {"infused_dbf__spec_fixtures_polygon.dbf", kRefused, "нет ни одного поля"},
    {"olemb_dbfread__examples_files_invalid_value.dbf", kDbfread, nullptr},
    {"olemb_dbfread__examples_files_people.dbf", kDbfread, nullptr},
    {"olemb_dbfread__tests_cases_memotest.dbf", kRefused,
     "поле 'MEMO' типа M хранится в отдельном файле примечаний"},
    {"olemb_dbfread__tests_cases_no_memofile.dbf", kRefused,
     "поле 'MEMO' типа M хранится в отдельном файле примечаний"},
};

std::string Hex(const std::string& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  if (bytes.empty()) return "-";
  std::string out;
  for (unsigned char c : bytes) {
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

std::string Unhex(const std::string& hex) {
  if (hex == "-") return std::string();
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  }
  return out;
}

using Row = std::vector<std::string>;

// A table as a reader sees it: each field as "name type length", the values of the live rows and
// of the deleted ones.
struct Reading {
  std::vector<std::string> fields;
  std::vector<Row> rows;
  std::vector<Row> deleted;
};

// A value as the engine gives it: the stored bytes without their padding blanks (leading ones
// too for numbers and memo block numbers).
std::string Value(const std::string& stored, char type) {
  size_t b = 0;
  size_t e = stored.size();
  while (e > b && stored[e - 1] == ' ') --e;
  if (type == 'N' || type == 'F' || type == 'M') {
    while (b < e && stored[b] == ' ') ++b;
  }
  return stored.substr(b, e - b);
}

std::string FieldLine(const std::string& name, char type, uint32_t length) {
  return Hex(name) + " " + type + " " + std::to_string(length);
}

Status EngineRead(const std::string& path, Reading* out) {
  std::unique_ptr<Table> t;
  TARVIK_RETURN_IF_ERROR(Table::Open(Env::Default(), path, false, &t));
  for (const FieldDesc& f : t->fields()) out->fields.push_back(FieldLine(f.name, f.type, f.length));
  for (uint32_t r = 0; r < t->record_count(); ++r) {
    Row row;
    for (const FieldDesc& f : t->fields()) {
      size_t n;
      const char* p = FieldText(t->Record(r), f, &n);
      row.push_back(Hex(std::string(p, n)));
    }
    (t->IsDeleted(r) ? out->deleted : out->rows).push_back(row);
  }
  return Status();
}

// dbfread's reading (dbfread_raw_tool.py), values as the engine gives them; "" on success.
std::string DbfreadRead(const std::string& path, Reading* out) {
  std::string said;
  int status = Shell("'" TARVIK_PYTHON "' '" TARVIK_INTEROP_DIR "/dbfread_raw_tool.py' " +
                         Quoted(path) + " 2>&1",
                     &said);
  if (status != 0) return "dbfread failed (status " + std::to_string(status) + "): " + said;
  std::vector<char> types;
  for (const std::string& line : Split(said, '\n')) {
    if (line.empty()) continue;
    std::vector<std::string> cells = Split(line, '\t');
    if (cells[0] == "field" && cells.size() == 4) {
      out->fields.push_back(FieldLine(Unhex(cells[1]), cells[2][0],
                                      static_cast<uint32_t>(std::stoul(cells[3]))));
      types.push_back(cells[2][0]);
    } else if ((cells[0] == "row" || cells[0] == "deleted") && cells.size() == types.size() + 1) {
      Row row;
      for (size_t i = 0; i < types.size(); ++i) row.push_back(Hex(Value(Unhex(cells[i + 1]), types[i])));
      (cells[0] == "row" ? out->rows : out->deleted).push_back(row);
    } else {
      return "dbfread_raw_tool.py printed an unknown line: " + line;
    }
  }
  return std::string();
}

// GDAL's live rows (ogr2ogr to tab-separated text, the bytes not recoded), for tables of text
// fields only; "" on success.
std::string GdalRows(const std::string& path, std::vector<Row>* rows) {
  std::string said;
  int status = Shell("ogr2ogr --config SHAPE_ENCODING '' -f CSV -lco SEPARATOR=TAB /vsistdout/ " +
                         Quoted(path) + " 2>&1",
                     &said);
  if (status != 0) return "ogr2ogr failed (status " + std::to_string(status) + "): " + said;
  std::vector<std::string> lines = Split(said, '\n');
  for (size_t i = 1; i < lines.size(); ++i) {
    if (lines[i].empty()) continue;
    Row row;
    for (std::string cell : Split(lines[i], '\t')) {
      if (cell.size() >= 2 && cell.front() == '"' && cell.back() == '"') {
        cell = cell.substr(1, cell.size() - 2);
      }
      row.push_back(Hex(cell));
    }
    rows->push_back(row);
  }
  return std::string();
}

std::vector<std::string> CorpusFiles() {
  std::vector<std::string> names;
  DIR* d = opendir(TARVIK_DBF_CORPUS);
  if (d == nullptr) return names;
  while (dirent* e = readdir(d)) {
    std::string n = e->d_name;
    if (n.size() > 4) {
      std::string ext = n.substr(n.size() - 4);
      std::transform(ext.begin(), ext.end(), ext.begin(), ::tolower);
      if (ext == ".dbf") names.push_back(n);
    }
  }
  closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

TEST(CorpusTest, EveryTableReadsAsAPeerReadsItOrIsRefusedForItsReason) {
  const std::vector<std::string> present = CorpusFiles();
  ASSERT_FALSE(present.empty()) << "no tables in " TARVIK_DBF_CORPUS;
  std::set<std::string> named;
  for (const CorpusTable& c : kCorpus) named.insert(c.file);
  for (const std::string& f : present) {
    EXPECT_TRUE(named.count(f)) << f << ": a table of the corpus that this test does not name";
  }
  for (const CorpusTable& c : kCorpus) {
    SCOPED_TRACE(c.file);
    if (!std::binary_search(present.begin(), present.end(), std::string(c.file))) {
      ADD_FAILURE() << "missing from " TARVIK_DBF_CORPUS;
      continue;
    }
    Reading engine;
    Status s = EngineRead(CorpusPath(c.file), &engine);
    if (c.reference == kRefused) {
      EXPECT_EQ(s.code(), dao_error::kCorrupt) << s.message();
      EXPECT_NE(s.message().find(Cp1251(c.refusal)), std::string::npos) << s.message();
      continue;
    }
    ASSERT_TRUE(s.ok()) << s.message();
    EXPECT_FALSE(engine.rows.empty());
    if (c.reference == kDbfread) {
      Reading peer;
      ASSERT_EQ(DbfreadRead(CorpusPath(c.file), &peer), "");
      EXPECT_EQ(engine.fields, peer.fields);
      EXPECT_EQ(engine.rows, peer.rows);
      EXPECT_EQ(engine.deleted, peer.deleted);
    } else {
      std::vector<Row> rows;
      ASSERT_EQ(GdalRows(CorpusPath(c.file), &rows), "");
      EXPECT_EQ(engine.rows, rows);
    }
  }
}

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A copy of a corpus table as phones.dbf in a folder of its own.
std::string CopyOf(const ScratchDir& dir, const std::string& file) {
  const std::string folder = dir.path() + "/" + file.substr(0, file.size() - 4);
  std::string said;
  EXPECT_EQ(Shell("mkdir -p " + Quoted(folder) + " && cp " + Quoted(CorpusPath(file)) + " " +
                      Quoted(folder + "/phones.dbf") + " && chmod u+w " +
                      Quoted(folder + "/phones.dbf") + " 2>&1",
                  &said),
            0)
      << said;
  return folder;
}

// Tries to add a row, to edit the first and to delete it, through the facade, on PHONES of
// folder, writing field; expects each refused as read-only with refusal (cp1251) in its text.
void ExpectEveryWriteRefused(const std::string& folder, const char* field,
                             const std::string& refusal) {
  CDaoDatabase db;
  db.Open(folder.c_str(), true, false, "FoxPro 2.6;");
  CDaoRecordset set(&db);
  set.Open(dbOpenDynaset, "SELECT * FROM PHONES");
  for (int attempt = 0; attempt < 3; ++attempt) {
    try {
      set.MoveFirst();
      if (attempt == 0) {
        set.AddNew();
      } else if (attempt == 1) {
        set.Edit();
      } else {
        set.Delete();
      }
      set.SetFieldValue(field, "X");
      set.Update();
      ADD_FAILURE() << "write " << attempt << " went through";
    } catch (const CDaoException& e) {
      EXPECT_EQ(e.m_scode, dao_error::kReadOnly);
      EXPECT_NE(e.m_strDescription.find(refusal), std::string::npos) << e.m_strDescription;
    }
  }
}

// Visual FoxPro tables with integer fields: every write is refused with a text that names the
// field, and the copy stays byte for byte what it was, so dbfread reads it as before (after one
// AddNew that blank-filled the integer, it could no longer read it).
TEST(CorpusTest, TablesWithFieldsTheEngineCannotWriteRefuseEveryWrite) {
  ScratchDir dir("tarvik-corpus");
  const struct {
    const char* file;
    const char* field;  // the first field of a type the engine does not write
    const char* text;   // a character field to try to write
  } cases[] = {{"infused_dbf__spec_fixtures_foxprodb_setup.dbf", "VALUE", "KEY_NAME"},
               {"infused_dbf__spec_fixtures_foxprodb_types.dbf", "CONTACT_TY", "CONTACT_T2"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string folder = CopyOf(dir, c.file);
    const std::string before = FileBytes(folder + "/phones.dbf");
    ExpectEveryWriteRefused(folder, c.text,
                            Cp1251(std::string("поле '") + c.field + "' имеет тип 'I'"));
    EXPECT_EQ(FileBytes(folder + "/phones.dbf"), before);
    Reading original, copy;
    ASSERT_EQ(DbfreadRead(CorpusPath(c.file), &original), "");
    ASSERT_EQ(DbfreadRead(folder + "/phones.dbf", &copy), "");
    EXPECT_EQ(copy.rows, original.rows);
  }
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Tables that read well but that a write would spoil for the programs that share them: one
// whose header says that FoxPro keeps a structural index with it (infused's cp1251), one with
// two fields of one name (dbase_03's Point_ID), and mazovia's rows, flagged 0x00, under a dBase
// III header one byte longer than its fields need. Each is read as its peer reads it (for
// mazovia's, as GDAL reads the real file); every write is refused with a text that names the
// index file, the field or the shift; and the copy stays byte for byte what it was, the index
// flag included.
TEST(CorpusTest, TablesThatAWriteWouldSpoilAreReadAndNeverWritten) {
  ScratchDir dir("tarvik-corpus");
  const struct {
    const char* file;
    bool as_dbase3;        // mazovia's fields and rows, rewritten under a dBase III header
    const char* refusal;   // UTF-8; %s stands for the copy's folder
    const char* field;     // a character field to try to write
  } cases[] = {
      {"infused_dbf__spec_fixtures_cp1251.dbf", false,
       "ее заголовок говорит, что с ней ведется структурный индекс '%s/phones.cdx'", "NAME"},
      {"infused_dbf__spec_fixtures_dbase_03.dbf", false,
       "в ней несколько полей с именем 'Point_ID'", "Type"},
      {"infused_dbf__spec_fixtures_mazovia.dbf", true,
       "по заголовку строки начинаются с байта 98, а на деле с байта 97", "A1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string folder = CopyOf(dir, c.file);
    const std::string path = folder + "/phones.dbf";
    if (c.as_dbase3) {
      // The Visual FoxPro header's version, its backlink room dropped, and a length one more
      // than the descriptors take: the first row's 0x00 flag sits where a writer's extra 0x00
      // would.
      std::string bytes = FileBytes(CorpusPath(c.file));
      const size_t descriptors = 32 + 32 * 2 + 1;
      ASSERT_EQ(bytes[descriptors - 1], '\x0D');
      bytes.erase(descriptors, 263);
      bytes[0] = 0x03;
      bytes[8] = static_cast<char>(descriptors + 1);
      bytes[9] = 0;
      ASSERT_EQ(bytes[descriptors], '\0');
      WriteBytes(path, bytes);
    }
    const std::string before = FileBytes(path);
    Reading engine;
    Status s = EngineRead(path, &engine);
    ASSERT_TRUE(s.ok()) << s.message();
    EXPECT_FALSE(engine.rows.empty());
    if (c.as_dbase3) {
      std::vector<Row> rows;
      ASSERT_EQ(GdalRows(CorpusPath(c.file), &rows), "");
      EXPECT_EQ(engine.rows, rows);
    } else {
      Reading peer;
      ASSERT_EQ(DbfreadRead(path, &peer), "");
      EXPECT_EQ(engine.fields, peer.fields);
      EXPECT_EQ(engine.rows, peer.rows);
    }
    std::string refusal = c.refusal;
    const size_t at = refusal.find("%s");
    if (at != std::string::npos) refusal.replace(at, 2, folder);
    ExpectEveryWriteRefused(folder, c.field, Cp1251(refusal));
    EXPECT_EQ(FileBytes(path), before);
  }
}

// Tables of the types the engine writes, dBase III and Visual FoxPro (with its backlink room):
// a row added here, and one deleted, read in dbfread as the engine reads them. The cp1251 table
// is taken as it is once its index is dropped, which clears the flag.
TEST(CorpusTest, RowsAddedToRealTablesReadInDbfread) {
  ScratchDir dir("tarvik-corpus");
  const struct {
    const char* file;
    const char* field;
    const char* value;
  } cases[] = {{"olemb_dbfread__examples_files_people.dbf", "NAME", "Carol"},
               {"infused_dbf__spec_fixtures_cp1251.dbf", "NAME", "\xC4\xEE\xEC"},
               {"GeospatialPython_pyshp__tests_shapefiles_edit.dbf", "BKG_KEY", "060750999999"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string folder = CopyOf(dir, c.file);
    std::string bytes = FileBytes(folder + "/phones.dbf");
    if (bytes[28] & 1) {
      bytes[28] = static_cast<char>(bytes[28] & ~1);
      WriteBytes(folder + "/phones.dbf", bytes);
    }
    {
      CDaoDatabase db;
      db.Open(folder.c_str(), true, false, "FoxPro 2.6;");
      CDaoRecordset set(&db);
      set.Open(dbOpenDynaset, "SELECT * FROM PHONES");
      set.AddNew();
      set.SetFieldValue(c.field, c.value);
      set.Update();
      set.MoveFirst();
      set.Delete();
    }
    Reading engine, peer;
    Status s = EngineRead(folder + "/phones.dbf", &engine);
    ASSERT_TRUE(s.ok()) << s.message();
    ASSERT_EQ(DbfreadRead(folder + "/phones.dbf", &peer), "");
    EXPECT_EQ(engine.fields, peer.fields);
    EXPECT_EQ(engine.rows, peer.rows);
    EXPECT_EQ(engine.deleted, peer.deleted);
    ASSERT_FALSE(peer.rows.empty());
    const Row& added = peer.rows.back();
    EXPECT_NE(std::find(added.begin(), added.end(), Hex(c.value)), added.end());
  }
}

}  // namespace
}  // namespace tarvik
