// The search condition: upper-casing, the literal, and the filter with the texts it remembers.
#include "data/search_filter.h"

#include <string>

#include <windows.h>

#include <gtest/gtest.h>

#include "city_fixture.h"
#include "data/record/record.h"
#include "engine/src/like.h"

namespace {

using directory::BuildSearchFilter;
using directory::CaseBlindContainsLiteral;
using directory::kCityFields;
using directory::LikeContainsLiteral;
using directory::SearchTexts;
using directory::ToSearchCapitals;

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
  // The scrambled fields' lists are checked by what they match (below); here the terms, their
  // order and the fields without scrambling are written out.
  const FilterCase cases[] = {
      {"nothing", {}, ""},
      {"telephone", {"25", "", "", "", ""}, "PHONES LIKE '*" + Stored("25") + "*'"},
      {"street, either case",
       {"", "", Cp1251("ленина"), "", ""},
       Cp1251("STREET LIKE '*[Лл][Ее][Нн][Ии][Нн][Аа]*'")},
      {"street with ё and a quote",
       {"", "", Cp1251("Ёлкин'с 2"), "", ""},
       Cp1251("STREET LIKE '*[Ёё][Лл][Кк][Ии][Нн]''[Сс] 2*'")},
      {"house, Latin and Cyrillic letters", {"", "", "", "12a", ""}, "HOUSE LIKE '*12[Aa]*'"},
      {"house with a wildcard character",
       {"", "", "", Cp1251("7*б"), ""},
       Cp1251("HOUSE LIKE '*7[*][Бб]*'")},
      {"apartment", {"", "", "", "", "7"}, "ROOM LIKE '*7*'"},
      {"all five",
       {"1", "2", "b", "3", "4"},
       "PHONES LIKE '*" + Stored("1") + "*' AND USERS LIKE '*" + Stored("2") +
           "*' AND STREET LIKE '*[Bb]*' AND HOUSE LIKE '*3*' AND ROOM LIKE '*4*'"},
      {"gaps between fields",
       {"", "9", "", "", "x"},
       "USERS LIKE '*" + Stored("9") + "*' AND ROOM LIKE '*[Xx]*'"},
  };
  for (const FilterCase& c : cases) {
    SearchTexts remembered;
    EXPECT_EQ(c.filter, BuildSearchFilter(kCityFields, c.typed, &remembered)) << c.what;
  }
}

// The pattern inside a LIKE term's literal, as the engine reads it: the quotes taken off and
// every doubled quote made one again.
std::string PatternOf(const std::string& literal) {
  EXPECT_GE(literal.size(), 2u);
  EXPECT_EQ(literal.front(), '\'');
  EXPECT_EQ(literal.back(), '\'');
  std::string pattern;
  for (size_t i = 1; i + 1 < literal.size(); ++i) {
    pattern += literal[i];
    if (literal[i] == '\'') ++i;
  }
  return pattern;
}

std::string SystemCapitals(std::string text) {
  CharUpperBuffA(&text[0], static_cast<DWORD>(text.size()));
  return text;
}

// Every byte, as the only character searched for, plain and scrambled: the engine matches a
// value holding it in either letter case (the system's case mapping decides) and no value
// holding any other byte, whatever syntax the byte or its stored form looks like (quotes,
// wildcards, '[', ']', '!', '-').
TEST(CaseBlindLiteral, EveryByteMatchesItsTwoFormsAndNothingElse) {
  for (bool scrambled : {false, true}) {
    const auto store = [scrambled](const std::string& plain) {
      return scrambled ? Stored(plain) : plain;
    };
    for (int b = 1; b < 256; ++b) {
      const std::string typed(1, static_cast<char>(b));
      if (store(typed)[0] == '\0') continue;  // such a byte is never in a stored value
      SCOPED_TRACE(::testing::Message()
                   << (scrambled ? "scrambled" : "plain") << " byte 0x" << std::hex << b);
      tarvik::LikePattern pattern;
      std::string why;
      ASSERT_TRUE(pattern.Compile(PatternOf(CaseBlindContainsLiteral(typed, scrambled)), &why))
          << why;
      for (int x = 1; x < 256; ++x) {
        const std::string value = store(std::string(1, static_cast<char>(x)));
        if (value.find('\0') != std::string::npos) continue;
        const bool expected =
            x == b || SystemCapitals(std::string(1, static_cast<char>(x))) == SystemCapitals(typed);
        ASSERT_EQ(pattern.Match(value.data(), value.size()), expected) << "value byte 0x" << x;
      }
    }
  }
}

// Whole words, as a person types them: mixed case in the text and in the stored value.
TEST(CaseBlindLiteral, WordsMatchWhateverTheirCase) {
  struct Case {
    const char* typed;
    const char* value;
    bool found;
  } const cases[] = {
      {"ленина", "ул. Ленина", true},
      {"ЛЕНИНА", "ленина", true},
      {"Пётр", "ПЁТР И.", true},
      {"ёлка", "ЕЛКА", false},
      {"ivanov i.i.", "IVANOV I.I.", true},
      {"Ivanov", "Ivanova", true},
      {"ьъ", "ЬЪ", true},
      {"o'neil", "O'NEIL", true},
      {"a*b", "AXB", false},
      {"a*b", "A*B", true},
      {"12[a]", "12[A]", true},
      {"Сидоров", "Сидорова", true},
      {"Сидоров", "Петров", false},
  };
  for (const Case& c : cases) {
    for (bool scrambled : {false, true}) {
      SCOPED_TRACE(::testing::Message()
                   << c.typed << " in " << c.value << (scrambled ? " scrambled" : ""));
      const std::string typed = Cp1251(c.typed);
      std::string value = Cp1251(c.value);
      if (scrambled) value = Stored(value);
      tarvik::LikePattern pattern;
      std::string why;
      ASSERT_TRUE(pattern.Compile(PatternOf(CaseBlindContainsLiteral(typed, scrambled)), &why))
          << why;
      EXPECT_EQ(pattern.Match(value.data(), value.size()), c.found);
    }
  }
}

TEST(SearchFilter, APlainByteEqualToTheShiftEndsTheText) {
  SearchTexts typed(directory::kDirectoryFieldCount);
  typed[directory::kFieldPhone] = std::string("12") + static_cast<char>(SCRAMBLE_SHIFT) + "34";
  SearchTexts remembered;
  EXPECT_EQ("PHONES LIKE '*" + Stored("12") + "*'",
            BuildSearchFilter(kCityFields, typed, &remembered));
}

TEST(SearchFilter, RemembersFilledFieldsBeforeScrambling) {
  SearchTexts remembered = {"old1", "OLD2", "OLD3", "old4", "old5"};
  SearchTexts typed = {"25", Cp1251("пётр"), "", "", "3b"};
  BuildSearchFilter(kCityFields, typed, &remembered);
  SearchTexts expected = {"25", Cp1251("ПЁТР"), "OLD3", "old4", "3b"};
  EXPECT_EQ(expected, remembered);

  SearchTexts none;
  BuildSearchFilter(kCityFields, none, &remembered);
  EXPECT_EQ(expected, remembered);
}

}  // namespace
