// The rollback journal of a table: a file beside it that holds, for the
// transaction under way, the table's size and first 32 header bytes as they
// were at its start and the bytes that its writes replace. Other programs
// never look at it: its name does not end in .dbf.
//
// Layout, little-endian. A head: "TVKJRNL1", the table size (8 bytes), the
// header bytes' count (4) and the bytes, a CRC-32 of all before it. Then any
// number of regions: "RGN1", the offset in the table (8), the length (4),
// the bytes, a CRC-32 of the region before it. A region is relied on only
// after a sync that follows it, so a torn or missing tail is simply where
// the journal ends.
//
// Commit, once the table is synced, writes kJournalCommitted over the head's
// first byte and syncs the journal: from then on the journal counts as a
// torn one, only to be removed, so that a removal the disk loses in a crash
// cannot undo a committed transaction.

#ifndef TARVIK_ENGINE_SRC_JOURNAL_H_
#define TARVIK_ENGINE_SRC_JOURNAL_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/env.h"
#include "engine/status.h"

namespace tarvik {

// The journal's path for the table at table_path.
std::string JournalPath(const std::string& table_path);
// The folder that holds the file at path, as Env::SyncDir takes it.
std::string FolderOf(const std::string& path);

// The byte at offset 0 of a journal: the head's own, or the commit mark.
constexpr char kJournalOpen = 'T';
constexpr char kJournalCommitted = '\0';

std::string EncodeJournalHead(uint64_t table_size, const char* header, size_t header_len);
std::string EncodeJournalRegion(uint64_t offset, const char* before, size_t len);

struct JournalRegion {
  uint64_t offset;
  const char* bytes;
  size_t len;
};

struct JournalContents {
  uint64_t table_size = 0;
  std::string header;
  std::vector<JournalRegion> regions;  // in the order written; bytes point into the input
};

// False when the head is missing or torn: the transaction never touched the
// table. Regions are read up to the first torn one.
bool DecodeJournal(const char* data, size_t size, JournalContents* contents);

// Puts back into table (the open file of table_path) what the journal at
// journal_path holds, cuts the table to its size at the transaction's start,
// syncs it and removes the journal, syncing the folder. A journal whose
// head is torn (or marked committed) is only removed. Running it again after
// a failure part-way is harmless.
Status RestoreFromJournal(Env* env, const std::string& table_path, const std::string& journal_path,
                          File* table);

}  // namespace tarvik

#endif  // TARVIK_ENGINE_SRC_JOURNAL_H_
