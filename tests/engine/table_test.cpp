// Reading table files: the versions and field types met in the wild, and
// damaged files with exact bytes changed.

#include "engine/table.h"

#include <functional>

#include <gtest/gtest.h>

#include "engine/dao_errors.h"
#include "engine/testing/mem_env.h"
#include "tests/engine/test_util.h"

namespace tarvik {
namespace {

Status OpenBytes(const std::string& bytes, std::unique_ptr<Table>* t, MemEnv* env) {
  env->PutFile("/t.dbf", bytes);
  return Table::Open(env, "/t.dbf", true, t);
}

std::string Value(const Table& t, uint32_t row, int field) {
  size_t n;
  const char* p = FieldText(t.Record(row), t.fields()[field], &n);
  return std::string(p, n);
}

TEST(TableTest, ReadsEveryKnownVersionAndKeepsTheCodePageMark) {
  for (unsigned char version : {0x03, 0x30}) {
    std::string bytes = test::TableBytes(
        {{"NAME", 5}, {"N", 4, 'N'}, {"D", 8, 'D'}, {"L", 1, 'L'}, {"MEMO", 10, 'M'}},
        {{"ab", "  42", "20070322", "T", "         1"}}, version);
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
  size_t old_start = 32 + 32 + 1;
  bytes.insert(old_start, std::string(263, '\0'));
  uint32_t start = static_cast<uint32_t>(old_start + 263);
  bytes[8] = static_cast<char>(start & 0xFF);
  bytes[9] = static_cast<char>(start >> 8);
  MemEnv env;
  std::unique_ptr<Table> t;
  ASSERT_TRUE(OpenBytes(bytes, &t, &env).ok());
  EXPECT_EQ(Value(*t, 0, 0), "abcd");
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
  t.reset();
  std::string bytes;
  env.GetFile("/d/x.dbf", &bytes);
  EXPECT_EQ(static_cast<unsigned char>(bytes[29]), 0xC9);
  EXPECT_EQ(bytes.back(), '\x1A');
  EXPECT_EQ(Table::Create(&env, "/d/x.dbf", {f}, &t).code(), dao_error::kCannotOpen);
}

// Each case damages exact bytes of a good two-row file.
TEST(TableTest, DamagedFilesAreRefusedWithAClearText) {
  const std::string good = test::TableBytes({{"NAME", 4}, {"CITY", 3}}, {{"ab", "c"}, {"de", "f"}});
  const size_t start = 32 + 2 * 32 + 1;
  const size_t reclen = 8;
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
         b->insert(b->size() - 1, std::string(8 * reclen, ' '));
         (*b)[4] = 1;
       },
       "(1) меньше, чем записей в файле (10)"},
      {"count one past, no partial row",
       [&](std::string* b) {
         (*b)[4] = 3;
         b->resize(start + 2 * reclen);
       },
       "(3)"},
  };
  for (const auto& c : cases) {
    std::string bytes = good;
    c.damage(&bytes);
    MemEnv env;
    std::unique_ptr<Table> t;
    Status s = OpenBytes(bytes, &t, &env);
    EXPECT_EQ(s.code(), dao_error::kCorrupt) << c.what;
    EXPECT_NE(s.message().find("/t.dbf"), std::string::npos) << c.what;
    EXPECT_NE(s.message().find(test::Cp1251(c.detail)), std::string::npos) << c.what << ": detail";
  }
}

TEST(TableTest, ATornLastRecordIsLeftOut) {
  std::string bytes = test::TableBytes({{"NAME", 4}}, {{"ab"}, {"cd"}});
  bytes.resize(bytes.size() - 3);  // the end mark and two bytes of the last row
  MemEnv env;
  std::unique_ptr<Table> t;
  ASSERT_TRUE(OpenBytes(bytes, &t, &env).ok());
  EXPECT_EQ(t->record_count(), 1u);
  EXPECT_EQ(Value(*t, 0, 0), "ab");
  // The next append takes the torn row's place and mends the count.
  uint32_t index;
  ASSERT_TRUE(t->AppendRecord(" xy  ", &index).ok());
  EXPECT_EQ(index, 1u);
  t.reset();
  ASSERT_TRUE(Table::Open(&env, "/t.dbf", true, &t).ok());
  EXPECT_EQ(t->record_count(), 2u);
  EXPECT_EQ(t->header().stored_count, 2u);
  EXPECT_EQ(Value(*t, 1, 0), "xy");
}

TEST(TableTest, ExtraBytesAfterTheCountAreIgnored) {
  std::string bytes = test::TableBytes({{"NAME", 4}}, {{"ab"}, {"cd"}});
  bytes[4] = 1;
  MemEnv env;
  std::unique_ptr<Table> t;
  ASSERT_TRUE(OpenBytes(bytes, &t, &env).ok());
  EXPECT_EQ(t->record_count(), 1u);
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
  for (int b = 0; b < 256; ++b) {
    if (b != ' ') record += static_cast<char>(b);
  }
  ASSERT_EQ(record.size(), 256u);
  uint32_t index;
  ASSERT_TRUE(t->AppendRecord(record, &index).ok());
  t.reset();
  ASSERT_TRUE(Table::Open(&env, "/d/b.dbf", true, &t).ok());
  EXPECT_EQ(Value(*t, 0, 0), record.substr(1));
}

}  // namespace
}  // namespace tarvik
