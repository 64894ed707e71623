#include "engine/src/select.h"

#include <algorithm>
#include <vector>

#include "engine/src/parallel.h"

namespace tarvik {

namespace {

// What one thread scans: records [begin, end), rows found in table order.
struct Stretch {
  uint32_t begin = 0;
  uint32_t end = 0;
  std::vector<uint32_t> rows;
};

class Scanner {
 public:
  Scanner(const Table& table, const Condition& condition, ScanMethod method)
      : table_(table), condition_(condition), method_(method) {
    has_needle_ = condition.Required(&field_, &needle_);
  }

  void Run(Stretch* s) const {
    if (has_needle_) {
      ScanFor(s);
    } else {
      ScanAll(s);
    }
  }

 private:
  void ScanAll(Stretch* s) const {
    const uint32_t len = table_.record_length();
    const char* rec = table_.Record(s->begin);
    const bool always = condition_.always();
    for (uint32_t i = s->begin; i < s->end; ++i, rec += len) {
      if (rec[0] == kRecordDeleted) continue;
      if (always || condition_.Matches(rec)) s->rows.push_back(i);
    }
  }

  // Every matching record holds the needle inside the field, so one search
  // over the stretch's bytes finds the candidates; each is then checked
  // against the whole condition. A match lies inside one record, so the
  // stretch's bytes are all a search needs.
  void ScanFor(Stretch* s) const {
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
          s->rows.push_back(s->begin + static_cast<uint32_t>(row));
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

}  // namespace

void SelectRows(const Table& table, const Condition& condition, Keyset* rows,
                const ScanOptions& options) {
  const Scanner scanner(table, condition, options.method);
  const uint32_t n = table.record_count();
  const uint64_t per_row = std::max<uint32_t>(table.record_length(), 1);
  const unsigned count =
      ShareCount(n, static_cast<size_t>((options.min_bytes_per_thread + per_row - 1) / per_row),
                 options.threads);
  std::vector<Stretch> parts(count);
  for (unsigned k = 0; k < count; ++k) {
    parts[k].begin = static_cast<uint32_t>(ShareBegin(n, count, k));
    parts[k].end = static_cast<uint32_t>(ShareBegin(n, count, k + 1));
  }
  ForEachShare(count, [&](unsigned k) { scanner.Run(&parts[k]); });
  size_t total = 0;
  for (const Stretch& s : parts) total += s.rows.size();
  Keyset chosen;
  chosen.Reserve(total);
  for (const Stretch& s : parts) chosen.Append(s.rows.data(), s.rows.size());
  rows->Swap(chosen);
}

}  // namespace tarvik
