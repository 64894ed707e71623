#include "engine/src/sort.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/dao_errors.h"
#include "engine/messages.h"
#include "engine/src/lexer.h"

namespace tarvik {

namespace {

Status SortError(size_t pos, const std::string& why) {
  return Status::Error(dao_error::kBadSort, msg::Format(msg::kBadSort, {std::to_string(pos), why}));
}

// The value of a field without its trailing blanks.
const unsigned char* ValueOf(const char* record, const FieldDesc& f, size_t* len) {
  const char* p = record + f.offset;
  size_t n = f.length;
  while (n > 0 && p[n - 1] == ' ') --n;
  *len = n;
  return reinterpret_cast<const unsigned char*>(p);
}

// The sort works on 64-bit words: the low row_bits hold the record number,
// the bits above a key for the row. Sorting the words orders by that key,
// ties by record number, so every pass is an integer sort and stable.
//
// A key with few distinct values (street, house, a surname) is sorted by
// the rank of its value: one pass in table order gives each distinct value
// an id, the distinct values alone are ordered, and the words then carry the
// rank. Other keys carry the next bytes of the value (big-endian, so that
// integer order is byte order); each run of equal bytes is refined by the
// bytes after them, then, only where a value holds zero bytes (which read
// like the zero padding), by length. Runs of equal keys go on to the next
// key. Either way the words are the only memory per row; the id table is
// per distinct value.
class Sorter {
 public:
  Sorter(const Table& table, const std::vector<SortKey>& keys, uint32_t row_bits)
      : table_(table), keys_(keys), row_bits_(row_bits) {
    row_mask_ = (uint64_t{1} << row_bits) - 1;
    chunk_bytes_ = (64 - row_bits) / 8;
  }

  void Sort(uint64_t* w, size_t n, size_t key) {
    if (ByRank(w, n, key)) return;
    ByBytes(w, n, key, 0, false);
  }

 private:
  uint32_t Row(uint64_t word) const { return static_cast<uint32_t>(word & row_mask_); }
  const FieldDesc& Field(size_t key) const { return table_.fields()[keys_[key].field]; }

  // Sorts by the rank of each value among the distinct values; false,
  // leaving the words' record numbers intact, when there are too many
  // distinct values for that to pay.
  bool ByRank(uint64_t* w, size_t n, size_t key) {
    const FieldDesc& f = Field(key);
    const size_t width = f.length;
    const size_t limit = std::max<size_t>(n / 8, 64);
    // Open addressing over the stored field bytes: equal values have equal
    // bytes, since the padding is blanks. A slot holds an id + 1; the
    // distinct values lie back to back in values, so that comparing with
    // them stays in memory of their own rather than across the file.
    std::vector<uint32_t> slots(256, 0);
    std::vector<uint32_t> hashes;  // by id
    std::string values;
    size_t mask = slots.size() - 1;
    for (size_t i = 0; i < n; ++i) {
      const uint32_t row = Row(w[i]);
      const char* p = table_.Record(row) + f.offset;
      const uint32_t h = Hash(p, width);
      size_t s = h & mask;
      uint32_t id;
      while (true) {
        if (slots[s] == 0) {
          if (hashes.size() >= limit) return false;
          id = static_cast<uint32_t>(hashes.size());
          hashes.push_back(h);
          values.append(p, width);
          slots[s] = id + 1;
          if (2 * hashes.size() > slots.size()) {
            Grow(&slots, hashes);
            mask = slots.size() - 1;
          }
          break;
        }
        id = slots[s] - 1;
        if (hashes[id] == h && std::memcmp(&values[id * width], p, width) == 0) break;
        s = (s + 1) & mask;
      }
      w[i] = (uint64_t{id} << row_bits_) | row;
    }
    const size_t d = hashes.size();
    std::vector<uint32_t> order(d);
    for (size_t id = 0; id < d; ++id) order[id] = static_cast<uint32_t>(id);
    const bool desc = keys_[key].descending;
    auto trimmed = [&](uint32_t id, size_t* len) {
      const char* v = &values[id * width];
      size_t m = width;
      while (m > 0 && v[m - 1] == ' ') --m;
      *len = m;
      return v;
    };
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
      size_t an, bn;
      const char* x = trimmed(a, &an);
      const char* y = trimmed(b, &bn);
      int c = std::memcmp(x, y, std::min(an, bn));
      if (c == 0) c = an < bn ? -1 : (an > bn ? 1 : 0);
      return desc ? c > 0 : c < 0;
    });
    std::vector<uint32_t>& rank = hashes;  // the hashes are done with
    for (size_t r = 0; r < d; ++r) rank[order[r]] = static_cast<uint32_t>(r);
    for (size_t i = 0; i < n; ++i) {
      w[i] = (uint64_t{rank[w[i] >> row_bits_]} << row_bits_) | Row(w[i]);
    }
    std::sort(w, w + n);
    NextKey(w, n, key);
    return true;
  }

