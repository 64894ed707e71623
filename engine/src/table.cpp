#include "engine/table.h"

#include <cstring>
#include <ctime>

#include "engine/dao_errors.h"
#include "engine/messages.h"
#include "engine/src/io_error.h"

namespace tarvik {

namespace {

void Today(int* year, int* month, int* day) {
  std::time_t now = std::time(nullptr);
  std::tm t;
#ifdef _WIN32
  localtime_s(&t, &now);
#else
  localtime_r(&now, &t);
#endif
  *year = t.tm_year + 1900;
  *month = t.tm_mon + 1;
  *day = t.tm_mday;
}

}  // namespace

const char* FieldText(const char* record, const FieldDesc& field, size_t* len) {
  const char* p = record + field.offset;
  size_t n = field.length;
  while (n > 0 && p[n - 1] == ' ') --n;
  if (field.type == 'N' || field.type == 'F' || field.type == 'M') {
    while (n > 0 && *p == ' ') {
      ++p;
      --n;
    }
  }
  *len = n;
  return p;
}

Table::Table(std::string path, std::unique_ptr<File> file, bool writable)
    : path_(std::move(path)), file_(std::move(file)), writable_(writable) {}

Status Table::Open(Env* env, const std::string& path, bool writable,
                   std::unique_ptr<Table>* table) {
  std::unique_ptr<File> file;
  TARVIK_RETURN_IF_ERROR(env->OpenExisting(path, writable, &file));
  std::unique_ptr<Table> t(new Table(path, std::move(file), writable));
  TARVIK_RETURN_IF_ERROR(t->Load());
  *table = std::move(t);
  return Status();
}

Status Table::Create(Env* env, const std::string& path, std::vector<FieldDesc> fields,
                     std::unique_ptr<Table>* table) {
  std::unique_ptr<File> file;
  TARVIK_RETURN_IF_ERROR(env->CreateNew(path, &file));
  int y, m, d;
  Today(&y, &m, &d);
  std::string bytes = EncodeHeader(&fields, 0, y, m, d);
  bytes += kEndOfFile;
  TARVIK_RETURN_IF_ERROR(file->Write(0, bytes.data(), bytes.size()));
  TARVIK_RETURN_IF_ERROR(file->Sync());
  std::unique_ptr<Table> t(new Table(path, std::move(file), true));
  TARVIK_RETURN_IF_ERROR(t->Load());
  *table = std::move(t);
  return Status();
}

Status Table::Load() {
  const char* data;
  size_t size;
  TARVIK_RETURN_IF_ERROR(file_->View(&data, &size));
  TARVIK_RETURN_IF_ERROR(ParseHeader(data, size, file_->Size(), path_, &header_));
  base_ = data;
  records_ = data + header_.data_start;
  return Status();
}

Status Table::Refresh() {
  const char* data;
  size_t size;
  TARVIK_RETURN_IF_ERROR(file_->View(&data, &size));
  base_ = data;
  records_ = data + header_.data_start;
  return Status();
}

int Table::FindField(const char* name, size_t len) const {
  return FindFieldIndex(header_.fields, name, len);
}

// Writes bytes at offset and flushes; on failure puts old_bytes back (best
// effort: the first error is the one reported) so that no half-written
// value stays behind.
Status Table::WriteAndSync(uint64_t offset, const std::string& bytes,
                           const std::string& old_bytes) {
  Status s = file_->Write(offset, bytes.data(), bytes.size());
  if (s.ok()) s = file_->Sync();
  if (!s.ok()) {
    file_->Write(offset, old_bytes.data(), old_bytes.size());
    file_->Sync();
  }
  Status r = Refresh();
  return s.ok() ? r : s;
}

Status Table::WriteRecord(uint32_t index, const std::string& bytes) {
  std::string old(Record(index), record_length());
  return WriteAndSync(header_.data_start + uint64_t{index} * record_length(), bytes, old);
}

Status Table::DeleteRecord(uint32_t index) {
  std::string old(1, Record(index)[0]);
  return WriteAndSync(header_.data_start + uint64_t{index} * record_length(),
                      std::string(1, kRecordDeleted), old);
}

Status Table::AppendRecord(const std::string& bytes, uint32_t* index) {
  const uint32_t n = header_.record_count;
  const uint64_t at = header_.data_start + uint64_t{n} * record_length();
  const std::string old_header(base_ + 1, 7);
  // What lies past the last row (the end mark, a torn row or nothing) is not
  // part of the table, so it needs no restoring if this write fails.
  std::string row = bytes + kEndOfFile;
  Status s = file_->Write(at, row.data(), row.size());
  if (s.ok()) s = file_->Sync();
  Status r = Refresh();
  if (!s.ok()) return s;
  TARVIK_RETURN_IF_ERROR(r);
  int y, m, d;
  Today(&y, &m, &d);
  std::string new_header = EncodeDateAndCount(y, m, d, n + 1);
  s = WriteAndSync(1, new_header, old_header);
  if (!s.ok()) return s;
  header_.record_count = header_.stored_count = n + 1;
  header_.year = static_cast<uint8_t>(y - 1900);
  header_.month = static_cast<uint8_t>(m);
  header_.day = static_cast<uint8_t>(d);
  *index = n;
  return Status();
}

}  // namespace tarvik
