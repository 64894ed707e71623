// POSIX file layer: flock for exclusivity (it conflicts between two opens in
// one process as well as between processes) and a record lock over the whole
// file beside it, which is what other programs' byte-range locks meet (Wine
// turns the Windows build's LockFileEx into one); a shared read-only mapping
// for reads, pwrite for writes and fdatasync for flushes. A page of a view
// that the system cannot serve (the file cut short, its storage gone) is a
// SIGBUS, which the view guard turns into a failure of the file.

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <signal.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

#include "engine/dao_errors.h"
#include "engine/env.h"
#include "engine/messages.h"
#include "engine/src/io_error.h"

namespace tarvik {

Status OsError(IoOp op, const std::string& path, unsigned long os_code) {
  switch (os_code) {
    case ENOENT:
    case ENOTDIR:
      return IoError(op, path, dao_error::kFileNotFound, msg::kWhyNotFound);
    case EWOULDBLOCK:
      return IoError(op, path, dao_error::kFileInUse, msg::kWhyInUse);
    case EACCES:
    case EPERM:
      return IoError(op, path, dao_error::kCannotOpen, msg::kWhyAccess);
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return IoError(op, path, dao_error::kDiskFull, msg::kWhyDiskFull);
    case EROFS:
      return IoError(op, path, dao_error::kCannotOpen, msg::kWhyReadOnlyFs);
    case EEXIST:
      return IoError(op, path, dao_error::kCannotOpen, msg::kWhyExists);
    case ENOMEM:
      return IoError(op, path, dao_error::kResourceExceeded, msg::kWhyNoMemory);
    default:
      return IoError(op, path, op == IoOp::kOpen ? dao_error::kCannotOpen : dao_error::kIoError,
                     msg::Format(msg::kWhySystem, {std::to_string(os_code)}));
  }
}

namespace {

// The views that a bus error may hit, in a fixed table that the signal
// handler reads without locks or allocation. A view that finds no free slot
// is not guarded (a bus error in it ends the process, as it would anyway).
struct GuardedView {
  std::atomic<uintptr_t> begin{0};
  std::atomic<size_t> size{0};
  std::atomic<std::atomic<bool>*> failed{nullptr};
};
constexpr int kGuardedViews = 256;
GuardedView g_views[kGuardedViews];
struct sigaction g_previous_bus_action;

void OnBusError(int signal, siginfo_t* info, void* context) {
  const uintptr_t at = reinterpret_cast<uintptr_t>(info->si_addr);
  for (GuardedView& v : g_views) {
    const uintptr_t begin = v.begin.load();
    const size_t size = v.size.load();
    if (begin == 0 || at < begin || at - begin >= size) continue;
    if (std::atomic<bool>* failed = v.failed.load()) failed->store(true);
    // Zeros in place of the whole view, at the same addresses: the access is
    // made again and reads them, and the file says that it failed.
    if (::mmap(reinterpret_cast<void*>(begin), size, PROT_READ | PROT_WRITE,
               MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) != MAP_FAILED) {
      return;
    }
    break;
  }
  // Not a view of ours: as it would have been without us.
  const struct sigaction& previous = g_previous_bus_action;
  if ((previous.sa_flags & SA_SIGINFO) != 0 && previous.sa_sigaction != nullptr) {
    previous.sa_sigaction(signal, info, context);
  } else if (previous.sa_handler != SIG_IGN && previous.sa_handler != SIG_DFL &&
             previous.sa_handler != nullptr) {
    previous.sa_handler(signal);
  } else {
    ::signal(SIGBUS, SIG_DFL);  // the access is made again and ends the process
  }
}

// Guards [begin, begin + size) for failed, from now until Unguard; gives the
// slot, or -1 when none is free.
int Guard(const void* begin, size_t size, std::atomic<bool>* failed) {
  static std::once_flag installed;
  std::call_once(installed, [] {
    struct sigaction action = {};
    action.sa_sigaction = &OnBusError;
    action.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGBUS, &action, &g_previous_bus_action);
  });
  for (int i = 0; i < kGuardedViews; ++i) {
    uintptr_t free_slot = 0;
    if (g_views[i].begin.load() != 0) continue;
    g_views[i].size.store(0);
    if (!g_views[i].begin.compare_exchange_strong(free_slot, reinterpret_cast<uintptr_t>(begin)))
      continue;
    g_views[i].failed.store(failed);
    g_views[i].size.store(size);
    return i;
  }
  return -1;
}

void Unguard(int slot) {
  if (slot < 0) return;
  g_views[slot].size.store(0);
  g_views[slot].failed.store(nullptr);
  g_views[slot].begin.store(0);
}

// Locks the whole file, however far it grows, with a lock of the open file
// description (Linux's OFD locks): unlike the process's own record locks it
// meets a second open in this process too, and a close of another
// descriptor of the file does not drop it. They conflict with the record
// locks of other processes, Wine's among them. A descriptor open for reading
// only can take a shared lock, which still keeps every writer out. Gives 0,
// or the errno of the failure (EWOULDBLOCK when another holds the file).
int LockRecords(int fd, bool writable) {
  struct flock lock = {};
  lock.l_type = writable ? F_WRLCK : F_RDLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0;
#ifdef F_OFD_SETLK
  if (::fcntl(fd, F_OFD_SETLK, &lock) == 0) return 0;
#else
  // No OFD locks on this system: a process-wide record lock, which a close of
  // any other descriptor of the file in this process would drop.
  if (::fcntl(fd, F_SETLK, &lock) == 0) return 0;
#endif
  if (errno == EAGAIN || errno == EACCES) return EWOULDBLOCK;
  // A file system without record locks (some network ones), or a kernel
  // without OFD locks: flock is all there is, as before.
  if (errno == ENOLCK || errno == EINVAL || errno == ENOTSUP) return 0;
  return errno;
}

class PosixFile : public File {
 public:
  PosixFile(std::string path, int fd, uint64_t size, bool writable, FileId id)
      : path_(std::move(path)), fd_(fd), size_(size), writable_(writable), id_(id) {}
  ~PosixFile() override {
    Unmap();
    ::close(fd_);  // also drops the flock and the record lock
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
    if (map_ == nullptr || size_ > map_capacity_) {
      // Room to grow, so that appends do not remap; pages past the end of
      // the file are never touched. The new view exists before the old one
      // goes, so a failure leaves the old one as it was.
      size_t capacity = static_cast<size_t>(size_) + static_cast<size_t>(size_ / 8) + (1 << 20);
      void* p = ::mmap(nullptr, capacity, writable_ ? PROT_READ | PROT_WRITE : PROT_READ,
                       MAP_SHARED, fd_, 0);
      if (p == MAP_FAILED) return OsError(IoOp::kRead, path_, errno);
      Unmap();
      map_ = static_cast<const char*>(p);
      map_capacity_ = capacity;
      guard_ = Guard(map_, map_capacity_, &failed_);
    }
    *data = map_;
    *size = static_cast<size_t>(size_);
    return Status();
  }

