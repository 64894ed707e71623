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
// ties by record number, so the order is stable whatever sorts the words;
// they are sorted in place by their bits (see RadixSort), in time linear in
// their number.
//
// A key with few distinct values (street, house, a surname) is sorted by
// the rank of its value: one pass in table order gives each distinct value
// an id, the distinct values alone are ordered, and the words then carry the
// rank. Other keys carry the next characters of the value, each as its rank
// among the bytes that occur there (0 past the end of a value), so that as
// many characters as possible fit the bits and integer order is byte order;
// each run of equal keys is refined by the characters after them. Runs of
// equal keys go on to the next key.
//
// Memory beyond the words: a few kilobytes of counts on the stack, and, for
// a ranked key, about 12 bytes plus the field's width per distinct value.

// Sorts words shorter than this by insertion.
constexpr size_t kSmallSort = 32;

void InsertionSort(uint64_t* w, size_t n) {
  for (size_t i = 1; i < n; ++i) {
    const uint64_t v = w[i];
    size_t j = i;
    for (; j > 0 && w[j - 1] > v; --j) w[j] = w[j - 1];
    w[j] = v;
  }
}

// Sorts w ascending, in place: the highest 8 bits in which the words differ
// split them into 256 buckets (the words move by cycles, American-flag
// style), and each bucket is sorted the same way by the bits below.
void RadixSort(uint64_t* w, size_t n) {
  if (n <= kSmallSort) {
    InsertionSort(w, n);
    return;
  }
  uint64_t diff = 0;
  for (size_t i = 1; i < n; ++i) diff |= w[i] ^ w[0];
  if (diff == 0) return;
  const int top = 63 - __builtin_clzll(diff);
  const int shift = top >= 7 ? top - 7 : 0;
  uint32_t count[256] = {};
  for (size_t i = 0; i < n; ++i) ++count[(w[i] >> shift) & 0xFF];
  size_t next[256], end[256];
  size_t at = 0;
  for (int b = 0; b < 256; ++b) {
    next[b] = at;
    at += count[b];
    end[b] = at;
  }
  for (int b = 0; b < 256; ++b) {
    while (next[b] < end[b]) {
      uint64_t v = w[next[b]];
      unsigned d = static_cast<unsigned>((v >> shift) & 0xFF);
      while (d != static_cast<unsigned>(b)) {
        std::swap(v, w[next[d]++]);
        d = static_cast<unsigned>((v >> shift) & 0xFF);
      }
      w[next[b]++] = v;
    }
  }
  if (shift == 0) return;
  size_t start = 0;
  for (int b = 0; b < 256; ++b) {
    if (count[b] > 1) RadixSort(w + start, count[b]);
    start += count[b];
  }
}

class Sorter {
 public:
  Sorter(const Table& table, const std::vector<SortKey>& keys, uint32_t row_bits)
      : table_(table), keys_(keys), row_bits_(row_bits) {
    row_mask_ = (uint64_t{1} << row_bits) - 1;
  }

  void Sort(uint64_t* w, size_t n, size_t key) {
    if (ByRank(w, n, key)) return;
    ByBytes(w, n, key, 0);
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
    RadixSort(w, n);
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

  // Sorts by the characters from offset on, as many as the key bits hold.
  void ByBytes(uint64_t* w, size_t n, size_t key, size_t offset) {
    const FieldDesc& f = Field(key);
    const bool desc = keys_[key].descending;
    bool seen[256] = {};
    size_t longest = 0;
    for (size_t i = 0; i < n; ++i) {
      size_t len;
      const unsigned char* p = ValueOf(table_.Record(Row(w[i])), f, &len);
      for (size_t b = offset; b < len; ++b) seen[p[b]] = true;
      longest = std::max(longest, len);
    }
    uint64_t code[256];
    uint64_t base = 1;  // codes 1.., 0 past the end
    for (int v = 0; v < 256; ++v) code[v] = seen[v] ? base++ : 0;
    // As many characters as fit: base^chars - 1 must fit the key bits.
    const uint64_t room = uint64_t{1} << (64 - row_bits_);
    size_t chars = 0;
    uint64_t span = 1;
    while (offset + chars < longest && span <= room / base) {
      span *= base;
      ++chars;
    }
    for (size_t i = 0; i < n; ++i) {
      const uint32_t row = Row(w[i]);
      size_t len;
      const unsigned char* p = ValueOf(table_.Record(row), f, &len);
      uint64_t k = 0;
      for (size_t c = 0; c < chars; ++c) {
        k = k * base + (offset + c < len ? code[p[offset + c]] : 0);
      }
      if (desc) k = span - 1 - k;
      w[i] = (k << row_bits_) | row;
    }
    RadixSort(w, n);
    const bool longer = longest > offset + chars;
    ForEachRun(w, n, [&](uint64_t* run, size_t m) {
      if (longer) {
        ByBytes(run, m, key, offset + chars);
      } else {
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

  const Table& table_;
  const std::vector<SortKey>& keys_;
  uint32_t row_bits_;
  uint64_t row_mask_;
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
