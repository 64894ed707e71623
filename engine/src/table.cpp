#include "engine/table.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <new>

#include "engine/dao_errors.h"
#include "engine/messages.h"
#include "engine/src/io_error.h"
#include "engine/src/journal.h"

namespace tarvik {

namespace {

// Inside an explicit transaction a write that the journal does not hold
// open journals a window of the rows after it too, open to the writes that
// follow, so that a pass over many rows syncs the journal once per window
// instead of once per row: a page at first, sixteen times larger each time
// the transaction writes past it, up to the most.
constexpr uint64_t kFirstJournalWindow = 4u << 10;
constexpr uint64_t kWindowGrowth = 16;
constexpr uint64_t kJournalWindow = 4u << 20;

// Adds [begin, end) to the sorted, separate ranges, joining it to those it
// meets.
void AddRange(std::vector<std::pair<uint64_t, uint64_t>>* ranges, uint64_t begin, uint64_t end) {
  auto first = std::lower_bound(
      ranges->begin(), ranges->end(), begin,
      [](const std::pair<uint64_t, uint64_t>& r, uint64_t v) { return r.second < v; });
  auto last = first;
  while (last != ranges->end() && last->first <= end) {
    begin = std::min(begin, last->first);
    end = std::max(end, last->second);
    ++last;
  }
  first = ranges->erase(first, last);
  ranges->insert(first, {begin, end});
}

// A table read through a journal that lies beside it, for an open that must
// not write: its bytes as the journal puts them back, held in memory, over
// the file, which stays open (and held) beneath.
class RestoredCopy : public File {
 public:
  RestoredCopy(std::unique_ptr<File> file, std::string path, std::string bytes)
      : file_(std::move(file)), path_(std::move(path)), bytes_(std::move(bytes)) {}

  uint64_t Size() const override { return bytes_.size(); }
  FileId Id() const override { return file_->Id(); }
  Status View(const char** data, size_t* size) override {
    *data = bytes_.data();
    *size = bytes_.size();
    return Status();
  }
  Status Write(uint64_t, const char*, size_t) override { return ReadOnly(); }
  Status Sync() override { return Status(); }
  Status Truncate(uint64_t) override { return ReadOnly(); }

 private:
  Status ReadOnly() const {
    return Status::Error(dao_error::kIoError,
                         msg::Format(msg::kWriteFailed, {path_, msg::kWhyAccess}));
  }

