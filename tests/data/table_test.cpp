// The table operations and row reads of data/, over tables in memory and under injected file
// faults: the folder rule, opening, counting, sorting, the whole-table conversion, and the rows
// read as texts or into a record, with where and why each stopped.
#include <functional>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data/directory_rows.h"
#include "data/directory_table.h"
#include "data/result_set.h"
#include "data/search_filter.h"
#include "data/record/record.h"
#include "engine/dao.h"
#include "engine/dao_errors.h"
#include "engine/testing/fault_env.h"
#include "engine/testing/mem_env.h"
#include "tests/engine/test_util.h"

namespace {

using tarvik::FaultEnv;
using tarvik::MemEnv;
using tarvik::test::Col;
using tarvik::test::Cp1251;
using tarvik::test::TableBytes;

using directory::DirectoryRecord;
using directory::Form;
using directory::Outcome;
using directory::RowTexts;

using Rows = std::vector<std::vector<std::string>>;

// The two paths must be this folder joined with the file names behind kCityTable and
// kFavoritesTable. A table put anywhere else is not found, and OpenTable then ends in an engine
// error.
constexpr char kFolder[] = "/db";
constexpr char kCityPath[] = "/db/phones.dbf";
constexpr char kFavoritesPath[] = "/db/users.dbf";

// The stored form of a plain text: every byte shifted down by the scramble.
std::string Stored(std::string plain) {
  // The subtraction is done on the unsigned byte and cut back to eight bits, so a byte smaller
  // than the shift wraps round to the top of the range, and a byte equal to the shift becomes 0.
  for (char& c : plain) c = static_cast<char>(static_cast<unsigned char>(c) - SCRAMBLE_SHIFT);
  return plain;
}

// Plain rows (telephone, name, street, house, apartment[, notes]) as the table stores them.
Rows StoredRows(Rows plain) {
  // Works on its own copy, so the caller's plain rows stay usable for comparison. Each row needs
  // at least two fields, because fields 0 and 1 are indexed unchecked; street, house, apartment
  // and notes pass through as they are.
  for (auto& row : plain) {
    row[0] = Stored(row[0]);
    row[1] = Stored(row[1]);
  }
  return plain;
}

// INFO goes after the five city columns, so field indexes 0 to 4 mean the same in both tables and
// the notes are field 5.
std::vector<Col> FavoritesCols() {
  std::vector<Col> cols = tarvik::test::CityCols();
  cols.push_back({"INFO", 254});
  return cols;
}

// Five plain city rows; the second has no name.
const Rows& City() {
  // Several tests count on these exact values: ЛЕНИНА stands in rows 0 and 4, row 1 has the empty
  // name, row 2 the empty apartment, and house 4 occurs in row 3 alone. The quote and the asterisk
  // in two streets are characters with a meaning in filter syntax. Changing a row means going
  // through the expected results below.
  static const Rows rows = {
      {"2345671", Cp1251("ИВАНОВ И.И."), Cp1251("ЛЕНИНА"), "12", "5"},
      {"251100", "", "O'HARA", "1", "2"},
      {"772500", Cp1251("ПЕТРОВ П.П."), "A*B", "3", ""},
      {"123450", Cp1251("СИДОРОВ С.С."), Cp1251("МИРА"), "4", "1"},
      {"999990", Cp1251("БЕЛОВ Б."), Cp1251("ЛЕНИНА"), "5a", "12"},
  };
  return rows;
}

// Every row of a table file as its fields hold them (stored form, trailing blanks cut).
Rows FileRows(tarvik::Env* env, const char* query, int fields) {
  // Reads through the engine directly and not through data/, so telephone and name come back still
  // scrambled and a mistake in the code under test cannot hide itself. The first flag asks for
  // exclusive use, so a test must close its own pair on the same file before it calls this.
  CDaoDatabase db(env);
  db.Open(kFolder, true, false, "FoxPro 2.6;");
  CDaoRecordset set(&db);
  set.Open(dbOpenDynaset, query);
  Rows rows;
  // An empty table returns here, so MoveFirst is called only when there is a row to move to.
  if (set.GetRecordCount() == 0) return rows;
  for (set.MoveFirst(); !set.IsEOF(); set.MoveNext()) {
    std::vector<std::string> row;
    for (int f = 0; f < fields; ++f) {
      // The order of the names is the order of the values in Rows. A caller passing 5 stops before
      // info, which the city table does not have; more than 6 would run off the array.
      static const char* const kNames[] = {"phones", "users", "street", "house", "room", "info"};
      row.push_back(set.GetFieldValue(kNames[f]).text);
    }
    rows.push_back(row);
  }
  return rows;
}

Rows CityFile(tarvik::Env* env) { return FileRows(env, "SELECT * FROM PHONES", 5); }
Rows FavoritesFile(tarvik::Env* env) { return FileRows(env, "SELECT * FROM USERS", 6); }

// Puts plain rows into the city table (or the favourites, with notes) of the memory folder.
void PutTable(MemEnv* mem, const Rows& plain, bool favorites) {
  mem->PutFile(
      favorites ? kFavoritesPath : kCityPath,
      TableBytes(favorites ? FavoritesCols() : tarvik::test::CityCols(), StoredRows(plain)));
}

// One table opened through data/ in a memory folder, optionally through a fault layer.
struct OpenCity {
  explicit OpenCity(const Rows& plain, bool favorites = false)
      : faults(&mem), table(favorites ? directory::kFavoritesTable : directory::kCityTable) {
    PutTable(&mem, plain, favorites);
    opening = directory::OpenTable(&faults, kFolder, table, &db, &set);
  }
  ~OpenCity() { directory::CloseTablePair(db, set); }