  Status Write(uint64_t offset, const char* data, size_t n) override {
    // Bytes inside the file and the view are copied into the shared view:
    // the same page cache as pwrite, without a system call per row, which
    // costs more than the copy when a transaction rewrites many rows.
    TARVIK_RETURN_IF_ERROR(Failure());
    if (!RangeWithin(offset, n, kMaxFileSize)) {
      return IoError(IoOp::kWrite, path_, dao_error::kIoError, msg::kWhyTooLarge);
    }
    if (map_ != nullptr && writable_ && RangeWithin(offset, n, size_) && size_ <= map_capacity_) {
      std::memcpy(const_cast<char*>(map_) + offset, data, n);
      // A copy that failed part-way went into the zeros.
      return Failure();
    }
    while (n > 0) {
      ssize_t done = ::pwrite(fd_, data, n, static_cast<off_t>(offset));
      if (done < 0) {
        if (errno == EINTR) continue;
        return OsError(IoOp::kWrite, path_, errno);
      }
      if (done == 0) return IoError(IoOp::kWrite, path_, dao_error::kIoError, msg::kWhyShortWrite);
      data += done;
      n -= static_cast<size_t>(done);
      offset += static_cast<uint64_t>(done);
      size_ = std::max(size_, offset);
    }
    return Status();
  }

  Status Sync() override {
    TARVIK_RETURN_IF_ERROR(Failure());
    if (::fdatasync(fd_) != 0) return OsError(IoOp::kFlush, path_, errno);
    return Status();
  }

