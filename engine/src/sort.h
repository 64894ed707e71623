// The sort of a result set's rows by its keys (sort_parser.h). The order is by bytes of each
// value without trailing blanks, Null (all blank) first when ascending and last when descending;
// rows with equal keys keep their order in the keyset, which a query builds in table order, so
// the sort is stable.

#ifndef TARVIK_ENGINE_SRC_SORT_H_
#define TARVIK_ENGINE_SRC_SORT_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/src/distinct_values.h"
#include "engine/src/key_packing.h"
#include "engine/src/keyset.h"
#include "engine/src/radix_sort.h"
#include "engine/src/sort_parser.h"
#include "engine/table.h"

namespace tarvik {

// The working memory of a table's queries, kept from one to the next (Table::sort_memory), so
// that a sort of millions of rows takes no fresh pages from the system: the sort's words and
// their scratch (16 bytes a row), its table of distinct values and the counts of its radix
// passes, and a block of rows for the next scan (select.h). What it learnt of each field (how
// many distinct values it had) guides the next sort of it. It goes with the table, and whenever
// memory runs short (ReleaseSortMemory).
class SortMemory {
 public:
  SortMemory();
  ~SortMemory();
  SortMemory(const SortMemory&) = delete;
  SortMemory& operator=(const SortMemory&) = delete;

  // What a field's last sort found.
  struct Hint {
    size_t distinct = 0;    // by rank: the distinct values it held (0: never ranked)
    size_t rows = 0;        // among this many rows
    bool too_many = false;  // too many to rank
    bool codes_known = false;  // by bytes: the codes of the bytes its values held
    ByteCodes codes;
    size_t longest = 0;  // and the longest value
  };

  // Block 0 or 1 with room for at least n words (its contents lost when it grows).
  uint64_t* Words(int block, size_t n);
  DistinctValues& distinct() { return distinct_; }
  RadixCounts& counts() { return counts_; }
  Keyset& spare_rows() { return spare_rows_; }
  // The room for the rows of a scan of a table of records: the block a query before left
  // (spare_rows), or for a scan that takes every row, a huge block (Block) made for it, since
  // such a scan touches every page of it (throws std::bad_alloc).
  Keyset& ScanRoom(size_t records, bool every_row);
  Hint& hint(int field);
  // Frees every block: for its user, inside a Use.
  void FreeBlocks();
  // Frees every block, and as ReleaseSortMemory those of every other table: for its user whose
  // allocation failed, inside a Use, before it tries again.
  void FreeAll();
  size_t bytes() const;

  // Marks the memory in use by a query for the scope (scopes nest), so that a release asked for
  // by another thread leaves it alone.
  class Use {
   public:
    explicit Use(SortMemory* m);
    ~Use();
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;

   private:
    SortMemory* m_;
  };

 private:
  friend void ReleaseSortMemory();

  Block words_[2];
  DistinctValues distinct_;
  RadixCounts counts_;
  Keyset spare_rows_;
  std::vector<Hint> hints_;
  unsigned users_ = 0;  // Use scopes open, guarded by the registry's lock
};

// Frees the kept working memory of every table but those whose queries run: for a caller whose
// allocation failed, before it tries again.
void ReleaseSortMemory();

// The kept memory of table, made by the first call (throws std::bad_alloc).
SortMemory& KeptMemory(const Table& table);

// Orders rows (record numbers of table, ascending) by keys. Memory beyond the keyset: 16 bytes a
// row, plus for a key of few distinct values (8 to 16 + the field's width) bytes a distinct
// value, up to 2^21 values and a quarter of the rows; kept with the table for its next sort.
// Throws std::bad_alloc (after freeing the kept memory and trying once more), the rows then as
// they were.
void SortRows(const Table& table, const std::vector<SortKey>& keys, Keyset* rows);

// The rows of table that are not deleted, ordered by keys, into rows (which loses what it held):
// the scan of every row and the sort's first pass read each record once for both. room: a block
// of rows a query before left, taken when it holds every record (else a huge block is made).
// Memory and failures as SortRows; rows as it was when it throws.
void SortEveryRow(const Table& table, const std::vector<SortKey>& keys, Keyset* rows,
                  Keyset* room);

// The rank of each of the values of d, by id, into rank[0, d.size()): in byte order of the
// values without their trailing blanks, a shorter value first on a common prefix (so an
// all-blank value, a Null, is first), or the reverse when descending. No two values rank alike.
// words has room for 2 * d.size() words; counts, when given, serves its counting passes.
void RankDistinct(const DistinctValues& d, bool descending, uint64_t* words, uint64_t* rank,
                  RadixCounts* counts = nullptr);

}  // namespace tarvik

#endif  // TARVIK_ENGINE_SRC_SORT_H_
