/*
 * Runs wildcard patterns against byte strings. A pattern goes through Compile, which either fails
 * with a text or leaves a LikePattern ready for Match, called with a pointer and an explicit
 * length. A large table pins down the pattern language, and smaller tests cover code page bytes,
 * zero bytes, refused patterns and the literal run that required() exposes.
 */
#include "engine/src/like.h"

#include <cstring>

#include <gtest/gtest.h>

#include "tests/engine/test_util.h"

namespace tarvik {
namespace {

struct LikeCase {
  const char* pattern;
  const char* value;
  bool match;
};

TEST(LikePatternTest, MatchesAsTheOriginalEngine) {
  // Some rows look alike but test separate rules: "[!]" is a class holding only '!', not an empty
  // negation, and "a*a" refuses "a" because its two literals cannot share one byte. "*aab" on
  // "aaab" needs a second try, with the star taking one byte after taking none has failed.
  const LikeCase cases[] = {
      {"abc", "abc", true},     {"abc", "abcd", false},
      {"abc", "ABC", false},    {"*", "", true},
      {"*", "anything", true},  {"", "", true},
      {"", "a", false},         {"a*", "abc", true},
      {"a*", "ba", false},      {"*c", "abc", true},
      {"*c", "cb", false},      {"*b*", "abc", true},
      {"*b*", "b", true},       {"*b*", "ac", false},
      {"*B*", "abc", false},    {"a?c", "abc", true},
      {"a?c", "ac", false},     {"a?c", "abbc", false},
      {"##", "42", true},       {"##", "4a", false},
      {"#", "", false},         {"[a-c]x", "bx", true},
      {"[a-c]x", "dx", false},  {"[!a-c]x", "dx", true},
      {"[!a-c]x", "ax", false}, {"[*]", "*", true},
      {"[*]", "a", false},      {"[?]", "?", true},
      {"[?]", "x", false},      {"[#]", "#", true},
      {"[#]", "1", false},      {"[[]", "[", true},
      {"a]", "a]", true},       {"[ab-]", "-", true},
      {"[!]", "!", true},       {"*a*b*", "xaybz", true},
      {"*a*b*", "xbya", false}, {"a*a", "a", false},
      {"a*a", "aa", true},      {"*aab", "aaab", true},
      {"?*?", "ab", true},      {"?*?", "a", false},
      {"**x", "x", true},       {"[0-9][0-9]*", "12abc", true},
  };
  for (const LikeCase& c : cases) {
    LikePattern p;
    std::string why;
    ASSERT_TRUE(p.Compile(c.pattern, &why)) << c.pattern << ": " << why;
    EXPECT_EQ(p.Match(c.value, std::strlen(c.value)), c.match) << c.pattern << " vs " << c.value;
  }
}

TEST(LikePatternTest, ComparesCyrillicBytesCaseSensitively) {
  LikePattern p;
  std::string why;
  ASSERT_TRUE(p.Compile(test::Cp1251("*ЛЕНИНА*"), &why));
  std::string upper = test::Cp1251("ПР.ЛЕНИНА"), lower = test::Cp1251("пр.ленина");
  EXPECT_TRUE(p.Match(upper.data(), upper.size()));
  EXPECT_FALSE(p.Match(lower.data(), lower.size()));
  // In code page 1251 this range is 0xC0 to 0xDF; П is 0xCF, inside it, and п is 0xEF, outside.
  ASSERT_TRUE(p.Compile(test::Cp1251("[А-Я]*"), &why));
  EXPECT_TRUE(p.Match(upper.data(), upper.size()));
  EXPECT_FALSE(p.Match(lower.data(), lower.size()));
}

TEST(LikePatternTest, HighAndZeroBytesAreOrdinary) {
  LikePattern p;
  std::string why;
  // The length is given because a plain C string would end at the zero byte.
  std::string pattern = std::string("*\xB1\x00\xFF*", 5);
  ASSERT_TRUE(p.Compile(pattern, &why));
  std::string value = std::string("a\xB1\x00\xFFz", 5);
  EXPECT_TRUE(p.Match(value.data(), value.size()));
  // Three bytes stop short of the 0xFF that the pattern still needs.
  EXPECT_FALSE(p.Match(value.data(), 3));
}

TEST(LikePatternTest, RefusesMalformedPatterns) {
  // In the last pattern "[!]" is valid; the reversed range 9-0 is what gets it refused.
  for (const char* bad : {"[abc", "a[", "[z-a]", "[]", "*[!]x[9-0]"}) {
    LikePattern p;
    std::string why;
    EXPECT_FALSE(p.Compile(bad, &why)) << bad;
    EXPECT_NE(why.find(bad), std::string::npos) << "the text names the pattern: " << bad;
  }
}

TEST(LikePatternTest, RequiredBytesAreTheLongestPlainRun) {
  const struct {
    const char* pattern;
    // A class of one byte counts as that byte, so "[x]yz" gives "xyz".
    const char* required;
  } cases[] = {{"*abc*", "abc"}, {"a?bcd*e", "bcd"}, {"*", ""}, {"[x]yz", "xyz"}, {"#?", ""}};
  for (const auto& c : cases) {
    LikePattern p;
    std::string why;
    ASSERT_TRUE(p.Compile(c.pattern, &why));
    EXPECT_EQ(p.required().Describe(), c.required) << c.pattern;
  }
}

}  // namespace
}  // namespace tarvik
