// Sort keys of a result set and the sort itself. The order is by bytes of
// each value without trailing blanks, Null (all blank) first when ascending
// and last when descending; rows with equal keys keep their order in the
// keyset, which a query builds in table order, so the sort is stable.

#ifndef TARVIK_ENGINE_SRC_SORT_H_
#define TARVIK_ENGINE_SRC_SORT_H_

#include <string>
#include <vector>

#include "engine/src/keyset.h"
#include "engine/status.h"
#include "engine/table.h"

namespace tarvik {

struct SortKey {
  int field = -1;
  bool descending = false;
};

// Parses "[field] [ASC|DESC], ..." (names bare or bracketed, keywords
// case-insensitive). Blank text gives no keys. Errors: dao_error::kBadSort
// naming the problem and its 1-based position.
Status ParseSort(const std::string& text, const std::vector<FieldDesc>& fields,
                 std::vector<SortKey>* keys);

// Orders rows (record numbers of table, ascending) by keys.
void SortRows(const Table& table, const std::vector<SortKey>& keys, Keyset* rows);

}  // namespace tarvik

#endif  // TARVIK_ENGINE_SRC_SORT_H_
