// Win32 file layer: CreateFile with share mode 0 and an exclusive lock on
// the whole file for exclusivity (Wine enforces share modes only among the
// programs of one prefix, but turns the lock into a POSIX record lock, which
// other prefixes and native programs meet), a file
// mapping for reads (remapped when the file has grown past it), a copy into
// that view for writes inside it and WriteFile at explicit offsets for the
// others, FlushViewOfFile and FlushFileBuffers for flushes. Writes through
// the handle and the mapped view see one cache, so the view reflects them.
//
// It also gives the engine the process's thread pool (at the end).

#include <algorithm>
#include <atomic>
#include <cstring>

#include <windows.h>

#include "engine/dao_errors.h"
#include "engine/env.h"
#include "engine/messages.h"
#include "engine/src/io_error.h"
#include "engine/src/parallel.h"

namespace tarvik {

Status OsError(IoOp op, const std::string& path, unsigned long os_code) {
  switch (os_code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH:
      return IoError(op, path, dao_error::kFileNotFound, msg::kWhyNotFound);
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return IoError(op, path, dao_error::kFileInUse, msg::kWhyInUse);
    case ERROR_ACCESS_DENIED:
      return IoError(op, path, dao_error::kCannotOpen, msg::kWhyAccess);
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return IoError(op, path, dao_error::kDiskFull, msg::kWhyDiskFull);
    case ERROR_WRITE_PROTECT:
      return IoError(op, path, dao_error::kCannotOpen, msg::kWhyReadOnlyFs);
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return IoError(op, path, dao_error::kCannotOpen, msg::kWhyExists);
    case ERROR_NOT_ENOUGH_MEMORY:  // what a view finds when the address space is full
    case ERROR_OUTOFMEMORY:
    case ERROR_COMMITMENT_LIMIT:
      return IoError(op, path, dao_error::kResourceExceeded, msg::kWhyNoMemory);
    default:
      return IoError(op, path, op == IoOp::kOpen ? dao_error::kCannotOpen : dao_error::kIoError,
                     msg::Format(msg::kWhySystem, {std::to_string(os_code)}));
  }
}

namespace {

// The views that an in-page error may hit. The handler replaces a failed
// view by zeroed memory at the same addresses and lets the access be made
// again; the file then says that it failed. A view that finds no free slot
// is not guarded (a fault in it ends the process, as it would anyway).
struct GuardedView {
  const char* begin = nullptr;
  size_t size = 0;
  std::atomic<bool>* failed = nullptr;
  bool replaced = false;  // the view is gone, zeroed memory stands in its place
};
constexpr int kGuardedViews = 256;
GuardedView g_views[kGuardedViews];
SRWLOCK g_views_lock = SRWLOCK_INIT;

LONG CALLBACK OnViewFault(EXCEPTION_POINTERS* fault) {
  const EXCEPTION_RECORD* record = fault->ExceptionRecord;
  // Wine reports a page that its system cannot give as an access violation.
  if ((record->ExceptionCode != EXCEPTION_IN_PAGE_ERROR &&
       record->ExceptionCode != EXCEPTION_ACCESS_VIOLATION) ||
      record->NumberParameters < 2) {
    return EXCEPTION_CONTINUE_SEARCH;
  }
  const char* at = reinterpret_cast<const char*>(record->ExceptionInformation[1]);
  LONG answer = EXCEPTION_CONTINUE_SEARCH;
  ::AcquireSRWLockExclusive(&g_views_lock);
  for (GuardedView& v : g_views) {
    if (v.begin == nullptr || at < v.begin || static_cast<size_t>(at - v.begin) >= v.size) continue;
    if (!v.replaced) {
      v.failed->store(true);
      void* begin = const_cast<char*>(v.begin);
      ::UnmapViewOfFile(begin);
      // Another thread that meets the gap waits on the lock and then finds
      // the zeros.
      v.replaced = ::VirtualAlloc(begin, v.size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE) != nullptr;
    }
    if (v.replaced) answer = EXCEPTION_CONTINUE_EXECUTION;
    break;
  }
  ::ReleaseSRWLockExclusive(&g_views_lock);
  return answer;
}

BOOL CALLBACK InstallViewGuard(INIT_ONCE*, void*, void**) {
  return ::AddVectoredExceptionHandler(1, &OnViewFault) != nullptr;
}

// Guards [begin, begin + size) for failed until UnguardAndUnmap; gives the
// slot, or -1 when none is free.
int Guard(const char* begin, size_t size, std::atomic<bool>* failed) {
  static INIT_ONCE installed = INIT_ONCE_STATIC_INIT;
  ::InitOnceExecuteOnce(&installed, &InstallViewGuard, nullptr, nullptr);
  int slot = -1;
  ::AcquireSRWLockExclusive(&g_views_lock);
  for (int i = 0; i < kGuardedViews && slot < 0; ++i) {
    if (g_views[i].begin != nullptr) continue;
    g_views[i] = {begin, size, failed, false};
    slot = i;
  }
  ::ReleaseSRWLockExclusive(&g_views_lock);
  return slot;
}

// Ends the guard and the view: the file's view, or the memory that stands
// in its place.
void UnguardAndUnmap(int slot, const char* view) {
  bool replaced = false;
  if (slot >= 0) {
    ::AcquireSRWLockExclusive(&g_views_lock);
    replaced = g_views[slot].replaced;
    g_views[slot] = GuardedView();
    ::ReleaseSRWLockExclusive(&g_views_lock);
  }
  if (replaced) {
    ::VirtualFree(const_cast<char*>(view), 0, MEM_RELEASE);
  } else {
    ::UnmapViewOfFile(view);
  }
}

class Win32File : public File {
 public:
  Win32File(std::string path, HANDLE file, uint64_t size, bool writable, FileId id)
      : path_(std::move(path)),
        file_(file),
        size_(size),
        disk_size_(size),
        writable_(writable),
        id_(id) {}
  ~Win32File() override {
    Settle();
    Unmap();
    // The lock goes with the handle, but only when the system gets to it.
    OVERLAPPED whole = {};
    ::UnlockFileEx(file_, 0, MAXDWORD, MAXDWORD, &whole);
    ::CloseHandle(file_);
  }

