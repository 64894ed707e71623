// One open table file: its layout, raw access to its records and the three
// writes the result sets make. Each write is crash-safe on its own: a failure
// at any step puts back what that write changed, so that the file keeps
// every row committed before and shows no torn row.

#ifndef TARVIK_ENGINE_TABLE_H_
#define TARVIK_ENGINE_TABLE_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/dbf_format.h"
#include "engine/env.h"
#include "engine/status.h"

namespace tarvik {

class Table {
 public:
  // Opens and checks the file; the file is held exclusively until the
  // Table is destroyed.
  static Status Open(Env* env, const std::string& path, bool writable,
                     std::unique_ptr<Table>* table);
  // Creates a new empty table with the given fields (offsets are assigned).
  static Status Create(Env* env, const std::string& path, std::vector<FieldDesc> fields,
                       std::unique_ptr<Table>* table);

  const std::string& path() const { return path_; }
  const DbfHeader& header() const { return header_; }
  const std::vector<FieldDesc>& fields() const { return header_.fields; }
  uint32_t record_count() const { return header_.record_count; }
  uint32_t record_length() const { return header_.record_length; }
  bool writable() const { return writable_; }

  // Index of the field named name (case-insensitive), or -1.
  int FindField(const char* name, size_t len) const;
  int FindField(const std::string& name) const { return FindField(name.data(), name.size()); }

  // The record's bytes (record_length of them, the flag first). Valid until
  // the next write through this table.
  const char* Record(uint32_t index) const { return records_ + uint64_t{index} * record_length(); }
  const char* records() const { return records_; }
  bool IsDeleted(uint32_t index) const { return Record(index)[0] == kRecordDeleted; }

  // Overwrites record index with bytes (record_length of them), then flushes.
  Status WriteRecord(uint32_t index, const std::string& bytes);
  // Writes bytes as a new record with the end-of-file mark after it, flushes,
  // then raises the header's count and date and flushes again.
  Status AppendRecord(const std::string& bytes, uint32_t* index);
  // Sets the record's deletion flag and flushes.
  Status DeleteRecord(uint32_t index);

 private:
  Table(std::string path, std::unique_ptr<File> file, bool writable);
  Status Load();
  Status Refresh();
  Status WriteAndSync(uint64_t offset, const std::string& bytes, const std::string& old_bytes);

  std::string path_;
  std::unique_ptr<File> file_;
  bool writable_;
  DbfHeader header_;
  const char* base_ = nullptr;
  const char* records_ = nullptr;
};

// The value of a field of a record as text: the stored bytes without their
// trailing blanks (for N, F and M fields, which hold numbers, also without leading
// blanks). Sets
// *len to 0 for an all-blank field, which is Null.
const char* FieldText(const char* record, const FieldDesc& field, size_t* len);

}  // namespace tarvik

#endif  // TARVIK_ENGINE_TABLE_H_
