// tarvik-passwd: writes the administrator password's deployment file.
//
//   tarvik-passwd [--iterations N] [--cp1251] FILE < password
//
// The password is read from standard input: from a terminal it is asked for twice without echo;
// otherwise it is the first line (its line break is not part of it). The text is taken as UTF-8
// and stored as the Windows-1251 bytes the program's prompt produces (--cp1251: the bytes are
// already cp1251). FILE receives the record of admin_secret.h; it is replaced
// atomically (on POSIX readable by its owner only). It builds for Linux and for Windows, where a
// console entry is read as Unicode. Exit status: 0 written, 1 refused or failed (the
// reason on standard error, nothing written), 2 wrong usage.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "sha256.h"
#include "system.h"
#include "tools/cp1251/cp1251.h"
#include "admin_secret/admin_secret.h"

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

bool ReadTerminalLine(const char* prompt, SecretText* line, bool* utf8) {
  std::string error;
  if (!passwd::ReadTerminalLine(prompt, &line->text, utf8, &error)) return Fail(error);
  return true;
}

// *utf8: the text is UTF-8 whatever the input was said to be.
bool ReadPassword(SecretText* password, bool* utf8) {
  *utf8 = false;
  if (passwd::InputIsTerminal()) {
    SecretText again;
    if (!ReadTerminalLine("New administrator password: ", password, utf8) ||
        !ReadTerminalLine("The same again: ", &again, utf8)) {
      return false;
    }
    if (password->text != again.text) return Fail("the two entries differ; nothing written");
    return true;
  }
  std::string error;
  // Room for the line break; anything beyond is refused below, never cut.
  if (!passwd::ReadInput(kMaxPasswordBytes + 2, &password->text, &error)) return Fail(error);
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
  bool typedIsUtf8 = false;
  if (!ReadPassword(&typed, &typedIsUtf8)) return 1;
  SecretText password;
  if (inputIsCp1251 && !typedIsUtf8) {
    password.text = typed.text;
  } else {
    std::string error;
    if (!cp1251::FromUtf8(typed.text, &password.text, &error)) {
      Fail(error + "; nothing written");
      return 1;
    }
  }
  typed.Wipe();
  if (!CheckTypable(password.text)) return 1;

  AdminSecret secret;
  secret.iterations = iterations;
  secret.salt.resize(kSaltSize);
  std::string error;
  if (!passwd::FillRandom(secret.salt.data(), secret.salt.size(), &error)) {
    Fail(error);
    return 1;
  }
  std::vector<uint8_t> key =
      Pbkdf2HmacSha256(password.text.data(), password.text.size(), secret.salt.data(),
                       secret.salt.size(), secret.iterations, kAdminSecretKeySize);
  password.Wipe();
  std::copy(key.begin(), key.end(), secret.key.begin());
  WipeBytes(key.data(), key.size());

  if (!passwd::ReplaceFileContents(path, FormatAdminSecret(secret), &error)) {
    Fail(error);
    return 1;
  }
  std::cerr << "tarvik-passwd: wrote " << path << " (" << kAdminSecretScheme << ", "
            << secret.iterations << " iterations)\n";
  return 0;
}
