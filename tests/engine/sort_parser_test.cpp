/*
 * Checks ParseSort against a table of three fields. Accepted texts are spelled back as text and
 * compared; refused ones must give kBadSort with the position and the reason in the message. Both
 * tests walk a list of cases over the same fields.
 */
#include "engine/src/sort_parser.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/dao_errors.h"
#include "engine/messages.h"
#include "tests/engine/test_util.h"

namespace tarvik {
namespace {

// The order counts: SortKey::field is an index into this vector, so 0 is STREET, 1 is HOUSE and 2
// is ROOM.
std::vector<FieldDesc> Fields() {
  std::vector<FieldDesc> fields;
  for (const char* name : {"STREET", "HOUSE", "ROOM"}) {
    FieldDesc f;
    f.name = name;
    f.length = 8;
    fields.push_back(f);
  }
  return fields;
}

// The keys as text, "STREET DESC,HOUSE", to compare in one line.
std::string Spell(const std::vector<SortKey>& keys, const std::vector<FieldDesc>& fields) {
  std::string out;
  for (const SortKey& k : keys) {
    if (!out.empty()) out += ",";
    // Ascending keys get no suffix, so "Street ASC" and "street" both spell as "STREET".
    out += fields[k.field].name + (k.descending ? " DESC" : "");
  }
  return out;
}

TEST(SortParserTest, ReadsKeysInOrder) {
  const struct {
    const char* text;
    const char* keys;
  } cases[] = {
      {"", ""},
      {"   ", ""},
      {"street", "STREET"},
      {"[STREET]", "STREET"},
      {"Street ASC", "STREET"},
      {"street desc", "STREET DESC"},
      {"[house] DESC, room, street Asc", "HOUSE DESC,ROOM,STREET"},
      {"room,house", "ROOM,HOUSE"},
      {"  room  DeSc ,  [room]  ", "ROOM DESC,ROOM"},
  };
  const std::vector<FieldDesc> fields = Fields();
  for (const auto& c : cases) {
    // If this key were left in place, even the empty text would spell as "STREET DESC".
    std::vector<SortKey> keys = {{0, true}};  // cleared by the parse
    const Status s = ParseSort(c.text, fields, &keys);
    ASSERT_TRUE(s.ok()) << c.text << ": " << s.message();
    EXPECT_EQ(Spell(keys, fields), c.keys) << c.text;
  }
}

TEST(SortParserTest, NamesTheFaultAndItsPosition) {
  // The reason quotes the bare name, also when the text has it in brackets.
  const std::string unknown = msg::Format(msg::kWhyUnknownField, {"nosuch"});
  // Positions count from 1 and point at the start of the offending piece, bracket included. Where
  // the text ends too early they point one past it: "street," has 7 characters and gives 8.
  const struct {
    const char* text;
    const char* pos;
    std::string why;
  } cases[] = {
      {"[nosuch]", "1", unknown},
      {"street, nosuch DESC", "9", unknown},
      {"street,", "8", msg::kWhyExpectedField},
      {", street", "1", msg::kWhyExpectedField},
      {"'street'", "1", msg::kWhyExpectedField},
      {"street house", "8", msg::kWhyExpectedComma},
      {"street DESC DESC", "13", msg::kWhyExpectedComma},
      {"street ASC, house (", "19", msg::kWhyExpectedComma},
      {"[]", "1", msg::kWhyEmptyName},
      {"house, [street", "8", msg::kWhyUnclosedBracket},
  };
  const std::vector<FieldDesc> fields = Fields();
  for (const auto& c : cases) {
    std::vector<SortKey> keys;
    const Status s = ParseSort(c.text, fields, &keys);
    ASSERT_EQ(s.code(), dao_error::kBadSort) << c.text;
    // "... на позиции N: why."
    EXPECT_NE(s.message().find(test::Cp1251("позиции ") + c.pos + ": " + c.why + "."),
              std::string::npos)
        << c.text << ": " << s.message();
  }
}

}  // namespace
}  // namespace tarvik
