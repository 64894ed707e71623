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

// The text literal that makes LIKE match every value containing `prepared` literally: quotes,
// '*' on both ends; every quote written twice and every '[', '*', '?', '#' written as the
// one-character list "[[]", "[*]", "[?]", "[#]", so no byte of the text acts as a wildcard or
// ends the literal. `prepared` ends at its first zero byte, as a zero-terminated value would.
std::string LikeContainsLiteral(const std::string& prepared);

// Builds the filter from the texts read from the five search fields (each already cut to
// kSearchTextLimit). An empty text adds nothing. For every other field:
//   - name and street are upper-cased (ToSearchCapitals); telephone and name are then scrambled
//     (ScrambleField), the stored form of those two fields;
//   - its place in *remembered gets the text before scrambling (as typed; in capitals for name
//     and street); the places of empty fields keep what they held;
//   - the term "<COLUMN> LIKE <literal>" is appended, " AND " between terms, COLUMN being PHONES,
//     USERS, STREET, HOUSE or ROOM.
// All five empty: an empty filter (every row).
std::string BuildSearchFilter(const SearchTexts& typed, SearchTexts* remembered);

#endif  // TARVIK_DATA_SEARCH_FILTER_H_
