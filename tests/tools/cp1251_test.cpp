// The Windows-1251 codec of the tools and the tests.

#include "tools/cp1251/cp1251.h"

#include <string>

#include <gtest/gtest.h>

namespace {

TEST(Cp1251, FromUtf8ConvertsEveryCharacterTheCodePageHas) {
  struct Case {
    const char* utf8;
    std::string cp1251;
  } cases[] = {
      {"Password 1", "Password 1"},
      {"АЯаяЁё", "\xC0\xDF\xE0\xFF\xA8\xB8"},
      {"№€‰«»—–\u00A0", "\xB9\x88\x89\xAB\xBB\x97\x96\xA0"},
      {"ЂџЎўЇїҐґІі", "\x80\x9F\xA1\xA2\xAF\xBF\xA5\xB4\xB2\xB3"},
      {"", ""},
  };
  for (const Case& c : cases) {
    std::string out, error;
    // The assertion stops at the first refused text, since out would have nothing meaningful to
    // compare.
    ASSERT_TRUE(cp1251::FromUtf8(c.utf8, &out, &error)) << c.utf8 << ": " << error;
    EXPECT_EQ(out, c.cp1251) << c.utf8;
  }
}

TEST(Cp1251, FromUtf8RefusesWithAReason) {
  struct Case {
    std::string utf8;
    // Matched as a substring, so the message may say more. For "ab\x80" the offset is pinned too:
    // two good bytes precede the bad one, which is byte 2 counting from zero.
    const char* reason;
  } cases[] = {
      {"\xC3\xA4", "U+00E4"},           // a-umlaut: not in cp1251
      {"\xF0\x9F\x8D\xBA", "U+1F37A"},  // a beer mug
      {"ab\x80", "not valid UTF-8 (at byte 2)"},
      {"\xC0\x80", "not valid UTF-8"},      // overlong NUL
      {"\xED\xA0\x80", "not valid UTF-8"},  // a surrogate
      {"\xD0", "not valid UTF-8"},          // cut short
      {"\xFF", "not valid UTF-8"},
  };
  for (const Case& c : cases) {
    std::string out, error;
    EXPECT_FALSE(cp1251::FromUtf8(c.utf8, &out, &error)) << c.reason;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
}

// Every byte but 0x98 goes to UTF-8 and back unchanged; 0x98 has no character.
TEST(Cp1251, EveryByteRoundTrips) {
  // The counter is an int because an unsigned char would wrap from 255 to 0 and the loop would
  // never end.
  for (int b = 0; b < 256; ++b) {
    // Built with an explicit length, so byte 0 gives a one-character string and not an empty one.
    const std::string byte(1, static_cast<char>(b));
    const std::string utf8 = cp1251::ToUtf8(byte);
    if (b == 0x98) {
      // These three bytes are U+FFFD, the replacement character, in UTF-8.
      EXPECT_EQ(utf8, "\xEF\xBF\xBD");
      EXPECT_EQ(cp1251::CodePoint(0x98), -1);
      continue;
    }
    std::string back, error;
    ASSERT_TRUE(cp1251::FromUtf8(utf8, &back, &error)) << b << ": " << error;
    EXPECT_EQ(back, byte) << b;
    // Byte must be the inverse of CodePoint for each assigned byte, independently of the string
    // functions.
    EXPECT_EQ(cp1251::Byte(static_cast<uint32_t>(cp1251::CodePoint(static_cast<unsigned char>(b)))), b);
  }
}

TEST(Cp1251, FromUtf16JoinsSurrogatesAndRefusesLoneOnes) {
  std::string out, error;
  const char16_t text[] = u"Ёж №1";
  ASSERT_TRUE(cp1251::FromUtf16(text, 5, &out, &error)) << error;
  // The literal is split because a hex escape takes every hex digit that follows, and "\xB91"
  // would be read as one escape.
  EXPECT_EQ(out, "\xA8\xE6 \xB9" "1");

  // A surrogate pair for one character: 0x10000 + (0x3C << 10) + 0x37A = 0x1F37A. The error must
  // name the joined code point, not its halves.
  const char16_t mug[] = {0xD83C, 0xDF7A};
  EXPECT_FALSE(cp1251::FromUtf16(mug, 2, &out, &error));
  EXPECT_NE(error.find("U+1F37A"), std::string::npos) << error;

  // 0xDC00 is a low half with no high half before it; its index, 1, is the unit the message
  // reports.
  const char16_t lone[] = {u'a', 0xDC00, u'b'};
  EXPECT_FALSE(cp1251::FromUtf16(lone, 3, &out, &error));
  EXPECT_NE(error.find("lone surrogate U+DC00 (at unit 1)"), std::string::npos) << error;
}

}  // namespace
