// The dBase III / FoxPro 2.x table layout: a 32-byte header, 32-byte field
// descriptors ended by 0x0D, then fixed-length records, each a deletion flag
// (' ' or '*') and the fields back to back, and a 0x1A end-of-file mark.

#ifndef TARVIK_ENGINE_DBF_FORMAT_H_
#define TARVIK_ENGINE_DBF_FORMAT_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/status.h"

namespace tarvik {

constexpr char kRecordLive = ' ';
constexpr char kRecordDeleted = '*';
constexpr char kEndOfFile = 0x1A;
constexpr uint8_t kCodePage1251 = 0xC9;  // the code page mark for Windows-1251

struct FieldDesc {
  std::string name;     // as stored, up to 10 bytes
  char type = 'C';      // C N F D L M ...; every type is read as its stored bytes
  uint32_t offset = 0;  // from the start of the record (the flag is byte 0)
  uint32_t length = 0;
  uint8_t decimals = 0;
};

struct DbfHeader {
  uint8_t version = 0x03;
  uint8_t year = 0, month = 0, day = 0;  // last update; year counts from 1900
  uint32_t record_count = 0;             // rows the file really holds, see ParseHeader
  uint32_t stored_count = 0;             // the count as the header says it
  uint32_t data_start = 0;               // where the rows really start, see ParseHeader
  uint32_t stored_start = 0;             // the header length as the header says it
  uint32_t record_length = 0;
  uint8_t flags = 0;                     // byte 28: bit 0, a structural index (.cdx) goes with it
  uint8_t code_page = 0;
  std::vector<FieldDesc> fields;
};

// Index of the field named name (ASCII case-insensitive), or -1.
int FindFieldIndex(const std::vector<FieldDesc>& fields, const char* name, size_t len);

// Whether this engine writes values of a field of this type: C, N, F, D and
// L hold text as it is stored. A table with a field of any other type is
// only read.
bool IsWritableType(char type);

// Header byte 28, bit 0: a structural index, the .cdx of the table's name,
// is kept up to date by every program that writes the table.
constexpr uint8_t kFlagStructuralIndex = 0x01;

// Reads and checks the header of a file of file_size bytes whose first
// available bytes are at data. The header length must be exactly that of the
// descriptors and their end mark (0x0D, or 0x0A where the length says the
// descriptors end there), plus the 263 bytes of Visual FoxPro's backlink for
// version 0x30. For 0x03 a 0x00 after 0x0D may be counted too, but only where
// the rows and the end mark fit the longer header; where they fit the exact
// one instead, data_start is the exact length (that 0x00 is the first row's
// flag), and where they fit neither the header is refused. The record length
// must be 1 plus the fields'. A count one
// past the whole records with a partial record after them (a torn last
// write) leaves that record out of record_count; a partial record past the
// count is ignored. Anything else gives dao_error::kCorrupt naming path and
// the problem: a count short of the whole records (they would be
// overwritten) or further off, another header length, the memo-bearing
// versions 0x83 and 0xF5 and a version 0x30 table with memo fields (their
// memo file is not read), or other damage. Never reads out of bounds.
Status ParseHeader(const char* data, size_t available, uint64_t file_size, const std::string& path,
                   DbfHeader* header);

// Why a table that reads well must still not be written, as a
// dao_error::kReadOnly status naming path, or ok: a field of a type this
// engine does not write (the first such field), two fields of one name (a
// write by name would reach the first only), a structural index, which the
// engine does not keep up to date, or rows that start a byte before the
// header's length (another program reads them shifted, and a journal of
// such a header could not be restored). The header is never changed for it.
Status WriteRefusal(const DbfHeader& header, const std::string& path);

// The structural index file that goes with the table at path: its name with
// the extension .cdx (in the case of the table's own extension).
std::string StructuralIndexPath(const std::string& path);

// The header bytes (descriptors and terminator included) for fields, which
// get their offsets assigned here. Version 0x03, code page mark 0xC9.
std::string EncodeHeader(std::vector<FieldDesc>* fields, uint32_t record_count, int year, int month,
                         int day);

// Bytes 1-7 of the header: the update date and the record count.
std::string EncodeDateAndCount(int year, int month, int day, uint32_t count);

}  // namespace tarvik

#endif  // TARVIK_ENGINE_DBF_FORMAT_H_
