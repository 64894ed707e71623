/*
 * Checks the reversible byte shift of text and the fixed slots of the directory record. The shift
 * runs both on char arrays, which end at a zero byte, and on std::string values, which may contain
 * one. The slot tests find sizes and offsets through the schema table by field index and compare
 * them with the literal layout.
 */
#include "data/record/record.h"

#include <cstring>

#include <gtest/gtest.h>

#include "data/directory_fields.h"
#include "tests/engine/test_util.h"

namespace {

TEST(ScrambleFieldTest, ShiftsEveryByteWithWrapAround) {
  // Starts at 1 because a zero byte is the terminator of the array form, which leaves no text to
  // shift.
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
  // The text begins with a zero byte, so the string form has to go by the length and not stop at a
  // terminator.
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
    // 0x9F - 0x7F = 0x20, so this is the one byte that turns into a blank.
    if (one[0] == ' ') {
      EXPECT_EQ(b, 0x9F);
    }
  }
  // The result wraps below zero: '2' is 0x32, and 0x32 - 0x7F gives 0xB3 modulo 256; '5' is 0x35
  // and gives 0xB6.
  char digits[] = "25";
  ScrambleField(digits);
  EXPECT_STREQ(digits, "\xB3\xB6");
}

// The record's slots as the schema gives them: each field's slot by its place.
size_t SlotSize(int field) { return directory::kDirectoryFields[field].recordSize; }
ptrdiff_t SlotOffset(const directory::DirectoryRecord& r, int field) {
  return directory::RecordSlot(r, field) - r.bytes;
}

TEST(DirectoryRecordTest, SlotsHaveTheirCapacitiesInOrder) {
  directory::DirectoryRecord r{};
  EXPECT_EQ(SlotSize(directory::kFieldPhone), 9u);
  EXPECT_EQ(SlotSize(directory::kFieldName), 15u);
  EXPECT_EQ(SlotSize(directory::kFieldStreet), 31u);
  EXPECT_EQ(SlotSize(directory::kFieldHouse), 8u);
  EXPECT_EQ(SlotSize(directory::kFieldRoom), 7u);
  EXPECT_EQ(sizeof(directory::DirectoryRecord), 70u);
  EXPECT_EQ(SlotOffset(r, directory::kFieldName), 9);
  // The slots before it add up to 9 + 15 + 31 + 8 = 63, and its own 7 bytes complete the 70 of the
  // record, with no padding.
  EXPECT_EQ(SlotOffset(r, directory::kFieldRoom), 63);
  for (size_t i = 0; i < sizeof(r); ++i) EXPECT_EQ(reinterpret_cast<char*>(&r)[i], 0);
}

TEST(DirectoryRecordTest, AFullSlotKeepsItsTerminator) {
  directory::DirectoryRecord r{};
  char* phones = directory::RecordSlot(r, directory::kFieldPhone);
  char* users = directory::RecordSlot(r, directory::kFieldName);
  char* street = directory::RecordSlot(r, directory::kFieldStreet);
  SetSlot(phones, SlotSize(directory::kFieldPhone), "12345678");
  SetSlot(users, SlotSize(directory::kFieldName), "a name much longer than fourteen");
  EXPECT_STREQ(phones, "12345678");
  EXPECT_EQ(phones[8], 0);
  // The 15-byte slot takes 14 characters of the longer text and the terminator.
  EXPECT_EQ(std::strlen(users), 14u);
  SetSlot(street, SlotSize(directory::kFieldStreet), "");
  EXPECT_EQ(street[0], 0);
}

}  // namespace
