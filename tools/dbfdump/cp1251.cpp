/*
 * Turns Windows-1251 bytes into UTF-8 by looking up ready-made byte sequences, so no code point is
 * computed. Bytes below 0x80 bypass the table, and the rest index it at their value minus 0x80.
 * The two converters share the table and differ in what they do with control bytes, the backslash
 * and 0x98: one escapes them to keep a value on one line and in one column, the other yields plain
 * text.
 */
#include "tools/dbfdump/cp1251.h"

namespace dbfdump {

namespace {

// UTF-8 of the bytes 0x80 to 0xFF; nullptr for 0x98, which has no character.
const char* const kHigh[128] = {
    "\xD0\x82",     "\xD0\x83",     "\xE2\x80\x9A", "\xD1\x93",     "\xE2\x80\x9E", "\xE2\x80\xA6",
    "\xE2\x80\xA0", "\xE2\x80\xA1", "\xE2\x82\xAC", "\xE2\x80\xB0", "\xD0\x89",     "\xE2\x80\xB9",
    "\xD0\x8A",     "\xD0\x8C",     "\xD0\x8B",     "\xD0\x8F",     "\xD1\x92",     "\xE2\x80\x98",
    "\xE2\x80\x99", "\xE2\x80\x9C", "\xE2\x80\x9D", "\xE2\x80\xA2", "\xE2\x80\x93", "\xE2\x80\x94",
    nullptr,        "\xE2\x84\xA2", "\xD1\x99",     "\xE2\x80\xBA", "\xD1\x9A",     "\xD1\x9C",
    "\xD1\x9B",     "\xD1\x9F",     "\xC2\xA0",     "\xD0\x8E",     "\xD1\x9E",     "\xD0\x88",
    "\xC2\xA4",     "\xD2\x90",     "\xC2\xA6",     "\xC2\xA7",     "\xD0\x81",     "\xC2\xA9",
    "\xD0\x84",     "\xC2\xAB",     "\xC2\xAC",     "\xC2\xAD",     "\xC2\xAE",     "\xD0\x87",
    "\xC2\xB0",     "\xC2\xB1",     "\xD0\x86",     "\xD1\x96",     "\xD2\x91",     "\xC2\xB5",
    "\xC2\xB6",     "\xC2\xB7",     "\xD1\x91",     "\xE2\x84\x96", "\xD1\x94",     "\xC2\xBB",
    "\xD1\x98",     "\xD0\x85",     "\xD1\x95",     "\xD1\x97",     "\xD0\x90",     "\xD0\x91",
    "\xD0\x92",     "\xD0\x93",     "\xD0\x94",     "\xD0\x95",     "\xD0\x96",     "\xD0\x97",
    "\xD0\x98",     "\xD0\x99",     "\xD0\x9A",     "\xD0\x9B",     "\xD0\x9C",     "\xD0\x9D",
    "\xD0\x9E",     "\xD0\x9F",     "\xD0\xA0",     "\xD0\xA1",     "\xD0\xA2",     "\xD0\xA3",
    "\xD0\xA4",     "\xD0\xA5",     "\xD0\xA6",     "\xD0\xA7",     "\xD0\xA8",     "\xD0\xA9",
    "\xD0\xAA",     "\xD0\xAB",     "\xD0\xAC",     "\xD0\xAD",     "\xD0\xAE",     "\xD0\xAF",
    "\xD0\xB0",     "\xD0\xB1",     "\xD0\xB2",     "\xD0\xB3",     "\xD0\xB4",     "\xD0\xB5",
    "\xD0\xB6",     "\xD0\xB7",     "\xD0\xB8",     "\xD0\xB9",     "\xD0\xBA",     "\xD0\xBB",
    "\xD0\xBC",     "\xD0\xBD",     "\xD0\xBE",     "\xD0\xBF",     "\xD1\x80",     "\xD1\x81",
    "\xD1\x82",     "\xD1\x83",     "\xD1\x84",     "\xD1\x85",     "\xD1\x86",     "\xD1\x87",
    "\xD1\x88",     "\xD1\x89",     "\xD1\x8A",     "\xD1\x8B",     "\xD1\x8C",     "\xD1\x8D",
    "\xD1\x8E",     "\xD1\x8F"};

}  // namespace

std::string ToUtf8Cell(const std::string& bytes) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  // The unsigned type matters: where char is signed, bytes from 0x80 up would be negative and fail
  // the range test before the table lookup.
  for (unsigned char c : bytes) {
    // Null here means either an ASCII byte or 0x98; the branches below tell them apart.
    const char* utf8 = c >= 0x80 ? kHigh[c - 0x80] : nullptr;
    if (utf8 != nullptr) {
      out += utf8;
    } else if (c == '\\') {
      // Doubling the backslash keeps the escapes reversible: a backslash followed by t in the data
      // comes out as two backslashes and t, distinct from an escaped tab.
      out += "\\\\";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c < 0x20 || c == 0x7F || c >= 0x80) {
      // Of the bytes from 0x80 up only 0x98 gets here, its table entry being null. It is written
      // as \x98: 0x98 >> 4 is 9 and 0x98 & 15 is 8. Always two digits, so a digit that follows in
      // the data is not taken for part of the escape.
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string ToUtf8(const std::string& bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      // The null entry of 0x98 must be replaced before appending, since a std::string cannot
      // append a null pointer.
      const char* utf8 = kHigh[c - 0x80];
      out += utf8 != nullptr ? utf8 : "\xEF\xBF\xBD";
    }
  }
  return out;
}

}  // namespace dbfdump
