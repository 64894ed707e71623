// The DAO-style facade: opening, positioning, values, edits and errors.

#include <functional>
#include <set>

#include <gtest/gtest.h>

#include "engine/dao.h"
#include "engine/testing/mem_env.h"
#include "tests/engine/test_util.h"

namespace tarvik {
namespace {

using test::Cp1251;

// Runs the recordset facade against small tables kept in memory and checks rows, values, texts and
// error codes. The fixture puts one table in a memory environment, opens a database on its folder
// and a recordset on the database, so a test starts with the set open. Most fixture tests move to
// a row first, act on it, then read the row order back, which shows whether a change shows at once
// or waits for a requery. Expected errors go through a helper that turns the exception into a code
// and keeps its text. The tests outside the fixture build their own environments, because opening
// itself is what they check.
class RecordsetTest : public ::testing::Test {
 protected:
  // Of the four rows one is marked deleted, so the set should hold three. Row 333333 has a blank
  // last column and row 444444 a blank second one; the null tests rely on these.
  void SetUp() override {
    env_.PutFile(
        "/city/phones.dbf",
        test::TableBytes(test::CityCols(), {{"111111", "A", "LENINA", "1", "1"},
                                            {"*deleted*", "222222", "B", "LENINA", "2", "2"},
                                            {"333333", "C", "MIRA", "3", ""},
                                            {"444444", "", "LENINA", "4", "4"}}));
    // The second argument asks for exclusive use and the third for read-only; the read-only test
    // passes true for both.
    db_.Open("/city", true, false, "FoxPro 2.6;");
    set_.Open(dbOpenDynaset, "SELECT * FROM PHONES");
  }

  // Joins the phones of all rows in set order, each followed by a semicolon. It moves the set and
  // leaves it at EOF, so a test that needs a current row afterwards must position again. The count
  // is tested first because MoveFirst throws on an empty set.
  std::string Phones() {
    std::string out;
    if (set_.GetRecordCount() == 0) return out;
    for (set_.MoveFirst(); !set_.IsEOF(); set_.MoveNext())
      out += set_.GetFieldValue("phones").text + ";";
    return out;
  }

  // Gives the error code fn threw, or 0 when it threw nothing. Another kind of exception passes
  // through and fails the test.
  long Code(const std::function<void()>& fn) {
    try {
      fn();
    } catch (const CDaoException& e) {
      // The standard what() and the DAO description must carry the same text.
      EXPECT_EQ(std::string(e.what()), e.m_strDescription);
      last_text_ = e.m_strDescription;
      return e.m_scode;
    }
    return 0;
  }

