#include "engine/src/sort.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string>

#include "engine/dao_errors.h"
#include "engine/messages.h"
#include "engine/src/lexer.h"
#include "engine/src/parallel.h"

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
// they are sorted by counting passes over their key bits (see KeySort), in
// time linear in their number.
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
// Memory beyond the keyset: the words (8 bytes a row), a scratch array of
// as many, 2 KB of counts per thread, and for a ranked key at most 20 bytes
// plus the field's width per distinct value, per thread, a thread keeping
// at most 64K values and a quarter of its rows: in all at most 16 bytes a
// row plus (20 + width) / 4 bytes a row, and never more than 16 x 64K x
// (20 + width) bytes for the values.

// A table for each share of a pass. One share (every small run of a
// multi-key sort) keeps its table on the stack, with no heap block.
template <typename T>
class PerShare {
 public:
  explicit PerShare(unsigned shares) : more_(shares > 1 ? shares : 0) {}
  T& operator[](unsigned k) { return more_.empty() ? one_ : more_[k]; }

 private:
  T one_;
  std::vector<T> more_;
};

// Sorts words shorter than this by insertion.
constexpr size_t kSmallSort = 48;

void InsertionSort(uint64_t* w, size_t n) {
  for (size_t i = 1; i < n; ++i) {
    const uint64_t v = w[i];
    size_t j = i;
    for (; j > 0 && w[j - 1] > v; --j) w[j] = w[j - 1];
    w[j] = v;
  }
}

// Below this many words a share of a pass is not worth a thread.
constexpr size_t kWordsPerShare = 1 << 16;

// Sorts w by the bits above row_bits, stably, with scratch room for n
// words: a counting pass per 8 bits of key, from the lowest, skipping the
// bits in which all the words agree. Words of equal key are in ascending
// record number when this is called (a query's rows are in table order,
// and a run of equal keys out of a sort is too), so the result is the order
// of the whole words, and small runs are sorted as such. Big passes are
// split into shares, each counting and then moving its own stretch of
// words to where the counts of the shares before it say.
void KeySort(uint64_t* w, size_t n, uint32_t row_bits, uint64_t* scratch) {
  if (n <= kSmallSort) {
    InsertionSort(w, n);
    return;
  }
  const unsigned shares = ShareCount(n, kWordsPerShare);
  uint64_t used_by[kMaxThreads] = {};
  ForEachShare(shares, [&](unsigned k) {
    uint64_t used = 0;
    for (size_t i = ShareBegin(n, shares, k), e = ShareBegin(n, shares, k + 1); i < e; ++i) {
      used |= w[i] >> row_bits;
    }
    used_by[k] = used;
  });
  uint64_t used = 0;
  for (unsigned k = 0; k < shares; ++k) used |= used_by[k];
  if (used == 0) return;
  const int digits = (64 - __builtin_clzll(used) + 7) / 8;
  // count[k][b]: the words of share k whose current digit is b.
  PerShare<std::array<size_t, 256>> count(shares);
  uint64_t* from = w;
  uint64_t* to = scratch;
  for (int d = 0; d < digits; ++d) {
    const unsigned shift = row_bits + 8 * static_cast<unsigned>(d);
    if (((used >> (8 * d)) & 0xFF) == 0) continue;  // all zero here
    ForEachShare(shares, [&](unsigned k) {
      std::array<size_t, 256>& c = count[k];
      c.fill(0);
      for (size_t i = ShareBegin(n, shares, k), e = ShareBegin(n, shares, k + 1); i < e; ++i) {
        ++c[(from[i] >> shift) & 0xFF];
      }
    });
    // Where each share's words of each digit go.
    size_t at = 0;
    bool moves = true;
    for (int b = 0; b < 256; ++b) {
      size_t total = 0;
      for (unsigned k = 0; k < shares; ++k) {
        const size_t c = count[k][b];
        count[k][b] = at;
        at += c;
        total += c;
      }
      if (total == n) moves = false;  // one digit for all: nothing moves
    }
    if (!moves) continue;
    ForEachShare(shares, [&](unsigned k) {
      std::array<size_t, 256>& next = count[k];
      for (size_t i = ShareBegin(n, shares, k), e = ShareBegin(n, shares, k + 1); i < e; ++i) {
        to[next[(from[i] >> shift) & 0xFF]++] = from[i];
      }
    });
    std::swap(from, to);
  }
  if (from != w) {
    ForEachShare(shares, [&](unsigned k) {
      const size_t b = ShareBegin(n, shares, k), e = ShareBegin(n, shares, k + 1);
      std::memcpy(w + b, from + b, (e - b) * sizeof(uint64_t));
    });
  }
}

