#include "engine/src/sort.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <utility>
#include <vector>

#include "engine/dbf_format.h"
#include "engine/src/key_packing.h"
#include "engine/src/parallel.h"

namespace tarvik {

namespace {

// Every table's kept sort memory, for ReleaseSortMemory.
struct Registry {
  std::mutex mu;
  std::set<SortMemory*> all;
};

Registry& Kept() {
  static Registry* registry = new Registry;  // outlives every table, even static ones
  return *registry;
}

// Where a key's values are: row r's lies at base + r * stride + offset, length bytes.
struct Column {
  const char* base;
  size_t stride;
  size_t offset;
  size_t length;
  bool descending;
  int field;  // the table's field, or -1 for values of no table
  const char* At(uint32_t row) const { return base + size_t{row} * stride + offset; }
  // Whether row's record is flagged deleted (values of a table only).
  bool Deleted(uint32_t row) const { return base[size_t{row} * stride] == kRecordDeleted; }
};

// The bits a record number below limit takes (at least 1).
uint32_t BitsFor(uint64_t limit) {
  uint32_t bits = 1;
  while (bits < 32 && ((limit - 1) >> bits) != 0) ++bits;
  return bits;
}

// Sorts of the whole set by rank go up to this many distinct values, and a quarter of the rows:
// beyond, ranking the values would cost about what sorting the rows by their characters does.
constexpr size_t kMaxRanks = size_t{1} << 21;
static_assert(kMaxRanks <= DistinctValues::kMaxCapacity, "the table holds every rank");

// Which key a set of words carries, key by key. A key with few distinct values (street, house, a
// name) goes by the rank of its value: one pass in the rows' order gives each distinct value an
// id in one table that every thread adds to, the distinct values alone are ordered, and the
// words then carry the rank. Other keys carry the next characters of the value
// (key_packing.h), and each run of equal keys is refined by the characters after them. Runs of
// equal keys go on to the next key.
class Sorter {
 public:
  // rows: the record numbers of the words, which the first pass reads and writes into the
  // words, and where the last pass writes them in order (null: the words hold them, and get
  // them back sorted); memory: the table's kept memory, used by the sort of the whole set
  // (null: none); ranks: whether a key may go by rank; share: below how many rows a pass is not
  // split over threads.
  Sorter(std::vector<Column> columns, uint32_t row_bits, uint64_t* words, uint64_t* scratch,
         size_t n, uint32_t* rows, SortMemory* memory, RadixCounts* counts, bool ranks,
         size_t share = kWordsPerShare)
      : columns_(std::move(columns)),
        row_bits_(row_bits),
        row_mask_((uint64_t{1} << row_bits) - 1),
        words_(words),
        scratch_(scratch),
        n_(n),
        memory_(memory),
        counts_(counts),
        ranks_(ranks),
        share_(share),
        rows_(rows),
        fresh_(rows != nullptr) {}

  void Sort(uint64_t* w, size_t n, size_t key) {
    if (ranks_ && ByRank(w, n, key)) return;
    ByBytes(w, n, key, 0, nullptr);
  }

  // Whether the rows hold the sorted record numbers already (else the words do).
  bool rows_written() const { return rows_written_; }

  // Makes the words every record of the table, in order (the rows are not read), and sets the
  // deleted ones aside: the first pass gives them a first key above every other, so that they
  // come last, as dropped() of them.
  void EveryRecord() { every_record_ = true; }
  size_t dropped() const { return dropped_; }

 private:
  // Below this many rows a key goes by bytes: ranks would cost each run of a multi-key sort a
  // table of values.
  static constexpr size_t kRanksFrom = 1 << 11;
  // The room of a first try at ranks, when nothing is known of the field.
  static constexpr size_t kFirstTry = 1 << 12;
  // Ranks are given up once this many rows (or an eighth of the set) have given more than 7
  // distinct values in 8: a field of numbers or codes, whose values nearly all differ.
  static constexpr size_t kProbeRows = 1 << 16;
  // Rows whose values are hashed, and their slots asked for, before any is looked up.
  static constexpr size_t kBatch = 16;
  // A share says how many rows it has done every this many.
  static constexpr size_t kTellEvery = 256;
  // The rows of a set lie anywhere in the table: the value this many words on is asked for
  // early, so that reading a set is bound by the memory's throughput rather than by one miss
  // after another.
  static constexpr size_t kAhead = 16;

  enum Verdict { kFits, kFull, kTooMany };

