// The search condition of both directory views: the five search texts turned into one engine
// filter of LIKE terms joined by AND.
//
// Text is single-byte Windows-1251. The five fields are always handled in the order telephone,
// name, street, house, apartment. Nothing here touches a window or a table, so the city search
// and the favourites search share it.
#ifndef TARVIK_DATA_SEARCH_FILTER_H_
#define TARVIK_DATA_SEARCH_FILTER_H_

#include <array>
#include <cstddef>
#include <string>

#include "data/directory_fields.h"

// The search form's fields are the five directory fields, in their order.
enum SearchField {
  kSearchPhone = kFieldPhone,
  kSearchName = kFieldName,
  kSearchStreet = kFieldStreet,
  kSearchHouse = kFieldHouse,
  kSearchRoom = kFieldRoom,
  kSearchFieldCount = kDirectoryFieldCount
};

// One text per field, in field order.
using SearchTexts = std::array<std::string, kSearchFieldCount>;

// At most this many characters of a search field take part in a search.
constexpr size_t kSearchTextLimit = 98;

// Upper-cases every lower-case letter of Windows-1251, Latin and Cyrillic (ё and the letters of
// the other Cyrillic alphabets of the code page included). Other bytes stay as they are.
void ToSearchCapitals(std::string& text);

// One byte's capital and small form under the same rule (letters of Windows-1251 with two
// forms); every other byte is its own.
unsigned char CapitalLetter(unsigned char c);
unsigned char SmallLetter(unsigned char c);

// The text literal that makes LIKE match every value containing `prepared` literally: quotes,
// '*' on both ends; every quote written twice and every '[', '*', '?', '#' written as the
// one-character list "[[]", "[*]", "[?]", "[#]", so no byte of the text acts as a wildcard or
// ends the literal. `prepared` ends at its first zero byte, as a zero-terminated value would.
std::string LikeContainsLiteral(const std::string& prepared);

// The text literal that makes LIKE match every value containing the plain text `plain` in
// either letter case: each letter of Windows-1251 that has two forms (Latin, Russian with ё,
// and the code page's other Cyrillic letters) becomes the one-byte list of both, such as [Лл],
// and every other byte stands for itself, escaped as LikeContainsLiteral does. With
// `scrambled` the bytes are those of the stored form (ScrambleField), lists included. A form
// stored as a zero byte is left out of its list, and a byte that has no other form ends the
// text there, as it ends a stored value. A list that would hold ']' is written as the negation
// of all the other bytes, since a ']' in a list closes it.
std::string CaseBlindContainsLiteral(const std::string& plain, bool scrambled);

// Builds the filter from the texts read from the five search fields (each already cut to
// kSearchTextLimit). An empty text adds nothing. For every other field:
//   - name and street are upper-cased (ToSearchCapitals);
//   - its place in *remembered gets that text (as typed; in capitals for name and street); the
//     places of empty fields keep what they held;
//   - the term "<COLUMN> LIKE <literal>" is appended, " AND " between terms, COLUMN being PHONES,
//     USERS, STREET, HOUSE or ROOM and the literal CaseBlindContainsLiteral's, scrambled for
//     telephone and name: every field matches whatever the letter case of the stored value.
// All five empty: an empty filter (every row).
std::string BuildSearchFilter(const SearchTexts& typed, SearchTexts* remembered);

#endif  // TARVIK_DATA_SEARCH_FILTER_H_
