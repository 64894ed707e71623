// The rollback journal of a table: a file beside it that holds, for the
// transaction under way, what identifies the table it was made for and the
// bytes that the transaction's writes replace. Other programs never look at
// it: its name does not end in .dbf.
//
// Layout, little-endian. The head: "TVKJRNL2", the journal's own random id
// (8 bytes), the table file's identity (its layer 1, volume 8, index 8; see
// FileId), the table's size
// at the transaction's start (8), the header's byte count (4) and the header
// as it was (first 32 bytes, field descriptors, terminator), a CRC-32 of all
// before it. Then two seals of 8 bytes: the count of regions stored (4) and a
// CRC-32 of the id, the seal's number and that count (4). Then any number of
// regions: "RGN2", the journal's id (8), the region's number from 1 (4), the
// offset in the table (8), the length (4), the bytes, a CRC-32 of the region
// before it.
//
// The writer syncs new regions, then writes the count of all regions so far
// into the seals in turn (the older one stays whole while the other is
// written) and syncs again, and only then touches the table. So regions up
// to the higher seal's count were relied on and must all be there and whole;
// past it a torn or missing tail is simply where the journal ends, unless a
// whole region of this journal follows, which only damage can leave. A seal
// that is torn was being written when the writer stopped, after every region
// had been synced, to count more than the other seal does: then no region may
// be missing, and there must be more than the other seal counts.
//
// Commit, once the table is synced, writes the commit mark (JournalMark) over
// the head's first 8 bytes and syncs the journal: from then on the journal
// holds nothing to put back, only to be removed, so that a removal the disk
// loses in a crash cannot undo a committed transaction. A mark torn by a
// crash leaves the transaction open, to be rolled back.

#ifndef TARVIK_ENGINE_SRC_JOURNAL_H_
#define TARVIK_ENGINE_SRC_JOURNAL_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/env.h"
#include "engine/status.h"

namespace tarvik {

// The journal's path for the table at table_path.
std::string JournalPath(const std::string& table_path);
// The folder that holds the file at path, as Env::SyncDir takes it.
std::string FolderOf(const std::string& path);

// The 8 bytes at offset 0 of a journal: the head's own, or the commit mark.
std::string JournalMark(bool committed);

// The head with both seals at 0.
std::string EncodeJournalHead(uint64_t id, const FileId& table, uint64_t table_size,
                              const char* header, size_t header_len);
// Where seal number 0 or 1 lies in a journal whose header has header_len
// bytes, and its bytes for a count of regions.
uint64_t JournalSealOffset(size_t header_len, int seal);
std::string EncodeJournalSeal(uint64_t id, int seal, uint32_t regions);
// Region number n (from 1).
std::string EncodeJournalRegion(uint64_t id, uint32_t n, uint64_t offset, const char* before,
                                size_t len);

struct JournalRegion {
  uint64_t offset;
  const char* bytes;
  size_t len;
};

enum class JournalState {
  kEmpty,      // the head is missing or torn: the transaction never touched the table
  kCommitted,  // the commit mark: nothing to put back
  kOpen,       // a transaction to roll back
  kDamaged,    // bytes that were relied on fail their check, or are missing
};

struct JournalContents {
  uint64_t id = 0;
  FileId table;
  uint64_t table_size = 0;
  std::string header;
  std::vector<JournalRegion> regions;  // in the order written; bytes point into the input
};

JournalState DecodeJournal(const char* data, size_t size, JournalContents* contents);

// A journal found beside a table, read and checked against the table before
// anything is written: it must be whole where it was relied on, made for this
// very file (its identity, its header and descriptors, a size no larger) and
// leave a header that an open accepts. Any other journal is refused with a
// text that names both files, and both are left as they are.
class JournalReader {
 public:
  // table is the open file of table_path.
  Status Open(Env* env, const std::string& table_path, const std::string& journal_path,
              File* table);
  // Whether the journal holds a transaction to put back; if not, it is only
  // to be removed.
  bool restores() const { return state_ == JournalState::kOpen; }
  // Puts the table's old bytes back and cuts it to its old size, then syncs
  // it. Running it again after a failure part-way is harmless.
  Status Restore(File* table) const;
  // The same over a copy of the table's bytes.
  void RestoreCopy(std::string* bytes) const;
  void Close() { journal_.reset(); }

 private:
  std::unique_ptr<File> journal_;
  JournalState state_ = JournalState::kEmpty;
  JournalContents contents_;
};

// Restores (JournalReader) what the journal at journal_path holds into table,
// the open file of table_path, and removes the journal, syncing the folder. A
// journal that holds nothing to put back is only removed.
Status RestoreFromJournal(Env* env, const std::string& table_path, const std::string& journal_path,
                          File* table);

}  // namespace tarvik

#endif  // TARVIK_ENGINE_SRC_JOURNAL_H_