  uint32_t Row(uint64_t word) const { return static_cast<uint32_t>(word & row_mask_); }
  // The record number of word i of w, from the rows until a pass has written every word.
  uint32_t RowAt(const uint64_t* w, size_t i) const {
    if (!fresh_) return Row(w[i]);
    const size_t at = static_cast<size_t>(w - words_) + i;
    return every_record_ ? static_cast<uint32_t>(at) : rows_[at];
  }
  // Whether the pass about to run is the first of every record, which sets the deleted aside.
  bool Drops() const { return every_record_ && fresh_; }
  // Inlined by force: gcc takes a function whose only effect is a prefetch for one without
  // effects, and drops every call of it. The rows as given are in table order, which the
  // processor reads ahead by itself.
  __attribute__((always_inline)) void Prefetch(const uint64_t* w, size_t i, size_t end,
                                               const Column& c) const {
    if (!fresh_ && i + kAhead < end) __builtin_prefetch(c.At(Row(w[i + kAhead])));
  }
  // The scratch words at the place of w.
  uint64_t* ScratchOf(uint64_t* w) const { return scratch_ + (w - words_); }
  // The counts kept for the passes of the calling thread; runs sorted beside others count on
  // their own.
  RadixCounts* Counts() const { return InShare() ? nullptr : counts_; }
  // Whether the words w[0, n) sorted by key are the sort's last step: then the last pass may
  // write the rows themselves.
  bool Last(const uint64_t* w, size_t n, size_t key) const {
    return rows_ != nullptr && w == words_ && n == n_ && key + 1 == columns_.size() && !InShare();
  }
  void SortWords(uint64_t* w, size_t n, size_t key) {
    RadixOptions options;
    options.counts = Counts();
    options.share = share_;
    if (Last(w, n, key)) {
      options.rows = rows_;
      rows_written_ = true;
    }
    RadixSortWords(w, n, row_bits_, ScratchOf(w), options);
  }

  // Sorts by the rank of each value among the distinct values; false, leaving the words' record
  // numbers intact, when there are too many distinct values for that to pay.
  bool ByRank(uint64_t* w, size_t n, size_t key) {
    if (n < kRanksFrom) return false;
    const Column& c = columns_[key];
    const size_t limit = std::min(kMaxRanks, n / 4);
    // The kept table serves the calling thread; a run of equal keys sorted beside others on
    // threads of their own has a table of its own. What the sort of the whole set learns is
    // kept for the field's next sort.
    const bool kept = memory_ != nullptr && !InShare();
    SortMemory::Hint none;
    SortMemory::Hint& hint = kept && w == words_ && key == 0 && c.field >= 0
                                 ? memory_->hint(c.field)
                                 : none;
    if (hint.too_many && n >= hint.rows / 2) return false;
    std::unique_ptr<DistinctValues> own;
    DistinctValues* d = kept ? &memory_->distinct() : (own.reset(new DistinctValues), own.get());
    size_t capacity = hint.distinct != 0 ? hint.distinct + hint.distinct / 4 + 64 : kFirstTry;
    for (;;) {
      capacity = std::min(capacity, limit);
      d->Reset(c.length, capacity);
      const Verdict v = GiveIds(w, n, c, d);
      if (v == kFits) break;
      if (v == kTooMany || capacity == limit) {
        hint.distinct = 0;
        hint.rows = n;
        hint.too_many = true;
        return false;
      }
      capacity *= 16;
    }
    const size_t distinct = d->size();
    hint.distinct = distinct;
    hint.rows = n;
    hint.too_many = false;
    // The values are ordered in the scratch of the words, free until the words' own sort: a
    // quarter of the rows at most, they and their scratch and ranks fit. The deleted records
    // set aside carry the id d->capacity(), which ranks after every value.
    uint64_t* room = ScratchOf(w);
    uint64_t* rank = room + 2 * distinct;
    RankDistinct(*d, c.descending, room, rank, counts_);
    const size_t ranks = distinct + (dropped_ != 0 ? 1 : 0);
    if (dropped_ != 0) rank[d->capacity()] = distinct;
    // The words get their ranks, and the first counting pass its counts, in one pass.
    const unsigned shares = ShareCount(n, share_);
    RadixOptions options;
    options.counts = Counts();
    options.share = share_;
    options.used_known = true;
    options.used = ranks < 2 ? 0 : (uint64_t{1} << BitsFor(ranks)) - 1;
    const RadixPlan plan = PlanRadix(ranks < 2 ? 0 : BitsFor(ranks), n);
    const size_t buckets = plan.buckets();
    const uint64_t digit_mask = buckets - 1;
    // Only the calling thread's kept counts take the first pass's: a run sorted beside others
    // counts in its pass.
    uint32_t* count =
        plan.passes > 0 && options.counts != nullptr ? options.counts->Get(shares, buckets) : nullptr;
    ForEachShare(shares, [&](unsigned k) {
      const size_t b = ShareBegin(n, shares, k), e = ShareBegin(n, shares, k + 1);
      if (count == nullptr) {
        for (size_t i = b; i < e; ++i) w[i] = SortWord(rank[w[i] >> row_bits_], Row(w[i]), row_bits_);
        return;
      }
      uint32_t* c = count + size_t{k} * buckets;
      std::fill(c, c + buckets, 0);
      for (size_t i = b; i < e; ++i) {
        const uint64_t r = rank[w[i] >> row_bits_];
        w[i] = SortWord(r, Row(w[i]), row_bits_);
        ++c[r & digit_mask];
      }
    });
    options.first_counted = count != nullptr;
    if (Last(w, n, key)) {
      options.rows = rows_;
      rows_written_ = true;
    }
    RadixSortWords(w, n, row_bits_, ScratchOf(w), options);
    NextKey(w, n, key);
    return true;
  }

