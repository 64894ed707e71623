#include "engine/src/select.h"

#include "engine/src/search.h"

namespace tarvik {

namespace {

void ScanAll(const Table& table, const Condition& condition, Keyset* rows) {
  const uint32_t n = table.record_count();
  const uint32_t len = table.record_length();
  const char* rec = table.records();
  const bool always = condition.always();
  for (uint32_t i = 0; i < n; ++i, rec += len) {
    if (rec[0] == kRecordDeleted) continue;
    if (always || condition.Matches(rec)) rows->PushBack(i);
  }
}

// Every matching record holds the bytes inside the field, so one substring
// search over the whole record area finds the candidates; each is then
// checked against the whole condition.
void ScanFor(const Table& table, const Condition& condition, const FieldDesc& field,
             const std::string& bytes, Keyset* rows) {
  const uint64_t len = table.record_length();
  const uint64_t total = uint64_t{table.record_count()} * len;
  const char* base = table.records();
  const size_t m = bytes.size();
  if (m > field.length) return;
  const uint64_t lo = field.offset;
  const uint64_t hi = field.offset + field.length;  // the match must end by hi
  uint64_t at = lo;
  while (at + m <= total) {
    const char* hit = FindBytes(base + at, static_cast<size_t>(total - at), bytes.data(), m);
    if (hit == nullptr) return;
    uint64_t pos = static_cast<uint64_t>(hit - base);
    uint64_t row = pos / len;
    uint64_t in = pos % len;
    if (in < lo) {
      at = row * len + lo;
      continue;
    }
    if (in + m > hi) {
      at = (row + 1) * len + lo;
      continue;
    }
    const char* rec = base + row * len;
    if (rec[0] != kRecordDeleted && condition.Matches(rec))
      rows->PushBack(static_cast<uint32_t>(row));
    at = (row + 1) * len + lo;
  }
}

}  // namespace

void SelectRows(const Table& table, const Condition& condition, Keyset* rows) {
  rows->Clear();
  int field;
  std::string bytes;
  if (condition.Required(&field, &bytes)) {
    ScanFor(table, condition, table.fields()[field], bytes, rows);
  } else {
    ScanAll(table, condition, rows);
  }
  rows->ShrinkToFit();
}

}  // namespace tarvik
