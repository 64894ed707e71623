// The engine's file layer. Every table file is reached through an Env, so
// that the same engine runs over the platform's files (POSIX or Win32), over
// memory in tests, and under injected faults.

#ifndef TARVIK_ENGINE_ENV_H_
#define TARVIK_ENGINE_ENV_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/status.h"

namespace tarvik {

// What tells a file apart from every other one on its system while it
// exists: device and inode natively, volume serial and file index on
// Windows. A copy of a file, or a file put back from a backup, has another.
// layer names the file layer that gave it ('P' POSIX, 'W' Win32, 'M'
// memory): Wine gives a file's inode as its index, but a volume serial of
// its own making, so across layers only the indexes can be compared.
struct FileId {
  char layer = 0;
  uint64_t volume = 0;
  uint64_t index = 0;
  bool operator==(const FileId& o) const {
    return layer == o.layer && volume == o.volume && index == o.index;
  }
  bool operator!=(const FileId& o) const { return !(*this == o); }
  // Whether both name the same file as far as their layers can tell. A
  // volume serial of 0 is unknown: Wine gives it to a process that asks
  // while its prefix's server is still starting.
  bool SameFile(const FileId& o) const {
    return index == o.index &&
           (layer != o.layer || volume == o.volume || volume == 0 || o.volume == 0);
  }
};

// Whether [offset, offset + n) lies inside [0, size), written so that no sum
// can wrap around.
inline bool RangeWithin(uint64_t offset, uint64_t n, uint64_t size) {
  return offset <= size && n <= size - offset;
}

// The most bytes any file layer keeps in one file: the largest signed 64-bit
// offset, which the systems' calls take.
constexpr uint64_t kMaxFileSize = 0x7FFFFFFFFFFFFFFFull;

// An open file, held exclusively: while it is open every other open of the
// same file, from this process or another, fails with dao_error::kFileInUse.
class File {
 public:
  virtual ~File() = default;

  virtual uint64_t Size() const = 0;

  // The file's identity, as the system gave it when the file was opened.
  virtual FileId Id() const = 0;

  // Gives the whole file's current bytes, normally through a mapping. The
  // view reflects later in-place writes; it stays valid until the next Write
  // through this file, after which View must be asked again. After a failed
  // View the earlier view may be gone too. Fails with
  // dao_error::kResourceExceeded when the process has no room for the view
  // (its address space is full, or too small for the file).
  virtual Status View(const char** data, size_t* size) = 0;

  // Writes n bytes at offset straight through to the file (no buffering in
  // the engine), growing it when offset + n passes its end. A range past
  // what a file can hold fails (dao_error::kIoError) and writes nothing.
  virtual Status Write(uint64_t offset, const char* data, size_t n) = 0;

  // Flushes what was written to the storage device.
  virtual Status Sync() = 0;

  // Cuts the file to size bytes (no more than Size()). View must be asked
  // again afterwards.
  virtual Status Truncate(uint64_t size) = 0;

  // Not ok once the file's storage failed under its view: a page of it that
  // the system could not read or write (a network share gone, a disk error,
  // the file cut short by another program). Such an access does not crash:
  // the view holds zeros from then on, and every later call on the file
  // fails with this status (dao_error::kIoError), so that nothing read
  // after the failure is written anywhere. A caller that read through the
  // view asks this before trusting what it read.
  virtual Status Failure() const { return Status(); }

  // Makes the file on disk exactly Size() bytes long: a layer may keep room
  // past the end while the file grows (Windows, whose views cannot reach
  // past a file's end), which this cuts off, as does closing the file. View
  // must be asked again afterwards. Nothing to do for the others.
  virtual Status Settle() { return Status(); }
};

class Env {
 public:
  virtual ~Env() = default;

  // The platform's files. Never destroyed.
  static Env* Default();

  // Opens an existing file; writable asks for write access too.
  virtual Status OpenExisting(const std::string& path, bool writable,
                              std::unique_ptr<File>* file) = 0;
  // Creates a new file, failing when it exists, and opens it for writing.
  virtual Status CreateNew(const std::string& path, std::unique_ptr<File>* file) = 0;

  virtual bool DirExists(const std::string& dir) = 0;
  // The names (not paths) of the regular files in dir.
  virtual Status ListFiles(const std::string& dir, std::vector<std::string>* names) = 0;

  // Whether anything (a file, a folder, a device) has this path.
  virtual bool Exists(const std::string& path) = 0;
  // Removes a file that is not open.
  virtual Status RemoveFile(const std::string& path) = 0;
  // Gives the file at from, which is not open, the name to, in the same
  // folder; nothing may have the name to. The new name is durable once the
  // folder is synced (SyncDir); on Windows, once this returns.
  virtual Status Rename(const std::string& from, const std::string& to) = 0;

  // Makes the entries of folder dir durable: the files created in it and
  // removed from it until now stay so after a power cut (a file's own Sync
  // covers its bytes only). Where the system has no such call (Windows,
  // whose file flush also stores the file's entry) it does nothing; so does
  // this default, which a wrapper of another Env must pass on.
  virtual Status SyncDir(const std::string& dir);

  // Today's local date, which a write puts in a table's header.
  virtual void Today(int* year, int* month, int* day);

  // A random number, such as a new journal's id.
  virtual uint64_t RandomId();

  // dir and name joined with the platform's separator, unless dir ends in one.
  virtual std::string JoinPath(const std::string& dir, const std::string& name) const;
};

}  // namespace tarvik

#endif  // TARVIK_ENGINE_ENV_H_