  uint64_t Size() const override { return size_; }
  FileId Id() const override { return id_; }

  Status Failure() const override {
    if (!failed_.load()) return Status();
    return IoError(IoOp::kRead, path_, dao_error::kIoError, msg::kWhyVolumeFailed);
  }

  Status View(const char** data, size_t* size) override {
    TARVIK_RETURN_IF_ERROR(Failure());
    if (size_ > SIZE_MAX)
      return IoError(IoOp::kRead, path_, dao_error::kResourceExceeded, msg::kWhyTooLarge);
    if (size_ == 0) {
      // A mapping of an empty file is refused by the system.
      Unmap();
      *data = "";
      *size = 0;
      return Status();
    }
    if (view_ == nullptr || size_ > mapped_size_) {
      Status s = Remap();
      if (!s.ok()) return s;
    }
    *data = view_;
    *size = static_cast<size_t>(size_);
    return Status();
  }

  Status Write(uint64_t offset, const char* data, size_t n) override {
    // A copy into the view costs no call into the system per row, which
    // matters when a transaction rewrites many rows or appends them into
    // the room past the end.
    TARVIK_RETURN_IF_ERROR(Failure());
    if (!RangeWithin(offset, n, kMaxFileSize)) {
      return IoError(IoOp::kWrite, path_, dao_error::kIoError, msg::kWhyTooLarge);
    }
    if (view_ != nullptr && writable_ && RangeWithin(offset, n, mapped_size_)) {
      std::memcpy(const_cast<char*>(view_) + offset, data, n);
      // A copy that failed part-way went into the zeros.
      TARVIK_RETURN_IF_ERROR(Failure());
      size_ = std::max(size_, offset + n);
      return Status();
    }
    while (n > 0) {
      OVERLAPPED at = {};
      at.Offset = static_cast<DWORD>(offset);
      at.OffsetHigh = static_cast<DWORD>(offset >> 32);
      DWORD chunk = static_cast<DWORD>(std::min<size_t>(n, 1u << 30));
      DWORD done = 0;
      if (!::WriteFile(file_, data, chunk, &done, &at)) {
        return OsError(IoOp::kWrite, path_, ::GetLastError());
      }
      if (done == 0) return IoError(IoOp::kWrite, path_, dao_error::kIoError, msg::kWhyShortWrite);
      data += done;
      n -= done;
      offset += done;
      size_ = std::max(size_, offset);
      disk_size_ = std::max(disk_size_, offset);
    }
    return Status();
  }