  // The order of declaration matters: faults is built from the address of mem, and db and set work
  // through faults, so mem has to be constructed first and destroyed last.
  MemEnv mem;
  FaultEnv faults;
  // Refers to one of the two table descriptions of data/, so a test can open the same table again
  // with it after closing the pair.
  const directory::TableInfo& table;
  std::unique_ptr<CDaoDatabase> db;
  std::unique_ptr<CDaoRecordset> set;
  Outcome opening;
};

TEST(TableFolder, BesideTheProgramWhenTheFileOpensThereElseTheProfile) {
  struct Case {
    const char* what;
    std::string modulePath;
    bool opens;
    std::string probed;  // the path the probe must be asked about; empty: not asked
    std::string folder;
    bool profileAsked;
  } cases[] = {
      {"beside the program", "C:\\Tarvik\\tarvik.exe", true, "C:\\Tarvik\\phones.dbf",
       "C:\\Tarvik\\", false},
      {"held or missing there", "C:\\Tarvik\\tarvik.exe", false, "C:\\Tarvik\\phones.dbf",
       "D:\\Kept\\", true},
      {"a root folder", "C:\\tarvik.exe", true, "C:\\phones.dbf", "C:\\", false},
      {"no folder in the path", "tarvik.exe", true, "", "D:\\Kept\\", true},
      {"no path at all", "", true, "", "D:\\Kept\\", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A list rather than a single string, so the comparison at the end also fails when the probe
    // is called twice or called where no question was expected.
    std::vector<std::string> probed;
    bool profileAsked = false;
    std::string folder = directory::ChooseTableFolder(
        c.modulePath, "phones.dbf",
        [&](const std::string& path) {
          probed.push_back(path);
          return c.opens;
        },
        [&] {
          profileAsked = true;
          return std::string("D:\\Kept\\");
        });
    EXPECT_EQ(c.folder, folder);
    EXPECT_EQ(c.profileAsked, profileAsked);
    EXPECT_EQ(c.probed.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.probed},
              probed);
  }
}

// A file layer that fails its first open with the given exception.
class ThrowingEnv : public MemEnv {
 public:
  // An empty function makes this an ordinary MemEnv, which the cases without a failure rely on.
  explicit ThrowingEnv(std::function<void()> fail) : fail_(std::move(fail)) {}
  tarvik::Status OpenExisting(const std::string& path, bool writable,
                              std::unique_ptr<tarvik::File>* file) override {
    if (fail_) {
      // The function is moved out and the member cleared before the call, because the call leaves
      // by an exception and nothing after it would run. The explicit null is needed since a
      // moved-from std::function has no specified state. Later opens then go through to the memory
      // layer.
      auto fail = std::move(fail_);
      fail_ = nullptr;
      fail();
    }
    return MemEnv::OpenExisting(path, writable, file);
  }

