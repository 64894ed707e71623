// tarvik-passwd: writes the administrator password's deployment file.
//
//   tarvik-passwd [--iterations N] [--cp1251] FILE < password
//
// The password is read from standard input: from a terminal it is asked for twice without echo;
// otherwise it is the first line (its line break is not part of it). The text is taken as UTF-8
// and stored as the Windows-1251 bytes the program's prompt produces (--cp1251: the bytes are
// already cp1251). FILE receives the record of admin_secret.h; it is replaced
// atomically and readable by its owner only. Exit status: 0 written, 1 refused or failed (the
// reason on standard error, nothing written), 2 wrong usage.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "cp1251.h"
#include "sha256.h"
#include "ui/dialogs/admin_secret/admin_secret.h"

namespace {

constexpr uint32_t kDefaultIterations = 200000;
constexpr size_t kSaltSize = 16;
// The longest password read from a pipe.
constexpr size_t kMaxPasswordBytes = 4096;

const char kUsage[] =
    "usage: tarvik-passwd [--iterations N] [--cp1251] FILE < password\n"
    "Writes the administrator password of Tarvik, hashed, into FILE (deploy it as tarvik.admin\n"
    "beside tarvik.exe). The password is the first line of standard input, or is asked for\n"
    "twice when standard input is a terminal.\n"
    "  --iterations N  PBKDF2 iterations, at least 100000 (default 200000)\n"
    "  --cp1251        the input is Windows-1251 already, not UTF-8\n";

// A std::string whose bytes are wiped before its storage goes back to the heap.
struct SecretText {
  std::string text;
  ~SecretText() { Wipe(); }
  void Wipe() {
    text.resize(text.capacity());
    WipeBytes(&text[0], text.size());
    text.clear();
  }
};

bool Fail(const std::string& message) {
  std::cerr << "tarvik-passwd: " << message << "\n";
  return false;
}

// Reads one line from fd 0 without echo when it is a terminal.
bool ReadTerminalLine(const char* prompt, SecretText* line) {
  std::cerr << prompt << std::flush;
  termios saved;
  bool restore = tcgetattr(STDIN_FILENO, &saved) == 0;
  if (restore) {
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
  }
  line->text.clear();
  char c;
  ssize_t got;
  while ((got = read(STDIN_FILENO, &c, 1)) == 1 && c != '\n') line->text += c;
  c = 0;
  if (restore) tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
  std::cerr << "\n";
  if (got < 0) return Fail(std::string("cannot read the password: ") + std::strerror(errno));
  if (got == 0 && line->text.empty()) return Fail("no password given");
  if (!line->text.empty() && line->text.back() == '\r') line->text.pop_back();
  return true;
}

bool ReadPassword(SecretText* password) {
  if (isatty(STDIN_FILENO)) {
    SecretText again;
    if (!ReadTerminalLine("New administrator password: ", password) ||
        !ReadTerminalLine("The same again: ", &again)) {
      return false;
    }
    if (password->text != again.text) return Fail("the two entries differ; nothing written");
    return true;
  }
  char chunk[256];
  ssize_t got;
  while ((got = read(STDIN_FILENO, chunk, sizeof chunk)) > 0) {
    password->text.append(chunk, static_cast<size_t>(got));
    // Room for the line break; anything beyond is refused below, never cut.
    if (password->text.size() > kMaxPasswordBytes + 2) break;
  }
  WipeBytes(chunk, sizeof chunk);
  if (got < 0) return Fail(std::string("cannot read the password: ") + std::strerror(errno));
  std::string& text = password->text;
  if (!text.empty() && text.back() == '\n') text.pop_back();
  if (!text.empty() && text.back() == '\r') text.pop_back();
  if (text.find('\n') != std::string::npos) {
    return Fail("standard input holds more than one line; give the password alone");
  }
  if (text.size() > kMaxPasswordBytes) {
    return Fail("the password is longer than " + std::to_string(kMaxPasswordBytes) +
                " bytes; nothing written");
  }
  return true;
}

// The prompt is a one-line edit control: what it can hand over is printable cp1251.
bool CheckTypable(const std::string& cp1251) {
  if (cp1251.empty()) return Fail("the password is empty; an empty password would open to anyone");
  for (unsigned char b : cp1251) {
    if (b < 0x20 || b == 0x7F) {
      return Fail("the password holds a control character, which cannot be typed in the prompt");
    }
  }
  return true;
}

bool WriteRecordFile(const std::string& path, const std::string& record) {
  std::string temp = path + ".tmp-XXXXXX";
  int fd = mkstemp(&temp[0]);
  if (fd < 0) return Fail("cannot create " + temp + ": " + std::strerror(errno));
  bool ok = fchmod(fd, 0600) == 0;
  size_t done = 0;
  while (ok && done < record.size()) {
    ssize_t n = write(fd, record.data() + done, record.size() - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<size_t>(n);
  }
  ok = ok && fsync(fd) == 0;
  int error = errno;
  ok = close(fd) == 0 && ok;
  if (ok && rename(temp.c_str(), path.c_str()) != 0) {
    error = errno;
    ok = false;
  }
  if (!ok) {
    unlink(temp.c_str());
    return Fail("cannot write " + path + ": " + std::strerror(error));
  }
  return true;
}

bool FillRandom(uint8_t* bytes, size_t size) {
  size_t done = 0;
  while (done < size) {
    ssize_t n = getrandom(bytes + done, size - done, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return Fail(std::string("no random salt: ") + std::strerror(errno));
    done += static_cast<size_t>(n);
  }
  return true;
}

bool ParseCount(const char* text, uint32_t* value) {
  char* end = nullptr;
  errno = 0;
  unsigned long long parsed = std::strtoull(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || text[0] == '-' ||
      parsed > kAdminSecretMaxIterations) {
    return false;
  }
  *value = static_cast<uint32_t>(parsed);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  uint32_t iterations = kDefaultIterations;
  bool inputIsCp1251 = false;
  std::string path;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      return 0;
    } else if (arg == "--iterations" && i + 1 < argc) {
      if (!ParseCount(argv[++i], &iterations) || iterations < kAdminSecretMinIterations) {
        std::cerr << "tarvik-passwd: --iterations takes a count from " << kAdminSecretMinIterations << " to "
                  << kAdminSecretMaxIterations << "\n";
        return 2;
      }
    } else if (arg == "--cp1251") {
      inputIsCp1251 = true;
    } else if (path.empty() && !arg.empty() && arg[0] != '-') {
      path = arg;
    } else {
      std::cerr << kUsage;
      return 2;
    }
  }
  if (path.empty()) {
    std::cerr << kUsage;
    return 2;
  }

  SecretText typed;
  if (!ReadPassword(&typed)) return 1;
  SecretText password;
  if (inputIsCp1251) {
    password.text = typed.text;
  } else {
    std::string error;
    if (!Utf8ToCp1251(typed.text, &password.text, &error)) {
      Fail(error + "; nothing written");
      return 1;
    }
  }
  typed.Wipe();
  if (!CheckTypable(password.text)) return 1;

  AdminSecret secret;
  secret.iterations = iterations;
  secret.salt.resize(kSaltSize);
  if (!FillRandom(secret.salt.data(), secret.salt.size())) return 1;
  std::vector<uint8_t> key =
      Pbkdf2HmacSha256(password.text.data(), password.text.size(), secret.salt.data(),
                       secret.salt.size(), secret.iterations, kAdminSecretKeySize);
  password.Wipe();
  std::copy(key.begin(), key.end(), secret.key.begin());
  WipeBytes(key.data(), key.size());

  if (!WriteRecordFile(path, FormatAdminSecret(secret))) return 1;
  std::cerr << "tarvik-passwd: wrote " << path << " (" << kAdminSecretScheme << ", "
            << secret.iterations << " iterations)\n";
  return 0;
}
