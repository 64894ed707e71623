/*
 * Serves a password tool's system needs on Windows: reading the secret from standard input,
 * filling a salt with random bytes and replacing a file through a temporary one. InputIsTerminal
 * tells which reader fits: ReadTerminalLine needs a console, while ReadInput takes raw bytes from
 * a pipe or file. The three parts share no state, and a failure comes back as false with a
 * sentence in *error, worded by Reason where a Win32 error code explains it.
 */
#include "system.h"

#include <cstdio>

#include <windows.h>
#include <bcrypt.h>

#include "sha256.h"
#include "tools/cp1251/cp1251.h"

namespace passwd {

namespace {

// The system's description of `code`, in English where the system has it, and the number.
std::string Reason(const std::string& what, DWORD code) {
  char text[512] = {};
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                           code, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), text, sizeof text,
                           nullptr);
  std::string out = what + ": error " + std::to_string(code);
  while (n > 0 && (text[n - 1] == '\r' || text[n - 1] == '\n' || text[n - 1] == '.')) --n;
  // Code 5, for example, arrives as "Access is denied." plus a line break and ends as "what: error
  // 5 (Access is denied)". With no system text n is 0 and the number stands alone.
  if (n > 0) out += " (" + std::string(text, n) + ")";
  return out;
}

HANDLE Input() { return GetStdHandle(STD_INPUT_HANDLE); }

}  // namespace

bool InputIsTerminal() {
  DWORD mode;
  // The call succeeds only on a console handle, so a pipe or a redirected file gives false.
  return GetConsoleMode(Input(), &mode) != 0;
}

bool ReadTerminalLine(const char* prompt, std::string* line, bool* utf8, std::string* error) {
  *utf8 = true;
  std::fputs(prompt, stderr);
  std::fflush(stderr);
  HANDLE in = Input();
  DWORD saved = 0;
  const bool restore = GetConsoleMode(in, &saved) != 0;
  // Only echo and line input change; the other mode bits are kept. The saved mode must be put back
  // after a failed read too, or the console would go on hiding what is typed.
  if (restore) SetConsoleMode(in, (saved | ENABLE_LINE_INPUT) & ~ENABLE_ECHO_INPUT);
  std::u16string typed;
  wchar_t c = 0;
  DWORD got = 0;
  bool ok = true;
  DWORD failure = 0;
  for (;;) {
    if (!ReadConsoleW(in, &c, 1, &got, nullptr)) {
      ok = false;
      failure = GetLastError();
      break;
    }
    if (got == 0 || c == L'\n') break;
    if (c != L'\r') typed += static_cast<char16_t>(c);
  }
  c = 0;
  if (restore) SetConsoleMode(in, saved);
  std::fputs("\n", stderr);
  line->clear();
  if (ok) {
    for (char16_t unit : typed) cp1251::AppendUtf8(unit, line);
    // A character beyond U+FFFF comes as two halves, which the conversion refuses.
  }
  if (!typed.empty()) WipeBytes(&typed[0], typed.size() * sizeof(char16_t));
  if (!ok) {
    *error = Reason("cannot read the password", failure);
    return false;
  }
  // A bare Enter delivers its line feed with got at 1, so it passes as an empty line; only a read
  // that delivered nothing is refused here.
  if (line->empty() && got == 0) {
    *error = "no password given";
    return false;
  }
  return true;
}

bool ReadInput(size_t limit, std::string* text, std::string* error) {
  HANDLE in = Input();
  char chunk[256];
  DWORD got = 0;
  bool ok = true;
  DWORD failure = 0;
  for (;;) {
    if (!ReadFile(in, chunk, sizeof chunk, &got, nullptr)) {
      failure = GetLastError();
      // A pipe whose writer has gone is the end of the input.
      ok = failure == ERROR_BROKEN_PIPE;
      break;
    }
    if (got == 0) break;
    text->append(chunk, got);
    // Going over the limit still returns true, so the caller must compare the size itself. With an
    // empty text and a limit of 100, a full first chunk leaves 256 bytes and ends the loop.
    if (text->size() > limit) break;
  }
  WipeBytes(chunk, sizeof chunk);
  if (!ok) *error = Reason("cannot read the password", failure);
  return ok;
}

bool FillRandom(uint8_t* bytes, size_t size, std::string* error) {
  NTSTATUS status = BCryptGenRandom(nullptr, bytes, static_cast<ULONG>(size),
                                    BCRYPT_USE_SYSTEM_PREFERRED_RNG);
  // The generator returns its status directly and sets no last error, hence the hexadecimal form
  // instead of Reason.
  if (status != 0) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(status));
    *error = std::string("no random salt: the system's generator failed (status ") + code + ")";
    return false;
  }
  return true;
}

bool ReplaceFileContents(const std::string& path, const std::string& bytes, std::string* error) {
  const std::string temp = path + ".tmp-" + std::to_string(GetCurrentProcessId());
  // The temporary file lies in the target's folder, so the later move is a rename within it.
  // CREATE_NEW fails on an existing file of that name instead of overwriting it.
  HANDLE file = CreateFileA(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    *error = Reason("cannot create " + temp, GetLastError());
    return false;
  }
  DWORD written = 0;
  bool ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
            written == bytes.size() && FlushFileBuffers(file);
  DWORD failure = ok ? 0 : GetLastError();
  // The file was opened without sharing, so it must be closed before it can be moved. A failing
  // close counts as a failed write, and the target is then left as it was.
  if (!CloseHandle(file) && ok) {
    ok = false;
    failure = GetLastError();
  }
  if (ok && !MoveFileExA(temp.c_str(), path.c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    ok = false;
    failure = GetLastError();
  }
  if (!ok) {
    DeleteFileA(temp.c_str());
    *error = Reason("cannot write " + path, failure);
  }
  return ok;
}

}  // namespace passwd