 private:
  std::function<void()> fail_;
};

TEST(OpenTable, EachWayOfEndingAndWhatIsLeft) {
  struct Case {
    const char* what;
    std::string file;  // where the table is put; empty: nowhere
    Rows rows;
    std::function<void()> fail;
    Outcome::Cause outcome;
    int counted;
    long errorCode;
  } cases[] = {
      {"rows", kCityPath, City(), nullptr, Outcome::kDone, 5, 0},
      {"no rows", kCityPath, {}, nullptr, Outcome::kDone, 0, 0},
      {"no such folder", "", {}, nullptr, Outcome::kEngineError, 0, 0},
      {"another table only", kFavoritesPath, {}, nullptr, Outcome::kEngineError, 0, 0},
      // The engine says so as every engine error: 3035.
      {"memory runs out", kCityPath, City(), [] { throw std::bad_alloc(); }, Outcome::kEngineError,
       0, 3035},
      {"anything else", kCityPath, City(), [] { throw std::runtime_error("x"); },
       Outcome::kOtherFailure, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ThrowingEnv env(c.fail);
    if (!c.file.empty()) {
      bool favorites = c.file == kFavoritesPath;
      env.PutFile(c.file, TableBytes(favorites ? FavoritesCols() : tarvik::test::CityCols(),
                                     StoredRows(c.rows)));
    }
    // Whatever the pointers held before is freed first.
    std::unique_ptr<CDaoDatabase> db = std::make_unique<CDaoDatabase>();
    std::unique_ptr<CDaoRecordset> set = std::make_unique<CDaoRecordset>(db.get());
    const Outcome opening = directory::OpenTable(&env, kFolder, directory::kCityTable, &db, &set);
    EXPECT_EQ(c.outcome, opening.cause);
    EXPECT_EQ(c.counted, opening.failed() ? 0 : directory::CountRows(*set));
    if (!opening.failed()) {
      ASSERT_TRUE(db && set);
      EXPECT_TRUE(set->IsOpen());
      EXPECT_EQ(c.counted, directory::CountRows(*set)) << "counted again, the same";
    } else {
      EXPECT_FALSE(set && set->IsOpen());
    }
    if (opening.cause == Outcome::kEngineError) {
      EXPECT_NE(0, opening.errorCode);
      if (c.errorCode != 0) {
        EXPECT_EQ(c.errorCode, opening.errorCode);
      }
      EXPECT_FALSE(opening.error.empty());
    }
    directory::CloseTablePair(db, set);
    EXPECT_EQ(nullptr, db.get());
    EXPECT_EQ(nullptr, set.get());
  }
}

// The first opening goes through the fault layer and the second straight to the memory layer below
// it, so the hold has to be on the file itself. Once the first pair is closed, the same call
// succeeds and finds all five rows.
TEST(OpenTable, TheTableIsHeldUntilClosed) {
  OpenCity city(City());
  ASSERT_FALSE(city.opening.failed());
  std::unique_ptr<CDaoDatabase> db;
  std::unique_ptr<CDaoRecordset> set;
  const Outcome second = directory::OpenTable(&city.mem, kFolder, directory::kCityTable, &db, &set);
  EXPECT_EQ(Outcome::kEngineError, second.cause);
  EXPECT_EQ(dao_error::kFileInUse, second.errorCode);
  directory::CloseTablePair(db, set);
  directory::CloseTablePair(city.db, city.set);
  ASSERT_TRUE(!directory::OpenTable(&city.mem, kFolder, directory::kCityTable, &db, &set).failed());
  EXPECT_EQ(5, directory::CountRows(*set));
  directory::CloseTablePair(db, set);
}

// The count is that of the rows the filter lets through, not of the table: ЛЕНИНА gives 2, from
// rows 0 and 4, and a condition no row meets gives 0 and no error.
TEST(CountRows, FollowsTheFilter) {
  OpenCity city(City());
  ASSERT_FALSE(city.opening.failed());
  struct Case {
    std::string filter;
    int rows;
  } cases[] = {{"", 5}, {"STREET LIKE '*" + Cp1251("ЛЕНИНА") + "*'", 2}, {"HOUSE = 'none'", 0}};
  for (const Case& c : cases) {
    // Setting m_strFilter alone does not change the open set; the Requery after it applies the new
    // condition, so the two lines belong together in this order.
    city.set->m_strFilter = c.filter;
    city.set->Requery();
    EXPECT_EQ(c.rows, directory::CountRows(*city.set)) << c.filter;
  }
}

// The first column of every row of the set, in its order, as the list shows it.
std::vector<std::string> Column(CDaoRecordset& set, int column) {
  // Reads items from 0 upwards until ReadCell refuses one, so the number of rows need not be
  // known. A column that is not listed is refused at item 0 and gives an empty result.
  std::vector<std::string> texts;
  std::string text;
  // The five listed columns have the same places in both schemas, so the favourites schema serves
  // for a city set as well.
  for (int item = 0; directory::ReadCell(set, directory::kFavoritesFields, item, column, &text);
       ++item) {
    texts.push_back(text);
  }
  return texts;
}

// The filter takes out the row with house 4, which leaves four rows in every expected list. The
// order is that of bytes and not of numbers, so house 12 comes before 3 and apartment 12 before 2,
// and Latin streets come before Cyrillic ones, whose codes are higher.
TEST(SortByColumn, EachFieldsColumnSortsByItsStoredBytesAndKeepsTheFilter) {
  OpenCity city(City());
  ASSERT_FALSE(city.opening.failed());
  city.set->m_strFilter = "HOUSE <> '4'";
  city.set->Requery();
  // No sort has been set yet, which is reported as -1.
  EXPECT_EQ(-1, directory::SortedColumn(*city.set, directory::kCityFields));
  struct Case {
    int column;
    std::vector<std::string> shown;  // that column after the sort
  } cases[] = {
      // Telephone and name sort by their stored (scrambled) bytes; a missing name first.
      {0, {"2345671", "251100", "772500", "999990"}},
      {1, {"", Cp1251("БЕЛОВ Б."), Cp1251("ИВАНОВ И.И."), Cp1251("ПЕТРОВ П.П.")}},
      {2, {"A*B", "O'HARA", Cp1251("ЛЕНИНА"), Cp1251("ЛЕНИНА")}},
      {3, {"1", "12", "3", "5a"}},
      {4, {"", "12", "2", "5"}},
  };
  // The sorts run one after another on the same set, so each must replace the one before it and
  // leave the filter as it was.
  for (const Case& c : cases) {
    EXPECT_TRUE(directory::SortByColumn(*city.set, directory::kCityFields, c.column));
    EXPECT_EQ(c.shown, Column(*city.set, c.column)) << "column " << c.column;
    EXPECT_EQ("HOUSE <> '4'", city.set->m_strFilter);
    EXPECT_EQ(c.column, directory::SortedColumn(*city.set, directory::kCityFields));
  }
  const std::string sort = city.set->m_strSort;
  // The favourites schema makes 5 a real field, the notes, which is refused because it is not a
  // listed column; -1 and 6 lie outside the schema. A refusal must leave the sort text untouched.
  for (int column : {-1, 5, 6}) {
    EXPECT_FALSE(directory::SortByColumn(*city.set, directory::kFavoritesFields, column)) << column;
    EXPECT_EQ(sort, city.set->m_strSort);
  }
  // The city table has no such field, so the set is not queried again; the answer has to come from
  // the sort text, which names none of the listed columns.
  city.set->m_strSort = "[info]";
  EXPECT_EQ(-1, directory::SortedColumn(*city.set, directory::kCityFields));
}

// Telephone and name come back unscrambled although the file holds them scrambled. The notes are
// column 5 of the schema but not of the list, so reading them as a cell fails just like a row that
// is not there.
TEST(ReadCell, PlainTextsOfTheFiveColumnsOnly) {
  OpenCity favorites({{"2345671", Cp1251("Иванов"), "S", "1", "2", Cp1251("друг")}}, true);
  ASSERT_FALSE(favorites.opening.failed());
  std::string text = "old";
  const std::vector<std::string> shown = {"2345671", Cp1251("Иванов"), "S", "1", "2"};
  for (int column = 0; column < 5; ++column) {
    EXPECT_TRUE(directory::ReadCell(*favorites.set, directory::kFavoritesFields, 0, column, &text));
    EXPECT_EQ(shown[column], text);
  }
  struct Case {
    int item, column;
  } outside[] = {{0, 5}, {0, -1}, {1, 0}, {-1, 0}};
  for (const Case& c : outside) {
    // Filled again before each case, so the empty text afterwards shows that a refused read clears
    // the result and does not leave the previous cell in it.
    text = "old";
    EXPECT_FALSE(
        directory::ReadCell(*favorites.set, directory::kFavoritesFields, c.item, c.column, &text))
        << c.item << "," << c.column;
    EXPECT_EQ("", text);
  }
}

TEST(ReadRow, PlainTextsOrWhereTheEngineStopped) {
  OpenCity favorites(
      {{"2345671", Cp1251("Иванов"), "S", "1", "2", Cp1251("друг")}, {"", "", "", "", "", ""}},
      true);
  ASSERT_FALSE(favorites.opening.failed());
  RowTexts texts;
  Outcome stop = directory::ReadRow(*favorites.set, directory::kFavoritesFields, 0, &texts);
  EXPECT_FALSE(stop.failed());
  EXPECT_EQ("2345671", texts[directory::kFieldPhone]);
  EXPECT_EQ(Cp1251("Иванов"), texts[directory::kFieldName]);
  EXPECT_EQ("S", texts[directory::kFieldStreet]);
  EXPECT_EQ("1", texts[directory::kFieldHouse]);
  EXPECT_EQ("2", texts[directory::kFieldRoom]);
  EXPECT_EQ(Cp1251("друг"), texts[directory::kFieldInfo]);

  RowTexts city;
  EXPECT_FALSE(directory::ReadRow(*favorites.set, directory::kCityFields, 1, &city).failed());
  EXPECT_EQ("", city[directory::kFieldPhone]);
  EXPECT_EQ(5u, city.size()) << "the five fields only";

  struct Case {
    int row;
    int field;  // where it stops
  } missing[] = {{2, 0}, {-1, 0}, {40, 0}};
  for (const Case& c : missing) {
    stop = directory::ReadRow(*favorites.set, directory::kFavoritesFields, c.row, &texts);
    EXPECT_EQ(Outcome::kEngineError, stop.cause) << c.row;
    EXPECT_EQ(c.row, stop.row);
    EXPECT_EQ(c.field, stop.field);
    EXPECT_EQ(dao_error::kNoCurrentRecord, stop.errorCode);
  }
}

// An empty set is told apart from a missing row in a filled one by the field: -1 here, against 0
// in the test above, with the same error code in both.
TEST(ReadRow, AnEmptySetStopsBeforeAnyField) {
  OpenCity city({});
  ASSERT_FALSE(city.opening.failed());
  RowTexts texts;
  Outcome stop = directory::ReadRow(*city.set, directory::kCityFields, 0, &texts);
  EXPECT_EQ(Outcome::kEngineError, stop.cause);
  EXPECT_EQ(-1, stop.field);
  EXPECT_EQ(dao_error::kNoCurrentRecord, stop.errorCode);
}

// One byte of each slot is kept for the closing zero. The telephone slot takes 8 characters; a
// ninth ends the read with kTooLong, row 1, field 0 and limit 8. The wider columns are needed
// because a column of the usual width could not hold the longer value.
TEST(ReadRecord, EachSlotTakesAtMostItsSizeLessOne) {
  // Field widths that let every value run past its slot.
  const std::vector<Col> wide = {
      {"PHONES", 20}, {"USERS", 20}, {"STREET", 40}, {"HOUSE", 10}, {"ROOM", 10}};
  struct Case {
    int field;
    size_t limit;  // the most the slot takes
  } cases[] = {{0, 8}, {1, 14}, {2, 30}, {3, 7}, {4, 6}};
  for (const Case& c : cases) {
    for (bool over : {false, true}) {
      SCOPED_TRACE(std::to_string(c.field) + (over ? " over" : " full"));
      std::vector<std::string> row = {"1", "N", "S", "H", "R"};
      row[c.field] = std::string(c.limit + (over ? 1 : 0), '7');
      MemEnv mem;
      // A short row goes first, so the row under test has index 1 and a stop that always named row
      // 0 would be noticed.
      mem.PutFile(kCityPath, TableBytes(wide, StoredRows({{"0", "", "", "", ""}, row})));
      std::unique_ptr<CDaoDatabase> db;
      std::unique_ptr<CDaoRecordset> set;
      ASSERT_TRUE(!directory::OpenTable(&mem, kFolder, directory::kCityTable, &db, &set).failed());
      DirectoryRecord record{};
      Outcome stop = directory::ReadRecord(*set, directory::kCityFields, 1, &record);
      if (over) {
        EXPECT_EQ(Outcome::kTooLong, stop.cause);
        EXPECT_EQ(1, stop.row);
        EXPECT_EQ(c.field, stop.field);
        EXPECT_EQ(c.limit, stop.limit);
      } else {
        EXPECT_FALSE(stop.failed());
        // The record carries the stored form: telephone and name stay scrambled.
        for (int f = 0; f < 5; ++f) {
          // The slot is turned into a string up to its zero byte, so in the full case this also
          // shows that the closing zero was set after the last character.
          EXPECT_EQ(f < 2 ? Stored(row[f]) : row[f], std::string(directory::RecordSlot(record, f)))
              << "field " << f;
        }
      }
      directory::CloseTablePair(db, set);
    }
  }
}

// Rows go in by both routes: plain texts, which the write scrambles, and a record that already
// holds the stored form. The expected file shows each value scrambled exactly once.
TEST(Rows, WrittenInPlainFormAreStoredScrambled) {
  OpenCity favorites({{"1", "A", "S", "H", "R", "I"}}, true);
  ASSERT_FALSE(favorites.opening.failed());
  const directory::Schema& fields = directory::kFavoritesFields;
  EXPECT_FALSE(directory::WriteRow(*favorites.set, fields, 0,
                                   {"2345671", Cp1251("Иванов"), "S2", "H2", "R2", "I2"})
                   .failed());
  EXPECT_FALSE(
      directory::AddRow(*favorites.set, fields, {"77", "", Cp1251("Мира"), "", "", Cp1251("друг")})
          .failed());
  DirectoryRecord record{};
  // Copies with the slot's own size taken from the field description, so the lambda works for each
  // field without a size repeated here.
  const auto slot = [&record](int f, const std::string& value) {
    SetSlot(directory::RecordSlot(record, f), directory::kDirectoryFields[f].recordSize, value);
  };
  slot(directory::kFieldPhone, Stored("555"));
  slot(directory::kFieldName, Stored("Z"));
  slot(directory::kFieldStreet, "ST");
  // Form::kStored says that telephone and name are scrambled already; without it AddRow would take
  // the texts for plain ones and shift them a second time.
  EXPECT_FALSE(
      directory::AddRow(*favorites.set, fields, directory::FromRecord(record), Form::kStored)
          .failed());
  EXPECT_EQ(3, directory::CountRows(*favorites.set));
  // Row 1 is the row added first, with telephone 77, since new rows go to the end. The file is
  // then left with the rewritten row 0 and the row from the record.
  EXPECT_FALSE(directory::DeleteRow(*favorites.set, 1).failed());
  directory::CloseTablePair(favorites.db, favorites.set);
  EXPECT_EQ(StoredRows({{"2345671", Cp1251("Иванов"), "S2", "H2", "R2", "I2"},
                        {"555", "Z", "ST", "", "", ""}}),
            FavoritesFile(&favorites.mem));
}

// A write that stops half way, or whose flush fails, must leave the old row in the file and not a
// mixture of both. The file is compared as a whole, so damage to a neighbouring row shows as well.
TEST(Rows, AFailedWriteLeavesTheRowAsItWas) {
  const FaultEnv::Fault faults[] = {FaultEnv::kFailWrite, FaultEnv::kShortWrite,
                                    FaultEnv::kFailSync};
  for (FaultEnv::Fault fault : faults) {
    for (int step : {1, 2}) {
      SCOPED_TRACE(std::to_string(fault) + " at step " + std::to_string(step));
      OpenCity city(City());
      ASSERT_FALSE(city.opening.failed());
      // Armed only after the table is open, so the fault falls into WriteRow and not into the
      // opening.
      city.faults.Arm(step, fault);
      EXPECT_EQ(Outcome::kEngineError,
                directory::WriteRow(*city.set, directory::kCityFields, 2, {"1", "2", "3", "4", "5"})
                    .cause);
      // Without this check the test could pass on an error that has nothing to do with the
      // injected fault.
      EXPECT_TRUE(city.faults.fired());
      city.faults.Disarm();
      directory::CloseTablePair(city.db, city.set);
      EXPECT_EQ(StoredRows(City()), CityFile(&city.mem));
    }
  }
}

// `rows` with telephone and name shifted `times` times by the scramble (negative: the other
// way), in the rows from `from` to before `to`.
Rows Shifted(Rows rows, int times, size_t from = 0, size_t to = 100) {
  // One step up undoes the scramble and one step down applies it, so Shifted(StoredRows(x), 1) is
  // x again. The default upper bound covers 100 rows, which is just enough for the largest table
  // here; a longer one needs its own bound.
  for (size_t r = from; r < rows.size() && r < to; ++r) {
    for (int f = 0; f < 2; ++f) {
      for (char& c : rows[r][f]) c = static_cast<char>(c + times * SCRAMBLE_SHIFT);
    }
  }
  return rows;
}

// Converts to plain and back and looks at the file after each step. The second result must equal
// the bytes the table began with, and the notes of the favourites table must come through both
// passes unchanged.
TEST(ConvertWholeTable, TurnsTelephoneAndNameOfEveryRowOfTheSet) {
  for (bool favorites : {false, true}) {
    SCOPED_TRACE(favorites ? "favourites" : "city");
    Rows plain = City();
    if (favorites) {
      for (auto& row : plain) row.push_back(Cp1251("друг"));
    }
    OpenCity table(plain, favorites);
    ASSERT_FALSE(table.opening.failed());
    const Rows stored = favorites ? StoredRows(plain) : StoredRows(City());
    // The file as another opening finds it; the table is opened again afterwards.
    auto file = [&] {
      // The pair has to be closed before the file is read, because the reading asks for exclusive
      // use. Opening it again into the same members lets the next conversion go on with table.set.
      directory::CloseTablePair(table.db, table.set);
      Rows rows = favorites ? FavoritesFile(&table.mem) : CityFile(&table.mem);
      EXPECT_TRUE(!directory::OpenTable(&table.faults, kFolder, table.table, &table.db, &table.set)
                       .failed());
      return rows;
    };

    EXPECT_FALSE(
        directory::ConvertWholeTable(*table.set, table.table.fields, UnscrambleField, Form::kPlain).failed());
    // A missing name stays missing.
    const Rows once = file();
    EXPECT_EQ(Shifted(stored, 1), once);
    // Row 1 has no name. Shifting its padding blanks would have turned the empty field into
    // visible characters.
    EXPECT_EQ("", once[1][1]);
    EXPECT_FALSE(
        directory::ConvertWholeTable(*table.set, table.table.fields, ScrambleField, Form::kStored).failed());
    EXPECT_EQ(stored, file());
  }
}

// The walk covers what the filter lets through, rows 0 and 4, and leaves the other three
// scrambled. A second pass over an empty set succeeds without writing; had it touched a row, that
// row would be shifted once too often.
TEST(ConvertWholeTable, OnlyTheRowsOfTheSetInItsOrder) {
  OpenCity city(City());
  ASSERT_FALSE(city.opening.failed());
  city.set->m_strFilter = "STREET LIKE '*" + Cp1251("ЛЕНИНА") + "*'";
  city.set->Requery();
  EXPECT_FALSE(
      directory::ConvertWholeTable(*city.set, directory::kCityFields, UnscrambleField, Form::kPlain).failed());
  city.set->m_strFilter = "HOUSE = 'none'";
  city.set->Requery();
  EXPECT_FALSE(
      directory::ConvertWholeTable(*city.set, directory::kCityFields, UnscrambleField, Form::kPlain).failed())
      << "an empty set writes nothing";
  directory::CloseTablePair(city.db, city.set);
  // The inner call shifts row 0 and the outer one row 4; the upper bounds 1 and 5 are not
  // included.
  const Rows want = Shifted(Shifted(StoredRows(City()), 1, 0, 1), 1, 4, 5);
  EXPECT_EQ(want, CityFile(&city.mem));
}

// Whatever moves the set between two rows (the list reading the cells it paints, as the
// window's progress step lets paints through) does not move the walk: every row is converted
// exactly once.
TEST(ConvertWholeTable, EveryRowExactlyOnceWhateverMovesTheSetMeanwhile) {
  // Telephones and names differ from row to row, so a row converted twice or left out shows up in
  // the comparison, and so does one written to the wrong place.
  Rows plain;
  for (int i = 0; i < 100; ++i) {
    plain.push_back({std::to_string(100000 + i), "N" + std::to_string(i), "S", "1", "2"});
  }
  struct Mover {
    const char* name;
    // The second argument is the number of rows finished so far, 1 after the first row, so the row
    // just done has index done - 1.
    std::function<void(CDaoRecordset&, int done)> move;
  } const movers[] = {
      {"cells of rows 0-9",
       [](CDaoRecordset& set, int) {
         std::string text;
         for (int item = 0; item < 10; ++item) {
           for (int column = 0; column < 5; ++column) {
             directory::ReadCell(set, directory::kCityFields, item, column, &text);
           }
         }
       }},
      {"the row just done, again",
       [](CDaoRecordset& set, int done) {
         std::string text;
         directory::ReadCell(set, directory::kCityFields, done - 1, 0, &text);
       }},
      {"the last row and past it",
       [](CDaoRecordset& set, int) {
         std::string text;
         // Row 99 is the last of the 100. Asking for 100 afterwards runs past the end, so the set
         // is left where it has no current row when the walk goes on.
         directory::ReadCell(set, directory::kCityFields, 99, 1, &text);
         directory::ReadCell(set, directory::kCityFields, 100, 1, &text);
       }},
      {"the first row", [](CDaoRecordset& set, int) { set.MoveFirst(); }},
  };
  for (const Mover& mover : movers) {
    SCOPED_TRACE(mover.name);
    // Each mover gets a fresh table, since the one before it was already converted.
    OpenCity city(plain);
    ASSERT_FALSE(city.opening.failed());
    std::vector<int> told;
    Outcome stop = directory::ConvertWholeTable(*city.set, directory::kCityFields, UnscrambleField, Form::kPlain,
                                                [&](int done) {
                                                  told.push_back(done);
                                                  mover.move(*city.set, done);
                                                });
    EXPECT_FALSE(stop.failed()) << stop.error;
    // One report per row, the last of them 100. Together with the file comparison this rules out
    // rows skipped and rows done twice.
    EXPECT_EQ(told.size(), plain.size());
    EXPECT_EQ(told.back(), 100);
    directory::CloseTablePair(city.db, city.set);
    EXPECT_EQ(Shifted(StoredRows(plain), 1), CityFile(&city.mem));
  }
}

// Blanks are a field's padding, not its value: a row write drops them from the plain texts, and
// a conversion that would leave a value ending in them drops them and goes on. A zero byte that
// a conversion would make still stops it, naming its row and field.
TEST(ConvertWholeTable, TrailingBlanksAreNoReasonToStop) {
  // Written through an edit before blanks were dropped: the stored form of "PETROV ".
  const std::string blankStored = Stored(" ");
  // These values are in stored form already, so they go to TableBytes as they are. A scrambled
  // blank is not a blank byte, so cutting the field's padding on reading does not remove it; it
  // becomes a blank only when the conversion turns it back.
  Rows stored = {{Stored("1"), Stored("A"), "", "", ""},
                 {Stored("2") + blankStored + blankStored, Stored("PETROV") + blankStored, "", "",
                  ""},
                 {Stored("3"), Stored("C"), "", "", ""}};
  MemEnv mem;
  mem.PutFile(kCityPath, TableBytes(tarvik::test::CityCols(), stored));
  std::unique_ptr<CDaoDatabase> db;
  std::unique_ptr<CDaoRecordset> set;
  ASSERT_FALSE(directory::OpenTable(&mem, kFolder, directory::kCityTable, &db, &set).failed());
  Outcome stop = directory::ConvertWholeTable(*set, directory::kCityFields, UnscrambleField, Form::kPlain);
  EXPECT_FALSE(stop.failed()) << "row " << stop.row << " field " << stop.field;
  directory::CloseTablePair(db, set);
  // The two blanks after 2 and the one after PETROV are gone, and the row behind them is converted
  // too, which shows that the walk did not end at row 1.
  const Rows want = {{"1", "A", "", "", ""}, {"2", "PETROV", "", "", ""}, {"3", "C", "", "", ""}};
  EXPECT_EQ(want, CityFile(&mem));
}

// Blanks must go before the scramble is applied. Scrambled first, they would be stored as other
// bytes that no longer count as padding. A text of one blank ends up as an empty field.
TEST(Rows, AWriteDropsTheTrailingBlanksOfEachText) {
  OpenCity city(City());
  ASSERT_FALSE(city.opening.failed());
  // The sixth text has no field in the city schema, and the row written has the five city values.
  const RowTexts texts = {"223 ", Cp1251("ПЕТРОВ  "), Cp1251("МИРА "), "7 ", " ", ""};
  // Checked as it is written: the blanks dropped first, nothing stops it.
  EXPECT_FALSE(directory::WriteRow(*city.set, directory::kCityFields, 0, texts).failed());
  directory::CloseTablePair(city.db, city.set);
  const Rows file = CityFile(&city.mem);
  EXPECT_EQ((std::vector<std::string>{Stored("223"), Stored(Cp1251("ПЕТРОВ")), Cp1251("МИРА"),
                                      "7", ""}),
            file[0]);
}

// A value the conversion would spoil stops it before its row, naming row and field: a plain
// byte equal to the shift scrambles to 0, which would end the stored text; a blank at the end of
// a scrambled text is no padding but the scrambled form of a letter, which the table would drop
// for good.
TEST(ConvertWholeTable, AValueItWouldSpoilStopsBeforeItsRow) {
  // The two bytes that scrambling spoils: one that becomes 0, and one that becomes 0x20, the
  // padding blank. The second does harm only as the last character, so the cases put it at the end
  // and the first in the middle.
  const std::string cut(1, static_cast<char>(SCRAMBLE_SHIFT));
  const std::string blankLetter(1, static_cast<char>(0x20 + SCRAMBLE_SHIFT));
  struct Case {
    int field;
    std::string value;
    Outcome::Cause cause;
  } cases[] = {{0, "9" + cut + "9", Outcome::kWouldCut},
               {1, "9" + cut + "9", Outcome::kWouldCut},
               {0, "9" + blankLetter, Outcome::kWouldLoseLast},
               {1, "PETROV" + blankLetter, Outcome::kWouldLoseLast}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    SCOPED_TRACE(c.cause);
    Rows plain = {{"1", "A", "", "", ""}, {"2", "B", "", "", ""}, {"3", "C", "", "", ""}};
    // The bad value stands in the middle row, so there is one row before it that must be converted
    // and one after it that must not be reached.
    plain[1][c.field] = c.value;
    // Stored as it would be after a decrypt: the scramble's input holds the byte.
    MemEnv mem;
    mem.PutFile(kCityPath, TableBytes(tarvik::test::CityCols(), plain));
    std::unique_ptr<CDaoDatabase> db;
    std::unique_ptr<CDaoRecordset> set;
    ASSERT_TRUE(!directory::OpenTable(&mem, kFolder, directory::kCityTable, &db, &set).failed());
    Outcome stop =
        directory::ConvertWholeTable(*set, directory::kCityFields, ScrambleField, Form::kStored);
    EXPECT_EQ(c.cause, stop.cause);
    EXPECT_EQ(1, stop.row);
    EXPECT_EQ(c.field, stop.field);
    directory::CloseTablePair(db, set);
    // Row 0 stays scrambled, so a stop does not undo the work done before it. Row 1 is untouched
    // as a whole: when its name is at fault, its telephone is still plain too, so both values must
    // be checked before either is written.
    EXPECT_EQ(Shifted(plain, -1, 0, 1), CityFile(&mem));
  }
}

// The rows before the failing one stay converted, and the failing row must keep its old bytes even
// when its write went through and only the flush failed. With failing row 0 the file is unchanged;
// with row 4 the first four rows are converted.
TEST(ConvertWholeTable, AFileFaultStopsAtItsRowAndKeepsTheEarlierOnes) {
  const FaultEnv::Fault faults[] = {FaultEnv::kFailWrite, FaultEnv::kShortWrite,
                                    FaultEnv::kFailSync};
  for (FaultEnv::Fault fault : faults) {
    // Each committed row is one write of the table and its flush; rows 0..4.
    for (int failing : {0, 2, 4}) {
      for (FaultEnv::Step kind : {FaultEnv::kWriteStep, FaultEnv::kSyncStep}) {
        SCOPED_TRACE(std::to_string(fault) + " row " + std::to_string(failing) + " step kind " +
                     std::to_string(kind));
        OpenCity city(City());
        ASSERT_FALSE(city.opening.failed());
        int seen = 0;
        city.faults.ArmWhen(
            [&](const FaultEnv::StepRecord& r) {
              // The header's date and count are written once, apart from the rows.
              bool row = r.kind == kind && r.path == kCityPath &&
                         (kind != FaultEnv::kWriteStep || r.bytes > 7);
              // The counter goes up only for steps that belong to a row, because && stops before
              // it for all others. It equals the wanted row once, so the fault fires a single
              // time: for failing 2, at the third matching step.
              return row && seen++ == failing;
            },
            fault);
        Outcome stop =
            directory::ConvertWholeTable(*city.set, directory::kCityFields, UnscrambleField, Form::kPlain);
        EXPECT_TRUE(city.faults.fired());
        EXPECT_EQ(Outcome::kEngineError, stop.cause);
        EXPECT_EQ(failing, stop.row);
        EXPECT_FALSE(stop.error.empty());
        // Disarmed before closing, so no step taken while the pair is closed can run into the
        // fault.
        city.faults.Disarm();
        directory::CloseTablePair(city.db, city.set);
        EXPECT_EQ(Shifted(StoredRows(City()), 1, 0, failing), CityFile(&city.mem));
      }
    }
  }
}

// A schema with a sixth field of both kinds' sort: the five, then a district, searched in
// capitals, listed, not scrambled. Every operation over a schema carries it with no more said.
constexpr directory::Field kSixFields[] = {
    directory::kDirectoryFields[0],
    directory::kDirectoryFields[1],
    directory::kDirectoryFields[2],
    directory::kDirectoryFields[3],
    directory::kDirectoryFields[4],
    {"district", "district", "district", 80, true, false, true, true, 0, 0, 0},
};
// The count has to match the length of the array, since the schema carries just a pointer and a
// number.
constexpr directory::Schema kSix = {kSixFields, 6};
// Uses the city table's file name and query with the six-field schema, so the file put at
// kCityPath is the one OpenTable finds.
const directory::TableInfo kSixTable = {"phones.dbf", "PhonesPath", "SELECT * FROM PHONES", kSix,
                                        6};

// Takes the extra field through search, list, sort, read, write and add in one run on one set, so
// each part starts from the filter and sort left by the part before it.
TEST(SixthField, IsSearchedListedSortedReadAndWritten) {
  std::vector<Col> cols = tarvik::test::CityCols();
  cols.push_back({"DISTRICT", 20});
  Rows plain = City();
  // Rows 0 and 2 hold the searched word in different letter case, one of them with a second word,
  // so the search must find two rows.
  const char* districts[] = {"Center", "North", "center west", "South", "North"};
  for (size_t r = 0; r < plain.size(); ++r) plain[r].push_back(districts[r]);
  MemEnv mem;
  mem.PutFile(kCityPath, TableBytes(cols, StoredRows(plain)));
  std::unique_ptr<CDaoDatabase> db;
  std::unique_ptr<CDaoRecordset> set;
  ASSERT_FALSE(directory::OpenTable(&mem, kFolder, kSixTable, &db, &set).failed());

  // The search: a term for the district, in capitals, any letter case matching.
  directory::SearchTexts remembered;
  const std::string filter =
      directory::BuildSearchFilter(kSix, {"", "", "", "", "", "center"}, &remembered);
  EXPECT_EQ("DISTRICT LIKE " + directory::CaseBlindContainsLiteral("CENTER", false), filter);
  EXPECT_EQ("CENTER", remembered[5]);
  set->m_strFilter = filter;
  set->Requery();
  EXPECT_EQ(2, directory::CountRows(*set));

  // The list: its column shows the field, and sorts by it.
  std::string cell;
  // Item numbers count the rows of the filtered set: item 1 is the second match, which is row 2 of
  // the table.
  ASSERT_TRUE(directory::ReadCell(*set, kSix, 1, 5, &cell));
  EXPECT_EQ("center west", cell);
  set->m_strFilter.clear();
  ASSERT_TRUE(directory::SortByColumn(*set, kSix, 5));
  EXPECT_EQ(5, directory::SortedColumn(*set, kSix));
  ASSERT_TRUE(directory::ReadCell(*set, kSix, 0, 5, &cell));
  // Sorted by bytes, capitals come before small letters, so Center is first and center west last.
  // Item 0 is therefore row 0 of the table, which the read and the write below depend on.
  EXPECT_EQ("Center", cell);

  // The row read and written, and a row added, with the field.
  RowTexts texts;
  ASSERT_FALSE(directory::ReadRow(*set, kSix, 0, &texts).failed());
  ASSERT_EQ(6u, texts.size());
  EXPECT_EQ(plain[0], texts);
  texts[5] = "East";
  EXPECT_FALSE(directory::WriteRow(*set, kSix, 0, texts).failed());
  EXPECT_FALSE(directory::AddRow(*set, kSix, {"1", "N", "S", "H", "R", "West"}).failed());
  // Closed before the check, which opens the same folder for exclusive use.
  directory::CloseTablePair(db, set);

  CDaoDatabase check(&mem);
  check.Open(kFolder, true, false, "FoxPro 2.6;");
  CDaoRecordset rows(&check);
  rows.Open(dbOpenDynaset, "SELECT * FROM PHONES");
  std::vector<std::string> stored;
  // The new recordset has no sort, so the rows come in table order: East has replaced Center in
  // the first place, and the added West stands at the end.
  for (rows.MoveFirst(); !rows.IsEOF(); rows.MoveNext()) {
    stored.push_back(rows.GetFieldValue("district").text);
  }
  EXPECT_EQ((std::vector<std::string>{"East", "North", "center west", "South", "North", "West"}),
            stored);
}

// DirectoryTable: one open table, its engine objects, filter, sort and transactions inside,
// every operation answering with an Outcome.

// A table of City() (or the favourites with notes) in a memory folder, opened through a fault
// layer by a DirectoryTable.
struct OpenTableOf {
  explicit OpenTableOf(const Rows& plain, bool favorites = false)
      : faults(&mem), table(favorites ? directory::kFavoritesTable : directory::kCityTable) {
    PutTable(&mem, plain, favorites);
    opening = table.Open(&faults, kFolder);
  }

  // Column `column` of every row, as the list shows it.
  std::vector<std::string> Shown(int column) {
    std::vector<std::string> texts;
    std::string text;
    bool shown = true;
    for (int item = 0; shown; ++item) {
      EXPECT_FALSE(table.ReadCell(item, column, &text, &shown).failed());
      if (shown) texts.push_back(text);
    }
    return texts;
  }

  MemEnv mem;
  FaultEnv faults;
  directory::DirectoryTable table;
  Outcome opening;
};

int Rows_(const directory::DirectoryTable& table) {
  int rows = -1;
  EXPECT_FALSE(table.Count(&rows).failed());
  return rows;
}

// Every operation of a table that is not open (never opened, failed to open, closed) gives
// kNotOpen, hands out nothing and touches no file.
TEST(DirectoryTable, NotOpenEveryOperationSaysSoAndDoesNothing) {
  struct Case {
    const char* what;
    std::function<void(OpenTableOf&)> make;
  } const cases[] = {
      {"never opened", [](OpenTableOf& t) { t.table.Close(); }},
      {"closed after an open", [](OpenTableOf&) {}},
      {"its open failed", [](OpenTableOf& t) {
         t.table.Close();
         EXPECT_EQ(Outcome::kEngineError, t.table.Open(&t.faults, "/elsewhere").cause);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OpenTableOf t(City());
    ASSERT_FALSE(t.opening.failed());
    if (std::string(c.what) == "closed after an open") t.table.Close();
    c.make(t);
    ASSERT_FALSE(t.table.IsOpen());
    std::string before;
    ASSERT_TRUE(t.mem.GetFile(kCityPath, &before));
    const int steps = t.faults.steps();

    int rows = 7, row = 7, width = 7;
    bool flag = true;
    std::string text = "old";
    RowTexts texts = {"old"};
    directory::SearchTexts remembered = {"", "", "kept", "", ""};
    DirectoryRecord record{};
    const std::vector<std::pair<const char*, Outcome>> outcomes = {
        {"count", t.table.Count(&rows)},
        {"search", t.table.Search({"", "", "a", "", ""}, &remembered)},
        {"sort", t.table.SortByColumn(2, &flag)},
        {"find", t.table.FindRow(0, "1", &row)},
        {"width", t.table.FieldWidth(0, &width)},
        {"cell", t.table.ReadCell(0, 0, &text, &flag)},
        {"reach", t.table.ReachRow(0)},
        {"read", t.table.ReadRow(0, &texts)},
        {"write", t.table.WriteRow(0, City()[0])},
        {"add", t.table.AddRow(City()[0])},
        {"record", t.table.ReadRecord(0, &record)},
        {"add record", t.table.AddRecord(record)},
        {"delete", t.table.DeleteRow(0)},
        {"convert", t.table.ConvertWholeTable(UnscrambleField, Form::kPlain)},
    };
    for (const auto& o : outcomes) EXPECT_EQ(Outcome::kNotOpen, o.second.cause) << o.first;
    EXPECT_EQ(0, rows);
    EXPECT_EQ(-1, row);
    EXPECT_EQ(0, width);
    EXPECT_FALSE(flag);
    EXPECT_EQ("", text);
    EXPECT_EQ(RowTexts(5), texts);
    EXPECT_EQ((directory::SearchTexts{"", "", "kept", "", ""}), remembered);
    EXPECT_EQ(-1, t.table.SortedColumn());
    EXPECT_EQ("", t.table.Filter());
    std::string after;
    ASSERT_TRUE(t.mem.GetFile(kCityPath, &after));
    EXPECT_EQ(before, after);
    EXPECT_EQ(steps, t.faults.steps()) << "no file was written";
  }
}

// A search sets the filter and gives the remembered texts; one the engine refuses (a sort on a
// field the table lacks) leaves the table as the last search left it: its rows, the filter (its
// own and the set's) and the texts.
TEST(DirectoryTable, AFailedSearchKeepsTheLastSearchsRows) {
  OpenTableOf t(City());
  ASSERT_FALSE(t.opening.failed());
  directory::SearchTexts remembered(5);
  ASSERT_FALSE(t.table.Search({"", "", Cp1251("ленина"), "", ""}, &remembered).failed());
  const std::string filter = t.table.Filter();
  EXPECT_EQ("STREET LIKE " + directory::CaseBlindContainsLiteral(Cp1251("ЛЕНИНА"), false),
            filter);
  EXPECT_EQ(filter, t.table.ResultSet()->m_strFilter);
  EXPECT_EQ(Cp1251("ЛЕНИНА"), remembered[2]);
  ASSERT_EQ(2, Rows_(t.table));
  const std::vector<std::string> phones = t.Shown(0);
  EXPECT_EQ((std::vector<std::string>{"2345671", "999990"}), phones);

  t.table.ResultSet()->m_strSort = "[nosuch]";
  directory::SearchTexts again = remembered;
  const Outcome failed = t.table.Search({"7", "", "", "", ""}, &again);
  EXPECT_EQ(Outcome::kEngineError, failed.cause);
  EXPECT_FALSE(failed.error.empty());
  EXPECT_EQ(filter, t.table.Filter());
  EXPECT_EQ(filter, t.table.ResultSet()->m_strFilter);
  EXPECT_EQ(remembered, again);
  EXPECT_EQ(2, Rows_(t.table));
  EXPECT_EQ(phones, t.Shown(0));

  // A sort replaces the bad one and sorts those rows.
  bool sorted = false;
  ASSERT_FALSE(t.table.SortByColumn(0, &sorted).failed());
  EXPECT_EQ(phones, t.Shown(0));
  EXPECT_EQ(filter, t.table.Filter());
}

// A column click sorts the rows of the last search by its field's stored bytes and the sort
// stays for later searches; a column that shows no field sorts nothing.
TEST(DirectoryTable, ASortKeepsTheSearchAndStaysForTheNext) {
  OpenTableOf t(City(), true);
  ASSERT_FALSE(t.opening.failed());
  directory::SearchTexts remembered(6);
  ASSERT_FALSE(t.table.Search({"", "", "", "", "2"}, &remembered).failed());
  ASSERT_EQ(2, Rows_(t.table));
  EXPECT_EQ(-1, t.table.SortedColumn());
  bool sorted = false;
  ASSERT_FALSE(t.table.SortByColumn(0, &sorted).failed());
  EXPECT_TRUE(sorted);
  EXPECT_EQ(0, t.table.SortedColumn());
  EXPECT_EQ((std::vector<std::string>{"251100", "999990"}), t.Shown(0));
  ASSERT_FALSE(t.table.SortByColumn(2, &sorted).failed());
  EXPECT_EQ((std::vector<std::string>{"O'HARA", Cp1251("ЛЕНИНА")}), t.Shown(2));

  ASSERT_FALSE(t.table.SortByColumn(5, &sorted).failed());
  EXPECT_FALSE(sorted) << "the notes sort nothing";
  EXPECT_EQ(2, t.table.SortedColumn());

  ASSERT_FALSE(t.table.Search({"", "", "", "", ""}, &remembered).failed());
  EXPECT_EQ(2, t.table.SortedColumn());
  EXPECT_EQ((std::vector<std::string>{"A*B", "O'HARA", Cp1251("ЛЕНИНА"), Cp1251("ЛЕНИНА"),
                                      Cp1251("МИРА")}),
            t.Shown(2));
  int row = -1;
  ASSERT_FALSE(t.table.FindRow(0, Cp1251("ле"), &row).failed());
  EXPECT_EQ(2, row) << "the type-ahead finds the first street beginning so";
}

// The conversion runs in one transaction: a row that stops it (a file fault while writing it, a
// value it would spoil) or a commit that fails rolls the whole table back, the rows written
// before it included, and leaves no journal; one that goes through commits every row.
TEST(DirectoryTable, TheConversionIsAllRowsOrNone) {
  const std::string cut(1, static_cast<char>(SCRAMBLE_SHIFT));
  struct Case {
    const char* what;
    int spoiledRow;  // a telephone that would scramble to a zero byte there; -1: none
    int failingRow;  // the row whose table write fails; -1: none
    bool commitFails;
    Outcome::Cause cause;
    int row;  // where it stops
  } const cases[] = {
      {"every row", -1, -1, false, Outcome::kDone, -1},
      {"a write fails at the first row", -1, 0, false, Outcome::kEngineError, 0},
      {"a write fails at the fourth row", -1, 3, false, Outcome::kEngineError, 3},
      {"a write fails at the last row", -1, 4, false, Outcome::kEngineError, 4},
      {"a value it would spoil at the third row", 2, -1, false, Outcome::kWouldCut, 2},
      {"the commit fails", -1, -1, true, Outcome::kEngineError, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rows plain = City();
    if (c.spoiledRow >= 0) plain[c.spoiledRow][0] = "9" + cut + "9";
    // Turned to stored form, the spoiled value would hold a zero byte: stored as plain.
    MemEnv mem;
    FaultEnv faults(&mem);
    const std::string original = TableBytes(tarvik::test::CityCols(), plain);
    mem.PutFile(kCityPath, original);
    directory::DirectoryTable table(directory::kCityTable);
    ASSERT_FALSE(table.Open(&faults, kFolder).failed());
    int written = 0;
    if (c.failingRow >= 0) {
      faults.ArmWhen(
          [&](const FaultEnv::StepRecord& r) {
            // The header's date and count are written apart from the rows.
            const bool row = r.kind == FaultEnv::kWriteStep && r.path == kCityPath && r.bytes > 7;
            return row && written++ == c.failingRow;
          },
          FaultEnv::kFailWrite);
    } else if (c.commitFails) {
      faults.ArmWhen(
          [](const FaultEnv::StepRecord& r) {
            return r.kind == FaultEnv::kSyncStep && r.path == kCityPath;
          },
          FaultEnv::kFailSync);
    }
    std::vector<int> done;
    const Outcome outcome = table.ConvertWholeTable(ScrambleField, Form::kStored,
                                                    [&](int rows) { done.push_back(rows); });
    EXPECT_EQ(c.cause, outcome.cause) << outcome.error;
    EXPECT_EQ(c.row, outcome.row);
    EXPECT_EQ(c.failingRow >= 0 || c.commitFails, faults.fired());
    const int stoppedAt = c.row >= 0 ? c.row : static_cast<int>(plain.size());
    EXPECT_EQ(static_cast<size_t>(stoppedAt), done.size()) << "told after each row converted";
    faults.Disarm();
    table.Close();

    std::vector<std::string> files;
    ASSERT_TRUE(mem.ListFiles(kFolder, &files).ok());
    EXPECT_EQ(std::vector<std::string>{"phones.dbf"}, files) << "no journal is left";
    if (outcome.failed()) {
      std::string bytes;
      ASSERT_TRUE(mem.GetFile(kCityPath, &bytes));
      EXPECT_EQ(original, bytes) << "rolled back whole, the rows before the stop included";
    } else {
      EXPECT_EQ(Shifted(plain, -1), CityFile(&mem));
    }
  }
}

}  // namespace
