#include "data/record/record.h"

#include <cstring>

#include <gtest/gtest.h>

#include "tests/engine/test_util.h"

namespace {

TEST(ScrambleFieldTest, ShiftsEveryByteWithWrapAround) {
  for (int b = 1; b < 256; ++b) {
    char text[2] = {static_cast<char>(b), 0};
    ScrambleField(text);
    EXPECT_EQ(static_cast<unsigned char>(text[0]), static_cast<unsigned char>(b - SCRAMBLE_SHIFT))
        << b;
    EXPECT_EQ(text[1], 0) << "the terminator is not touched";
    if (text[0] == 0) continue;  // the byte equal to the shift ends the text
    UnscrambleField(text);
    EXPECT_EQ(static_cast<unsigned char>(text[0]), b);
  }
}

TEST(ScrambleFieldTest, StringFormRoundTripsEveryByte) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  std::string s = all;
  ScrambleField(s);
  EXPECT_NE(s, all);
  UnscrambleField(s);
  EXPECT_EQ(s, all);
}

TEST(ScrambleFieldTest, DefaultShiftKeepsScrambledTextPrintable) {
  if (SCRAMBLE_SHIFT != 0x7F) GTEST_SKIP() << "a deployment with another shift";
  // Digits and capitals (Latin and Cyrillic) stay printable, only DEL
  // becomes the terminator and only 'я' (0xFF) becomes a blank.
  std::string text = "0123456789ABCZ" + tarvik::test::Cp1251("АБЯЁ");
  ScrambleField(text);
  for (char c : text)
    EXPECT_GE(static_cast<unsigned char>(c), 0x20) << int(static_cast<unsigned char>(c));
  for (int b = 1; b < 256; ++b) {
    std::string one(1, static_cast<char>(b));
    ScrambleField(one);
    if (one[0] == 0) {
      EXPECT_EQ(b, 0x7F);
    }
    if (one[0] == ' ') {
      EXPECT_EQ(b, 0x9F);
    }
  }
  char digits[] = "25";
  ScrambleField(digits);
  EXPECT_STREQ(digits, "\xB3\xB6");
}

TEST(DirectoryRecordTest, SlotsHaveTheirCapacitiesInOrder) {
  DirectoryRecord r{};
  EXPECT_EQ(sizeof(r.phones), 9u);
  EXPECT_EQ(sizeof(r.users), 15u);
  EXPECT_EQ(sizeof(r.street), 31u);
  EXPECT_EQ(sizeof(r.house), 8u);
  EXPECT_EQ(sizeof(r.room), 7u);
  EXPECT_EQ(sizeof(DirectoryRecord), 70u);
  EXPECT_EQ(reinterpret_cast<char*>(&r.users) - reinterpret_cast<char*>(&r), 9);
  EXPECT_EQ(reinterpret_cast<char*>(&r.room) - reinterpret_cast<char*>(&r), 63);
  for (size_t i = 0; i < sizeof(r); ++i) EXPECT_EQ(reinterpret_cast<char*>(&r)[i], 0);
}

TEST(DirectoryRecordTest, AFullSlotKeepsItsTerminator) {
  DirectoryRecord r{};
  SetSlot(r.phones, sizeof(r.phones), "12345678");
  SetSlot(r.users, sizeof(r.users), "a name much longer than fourteen");
  EXPECT_STREQ(r.phones, "12345678");
  EXPECT_EQ(r.phones[8], 0);
  EXPECT_EQ(std::strlen(r.users), 14u);
  SetSlot(r.street, sizeof(r.street), "");
  EXPECT_EQ(r.street[0], 0);
}

}  // namespace
