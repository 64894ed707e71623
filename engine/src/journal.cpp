#include "engine/src/journal.h"

#include <array>
#include <cstring>

#include "engine/dao_errors.h"
#include "engine/messages.h"

namespace tarvik {

namespace {

const char kHeadMagic[8] = {'T', 'V', 'K', 'J', 'R', 'N', 'L', '1'};
const char kRegionMagic[4] = {'R', 'G', 'N', '1'};
static_assert(kJournalOpen == 'T' && kJournalCommitted != kJournalOpen, "the head's first byte");

uint32_t Crc32(const char* data, size_t n) {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t;
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; ++i)
    c = table[(c ^ static_cast<unsigned char>(data[i])) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

void Put(std::string* out, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) *out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

uint64_t Get(const char* p, int bytes) {
  uint64_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= uint64_t{static_cast<unsigned char>(p[i])} << (8 * i);
  return v;
}

void Seal(std::string* out, size_t from) {
  Put(out, Crc32(out->data() + from, out->size() - from), 4);
}

}  // namespace

std::string JournalPath(const std::string& table_path) { return table_path + "-journal"; }

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  if (slash == std::string::npos) return ".";
  return path.substr(0, slash == 0 ? 1 : slash);
}

std::string EncodeJournalHead(uint64_t table_size, const char* header, size_t header_len) {
  std::string out(kHeadMagic, sizeof kHeadMagic);
  Put(&out, table_size, 8);
  Put(&out, header_len, 4);
  out.append(header, header_len);
  Seal(&out, 0);
  return out;
}

std::string EncodeJournalRegion(uint64_t offset, const char* before, size_t len) {
  std::string out(kRegionMagic, sizeof kRegionMagic);
  out.reserve(len + 24);
  Put(&out, offset, 8);
  Put(&out, len, 4);
  out.append(before, len);
  Seal(&out, 0);
  return out;
}

bool DecodeJournal(const char* data, size_t size, JournalContents* c) {
  const size_t head_fixed = sizeof kHeadMagic + 8 + 4;
  if (size < head_fixed + 4 || std::memcmp(data, kHeadMagic, sizeof kHeadMagic) != 0) return false;
  const uint64_t header_len = Get(data + 16, 4);
  if (header_len > size - head_fixed - 4) return false;
  const size_t head = head_fixed + static_cast<size_t>(header_len);
  if (Get(data + head, 4) != Crc32(data, head)) return false;
  c->table_size = Get(data + 8, 8);
  c->header.assign(data + head_fixed, static_cast<size_t>(header_len));
  c->regions.clear();
  size_t at = head + 4;
  const size_t region_fixed = sizeof kRegionMagic + 8 + 4;
  while (size - at >= region_fixed + 4) {
    const char* r = data + at;
    if (std::memcmp(r, kRegionMagic, sizeof kRegionMagic) != 0) break;
    const uint64_t len = Get(r + 12, 4);
    if (len > size - at - region_fixed - 4) break;
    const size_t body = region_fixed + static_cast<size_t>(len);
    if (Get(r + body, 4) != Crc32(r, body)) break;
    c->regions.push_back({Get(r + 4, 8), r + region_fixed, static_cast<size_t>(len)});
    at += body + 4;
  }
  return true;
}

Status RestoreFromJournal(Env* env, const std::string& table_path, const std::string& journal_path,
                          File* table) {
  {
    std::unique_ptr<File> journal;
    TARVIK_RETURN_IF_ERROR(env->OpenExisting(journal_path, false, &journal));
    const char* data;
    size_t size;
    TARVIK_RETURN_IF_ERROR(journal->View(&data, &size));
    JournalContents c;
    if (DecodeJournal(data, size, &c)) {
      bool fits = c.table_size <= table->Size() && c.header.size() <= c.table_size;
      for (const JournalRegion& r : c.regions) fits = fits && r.offset + r.len <= c.table_size;
      if (!fits) {
        return Status::Error(dao_error::kCorrupt,
                             msg::Format(msg::kCorrupt, {table_path, msg::kWhyJournalMismatch}));
      }
      // Latest first, so that where regions overlap the oldest bytes win.
      for (size_t i = c.regions.size(); i-- > 0;) {
        const JournalRegion& r = c.regions[i];
        TARVIK_RETURN_IF_ERROR(table->Write(r.offset, r.bytes, r.len));
      }
      TARVIK_RETURN_IF_ERROR(table->Write(0, c.header.data(), c.header.size()));
      if (table->Size() > c.table_size) TARVIK_RETURN_IF_ERROR(table->Truncate(c.table_size));
      TARVIK_RETURN_IF_ERROR(table->Sync());
    }
  }
  TARVIK_RETURN_IF_ERROR(env->RemoveFile(journal_path));
  return env->SyncDir(FolderOf(journal_path));
}

}  // namespace tarvik
