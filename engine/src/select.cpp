#include "engine/src/select.h"

#include <algorithm>
#include <exception>
#include <thread>
#include <vector>

namespace tarvik {

namespace {

// What one thread scans: records [begin, end), rows found in table order.
struct Stretch {
  uint32_t begin = 0;
  uint32_t end = 0;
  std::vector<uint32_t> rows;
  std::exception_ptr error;
};

class Scanner {
 public:
  Scanner(const Table& table, const Condition& condition, ScanMethod method)
      : table_(table), condition_(condition), method_(method) {
    has_needle_ = condition.Required(&field_, &needle_);
  }

  void Run(Stretch* s) const {
    try {
      if (has_needle_) {
        ScanFor(s);
      } else {
        ScanAll(s);
      }
    } catch (...) {
      s->error = std::current_exception();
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
    const uint64_t len = table_.record_length();
    const size_t m = needle_.size();
    if (m > field.length) return;
    const char* base = table_.Record(s->begin);
    const uint64_t total = uint64_t{s->end - s->begin} * len;
    const uint64_t lo = field.offset;
    const uint64_t hi = field.offset + field.length;  // the match must end by hi
    uint64_t at = lo;
    while (at + m <= total) {
      const char* hit =
          FindNeedle(base + at, static_cast<size_t>(total - at), needle_, method_);
      if (hit == nullptr) return;
      const uint64_t pos = static_cast<uint64_t>(hit - base);
      const uint64_t row = pos / len;
      const uint64_t in = pos % len;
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

unsigned ThreadCount(const Table& table, const ScanOptions& options) {
  unsigned want = options.threads;
  if (want == 0) want = std::thread::hardware_concurrency();
  want = std::max(1u, std::min(want, ScanOptions::kMaxThreads));
  const uint64_t bytes = uint64_t{table.record_count()} * table.record_length();
  const uint64_t per = std::max<uint64_t>(options.min_bytes_per_thread, 1);
  const uint64_t fit = bytes / per;
  if (fit < want) want = static_cast<unsigned>(std::max<uint64_t>(fit, 1));
  return std::min<unsigned>(want, std::max<uint32_t>(table.record_count(), 1));
}

// Joins every started thread when the scan ends, however it ends.
class Workers {
 public:
  ~Workers() {
    for (std::thread& t : threads_) t.join();
  }
  std::vector<std::thread>& threads() { return threads_; }

 private:
  std::vector<std::thread> threads_;
};

}  // namespace

void SelectRows(const Table& table, const Condition& condition, Keyset* rows,
                const ScanOptions& options) {
  const Scanner scanner(table, condition, options.method);
  const uint32_t n = table.record_count();
  const unsigned count = ThreadCount(table, options);
  std::vector<Stretch> parts(count);
  for (unsigned k = 0; k < count; ++k) {
    parts[k].begin = static_cast<uint32_t>(uint64_t{n} * k / count);
    parts[k].end = static_cast<uint32_t>(uint64_t{n} * (k + 1) / count);
  }
  {
    Workers workers;
    std::vector<bool> started(count, false);
    if (count > 1) {
      workers.threads().reserve(count - 1);
      for (unsigned k = 1; k < count; ++k) {
        try {
          workers.threads().emplace_back([&scanner, &parts, k] { scanner.Run(&parts[k]); });
          started[k] = true;
        } catch (...) {
          break;  // the calling thread scans what no thread took
        }
      }
    }
    for (unsigned k = 0; k < count; ++k) {
      if (!started[k]) scanner.Run(&parts[k]);
    }
  }
  size_t total = 0;
  for (const Stretch& s : parts) {
    if (s.error) std::rethrow_exception(s.error);
    total += s.rows.size();
  }
  Keyset chosen;
  chosen.Reserve(total);
  for (const Stretch& s : parts) chosen.Append(s.rows.data(), s.rows.size());
  rows->Swap(chosen);
}

}  // namespace tarvik
