#include "engine/src/journal.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <map>
#include <utility>

#include "engine/dao_errors.h"
#include "engine/dbf_format.h"
#include "engine/messages.h"

namespace tarvik {

namespace {

// The head's first 8 bytes while the transaction is open, once it is
// committed, and in the journals of the engine's earlier formats.
const char kOpenMagic[8] = {'T', 'V', 'K', 'J', 'R', 'N', 'L', '3'};
const char kCommittedMagic[8] = {'T', 'V', 'K', 'J', 'D', 'O', 'N', 'E'};
const char kFormerMagic[2][8] = {{'T', 'V', 'K', 'J', 'R', 'N', 'L', '1'},
                                 {'T', 'V', 'K', 'J', 'R', 'N', 'L', '2'}};
const char kRecordMagic[4] = {'R', 'E', 'C', '3'};

// Head: magic, id, layer, volume, index, table size, header length; header;
// CRC.
constexpr size_t kHeadFixed = 8 + 8 + 1 + 8 + 8 + 8 + 4;
constexpr size_t kSealSize = 8;
// Record: magic, id, number, kind, offset, length; bytes; CRC.
constexpr size_t kRecordFixed = 4 + 8 + 4 + 1 + 8 + 4;
constexpr size_t kKindAt = 16, kOffsetAt = 17, kLengthAt = 25;

// CRC-32 (the polynomial of zip and PNG), eight bytes a step: table k holds
// the CRC of a byte followed by k zero bytes, so that the eight lookups of a
// step together stand for eight steps of one byte.
uint32_t Crc32(const char* data, size_t n, uint32_t c = 0) {
  static const std::array<std::array<uint32_t, 256>, 8> table = [] {
    std::array<std::array<uint32_t, 256>, 8> t;
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t v = i;
      for (int k = 0; k < 8; ++k) v = (v & 1) ? 0xEDB88320u ^ (v >> 1) : v >> 1;
      t[0][i] = v;
    }
    for (size_t k = 1; k < 8; ++k) {
      for (uint32_t i = 0; i < 256; ++i) t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
    }
    return t;
  }();
  const unsigned char* p = reinterpret_cast<const unsigned char*>(data);
  c = ~c;
  for (; n >= 8; n -= 8, p += 8) {
    const uint32_t low =
        c ^ (uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24);
    c = table[7][low & 0xFF] ^ table[6][(low >> 8) & 0xFF] ^ table[5][(low >> 16) & 0xFF] ^
        table[4][low >> 24] ^ table[3][p[4]] ^ table[2][p[5]] ^ table[1][p[6]] ^ table[0][p[7]];
  }
  for (; n > 0; --n, ++p) c = table[0][(c ^ *p) & 0xFF] ^ (c >> 8);
  return ~c;
}

void Put(std::string* out, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) *out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

uint64_t Get(const char* p, int bytes) {
  uint64_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= uint64_t{static_cast<unsigned char>(p[i])} << (8 * i);
  return v;
}

// The head's CRC leaves its magic out, so that the commit mark, written
// over the magic, keeps it.
uint32_t HeadCrc(const char* head, size_t len) { return Crc32(head + 8, len - 8); }

uint32_t SealCrc(uint64_t id, int seal, uint32_t records, bool committed) {
  std::string s;
  Put(&s, id, 8);
  Put(&s, static_cast<uint64_t>(seal), 1);
  Put(&s, records, 4);
  if (committed) s += 'C';
  return Crc32(s.data(), s.size());
}

bool KnownKind(char kind) {
  return kind == kJournalOld || kind == kJournalNew || kind == kJournalOpen ||
         kind == kJournalClosed;
}

// Whether a whole record starts at r (size bytes available); with id, one
// of that journal only.
bool WholeRecordAt(const char* r, size_t size, const uint64_t* id, size_t* total) {
  if (size < kRecordFixed + 4 || std::memcmp(r, kRecordMagic, sizeof kRecordMagic) != 0) {
    return false;
  }
  if (id != nullptr && Get(r + 4, 8) != *id) return false;
  if (!KnownKind(r[kKindAt])) return false;
  const uint64_t len = r[kKindAt] == kJournalOpen ? 0 : Get(r + kLengthAt, 4);
  if (len > size - kRecordFixed - 4) return false;
  const size_t body = kRecordFixed + static_cast<size_t>(len);
  if (Get(r + body, 4) != Crc32(r, body)) return false;
  *total = body + 4;
  return true;
}

// Whether a whole record lies anywhere in [from, size).
bool AnyWholeRecord(const char* data, size_t size, size_t from, const uint64_t* id) {
  for (size_t at = from; at + kRecordFixed + 4 <= size; ++at) {
    const void* hit = std::memchr(data + at, kRecordMagic[0], size - at);
    if (hit == nullptr) return false;
    at = static_cast<size_t>(static_cast<const char*>(hit) - data);
    size_t total;
    if (WholeRecordAt(data + at, size - at, id, &total)) return true;
  }
  return false;
}

enum class Magic { kOpen, kCommitted, kTornMark, kFormer, kOther };

// What the first bytes of a journal say. The commit mark is written over
// the open magic at once, so a mix of the two is a mark torn by a crash.
Magic ReadMagic(const char* data, size_t size) {
  if (size < 8) return Magic::kOther;
  bool open = true, committed = true, either = true;
  for (size_t i = 0; i < 8; ++i) {
    open = open && data[i] == kOpenMagic[i];
    committed = committed && data[i] == kCommittedMagic[i];
    either = either && (data[i] == kOpenMagic[i] || data[i] == kCommittedMagic[i]);
  }
  for (const char* former : kFormerMagic) {
    if (std::memcmp(data, former, 8) == 0) return Magic::kFormer;
  }
  if (open) return Magic::kOpen;
  if (committed) return Magic::kCommitted;
  if (either) return Magic::kTornMark;
  return Magic::kOther;
}

Status Refuse(const std::string& table_path, const std::string& journal_path, const char* why) {
  return Status::Error(dao_error::kCorrupt,
                       msg::Format(msg::kRecoveryFailed, {table_path, journal_path, why}));
}

// The ranges open so far, as the records open and close them in turn:
// begin to end, apart and joined, inside kMaxFileSize.
class OpenSoFar {
 public:
  void Open(uint64_t offset, uint64_t len) {
    uint64_t begin = offset, end;
    if (!Clamp(offset, len, &end)) return;
    auto next = ranges_.upper_bound(begin);
    if (next != ranges_.begin() && std::prev(next)->second >= begin) {
      --next;
      begin = next->first;
      end = std::max(end, next->second);
      next = ranges_.erase(next);
    }
    while (next != ranges_.end() && next->first <= end) {
      end = std::max(end, next->second);
      next = ranges_.erase(next);
    }
    ranges_[begin] = end;
  }
  void Close(uint64_t offset, uint64_t len) {
    uint64_t end;
    if (!Clamp(offset, len, &end)) return;
    auto next = ranges_.upper_bound(offset);
    if (next != ranges_.begin() && std::prev(next)->second > offset) {
      // One range reaches into the closed one from before it (or at it).
      auto before = std::prev(next);
      const uint64_t before_end = before->second;
      if (before->first == offset) {
        ranges_.erase(before);
      } else {
        before->second = offset;
      }
      if (before_end > end) {
        ranges_[end] = before_end;
        return;
      }
    }
    next = ranges_.lower_bound(offset);
    while (next != ranges_.end() && next->first < end) {
      const uint64_t next_end = next->second;
      next = ranges_.erase(next);
      if (next_end > end) {
        ranges_[end] = next_end;
        break;
      }
    }
  }
  std::vector<std::pair<uint64_t, uint64_t>> Ranges() const {
    return {ranges_.begin(), ranges_.end()};
  }

