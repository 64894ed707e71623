// Choosing the rows of a result set: every live record that satisfies the
// condition, in table order.

#ifndef TARVIK_ENGINE_SRC_SELECT_H_
#define TARVIK_ENGINE_SRC_SELECT_H_

#include "engine/src/condition.h"
#include "engine/src/keyset.h"
#include "engine/table.h"

namespace tarvik {

void SelectRows(const Table& table, const Condition& condition, Keyset* rows);

}  // namespace tarvik

#endif  // TARVIK_ENGINE_SRC_SELECT_H_