  // The order of these members matters: the database points to the environment and the set to the
  // database, so each is built after what it uses and destroyed before it.
  MemEnv env_;
  CDaoDatabase db_{&env_};
  CDaoRecordset set_{&db_};
  // The text of the last error Code() caught; a call that succeeds leaves the older text here.
  std::string last_text_;
};

TEST_F(RecordsetTest, HoldsEveryLiveRowInTableOrder) {
  EXPECT_TRUE(db_.IsOpen());
  EXPECT_TRUE(set_.IsOpen());
  EXPECT_EQ(set_.GetRecordCount(), 3);
  EXPECT_EQ(Phones(), "111111;333333;444444;");
}

TEST_F(RecordsetTest, ValuesAreTextWithoutTrailingBlanksAndBlankIsNull) {
  set_.MoveFirst();
  // Move counts from the current row, so one step from the first live row skips the deleted 222222
  // and lands on 333333.
  set_.Move(1);
  COleVariant room = set_.GetFieldValue("room");
  EXPECT_EQ(room.vt, COleVariant::VT_NULL);
  EXPECT_FALSE(room.HasValue());
  COleVariant street = set_.GetFieldValue("STREET");
  EXPECT_EQ(street.vt, COleVariant::VT_TEXT);
  EXPECT_EQ(street.text, "MIRA");
  EXPECT_EQ(set_.GetFieldValue("Street").text, "MIRA");
  // A missing field is named with the file that lacks it, for reading and for writing.
  const std::string missing = Cp1251("Поле 'nosuch' не найдено в таблице '/city/phones.dbf'.");
  EXPECT_EQ(Code([&] { set_.GetFieldValue("nosuch"); }), dao_error::kItemNotFound);
  EXPECT_EQ(last_text_, missing);
  // Without Edit the write would fail with kUpdateWithoutEdit, and the missing field would not be
  // what is tested.
  set_.Edit();
  EXPECT_EQ(Code([&] { set_.SetFieldValue("nosuch", "x"); }), dao_error::kItemNotFound);
  EXPECT_EQ(last_text_, missing);
}

TEST_F(RecordsetTest, PositioningFollowsTheRowNumbers) {
  for (long n = 0; n < 3; ++n) {
    set_.MoveFirst();
    set_.Move(n);
    // The deleted row takes no number: n of 0, 1 and 2 gives houses 1, 3 and 4.
    EXPECT_EQ(set_.GetFieldValue("house").text, std::to_string(n == 0 ? 1 : n + 2));
  }
  set_.MoveFirst();
  // Three rows are numbered 0 to 2, so 3 is the first position past the end. A step beyond either
  // end sets only that end's flag, and a huge step stops at EOF just the same.
  set_.Move(3);
  EXPECT_TRUE(set_.IsEOF());
  EXPECT_FALSE(set_.IsBOF());
  set_.MoveFirst();
  set_.Move(-1);
  EXPECT_TRUE(set_.IsBOF());
  EXPECT_FALSE(set_.IsEOF());
  set_.MoveFirst();
  set_.Move(1000000);
  EXPECT_TRUE(set_.IsEOF());
}

TEST_F(RecordsetTest, NoCurrentRowIsAnErrorThatChangesNothing) {
  set_.MoveFirst();
  set_.Move(5);
  // At EOF even a step back is refused, and SetFieldValue reports the missing row rather than the
  // missing Edit.
  const std::function<void()> ops[] = {
      [&] { set_.MoveNext(); },
      [&] { set_.Move(1); },
      [&] { set_.Move(-1); },
      [&] { set_.GetFieldValue("phones"); },
      [&] { set_.SetFieldValue("phones", "x"); },
      [&] { set_.Edit(); },
      [&] { set_.Delete(); },
  };
  std::string before;
  env_.GetFile("/city/phones.dbf", &before);
  for (const auto& op : ops) {
    EXPECT_EQ(Code(op), dao_error::kNoCurrentRecord);
    EXPECT_EQ(last_text_, Cp1251("Нет текущей записи."));
    // The position must stay put, since the next operation in the list relies on starting from EOF
    // too.
    EXPECT_TRUE(set_.IsEOF());
  }
  std::string after;
  env_.GetFile("/city/phones.dbf", &after);
  // Comparing the whole file also catches a change that the set itself would not show.
  EXPECT_EQ(before, after);
  EXPECT_EQ(set_.GetRecordCount(), 3);
}

TEST_F(RecordsetTest, EmptySetHasNoFirstRow) {
  set_.m_strFilter = "street = 'NONE'";
  set_.Requery();
  EXPECT_EQ(set_.GetRecordCount(), 0);
  EXPECT_TRUE(set_.IsEOF());
  // An empty set is at both ends at once, unlike a set with rows that was moved past one of them.
  EXPECT_TRUE(set_.IsBOF());
  EXPECT_EQ(Code([&] { set_.MoveFirst(); }), dao_error::kNoCurrentRecord);
}

TEST_F(RecordsetTest, FilterAndSortTakeEffectAtRequery) {
  set_.m_strFilter = "STREET LIKE '*LEN*'";
  // The new filter is only text until Requery, so the old rows are still there.
  EXPECT_EQ(Phones(), "111111;333333;444444;");
  set_.Requery();
  EXPECT_EQ(Phones(), "111111;444444;");
  set_.m_strSort = "[house] DESC";
  set_.Requery();
  EXPECT_EQ(Phones(), "444444;111111;");
  set_.m_strFilter = "";
  set_.m_strSort = "[users]";  // Null first
  set_.Requery();
  // The users are blank for 444444, A for 111111 and C for 333333.
  EXPECT_EQ(Phones(), "444444;111111;333333;");
}

TEST_F(RecordsetTest, BadFilterOrSortKeepsThePreviousRows) {
  set_.m_strFilter = "street LIKE 'LENINA'";
  set_.Requery();
  set_.m_strFilter = "street LIKE '[x'";
  EXPECT_EQ(Code([&] { set_.Requery(); }), dao_error::kSyntaxInQuery);
  // Clears the bad filter so that the next failures can come only from the sort.
  set_.m_strFilter = "";
  set_.m_strSort = "street,";
  EXPECT_EQ(Code([&] { set_.Requery(); }), dao_error::kBadSort);
  set_.m_strSort = "[nosuch]";
  EXPECT_EQ(Code([&] { set_.Requery(); }), dao_error::kBadSort);
  EXPECT_NE(last_text_.find("nosuch"), std::string::npos);
  // Two rows are those of the LENINA filter, the last requery that succeeded; the filter now set
  // is empty and would give three.
  EXPECT_EQ(set_.GetRecordCount(), 2);
}

TEST_F(RecordsetTest, EditKeepsTheRowInPlace) {
  set_.m_strSort = "street";
  set_.Requery();
  set_.MoveFirst();
  set_.Edit();
  set_.SetFieldValue("street", "ZZZ");
  EXPECT_EQ(set_.GetFieldValue("street").text, "ZZZ");  // the pending value
  set_.Update();
  EXPECT_EQ(set_.GetFieldValue("street").text, "ZZZ");
  // 111111 stays first although ZZZ now sorts last; only the requery below moves it behind LENINA
  // and MIRA.
  EXPECT_EQ(Phones(), "111111;444444;333333;");
  set_.Requery();
  EXPECT_EQ(Phones(), "444444;333333;111111;");
}

TEST_F(RecordsetTest, AddNewJoinsTheEndWhateverTheFilter) {
  set_.m_strFilter = "street = 'MIRA'";
  set_.m_strSort = "phones DESC";
  set_.Requery();
  set_.AddNew();
  set_.SetFieldValue("phones", "000000");
  set_.SetFieldValue("street", "OTHER");
  set_.Update();
  // The new row matches neither the filter nor the descending order, yet stands last until the
  // requery drops it.
  EXPECT_EQ(Phones(), "333333;000000;");
  set_.Requery();
  EXPECT_EQ(Phones(), "333333;");
  set_.m_strFilter = "";
  set_.Requery();
  // The sort is still phones DESC, which puts 000000 at number 3, where the check below reads it.
  EXPECT_EQ(Phones(), "444444;333333;111111;000000;");
  // The new row has blanks where nothing was set.
  set_.MoveFirst();
  set_.Move(3);
  EXPECT_EQ(set_.GetFieldValue("users").vt, COleVariant::VT_NULL);
}

TEST_F(RecordsetTest, DeleteRemovesTheRowAndTheNextMoveGoesOn) {
  set_.MoveFirst();
  set_.Move(1);
  set_.Delete();
  // The position stays on the gap the deleted row left: reading fails, but MoveNext goes on to
  // 444444, where at EOF it would throw.
  EXPECT_EQ(Code([&] { set_.GetFieldValue("phones"); }), dao_error::kNoCurrentRecord);
  EXPECT_EQ(set_.GetRecordCount(), 2);
  set_.MoveNext();
  EXPECT_EQ(set_.GetFieldValue("phones").text, "444444");
  EXPECT_EQ(Phones(), "111111;444444;");
  set_.Requery();
  EXPECT_EQ(Phones(), "111111;444444;");
  set_.MoveFirst();
  set_.Delete();
  set_.MoveFirst();
  set_.Delete();
  EXPECT_EQ(set_.GetRecordCount(), 0);
}

TEST_F(RecordsetTest, TooLongTextIsRefusedNamingTheFieldAndNothingIsWritten) {
  set_.MoveFirst();
  set_.Edit();
  set_.SetFieldValue("street", "NEW");
  // Nine characters do not fit the width of eight. The refusal ends the whole edit, so Update has
  // nothing to write and the street set before it is dropped as well.
  EXPECT_EQ(Code([&] { set_.SetFieldValue("phones", "123456789"); }), dao_error::kFieldTooSmall);
  EXPECT_NE(last_text_.find("PHONES"), std::string::npos);
  EXPECT_EQ(Code([&] { set_.Update(); }), dao_error::kUpdateWithoutEdit);
  EXPECT_EQ(set_.GetFieldValue("street").text, "LENINA");
  set_.Edit();
  set_.SetFieldValue("phones", "12345678");  // exactly the width
  set_.SetFieldValue("users", "");           // empty text stores blanks
  set_.Update();
  EXPECT_EQ(set_.GetFieldValue("phones").text, "12345678");
  EXPECT_EQ(set_.GetFieldValue("users").vt, COleVariant::VT_NULL);
}

TEST_F(RecordsetTest, SetFieldValueStopsAtTheTerminator) {
  set_.MoveFirst();
  set_.Edit();
  // The 3 lies after the first zero byte, so it must not reach the table.
  const char value[] = {'1', '2', '\0', '3', '\0'};
  set_.SetFieldValue("phones", value);
  set_.Update();
  EXPECT_EQ(set_.GetFieldValue("phones").text, "12");
}

TEST_F(RecordsetTest, MovingAbandonsAPendingEdit) {
  set_.MoveFirst();
  set_.Edit();
  set_.SetFieldValue("street", "GONE");
  set_.MoveNext();
  EXPECT_EQ(Code([&] { set_.Update(); }), dao_error::kUpdateWithoutEdit);
  set_.MoveFirst();
  EXPECT_EQ(set_.GetFieldValue("street").text, "LENINA");
  // The move back did not revive the edit, so setting a value needs a new Edit.
  EXPECT_EQ(Code([&] { set_.SetFieldValue("street", "X"); }), dao_error::kUpdateWithoutEdit);
}

TEST_F(RecordsetTest, CloseOrderOfTheProgramWorks) {
  // Closing the database first closes its set too; the set's own Close afterwards must then pass
  // without an error.
  db_.Close();
  EXPECT_FALSE(db_.IsOpen());
  EXPECT_FALSE(set_.IsOpen());
  set_.Close();
  EXPECT_EQ(Code([&] { set_.GetRecordCount(); }), dao_error::kNotOpen);
  // The file is free again.
  CDaoDatabase other(&env_);
  other.Open("/city", true, false, "FoxPro 2.6;");
  CDaoRecordset again(&other);
  // Lower case, brackets and a closing semicolon are accepted in the query.
  again.Open(dbOpenDynaset, "select * from [phones];");
  EXPECT_EQ(again.GetRecordCount(), 3);
}

TEST(RecordsetOpenTest, EachFailureHasItsOwnText) {
  MemEnv env;
  env.CreateDir("/empty");
  // The mixed case of this name lets the queries for PHONES and phones show that case does not
  // matter.
  env.PutFile("/db/Phones.DBF", test::TableBytes(test::CityCols(), {}));
  env.PutFile("/db/notes.txt", "x");
  env.PutFile("/bad/phones.dbf", "not a table at all, just some text long enough");
  const struct {
    const char* folder;
    const char* connect;
    const char* sql;
    long code;
  } cases[] = {
      {"", "FoxPro 2.6;", "SELECT * FROM PHONES", dao_error::kPathNotValid},
      {"/missing", "FoxPro 2.6;", "SELECT * FROM PHONES", dao_error::kPathNotValid},
      {"/empty", "FoxPro 2.6;", "SELECT * FROM PHONES", dao_error::kPathNotValid},
      {"/db", "Excel 8.0;", "SELECT * FROM PHONES", dao_error::kNoInstallableIsam},
      {"/db", "FoxPro 2.6;", "SELECT * FROM USERS", dao_error::kTableNotFound},
      {"/db", "FoxPro 2.6;", "SELECT name FROM PHONES", dao_error::kBadSql},
      {"/db", "FoxPro 2.6;", "DELETE FROM PHONES", dao_error::kBadSql},
      {"/bad", "FoxPro 2.6;", "SELECT * FROM PHONES", dao_error::kCorrupt},
      {"/db", "FoxPro 2.6;", "SELECT * FROM phones", 0},
      {"/db/", "", "SELECT * FROM PHONES", 0},
  };
  // Collects the texts of all failures. Codes may repeat, as kPathNotValid does three times, but a
  // text that was already seen fails the test.
  std::set<std::string> texts;
  for (const auto& c : cases) {
    long code = 0;
    try {
      // The database and the set live inside the try, so each case closes both before the next one
      // opens the same folder.
      CDaoDatabase db(&env);
      db.Open(c.folder, true, false, c.connect);
      CDaoRecordset set(&db);
      set.Open(dbOpenDynaset, c.sql);
    } catch (const CDaoException& e) {
      code = e.m_scode;
      EXPECT_FALSE(e.m_strDescription.empty());
      EXPECT_TRUE(texts.insert(e.m_strDescription).second) << "a text of its own: " << c.folder;
    }
    EXPECT_EQ(code, c.code) << c.folder << " " << c.connect << " " << c.sql;
  }
}

TEST(RecordsetOpenTest, TwoHoldersOfOneTable) {
  MemEnv env;
  env.PutFile("/db/phones.dbf", test::TableBytes(test::CityCols(), {{"1"}}));
  env.PutFile("/db/users.dbf", test::TableBytes(test::CityCols(), {{"2"}}));
  CDaoDatabase first(&env), second(&env);
  first.Open("/db", true, false, "FoxPro 2.6;");
  // Both exclusive opens of the folder succeed; the conflict arises per table, when a recordset
  // opens it.
  second.Open("/db", true, false, "FoxPro 2.6;");
  CDaoRecordset a(&first), b(&second), c(&second);
  a.Open(dbOpenDynaset, "SELECT * FROM PHONES");
  try {
    b.Open(dbOpenDynaset, "SELECT * FROM PHONES");
    ADD_FAILURE() << "a second holder opened the table";
  } catch (const CDaoException& e) {
    EXPECT_EQ(e.m_scode, dao_error::kFileInUse);
  }
  EXPECT_FALSE(b.IsOpen());
  c.Open(dbOpenDynaset, "SELECT * FROM USERS");  // another table of the folder is free
  a.Close();
  // The set whose open failed can be used again once the first holder has closed.
  b.Open(dbOpenDynaset, "SELECT * FROM PHONES");
  EXPECT_EQ(b.GetRecordCount(), 1);
}

TEST(RecordsetOpenTest, ReadOnlyRefusesWrites) {
  MemEnv env;
  env.PutFile("/db/phones.dbf", test::TableBytes(test::CityCols(), {{"1"}}));
  CDaoDatabase db(&env);
  db.Open("/db", true, true, "FoxPro 2.6;");
  CDaoRecordset set(&db);
  set.Open(dbOpenDynaset, "SELECT * FROM PHONES");
  // Gives Edit and Delete a current row, so that a refusal can only come from the read-only open.
  set.MoveFirst();
  // The refusal comes from the call that starts the write, before a value is set or Update is
  // called.
  for (auto op : {&CDaoRecordset::Edit, &CDaoRecordset::AddNew, &CDaoRecordset::Delete}) {
    try {
      (set.*op)();
      ADD_FAILURE() << "a write was allowed";
    } catch (const CDaoException& e) {
      EXPECT_EQ(e.m_scode, dao_error::kReadOnly);
    }
  }
}

}  // namespace
}  // namespace tarvik
