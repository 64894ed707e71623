// The search condition of both directory views: the texts of a schema's searched fields turned
// into one engine filter of LIKE terms joined by AND, in field order. Text is single-byte
// Windows-1251. Nothing here touches a window or a table.
#ifndef TARVIK_DATA_SEARCH_FILTER_H_
#define TARVIK_DATA_SEARCH_FILTER_H_

#include <cstddef>
#include <string>
#include <vector>

#include "data/directory_fields.h"

namespace directory {

// One text per field of a schema, in field order; the texts of fields that are not searched are
// never read.
using SearchTexts = std::vector<std::string>;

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

// Builds the filter from the texts typed into the search fields of `schema` (each already cut to
// kSearchTextLimit). An empty text adds nothing. For every other searched field:
//   - a field searched in capitals (name, street) is upper-cased (ToSearchCapitals);
//   - its place in *remembered (made as long as the schema) gets that text (as typed; in
//     capitals for name and street); the places of empty fields keep what they held;
//   - the term "<COLUMN> LIKE <literal>" is appended, " AND " between terms, COLUMN being the
//     field's name in capitals (PHONES, USERS, ...) and the literal CaseBlindContainsLiteral's,
//     scrambled for a scrambled field: every field matches whatever the letter case of the
//     stored value.
// All empty: an empty filter (every row).
std::string BuildSearchFilter(const Schema& schema, const SearchTexts& typed,
                              SearchTexts* remembered);

}  // namespace directory

#endif  // TARVIK_DATA_SEARCH_FILTER_H_
