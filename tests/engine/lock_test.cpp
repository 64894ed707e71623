// The exclusive open as other programs see it: the byte-range (record) locks of another process,
// which is what Wine makes of a Windows program's lock, keep this file layer out, and while it
// holds a file no other process gets a lock that would let it write.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/dao_errors.h"
#include "engine/env.h"
#include "tests/engine/shell_util.h"

namespace tarvik {
namespace {

// Asks for a record lock of this process (not an open file description's) on [start,
// start + len) of path, len 0 meaning to the end and past it, as Wine does for a Windows lock.
// Gives 0 when it was had, else the errno.
int RecordLock(const std::string& path, short type, off_t start, off_t len) {
  int fd = ::open(path.c_str(), type == F_WRLCK ? O_RDWR : O_RDONLY);
  if (fd < 0) return errno;
  struct flock lock = {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = start;
  lock.l_len = len;
  int err = ::fcntl(fd, F_SETLK, &lock) == 0 ? 0 : errno;
  ::close(fd);
  return err;
}

// Another process that holds a record lock on path until it is destroyed.
class Holder {
 public:
  Holder(const std::string& path, short type, off_t start, off_t len) {
    int ready[2], done[2];
    if (::pipe(ready) != 0 || ::pipe(done) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      ::close(done[1]);
      int fd = ::open(path.c_str(), type == F_WRLCK ? O_RDWR : O_RDONLY);
      struct flock lock = {};
      lock.l_type = type;
      lock.l_whence = SEEK_SET;
      lock.l_start = start;
      lock.l_len = len;
      char held = fd >= 0 && ::fcntl(fd, F_SETLK, &lock) == 0 ? '1' : '0';
      if (::write(ready[1], &held, 1) != 1) ::_exit(2);
      char c;
      while (::read(done[0], &c, 1) > 0) {
      }
      ::_exit(0);
    }
    ::close(ready[1]);
    ::close(done[0]);
    done_ = done[1];
    char held = '0';
    if (::read(ready[0], &held, 1) != 1) held = '0';
    ::close(ready[0]);
    held_ = held == '1';
  }
  ~Holder() {
    if (done_ >= 0) ::close(done_);
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
  }
  bool held() const { return held_; }

 private:
  pid_t pid_ = -1;
  int done_ = -1;
  bool held_ = false;
};

// In a child process, so that the lock is another process's as Wine's would be.
int RecordLockElsewhere(const std::string& path, short type) {
  pid_t pid = ::fork();
  if (pid == 0) ::_exit(RecordLock(path, type, 0, 0) == 0 ? 0 : 1);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class LockTest : public ::testing::Test {
 protected:
  void SetUp() override { std::ofstream(path_) << "a table's bytes"; }
  test::ScratchDir dir_{"tarvik-lock"};
  const std::string path_ = dir_.path() + "/t.dbf";
};

TEST_F(LockTest, ARecordLockOfAnotherProcessKeepsTheFileOut) {
  const struct {
    const char* what;
    short type;
    off_t start, len;
    bool keeps_readers_out;
  } cases[] = {
      {"a write lock on the whole file (a Windows program under Wine)", F_WRLCK, 0, 0, true},
      {"a write lock on its first byte", F_WRLCK, 0, 1, true},
      {"a write lock far past its end", F_WRLCK, off_t{1} << 40, 1, true},
      {"a read lock on the whole file (a reader under Wine)", F_RDLCK, 0, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Holder holder(path_, c.type, c.start, c.len);
    ASSERT_TRUE(holder.held());
    std::unique_ptr<File> f;
    EXPECT_EQ(Env::Default()->OpenExisting(path_, true, &f).code(), dao_error::kFileInUse);
    Status reader = Env::Default()->OpenExisting(path_, false, &f);
    if (c.keeps_readers_out) {
      EXPECT_EQ(reader.code(), dao_error::kFileInUse);
    } else {
      EXPECT_TRUE(reader.ok()) << reader.message();
    }
    f.reset();
  }
  std::unique_ptr<File> f;
  EXPECT_TRUE(Env::Default()->OpenExisting(path_, true, &f).ok()) << "the lock outlived its holder";
}

TEST_F(LockTest, AFileHeldHereGivesNoOtherProcessALockToWrite) {
  {
    std::unique_ptr<File> f;
    ASSERT_TRUE(Env::Default()->OpenExisting(path_, true, &f).ok());
    EXPECT_EQ(RecordLockElsewhere(path_, F_WRLCK), 1);
    EXPECT_EQ(RecordLockElsewhere(path_, F_RDLCK), 1);
  }
  {
    // Read here: a reader may share it, a writer may not.
    std::unique_ptr<File> f;
    ASSERT_TRUE(Env::Default()->OpenExisting(path_, false, &f).ok());
    EXPECT_EQ(RecordLockElsewhere(path_, F_WRLCK), 1);
    EXPECT_EQ(RecordLockElsewhere(path_, F_RDLCK), 0);
  }
  EXPECT_EQ(RecordLockElsewhere(path_, F_WRLCK), 0) << "the lock outlived the file's close";
}

}  // namespace
}  // namespace tarvik
