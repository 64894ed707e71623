// The rollback journal of a table: a file beside it that holds, for the
// transaction under way, what identifies the table it was made for, the
// bytes that the transaction's writes replace, and what those writes put
// there. Other programs never look at it: its name does not end in .dbf.
//
// Layout, little-endian. The head: "TVKJRNL3", the journal's own random id
// (8 bytes), the table file's identity (its layer 1, volume 8, index 8; see
// FileId), the table's size at the transaction's start (8), the header's
// byte count (4) and the header as it was (first 32 bytes, field
// descriptors, terminator), a CRC-32 of all before it but the first 8
// bytes. Then two seals of 8 bytes: the count of records stored (4) and a
// CRC-32 of the id, the seal's number, that count and whether the seal is
// the commit's (4). Then any number of records: "REC3", the journal's id
// (8), the record's number from 1 (4), its kind (1), the offset in the table
// (8), the length (4), the bytes, a CRC-32 of the record before it. The
// kinds:
//   'R' the table's bytes of [offset, offset + length) when the transaction
//       began, all inside its size then;
//   'N' the bytes one write put at offset, which may reach past that size;
//   'O' no bytes: [offset, offset + length) is open, any byte there may be
//       one a later write put without a record of its own (a transaction
//       that writes on journals its next rows ahead, so that it syncs the
//       journal once for many of them);
//   'C' the bytes of [offset, offset + length) as the transaction's writes
//       have left them: the range is closed, open no longer to the records
//       before it (a later write there opens it again with an 'O' record
//       first), and its bytes count as an 'N' record's. The writer closes
//       the range it holds open in the sync that opens the next, before any
//       write reaches the next, and the last one at the commit, synced
//       before the commit's seal is written: so at most one range is open at
//       a time, and none once the commit has begun. A 'C' record that a crash
//       tore is the journal's torn tail, and its range simply stays open:
//       nothing had relied on it yet.
//
// The journal is written under a temporary name (TempJournalPath), synced
// with its seals, and only then given its name and the folder synced, all
// before the table is touched: a journal under its own name always has a
// whole head, and a head or seal that fails its check there is damage. The
// writer syncs new records, then writes the count of all records so far
// into the seals in turn (the older one stays whole while the other is
// written) and syncs again, and only then touches the table. So records up
// to the higher seal's count were relied on and must all be there and whole;
// past it a torn or missing tail is simply where the journal ends, unless a
// whole record of this journal follows, which only damage can leave. A seal
// that is torn was being written when the writer stopped, after every record
// it counts had been synced: then no record may be missing, and there must be
// more than the other seal counts (the commit's seal goes over the seal last
// written, so the other one counts less).
//
// A journal is applied only to the bytes it was made for: every byte that an
// 'R' record or the header covers must hold its old byte, the byte of an 'N'
// or 'C' record there, or lie in a range that is still open after the
// records in their order (the header's date and count, bytes 1 to 7, which
// the commit writes, may hold anything), and every byte past the old size
// must be one an 'N' or 'C' record holds there, 0 (room a crash left
// unwritten), or in an open range. Anything else means the table is not the file this
// journal was cut off from: a backup put back over it, an older journal put
// back beside it, another table's journal. With the bytes checked, a file
// identity that differs does not refuse a journal by itself, as long as no
// byte needed an open range to pass.
//
// The restore writes only the bytes that differ from the old ones, then cuts
// the table to its old size and syncs it, and only then removes the journal.
// Each of those writes puts old bytes back, so a restore cut off part-way
// (or whose writes a power cut kept only some of) leaves every byte as the
// crash left it or old again, and the table no shorter than its old size:
// the next open's check passes as the first did, and it finishes the restore.
//
// Commit, once the table is synced, writes the commit's seal over the seal
// last written and the commit mark (JournalMark) over the head's first 8
// bytes, and syncs the journal: from then on the journal holds nothing to
// put back, only to be removed, so that a removal the disk loses in a crash
// cannot undo a committed transaction. The mark counts only together with
// the commit's seal: a mark alone, torn or forged, leaves the transaction
// open, to be rolled back.

