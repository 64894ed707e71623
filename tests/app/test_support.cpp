/*
 * Helpers for tests that place library files in real system folders, run a child process and check
 * what it did. PrefixState moves the engine files aside before a test and its destructor restores
 * them, so it has to be alive before a test places modules there. RunProcess copies PROGRAMFILES
 * into a second variable which the child reads back with TakeHandedDownProgramFiles. Message boxes
 * travel between processes as a text file written by SaveBoxes and parsed by LoadBoxes. Most
 * failures throw through Fail, while the PrefixState destructor prints them.
 */
#include "tests/app/test_support.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <windows.h>
#include <shlwapi.h>

namespace apptest {

const char* const kEngineFiles[9] = {"MSJET35.DLL",  "MSJINT35.DLL", "MSJTER35.DLL",
                                     "MSRD2X35.DLL", "MSREPL35.DLL", "MSEXCL35.DLL",
                                     "MSPDOX35.DLL", "MSXBSE35.DLL", "DAO350.DLL"};

bool IsSelfRegistered(const std::string& name) {
  return name != "MSJINT35.DLL" && name != "MSJTER35.DLL" && name != "MSREPL35.DLL";
}

namespace {

// The number is the thread's last Win32 error at this moment, so a caller invokes it right after
// the failing call, before another API can replace the value.
[[noreturn]] void Fail(const std::string& what) {
  throw std::runtime_error(what + " (error " + std::to_string(::GetLastError()) + ")");
}

// Two digits per byte, high half first: a line feed becomes "0A". The bytes are read as unsigned
// char because a negative char would give an index outside the table.
std::string Hex(const std::string& bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

// Reverses Hex pair by pair. An odd last digit is ignored, and std::stoi throws on a pair that
// does not start with a hex digit.
std::string Unhex(const std::string& hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  }
  return out;
}

// The process id keeps test runs going on at the same time out of each other's backups.
// GetTempPathA ends its result with a backslash, so none is added.
std::string BackupFolder() {
  char temp[MAX_PATH + 1];
  DWORD n = ::GetTempPathA(sizeof temp, temp);
  // Zero means failure; a value as large as the buffer or larger is the size it would have needed,
  // with no usable path stored.
  if (n == 0 || n >= sizeof temp) Fail("GetTempPathA");
  return std::string(temp, n) + "tarvik-app-tests-backup-" +
         std::to_string(::GetCurrentProcessId());
}

}  // namespace

std::string ExeFolder() {
  char path[MAX_PATH + 1] = {};
  DWORD n = ::GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string exe(path, n);
  return exe.substr(0, exe.find_last_of('\\'));
}

std::string SystemFolder() {
  char path[MAX_PATH + 1] = {};
  UINT n = ::GetSystemDirectoryA(path, MAX_PATH);
  return std::string(path, n);
}

std::string DaoFolderUnder(const std::string& programFiles) {
  return programFiles + "\\Common Files\\Microsoft Shared\\DAO";
}

std::string FixedDaoFolder() { return DaoFolderUnder("C:\\Program Files"); }

bool FileExists(const std::string& path) {
  DWORD attributes = ::GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool FolderExists(const std::string& path) {
  DWORD attributes = ::GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) Fail("cannot read " + path);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void WriteWholeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) Fail("cannot write " + path);
}

void MakeFolders(const std::string& path) {
  if (path.empty() || FolderExists(path)) return;
  size_t slash = path.find_last_of('\\');
  // Parents come first, since CreateDirectoryA makes only the last level. The limit of 2 stops at
  // the drive: "C:\A\B" recurses to "C:\A", whose backslash is at index 2, so "C:" is never
  // created.
  if (slash != std::string::npos && slash > 2) MakeFolders(path.substr(0, slash));
  // A failed creation is accepted if the folder exists by now, for example because another process
  // made it in between.
  if (!::CreateDirectoryA(path.c_str(), nullptr) && !FolderExists(path)) {
    Fail("cannot create " + path);
  }
}

// Works depth first, because RemoveDirectoryA accepts only an empty folder. The search handle is
// closed before that call, as an open one would keep the folder in use.
void RemoveTree(const std::string& path) {
  if (!FolderExists(path)) return;
  WIN32_FIND_DATAA found;
  HANDLE search = ::FindFirstFileA((path + "\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      std::string name = found.cFileName;
      if (name == "." || name == "..") continue;
      std::string child = path + "\\" + name;
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveTree(child);
      } else {
        ::SetFileAttributesA(child.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (!::DeleteFileA(child.c_str())) Fail("cannot delete " + child);
      }
    } while (::FindNextFileA(search, &found));
    ::FindClose(search);
  }
  if (!::RemoveDirectoryA(path.c_str())) Fail("cannot remove " + path);
}