 private:
  // A range past the largest file opens or closes nothing there.
  static bool Clamp(uint64_t offset, uint64_t len, uint64_t* end) {
    if (len == 0 || offset >= kMaxFileSize) return false;
    *end = len > kMaxFileSize - offset ? kMaxFileSize : offset + len;
    return true;
  }
  std::map<uint64_t, uint64_t> ranges_;
};

// The bytes that the records of writes hold, to look up by offset. The
// records all lie inside kMaxFileSize.
class WrittenBytes {
 public:
  explicit WrittenBytes(const std::vector<JournalRegion>& written) {
    for (const JournalRegion& w : written) by_offset_.push_back(&w);
    std::stable_sort(
        by_offset_.begin(), by_offset_.end(),
        [](const JournalRegion* a, const JournalRegion* b) { return a->offset < b->offset; });
    uint64_t reach = 0;
    for (const JournalRegion* w : by_offset_) {
      reach = std::max(reach, w->offset + w->len);
      reach_.push_back(reach);
    }
  }
  // Whether some record puts b at offset at.
  bool Has(uint64_t at, char b) const {
    size_t i = static_cast<size_t>(
        std::upper_bound(by_offset_.begin(), by_offset_.end(), at,
                         [](uint64_t v, const JournalRegion* w) { return v < w->offset; }) -
        by_offset_.begin());
    // Back through those that start at or before it, while any of them
    // reaches past it.
    while (i-- > 0 && reach_[i] > at) {
      const JournalRegion& w = *by_offset_[i];
      if (at - w.offset < w.len && w.bytes[at - w.offset] == b) return true;
    }
    return false;
  }

