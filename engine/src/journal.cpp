#include "engine/src/journal.h"

#include <array>
#include <cstring>

#include "engine/dao_errors.h"
#include "engine/dbf_format.h"
#include "engine/messages.h"

namespace tarvik {

namespace {

// The head's first 8 bytes while the transaction is open, once it is
// committed, and in the journals of the engine's earlier format.
const char kOpenMagic[8] = {'T', 'V', 'K', 'J', 'R', 'N', 'L', '2'};
const char kCommittedMagic[8] = {'T', 'V', 'K', 'J', 'D', 'O', 'N', 'E'};
const char kFormerMagic[8] = {'T', 'V', 'K', 'J', 'R', 'N', 'L', '1'};
const char kRegionMagic[4] = {'R', 'G', 'N', '2'};

// Head: magic, id, layer, volume, index, table size, header length; header;
// CRC.
constexpr size_t kHeadFixed = 8 + 8 + 1 + 8 + 8 + 8 + 4;
constexpr size_t kSealSize = 8;
// Region: magic, id, number, offset, length; bytes; CRC.
constexpr size_t kRegionFixed = 4 + 8 + 4 + 8 + 4;

uint32_t Crc32(const char* data, size_t n, uint32_t c = 0) {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t;
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t v = i;
      for (int k = 0; k < 8; ++k) v = (v & 1) ? 0xEDB88320u ^ (v >> 1) : v >> 1;
      t[i] = v;
    }
    return t;
  }();
  c = ~c;
  for (size_t i = 0; i < n; ++i)
    c = table[(c ^ static_cast<unsigned char>(data[i])) & 0xFF] ^ (c >> 8);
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

uint32_t SealCrc(uint64_t id, int seal, uint32_t regions) {
  std::string s;
  Put(&s, id, 8);
  Put(&s, static_cast<uint64_t>(seal), 1);
  Put(&s, regions, 4);
  return Crc32(s.data(), s.size());
}

// Whether a whole region starts at r (size bytes available); with id, one
// of that journal only.
bool WholeRegionAt(const char* r, size_t size, const uint64_t* id, size_t* total) {
  if (size < kRegionFixed + 4 || std::memcmp(r, kRegionMagic, sizeof kRegionMagic) != 0) {
    return false;
  }
  if (id != nullptr && Get(r + 4, 8) != *id) return false;
  const uint64_t len = Get(r + 24, 4);
  if (len > size - kRegionFixed - 4) return false;
  const size_t body = kRegionFixed + static_cast<size_t>(len);
  if (Get(r + body, 4) != Crc32(r, body)) return false;
  *total = body + 4;
  return true;
}

// Whether a whole region lies anywhere in [from, size).
bool AnyWholeRegion(const char* data, size_t size, size_t from, const uint64_t* id) {
  for (size_t at = from; at + kRegionFixed + 4 <= size; ++at) {
    const void* hit = std::memchr(data + at, kRegionMagic[0], size - at);
    if (hit == nullptr) return false;
    at = static_cast<size_t>(static_cast<const char*>(hit) - data);
    size_t total;
    if (WholeRegionAt(data + at, size - at, id, &total)) return true;
  }
  return false;
}

enum class Magic { kOpen, kCommitted, kTornMark, kPrefix, kZeros, kFormer, kOther };

// What the first bytes of a journal say. The commit mark is written over
// the open magic at once, so a mix of the two is a mark torn by a crash.
Magic ReadMagic(const char* data, size_t size) {
  const size_t n = size < 8 ? size : 8;
  bool open = true, committed = true, either = true, zeros = true;
  for (size_t i = 0; i < n; ++i) {
    open = open && data[i] == kOpenMagic[i];
    committed = committed && data[i] == kCommittedMagic[i];
    either = either && (data[i] == kOpenMagic[i] || data[i] == kCommittedMagic[i]);
    zeros = zeros && data[i] == 0;
  }
  if (n == 8 && std::memcmp(data, kFormerMagic, 8) == 0) return Magic::kFormer;
  if (n < 8 && open) return Magic::kPrefix;
  if (zeros) return Magic::kZeros;
  if (open) return Magic::kOpen;
  if (committed) return Magic::kCommitted;
  if (either) return Magic::kTornMark;
  return Magic::kOther;
}

Status Refuse(const std::string& table_path, const std::string& journal_path, const char* why) {
  return Status::Error(dao_error::kCorrupt,
                       msg::Format(msg::kRecoveryFailed, {table_path, journal_path, why}));
}

}  // namespace

std::string JournalPath(const std::string& table_path) { return table_path + "-journal"; }

