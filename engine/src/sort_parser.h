// The sort-key language of a result set's m_strSort: "[field] [ASC|DESC], ...", fields named bare
// or in brackets, keywords in any case. Its tokens are the condition language's (lexer.h).

#ifndef TARVIK_ENGINE_SRC_SORT_PARSER_H_
#define TARVIK_ENGINE_SRC_SORT_PARSER_H_

#include <string>
#include <vector>

#include "engine/status.h"
#include "engine/table.h"

namespace tarvik {

// One key of a sort: a field of the table, by its index in the table's fields.
struct SortKey {
  int field = -1;
  bool descending = false;
};

// The keys of text, most significant first, into *keys (cleared first). Blank text gives no
// keys. Errors:
// dao_error::kBadSort, its text naming the problem (an unknown field, a missing comma, an
// unclosed bracket ...) and its 1-based byte position.
Status ParseSort(const std::string& text, const std::vector<FieldDesc>& fields,
                 std::vector<SortKey>* keys);

}  // namespace tarvik

#endif  // TARVIK_ENGINE_SRC_SORT_PARSER_H_