  std::unique_ptr<File> file_;
  std::string path_;
  std::string bytes_;
};

// Replaces *file by a RestoredCopy of it when the journal holds a
// transaction to put back.
Status ReadThroughJournal(Env* env, const std::string& path, const std::string& journal,
                          std::unique_ptr<File>* file) {
  JournalReader reader;
  TARVIK_RETURN_IF_ERROR(reader.Open(env, path, journal, file->get()));
  if (!reader.restores()) return Status();
  const char* data;
  size_t size;
  TARVIK_RETURN_IF_ERROR((*file)->View(&data, &size));
  try {
    std::string bytes(data, size);
    reader.RestoreCopy(&bytes);
    file->reset(new RestoredCopy(std::move(*file), path, std::move(bytes)));
  } catch (const std::bad_alloc&) {
    // The copy is the whole table: a large one may not fit in memory.
    return Status::Error(dao_error::kResourceExceeded, msg::kWhyNoMemory);
  }
  return Status();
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

Table::Table(Env* env, std::string path, std::unique_ptr<File> file, bool writable)
    : env_(env),
      path_(std::move(path)),
      journal_path_(JournalPath(path_)),
      temp_journal_path_(TempJournalPath(path_)),
      file_(std::move(file)),
      writable_(writable) {}

Table::~Table() {
  try {
    if (JournalLive()) Undo();
  } catch (...) {
    // Out of memory: the journal stays, and the next open applies it.
  }
}

Status Table::Open(Env* env, const std::string& path, bool writable,
                   std::unique_ptr<Table>* table) {
  const std::string journal = JournalPath(path);
  const bool journaled = env->Exists(journal);
  std::unique_ptr<File> file;
  TARVIK_RETURN_IF_ERROR(env->OpenExisting(path, writable, &file));
  // A journal still under its temporary name never touched the table: only
  // that file goes.
  const std::string temp = TempJournalPath(path);
  if (writable && env->Exists(temp)) TARVIK_RETURN_IF_ERROR(env->RemoveFile(temp));
  if (journaled) {
    // An open that may not write reads the table as the journal would put it
    // back, and leaves both files as they are: the journal may be a live
    // transaction's of a writer that the lock did not keep out.
    Status s = writable ? RestoreFromJournal(env, path, journal, file.get())
                        : ReadThroughJournal(env, path, journal, &file);
    if (!s.ok()) {
      // A journal refused names both files already; it stays, and so the
      // table stays closed, until someone decides which of the two to keep.
      if (s.code() == dao_error::kCorrupt) {
        return Status::Error(s.code(), s.message() + msg::Format(msg::kJournalWayOut, {path}));
      }
      return Status::Error(s.code(),
                           msg::Format(msg::kRestoreFailed, {path, journal, s.message()}));
    }
  }
  std::unique_ptr<Table> t(new Table(env, path, std::move(file), writable));
  Status s = t->Load();
  if (s.code() == dao_error::kResourceExceeded) {
    // Only the view failed: the file is sound, but this process cannot hold it.
    const uint64_t mb = std::max<uint64_t>(1, (t->file_->Size() + (1u << 19)) >> 20);
    return Status::Error(s.code(), msg::Format(msg::kTableTooLarge, {path, std::to_string(mb)}));
  }
  TARVIK_RETURN_IF_ERROR(s);
  *table = std::move(t);
  return Status();
}

Status Table::Create(Env* env, const std::string& path, std::vector<FieldDesc> fields,
                     std::unique_ptr<Table>* table) {
  std::unique_ptr<File> file;
  TARVIK_RETURN_IF_ERROR(env->CreateNew(path, &file));
  int y, m, d;
  env->Today(&y, &m, &d);
  std::string bytes = EncodeHeader(&fields, 0, y, m, d);
  bytes += kEndOfFile;
  TARVIK_RETURN_IF_ERROR(file->Write(0, bytes.data(), bytes.size()));
  TARVIK_RETURN_IF_ERROR(file->Sync());
  TARVIK_RETURN_IF_ERROR(env->SyncDir(FolderOf(path)));
  std::unique_ptr<Table> t(new Table(env, path, std::move(file), true));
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
  foreign_type_ = WriteRefusal(header_, path_);
  return Status();
}

Status Table::CheckWritable() const {
  if (!writable_) return Status::Error(dao_error::kReadOnly, msg::kReadOnlyDb);
  return foreign_type_;
}

Status Table::Refresh() {
  const char* data;
  size_t size;
  Status s = file_->View(&data, &size);
  if (!s.ok()) return Fail(s);
  base_ = data;
  records_ = data + header_.data_start;
  return Status();
}

const Status& Table::failure() const {
  if (failure_.ok()) {
    const Status failed = file_->Failure();
    if (!failed.ok()) {
      failure_ = Status::Error(failed.code(),
                               msg::Format(msg::kTableFailed, {path_, failed.message()}));
    }
  }
  return failure_;
}

Status Table::Fail(const Status& why) {
  if (failure_.ok()) {
    failure_ = Status::Error(why.code(), msg::Format(msg::kTableFailed, {path_, why.message()}));
  }
  return failure_;
}

int Table::FindField(const char* name, size_t len) const {
  return FindFieldIndex(header_.fields, name, len);
}

Status Table::WriteRecord(uint32_t index, const std::string& bytes) {
  return Change(header_.data_start + uint64_t{index} * record_length(), bytes);
}

Status Table::DeleteRecord(uint32_t index) {
  return Change(header_.data_start + uint64_t{index} * record_length(),
                std::string(1, kRecordDeleted));
}

Status Table::AppendRecord(const std::string& bytes, uint32_t* index) {
  const uint32_t n = header_.record_count;
  // What lies past the last row (the end mark, a torn row or nothing) is
  // overwritten; the journal keeps it like any other byte.
  TARVIK_RETURN_IF_ERROR(
      Change(header_.data_start + uint64_t{n} * record_length(), bytes + kEndOfFile));
  *index = n;
  return Status();
}

Status Table::Change(uint64_t offset, const std::string& bytes) {
  if (!failure_.ok()) return failure_;
  TARVIK_RETURN_IF_ERROR(CheckWritable());
  const bool own = !explicit_;
  const bool append =
      offset >= header_.data_start + uint64_t{header_.record_count} * record_length();
  Status s;
  try {
    s = Put(offset, bytes);
    if (s.ok() && append) header_.record_count = header_.stored_count = header_.record_count + 1;
    if (s.ok() && own) s = Finish();
  } catch (...) {
    // Out of memory: inside an explicit transaction nothing was written
    // yet (every allocation comes before the write); a write of its own is
    // undone whole.
    if (own) Abandon();
    throw;
  }
  if (!s.ok() && own) Abandon();
  return s;
}

void Table::Abandon() {
  if (!JournalLive()) return;
  try {
    Status u = Undo();
    if (!u.ok()) Fail(u);
  } catch (...) {
    // Only memory can fail the undo this way. The journal stays, and the
    // next open applies it; until then the table must not be used.
    Fail(Status::Error(dao_error::kIoError, msg::kWhyNoMemory));
  }
}

Status Table::Put(uint64_t offset, const std::string& bytes) {
  const uint64_t size = file_->Size();
  const uint64_t end = offset + bytes.size();
  std::string old(base_ + std::min(offset, size), base_ + std::min(end, size));
  TARVIK_RETURN_IF_ERROR(Protect(offset, bytes));
  Status s = file_->Write(offset, bytes.data(), bytes.size());
  if (!s.ok()) {
    // The journal holds the old bytes too; putting them back at once, and
    // cutting off what the write added past the old end, lets the
    // transaction go on as if the write had never been tried.
    bool undone = file_->Write(offset, old.data(), old.size()).ok();
    if (undone && file_->Size() > size) undone = file_->Truncate(size).ok();
    if (!undone) Fail(s);
    Refresh();
    return s;
  }
  return Refresh();
}

Status Table::StartJournal() {
  // A journal here now is one whose start failed part-way (even by running
  // out of memory inside the file layer): no write relies on it.
  journal_.reset();
  if (JournalNamed()) {
    TARVIK_RETURN_IF_ERROR(env_->RemoveFile(journal_path_));
    MoveJournal(JournalState::kNone);
  }
  if (env_->Exists(temp_journal_path_)) {
    TARVIK_RETURN_IF_ERROR(env_->RemoveFile(temp_journal_path_));
    if (JournalLive()) MoveJournal(JournalState::kNone);
  }
  start_size_ = file_->Size();
  TARVIK_RETURN_IF_ERROR(env_->CreateNew(temp_journal_path_, &journal_));
  MoveJournal(JournalState::kTemporary);
  journaled_.clear();
  open_.clear();
  window_ = kFirstJournalWindow;
  // The whole header, descriptors included, which ties the journal to this
  // table and is what a restore must leave.
  const size_t header = static_cast<size_t>(std::min<uint64_t>(header_.data_start, start_size_));
  journal_id_ = env_->RandomId();
  journal_header_ = header;
  regions_ = synced_ = sealed_ = 0;
  seal_ = 0;
  std::string head = EncodeJournalHead(journal_id_, file_->Id(), start_size_, base_, header);
  TARVIK_RETURN_IF_ERROR(file_->Failure());
  journaled_.reserve(16);
  TARVIK_RETURN_IF_ERROR(journal_->Write(0, head.data(), head.size()));
  journal_end_ = head.size();
  journaled_.push_back({0, header});
  MoveJournal(JournalState::kHeadWritten);
  return Status();
}

Status Table::OpenJournal() {
  if (journal_ != nullptr) return Status();
  return env_->OpenExisting(JournalNamed() ? journal_path_ : temp_journal_path_, true, &journal_);
}

Status Table::AddRecord(char kind, uint64_t offset, const char* bytes, size_t len) {
  std::string record = EncodeJournalRecord(journal_id_, regions_ + 1, kind, offset, bytes, len);
  // Bytes read from a view whose file has failed are zeros: never journaled.
  TARVIK_RETURN_IF_ERROR(file_->Failure());
  TARVIK_RETURN_IF_ERROR(journal_->Write(journal_end_, record.data(), record.size()));
  journal_end_ += record.size();
  ++regions_;
  return Status();
}

Status Table::CloseOpenOutside(uint64_t keep_begin, uint64_t keep_end) {
  const std::vector<std::pair<uint64_t, uint64_t>> ranges = open_;
  for (const auto& r : ranges) {
    const std::pair<uint64_t, uint64_t> pieces[] = {{r.first, std::min(r.second, keep_begin)},
                                                    {std::max(r.first, keep_end), r.second}};
    for (const auto& piece : pieces) {
      if (piece.first >= piece.second) continue;
      TARVIK_RETURN_IF_ERROR(AddRecord(kJournalClosed, piece.first, base_ + piece.first,
                                       static_cast<size_t>(piece.second - piece.first)));
      std::vector<std::pair<uint64_t, uint64_t>> rest;
      for (const auto& o : open_) {
        if (o.second <= piece.first || o.first >= piece.second) {
          rest.push_back(o);
          continue;
        }
        if (o.first < piece.first) rest.push_back({o.first, piece.first});
        if (o.second > piece.second) rest.push_back({piece.second, o.second});
      }
      open_.swap(rest);
    }
  }
  return Status();
}

Status Table::Protect(uint64_t offset, const std::string& bytes) {
  const uint64_t end = offset + bytes.size();
  // A write that the journal holds open needs nothing more.
  if (journal_state_ == JournalState::kStored && sealed_ == regions_ &&
      RangesCover(open_, offset, end)) {
    return Status();
  }
  if (!JournalReady()) TARVIK_RETURN_IF_ERROR(StartJournal());
  TARVIK_RETURN_IF_ERROR(OpenJournal());
  // A seal that failed is written again before any new record, so that the
  // journal never has a torn seal before records that may be torn too.
  if (sealed_ != regions_) TARVIK_RETURN_IF_ERROR(Seal());
  // A write of its own, a transaction's first write and every write that
  // adds to the table are recorded with their bytes; so the rows a restore
  // cuts off are only the transaction's own. Inside a transaction the rest of
  // the window (see kFirstJournalWindow), inside the table as it was, is open.
  const bool first = regions_ == 0;
  const bool exact = first || end > start_size_;
  const uint64_t window_end = explicit_ ? std::max(end, offset + window_) : end;
  const uint64_t old_end = std::min(window_end, start_size_);
  const uint64_t open_from = first ? std::min(end, old_end) : offset;
  uint64_t at = offset;
  while (at < old_end) {
    // The first range that ends after at.
    auto next = std::upper_bound(
        journaled_.begin(), journaled_.end(), at,
        [](uint64_t v, const std::pair<uint64_t, uint64_t>& r) { return v < r.second; });
    if (next != journaled_.end() && next->first <= at) {
      at = next->second;
      continue;
    }
    const uint64_t stop = next != journaled_.end() ? next->first : start_size_;
    const uint64_t gap_end = std::min(old_end, stop);
    TARVIK_RETURN_IF_ERROR(
        AddRecord(kJournalOld, at, base_ + at, static_cast<size_t>(gap_end - at)));
    AddRange(&journaled_, at, gap_end);
    at = gap_end;
  }
  if (exact) {
    TARVIK_RETURN_IF_ERROR(AddRecord(kJournalNew, offset, bytes.data(), bytes.size()));
  }
  if (open_from < old_end && !RangesCover(open_, open_from, old_end)) {
    // The window left behind is closed with the bytes it holds now, in the
    // sync that opens the next, so that only the last one is ever open.
    TARVIK_RETURN_IF_ERROR(CloseOpenOutside(open_from, old_end));
    TARVIK_RETURN_IF_ERROR(
        AddRecord(kJournalOpen, open_from, nullptr, static_cast<size_t>(old_end - open_from)));
    AddRange(&open_, open_from, old_end);
    window_ = std::min(window_ * kWindowGrowth, kJournalWindow);
  }
  if (sealed_ != regions_) TARVIK_RETURN_IF_ERROR(Seal());
  if (journal_state_ == JournalState::kHeadWritten) {
    // Whole, seals and all: now it may have the name that an open reads.
    journal_.reset();
    TARVIK_RETURN_IF_ERROR(env_->Rename(temp_journal_path_, journal_path_));
    MoveJournal(JournalState::kNamed);
  }
  if (journal_state_ == JournalState::kNamed) {
    // The journal's entry in the folder too: a crash must not lose the
    // journal once the table has changed.
    TARVIK_RETURN_IF_ERROR(env_->SyncDir(FolderOf(journal_path_)));
    MoveJournal(JournalState::kStored);
  }
  return Status();
}

Status Table::Seal() {
  TARVIK_RETURN_IF_ERROR(OpenJournal());
  // Every record the seal counts is on the device first: after a failed sync
  // the retry's seal must not reach it before the record does.
  if (synced_ != regions_) {
    TARVIK_RETURN_IF_ERROR(journal_->Sync());
    synced_ = regions_;
  }
  // The seal not written last, so that the other stays whole meanwhile.
  const int seal = seal_ ^ 1;
  const std::string bytes = EncodeJournalSeal(journal_id_, seal, regions_);
  TARVIK_RETURN_IF_ERROR(
      journal_->Write(JournalSealOffset(journal_header_, seal), bytes.data(), bytes.size()));
  TARVIK_RETURN_IF_ERROR(journal_->Sync());
  seal_ = seal;
  sealed_ = regions_;
  return Status();
}

Status Table::MarkJournal(bool committed) {
  TARVIK_RETURN_IF_ERROR(OpenJournal());
  if (committed) {
    // Over the seal written last: the other, counting less, stays whole
    // while this one is written.
    const std::string seal = EncodeJournalSeal(journal_id_, seal_, sealed_, true);
    TARVIK_RETURN_IF_ERROR(
        journal_->Write(JournalSealOffset(journal_header_, seal_), seal.data(), seal.size()));
  }
  const std::string mark = JournalMark(committed);
  TARVIK_RETURN_IF_ERROR(journal_->Write(0, mark.data(), mark.size()));
  return journal_->Sync();
}

bool Table::MoveAllowed(JournalState from, JournalState to) {
  using S = JournalState;
  switch (from) {
    case S::kNone:
      return to == S::kTemporary;
    case S::kTemporary:
      return to == S::kHeadWritten || to == S::kNone;
    case S::kHeadWritten:
      return to == S::kNamed || to == S::kNone || to == S::kTemporary;
    case S::kNamed:
      return to == S::kStored || to == S::kNone || to == S::kUnrestored;
    case S::kStored:
      return to == S::kNone || to == S::kUnrestored;
    case S::kUnrestored:
      return to == S::kNone;
  }
  return false;
}

void Table::MoveJournal(JournalState to) {
  assert(MoveAllowed(journal_state_, to));
  journal_state_ = to;
}

bool Table::JournalNamed() const {
  return journal_state_ == JournalState::kNamed || journal_state_ == JournalState::kStored ||
         journal_state_ == JournalState::kUnrestored;
}

bool Table::JournalReady() const {
  return journal_state_ == JournalState::kHeadWritten || journal_state_ == JournalState::kNamed ||
         journal_state_ == JournalState::kStored;
}

Status Table::Finish() {
  if (!JournalLive()) return Status();
  if (!JournalNamed()) {
    // The journal's start failed: no write of the transaction reached the
    // table, and the journal holds nothing to keep.
    journal_.reset();
    TARVIK_RETURN_IF_ERROR(env_->RemoveFile(temp_journal_path_));
    MoveJournal(JournalState::kNone);
    return Status();
  }
  if (!open_.empty()) {
    // The last window closed too, on the device before the commit's seal is
    // written over the seal: a crash from here on leaves a journal that
    // checks every byte it covers.
    TARVIK_RETURN_IF_ERROR(OpenJournal());
    TARVIK_RETURN_IF_ERROR(CloseOpenOutside(0, 0));
    TARVIK_RETURN_IF_ERROR(journal_->Sync());
    synced_ = regions_;
  }
  int y, m, d;
  env_->Today(&y, &m, &d);
  const std::string date_and_count = EncodeDateAndCount(y, m, d, header_.record_count);
  if (std::memcmp(base_ + 1, date_and_count.data(), date_and_count.size()) != 0) {
    TARVIK_RETURN_IF_ERROR(file_->Write(1, date_and_count.data(), date_and_count.size()));
  }
  // A committed table is its rows and nothing more, on every file layer.
  TARVIK_RETURN_IF_ERROR(file_->Settle());
  TARVIK_RETURN_IF_ERROR(Refresh());
  TARVIK_RETURN_IF_ERROR(file_->Sync());
  // The commit: once the mark is stored, the next open keeps the
  // transaction even if the disk loses the journal's removal.
  Status s = MarkJournal(true);
  if (s.ok()) {
    journal_.reset();
    s = env_->RemoveFile(journal_path_);
  }
  if (!s.ok()) {
    // A failed commit, which the caller rolls back: the journal must count
    // again first. If that fails too, only the next open can tell which
    // of the two the disk holds; until then the table must not be used.
    if (!MarkJournal(false).ok()) {
      journal_.reset();
      MoveJournal(JournalState::kNone);
      Fail(s);
    }
    return s;
  }
  MoveJournal(JournalState::kNone);
  journaled_.clear();
  open_.clear();
  header_.year = static_cast<uint8_t>(y - 1900);
  header_.month = static_cast<uint8_t>(m);
  header_.day = static_cast<uint8_t>(d);
  header_.stored_count = header_.record_count;
  return Status();
}

Status Table::Undo() {
  journal_.reset();
  journaled_.clear();
  open_.clear();
  // A file that failed under its view is not read again: the next open
  // applies the journal.
  TARVIK_RETURN_IF_ERROR(file_->Failure());
  // Under its temporary name the journal never let a write reach the table.
  const bool named = JournalNamed();
  Status s = named ? RestoreFromJournal(env_, path_, journal_path_, file_.get())
                   : env_->RemoveFile(temp_journal_path_);
  if (s.ok()) {
    MoveJournal(JournalState::kNone);
  } else if (named) {
    if (journal_state_ != JournalState::kUnrestored) MoveJournal(JournalState::kUnrestored);
  } else if (journal_state_ == JournalState::kHeadWritten) {
    MoveJournal(JournalState::kTemporary);
  }
  // The header and the view as the file now has them.
  Status l = Load();
  if (!s.ok()) return s;
  return l;
}

Status Table::Begin() {
  if (!failure_.ok()) return failure_;
  if (explicit_) return Status::Error(dao_error::kInvalidOperation, msg::kTransactionActive);
  explicit_ = true;
  return Status();
}

Status Table::Commit() {
  if (!explicit_) return Status::Error(dao_error::kNoTransaction, msg::kNoTransaction);
  explicit_ = false;
  if (!failure_.ok()) return failure_;
  Status s;
  try {
    s = Finish();
  } catch (...) {
    Abandon();
    throw;
  }
  if (!s.ok()) Abandon();
  return s;
}

Status Table::Rollback() {
  if (!explicit_) return Status::Error(dao_error::kNoTransaction, msg::kNoTransaction);
  explicit_ = false;
  Abandon();
  return failure_;
}

}  // namespace tarvik
