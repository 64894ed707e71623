// One open table file: its layout, raw access to its records, the three
// writes the result sets make, and transactions around them.
//
// Every write is journaled: before a transaction first touches the file, the
// bytes it will replace, the header and what the write puts there go to a
// journal beside the table (JournalPath). The journal is written under a
// temporary name, synced, renamed, and synced with its entry in the folder;
// only then does the write change the file (the view shows it at once).
// Commit writes the header's date and count, syncs the file, marks the
// journal committed (synced) and removes it; Rollback, or an open that finds
// a journal left by a crash, puts the old bytes back. So after a failure or a
// crash at any step the file holds every row as it was before the
// transaction or as it is after it, never a torn row; a committed table is a
// plain DBF file. Outside Begin and Commit each write is a transaction of its
// own.

#ifndef TARVIK_ENGINE_TABLE_H_
#define TARVIK_ENGINE_TABLE_H_

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/dbf_format.h"
#include "engine/env.h"
#include "engine/status.h"

namespace tarvik {

class SortMemory;  // engine/src/sort.h

class Table {
 public:
  // Opens and checks the file, first putting back what a journal left
  // beside it by a crash holds (that needs write access to the file, even
  // for a read-only open); the file is held exclusively until the Table is
  // destroyed. env must outlive the Table.
  static Status Open(Env* env, const std::string& path, bool writable,
                     std::unique_ptr<Table>* table);
  // Creates a new empty table with the given fields (offsets are assigned).
  static Status Create(Env* env, const std::string& path, std::vector<FieldDesc> fields,
                       std::unique_ptr<Table>* table);
  // Rolls back a transaction still open (if that fails, the next open does).
  ~Table();
  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;

  const std::string& path() const { return path_; }
  const DbfHeader& header() const { return header_; }
  const std::vector<FieldDesc>& fields() const { return header_.fields; }
  uint32_t record_count() const { return header_.record_count; }
  uint32_t record_length() const { return header_.record_length; }
  bool writable() const { return writable_; }
  // Ok when a write may be tried: the table was opened writable and every
  // field is of a type this engine writes (IsWritableType). Otherwise
  // dao_error::kReadOnly with a text that says which it is; every write
  // fails with it and changes nothing.
  Status CheckWritable() const;

  // Not ok once the table can no longer be read safely: its view could not
  // be renewed after a write, a failed write could not be undone, or its
  // file failed under the view (File::Failure). Every later use must fail
  // with this status, and what was read since must not be trusted; the
  // file's committed rows are safe (a journal left behind is applied by the
  // next open).
  const Status& failure() const;

  // The working memory its sorts keep from one to the next (made by the first), freed with the
  // table.
  std::shared_ptr<SortMemory>& sort_memory() const { return sort_memory_; }

  // Index of the field named name (case-insensitive), or -1.
  int FindField(const char* name, size_t len) const;
  int FindField(const std::string& name) const { return FindField(name.data(), name.size()); }

  // The record's bytes (record_length of them, the flag first). Valid until
  // the next write through this table.
  const char* Record(uint32_t index) const { return records_ + uint64_t{index} * record_length(); }
  const char* records() const { return records_; }
  bool IsDeleted(uint32_t index) const { return Record(index)[0] == kRecordDeleted; }

  // Overwrites record index with bytes (record_length of them).
  Status WriteRecord(uint32_t index, const std::string& bytes);
  // Writes bytes as a new record with the end-of-file mark after it and
  // raises the count.
  Status AppendRecord(const std::string& bytes, uint32_t* index);
  // Sets the record's deletion flag.
  Status DeleteRecord(uint32_t index);

  // A transaction: the writes until Commit take effect together, for a few
  // device flushes of the journal (their number grows with the log of the
  // rows changed, then by one per few megabytes of them) and, at Commit, one
  // of the journal that closes its last window, one of the file and one of
  // the commit's mark. A write that fails inside it changes nothing and the
  // transaction goes on. Commit that fails rolls back.
  Status Begin();
  Status Commit();
  Status Rollback();
  bool in_transaction() const { return explicit_; }

  // Where the journal of the transaction under way stands. Each state names
  // what is on the disk and what may rely on it; MoveAllowed says which
  // moves between them the table makes, and a debug build asserts every
  // move against it.
  enum class JournalState {
    kNone,         // no journal of this table's (none, or one left to the next open)
    kTemporary,    // under its temporary name, its head not whole: nothing relies on it
    kHeadWritten,  // under its temporary name, its head whole: records may be added
    kNamed,        // renamed to its own name, its entry in the folder not yet synced
    kStored,       // its entry synced too: the file may change under it
    kUnrestored,   // under its own name, a restore from it not done (it failed)
  };
  // The moves: kNone to kTemporary (created); kTemporary to kHeadWritten
  // (its head written) or kNone (removed); kHeadWritten to kNamed (renamed),
  // kNone (removed) or kTemporary (its removal failed); kNamed to kStored
  // (its folder synced); kNamed and kStored to kNone (committed and removed,
  // restored, or left to the next open after a failed commit) or kUnrestored
  // (a restore failed); kUnrestored to kNone (restored, or removed by a new
  // journal's start). No state moves to itself.
  static bool MoveAllowed(JournalState from, JournalState to);
  JournalState journal_state() const { return journal_state_; }