class Sorter {
 public:
  Sorter(const Table& table, const std::vector<SortKey>& keys, uint32_t row_bits,
         uint64_t* scratch)
      : table_(table), keys_(keys), row_bits_(row_bits), scratch_(scratch) {
    row_mask_ = (uint64_t{1} << row_bits) - 1;
  }

  void Sort(uint64_t* w, size_t n, size_t key) {
    if (base_ == nullptr) base_ = w;
    if (ByRank(w, n, key)) return;
    ByBytes(w, n, key, 0);
  }

 private:
  uint32_t Row(uint64_t word) const { return static_cast<uint32_t>(word & row_mask_); }

  // The rows of a set lie anywhere in the table: the value a few words on
  // is asked for early, so that reading a set is bound by the memory's
  // throughput rather than by one miss after another.
  static constexpr size_t kAhead = 16;
  void Prefetch(const uint64_t* w, size_t i, size_t end, const FieldDesc& f) const {
    if (i + kAhead < end) __builtin_prefetch(table_.Record(Row(w[i + kAhead])) + f.offset);
  }
  const FieldDesc& Field(size_t key) const { return table_.fields()[keys_[key].field]; }

  // The distinct values of one share of the words, by open addressing
  // over the stored field bytes: equal values have equal bytes, since the
  // padding is blanks. A slot holds an id + 1; the values lie back to back,
  // so that comparing with them stays in memory of their own rather than
  // across the file.
  struct Distinct {
    explicit Distinct(size_t w) : width(w) {}
    size_t width;
    std::vector<uint32_t> slots = std::vector<uint32_t>(256, 0);
    std::vector<uint32_t> hashes;  // by id
    std::string values;

    // The id of the value at p, added if new; -1 when that would make more
    // than limit.
    long Id(const char* p, uint32_t h, size_t limit) {
      size_t mask = slots.size() - 1;
      size_t s = h & mask;
      while (true) {
        if (slots[s] == 0) {
          if (hashes.size() >= limit) return -1;
          const uint32_t id = static_cast<uint32_t>(hashes.size());
          hashes.push_back(h);
          values.append(p, width);
          slots[s] = id + 1;
          if (2 * hashes.size() > slots.size()) Grow(&slots, hashes);
          return id;
        }
        const uint32_t id = slots[s] - 1;
        if (hashes[id] == h && std::memcmp(&values[id * width], p, width) == 0) return id;
        s = (s + 1) & mask;
      }
    }
  };