  Status Sync() override {
    TARVIK_RETURN_IF_ERROR(Failure());
    if (view_ != nullptr && writable_ && !::FlushViewOfFile(view_, 0)) {
      return OsError(IoOp::kFlush, path_, ::GetLastError());
    }
    if (!::FlushFileBuffers(file_)) return OsError(IoOp::kFlush, path_, ::GetLastError());
    return Status();
  }

  Status Truncate(uint64_t size) override {
    TARVIK_RETURN_IF_ERROR(Failure());
    // The system refuses to cut a file that has a view.
    Unmap();
    TARVIK_RETURN_IF_ERROR(SetDiskSize(size));
    size_ = size;
    grown_ = false;
    return Status();
  }

  Status Settle() override {
    // Only the handle is used: even after a failure of the view, the room is
    // cut off if the file can still be reached.
    grown_ = false;
    if (disk_size_ == size_) return Status();
    Unmap();
    return SetDiskSize(size_);
  }

 private:
  // A view of the whole file. A mapping cannot reach past the end of the
  // file, so a file that grows again before it is settled first gets room
  // on disk past its end, into which the next appends go without a new view;
  // Settle cuts the room off. The new view is made before the old one goes,
  // so a failure leaves the old one as it was; only when the address space
  // has no room for both (or for the room) is that given up first. Either
  // way the caller must not use the old view after a failure.
  Status Remap() {
    const bool growing = view_ != nullptr;
    if (growing && grown_ && writable_ && disk_size_ == size_) {
      const uint64_t room = std::min<uint64_t>((1u << 20) + size_ / 16, 32u << 20);
      if (size_ + room <= SIZE_MAX) ReserveRoom(room);  // else without room
    }
    Status s = MapNew();
    if (!s.ok() && disk_size_ > size_ && SetDiskSize(size_).ok()) s = MapNew();
    if (!s.ok() && view_ != nullptr) {
      Unmap();
      s = MapNew();
    }
    if (s.ok() && growing) grown_ = true;
    return s;
  }

  Status MapNew() {
    HANDLE mapping = ::CreateFileMappingA(
        file_, nullptr, writable_ ? PAGE_READWRITE : PAGE_READONLY, 0, 0, nullptr);
    if (mapping == nullptr) return OsError(IoOp::kRead, path_, ::GetLastError());
    const char* view = static_cast<const char*>(
        ::MapViewOfFile(mapping, writable_ ? FILE_MAP_WRITE : FILE_MAP_READ, 0, 0, 0));
    if (view == nullptr) {
      DWORD err = ::GetLastError();
      ::CloseHandle(mapping);
      return OsError(IoOp::kRead, path_, err);
    }
    Unmap();
    mapping_ = mapping;
    view_ = view;
    mapped_size_ = disk_size_;
    guard_ = Guard(view_, static_cast<size_t>(mapped_size_), &failed_);
    return Status();
  }