#ifndef TARVIK_ENGINE_SRC_JOURNAL_H_
#define TARVIK_ENGINE_SRC_JOURNAL_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/env.h"
#include "engine/status.h"

namespace tarvik {

// The journal's path for the table at table_path, and the name it is
// written under until its head and seals are on disk. A journal under the
// temporary name never touched the table.
std::string JournalPath(const std::string& table_path);
std::string TempJournalPath(const std::string& table_path);
// The folder that holds the file at path, as Env::SyncDir takes it.
std::string FolderOf(const std::string& path);
// Whether the sorted, apart ranges [first, second) hold all of [begin, end).
bool RangesCover(const std::vector<std::pair<uint64_t, uint64_t>>& ranges, uint64_t begin,
                 uint64_t end);

// The 8 bytes at offset 0 of a journal: the head's own, or the commit mark.
std::string JournalMark(bool committed);

// The head with both seals at 0.
std::string EncodeJournalHead(uint64_t id, const FileId& table, uint64_t table_size,
                              const char* header, size_t header_len);
// Where seal number 0 or 1 lies in a journal whose header has header_len
// bytes, and its bytes for a count of records (committed: the commit's).
uint64_t JournalSealOffset(size_t header_len, int seal);
std::string EncodeJournalSeal(uint64_t id, int seal, uint32_t records, bool committed = false);

// The kinds of record (see above).
constexpr char kJournalOld = 'R';
constexpr char kJournalNew = 'N';
constexpr char kJournalOpen = 'O';
constexpr char kJournalClosed = 'C';
// Record number n (from 1) of a kind: bytes are len bytes, or none for
// kJournalOpen. Throws std::bad_alloc.
std::string EncodeJournalRecord(uint64_t id, uint32_t n, char kind, uint64_t offset,
                                const char* bytes, size_t len);
// An 'R' record.
inline std::string EncodeJournalRegion(uint64_t id, uint32_t n, uint64_t offset,
                                       const char* before, size_t len) {
  return EncodeJournalRecord(id, n, kJournalOld, offset, before, len);
}

struct JournalRegion {
  uint64_t offset;
  const char* bytes;  // nullptr for an open range
  size_t len;
};

enum class JournalState {
  kCommitted,  // the commit mark with the commit's seal: nothing to put back
  kOpen,       // a transaction to roll back
  kDamaged,    // bytes that were relied on fail their check, or are missing
};

struct JournalContents {
  uint64_t id = 0;
  FileId table;
  uint64_t table_size = 0;
  std::string header;
  // In the order written; bytes point into the input.
  std::vector<JournalRegion> regions;  // 'R': the old bytes
  std::vector<JournalRegion> written;  // 'N' and 'C': what writes put there
  std::vector<JournalRegion> open;     // 'O'
  // What is open once the 'C' records have closed what they close: sorted,
  // apart, inside kMaxFileSize.
  std::vector<std::pair<uint64_t, uint64_t>> still_open;
};

JournalState DecodeJournal(const char* data, size_t size, JournalContents* contents);

// A journal found beside a table, read and checked against the table before
// anything is written: it must be whole where it was relied on, made for this
// very file (its header and descriptors, a size no larger, and its bytes as
// above; its identity unless the bytes say so without an open range) and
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
  // Puts the table's old bytes back where they differ and cuts it to its old
  // size, then syncs it. Running it again after a failure part-way is
  // harmless.
  Status Restore(File* table) const;
  // The same over a copy of the table's bytes.
  void RestoreCopy(std::string* bytes) const;
  void Close() { journal_.reset(); }

 private:
  std::unique_ptr<File> journal_;
  JournalState state_ = JournalState::kDamaged;
  JournalContents contents_;
};

// Restores (JournalReader) what the journal at journal_path holds into table,
// the open file of table_path, and removes the journal, syncing the folder. A
// journal that holds nothing to put back is only removed.
Status RestoreFromJournal(Env* env, const std::string& table_path, const std::string& journal_path,
                          File* table);

}  // namespace tarvik

#endif  // TARVIK_ENGINE_SRC_JOURNAL_H_
