#include "engine/dbf_format.h"

#include <cstring>

#include "engine/dao_errors.h"
#include "engine/messages.h"

namespace tarvik {

namespace {

uint32_t Le16(const char* p) {
  const auto* u = reinterpret_cast<const unsigned char*>(p);
  return u[0] | (u[1] << 8);
}

uint32_t Le32(const char* p) {
  const auto* u = reinterpret_cast<const unsigned char*>(p);
  return u[0] | (u[1] << 8) | (u[2] << 16) | (static_cast<uint32_t>(u[3]) << 24);
}

void PutLe16(char* p, uint32_t v) {
  p[0] = static_cast<char>(v & 0xFF);
  p[1] = static_cast<char>((v >> 8) & 0xFF);
}

void PutLe32(char* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

Status Corrupt(const std::string& path, const std::string& why) {
  return Status::Error(dao_error::kCorrupt, msg::Format(msg::kCorrupt, {path, why}));
}

std::string Hex(uint8_t v) {
  const char* digits = "0123456789ABCDEF";
  return std::string{digits[v >> 4], digits[v & 15]};
}

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Visual FoxPro's types whose values live in the memo file: memo, general
// (OLE objects), picture and blob.
bool IsMemoFileType(char type) { return type == 'M' || type == 'G' || type == 'P' || type == 'W'; }

}  // namespace

bool IsWritableType(char type) {
  return type == 'C' || type == 'N' || type == 'F' || type == 'D' || type == 'L';
}

int FindFieldIndex(const std::vector<FieldDesc>& fields, const char* name, size_t len) {
  for (size_t i = 0; i < fields.size(); ++i) {
    const std::string& f = fields[i].name;
    if (f.size() != len) continue;
    size_t j = 0;
    while (j < len && Upper(f[j]) == Upper(name[j])) ++j;
    if (j == len) return static_cast<int>(i);
  }
  return -1;
}

Status ParseHeader(const char* data, size_t available, uint64_t file_size, const std::string& path,
                   DbfHeader* h) {
  if (available < 32) return Corrupt(path, msg::kWhyShortHeader);
  const auto version = static_cast<uint8_t>(data[0]);
  if (version == 0x83 || version == 0xF5) {
    // Their memo fields hold block numbers of a file beside the table.
    return Corrupt(path, msg::Format(msg::kWhyMemoVersion, {Hex(version)}));
  }
  if (version != 0x03 && version != 0x30) {
    return Corrupt(path, msg::Format(msg::kWhyVersion, {Hex(version)}));
  }
  h->version = version;
  h->year = static_cast<uint8_t>(data[1]);
  h->month = static_cast<uint8_t>(data[2]);
  h->day = static_cast<uint8_t>(data[3]);
  h->stored_count = Le32(data + 4);
  h->data_start = h->stored_start = Le16(data + 8);
  h->record_length = Le16(data + 10);
  h->flags = static_cast<uint8_t>(data[28]);
  h->code_page = static_cast<uint8_t>(data[29]);
  h->fields.clear();

  if (h->data_start < 33 || h->data_start > available) {
    return Corrupt(path, h->data_start > file_size
                             ? std::string(msg::kWhyDataStart)
                             : msg::Format(msg::kWhyHeaderSize, {std::to_string(h->data_start)}));
  }
  // Visual FoxPro keeps 263 bytes after the descriptors for the path of the
  // table's database; no other version has anything there.
  const uint32_t backlink = version == 0x30 ? 263 : 0;
  uint32_t pos = 32;
  uint32_t offset = 1;
  while (true) {
    if (pos >= h->data_start) return Corrupt(path, msg::kWhyNoTerminator);
    if (data[pos] == 0x0D) break;
    // Some writers end the descriptors with a line feed instead; taken as
    // the end only where the header length says the descriptors end here.
    if (data[pos] == 0x0A && uint64_t{pos} + 1 + backlink == h->data_start) break;
    if (pos + 32 > h->data_start) return Corrupt(path, msg::kWhyNoTerminator);
    const char* d = data + pos;
    FieldDesc f;
    size_t name_len = strnlen(d, 11);
    f.name.assign(d, name_len);
    if (f.name.empty()) {
      return Corrupt(path, msg::Format(msg::kWhyFieldName, {std::to_string(h->fields.size() + 1)}));
    }
    f.type = d[11];
    f.length = static_cast<uint8_t>(d[16]);
    f.decimals = static_cast<uint8_t>(d[17]);
    f.offset = offset;
    if (f.length == 0) return Corrupt(path, msg::Format(msg::kWhyFieldLength, {f.name}));
    offset += f.length;
    h->fields.push_back(f);
    pos += 32;
  }
  if (h->fields.empty()) return Corrupt(path, msg::kWhyNoFields);
  // The header is the descriptors, their end mark and the backlink room,
  // nothing more and nothing less: any other length shifts every row.
  uint32_t needed = pos + 1 + backlink;
  // Some writers (npm's dbffile among them) put a 0x00 after the end mark
  // and count it in the header. But some write 0x00 as a live row's flag,
  // so the byte may as well be the first row's, under a header length one
  // too long. The two differ in where the rows end: only the reading whose
  // rows and end mark fill the file is taken, and neither is guessed at.
  if (version == 0x03 && data[pos] == 0x0D && h->data_start == needed + 1 &&
      data[needed] == '\0' && h->record_length == offset && file_size >= h->data_start) {
    const uint64_t rows = uint64_t{h->stored_count} * offset;
    // Whether the rows from start on end at the file's end, or just before
    // the end mark that is its last byte (where that byte is at hand).
    auto ends_with_mark = [&](uint64_t start) {
      const uint64_t mark = start + rows;
      return file_size == mark + 1 && (mark >= available || data[mark] == kEndOfFile);
    };
    auto ends_bare = [&](uint64_t start) { return file_size == start + rows; };
    if (ends_with_mark(needed + 1)) {
      needed += 1;
    } else if (ends_with_mark(needed)) {
      h->data_start = needed;
    } else if (ends_bare(needed + 1)) {
      needed += 1;
    } else if (ends_bare(needed)) {
      h->data_start = needed;
    }
  }
  if (h->data_start != needed) {
    return Corrupt(path, msg::Format(msg::kWhyHeaderLength,
                                     {std::to_string(h->data_start), std::to_string(needed)}));
  }
  if (h->record_length != offset) {
    return Corrupt(path, msg::Format(msg::kWhyRecordLength,
                                     {std::to_string(h->record_length), std::to_string(offset)}));
  }
  if (version == 0x30) {
    // Their values are block numbers of a memo file beside the table, which
    // is not read.
    for (const FieldDesc& f : h->fields) {
      if (IsMemoFileType(f.type)) {
        return Corrupt(path, msg::Format(msg::kWhyMemoField, {f.name, std::string(1, f.type)}));
      }
    }
  }
  if (file_size < h->data_start) return Corrupt(path, msg::kWhyDataStart);
  // Rows the file holds whole. A count one higher with a partial row after
  // them is a torn last write by a program that raises the count first: that
  // row is left out. A count lower than the whole rows hides rows that a
  // write would overwrite: this engine's own interrupted append is rolled
  // back through its journal before the header is read, so such a file was
  // written so by another program, or damaged. Both it and a count further
  // off are refused.
  uint64_t body = file_size - h->data_start;
  uint64_t whole = body / h->record_length;
  bool partial = body % h->record_length != 0;
  if (h->stored_count < whole) {
    return Corrupt(path, msg::Format(msg::kWhyRecordCountShort,
                                     {std::to_string(h->stored_count), std::to_string(whole)}));
  }
  if (h->stored_count == whole) {
    h->record_count = h->stored_count;
  } else if (h->stored_count == whole + 1 && partial) {
    h->record_count = static_cast<uint32_t>(whole);
  } else {
    return Corrupt(path, msg::Format(msg::kWhyRecordCount,
                                     {std::to_string(h->stored_count), std::to_string(whole)}));
  }
  return Status();
}

std::string StructuralIndexPath(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  const size_t dot = path.find_last_of('.');
  const bool has_ext = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  const std::string stem = has_ext ? path.substr(0, dot) : path;
  bool upper = false;
  for (size_t i = has_ext ? dot + 1 : path.size(); i < path.size(); ++i) {
    upper = upper || (path[i] >= 'A' && path[i] <= 'Z');
  }
  return stem + (upper ? ".CDX" : ".cdx");
}

Status WriteRefusal(const DbfHeader& h, const std::string& path) {
  for (const FieldDesc& f : h.fields) {
    if (!IsWritableType(f.type)) {
      // A blank-filled new row, or text put over such a value, would be
      // garbage to every program that reads the type.
      return Status::Error(
          dao_error::kReadOnly,
          msg::Format(msg::kForeignFieldType, {path, f.name, std::string(1, f.type)}));
    }
  }
  for (size_t i = 1; i < h.fields.size(); ++i) {
    const std::string& name = h.fields[i].name;
    if (FindFieldIndex(h.fields, name.data(), name.size()) != static_cast<int>(i)) {
      return Status::Error(dao_error::kReadOnly,
                           msg::Format(msg::kDuplicateFieldName, {path, name}));
    }
  }
  if (h.data_start != h.stored_start) {
    return Status::Error(dao_error::kReadOnly,
                         msg::Format(msg::kShiftedRows, {path, std::to_string(h.stored_start),
                                                         std::to_string(h.data_start)}));
  }
  if (h.flags & kFlagStructuralIndex) {
    // FoxPro trusts that index on every read and keeps it current on every
    // write; a row written here would be missing from it or found wrongly.
    return Status::Error(dao_error::kReadOnly,
                         msg::Format(msg::kStructuralIndex, {path, StructuralIndexPath(path)}));
  }
  return Status();
}

std::string EncodeDateAndCount(int year, int month, int day, uint32_t count) {
  char b[7];
  b[0] = static_cast<char>((year - 1900) & 0xFF);
  b[1] = static_cast<char>(month);
  b[2] = static_cast<char>(day);
  PutLe32(b + 3, count);
  return std::string(b, 7);
}

std::string EncodeHeader(std::vector<FieldDesc>* fields, uint32_t record_count, int year, int month,
                         int day) {
  uint32_t header_size = 32 + 32 * static_cast<uint32_t>(fields->size()) + 1;
  std::string h(header_size, '\0');
  h[0] = 0x03;
  std::string dc = EncodeDateAndCount(year, month, day, record_count);
  std::memcpy(&h[1], dc.data(), dc.size());
  uint32_t offset = 1;
  for (size_t i = 0; i < fields->size(); ++i) {
    FieldDesc& f = (*fields)[i];
    f.offset = offset;
    char* d = &h[32 + 32 * i];
    std::memcpy(d, f.name.data(), f.name.size() < 10 ? f.name.size() : 10);
    d[11] = f.type;
    d[16] = static_cast<char>(f.length);
    d[17] = static_cast<char>(f.decimals);
    offset += f.length;
  }
  PutLe16(&h[8], header_size);
  PutLe16(&h[10], offset);
  h[29] = static_cast<char>(kCodePage1251);
  h[header_size - 1] = 0x0D;
  return h;
}

}  // namespace tarvik