  // Grows the file on disk by room bytes that the disk really holds: zeros
  // written through the handle. Only a length set past the end would leave a
  // hole on many file systems (every one under Wine, a sparse file, a share),
  // and a copy into a view over a hole that the disk cannot fill is a page
  // fault, not an error. A disk that cannot give the room gets none: the
  // appends then go through WriteFile, which says that the disk is full.
  void ReserveRoom(uint64_t room) {
    static const char kZeros[64 << 10] = {};
    uint64_t at = size_;
    const uint64_t end = size_ + room;
    while (at < end) {
      OVERLAPPED where = {};
      where.Offset = static_cast<DWORD>(at);
      where.OffsetHigh = static_cast<DWORD>(at >> 32);
      const DWORD chunk = static_cast<DWORD>(std::min<uint64_t>(end - at, sizeof kZeros));
      DWORD done = 0;
      if (!::WriteFile(file_, kZeros, chunk, &done, &where) || done == 0) break;
      at += done;
      disk_size_ = std::max(disk_size_, at);
    }
    if (at < end && disk_size_ > size_) SetDiskSize(size_);  // no room: give back what was had
  }

  // Sets the file's length on disk (never below a view: the caller unmaps
  // first when it cuts).
  Status SetDiskSize(uint64_t size) {
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(size);
    if (!::SetFilePointerEx(file_, at, nullptr, FILE_BEGIN) || !::SetEndOfFile(file_)) {
      return OsError(IoOp::kWrite, path_, ::GetLastError());
    }
    disk_size_ = size;
    return Status();
  }

  void Unmap() {
    if (view_ != nullptr) UnguardAndUnmap(guard_, view_);
    guard_ = -1;
    if (mapping_ != nullptr) ::CloseHandle(mapping_);
    view_ = nullptr;
    mapping_ = nullptr;
    mapped_size_ = 0;
  }

  std::string path_;
  HANDLE file_;
  uint64_t size_;       // the file's bytes
  uint64_t disk_size_;  // and the room past them, until Settle
  HANDLE mapping_ = nullptr;
  const char* view_ = nullptr;
  uint64_t mapped_size_ = 0;
  bool writable_;
  FileId id_;
  bool grown_ = false;  // the view was renewed for growth since the last Settle
  int guard_ = -1;                   // the view's slot in the guard's table
  std::atomic<bool> failed_{false};  // set by the guard
};

class Win32Env : public Env {
 public:
  Status OpenExisting(const std::string& path, bool writable,
                      std::unique_ptr<File>* file) override {
    return Open(path, writable ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ, OPEN_EXISTING,
                IoOp::kOpen, file);
  }

  Status CreateNew(const std::string& path, std::unique_ptr<File>* file) override {
    return Open(path, GENERIC_READ | GENERIC_WRITE, CREATE_NEW, IoOp::kCreate, file);
  }

  bool DirExists(const std::string& dir) override {
    DWORD attr = ::GetFileAttributesA(dir.c_str());
    return attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_DIRECTORY) != 0;
  }

  Status ListFiles(const std::string& dir, std::vector<std::string>* names) override {
    names->clear();
    WIN32_FIND_DATAA found;
    HANDLE h = ::FindFirstFileA(JoinPath(dir, "*").c_str(), &found);
    if (h == INVALID_HANDLE_VALUE) {
      DWORD err = ::GetLastError();
      if (err == ERROR_FILE_NOT_FOUND || err == ERROR_NO_MORE_FILES) return Status();
      return OsError(IoOp::kList, dir, err);
    }
    do {
      if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
        names->push_back(found.cFileName);
    } while (::FindNextFileA(h, &found));
    DWORD err = ::GetLastError();
    ::FindClose(h);
    if (err != ERROR_NO_MORE_FILES) return OsError(IoOp::kList, dir, err);
    std::sort(names->begin(), names->end());
    return Status();
  }

  bool Exists(const std::string& path) override {
    return ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
  }

  Status RemoveFile(const std::string& path) override {
    if (!::DeleteFileA(path.c_str())) return OsError(IoOp::kRemove, path, ::GetLastError());
    return Status();
  }