  static uint32_t Hash(const char* p, size_t n) {
    uint64_t h = 0x9E3779B97F4A7C15ull ^ n;
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
      uint64_t v;
      std::memcpy(&v, p + i, 8);
      h = (h ^ v) * 0xFF51AFD7ED558CCDull;
      h ^= h >> 32;
    }
    uint64_t tail = 0;
    std::memcpy(&tail, p + i, n - i);
    h = (h ^ tail) * 0xC4CEB9FE1A85EC53ull;
    return static_cast<uint32_t>(h ^ (h >> 29));
  }

  static void Grow(std::vector<uint32_t>* slots, const std::vector<uint32_t>& hashes) {
    std::vector<uint32_t> bigger(slots->size() * 2, 0);
    const size_t mask = bigger.size() - 1;
    for (size_t id = 0; id < hashes.size(); ++id) {
      size_t s = hashes[id] & mask;
      while (bigger[s] != 0) s = (s + 1) & mask;
      bigger[s] = static_cast<uint32_t>(id + 1);
    }
    slots->swap(bigger);
  }

  // zeros: whether a value in these words, or in the run they came from,
  // held a zero byte in the bytes already compared.
  void ByBytes(uint64_t* w, size_t n, size_t key, size_t offset, bool zeros) {
    const FieldDesc& f = Field(key);
    const bool desc = keys_[key].descending;
    const uint64_t chunk_mask =
        chunk_bytes_ >= 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * chunk_bytes_)) - 1;
    bool longer = false;
    for (size_t i = 0; i < n; ++i) {
      const uint32_t row = Row(w[i]);
      size_t len;
      const unsigned char* p = ValueOf(table_.Record(row), f, &len);
      uint64_t chunk = 0;
      for (size_t b = 0; b < chunk_bytes_; ++b) {
        chunk <<= 8;
        if (offset + b < len) {
          chunk |= p[offset + b];
          zeros = zeros || p[offset + b] == 0;
        }
      }
      if (len > offset + chunk_bytes_) longer = true;
      if (desc) chunk = ~chunk & chunk_mask;
      w[i] = (chunk << row_bits_) | row;
    }
    std::sort(w, w + n);
    ForEachRun(w, n, [&](uint64_t* run, size_t m) {
      if (longer) {
        ByBytes(run, m, key, offset + chunk_bytes_, zeros);
      } else if (zeros) {
        ByLength(run, m, key);
      } else {
        // Without zero bytes, equal padded bytes are equal values.
        NextKey(run, m, key);
      }
    });
  }

  // Calls fn for every run of more than one word with equal bits above the
  // record number.
  template <typename Fn>
  void ForEachRun(uint64_t* w, size_t n, Fn fn) {
    size_t start = 0;
    for (size_t i = 1; i <= n; ++i) {
      if (i == n || (w[i] >> row_bits_) != (w[start] >> row_bits_)) {
        if (i - start > 1) fn(w + start, i - start);
        start = i;
      }
    }
  }

  // Words whose values are equal go on to the next key, if there is one.
  void NextKey(uint64_t* w, size_t n, size_t key) {
    if (key + 1 == keys_.size()) return;
    ForEachRun(w, n, [&](uint64_t* run, size_t m) { Sort(run, m, key + 1); });
  }

  void ByLength(uint64_t* w, size_t n, size_t key) {
    const FieldDesc& f = Field(key);
    const bool desc = keys_[key].descending;
    for (size_t i = 0; i < n; ++i) {
      const uint32_t row = Row(w[i]);
      size_t len;
      ValueOf(table_.Record(row), f, &len);
      uint64_t k = desc ? 0xFFFF - len : len;
      w[i] = (k << row_bits_) | row;
    }
    std::sort(w, w + n);
    NextKey(w, n, key);
  }

  const Table& table_;
  const std::vector<SortKey>& keys_;
  uint32_t row_bits_;
  uint64_t row_mask_;
  size_t chunk_bytes_;
};

}  // namespace

Status ParseSort(const std::string& text, const std::vector<FieldDesc>& fields,
                 std::vector<SortKey>* keys) {
  keys->clear();
  Lexer lexer(text);
  Token tok;
  std::string why;
  if (!lexer.Next(&tok, &why)) return SortError(tok.pos, why);
  if (tok.kind == Token::kEnd) return Status();
  while (true) {
    if (tok.kind != Token::kName && tok.kind != Token::kBracketName) {
      return SortError(tok.pos, msg::kWhyExpectedField);
    }
    if (tok.text.empty()) return SortError(tok.pos, msg::kWhyEmptyName);
    SortKey key;
    key.field = FindFieldIndex(fields, tok.text.data(), tok.text.size());
    if (key.field < 0) return SortError(tok.pos, msg::Format(msg::kWhyUnknownField, {tok.text}));
    if (!lexer.Next(&tok, &why)) return SortError(tok.pos, why);
    if (tok.IsKeyword("ASC") || tok.IsKeyword("DESC")) {
      key.descending = tok.IsKeyword("DESC");
      if (!lexer.Next(&tok, &why)) return SortError(tok.pos, why);
    }
    keys->push_back(key);
    if (tok.kind == Token::kEnd) return Status();
    if (tok.kind != Token::kComma) return SortError(tok.pos, msg::kWhyExpectedComma);
    if (!lexer.Next(&tok, &why)) return SortError(tok.pos, why);
  }
}

void SortRows(const Table& table, const std::vector<SortKey>& keys, Keyset* rows) {
  const size_t n = rows->size();
  if (keys.empty() || n < 2) return;
  uint32_t max_row = 0;
  for (size_t i = 0; i < n; ++i) max_row = std::max(max_row, (*rows)[i]);
  uint32_t row_bits = 1;
  while (row_bits < 32 && (max_row >> row_bits) != 0) ++row_bits;
  uint64_t* w = rows->Widen();
  Sorter(table, keys, row_bits).Sort(w, n, 0);
  rows->Narrow(w, row_bits);
}

}  // namespace tarvik
