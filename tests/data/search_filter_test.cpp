// The search condition: upper-casing, the literal, and the filter with the texts it remembers.
#include "data/search_filter.h"

#include <string>

#include <windows.h>

#include <gtest/gtest.h>

#include "city_fixture.h"
#include "data/record/record.h"

namespace {

TEST(SearchCapitals, AgreesWithTheSystemOverEveryByte) {
  for (int b = 1; b < 256; ++b) {
    std::string ours(1, static_cast<char>(b));
    std::string system = ours;
    CharUpperBuffA(&system[0], 1);
    ToSearchCapitals(ours);
    EXPECT_EQ(static_cast<unsigned char>(system[0]), static_cast<unsigned char>(ours[0]))
        << "byte 0x" << std::hex << b;
  }
}

TEST(SearchCapitals, CyrillicLettersOfTheCodePage) {
  std::string text = Cp1251("ёжик ђѓљњќћџўјґєіѕї abc µ 12");
  ToSearchCapitals(text);
  EXPECT_EQ(Cp1251("ЁЖИК ЂЃЉЊЌЋЏЎЈҐЄІЅЇ ABC µ 12"), text);
}

TEST(LikeLiteral, EveryCharacterMatchesItself) {
  struct Case {
    std::string prepared;
    std::string literal;
  } cases[] = {
      {"LENINA", "'*LENINA*'"},
      {"O'NEIL", "'*O''NEIL*'"},
      {"''", "'*''''*'"},
      {"A*B", "'*A[*]B*'"},
      {"?", "'*[?]*'"},
      {"#1", "'*[#]1*'"},
      {"[X]", "'*[[]X]*'"},
      {"!-]", "'*!-]*'"},
      {std::string("AB\0CD", 5), "'*AB*'"},
      {"", "'**'"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.literal, LikeContainsLiteral(c.prepared)) << c.prepared;
}

struct FilterCase {
  const char* what;
  SearchTexts typed;
  std::string filter;
};

TEST(SearchFilter, TermsInFieldOrder) {
  const std::string lenina = Cp1251("ЛЕНИНА");
  const FilterCase cases[] = {
      {"nothing", {}, ""},
      {"telephone", {"25", "", "", "", ""}, "PHONES LIKE '*" + Stored("25") + "*'"},
      {"name in capitals, stored form",
       {"", Cp1251("иванов и.и."), "", "", ""},
       "USERS LIKE '*" + Stored(Cp1251("ИВАНОВ И.И.")) + "*'"},
      {"street in capitals", {"", "", Cp1251("ленина"), "", ""}, "STREET LIKE '*" + lenina + "*'"},
      {"house as typed", {"", "", "", "12a", ""}, "HOUSE LIKE '*12a*'"},
      {"apartment as typed", {"", "", "", "", "7"}, "ROOM LIKE '*7*'"},
      {"all five",
       {"1", "a", "b", "2", "3"},
       "PHONES LIKE '*" + Stored("1") + "*' AND USERS LIKE '*" + Stored("A") +
           "*' AND STREET LIKE '*B*' AND HOUSE LIKE '*2*' AND ROOM LIKE '*3*'"},
      {"gaps between fields",
       {"", "x", "", "", "9"},
       "USERS LIKE '*" + Stored("X") + "*' AND ROOM LIKE '*9*'"},
      {"telephone with letters",
       {"12ab", "", "", "", ""},
       "PHONES LIKE '*" + Stored("12ab") + "*'"},
  };
  for (const FilterCase& c : cases) {
    SearchTexts remembered;
    EXPECT_EQ(c.filter, BuildSearchFilter(c.typed, &remembered)) << c.what;
  }
}

// Scrambling can turn a plain letter into a quote or a wildcard; the stored text must still be
// matched byte for byte.
TEST(SearchFilter, ScrambledBytesThatLookLikeSyntaxAreEscaped) {
  for (char special : {'\'', '[', '*', '?', '#'}) {
    std::string plain(1, static_cast<char>(static_cast<unsigned char>(special) + SCRAMBLE_SHIFT));
    SearchTexts typed;
    typed[kSearchPhone] = "1" + plain + "2";
    SearchTexts remembered;
    std::string filter = BuildSearchFilter(typed, &remembered);
    std::string stored = Stored("1") + special + Stored("2");
    EXPECT_EQ("PHONES LIKE " + LikeContainsLiteral(stored), filter) << special;
    EXPECT_NE(std::string::npos,
              filter.find(special == '\'' ? std::string("''") : std::string("[") + special + "]"))
        << filter;
  }
}

TEST(SearchFilter, APlainByteEqualToTheShiftEndsTheText) {
  SearchTexts typed;
  typed[kSearchPhone] = std::string("12") + static_cast<char>(SCRAMBLE_SHIFT) + "34";
  SearchTexts remembered;
  EXPECT_EQ("PHONES LIKE '*" + Stored("12") + "*'", BuildSearchFilter(typed, &remembered));
}

TEST(SearchFilter, RemembersFilledFieldsBeforeScrambling) {
  SearchTexts remembered = {"old1", "OLD2", "OLD3", "old4", "old5"};
  SearchTexts typed = {"25", Cp1251("пётр"), "", "", "3b"};
  BuildSearchFilter(typed, &remembered);
  SearchTexts expected = {"25", Cp1251("ПЁТР"), "OLD3", "old4", "3b"};
  EXPECT_EQ(expected, remembered);

  SearchTexts none;
  BuildSearchFilter(none, &remembered);
  EXPECT_EQ(expected, remembered);
}

}  // namespace
