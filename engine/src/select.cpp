#include "engine/src/select.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "engine/src/parallel.h"

namespace tarvik {

namespace {

// One stretch of records, [begin, end). Its rows are written in table order
// to the result's block from index begin on, where they cannot meet another
// stretch's, and count says how many there are. Neighbouring stretches are
// scanned by different threads at once, so each has a cache line of its own.
struct alignas(64) Stretch {
  uint32_t begin = 0;
  uint32_t end = 0;
  uint32_t count = 0;
};

// Where a scan puts its rows: kept in registers while the scan runs.
class Found {
 public:
  Found(Stretch* s, uint32_t* block) : s_(s), first_(block + s->begin), out_(first_) {}
  ~Found() { s_->count = static_cast<uint32_t>(out_ - first_); }
  Found(const Found&) = delete;
  Found& operator=(const Found&) = delete;
  // Adds the n rows, numbered from the stretch's first.
  void Add(const uint32_t* rows, size_t n) {
    for (size_t i = 0; i < n; ++i) out_[i] = s_->begin + rows[i];
    out_ += n;
  }

 private:
  Stretch* s_;
  uint32_t* first_;
  uint32_t* out_;
};

// Rows gather here, numbered from the stretch's first, until there are
// enough to check the rest of the condition on all of them at once: one
// call of each check for many rows.
class Batch {
 public:
  static constexpr size_t kRows = 512;

  Batch(const RecordArea& area, const std::vector<const Condition::Node*>& checks, Found* found)
      : area_(area), checks_(checks), found_(found) {}
  ~Batch() { Flush(); }
  Batch(const Batch&) = delete;
  Batch& operator=(const Batch&) = delete;

  void Add(uint32_t row) {
    rows_[n_++] = row;
    if (n_ == kRows) Flush();
  }
  // Adds row when take, without a branch: for scans that meet every row.
  void AddIf(uint32_t row, bool take) {
    rows_[n_] = row;
    n_ += take ? 1 : 0;
    if (n_ == kRows) Flush();
  }

  void Flush() {
    size_t n = n_;
    for (const Condition::Node* check : checks_) {
      if (n == 0) break;
      n = check->Keep(area_, rows_, n);
    }
    found_->Add(rows_, n);
    n_ = 0;
  }

 private:
  const RecordArea& area_;
  const std::vector<const Condition::Node*>& checks_;
  Found* found_;
  size_t n_ = 0;
  uint32_t rows_[kRows];
};

class Scanner {
 public:
  Scanner(const Table& table, const Condition& condition, ScanMethod method)
      : table_(table), plan_(condition.Plan()) {
    if (plan_.has_needle) search_ = NeedleSearch(plan_.needle, method);
  }

  // Scans s, writing its rows to block from index s->begin on.
  void Run(Stretch* s, uint32_t* block) const {
    const RecordArea area{table_.Record(s->begin), table_.record_length(), table_.Record(s->end)};
    Found found(s, block);
    Batch batch(area, plan_.checks, &found);
    if (plan_.has_needle) {
      ScanFor(s->end - s->begin, area, &batch);
    } else {
      ScanAll(s->end - s->begin, area, &batch);
    }
  }

 private:
  static void ScanAll(uint32_t rows, const RecordArea& area, Batch* batch) {
    const char* rec = area.base;
    for (uint32_t i = 0; i < rows; ++i, rec += area.length) {
      batch->AddIf(i, rec[0] != kRecordDeleted);
    }
  }

