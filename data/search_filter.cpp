#include "data/search_filter.h"

#include <cstring>

#include "data/record/record.h"

namespace {

// The capital of each lower-case letter of Windows-1251 outside a-z and а-я. Latin letters with
// no capital in the code page (µ) have none here either.
struct CasePair {
  unsigned char lower;
  unsigned char upper;
};
constexpr CasePair kOtherCyrillic[] = {
    {0x90, 0x80},  // ђ Ђ
    {0x83, 0x81},  // ѓ Ѓ
    {0x9A, 0x8A},  // љ Љ
    {0x9C, 0x8C},  // њ Њ
    {0x9D, 0x8D},  // ќ Ќ
    {0x9E, 0x8E},  // ћ Ћ
    {0x9F, 0x8F},  // џ Џ
    {0xA2, 0xA1},  // ў Ў
    {0xBC, 0xA3},  // ј Ј
    {0xB4, 0xA5},  // ґ Ґ
    {0xB8, 0xA8},  // ё Ё
    {0xBA, 0xAA},  // є Є
    {0xB3, 0xB2},  // і І
    {0xBE, 0xBD},  // ѕ Ѕ
    {0xBF, 0xAF},  // ї Ї
};

unsigned char Capital(unsigned char c) {
  if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 'a' + 'A');
  if (c >= 0xE0) return static_cast<unsigned char>(c - 0x20);  // а..я
  for (const CasePair& p : kOtherCyrillic) {
    if (p.lower == c) return p.upper;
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
    filter += spec.filterColumn;
    filter += " LIKE ";
    filter += LikeContainsLiteral(text);
  }
  return filter;
}
