/*
 * Checks the parser and evaluator of row conditions by running condition texts against hand-built
 * table records. The fixture holds one field layout, which Condition::Parse uses to resolve names
 * and Record uses to lay out bytes, so the two must agree. Accepted texts mostly go through Eval,
 * which parses and matches in one step. Tests of refusals and of Required call Parse directly,
 * because they look at the Status or at the Condition itself.
 */
#include "engine/src/condition.h"

#include <gtest/gtest.h>

#include "engine/dao_errors.h"
#include "engine/table.h"
#include "tests/engine/test_util.h"

namespace tarvik {
namespace {

class ConditionTest : public ::testing::Test {
 protected:
  ConditionTest() {
    std::vector<test::Col> cols = {{"NAME", 6}, {"CITY", 6}, {"ROOM", 3}};
    for (size_t i = 0; i < cols.size(); ++i) {
      FieldDesc f;
      f.name = cols[i].name;
      f.length = static_cast<uint32_t>(cols[i].width);
      fields_.push_back(f);
    }
    EncodeHeader(&fields_, 0, 2007, 1, 1);  // assigns the offsets
  }

  // Builds the raw bytes that Matches reads: one blank in front, then each value at its field's
  // full width. With widths 6, 6 and 3, NAME starts at byte 1, CITY at 7 and ROOM at 13, 16 bytes
  // in all.
  std::string Record(const std::string& name, const std::string& city, const std::string& room) {
    std::string r = " ";
    const std::string values[] = {name, city, room};
    for (size_t i = 0; i < fields_.size(); ++i) {
      std::string v = values[i];
      // Pads a short value with blanks, but also cuts one longer than its field without a word, so
      // test values must fit.
      v.resize(fields_[i].length, ' ');
      r += v;
    }
    return r;
  }

  bool Eval(const std::string& text, const std::string& record) {
    std::unique_ptr<Condition> c;
    Status s = Condition::Parse(text, fields_, &c);
    EXPECT_TRUE(s.ok()) << text;
    // A failed parse has already been reported by the EXPECT above; the check of s here keeps c
    // from being used when there may be no condition in it.
    return s.ok() && c->Matches(record.data());
  }

