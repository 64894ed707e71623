#include "data/search_filter.h"

#include <cstring>

#include "data/record/record.h"

namespace {

// The small letters of Windows-1251 outside a-z and а-я, and their capitals, place by place.
// Latin letters with no capital in the code page (µ) have none here either.
constexpr char kOtherSmall[] = "ђѓљњќћџўјґёєіѕї";
constexpr char kOtherCapitals[] = "ЂЃЉЊЌЋЏЎЈҐЁЄІЅЇ";
static_assert(sizeof kOtherSmall == 16 && sizeof kOtherCapitals == 16,
              "one byte per letter: the texts are compiled to Windows-1251");

// а..я close the code page: from а on, each small letter is its capital's place plus 0x20.
constexpr unsigned char kSmallA = static_cast<unsigned char>('а');
constexpr unsigned char kCapitalA = static_cast<unsigned char>('А');
static_assert(static_cast<unsigned char>('я') == 0xFF, "я is the code page's last byte");

unsigned char Capital(unsigned char c) {
  if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 'a' + 'A');
  if (c >= kSmallA) return static_cast<unsigned char>(c - kSmallA + kCapitalA);
  for (size_t i = 0; kOtherSmall[i] != '\0'; ++i) {
    if (static_cast<unsigned char>(kOtherSmall[i]) == c) {
      return static_cast<unsigned char>(kOtherCapitals[i]);
    }
  }
  return c;
}

}  // namespace

void ToSearchCapitals(std::string& text) {
  for (char& c : text) c = static_cast<char>(Capital(static_cast<unsigned char>(c)));
}

std::string LikeContainsLiteral(const std::string& prepared) {
  std::string literal = "'*";
  for (char c : prepared) {
    if (c == '\0') break;
    switch (c) {
      case '\'':
        literal += "''";
        break;
      case '[':
      case '*':
      case '?':
      case '#':
        literal += '[';
        literal += c;
        literal += ']';
        break;
      default:
        literal += c;
    }
  }
  literal += "*'";
  return literal;
}

std::string BuildSearchFilter(const SearchTexts& typed, SearchTexts* remembered) {
  std::string filter;
  for (int field = 0; field < kSearchFieldCount; ++field) {
    std::string text = typed[field];
    if (text.empty()) continue;
    const DirectoryFieldSpec& spec = kDirectoryFields[field];
    if (spec.searchedInCapitals) ToSearchCapitals(text);
    (*remembered)[field] = text;
    if (spec.scrambled) ScrambleField(text);
    if (!filter.empty()) filter += " AND ";
    for (const char* c = spec.name; *c != '\0'; ++c) {
      filter += (*c >= 'a' && *c <= 'z') ? static_cast<char>(*c - 'a' + 'A') : *c;
    }
    filter += " LIKE ";
    filter += LikeContainsLiteral(text);
  }
  return filter;
}