  Status Truncate(uint64_t size) override {
    TARVIK_RETURN_IF_ERROR(Failure());
    if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) return OsError(IoOp::kWrite, path_, errno);
    size_ = size;
    return Status();
  }

 private:
  void Unmap() {
    Unguard(guard_);
    guard_ = -1;
    if (map_ != nullptr) ::munmap(const_cast<char*>(map_), map_capacity_);
    map_ = nullptr;
    map_capacity_ = 0;
  }

  std::string path_;
  int fd_;
  uint64_t size_;
  bool writable_;
  FileId id_;
  const char* map_ = nullptr;
  size_t map_capacity_ = 0;
  int guard_ = -1;                    // the view's slot in the guard's table
  std::atomic<bool> failed_{false};   // set by the guard
};

class PosixEnv : public Env {
 public:
  Status OpenExisting(const std::string& path, bool writable,
                      std::unique_ptr<File>* file) override {
    return Open(path, writable ? O_RDWR : O_RDONLY, IoOp::kOpen, file);
  }

  Status CreateNew(const std::string& path, std::unique_ptr<File>* file) override {
    return Open(path, O_RDWR | O_CREAT | O_EXCL, IoOp::kCreate, file);
  }

  bool DirExists(const std::string& dir) override {
    struct stat st;
    return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  }

  Status ListFiles(const std::string& dir, std::vector<std::string>* names) override {
    names->clear();
    DIR* d = ::opendir(dir.c_str());
    if (d == nullptr) return OsError(IoOp::kList, dir, errno);
    while (struct dirent* e = ::readdir(d)) {
      std::string name = e->d_name;
      if (name == "." || name == "..") continue;
      struct stat st;
      if (::stat(JoinPath(dir, name).c_str(), &st) == 0 && S_ISREG(st.st_mode))
        names->push_back(name);
    }
    ::closedir(d);
    std::sort(names->begin(), names->end());
    return Status();
  }

  bool Exists(const std::string& path) override {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
  }

  Status RemoveFile(const std::string& path) override {
    if (::unlink(path.c_str()) != 0) return OsError(IoOp::kRemove, path, errno);
    return Status();
  }

  Status Rename(const std::string& from, const std::string& to) override {
    if (::rename(from.c_str(), to.c_str()) != 0) return OsError(IoOp::kRename, from, errno);
    return Status();
  }

  Status SyncDir(const std::string& dir) override {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return OsError(IoOp::kFlush, dir, errno);
    int err = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    // Some file systems (network ones among them) cannot flush a folder and
    // say so; they store entries at once or not at all.
    if (err != 0 && err != EINVAL && err != ENOTSUP) return OsError(IoOp::kFlush, dir, err);
    return Status();
  }

 private:
  Status Open(const std::string& path, int flags, IoOp op, std::unique_ptr<File>* file) {
    // The type is checked before the open, which would wait for a writer on
    // a FIFO; O_NONBLOCK covers a file swapped for one in between.
    struct stat st;
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
      return IoError(op, path, dao_error::kCannotOpen, msg::kWhyNotAFile);
    }
    int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK, 0644);
    if (fd < 0) return OsError(op, path, errno);
    int err = 0;
    bool regular = true;
    if (::fstat(fd, &st) != 0) {
      err = errno;
    } else if (!S_ISREG(st.st_mode)) {
      regular = false;
    } else if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
      err = errno;
    }
    if (err != 0 || !regular) {
      ::close(fd);
      return regular ? OsError(op, path, err)
                     : IoError(op, path, dao_error::kCannotOpen, msg::kWhyNotAFile);
    }
    const bool writable = (flags & O_ACCMODE) != O_RDONLY;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      err = errno == EINTR ? EWOULDBLOCK : errno;
    } else {
      err = LockRecords(fd, writable);
    }
    if (err != 0) {
      ::close(fd);
      return OsError(op, path, err);
    }
    FileId id;
    id.layer = 'P';
    id.volume = static_cast<uint64_t>(st.st_dev);
    id.index = static_cast<uint64_t>(st.st_ino);
    file->reset(new PosixFile(path, fd, static_cast<uint64_t>(st.st_size), writable, id));
    return Status();
  }
};

}  // namespace

Env* Env::Default() {
  static PosixEnv* env = new PosixEnv;
  return env;
}

}  // namespace tarvik
