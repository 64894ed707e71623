/*
 * Reads the password from a terminal or from redirected input, fetches random bytes and replaces a
 * file, using POSIX and Linux calls. The functions share no state. On failure they return false
 * and put a sentence with the system's reason in *error where there is one, so errno is saved
 * before later calls can change it.
 */
#include "system.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "sha256.h"

namespace passwd {

namespace {

std::string Reason(const std::string& what, int error) { return what + ": " + std::strerror(error); }

}  // namespace

bool InputIsTerminal() { return isatty(STDIN_FILENO) != 0; }

bool ReadTerminalLine(const char* prompt, std::string* line, bool* utf8, std::string* error) {
  *utf8 = false;
  std::fputs(prompt, stderr);
  std::fflush(stderr);
  termios saved;
  const bool restore = tcgetattr(STDIN_FILENO, &saved) == 0;
  // Settings that couldn't be read are neither changed nor restored.
  if (restore) {
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
  }
  line->clear();
  char c;
  ssize_t got;
  while ((got = read(STDIN_FILENO, &c, 1)) == 1 && c != '\n') *line += c;
  const int read_error = errno;
  c = 0;
  if (restore) tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
  std::fputs("\n", stderr);
  if (got < 0) {
    *error = Reason("cannot read the password", read_error);
    return false;
  }
  // End of input counts as an error only if nothing was typed. A bare Enter succeeds with an empty
  // line, which the caller must judge.
  if (got == 0 && line->empty()) {
    *error = "no password given";
    return false;
  }
  if (!line->empty() && line->back() == '\r') line->pop_back();
  return true;
}

bool ReadInput(size_t limit, std::string* text, std::string* error) {
  char chunk[256];
  ssize_t got;
  while ((got = read(STDIN_FILENO, chunk, sizeof chunk)) > 0) {
    text->append(chunk, static_cast<size_t>(got));
    // Stops with text longer than the limit, by at most one chunk, so the caller can tell by its
    // size that the input was too long.
    if (text->size() > limit) break;
  }
  const int read_error = errno;
  WipeBytes(chunk, sizeof chunk);
  if (got < 0) {
    *error = Reason("cannot read the password", read_error);
    return false;
  }
  return true;
}

bool FillRandom(uint8_t* bytes, size_t size, std::string* error) {
  size_t done = 0;
  while (done < size) {
    // getrandom may deliver fewer bytes than asked, so the loop continues behind those already
    // filled.
    ssize_t n = getrandom(bytes + done, size - done, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      *error = Reason("no random salt", errno);
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

bool ReplaceFileContents(const std::string& path, const std::string& bytes, std::string* error) {
  // The temporary file lies in the target's own folder, because rename can't cross file systems.
  std::string temp = path + ".tmp-XXXXXX";
  int fd = mkstemp(&temp[0]);
  if (fd < 0) {
    *error = Reason("cannot create " + temp, errno);
    return false;
  }
  bool ok = fchmod(fd, 0600) == 0;
  size_t done = 0;
  while (ok && done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<size_t>(n);
  }
  // The data must reach the disk before the rename, or a crash could leave the new name on an
  // incomplete file.
  ok = ok && fsync(fd) == 0;
  int failure = errno;
  // close comes first in the condition so that the descriptor is released even after a failed
  // write.
  ok = close(fd) == 0 && ok;
  if (ok && rename(temp.c_str(), path.c_str()) != 0) {
    failure = errno;
    ok = false;
  }
  if (!ok) {
    unlink(temp.c_str());
    *error = Reason("cannot write " + path, failure);
  }
  return ok;
}

}  // namespace passwd
