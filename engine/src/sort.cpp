#include "engine/src/sort.h"

#include <algorithm>

#include "engine/dao_errors.h"
#include "engine/messages.h"
#include "engine/src/lexer.h"

namespace tarvik {

namespace {

Status SortError(size_t pos, const std::string& why) {
  return Status::Error(dao_error::kBadSort, msg::Format(msg::kBadSort, {std::to_string(pos), why}));
}

// The sort works on 64-bit words: the low row_bits hold the record number,
// the bits above hold the next bytes of the key (big-endian, so that integer
// order is byte order). Sorting the words orders by those bytes, ties by
// record number. Each run of equal key bytes is then refined by the next
// bytes of the key, then by its length (equal bytes, zero padded, differ
// only in length), then by the next key: every pass is an integer sort.
class Sorter {
 public:
  Sorter(const Table& table, const std::vector<SortKey>& keys, uint32_t row_bits)
      : table_(table), keys_(keys), row_bits_(row_bits) {
    row_mask_ = (uint64_t{1} << row_bits) - 1;
    chunk_bytes_ = (64 - row_bits) / 8;
  }

  void Sort(uint64_t* w, size_t n, size_t key, size_t offset) {
    const FieldDesc& f = table_.fields()[keys_[key].field];
    const bool desc = keys_[key].descending;
    const uint64_t chunk_mask =
        chunk_bytes_ >= 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * chunk_bytes_)) - 1;
    bool longer = false;
    for (size_t i = 0; i < n; ++i) {
      uint32_t row = static_cast<uint32_t>(w[i] & row_mask_);
      size_t len;
      const unsigned char* p =
          reinterpret_cast<const unsigned char*>(ValueOf(table_.Record(row), f, &len));
      uint64_t chunk = 0;
      for (size_t b = 0; b < chunk_bytes_; ++b) {
        chunk <<= 8;
        if (offset + b < len) chunk |= p[offset + b];
      }
      if (len > offset + chunk_bytes_) longer = true;
      if (desc) chunk = ~chunk & chunk_mask;
      w[i] = (chunk << row_bits_) | row;
    }
    std::sort(w, w + n);
    ForEachRun(w, n, [&](uint64_t* run, size_t m) {
      if (longer) {
        Sort(run, m, key, offset + chunk_bytes_);
      } else {
        ByLength(run, m, key);
      }
    });
  }

 private:
  static const char* ValueOf(const char* record, const FieldDesc& f, size_t* len) {
    const char* p = record + f.offset;
    size_t n = f.length;
    while (n > 0 && p[n - 1] == ' ') --n;
    *len = n;
    return p;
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

  void ByLength(uint64_t* w, size_t n, size_t key) {
    const FieldDesc& f = table_.fields()[keys_[key].field];
    const bool desc = keys_[key].descending;
    bool mixed = false;
    size_t first_len = 0;
    for (size_t i = 0; i < n; ++i) {
      uint32_t row = static_cast<uint32_t>(w[i] & row_mask_);
      size_t len;
      ValueOf(table_.Record(row), f, &len);
      if (i == 0) first_len = len;
      if (len != first_len) mixed = true;
      uint64_t k = desc ? 0xFFFF - len : len;
      w[i] = (k << row_bits_) | row;
    }
    if (mixed) std::sort(w, w + n);
    if (key + 1 == keys_.size()) return;
    if (!mixed) {
      Sort(w, n, key + 1, 0);
      return;
    }
    ForEachRun(w, n, [&](uint64_t* run, size_t m) { Sort(run, m, key + 1, 0); });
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
  Sorter(table, keys, row_bits).Sort(w, n, 0, 0);
  rows->Narrow(w, row_bits);
}

}  // namespace tarvik