 private:
  std::vector<const JournalRegion*> by_offset_;
  std::vector<uint64_t> reach_;  // the furthest end of each and those before it
};

}  // namespace

std::string JournalPath(const std::string& table_path) { return table_path + "-journal"; }
std::string TempJournalPath(const std::string& table_path) { return table_path + "-journal-new"; }

std::string JournalMark(bool committed) {
  return std::string(committed ? kCommittedMagic : kOpenMagic, 8);
}

bool RangesCover(const std::vector<std::pair<uint64_t, uint64_t>>& ranges, uint64_t begin,
                 uint64_t end) {
  auto next = std::upper_bound(
      ranges.begin(), ranges.end(), begin,
      [](uint64_t v, const std::pair<uint64_t, uint64_t>& r) { return v < r.second; });
  return next != ranges.end() && next->first <= begin && end <= next->second;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  if (slash == std::string::npos) return ".";
  return path.substr(0, slash == 0 ? 1 : slash);
}

std::string EncodeJournalHead(uint64_t id, const FileId& table, uint64_t table_size,
                              const char* header, size_t header_len) {
  std::string out(kOpenMagic, sizeof kOpenMagic);
  Put(&out, id, 8);
  out += table.layer;
  Put(&out, table.volume, 8);
  Put(&out, table.index, 8);
  Put(&out, table_size, 8);
  Put(&out, header_len, 4);
  out.append(header, header_len);
  Put(&out, HeadCrc(out.data(), out.size()), 4);
  for (int seal = 0; seal < 2; ++seal) out += EncodeJournalSeal(id, seal, 0);
  return out;
}

uint64_t JournalSealOffset(size_t header_len, int seal) {
  return kHeadFixed + header_len + 4 + kSealSize * static_cast<uint64_t>(seal);
}

std::string EncodeJournalSeal(uint64_t id, int seal, uint32_t records, bool committed) {
  std::string out;
  Put(&out, records, 4);
  Put(&out, SealCrc(id, seal, records, committed), 4);
  return out;
}

std::string EncodeJournalRecord(uint64_t id, uint32_t n, char kind, uint64_t offset,
                                const char* bytes, size_t len) {
  const size_t stored = kind == kJournalOpen ? 0 : len;
  std::string out;
  out.reserve(stored + kRecordFixed + 4);
  out.append(kRecordMagic, sizeof kRecordMagic);
  Put(&out, id, 8);
  Put(&out, n, 4);
  out += kind;
  Put(&out, offset, 8);
  Put(&out, len, 4);
  out.append(bytes == nullptr ? "" : bytes, bytes == nullptr ? 0 : stored);
  Put(&out, Crc32(out.data(), out.size()), 4);
  return out;
}

