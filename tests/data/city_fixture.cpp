/*
 * Writes small phone directory tables to disk, reads them back as raw stored values, and works out
 * in memory what a search or a sort over the same rows should give. Both table writers go through
 * one routine that builds the header and the records, scrambling the first two fields on the way.
 * The reader does not undo the scrambling, so its rows are to be compared with the stored values
 * computed here from the plain rows. The search model works on plain text while the sort model
 * works on stored bytes. Field numbers 0 to 4 mean the same column throughout.
 */
#include "city_fixture.h"

#include <algorithm>
#include <cstdio>
#include <cstdint>
#include <stdexcept>

#include <windows.h>

#include "data/record/record.h"
#include "data/search_filter.h"
#include "tools/cp1251/cp1251.h"

namespace {

// Indexed in step with kNames and with the pointer array in FieldOf; a change of order has to be
// made in all three.
constexpr int kWidths[5] = {8, 14, 30, 7, 6};
constexpr const char* kNames[5] = {"PHONES", "USERS", "STREET", "HOUSE", "ROOM"};

// The reference points into the row, so it is valid only while the row lives. The field number is
// not checked and must be 0 to 4.
const std::string& FieldOf(const CityRow& row, int field) {
  const std::string* fields[5] = {&row.phones, &row.users, &row.street, &row.house, &row.room};
  return *fields[field];
}

// The field as the table holds it, trailing blanks cut.
std::string StoredField(const CityRow& row, int field) {
  // The cut to width comes first and the blanks go last, after scrambling. In the first two fields
  // it is therefore the stored byte 0x20 that is trimmed, not a plain blank.
  std::string value = FieldOf(row, field).substr(0, kWidths[field]);
  if (field < 2) value = Stored(value);
  while (!value.empty() && value.back() == ' ') value.pop_back();
  return value;
}

// Low byte first: 0x1234 becomes 34 12. The bytes are overwritten in place, so the string must
// already reach past them.
void Put16(std::string& s, size_t at, uint32_t v) {
  s[at] = static_cast<char>(v & 0xFF);
  s[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}

void Put32(std::string& s, size_t at, uint32_t v) {
  Put16(s, at, v & 0xFFFF);
  Put16(s, at + 2, v >> 16);
}

}  // namespace

// Trims the plain text, so in the first two fields its end can differ from that of StoredField,
// which trims after scrambling.
std::string ShownValue(const CityRow& row, int field) {
  std::string value = FieldOf(row, field).substr(0, kWidths[field]);
  while (!value.empty() && value.back() == ' ') value.pop_back();
  return value;
}

// The subtraction wraps modulo 256 and keeps the length, so a scrambled value still fits its
// field.
std::string Stored(const std::string& plain) {
  std::string s = plain;
  for (char& c : s) c = static_cast<char>(static_cast<unsigned char>(c) - SCRAMBLE_SHIFT);
  return s;
}

std::string Cp1251(const char* utf8) {
  std::string out, error;
  if (!cp1251::FromUtf8(utf8, &out, &error)) throw std::invalid_argument(error);
  return out;
}

namespace {

struct Field {
  const char* name;
  int width;
};

// Writes the values (plain; the first two fields scrambled on the way) under `fields`.
void WriteTable(const std::string& path, const std::vector<Field>& fields,
                const std::vector<std::vector<std::string>>& rows) {
  // The extra byte is the deletion flag before the fields: the default widths give 1 + 8 + 14 + 30
  // + 7 + 6 = 66.
  uint32_t recordLength = 1;
  for (const Field& f : fields) recordLength += f.width;
  // A 32-byte head, 32 bytes per field and the closing 0x0D: five fields give 193 bytes.
  uint32_t headerLength = static_cast<uint32_t>(32 + 32 * fields.size() + 1);
  std::string header(headerLength, '\0');
  header[0] = 0x03;
  header[1] = 107;  // 2007
  header[2] = 3;
  header[3] = 22;
  Put32(header, 4, static_cast<uint32_t>(rows.size()));
  Put16(header, 8, headerLength);
  Put16(header, 10, recordLength);
  header[29] = static_cast<char>(0xC9);
  // Offsets count from the start of the record, so the first field begins at 1, after the deletion
  // flag; with the default widths the next is at 9.
  uint32_t offset = 1;
  for (size_t f = 0; f < fields.size(); ++f) {
    size_t at = 32 + 32 * f;
    // The limit of 11 leaves ten characters and the ending zero, which keeps a long name off the
    // type byte that follows.
    std::snprintf(&header[at], 11, "%s", fields[f].name);
    header[at + 11] = 'C';
    Put32(header, at + 12, offset);
    header[at + 16] = static_cast<char>(fields[f].width);
    offset += fields[f].width;
  }
  header[headerLength - 1] = 0x0D;

  std::string data = header;
  for (const std::vector<std::string>& row : rows) {
    data += ' ';
    for (size_t f = 0; f < fields.size(); ++f) {
      std::string value = row[f].substr(0, fields[f].width);
      if (f < 2) value = Stored(value);
      // Padding comes after scrambling, so the filler is real blanks that ReadStoredRows can trim;
      // padded earlier, it would be scrambled too.
      value.resize(fields[f].width, ' ');
      data += value;
    }
  }
  data += '\x1A';

  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) throw std::runtime_error("cannot write " + path);
  size_t written = std::fwrite(data.data(), 1, data.size(), file);
  // Buffered data may reach the disk only on closing, so a failed close counts as a failed write.
  bool closed = std::fclose(file) == 0;
  if (written != data.size() || !closed) throw std::runtime_error("cannot write " + path);
}

// An empty list selects the default widths; any other must hold at least five.
std::vector<Field> CityFields(const std::vector<int>& widths) {
  std::vector<Field> fields;
  for (int f = 0; f < 5; ++f)
    fields.push_back({kNames[f], widths.empty() ? kWidths[f] : widths[f]});
  return fields;
}

// Without the unsigned casts a byte of 0x80 or more would be sign-extended and spoil the upper
// bits.
uint32_t Get16(const std::string& s, size_t at) {
  return static_cast<unsigned char>(s[at]) | (static_cast<unsigned char>(s[at + 1]) << 8);
}

std::string CutBlanks(std::string value) {
  while (!value.empty() && value.back() == ' ') value.pop_back();
  return value;
}

}  // namespace