  // Sorts by the rank of each value among the distinct values; false,
  // leaving the words' record numbers intact, when there are too many
  // distinct values for that to pay. Big sets are split into shares, each
  // with its own distinct values, merged afterwards.
  bool ByRank(uint64_t* w, size_t n, size_t key) {
    // Small sets (the runs of a multi-key sort, mostly) go by bytes: ranks
    // would cost them a table of values each.
    if (n < kRanksFrom) return false;
    const FieldDesc& f = Field(key);
    const size_t width = f.length;
    // Ranks pay while there are few values: at most one in 8 rows, and no
    // more than 64K, beyond which a share gives up early.
    const size_t limit = std::min<size_t>(std::max<size_t>(n / 8, 64), 1 << 16);
    const unsigned shares = ShareCount(n, kRowsPerShare);
    std::vector<Distinct> local(shares, Distinct(width));
    std::vector<char> over(shares, 0);
    ForEachShare(shares, [&](unsigned k) {
      Distinct& d = local[k];
      const size_t begin = ShareBegin(n, shares, k), end = ShareBegin(n, shares, k + 1);
      // A share whose rows are mostly distinct gives up early: the whole
      // set would be, too, or close to it.
      const size_t share_limit = std::min(limit, std::max<size_t>((end - begin) / 4, 64));
      for (size_t i = begin; i < end; ++i) {
        Prefetch(w, i, end, f);
        const uint32_t row = Row(w[i]);
        const char* p = table_.Record(row) + f.offset;
        const long id = d.Id(p, Hash(p, width), share_limit);
        // Half of the first rows distinct already: so are most of the rest
        // (names, numbers), and ranks would not pay.
        if (id < 0 || (i - begin == kRankProbe && d.hashes.size() > kRankProbe / 2)) {
          over[k] = 1;
          return;
        }
        w[i] = (uint64_t(id) << row_bits_) | row;
      }
    });
    for (char o : over) {
      if (o) return false;
    }
    // Every share's ids as ids of one table of all the values.
    Distinct all(width);
    std::vector<std::vector<uint32_t>> to_all(shares);
    for (unsigned k = 0; k < shares; ++k) {
      const Distinct& d = local[k];
      to_all[k].resize(d.hashes.size());
      for (size_t id = 0; id < d.hashes.size(); ++id) {
        const long g = all.Id(&d.values[id * width], d.hashes[id], limit);
        if (g < 0) return false;
        to_all[k][id] = static_cast<uint32_t>(g);
      }
    }
    local.clear();
    const size_t d = all.hashes.size();
    std::vector<uint32_t> order(d);
    for (size_t id = 0; id < d; ++id) order[id] = static_cast<uint32_t>(id);
    const bool desc = keys_[key].descending;
    const std::string& values = all.values;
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
    std::vector<uint32_t>& rank = all.hashes;  // the hashes are done with
    for (size_t r = 0; r < d; ++r) rank[order[r]] = static_cast<uint32_t>(r);
    for (unsigned k = 0; k < shares; ++k) {
      for (uint32_t& g : to_all[k]) g = rank[g];
    }
    ForEachShare(shares, [&](unsigned k) {
      const std::vector<uint32_t>& ranks = to_all[k];
      for (size_t i = ShareBegin(n, shares, k), e = ShareBegin(n, shares, k + 1); i < e; ++i) {
        w[i] = (uint64_t{ranks[w[i] >> row_bits_]} << row_bits_) | Row(w[i]);
      }
    });
    KeySort(w, n, row_bits_, scratch_ + (w - base_));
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

  // Below this many rows a share is not worth a thread.
  static constexpr size_t kRowsPerShare = 1 << 16;
  // Below this many rows a sort goes by bytes, not by ranks.
  static constexpr size_t kRanksFrom = 1 << 11;
  // The rows of a share after which ranks are given up when half of them
  // were distinct.
  static constexpr size_t kRankProbe = 1 << 13;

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

  // The code of each byte in a field's values: 1.. for the bytes that
  // occur, in byte order, 0 past a value's end; base is one more than the
  // highest code.
  struct Codes {
    uint64_t code[256];
    uint64_t base;
  };

  // Sorts by the characters from offset on, as many as the key bits hold.
  // A run of equal leading characters goes on with the codes of the set it
  // came from (its bytes are among that set's), so that it reads its rows'
  // values once per step, not twice.
  void ByBytes(uint64_t* w, size_t n, size_t key, size_t offset,
               const Codes* inherited = nullptr) {
    const FieldDesc& f = Field(key);
    const bool desc = keys_[key].descending;
    const unsigned shares = ShareCount(n, kRowsPerShare);
    size_t longest_by[kMaxThreads] = {};
    Codes own;
    if (inherited == nullptr) {
      // The bytes that occur from offset on, and the longest value, share
      // by share.
      PerShare<std::array<bool, 256>> seen_by(shares);
      ForEachShare(shares, [&](unsigned k) {
        std::array<bool, 256>& seen = seen_by[k];
        seen.fill(false);
        size_t longest = 0;
        for (size_t i = ShareBegin(n, shares, k), e = ShareBegin(n, shares, k + 1); i < e; ++i) {
          Prefetch(w, i, e, f);
          size_t len;
          const unsigned char* p = ValueOf(table_.Record(Row(w[i])), f, &len);
          for (size_t b = offset; b < len; ++b) seen[p[b]] = true;
          longest = std::max(longest, len);
        }
        longest_by[k] = longest;
      });
      own.base = 1;
      for (int v = 0; v < 256; ++v) {
        bool any = false;
        for (unsigned k = 0; k < shares; ++k) any = any || seen_by[k][v];
        own.code[v] = any ? own.base++ : 0;
      }
    }
    const Codes& codes = inherited != nullptr ? *inherited : own;
    size_t longest = 0;
    for (unsigned k = 0; k < shares; ++k) longest = std::max(longest, longest_by[k]);
    // As many characters as fit: base^chars - 1 must fit the key bits. An
    // inherited set does not know its longest value yet: the field's end
    // bounds it.
    const size_t end = inherited != nullptr ? f.length : longest;
    const uint64_t base = codes.base;
    const uint64_t room = uint64_t{1} << (64 - row_bits_);
    size_t chars = 0;
    uint64_t span = 1;
    while (offset + chars < end && span <= room / base) {
      span *= base;
      ++chars;
    }
    ForEachShare(shares, [&](unsigned k) {
      size_t longest_here = 0;
      for (size_t i = ShareBegin(n, shares, k), e = ShareBegin(n, shares, k + 1); i < e; ++i) {
        Prefetch(w, i, e, f);
        const uint32_t row = Row(w[i]);
        size_t len;
        const unsigned char* p = ValueOf(table_.Record(row), f, &len);
        longest_here = std::max(longest_here, len);
        uint64_t key_bits = 0;
        for (size_t c = 0; c < chars; ++c) {
          key_bits = key_bits * base + (offset + c < len ? codes.code[p[offset + c]] : 0);
        }
        if (desc) key_bits = span - 1 - key_bits;
        w[i] = (key_bits << row_bits_) | row;
      }
      longest_by[k] = longest_here;
    });
    for (unsigned k = 0; k < shares; ++k) longest = std::max(longest, longest_by[k]);
    KeySort(w, n, row_bits_, scratch_ + (w - base_));
    const bool longer = longest > offset + chars;
    ForEachRun(w, n, [&](uint64_t* run, size_t m) {
      if (longer) {
        ByBytes(run, m, key, offset + chars, &codes);
      } else {
        NextKey(run, m, key);
      }
    });
  }

  // Calls fn for every run of more than one word with equal bits above the
  // record number. Runs are independent, so big sets hand them to threads:
  // each share starts at the first run that begins in its stretch (found
  // before any share starts, as fn changes the words of its runs).
  template <typename Fn>
  void ForEachRun(uint64_t* w, size_t n, Fn fn) {
    const unsigned shares = ShareCount(n, kRowsPerShare);
    size_t bounds[kMaxThreads + 1];
    bounds[shares] = n;
    for (unsigned k = 0; k < shares; ++k) {
      size_t p = ShareBegin(n, shares, k);
      while (p > 0 && p < n && (w[p] >> row_bits_) == (w[p - 1] >> row_bits_)) ++p;
      bounds[k] = p;
    }
    ForEachShare(shares, [&](unsigned k) {
      const size_t begin = bounds[k], end = std::max(bounds[k], bounds[k + 1]);
      size_t start = begin;
      for (size_t i = begin + 1; i <= end; ++i) {
        if (i == end || (w[i] >> row_bits_) != (w[start] >> row_bits_)) {
          if (i - start > 1) fn(w + start, i - start);
          start = i;
        }
      }
    });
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
  uint64_t* scratch_;  // room for as many words as the sort has
  uint64_t* base_ = nullptr;  // the first word: w's scratch is at scratch_ + (w - base_)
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
  // Everything the sort needs is had before the rows change, so that a
  // failure leaves them as they were.
  std::unique_ptr<uint64_t[]> words(new uint64_t[n]);
  std::unique_ptr<uint64_t[]> scratch(new uint64_t[n]);
  uint32_t* r = rows->data();
  uint64_t* w = words.get();
  const unsigned shares = ShareCount(n, kWordsPerShare);
  ForEachShare(shares, [&](unsigned k) {
    for (size_t i = ShareBegin(n, shares, k), e = ShareBegin(n, shares, k + 1); i < e; ++i) w[i] = r[i];
  });
  Sorter(table, keys, row_bits, scratch.get()).Sort(w, n, 0);
  const uint64_t mask = (uint64_t{1} << row_bits) - 1;
  ForEachShare(shares, [&](unsigned k) {
    for (size_t i = ShareBegin(n, shares, k), e = ShareBegin(n, shares, k + 1); i < e; ++i) {
      r[i] = static_cast<uint32_t>(w[i] & mask);
    }
  });
}

}  // namespace tarvik