  // Gives each word the id of its row's value in d, in its key bits: kFull when d cannot hold
  // them all, kTooMany when the first rows were nearly all distinct (the rest would be too).
  Verdict GiveIds(uint64_t* w, size_t n, const Column& c, DistinctValues* d) {
    const unsigned shares = ShareCount(n, share_);
    const size_t probe = std::min(kProbeRows, n / 8);
    std::atomic<size_t> done{0};  // rows given ids, told kTellEvery at a time
    std::atomic<int> verdict{kFits};
    const bool drops = Drops();
    const uint64_t drop_id = d->capacity();
    std::atomic<size_t> dropped{0};
    ForEachShare(shares, [&](unsigned k) {
      const size_t begin = ShareBegin(n, shares, k), end = ShareBegin(n, shares, k + 1);
      bool probed = false;
      size_t untold = 0, dropped_here = 0;
      uint32_t h[kBatch];
      DistinctValues::Claim claim;
      struct Finish {
        DistinctValues* d;
        DistinctValues::Claim* claim;
        ~Finish() { d->Finish(claim); }
      } finish{d, &claim};
      struct Tell {
        std::atomic<size_t>* dropped;
        const size_t* here;
        ~Tell() { dropped->fetch_add(*here, std::memory_order_relaxed); }
      } tell{&dropped, &dropped_here};
      for (size_t i = begin; i < end; i += kBatch) {
        const size_t m = std::min(kBatch, end - i);
        for (size_t j = 0; j < m; ++j) {
          Prefetch(w, i + j, end, c);
          h[j] = DistinctValues::Hash(c.At(RowAt(w, i + j)), c.length);
          d->Prefetch(h[j]);
        }
        for (size_t j = 0; j < m; ++j) d->PrefetchValue(h[j]);
        for (size_t j = 0; j < m; ++j) {
          const uint32_t row = RowAt(w, i + j);
          if (drops && c.Deleted(row)) {
            w[i + j] = SortWord(drop_id, row, row_bits_);
            ++dropped_here;
            continue;
          }
          const long id = d->Id(c.At(row), h[j], &claim);
          if (id < 0) {
            verdict.store(kFull, std::memory_order_relaxed);
            return;
          }
          w[i + j] = SortWord(static_cast<uint64_t>(id), row, row_bits_);
        }
        untold += m;
        if (untold >= kTellEvery) {
          if (verdict.load(std::memory_order_relaxed) != kFits) return;
          const size_t now = done.fetch_add(untold, std::memory_order_relaxed) + untold;
          untold = 0;
          if (!probed && now >= probe) {
            probed = true;
            if (d->size() * 8 > now * 7) {
              verdict.store(kTooMany, std::memory_order_relaxed);
              return;
            }
          }
        }
      }
    });
    const Verdict v = static_cast<Verdict>(verdict.load());
    if (v == kFits) {
      fresh_ = false;
      if (drops) dropped_ = dropped.load();
    }
    return v;
  }

