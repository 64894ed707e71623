// The sort of a result set's rows by its keys (sort_parser.h). The order is by bytes of each
// value without trailing blanks, Null (all blank) first when ascending and last when descending;
// rows with equal keys keep their order in the keyset, which a query builds in table order, so
// the sort is stable.

#ifndef TARVIK_ENGINE_SRC_SORT_H_
#define TARVIK_ENGINE_SRC_SORT_H_

#include <vector>

#include "engine/src/keyset.h"
#include "engine/src/sort_parser.h"
#include "engine/table.h"

namespace tarvik {

// Orders rows (record numbers of table, ascending) by keys. Memory beyond the keyset: 16 bytes a
// row, plus for a key of few distinct values (20 + the field's width) / 4 bytes a row, never
// more than 16 x 64K x (20 + width) bytes. Throws std::bad_alloc, the rows then as they were.
void SortRows(const Table& table, const std::vector<SortKey>& keys, Keyset* rows);

}  // namespace tarvik

#endif  // TARVIK_ENGINE_SRC_SORT_H_