std::string ModuleBytes(Module module) {
  switch (module) {
    case Module::kRecorder:
      return ReadWholeFile(ExeFolder() + "\\recorder.dll");
    case Module::kNoEntry:
      return ReadWholeFile(ExeFolder() + "\\noentry.dll");
    case Module::kUnloadable:
      break;
  }
  return "This file only carries the name of a library.\r\n";
}

void PlaceModule(Module module, const std::string& path) {
  WriteWholeFile(path, ModuleBytes(module));
}

ScopedEnvironment::ScopedEnvironment(const char* name, const char* value) : m_name(name) {
  char old[32768];
  DWORD n = ::GetEnvironmentVariableA(name, old, sizeof old);
  // On success n is the length without the terminator; when the buffer is too small it is the size
  // required, which is why n must stay below the buffer size.
  m_had = n != 0 && n < sizeof old;
  if (m_had) m_old.assign(old, n);
  ::SetEnvironmentVariableA(name, value);
}

ScopedEnvironment::~ScopedEnvironment() {
  ::SetEnvironmentVariableA(m_name.c_str(), m_had ? m_old.c_str() : nullptr);
}

PrefixState::PrefixState() : m_backup(BackupFolder()) {
  // Process ids are reused, so an earlier run may have left a folder of this name.
  RemoveTree(m_backup);
  MakeFolders(m_backup);
  if (!FolderExists(FixedDaoFolder())) {
    MakeFolders(FixedDaoFolder());
    m_madeDaoFolder = true;
  }
  for (const char* name : kEngineFiles) {
    std::string folder = std::string(name) == "DAO350.DLL" ? FixedDaoFolder() : SystemFolder();
    std::string path = folder + "\\" + name;
    // The temp folder may be on another volume, where a move works only as a copy followed by a
    // delete; MOVEFILE_COPY_ALLOWED permits that. An engine file that is absent is skipped.
    if (FileExists(path) &&
        !::MoveFileExA(path.c_str(), (m_backup + "\\" + name).c_str(), MOVEFILE_COPY_ALLOWED)) {
      Fail("cannot move " + path + " aside");
    }
  }
}

// For each name, whatever the test left is deleted first, then the saved file is moved back if
// there was one. Errors are printed, since an exception leaving a destructor would end the
// program.
PrefixState::~PrefixState() {
  for (const char* name : kEngineFiles) {
    std::string folder = std::string(name) == "DAO350.DLL" ? FixedDaoFolder() : SystemFolder();
    std::string path = folder + "\\" + name;
    std::string saved = m_backup + "\\" + name;
    if (FileExists(path) && !::DeleteFileA(path.c_str())) {
      std::fprintf(stderr, "cannot remove %s: %lu\n", path.c_str(), ::GetLastError());
    }
    if (FileExists(saved) && !::MoveFileExA(saved.c_str(), path.c_str(),
                                            MOVEFILE_COPY_ALLOWED | MOVEFILE_REPLACE_EXISTING)) {
      std::fprintf(stderr, "cannot put back %s: %lu\n", path.c_str(), ::GetLastError());
    }
  }
  ::RemoveDirectoryA(m_backup.c_str());
  // Removes the folder only if the constructor created it, and RemoveDirectoryA refuses if
  // anything is still inside.
  if (m_madeDaoFolder) ::RemoveDirectoryA(FixedDaoFolder().c_str());
}

RegistryKey::RegistryKey(const std::string& application)
    : m_path("Software\\MIRAD LTD\\" + application) {
  ::SHDeleteKeyA(HKEY_CURRENT_USER, m_path.c_str());
}

RegistryKey::~RegistryKey() { ::SHDeleteKeyA(HKEY_CURRENT_USER, m_path.c_str()); }