  // Sorts by the characters from offset on, as many as a key holds. A run of equal leading
  // characters goes on with the codes of the set it came from (its bytes are among that set's),
  // so that it reads its rows' values once per step, not twice.
  void ByBytes(uint64_t* w, size_t n, size_t key, size_t offset, const ByteCodes* inherited) {
    const Column& c = columns_[key];
    const unsigned shares = ShareCount(n, share_);
    // The sort of the whole set by a field first tries the codes its last sort found, checking
    // the bytes of each value as it packs it: one read of each record instead of two, unless a
    // byte has come that they lack.
    SortMemory::Hint* hint = inherited == nullptr && memory_ != nullptr && !InShare() &&
                                     w == words_ && n == n_ && c.field >= 0
                                 ? &memory_->hint(c.field)
                                 : nullptr;
    bool guess = hint != nullptr && hint->codes_known;
    // Deleted records set aside take the key span, one above every key: a key then holds a bit
    // less.
    const bool drops = inherited == nullptr && Drops();
    ByteCodes own;
    size_t longest = 0, chars = 0;
    uint64_t span = 1;
    for (;;) {
      size_t longest_by[kMaxThreads] = {};
      if (inherited == nullptr && guess) {
        own = hint->codes;
        longest = hint->longest;
      } else if (inherited == nullptr) {
        own = CodesFrom(w, n, c, offset, shares, longest_by);
        for (unsigned k = 0; k < shares; ++k) longest = std::max(longest, longest_by[k]);
      }
      const ByteCodes& codes = inherited != nullptr ? *inherited : own;
      // An inherited set does not know its longest value yet: the field's end bounds it.
      const size_t end = inherited != nullptr ? c.length : longest;
      chars = CharsThatFit(codes.base, row_bits_ + (drops ? 1 : 0), end > offset ? end - offset : 0,
                           &span);
      bool lacking_by[kMaxThreads] = {};
      size_t dropped_by[kMaxThreads] = {};
      ForEachShare(shares, [&](unsigned k) {
        size_t longest_here = 0, dropped_here = 0;
        bool lacking = false;
        for (size_t i = ShareBegin(n, shares, k), e = ShareBegin(n, shares, k + 1); i < e; ++i) {
          Prefetch(w, i, e, c);
          const uint32_t row = RowAt(w, i);
          if (drops && c.Deleted(row)) {
            w[i] = SortWord(span, row, row_bits_);
            ++dropped_here;
            continue;
          }
          size_t len;
          const unsigned char* p = TrimmedBytes(c.At(row), c.length, &len);
          longest_here = std::max(longest_here, len);
          if (guess) {
            for (size_t b = offset; b < len; ++b) lacking = lacking || codes.code[p[b]] == 0;
          }
          w[i] = SortWord(PackChars(p, len, offset, chars, codes, c.descending, span), row, row_bits_);
        }
        longest_by[k] = longest_here;
        lacking_by[k] = lacking;
        dropped_by[k] = dropped_here;
      });
      if (drops) {
        dropped_ = 0;
        for (unsigned k = 0; k < shares; ++k) dropped_ += dropped_by[k];
      }
      fresh_ = false;
      longest = 0;
      for (unsigned k = 0; k < shares; ++k) longest = std::max(longest, longest_by[k]);
      if (guess && std::find(lacking_by, lacking_by + shares, true) != lacking_by + shares) {
        guess = false;
        continue;
      }
      break;
    }
    if (hint != nullptr) {
      hint->codes = own;
      hint->longest = longest;
      hint->codes_known = true;
    }
    const ByteCodes& codes = inherited != nullptr ? *inherited : own;
    const bool longer = longest > offset + chars;
    if (longer) {
      RadixOptions options;
      options.counts = Counts();
      options.share = share_;
      RadixSortWords(w, n, row_bits_, ScratchOf(w), options);
    } else {
      SortWords(w, n, key);
    }
    ForEachRun(
        w, n, row_bits_,
        [&](uint64_t* run, size_t m) {
          if (longer) {
            ByBytes(run, m, key, offset + chars, &codes);
          } else {
            NextKey(run, m, key);
          }
        },
        share_);
  }