  std::vector<FieldDesc> fields_;
};

TEST_F(ConditionTest, EvaluatesTheLanguage) {
  const std::string ann = Record("ANN", "OSLO", "12");
  const std::string bob = Record("BOB", "", "7");
  // BOB's blank city reads as null, and comparing null is neither true nor false: NOT city =
  // 'OSLO' rejects him just as city = 'OSLO' does. AND binds tighter than OR: grouped from the
  // left, the row with room = '7' at its end would refuse ANN, whose room is 12. Padding is
  // dropped from the stored value but not from the literal, so '12 ' does not match.
  const struct {
    const char* text;
    bool ann, bob;
  } cases[] = {
      {"", true, true},
      {"   ", true, true},
      {"name = 'ANN'", true, false},
      {"[NAME]='ANN'", true, false},
      {"Name = 'ann'", false, false},
      {"name <> 'ANN'", false, true},
      {"name < 'B'", true, false},
      {"name > 'ANN'", false, true},
      {"name <= 'ANN'", true, false},
      {"name >= 'ANN'", true, true},
      {"'ANN' = name", true, false},
      {"name like 'A*'", true, false},
      {"name LIKE '*B'", false, true},
      {"name NOT LIKE 'A*'", false, true},
      {"city IS NULL", false, true},
      {"city is not null", true, false},
      {"city = ''", false, false},
      {"city LIKE '*'", true, false},
      {"NOT city = 'OSLO'", false, false},
      {"NOT (city = 'OSLO')", false, false},
      {"city = 'OSLO' OR name = 'BOB'", true, true},
      {"city = 'OSLO' AND name = 'BOB'", false, false},
      {"(name = 'ANN' OR name = 'BOB') AND NOT room = '7'", true, false},
      {"name = 'ANN' OR name = 'BOB' AND room = '7'", true, true},
      {"NOT NOT name = 'ANN'", true, false},
      {"room = '12'", true, false},
      {"room = '12 '", false, false},
      {"city = name OR room = room", true, true},
      {"city IS NULL OR NOT city IS NULL", true, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Eval(c.text, ann), c.ann) << c.text;
    EXPECT_EQ(Eval(c.text, bob), c.bob) << c.text;
  }
}

TEST_F(ConditionTest, QuotesAreDoubledInsideLiterals) {
  EXPECT_TRUE(Eval("name = 'O''NE'", Record("O'NE", "", "")));
  EXPECT_TRUE(Eval("name LIKE '*''*'", Record("O'NE", "", "")));
  EXPECT_FALSE(Eval("name LIKE '*''*'", Record("ONE", "", "")));
}

TEST_F(ConditionTest, RefusesMalformedConditionsNamingTheProblemAndPlace) {
  const struct {
    const char* text;
    // Counted from 1. An input that ends too soon is reported one past its end, as 8 for the seven
    // characters of "name = ", and a bad pattern at the opening quote of its literal.
    size_t pos;
    const char* detail;  // UTF-8, part of the message
  } cases[] = {
      {"name = 'ANN", 8, "кавычка"},
      {"[name = 'A'", 1, "'['"},
      {"nobody = 'A'", 1, "'nobody'"},
      {"name LIKE '[z-a]'", 11, "'z-a'"},
      {"name LIKE '[ab'", 11, "'['"},
      {"name = ", 8, "ожидается имя поля"},
      {"name 'A'", 6, "оператор"},
      {"(name = 'A'", 12, "')'"},
      {"name = 'A' )", 12, "лишний"},
      {"name = 'A' name", 12, "лишний"},
      {"name LIKE name", 11, "шаблон"},
      {"name IS 'A'", 9, "NULL"},
      {"name = 5", 8, "недопустимый символ '5'"},
      {"AND", 1, "ожидается"},
      {"[] = 'A'", 1, "пустое"},
  };
  for (const auto& c : cases) {
    std::unique_ptr<Condition> cond;
    Status s = Condition::Parse(c.text, fields_, &cond);
    ASSERT_FALSE(s.ok()) << c.text;
    EXPECT_EQ(s.code(), dao_error::kSyntaxInQuery);
    // The colon ends the number, so an expected position 1 cannot be satisfied by a reported 12.
    EXPECT_NE(s.message().find(test::Cp1251("позиции ") + std::to_string(c.pos) + ":"),
              std::string::npos)
        << c.text << " -> position";
    EXPECT_NE(s.message().find(test::Cp1251(c.detail)), std::string::npos) << c.text;
  }
}

TEST_F(ConditionTest, DeepNestingIsRefusedNotOverflowed) {
  std::string text(100000, '(');
  std::unique_ptr<Condition> cond;
  Status s = Condition::Parse(text, fields_, &cond);
  EXPECT_EQ(s.code(), dao_error::kSyntaxInQuery);
  std::string nots;
  for (int i = 0; i < 50000; ++i) nots += "NOT ";
  // Unlike the unclosed parentheses above, this text is well formed apart from its depth, so only
  // a limit on nesting can refuse it.
  s = Condition::Parse(nots + "name = 'A'", fields_, &cond);
  EXPECT_EQ(s.code(), dao_error::kSyntaxInQuery);
}

TEST_F(ConditionTest, LongChainsOfAndOrCostNoDepth) {
  const std::string hit = Record("ANNA", "OSLO", "7");
  // Each repeated term leaves the result open, true before AND and false before OR, so the last
  // term decides and evaluation cannot stop early.
  const struct {
    const char* term;
    const char* join;
    const char* last;
    bool want;
  } cases[] = {
      {"name = 'ANNA'", " AND ", "city = 'OSLO'", true},
      {"name = 'ANNA'", " AND ", "city = 'ROME'", false},
      {"name = 'BOB'", " OR ", "room = '7'", true},
      {"name = 'BOB'", " OR ", "room IS NULL", false},
  };
  for (const auto& c : cases) {
    std::string text;
    for (int i = 0; i < 300000; ++i) text += std::string(c.term) + c.join;
    text += c.last;
    EXPECT_EQ(Eval(text, hit), c.want) << c.join << c.last;
  }
}

TEST_F(ConditionTest, RequiredBytesNeverMissARow) {
  // Required names a field and bytes that every matching row must hold there. Among terms joined
  // by AND the longest bytes win, OSL over N, and the first on a tie, NN over OS. OR and negation
  // give none: a row can match the OR through its city with no N in its name, and skipping it for
  // that would lose a match.
  const struct {
    const char* text;
    bool has;
    int field;
    const char* bytes;
  } cases[] = {
      {"name LIKE '*NN*'", true, 0, "NN"},
      {"name LIKE '*N*' AND city LIKE '*OSL*'", true, 1, "OSL"},
      {"name LIKE '*NN*' AND city LIKE '*OS*' AND room = '7'", true, 0, "NN"},
      {"room = '7' AND name LIKE '*N*' AND city LIKE '*OSLO*'", true, 1, "OSLO"},
      {"name = 'ANN'", true, 0, "ANN"},
      {"name LIKE '*N*' OR city LIKE '*OSL*'", false, 0, ""},
      {"NOT name LIKE '*N*'", false, 0, ""},
      {"name NOT LIKE '*N*'", false, 0, ""},
      {"name < 'B'", false, 0, ""},
  };
  for (const auto& c : cases) {
    std::unique_ptr<Condition> cond;
    ASSERT_TRUE(Condition::Parse(c.text, fields_, &cond).ok()) << c.text;
    int field = -1;
    Needle needle;
    EXPECT_EQ(cond->Required(&field, &needle), c.has) << c.text;
    if (c.has) {
      EXPECT_EQ(field, c.field) << c.text;
      EXPECT_EQ(needle.Describe(), c.bytes) << c.text;
    }
  }
}

}  // namespace
}  // namespace tarvik