  // Every matching record holds the needle inside the field, so one search
  // over the stretch's bytes finds the candidates, and the checks of the
  // plan the rest. A match lies inside one record, so the stretch's bytes
  // are all a search needs; the vector loads may read past a chunk into the
  // next, never past the stretch.
  void ScanFor(uint32_t rows, const RecordArea& area, Batch* batch) const {
    const FieldDesc& field = table_.fields()[plan_.field];
    const size_t m = search_.needle().size();
    if (m > field.length) return;
    // A stretch is mapped, so its size fits size_t: no 64-bit division on
    // 32-bit machines. Starts are counted within a chunk of whole records
    // of about a megabyte, so that they fit 32 bits and their division
    // by the record length is a 32-bit one.
    const size_t len = area.length;
    const uint32_t chunk_rows = static_cast<uint32_t>(std::max<size_t>(1, (size_t{1} << 20) / len));
    const size_t lo = field.offset;
    const size_t hi = field.offset + field.length;  // the match must end by hi
    const size_t total = static_cast<size_t>(area.end - area.base);
    uint32_t starts[kFound];
    for (uint32_t first = 0; first < rows; first += std::min(chunk_rows, rows - first)) {
      const uint32_t count = std::min(chunk_rows, rows - first);
      const size_t offset = size_t{first} * len;
      const char* h = area.base + offset;
      // The starts of the needle inside the field of some record.
      size_t from = lo;
      const size_t to = size_t{count - 1} * len + hi - m + 1;
      const size_t avail = total - offset;
      size_t next_free = 0;  // starts below it lie in a record already taken
      while (from < to) {
        const size_t n = search_.Collect(h, from, to, avail, starts, kFound, &from);
        for (size_t i = 0; i < n; ++i) {
          const uint32_t pos = starts[i];
          if (pos < next_free) continue;
          const uint32_t row = pos / static_cast<uint32_t>(len);
          const size_t in = pos - size_t{row} * len;
          if (in < lo || in + m > hi) continue;
          next_free = size_t{row + 1} * len;
          if (h[size_t{row} * len] != kRecordDeleted) batch->Add(first + row);
        }
        // The rest of a record taken is no use.
        if (from < next_free + lo) from = next_free + lo;
      }
    }
  }

  // Room for the needle's starts that one Collect finds.
  static constexpr size_t kFound = 256;

  const Table& table_;
  Condition::ScanPlan plan_;
  NeedleSearch search_;
};

// Stretches a thread scans, at most: many smaller than a thread's share, so
// that threads that start late, or run slower, take fewer of them.
constexpr unsigned kStretchesPerThread = 8;

}  // namespace

void SelectRows(const Table& table, const Condition& condition, Keyset* rows,
                const ScanOptions& options, Keyset* room) {
  const Scanner scanner(table, condition, options.method);
  const uint32_t n = table.record_count();
  const uint64_t per_row = std::max<uint32_t>(table.record_length(), 1);
  const size_t min_rows =
      static_cast<size_t>((options.min_bytes_per_thread + per_row - 1) / per_row);
  const unsigned threads = ShareCount(n, min_rows, options.threads);
  const unsigned count =
      threads == 1 ? 1 : static_cast<unsigned>(std::min<size_t>(threads * kStretchesPerThread, n));
  // Room for every record: the pages of the block that no row reaches are
  // never touched, and rows go straight to their place, with no growing
  // lists to copy and join.
  Keyset chosen;
  if (room != nullptr && room->capacity() >= n) {
    chosen.Swap(*room);
  } else {
    chosen.Reserve(n);
  }
  std::vector<Stretch> parts(count);
  for (unsigned k = 0; k < count; ++k) {
    parts[k].begin = static_cast<uint32_t>(ShareBegin(n, count, k));
    parts[k].end = static_cast<uint32_t>(ShareBegin(n, count, k + 1));
  }
  uint32_t* out = chosen.data();
  ForEachShare(count, threads, [&](unsigned k) { scanner.Run(&parts[k], out); });
  // Close the gaps, in table order; the first stretch is in place.
  size_t total = 0;
  for (const Stretch& s : parts) {
    if (s.count != 0 && total != s.begin) {
      std::memmove(out + total, out + s.begin, size_t{s.count} * sizeof(uint32_t));
    }
    total += s.count;
  }
  chosen.SetSize(total);
  // A block mostly used keeps its room: trimming it would copy the rows.
  if (total < chosen.capacity() / 2) {
    // The rows move to a block their size; the big one goes back to the room,
    // for the next scan.
    Keyset fit;
    bool moved = false;
    if (room != nullptr) {
      try {
        fit.Append(out, total);
        moved = true;
      } catch (const std::bad_alloc&) {
        // No smaller block to be had: the rows stay in the big one.
      }
    }
    if (moved) {
      if (chosen.capacity() > room->capacity()) room->Swap(chosen);
      chosen.Swap(fit);
    } else {
      chosen.ShrinkToFit();
    }
  }
  rows->Swap(chosen);
}

}  // namespace tarvik