 private:
  Table(Env* env, std::string path, std::unique_ptr<File> file, bool writable);
  // Views the file and reads its header. After a rollback a failure here
  // leaves a table its caller marks failed.
  Status Load();
  // Views the file again after a write; a failure marks the table failed.
  Status Refresh();
  // Marks the table failed for `why` (the first failure stays) and gives
  // back failure().
  Status Fail(const Status& why);
  // One write of the transaction under way (a transaction of its own
  // outside Begin and Commit).
  Status Change(uint64_t offset, const std::string& bytes);
  // Writes bytes at offset after journaling what they replace; on failure
  // puts the old bytes back.
  Status Put(uint64_t offset, const std::string& bytes);
  // Makes sure the journal holds, synced, the bytes that bytes will replace
  // at offset as the file had them when the transaction began, and either
  // bytes themselves or a range open to them.
  Status Protect(uint64_t offset, const std::string& bytes);
  Status StartJournal();
  Status OpenJournal();  // the journal's file, opened again after its rename
  // Appends a record of the kind (see journal.h), not yet synced.
  Status AddRecord(char kind, uint64_t offset, const char* bytes, size_t len);
  // Closes, with a record of the bytes each piece holds now, what open_
  // holds outside [keep_begin, keep_end); each piece recorded leaves open_.
  // Stops at the first record that fails, with the pieces before it gone.
  Status CloseOpenOutside(uint64_t keep_begin, uint64_t keep_end);
  // Writes the count of regions into the seal not written last, and syncs.
  Status Seal();
  // Writes the commit mark, or the open head's own bytes, over the
  // journal's first bytes and syncs it.
  Status MarkJournal(bool committed);
  // Moves the journal's state to `to`, a move MoveAllowed allows.
  void MoveJournal(JournalState to);
  // A journal is on the disk (any state but kNone); it is under its own name;
  // its head is whole and records may be added to it.
  bool JournalLive() const { return journal_state_ != JournalState::kNone; }
  bool JournalNamed() const;
  bool JournalReady() const;
  Status Finish();  // commits the transaction under way
  Status Undo();    // rolls it back from the journal
  void Abandon();   // Undo after a failed write, marking the table failed if that fails

  Env* env_;
  std::string path_;
  std::string journal_path_;
  std::string temp_journal_path_;  // the name it has until its head is on disk
  std::unique_ptr<File> file_;
  bool writable_;
  DbfHeader header_;
  Status foreign_type_;  // not ok when the table must not be written (WriteRefusal)
  const char* base_ = nullptr;
  const char* records_ = nullptr;
  mutable Status failure_;  // failure() notes a file's failure
  mutable std::shared_ptr<SortMemory> sort_memory_;

  bool explicit_ = false;          // between Begin and Commit/Rollback
  std::unique_ptr<File> journal_;  // open from the transaction's first write
  JournalState journal_state_ = JournalState::kNone;
  uint64_t journal_end_ = 0;
  uint64_t start_size_ = 0;  // the file's size when the journal began
  uint64_t journal_id_ = 0;
  size_t journal_header_ = 0;  // the header bytes its head holds
  uint32_t regions_ = 0;       // records written
  uint32_t synced_ = 0;        // of them on the device (the journal synced after them)
  uint32_t sealed_ = 0;        // and the count the seals hold, synced
  int seal_ = 0;               // the seal written last
  // The ranges of the file [begin, end) whose old bytes the journal holds,
  // sorted, apart.
  std::vector<std::pair<uint64_t, uint64_t>> journaled_;
  // The ranges the journal holds open to writes, sorted, apart, and the size
  // of the next window.
  std::vector<std::pair<uint64_t, uint64_t>> open_;
  uint64_t window_ = 0;
};

// The value of a field of a record as text: the stored bytes without their
// trailing blanks (for N, F and M fields, which hold numbers, also without
// their leading blanks). *len is 0 for an all-blank field, which is Null.
const char* FieldText(const char* record, const FieldDesc& field, size_t* len);

}  // namespace tarvik

#endif  // TARVIK_ENGINE_TABLE_H_