std::string JournalMark(bool committed) {
  return std::string(committed ? kCommittedMagic : kOpenMagic, 8);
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

std::string EncodeJournalSeal(uint64_t id, int seal, uint32_t regions) {
  std::string out;
  Put(&out, regions, 4);
  Put(&out, SealCrc(id, seal, regions), 4);
  return out;
}

std::string EncodeJournalRegion(uint64_t id, uint32_t n, uint64_t offset, const char* before,
                                size_t len) {
  std::string out(kRegionMagic, sizeof kRegionMagic);
  out.reserve(len + kRegionFixed + 4);
  Put(&out, id, 8);
  Put(&out, n, 4);
  Put(&out, offset, 8);
  Put(&out, len, 4);
  out.append(before, len);
  Put(&out, Crc32(out.data(), out.size()), 4);
  return out;
}

JournalState DecodeJournal(const char* data, size_t size, JournalContents* c) {
  c->regions.clear();
  const Magic magic = ReadMagic(data, size);
  if (magic == Magic::kFormer || magic == Magic::kOther) return JournalState::kDamaged;
  // A head cut short or lost is the first write torn: nothing was relied on
  // yet, unless regions follow it.
  auto torn_head = [&] {
    return AnyWholeRegion(data, size, 0, nullptr) ? JournalState::kDamaged : JournalState::kEmpty;
  };
  if (magic == Magic::kPrefix || magic == Magic::kZeros || size < kHeadFixed + 4) {
    return torn_head();
  }
  const uint64_t header_len = Get(data + 41, 4);
  if (header_len > size - kHeadFixed - 4) return torn_head();
  const size_t head = kHeadFixed + static_cast<size_t>(header_len);
  if (Get(data + head, 4) != HeadCrc(data, head)) return torn_head();
  c->id = Get(data + 8, 8);
  c->table.layer = data[16];
  c->table.volume = Get(data + 17, 8);
  c->table.index = Get(data + 25, 8);
  c->table_size = Get(data + 33, 8);
  c->header.assign(data + kHeadFixed, static_cast<size_t>(header_len));
  const size_t seals = head + 4;
  if (size - seals < 2 * kSealSize) return torn_head();  // written with the head
  if (magic == Magic::kCommitted) return JournalState::kCommitted;

  uint32_t stored = 0;  // regions that the writer relied on
  bool seal_torn = false;
  for (int seal = 0; seal < 2; ++seal) {
    const char* s = data + seals + kSealSize * static_cast<size_t>(seal);
    const uint32_t count = static_cast<uint32_t>(Get(s, 4));
    if (Get(s + 4, 4) == SealCrc(c->id, seal, count)) {
      if (count > stored) stored = count;
    } else if (seal_torn) {
      return JournalState::kDamaged;  // only one is ever being written
    } else {
      seal_torn = true;
    }
  }
  size_t at = seals + 2 * kSealSize;
  while (at < size) {
    size_t total;
    const char* r = data + at;
    if (!WholeRegionAt(r, size - at, &c->id, &total) ||
        Get(r + 12, 4) != c->regions.size() + 1) {
      break;
    }
    c->regions.push_back({Get(r + 16, 8), r + kRegionFixed, static_cast<size_t>(Get(r + 24, 4))});
    at += total;
  }
  if (at < size) {
    // A torn tail ends the journal, but only past what was relied on, only
    // when no seal was being written, and only when nothing whole follows.
    if (c->regions.size() < stored || seal_torn || AnyWholeRegion(data, size, at + 1, &c->id)) {
      return JournalState::kDamaged;
    }
  }
  // A torn seal was to count more regions than the other holds, all of them
  // synced before it was written.
  if (c->regions.size() < stored + (seal_torn ? 1u : 0u)) return JournalState::kDamaged;
  return JournalState::kOpen;
}

Status JournalReader::Open(Env* env, const std::string& table_path,
                           const std::string& journal_path, File* table) {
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
  if (!c.table.SameFile(table->Id())) return Refuse(table_path, journal_path, msg::kWhyJournalOtherFile);
  // A transaction only ever adds to a table; what it replaced lies inside
  // the table as it was.
  bool fits = c.table_size <= table->Size() && c.header.size() <= c.table_size;
  for (const JournalRegion& r : c.regions) fits = fits && RangeWithin(r.offset, r.len, c.table_size);
  if (!fits) return Refuse(table_path, journal_path, msg::kWhyJournalMismatch);
  // The header as the table has it now: only its date and count (bytes 1-7)
  // can have changed since the journal began.
  const char* now;
  size_t now_size;
  TARVIK_RETURN_IF_ERROR(table->View(&now, &now_size));
  const std::string& h = c.header;
  if (h.size() < 8 || now_size < h.size() || now[0] != h[0] ||
      std::memcmp(now + 8, h.data() + 8, h.size() - 8) != 0) {
    return Refuse(table_path, journal_path, msg::kWhyJournalOtherTable);
  }
  // What the restore leaves must open: its header and descriptors are the
  // journal's, over a file of the journal's size.
  DbfHeader restored;
  Status s = ParseHeader(h.data(), h.size(), c.table_size, table_path, &restored);
  if (!s.ok()) {
    return Status::Error(dao_error::kCorrupt,
                         msg::Format(msg::kRecoveryFailed,
                                     {table_path, journal_path,
                                      msg::Format(msg::kWhyJournalBadHeader, {s.message()})}));
  }
  return Status();
}

Status JournalReader::Restore(File* table) const {
  const JournalContents& c = contents_;
  // Latest first, so that where regions overlap the oldest bytes win.
  for (size_t i = c.regions.size(); i-- > 0;) {
    const JournalRegion& r = c.regions[i];
    TARVIK_RETURN_IF_ERROR(table->Write(r.offset, r.bytes, r.len));
  }
  TARVIK_RETURN_IF_ERROR(table->Write(0, c.header.data(), c.header.size()));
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
