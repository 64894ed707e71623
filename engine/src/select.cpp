#include "engine/src/select.h"

#include <algorithm>
#include <cstring>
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
  void Add(uint32_t row) { *out_++ = row; }

 private:
  Stretch* s_;
  uint32_t* first_;
  uint32_t* out_;
};

class Scanner {
 public:
  Scanner(const Table& table, const Condition& condition, ScanMethod method)
      : table_(table), condition_(condition), method_(method) {
    has_needle_ = condition.Required(&field_, &needle_);
  }

  // Scans s, writing its rows to block from index s->begin on.
  void Run(Stretch* s, uint32_t* block) const {
    if (has_needle_) {
      ScanFor(s, block);
    } else {
      ScanAll(s, block);
    }
  }

 private:
  void ScanAll(Stretch* s, uint32_t* block) const {
    const uint32_t len = table_.record_length();
    const char* rec = table_.Record(s->begin);
    const bool always = condition_.always();
    Found found(s, block);
    for (uint32_t i = s->begin; i < s->end; ++i, rec += len) {
      if (rec[0] == kRecordDeleted) continue;
      if (always || condition_.Matches(rec)) found.Add(i);
    }
  }

  // Every matching record holds the needle inside the field, so one search
  // over the stretch's bytes finds the candidates; each is then checked
  // against the whole condition. A match lies inside one record, so the
  // stretch's bytes are all a search needs.
  void ScanFor(Stretch* s, uint32_t* block) const {
    const FieldDesc& field = table_.fields()[field_];
    // A stretch is mapped, so its size fits size_t: no 64-bit division on
    // 32-bit machines.
    const size_t len = table_.record_length();
    const size_t m = needle_.size();
    if (m > field.length) return;
    const char* base = table_.Record(s->begin);
    const size_t total = size_t{s->end - s->begin} * len;
    const size_t lo = field.offset;
    const size_t hi = field.offset + field.length;  // the match must end by hi
    size_t at = lo;
    Found found(s, block);
    while (at + m <= total) {
      const char* hit = FindNeedle(base + at, total - at, needle_, method_);
      if (hit == nullptr) return;
      const size_t pos = static_cast<size_t>(hit - base);
      const size_t row = pos / len;
      const size_t in = pos - row * len;
      if (in < lo) {
        at = row * len + lo;
        continue;
      }
      if (in + m <= hi) {
        const char* rec = base + row * len;
        if (rec[0] != kRecordDeleted && condition_.Matches(rec)) {
          found.Add(s->begin + static_cast<uint32_t>(row));
        }
      }
      at = (row + 1) * len + lo;
    }
  }

  const Table& table_;
  const Condition& condition_;
  ScanMethod method_;
  bool has_needle_ = false;
  int field_ = -1;
  Needle needle_;
};

// Stretches a thread scans, at most: many smaller than a thread's share, so
// that threads that start late, or run slower, take fewer of them.
constexpr unsigned kStretchesPerThread = 8;

}  // namespace

void SelectRows(const Table& table, const Condition& condition, Keyset* rows,
                const ScanOptions& options) {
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
  chosen.Reserve(n);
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
  if (total < chosen.capacity() / 2) chosen.ShrinkToFit();
  rows->Swap(chosen);
}

}  // namespace tarvik