JournalState DecodeJournal(const char* data, size_t size, JournalContents* c) {
  c->regions.clear();
  c->written.clear();
  c->open.clear();
  c->still_open.clear();
  // Under its own name a journal always has a whole head and seals.
  const Magic magic = ReadMagic(data, size);
  if (magic == Magic::kFormer || magic == Magic::kOther || size < kHeadFixed + 4) {
    return JournalState::kDamaged;
  }
  const uint64_t header_len = Get(data + 41, 4);
  if (header_len > size - kHeadFixed - 4) return JournalState::kDamaged;
  const size_t head = kHeadFixed + static_cast<size_t>(header_len);
  if (Get(data + head, 4) != HeadCrc(data, head)) return JournalState::kDamaged;
  c->id = Get(data + 8, 8);
  c->table.layer = data[16];
  c->table.volume = Get(data + 17, 8);
  c->table.index = Get(data + 25, 8);
  c->table_size = Get(data + 33, 8);
  c->header.assign(data + kHeadFixed, static_cast<size_t>(header_len));
  const size_t seals = head + 4;
  if (size - seals < 2 * kSealSize) return JournalState::kDamaged;

  uint32_t stored = 0;  // records that the writer relied on
  bool seal_torn = false, commit_sealed = false;
  for (int seal = 0; seal < 2; ++seal) {
    const char* s = data + seals + kSealSize * static_cast<size_t>(seal);
    const uint32_t count = static_cast<uint32_t>(Get(s, 4));
    const bool plain = Get(s + 4, 4) == SealCrc(c->id, seal, count, false);
    const bool commit = !plain && Get(s + 4, 4) == SealCrc(c->id, seal, count, true);
    if (plain || commit) {
      if (count > stored) stored = count;
      commit_sealed = commit_sealed || commit;
    } else if (seal_torn) {
      return JournalState::kDamaged;  // only one is ever being written
    } else {
      seal_torn = true;
    }
  }
  size_t at = seals + 2 * kSealSize;
  uint32_t records = 0;
  OpenSoFar open;
  while (at < size) {
    size_t total;
    const char* r = data + at;
    if (!WholeRecordAt(r, size - at, &c->id, &total) || Get(r + 12, 4) != uint64_t{records} + 1) {
      break;
    }
    const JournalRegion rec = {Get(r + kOffsetAt, 8),
                               r[kKindAt] == kJournalOpen ? nullptr : r + kRecordFixed,
                               static_cast<size_t>(Get(r + kLengthAt, 4))};
    switch (r[kKindAt]) {
      case kJournalOld:
        c->regions.push_back(rec);
        break;
      case kJournalNew:
        c->written.push_back(rec);
        break;
      case kJournalOpen:
        c->open.push_back(rec);
        open.Open(rec.offset, rec.len);
        break;
      default:
        c->written.push_back(rec);
        open.Close(rec.offset, rec.len);
        break;
    }
    ++records;
    at += total;
  }
  if (at < size) {
    // A torn tail ends the journal, but only past what was relied on, only
    // when no seal was being written, and only when nothing whole follows.
    if (records < stored || seal_torn || AnyWholeRecord(data, size, at + 1, &c->id)) {
      return JournalState::kDamaged;
    }
  }
  // A torn seal was to count more records than the other holds, all of them
  // synced before it was written.
  if (records < stored + (seal_torn ? 1u : 0u)) return JournalState::kDamaged;
  c->still_open = open.Ranges();
  if (magic == Magic::kCommitted && commit_sealed) return JournalState::kCommitted;
  return JournalState::kOpen;
}

Status JournalReader::Open(Env* env, const std::string& table_path, const std::string& journal_path,
                           File* table) {
  TARVIK_RETURN_IF_ERROR(env->OpenExisting(journal_path, false, &journal_));
  const char* data;
  size_t size;
  TARVIK_RETURN_IF_ERROR(journal_->View(&data, &size));
  if (ReadMagic(data, size) == Magic::kFormer) {
    return Refuse(table_path, journal_path, msg::kWhyJournalFormer);
  }
  state_ = DecodeJournal(data, size, &contents_);
  if (state_ == JournalState::kDamaged) {
    return Refuse(table_path, journal_path, msg::kWhyJournalDamaged);
  }
  if (state_ != JournalState::kOpen) return Status();
  const JournalContents& c = contents_;
  // A journal that fails a check below and was written for another file
  // is said to be that: a copy of the folder, or another table's journal.
  const bool same_file = c.table.SameFile(table->Id());
  auto refuse = [&](const char* why) {
    return Refuse(table_path, journal_path, same_file ? why : msg::kWhyJournalOtherFile);
  };
  // A transaction only ever adds to a table; what it replaced lies inside
  // the table as it was.
  bool fits = c.table_size <= table->Size() && c.header.size() <= c.table_size;
  for (const JournalRegion& r : c.regions)
    fits = fits && RangeWithin(r.offset, r.len, c.table_size);
  for (const JournalRegion& r : c.written)
    fits = fits && RangeWithin(r.offset, r.len, kMaxFileSize);
  for (const JournalRegion& r : c.open) fits = fits && RangeWithin(r.offset, r.len, kMaxFileSize);
  if (!fits) return refuse(msg::kWhyJournalMismatch);
  // The header as the table has it now: only its date and count (bytes 1-7)
  // can have changed since the journal began.
  const char* now;
  size_t now_size;
  TARVIK_RETURN_IF_ERROR(table->View(&now, &now_size));
  const std::string& h = c.header;
  if (h.size() < 8 || now_size < h.size() || now[0] != h[0] ||
      std::memcmp(now + 8, h.data() + 8, h.size() - 8) != 0) {
    return refuse(msg::kWhyJournalOtherTable);
  }
  // Every byte the journal covers holds what the transaction found there or
  // what it may have written, and so does every byte past the old end.
  const WrittenBytes written(c.written);
  bool needed_open = false;
  auto check = [&](uint64_t at, const char* old) {
    const char b = now[at];
    if (old != nullptr && b == *old) return true;
    if (old == nullptr && b == 0) return true;
    if (written.Has(at, b)) return true;
    if (!RangesCover(c.still_open, at, at + 1)) return false;
    needed_open = true;
    return true;
  };
  for (const JournalRegion& r : c.regions) {
    if (std::memcmp(now + r.offset, r.bytes, r.len) == 0) continue;
    for (size_t i = 0; i < r.len; ++i) {
      if (!check(r.offset + i, r.bytes + i)) return refuse(msg::kWhyJournalOtherBytes);
    }
  }
  for (size_t i = 0; i < h.size(); ++i) {
    if ((i < 1 || i > 7) && !check(i, h.data() + i)) return refuse(msg::kWhyJournalOtherBytes);
  }
  for (uint64_t at = c.table_size; at < now_size; ++at) {
    if (!check(at, nullptr)) return refuse(msg::kWhyJournalOtherBytes);
  }
  if (!same_file && needed_open) return refuse(msg::kWhyJournalOtherFile);
  // What the restore leaves must open: its header and descriptors are the
  // journal's, over a file of the journal's size.
  DbfHeader restored;
  Status s = ParseHeader(h.data(), h.size(), c.table_size, table_path, &restored);
  if (!s.ok()) {
    return Status::Error(
        dao_error::kCorrupt,
        msg::Format(msg::kRecoveryFailed, {table_path, journal_path,
                                           msg::Format(msg::kWhyJournalBadHeader, {s.message()})}));
  }
  return Status();
}