void RegistryKey::Set(const char* value, const char* text) {
  HKEY key = nullptr;
  if (::RegCreateKeyExA(HKEY_CURRENT_USER, (m_path + "\\SysOptions").c_str(), 0, nullptr, 0,
                        KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS) {
    Fail("cannot create " + m_path);
  }
  // The size of a REG_SZ value includes the terminating zero, hence the + 1.
  LONG written = ::RegSetValueExA(key, value, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                                  static_cast<DWORD>(std::string(text).size() + 1));
  ::RegCloseKey(key);
  if (written != ERROR_SUCCESS) Fail("cannot write " + m_path + " " + value);
}

std::string RegistryKey::Get(const char* value) const {
  char text[1024] = {};
  // One byte is held back so that the zero-filled buffer stays terminated even if the stored value
  // has no terminator.
  DWORD size = sizeof text - 1;
  if (::SHGetValueA(HKEY_CURRENT_USER, (m_path + "\\SysOptions").c_str(), value, nullptr, text,
                    &size) != ERROR_SUCCESS) {
    return "<none>";
  }
  return text;
}

std::vector<std::string> ReadModuleLog(const std::string& logPath) {
  std::vector<std::string> lines;
  if (!FileExists(logPath)) return lines;
  std::istringstream in(ReadWholeFile(logPath));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// One line per box: owner word, type, caption, text. Hex keeps spaces and line breaks out of the
// fields, so LoadBoxes can split at whitespace. An ownerless warning box "Tarvik" saying "Hi"
// becomes "unowned 48 54617276696B 4869".
void SaveBoxes(const std::vector<CMessageBoxRecorder::Box>& boxes, const std::string& path) {
  std::string out;
  for (const auto& box : boxes) {
    out += (box.owner != nullptr ? "owned " : "unowned ") + std::to_string(box.type) + " " +
           Hex(box.caption) + " " + Hex(box.text) + "\n";
  }
  WriteWholeFile(path, out);
}

std::vector<CMessageBoxRecorder::Box> LoadBoxes(const std::string& path) {
  std::vector<CMessageBoxRecorder::Box> boxes;
  std::istringstream in(ReadWholeFile(path));
  std::string owner, caption, text;
  UINT type = 0;
  while (in >> owner >> type >> caption >> text) {
    // An owned box comes back with a stand-in handle: the child's windows are gone.
    HWND handle = owner == "owned" ? ::GetDesktopWindow() : nullptr;
    // The initializer follows the member order of Box, text before caption, while the line in the
    // file has the caption first.
    boxes.push_back({handle, Unhex(text), Unhex(caption), type});
  }
  return boxes;
}

namespace {
constexpr char kHandedDownProgramFiles[] = "TARVIK_TEST_PROGRAMFILES";
}  // namespace

int RunProcess(const std::string& exe, const std::string& arguments, DWORD timeoutMs) {
  // 64-bit Windows sets PROGRAMFILES afresh in every process it starts, to the folder of that
  // process's own kind, so the child would not see the folder that the test put there. It goes
  // down under a name of the tests' own, which the child takes back.
  char programFiles[32768];
  DWORD length = ::GetEnvironmentVariableA("PROGRAMFILES", programFiles, sizeof programFiles);
  // Must be set before CreateProcessA, because the child receives a copy of this process's
  // environment at that point. The destructor restores the old state on every return.
  ScopedEnvironment handed(kHandedDownProgramFiles,
                           length != 0 && length < sizeof programFiles ? programFiles : nullptr);
  std::string commandLine = "\"" + exe + "\" " + arguments;
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  // CreateProcessA takes the command line as a writable, zero-terminated buffer, so the string is
  // copied into a vector.
  std::vector<char> line(commandLine.begin(), commandLine.end());
  line.push_back('\0');
  if (!::CreateProcessA(exe.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
    return -1;
  }
  ::CloseHandle(process.hThread);
  // Stays -1 after a timeout: the 1 given to TerminateProcess is not read back. Termination is
  // asynchronous, so a second wait gives the process up to five seconds to be gone.
  int code = -1;
  if (::WaitForSingleObject(process.hProcess, timeoutMs) == WAIT_OBJECT_0) {
    DWORD exitCode = 0;
    if (::GetExitCodeProcess(process.hProcess, &exitCode)) code = static_cast<int>(exitCode);
  } else {
    ::TerminateProcess(process.hProcess, 1);
    ::WaitForSingleObject(process.hProcess, 5000);
  }
  ::CloseHandle(process.hProcess);
  return code;
}

// Without a handed-down value, PROGRAMFILES keeps what the system gave this process.
void TakeHandedDownProgramFiles() {
  char programFiles[32768];
  DWORD length = ::GetEnvironmentVariableA(kHandedDownProgramFiles, programFiles, sizeof programFiles);
  if (length != 0 && length < sizeof programFiles) {
    ::SetEnvironmentVariableA("PROGRAMFILES", programFiles);
  }
}

std::string ProgramFilesOfAChild() {
  const char* name = "PROGRAMFILES";
  BOOL wow64 = FALSE;
  // A 64-bit build reads ProgramW6432 and a 32-bit one under WOW64 reads ProgramFiles(x86),
  // neither of which is touched when a test changes PROGRAMFILES. On 32-bit Windows the plain
  // variable is inherited, so a changed value is the right answer.
  if (sizeof(void*) == 8) {
    name = "ProgramW6432";
  } else if (::IsWow64Process(::GetCurrentProcess(), &wow64) && wow64) {
    name = "ProgramFiles(x86)";
  }
  char folder[32768];
  DWORD length = ::GetEnvironmentVariableA(name, folder, sizeof folder);
  if (length == 0 || length >= sizeof folder) Fail(std::string("no ") + name + " here");
  return std::string(folder, length);
}

}  // namespace apptest