  // Write-through: the call returns once the new name is on the disk, as
  // far as the system can say so. A folder cannot be flushed here (SyncDir),
  // and without MOVEFILE_REPLACE_EXISTING a file of the new name is kept.
  Status Rename(const std::string& from, const std::string& to) override {
    if (!::MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH)) {
      return OsError(IoOp::kRename, from, ::GetLastError());
    }
    return Status();
  }

  // SyncDir stays Env's, which does nothing: a folder cannot be flushed
  // here, and FlushFileBuffers stores a file's entry with its bytes.

  std::string JoinPath(const std::string& dir, const std::string& name) const override {
    if (dir.empty() || dir.back() == '/' || dir.back() == '\\') return dir + name;
    return dir + '\\' + name;
  }

 private:
  Status Open(const std::string& path, DWORD access, DWORD disposition, IoOp op,
              std::unique_ptr<File>* file) {
    DWORD attr = ::GetFileAttributesA(path.c_str());
    if (attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      return IoError(op, path, dao_error::kCannotOpen, msg::kWhyNotAFile);
    }
    HANDLE h = ::CreateFileA(path.c_str(), access, 0, nullptr, disposition, FILE_ATTRIBUTE_NORMAL,
                             nullptr);
    if (h == INVALID_HANDLE_VALUE) return OsError(op, path, ::GetLastError());
    if (::GetFileType(h) != FILE_TYPE_DISK) {
      ::CloseHandle(h);
      return IoError(op, path, dao_error::kCannotOpen, msg::kWhyNotAFile);
    }
    OVERLAPPED whole = {};
    if (!::LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD,
                      MAXDWORD, &whole)) {
      DWORD err = ::GetLastError();
      // A file system that has no byte-range locks leaves the share mode alone to
      // keep others out.
      if (err != ERROR_NOT_SUPPORTED && err != ERROR_INVALID_FUNCTION) {
        ::CloseHandle(h);
        return OsError(op, path, err);
      }
    }
    LARGE_INTEGER size;
    BY_HANDLE_FILE_INFORMATION info;
    if (!::GetFileSizeEx(h, &size) || !::GetFileInformationByHandle(h, &info)) {
      DWORD err = ::GetLastError();
      ::CloseHandle(h);
      return OsError(op, path, err);
    }
    FileId id;
    id.layer = 'W';
    id.volume = info.dwVolumeSerialNumber;
    id.index = (uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
    file->reset(new Win32File(path, h, static_cast<uint64_t>(size.QuadPart),
                              (access & GENERIC_WRITE) != 0, id));
    return Status();
  }
};

}  // namespace

Env* Env::Default() {
  static Win32Env* env = new Win32Env;
  return env;
}

// The process's thread pool, for the engine's parallel work (parallel.h).
namespace {

DWORD WINAPI RunPoolTask(void* context) {
  const PoolTask* task = static_cast<const PoolTask*>(context);
  task->run(task->context);
  return 0;
}

}  // namespace

bool PostToSystemPool(const PoolTask* task) {
  return QueueUserWorkItem(&RunPoolTask, const_cast<PoolTask*>(task), WT_EXECUTEDEFAULT) != FALSE;
}

unsigned UsableProcessors() {
  // The mask of the process's processor group: the whole group (up to 64 processors) unless
  // the process is bound to some of them. On a machine of more than 64 processors a group
  // usually holds more than a call's threads (kMaxThreads) anyway.
  DWORD_PTR process = 0, system = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0) {
    unsigned count = 0;
    for (; process != 0; process &= process - 1) ++count;
    return count;
  }
  // Both masks come back 0 when the process has threads in several groups: every processor.
  const DWORD all = GetActiveProcessorCount(ALL_PROCESSOR_GROUPS);
  if (all != 0) return all;
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  return std::max<DWORD>(1, info.dwNumberOfProcessors);
}

}  // namespace tarvik