namespace {

// Writes old over the table's bytes at offset where they differ, in runs
// that skip what is already old.
Status PutBack(File* table, uint64_t offset, const char* old, size_t len) {
  size_t i = 0;
  while (i < len) {
    const char* now;
    size_t now_size;
    TARVIK_RETURN_IF_ERROR(table->View(&now, &now_size));
    now += offset;
    while (i < len && now[i] == old[i]) ++i;
    if (i == len) break;
    // A run of differing bytes, through short stretches of equal ones.
    size_t end = i, same = 0;
    for (size_t k = i; k < len && same < 64; ++k) {
      if (now[k] == old[k]) {
        ++same;
      } else {
        same = 0;
        end = k + 1;
      }
    }
    TARVIK_RETURN_IF_ERROR(table->Write(offset + i, old + i, end - i));
    i = end;
  }
  return Status();
}

}  // namespace

Status JournalReader::Restore(File* table) const {
  const JournalContents& c = contents_;
  // Latest first, so that where regions overlap the oldest bytes win.
  for (size_t i = c.regions.size(); i-- > 0;) {
    const JournalRegion& r = c.regions[i];
    TARVIK_RETURN_IF_ERROR(PutBack(table, r.offset, r.bytes, r.len));
  }
  TARVIK_RETURN_IF_ERROR(PutBack(table, 0, c.header.data(), c.header.size()));
  if (table->Size() > c.table_size) TARVIK_RETURN_IF_ERROR(table->Truncate(c.table_size));
  return table->Sync();
}

void JournalReader::RestoreCopy(std::string* bytes) const {
  const JournalContents& c = contents_;
  for (size_t i = c.regions.size(); i-- > 0;) {
    const JournalRegion& r = c.regions[i];
    bytes->replace(static_cast<size_t>(r.offset), r.len, r.bytes, r.len);
  }
  bytes->replace(0, c.header.size(), c.header);
  bytes->resize(static_cast<size_t>(c.table_size));
}

Status RestoreFromJournal(Env* env, const std::string& table_path, const std::string& journal_path,
                          File* table) {
  {
    JournalReader journal;
    TARVIK_RETURN_IF_ERROR(journal.Open(env, table_path, journal_path, table));
    if (journal.restores()) TARVIK_RETURN_IF_ERROR(journal.Restore(table));
  }
  TARVIK_RETURN_IF_ERROR(env->RemoveFile(journal_path));
  return env->SyncDir(FolderOf(journal_path));
}

}  // namespace tarvik
