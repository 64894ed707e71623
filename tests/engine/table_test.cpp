// Reading table files: the versions and field types met in the wild, and
// damaged files with exact bytes changed.

#include "engine/table.h"

#include <functional>

#include <gtest/gtest.h>

#include "engine/dao.h"
#include "engine/dao_errors.h"
#include "engine/testing/mem_env.h"
#include "tests/engine/test_util.h"

namespace tarvik {
namespace {

// The path is the same for each call, so a second call on one env puts its bytes in place of the
// first file. The damaged-file cases look for this path in the error text.
Status OpenBytes(const std::string& bytes, std::unique_ptr<Table>* t, MemEnv* env) {
  env->PutFile("/t.dbf", bytes);
  return Table::Open(env, "/t.dbf", true, t);
}

// FieldText gives a pointer and a length, not a terminated string, so the length has to be passed
// on for values with zero bytes. Padding is already gone: the stored "  42" of an N field comes
// back as "42".
std::string Value(const Table& t, uint32_t row, int field) {
  size_t n;
  const char* p = FieldText(t.Record(row), t.fields()[field], &n);
  return std::string(p, n);
}

TEST(TableTest, ReadsEveryKnownVersionAndKeepsTheCodePageMark) {
  // A Visual FoxPro table with a memo field is refused (its memo file is not
  // read), so its last field is a number instead.
  for (unsigned char version : {0x03, 0x30}) {
    const test::Col last = version == 0x30 ? test::Col{"NUM", 10, 'N'} : test::Col{"MEMO", 10, 'M'};
    std::string bytes =
        test::TableBytes({{"NAME", 5}, {"N", 4, 'N'}, {"D", 8, 'D'}, {"L", 1, 'L'}, last},
                         {{"ab", "  42", "20070322", "T", "         1"}}, version);
    // Byte 29 of the header is the code page mark. The value differs from the 0xC9 that
    // Table::Create writes, so a mark assumed by the reader instead of read from the file would
    // fail below.
    bytes[29] = '\x65';
    MemEnv env;
    std::unique_ptr<Table> t;
    ASSERT_TRUE(OpenBytes(bytes, &t, &env).ok()) << int(version);
    EXPECT_EQ(t->header().code_page, 0x65);
    EXPECT_EQ(t->record_count(), 1u);
    EXPECT_EQ(Value(*t, 0, 0), "ab");
    EXPECT_EQ(Value(*t, 0, 1), "42");
    EXPECT_EQ(Value(*t, 0, 2), "20070322");
    EXPECT_EQ(Value(*t, 0, 3), "T");
    EXPECT_EQ(Value(*t, 0, 4), "1");
  }
}

TEST(TableTest, DataStartComesFromTheHeaderNotTheDescriptors) {
  // A Visual FoxPro table keeps 263 bytes after the descriptors.
  std::string bytes = test::TableBytes({{"NAME", 4}}, {{"abcd"}}, 0x30);
  MemEnv env;
  std::unique_ptr<Table> t;
  ASSERT_TRUE(OpenBytes(bytes, &t, &env).ok());
  // The file header, one descriptor, the end mark and the extra room come to 328 bytes.
  EXPECT_EQ(t->header().data_start, 32u + 32 + 1 + 263);
  EXPECT_EQ(Value(*t, 0, 0), "abcd");
}

// Some writers (npm's dbffile among them) count a 0x00 after the
// descriptors' end mark in the header of a dBase III table; others write
// 0x00 as a live row's flag, which then sits in the same place under a
// header length one too long. The rows and the end mark tell the two apart:
// a reading is taken only where they fill the file, and where neither does,
// the table is refused.
TEST(TableTest, AZeroAfterTheEndMarkIsCountedOnlyWhereTheRowsFitTheLongerHeader) {
  const size_t start = 32 + 32 + 1;
  // The extra 0x00 written into the header, its length counting it.
  const auto extra_zero = [&](std::string* b) {
    b->insert(start, 1, '\0');
    (*b)[8] = static_cast<char>(start + 1);
  };
  // Rows flagged 0x00, the header length one past the descriptors.
  const auto zero_flags = [&](std::string* b) {
    for (size_t row = start; row + 5 <= b->size(); row += 5) (*b)[row] = '\0';
    (*b)[8] = static_cast<char>(start + 1);
  };
  const auto no_end_mark = [](std::string* b) { b->pop_back(); };
  const struct {
    const char* name;
    std::vector<std::function<void(std::string*)>> make;
    uint32_t data_start;  // 0: refused
    bool writable;
  } cases[] = {
      {"dbffile's table", {extra_zero}, start + 1, true},
      {"dbffile's table without its end mark", {extra_zero, no_end_mark}, start + 1, true},
      {"rows flagged 0x00", {zero_flags}, start, false},
      {"rows flagged 0x00 without the end mark", {zero_flags, no_end_mark}, start, false},
      {"dbffile's table with bytes after its end mark",
       {extra_zero, [](std::string* b) { *b += "xyz"; }}, 0, false},
      {"rows flagged 0x00 and a torn row after them",
       {zero_flags, no_end_mark, [](std::string* b) { *b += std::string("\0ef", 3); }}, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes = test::TableBytes({{"NAME", 4}}, {{"ab"}, {"cd"}});
    for (const auto& step : c.make) step(&bytes);
    MemEnv env;
    std::unique_ptr<Table> t;
    Status s = OpenBytes(bytes, &t, &env);
    if (c.data_start == 0) {
      EXPECT_EQ(s.code(), dao_error::kCorrupt);
      const std::string shifted = "размер заголовка " + std::to_string(start + 1) +
                                  ", а описания полей требуют " + std::to_string(start);
      EXPECT_NE(s.message().find(test::Cp1251(shifted)), std::string::npos) << s.message();
      continue;
    }
    ASSERT_TRUE(s.ok()) << s.message();
    EXPECT_EQ(t->header().data_start, c.data_start);
    ASSERT_EQ(t->record_count(), 2u);
    EXPECT_EQ(Value(*t, 0, 0), "ab");
    EXPECT_EQ(Value(*t, 1, 0), "cd");
    EXPECT_EQ(t->CheckWritable().ok(), c.writable) << t->CheckWritable().message();
    if (!c.writable) {
      const std::string shifted = "по заголовку строки начинаются с байта " +
                                  std::to_string(start + 1) + ", а на деле с байта " +
                                  std::to_string(start);
      EXPECT_NE(t->CheckWritable().message().find(test::Cp1251(shifted)), std::string::npos)
          << t->CheckWritable().message();
    }
  }
}

// Some writers (shapelib among them) end the descriptors with a line feed.
// Where every length is exact that is the end; elsewhere it is not.
TEST(TableTest, DescriptorsEndingInALineFeedAreReadWhereTheLengthsAgree) {
  for (unsigned char version : {0x03, 0x30}) {
    std::string bytes = test::TableBytes({{"NAME", 4}, {"N", 3, 'N'}}, {{"ab", "7"}, {"cd", "12"}},
                                         version);
    // Two descriptors put the end mark at offset 96 in both versions; the version changes only
    // what follows it.
    bytes[32 + 2 * 32] = '\x0A';
    MemEnv env;
    std::unique_ptr<Table> t;
    Status s = OpenBytes(bytes, &t, &env);
    ASSERT_TRUE(s.ok()) << int(version) << ": " << s.message();
    EXPECT_EQ(t->record_count(), 2u);
    EXPECT_EQ(Value(*t, 1, 0), "cd");
    EXPECT_EQ(Value(*t, 1, 1), "12");
  }
}

TEST(TableTest, CreatedTablesAreMarkedWindows1251) {
  MemEnv env;
  env.CreateDir("/d");
  std::unique_ptr<Table> t;
  FieldDesc f;
  f.name = "PHONES";
  f.length = 8;
  ASSERT_TRUE(Table::Create(&env, "/d/x.dbf", {f}, &t).ok());
  EXPECT_EQ(t->header().code_page, 0xC9);
  // The stored bytes are checked too, after the table is let go, so the result does not rest on
  // what the object keeps in memory.
  t.reset();
  std::string bytes;
  env.GetFile("/d/x.dbf", &bytes);
  EXPECT_EQ(static_cast<unsigned char>(bytes[29]), 0xC9);
  EXPECT_EQ(bytes.back(), '\x1A');
  // Creating over an existing file is an error, not a way to empty it.
  EXPECT_EQ(Table::Create(&env, "/d/x.dbf", {f}, &t).code(), dao_error::kCannotOpen);
}

// Each case damages exact bytes of a good two-row file.
TEST(TableTest, DamagedFilesAreRefusedWithAClearText) {
  const std::string good = test::TableBytes({{"NAME", 4}, {"CITY", 3}}, {{"ab", "c"}, {"de", "f"}});
  const size_t start = 32 + 2 * 32 + 1;
  // One byte for the deletion flag, then 4 and 3 for the fields. With start at 97 the good file
  // has 97 + 2 * 8 + 1 = 114 bytes.
  const size_t reclen = 8;
  // The damages aim at fixed header places, numbers stored low byte first: 4 to 7 the row count, 8
  // and 9 the header length, 10 and 11 the record length, and from 32 on the descriptors, each
  // with its name first and its length at 16. So 0x7F in byte 7 turns a count of 2 into
  // 0x7F000002, which is 2130706434, and 0x7F in byte 9 puts the data start far past the 114
  // bytes.
  const struct {
    const char* what;
    std::function<void(std::string*)> damage;
    const char* detail;  // UTF-8 part of the text
  } cases[] = {
      {"empty file", [](std::string* b) { b->clear(); }, "короче 32"},
      {"text file", [](std::string* b) { *b = "hello, this is not a table at all...."; }, "версия"},
      {"version", [](std::string* b) { (*b)[0] = 0x04; }, "0x04"},
      {"dBase III with memo", [](std::string* b) { (*b)[0] = '\x83'; }, "0x83 хранит поля примечаний"},
      {"FoxPro with memo", [](std::string* b) { (*b)[0] = '\xF5'; }, "0xF5 хранит поля примечаний"},
      {"header longer than its fields need",
       [&](std::string* b) {
         // 264 bytes more than the descriptors: one past the room Visual FoxPro keeps.
         b->insert(start, std::string(264, '\0'));
         (*b)[8] = static_cast<char>((start + 264) & 0xFF);
         (*b)[9] = static_cast<char>((start + 264) >> 8);
       },
       "размер заголовка 361"},
      {"header length 0xFFFF",
       [](std::string* b) {
         // The file is made longer than the 65535 bytes its header claims, so the refusal has to
         // come from the header length itself and not from a data start past the end.
         b->resize(0x10000 + 100, ' ');
         (*b)[8] = '\xFF';
         (*b)[9] = '\xFF';
       },
       "размер заголовка 65535"},
      {"header size too small",
       [](std::string* b) {
         (*b)[8] = 10;
         (*b)[9] = 0;
       },
       "размер заголовка"},
      {"header size past the end", [](std::string* b) { (*b)[9] = 0x7F; }, "начало данных"},
      {"no terminator", [&](std::string* b) { (*b)[start - 1] = 'X'; }, "конца описания"},
      {"no fields", [](std::string* b) { (*b)[32] = 0x0D; }, "ни одного поля"},
      {"zero field length", [](std::string* b) { (*b)[32 + 16] = 0; }, "NAME"},
      {"unnamed field", [](std::string* b) { (*b)[32 + 32] = 0; }, "номер 2"},
      {"record length too small", [](std::string* b) { (*b)[10] = 3; }, "длина записи 3"},
      {"record length one too large", [](std::string* b) { (*b)[10] = reclen + 1; },
       "длина записи 9 не совпадает с суммой длин полей 8"},
      {"count lies", [](std::string* b) { (*b)[4] = 9; }, "(9)"},
      {"count lies hugely", [](std::string* b) { (*b)[7] = '\x7F'; }, "(2130706434)"},
      {"count two short",
       [&](std::string* b) {
         (*b)[4] = 0;
       },
       "(0) меньше, чем записей в файле (2)"},
      {"count far short of the rows",
       [&](std::string* b) {
         // Inserted before the end mark, the eight blank rows follow the two real ones: 10 whole
         // rows against a count of 1.
         b->insert(b->size() - 1, std::string(8 * reclen, ' '));
         (*b)[4] = 1;
       },
       "(1) меньше, чем записей в файле (10)"},
      {"header one byte longer",
       [&](std::string* b) {
         // The added byte is a blank on purpose. A zero byte here would be accepted, as
         // AZeroByteAfterTheEndMarkMayBeCountedInTheHeader shows.
         b->insert(start, 1, ' ');
         (*b)[8] = static_cast<char>(start + 1);
       },
       "размер заголовка 98, а описания полей требуют 97"},
      {"header one byte longer, a 0x00 after a line feed",
       [&](std::string* b) {
         (*b)[start - 1] = '\x0A';
         // The extra zero byte is tolerated after the usual 0x0D mark but not after a line feed,
         // which counts as the end only where the header length is exact: here 98 against 97.
         b->insert(start, 1, '\0');
         (*b)[8] = static_cast<char>(start + 1);
       },
       "конца описания"},
      {"header two bytes longer, 0x00 after the end mark",
       [&](std::string* b) {
         // One zero byte may be counted in the header, two may not.
         b->insert(start, 2, '\0');
         (*b)[8] = static_cast<char>(start + 2);
       },
       "размер заголовка 99, а описания полей требуют 97"},
      {"header a descriptor longer",
       [&](std::string* b) {
         // The shift that made edits land across real rows: +32 is taken for
         // four rows of 8, the last of them torn.
         b->insert(start, 32, ' ');
         (*b)[8] = static_cast<char>(start + 32);
       },
       "размер заголовка 129, а описания полей требуют 97"},
      {"backlink room on a dBase III table",
       [&](std::string* b) {
         // The same 263 bytes are required in version 0x30 and refused in 0x03: 97 + 263 = 360.
         b->insert(start, 263, '\0');
         (*b)[8] = static_cast<char>((start + 263) & 0xFF);
         (*b)[9] = static_cast<char>((start + 263) >> 8);
       },
       "размер заголовка 360, а описания полей требуют 97"},
      {"Visual FoxPro table without its backlink room", [](std::string* b) { (*b)[0] = 0x30; },
       "размер заголовка 97, а описания полей требуют 360"},
      {"Visual FoxPro table with a byte past its backlink room",
       [](std::string* b) {
         *b = test::TableBytes({{"NAME", 4}, {"CITY", 3}}, {{"ab", "c"}, {"de", "f"}}, 0x30);
         // Offset 360 is where the backlink room ends, so the extra byte lands just before the
         // first row. The new length 361 is 0x169, stored as 0x69 and 0x01.
         b->insert(360, 1, '\0');
         (*b)[8] = static_cast<char>(361 & 0xFF);
         (*b)[9] = static_cast<char>(361 >> 8);
       },
       "размер заголовка 361, а описания полей требуют 360"},
      {"Visual FoxPro table with a memo field",
       [](std::string* b) {
         *b = test::TableBytes({{"NAME", 4}, {"NOTE", 3, 'M'}}, {{"ab", "c"}, {"de", "f"}}, 0x30);
       },
       "поле 'NOTE' типа M хранится в отдельном файле"},
      {"Visual FoxPro table with a general field",
       [](std::string* b) {
         *b = test::TableBytes({{"NAME", 4}, {"OLE", 3, 'G'}}, {{"ab", "c"}, {"de", "f"}}, 0x30);
       },
       "поле 'OLE' типа G"},
      {"line feed where the header is longer",
       [&](std::string* b) {
         (*b)[start - 1] = '\x0A';
         b->insert(start, 1, '\0');
         (*b)[8] = static_cast<char>(start + 1);
       },
       "конца описания"},
      {"count one short of the rows", [](std::string* b) { (*b)[4] = 1; },
       "(1) меньше, чем записей в файле (2)"},
      {"count one short, a partial row after the rows",
       [&](std::string* b) {
         (*b)[4] = 1;
         // Three bytes are less than a row of 8, so the text must still speak of 2 rows in the
         // file.
         b->insert(b->size() - 1, "abc");
       },
       "(1) меньше, чем записей в файле (2)"},
      {"count one past, no partial row",
       [&](std::string* b) {
         (*b)[4] = 3;
         // Drops the end mark, so the file stops right after the second row and not one byte of
         // the claimed third is there. With part of that row present the file would open, as in
         // ATornLastRecordIsLeftOut.
         b->resize(start + 2 * reclen);
       },
       "(3)"},
  };
  for (const auto& c : cases) {
    // Each damage works on a fresh copy, so the cases do not depend on their order.
    std::string bytes = good;
    c.damage(&bytes);
    MemEnv env;
    std::unique_ptr<Table> t;
    Status s = OpenBytes(bytes, &t, &env);
    EXPECT_EQ(s.code(), dao_error::kCorrupt) << c.what;
    EXPECT_NE(s.message().find("/t.dbf"), std::string::npos) << c.what;
    // The details are UTF-8 in this source while the messages are Windows-1251, so they are
    // converted before the search.
    EXPECT_NE(s.message().find(test::Cp1251(c.detail)), std::string::npos) << c.what << ": detail";
  }
}

TEST(TableTest, ATornLastRecordIsLeftOut) {
  std::string bytes = test::TableBytes({{"NAME", 4}}, {{"ab"}, {"cd"}});
  // The full file has 65 header bytes, two rows of 5 and the mark, 76 in all. The 73 left hold one
  // whole row and 3 bytes of the next, while the header still counts 2.
  bytes.resize(bytes.size() - 3);  // the end mark and two bytes of the last row
  MemEnv env;
  std::unique_ptr<Table> t;
  ASSERT_TRUE(OpenBytes(bytes, &t, &env).ok());
  EXPECT_EQ(t->record_count(), 1u);
  EXPECT_EQ(Value(*t, 0, 0), "ab");
  // The next append takes the torn row's place and mends the count.
  uint32_t index;
  // The record is passed whole, deletion flag first: a blank, then the four characters of NAME.
  ASSERT_TRUE(t->AppendRecord(" xy  ", &index).ok());
  EXPECT_EQ(index, 1u);
  // Opened again so that both counts come from the file: the number stored in the header and the
  // rows found must agree.
  t.reset();
  ASSERT_TRUE(Table::Open(&env, "/t.dbf", true, &t).ok());
  EXPECT_EQ(t->record_count(), 2u);
  EXPECT_EQ(t->header().stored_count, 2u);
  EXPECT_EQ(Value(*t, 1, 0), "xy");
}

// A whole row past the count was written by another program (this engine's
// own interrupted append is rolled back through its journal): the open
// refuses rather than let the next append overwrite it, and the file stays
// as it was. A partial row past the count is only a torn end.
TEST(TableTest, AWholeRowPastTheCountIsRefusedAndKept) {
  std::string bytes = test::TableBytes({{"NAME", 4}}, {{"ab"}, {"cd"}});
  // Lowers the stored count to 1 while both rows stay in the file.
  bytes[4] = 1;
  MemEnv env;
  std::unique_ptr<Table> t;
  Status s = OpenBytes(bytes, &t, &env);
  EXPECT_EQ(s.code(), dao_error::kCorrupt);
  EXPECT_NE(s.message().find(test::Cp1251("(1) меньше, чем записей в файле (2)")), std::string::npos)
      << s.message();
  std::string after;
  env.GetFile("/t.dbf", &after);
  EXPECT_EQ(after, bytes);

  std::string partial = test::TableBytes({{"NAME", 4}}, {{"ab"}});
  // Puts two bytes between the only row and the end mark. A row takes 5, so this is a torn end and
  // the count of 1 holds.
  partial.insert(partial.size() - 1, "cd");
  ASSERT_TRUE(OpenBytes(partial, &t, &env).ok());
  EXPECT_EQ(t->record_count(), 1u);
}

// An append, a rewrite of row 0 and its deletion, each refused as read-only.
void ExpectWritesRefused(Table* t) {
  uint32_t index;
  EXPECT_EQ(t->AppendRecord(std::string(t->record_length(), ' '), &index).code(),
            dao_error::kReadOnly);
  EXPECT_EQ(t->WriteRecord(0, std::string(t->record_length(), ' ')).code(), dao_error::kReadOnly);
  EXPECT_EQ(t->DeleteRecord(0).code(), dao_error::kReadOnly);
}

// Values of the types other than C N F D L are binary or live in another
// file: a blank-filled new row gives a Visual FoxPro integer of 538976288.
// Such a table is read, and every write is refused, naming the field and its
// type, with the file left as it was.
TEST(TableTest, TablesWithFieldsOfOtherTypesAreOnlyRead) {
  const struct {
    unsigned char version;
    char type;
    int width;
  } cases[] = {{0x30, 'I', 4}, {0x30, 'T', 8}, {0x30, 'B', 8}, {0x30, 'Y', 8}, {0x30, 'V', 10},
               {0x30, '0', 1}, {0x30, 'Q', 6}, {0x03, 'M', 10}, {0x03, '@', 8}, {0x03, '+', 4},
               {0x03, 'O', 8}, {0x03, 'C', 4}, {0x30, 'N', 4}, {0x30, 'F', 4}, {0x03, 'D', 8},
               {0x30, 'L', 1}};
  for (const auto& c : cases) {
    const std::string what = std::string(1, c.type) + " in 0x" + (c.version == 0x30 ? "30" : "03");
    SCOPED_TRACE(what);
    const bool writes = IsWritableType(c.type);
    const std::string bytes =
        test::TableBytes({{"NAME", 4}, {"X", c.width, c.type}}, {{"ab", "1"}}, c.version);
    const std::string refusal = test::Cp1251("поле 'X' имеет тип '") + c.type + "'";
    MemEnv env;
    env.PutFile("/db/t.dbf", bytes);
    {
      std::unique_ptr<Table> t;
      ASSERT_TRUE(Table::Open(&env, "/db/t.dbf", true, &t).ok());
      EXPECT_EQ(Value(*t, 0, 0), "ab");
      EXPECT_EQ(t->CheckWritable().ok(), writes);
      if (!writes) {
        EXPECT_EQ(t->CheckWritable().code(), dao_error::kReadOnly);
        EXPECT_NE(t->CheckWritable().message().find(refusal), std::string::npos)
            << t->CheckWritable().message();
        ExpectWritesRefused(t.get());
      }
    }
    CDaoDatabase db(&env);
    db.Open("/db", true, false, "FoxPro 2.6;");
    CDaoRecordset set(&db);
    set.Open(dbOpenDynaset, "SELECT * FROM t");
    EXPECT_EQ(set.GetFieldValue("NAME").text, "ab");
    const std::function<void()> writes_tried[] = {
        [&] {
          set.AddNew();
          set.SetFieldValue("NAME", "cd");
          set.Update();
        },
        [&] {
          set.MoveFirst();
          set.Edit();
          set.SetFieldValue("NAME", "ef");
          set.Update();
        },
        [&] {
          set.MoveFirst();
          set.Delete();
        }};
    for (const auto& write : writes_tried) {
      if (writes) {
        EXPECT_NO_THROW(write());
        continue;
      }
      try {
        write();
        ADD_FAILURE() << "a write went through";
      } catch (const CDaoException& e) {
        EXPECT_EQ(e.m_scode, dao_error::kReadOnly);
        EXPECT_NE(e.m_strDescription.find(refusal), std::string::npos) << e.m_strDescription;
        EXPECT_NE(e.m_strDescription.find("/db/t.dbf"), std::string::npos) << e.m_strDescription;
      }
    }
    db.Close();
    if (!writes) {
      std::string after;
      env.GetFile("/db/t.dbf", &after);
      EXPECT_EQ(after, bytes);
      EXPECT_FALSE(env.Exists("/db/t.dbf-journal"));
    }
  }
}

// A table that reads well but that a write would spoil for the programs
// that share it is only read: one whose header says a structural index goes
// with it (the index, which this engine does not keep, would no longer match
// the rows), and one with two fields of one name (a write by name reaches
// the first only). The text names the index file or the field; the file,
// the index flag included, stays as it was.
TEST(TableTest, TablesThatAWriteWouldSpoilAreOnlyRead) {
  const auto flag = [](std::string* b) { (*b)[28] = static_cast<char>((*b)[28] | 1); };
  const struct {
    const char* name;
    const char* file;
    std::vector<test::Col> cols;
    unsigned char version;
    std::function<void(std::string*)> spoil;
    const char* refusal;  // UTF-8
  } cases[] = {
      {"FoxPro 2 table with its index", "/db/t.dbf", {{"NAME", 4}, {"N", 4, 'N'}}, 0x03, flag,
       "ведется структурный индекс '/db/t.cdx'"},
      {"Visual FoxPro table with its index", "/db/T.DBF", {{"NAME", 4}, {"N", 4, 'N'}}, 0x30,
       flag, "ведется структурный индекс '/db/T.CDX'"},
      {"the index flag among others", "/db/t.dbf", {{"NAME", 4}, {"N", 4, 'N'}}, 0x30,
       [](std::string* b) { (*b)[28] = 0x07; }, "структурный индекс '/db/t.cdx'"},
      {"two fields of one name", "/db/t.dbf", {{"NAME", 4}, {"NAME", 4, 'N'}}, 0x03, nullptr,
       "несколько полей с именем 'NAME'"},
      {"two fields of one name in other cases", "/db/t.dbf", {{"NAME", 4}, {"Name", 4, 'N'}},
       0x03, nullptr, "несколько полей с именем 'Name'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes = test::TableBytes(c.cols, {{"ab", "1"}}, c.version);
    if (c.spoil) c.spoil(&bytes);
    MemEnv env;
    env.PutFile(c.file, bytes);
    {
      std::unique_ptr<Table> t;
      ASSERT_TRUE(Table::Open(&env, c.file, true, &t).ok());
      EXPECT_EQ(Value(*t, 0, 0), "ab");
      EXPECT_EQ(Value(*t, 0, 1), "1");
      const Status why = t->CheckWritable();
      EXPECT_EQ(why.code(), dao_error::kReadOnly);
      EXPECT_NE(why.message().find(test::Cp1251(c.refusal)), std::string::npos) << why.message();
      EXPECT_NE(why.message().find(std::string(c.file) + "'"), std::string::npos) << why.message();
      ExpectWritesRefused(t.get());
    }
    std::string after;
    env.GetFile(c.file, &after);
    EXPECT_EQ(after, bytes);
    EXPECT_FALSE(env.Exists(std::string(c.file) + "-journal"));
  }
}

// A journal that an open refuses keeps the table closed on every start, so
// its text says, beside what was found, that nothing was changed and what
// the administrator can do about it, naming both files; an earlier format
// of the journal is called that, never by a version number.
TEST(TableTest, ARefusedJournalsTextGivesTheWayOut) {
  // The journal of a crash of another table, of other rows.
  MemEnv env;
  env.PutFile("/db/other.dbf", test::TableBytes({{"NAME", 4}}, {{"ab"}, {"cd"}, {"ef"}}));
  std::string foreign;
  {
    std::unique_ptr<Table> t;
    ASSERT_TRUE(Table::Open(&env, "/db/other.dbf", true, &t).ok());
    ASSERT_TRUE(t->Begin().ok());
    ASSERT_TRUE(t->WriteRecord(1, " zz  ").ok());
    ASSERT_TRUE(env.GetFile("/db/other.dbf-journal", &foreign));
    ASSERT_TRUE(t->Rollback().ok());
  }
  std::string former = foreign;
  former.replace(0, 8, "TVKJRNL1");
  const struct {
    const char* name;
    std::string journal;
    const char* found;  // UTF-8
  } cases[] = {
      {"another table's journal", foreign, "журнал не подходит к таблице"},
      {"an earlier format", former, "журнал записан в более раннем формате журнала"},
  };
  const std::string table = test::TableBytes({{"NAME", 4}}, {{"gh"}, {"ij"}, {"kl"}});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    env.PutFile("/db/phones.dbf", table);
    env.PutFile("/db/phones.dbf-journal", c.journal);
    for (bool writable : {true, false}) {
      std::unique_ptr<Table> t;
      const Status s = Table::Open(&env, "/db/phones.dbf", writable, &t);
      EXPECT_EQ(s.code(), dao_error::kCorrupt);
      for (const std::string& part :
           {test::Cp1251("Таблицу '/db/phones.dbf' нельзя восстановить по журналу "
                         "'/db/phones.dbf-journal', который остался рядом с ней после сбоя, "
                         "потому что ") +
                test::Cp1251(c.found),
            test::Cp1251(". Ничего не изменено: таблица и журнал оставлены как есть.\n\nПока "
                         "журнал лежит рядом, таблица не откроется. Что может сделать "
                         "администратор:\n– вернуть на место копию обоих файлов, таблицы и ее "
                         "журнала, снятую в одно время;\n– или отложить журнал в сторону, чтобы "
                         "открыть таблицу такой, какая она сейчас (журнал будет переименован, а "
                         "не удален), командой\ntarvik-dbfdump --set-journal-aside "
                         "\"/db/phones.dbf\"")}) {
        EXPECT_NE(s.message().find(part), std::string::npos) << s.message();
      }
      EXPECT_EQ(s.message().find("1.0"), std::string::npos) << s.message();
      std::string after;
      ASSERT_TRUE(env.GetFile("/db/phones.dbf", &after));
      EXPECT_EQ(after, table);
      ASSERT_TRUE(env.GetFile("/db/phones.dbf-journal", &after));
      EXPECT_EQ(after, c.journal);
    }
  }
}

TEST(TableTest, EveryByteValueSurvivesAWriteAndARead) {
  MemEnv env;
  env.CreateDir("/d");
  FieldDesc f;
  f.name = "V";
  f.length = 255;
  std::unique_ptr<Table> t;
  ASSERT_TRUE(Table::Create(&env, "/d/b.dbf", {f}, &t).ok());
  std::string record(1, ' ');
  // The field is 255 wide and there are 256 byte values, so one has to go; the blank already
  // stands in front as the deletion flag.
  for (int b = 0; b < 256; ++b) {
    if (b != ' ') record += static_cast<char>(b);
  }
  ASSERT_EQ(record.size(), 256u);
  uint32_t index;
  ASSERT_TRUE(t->AppendRecord(record, &index).ok());
  t.reset();
  ASSERT_TRUE(Table::Open(&env, "/d/b.dbf", true, &t).ok());
  // The value holds 0x00, 0x0D, 0x1A and '*' among the rest, and none of them may be taken for a
  // mark inside a row. substr(1) drops the flag.
  EXPECT_EQ(Value(*t, 0, 0), record.substr(1));
}

}  // namespace
}  // namespace tarvik