  // The codes of the bytes that occur from offset on in the rows' values, and the longest value
  // of each share into longest_by.
  ByteCodes CodesFrom(const uint64_t* w, size_t n, const Column& c, size_t offset,
                      unsigned shares, size_t* longest_by) const {
    PerShare<std::array<bool, 256>> seen_by(shares);
    ForEachShare(shares, [&](unsigned k) {
      std::array<bool, 256>& seen = seen_by[k];
      seen.fill(false);
      size_t longest = 0;
      for (size_t i = ShareBegin(n, shares, k), e = ShareBegin(n, shares, k + 1); i < e; ++i) {
        Prefetch(w, i, e, c);
        size_t len;
        const unsigned char* p = TrimmedBytes(c.At(RowAt(w, i)), c.length, &len);
        for (size_t b = offset; b < len; ++b) seen[p[b]] = true;
        longest = std::max(longest, len);
      }
      longest_by[k] = longest;
    });
    std::array<bool, 256> seen = seen_by[0];
    for (unsigned k = 1; k < shares; ++k) {
      for (int v = 0; v < 256; ++v) seen[v] = seen[v] || seen_by[k][v];
    }
    return ByteCodes::Of(seen);
  }

  // Words whose values are equal go on to the next key, if there is one.
  void NextKey(uint64_t* w, size_t n, size_t key) {
    if (key + 1 == columns_.size()) return;
    ForEachRun(w, n, row_bits_, [&](uint64_t* run, size_t m) { Sort(run, m, key + 1); }, share_);
  }