void WriteCityTable(const std::string& path, const std::vector<CityRow>& rows,
                    const std::vector<int>& widths) {
  std::vector<std::vector<std::string>> values;
  for (const CityRow& r : rows) values.push_back({r.phones, r.users, r.street, r.house, r.room});
  WriteTable(path, CityFields(widths), values);
}

void WriteFavoritesTable(const std::string& path, const std::vector<FavoriteRow>& rows) {
  std::vector<Field> fields = CityFields({});
  fields.push_back({"INFO", 254});
  std::vector<std::vector<std::string>> values;
  for (const FavoriteRow& r : rows) {
    values.push_back({r.phones, r.users, r.street, r.house, r.room, r.info});
  }
  WriteTable(path, fields, values);
}

// Takes the widths from the file's own header, so it reads both kinds of table. Deleted rows are
// returned too, with their flag set, which keeps each index equal to the record's position.
std::vector<StoredRow> ReadStoredRows(const std::string& path) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) throw std::runtime_error("cannot read " + path);
  std::string data;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof(buffer), file)) > 0) data.append(buffer, n);
  std::fclose(file);
  if (data.size() < 32) throw std::runtime_error("not a table: " + path);
  uint32_t count = Get16(data, 4) | (Get16(data, 6) << 16);
  uint32_t headerLength = Get16(data, 8), recordLength = Get16(data, 10);
  std::vector<int> widths;
  for (size_t at = 32; at + 32 <= headerLength && data[at] != 0x0D; at += 32) {
    widths.push_back(static_cast<unsigned char>(data[at + 16]));
  }
  // The product is taken in 64 bits so that a large count cannot wrap and pass the check. Extra
  // bytes, such as the end mark, are accepted.
  if (data.size() < headerLength + uint64_t{count} * recordLength) {
    throw std::runtime_error("short table: " + path);
  }
  std::vector<StoredRow> rows(count);
  for (uint32_t r = 0; r < count; ++r) {
    size_t at = headerLength + size_t{r} * recordLength;
    rows[r].deleted = data[at] == '*';
    ++at;
    for (int w : widths) {
      rows[r].values.push_back(CutBlanks(data.substr(at, w)));
      at += w;
    }
  }
  return rows;
}

std::vector<std::string> StoredValues(const CityRow& row) {
  std::vector<std::string> values;
  for (int f = 0; f < 5; ++f) values.push_back(StoredField(row, f));
  return values;
}

std::vector<std::string> StoredValues(const FavoriteRow& row) {
  std::vector<std::string> values =
      StoredValues(CityRow{row.phones, row.users, row.street, row.house, row.room});
  values.push_back(CutBlanks(row.info.substr(0, 254)));
  return values;
}

// Returns ascending row numbers where each non-empty typed text occurs somewhere in its field,
// ignoring case. The typed list must hold five entries.
std::vector<int> ModelHits(const std::vector<CityRow>& rows,
                           const std::vector<std::string>& typed) {
  const auto upper = [](std::string text) {
    CharUpperBuffA(&text[0], static_cast<DWORD>(text.size()));
    return text;
  };
  std::vector<std::string> wanted(5);
  for (int f = 0; f < 5; ++f) {
    std::string text = typed[f].substr(0, directory::kSearchTextLimit);
    // A plain byte stored as 0 ends a stored text, and so the search text.
    if (f < 2) text = text.substr(0, text.find(static_cast<char>(SCRAMBLE_SHIFT)));
    wanted[f] = upper(text);
  }
  std::vector<int> hits;
  for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
    bool all = true;
    for (int f = 0; f < 5 && all; ++f) {
      // The test is on the typed text, not the shortened one; a text cut down to nothing is found
      // at position 0 and so matches any row.
      if (typed[f].empty()) continue;
      all = upper(ShownValue(rows[i], f)).find(wanted[f]) != std::string::npos;
    }
    if (all) hits.push_back(i);
  }
  return hits;
}

// Compares stored bytes as unsigned, so codes from 0x80 up follow ASCII and scrambled fields sort
// by their scrambled form. Rows with equal values keep the order they had in hits.
std::vector<int> ModelSorted(const std::vector<CityRow>& rows, std::vector<int> hits, int field) {
  std::stable_sort(hits.begin(), hits.end(), [&](int a, int b) {
    std::string x = StoredField(rows[a], field), y = StoredField(rows[b], field);
    return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end(), [](char p, char q) {
      return static_cast<unsigned char>(p) < static_cast<unsigned char>(q);
    });
  });
  return hits;
}
