#include "data/search_filter.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "data/record/record.h"

namespace directory {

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

}  // namespace

unsigned char CapitalLetter(unsigned char c) {
  if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 'a' + 'A');
  if (c >= kSmallA) return static_cast<unsigned char>(c - kSmallA + kCapitalA);
  for (size_t i = 0; kOtherSmall[i] != '\0'; ++i) {
    if (static_cast<unsigned char>(kOtherSmall[i]) == c) {
      return static_cast<unsigned char>(kOtherCapitals[i]);
    }
  }
  return c;
}

unsigned char SmallLetter(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c - 'A' + 'a');
  if (c >= kCapitalA && c < kSmallA) return static_cast<unsigned char>(c - kCapitalA + kSmallA);
  for (size_t i = 0; kOtherCapitals[i] != '\0'; ++i) {
    if (static_cast<unsigned char>(kOtherCapitals[i]) == c) {
      return static_cast<unsigned char>(kOtherSmall[i]);
    }
  }
  return c;
}

namespace {

// Appends the pattern of one byte that stands for itself: the wildcards and '[' as the
// one-byte list of themselves; everything else, ']' '!' '-' included, means itself outside a
// list.
void AppendLiteralByte(std::string* pattern, char c) {
  switch (c) {
    case '[':
    case '*':
    case '?':
    case '#':
      *pattern += '[';
      *pattern += c;
      *pattern += ']';
      break;
    default:
      *pattern += c;
  }
}

// Appends the pattern of "a or b" (two different bytes, neither 0). A list is closed by the
// first ']' in it, and one that starts with '!' is negated: so a list holding ']' is written as
// the negation of every other byte, in ranges whose ends are never ']'; otherwise '!' is not put
// first. Each range is written lo-hi, also a range of one byte, so a '-' cannot be misread.
void AppendEitherByte(std::string* pattern, unsigned char a, unsigned char b) {
  if (a > b) std::swap(a, b);
  *pattern += '[';
  if (a == ']' || b == ']') {
    *pattern += '!';
    const auto range = [pattern](unsigned lo, unsigned hi) {
      if (lo > hi) return;
      *pattern += static_cast<char>(lo);
      *pattern += '-';
      *pattern += static_cast<char>(hi);
    };
    range(1, a - 1u);
    range(a + 1u, b - 1u);
    range(b + 1u, 255);
  } else if (a == '!') {
    *pattern += static_cast<char>(b);
    *pattern += static_cast<char>(a);
  } else {
    *pattern += static_cast<char>(a);
    *pattern += static_cast<char>(b);
  }
  *pattern += ']';
}

// The pattern text in single quotes, every quote in it written twice.
std::string Quoted(const std::string& pattern) {
  std::string literal = "'";
  for (char c : pattern) {
    literal += c;
    if (c == '\'') literal += c;
  }
  literal += '\'';
  return literal;
}

}  // namespace

void ToSearchCapitals(std::string& text) {
  for (char& c : text) c = static_cast<char>(CapitalLetter(static_cast<unsigned char>(c)));
}

std::string LikeContainsLiteral(const std::string& prepared) {
  std::string pattern = "*";
  for (char c : prepared) {
    if (c == '\0') break;
    AppendLiteralByte(&pattern, c);
  }
  pattern += '*';
  return Quoted(pattern);
}

std::string CaseBlindContainsLiteral(const std::string& plain, bool scrambled) {
  std::string pattern = "*";
  for (char c : plain) {
    // A letter with two forms stands for both; any other byte for itself.
    const unsigned char upper = CapitalLetter(static_cast<unsigned char>(c));
    const unsigned char lower = SmallLetter(upper);
    std::string forms(1, c);
    if (upper != lower) forms = {static_cast<char>(upper), static_cast<char>(lower)};
    if (scrambled) ScrambleField(forms);
    // A form stored as 0 cannot be in a stored value, which ends there.
    forms.erase(std::remove(forms.begin(), forms.end(), '\0'), forms.end());
    if (forms.empty()) break;
    if (forms.size() == 1) {
      AppendLiteralByte(&pattern, forms[0]);
    } else {
      AppendEitherByte(&pattern, static_cast<unsigned char>(forms[0]),
                       static_cast<unsigned char>(forms[1]));
    }
  }
  pattern += '*';
  return Quoted(pattern);
}

std::string BuildSearchFilter(const Schema& schema, const SearchTexts& typed,
                              SearchTexts* remembered) {
  if (remembered->size() < static_cast<size_t>(schema.count)) remembered->resize(schema.count);
  std::string filter;
  for (int field = 0; field < schema.count; ++field) {
    const Field& entry = schema[field];
    if (!entry.searched || field >= static_cast<int>(typed.size())) continue;
    std::string text = typed[field];
    if (text.empty()) continue;
    if (entry.searchedInCapitals) ToSearchCapitals(text);
    (*remembered)[field] = text;
    if (!filter.empty()) filter += " AND ";
    for (const char* c = entry.name; *c != '\0'; ++c) {
      filter += (*c >= 'a' && *c <= 'z') ? static_cast<char>(*c - 'a' + 'A') : *c;
    }
    filter += " LIKE ";
    filter += CaseBlindContainsLiteral(text, entry.scrambled);
  }
  return filter;
}

}  // namespace directory
