// Choosing the rows of a result set: every live record that satisfies the
// condition, in table order.
//
// A big table is scanned by several threads at once, each over its own
// stretch of whole records; their rows are joined in table order, so the
// result is the same as one thread's, row for row. The threads are started
// and joined inside the call.

#ifndef TARVIK_ENGINE_SRC_SELECT_H_
#define TARVIK_ENGINE_SRC_SELECT_H_

#include <cstdint>

#include "engine/src/condition.h"
#include "engine/src/keyset.h"
#include "engine/src/search.h"
#include "engine/table.h"

namespace tarvik {

struct ScanOptions {
  // 0: as many as the machine runs at once (see parallel.h).
  unsigned threads = 0;
  // A thread gets at least this many bytes of records; smaller tables are
  // scanned by fewer threads, the smallest by the calling one alone.
  uint64_t min_bytes_per_thread = uint64_t{4} << 20;
  ScanMethod method = ScanMethod::kBest;
};

// Replaces *rows by the chosen rows. Throws std::bad_alloc when memory runs
// out, leaving *rows as it was. room, when given, lends its block (its rows
// are lost) if it has room for every record, and gets back the biggest
// block the scan held, so that a caller that scans again and again takes
// no fresh memory from the system each time.
void SelectRows(const Table& table, const Condition& condition, Keyset* rows,
                const ScanOptions& options = ScanOptions(), Keyset* room = nullptr);

}  // namespace tarvik

#endif  // TARVIK_ENGINE_SRC_SELECT_H_