  const std::vector<Column> columns_;
  const uint32_t row_bits_;
  const uint64_t row_mask_;
  uint64_t* const words_;    // all the words of the sort
  uint64_t* const scratch_;  // room for as many
  const size_t n_;           // their number
  SortMemory* const memory_;
  RadixCounts* const counts_;
  const bool ranks_;
  const size_t share_;
  uint32_t* const rows_;
  bool fresh_;  // the words are not written yet: their rows are rows_
  bool rows_written_ = false;
  bool every_record_ = false;  // the words are every record, the deleted set aside
  size_t dropped_ = 0;         // deleted records set aside
};

// The sort itself, in memory's blocks; the rows change only at its very end. every_record: the
// rows are to be every record of the table that is not deleted, and rows has room for every
// record (its rows are not read).
void SortInto(const Table& table, const std::vector<SortKey>& keys, Keyset* rows,
              SortMemory* memory, bool every_record = false) {
  const size_t n = every_record ? table.record_count() : rows->size();
  uint64_t* w = memory->Words(0, n);
  uint64_t* scratch = memory->Words(1, n);
  uint32_t* r = rows->data();
  // The rows are ascending: the last is the highest.
  const uint32_t row_bits = BitsFor(every_record ? n : uint64_t{r[n - 1]} + 1);
  std::vector<Column> columns;
  for (const SortKey& key : keys) {
    const FieldDesc& f = table.fields()[key.field];
    columns.push_back(Column{table.records(), table.record_length(), f.offset, f.length,
                             key.descending, key.field});
  }
  Sorter sorter(std::move(columns), row_bits, w, scratch, n, r, memory, &memory->counts(), true);
  if (every_record) sorter.EveryRecord();
  sorter.Sort(w, n, 0);
  if (every_record) rows->SetSize(n - sorter.dropped());
  if (sorter.rows_written()) return;
  const uint64_t mask = (uint64_t{1} << row_bits) - 1;
  const unsigned shares = ShareCount(n, kWordsPerShare);
  ForEachShare(shares, [&](unsigned k) {
    for (size_t i = ShareBegin(n, shares, k), e = ShareBegin(n, shares, k + 1); i < e; ++i) {
      r[i] = static_cast<uint32_t>(w[i] & mask);
    }
  });
}

}  // namespace

SortMemory::SortMemory() {
  Registry& kept = Kept();
  std::lock_guard<std::mutex> lock(kept.mu);
  kept.all.insert(this);
}

SortMemory::~SortMemory() {
  Registry& kept = Kept();
  std::lock_guard<std::mutex> lock(kept.mu);
  kept.all.erase(this);
}

uint64_t* SortMemory::Words(int block, size_t n) {
  if (words_[block].size() < n * sizeof(uint64_t)) {
    // The old block goes first: both would be held at once otherwise.
    words_[block].Reset(0);
    words_[block].Reset(n * sizeof(uint64_t), true);
  }
  return static_cast<uint64_t*>(words_[block].get());
}

Keyset& SortMemory::ScanRoom(size_t records, bool every_row) {
  if (every_row && spare_rows_.capacity() < records) {
    spare_rows_.Clear();
    spare_rows_.Reserve(records, true);
  }
  return spare_rows_;
}

SortMemory::Hint& SortMemory::hint(int field) {
  if (hints_.size() <= static_cast<size_t>(field)) hints_.resize(static_cast<size_t>(field) + 1);
  return hints_[static_cast<size_t>(field)];
}

void SortMemory::FreeBlocks() {
  for (Block& b : words_) b.Reset(0);
  distinct_.Release();
  counts_.Release();
  spare_rows_.Clear();
}

void SortMemory::FreeAll() {
  FreeBlocks();
  ReleaseSortMemory();
}

size_t SortMemory::bytes() const {
  return words_[0].size() + words_[1].size() + distinct_.bytes() + counts_.bytes() +
         spare_rows_.bytes();
}

SortMemory::Use::Use(SortMemory* m) : m_(m) {
  std::lock_guard<std::mutex> lock(Kept().mu);
  ++m_->users_;
}

SortMemory::Use::~Use() {
  std::lock_guard<std::mutex> lock(Kept().mu);
  --m_->users_;
}

void ReleaseSortMemory() {
  Registry& kept = Kept();
  std::lock_guard<std::mutex> lock(kept.mu);
  for (SortMemory* m : kept.all) {
    if (m->users_ == 0) m->FreeBlocks();
  }
}

void RankDistinct(const DistinctValues& d, bool descending, uint64_t* words, uint64_t* rank,
                  RadixCounts* counts) {
  const size_t n = d.size();
  if (n == 0) return;
  const uint32_t id_bits = BitsFor(n);
  // A field's distinct values are far fewer than its rows: their passes are split over
  // threads from fewer words on than a sort of rows.
  constexpr size_t kShare = size_t{1} << 13;
  const unsigned shares = ShareCount(n, kShare);
  ForEachShare(shares, [&](unsigned k) {
    for (size_t i = ShareBegin(n, shares, k), e = ShareBegin(n, shares, k + 1); i < e; ++i) words[i] = i;
  });
  // The values are distinct: no run of equal ones is left for another key.
  Sorter(std::vector<Column>{Column{d.values(), d.width(), 0, d.width(), false, -1}}, id_bits,
         words, words + n, n, nullptr, nullptr, counts, false, kShare)
      .Sort(words, n, 0);
  const uint64_t mask = (uint64_t{1} << id_bits) - 1;
  ForEachShare(shares, [&](unsigned k) {
    for (size_t at = ShareBegin(n, shares, k), e = ShareBegin(n, shares, k + 1); at < e; ++at) {
      rank[words[at] & mask] = descending ? n - 1 - at : at;
    }
  });
}

SortMemory& KeptMemory(const Table& table) {
  std::shared_ptr<SortMemory>& kept = table.sort_memory();
  if (!kept) kept = std::make_shared<SortMemory>();
  return *kept;
}

void SortRows(const Table& table, const std::vector<SortKey>& keys, Keyset* rows) {
  if (keys.empty() || rows->size() < 2) return;
  SortMemory& memory = KeptMemory(table);
  SortMemory::Use use(&memory);
  try {
    SortInto(table, keys, rows, &memory);
  } catch (const std::bad_alloc&) {
    // Memory is short: every kept block goes, this sort's own with the others', and the sort
    // starts again from the rows, which it has not changed.
    memory.FreeAll();
    SortInto(table, keys, rows, &memory);
  }
}

void SortEveryRow(const Table& table, const std::vector<SortKey>& keys, Keyset* rows,
                  Keyset* room) {
  const size_t n = table.record_count();
  Keyset chosen;
  if (room != nullptr && room->capacity() >= n) {
    chosen.Swap(*room);
  } else {
    chosen.Reserve(n, true);
  }
  if (n == 0 || keys.empty()) {
    // No sort to read the records: a plain pass over their flags.
    uint32_t* r = chosen.data();
    size_t kept = 0;
    for (uint32_t i = 0; i < n; ++i) {
      r[kept] = i;
      kept += table.IsDeleted(i) ? 0 : 1;
    }
    chosen.SetSize(kept);
  } else {
    SortMemory& memory = KeptMemory(table);
    SortMemory::Use use(&memory);
    try {
      SortInto(table, keys, &chosen, &memory, true);
    } catch (const std::bad_alloc&) {
      // As in SortRows; the rows are not read, so the sort starts again as it began.
      memory.FreeAll();
      SortInto(table, keys, &chosen, &memory, true);
    }
  }
  rows->Swap(chosen);
}

}  // namespace tarvik
