// What the start-up tests work with: the real folders of the test's Wine prefix, the DLL folder
// beside the test executable, the test modules, environment variables, message boxes recorded in
// a child process, and child processes.
#pragma once

#include <string>
#include <vector>

#include <windows.h>

#include "framework/msgbox.h"

namespace apptest {

// The nine engine files, in the order the start-up handles them; the last goes to the DAO folder.
extern const char* const kEngineFiles[9];
// The six of them that register themselves.
bool IsSelfRegistered(const std::string& name);

// The running executable's folder, without a trailing backslash.
std::string ExeFolder();
std::string SystemFolder();
// "C:\Program Files\Common Files\Microsoft Shared\DAO": where DAO350.DLL goes outside the NT
// family.
std::string FixedDaoFolder();
// The folder below a program files folder that DAO350.DLL goes into.
std::string DaoFolderUnder(const std::string& programFiles);

bool FileExists(const std::string& path);
bool FolderExists(const std::string& path);
std::string ReadWholeFile(const std::string& path);
void WriteWholeFile(const std::string& path, const std::string& bytes);
// Creates the folder and every missing parent.
void MakeFolders(const std::string& path);
// Removes the folder with everything in it; nothing when it does not exist.
void RemoveTree(const std::string& path);

// What a test puts where the start-up looks for an engine file.
enum class Module {
  kRecorder,    // loads, records loads and registration calls (modules/recorder.cpp)
  kNoEntry,     // loads, records loads, has no DllRegisterServer
  kUnloadable,  // a file that is not a library at all
};
void PlaceModule(Module module, const std::string& path);
// The bytes of what PlaceModule puts there.
std::string ModuleBytes(Module module);

// Sets (value null: removes) an environment variable for the object's lifetime.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const char* value);
  ~ScopedEnvironment();
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  std::string m_name;
  bool m_had;
  std::string m_old;
};

// Moves the engine files out of the prefix's system folder and the fixed DAO folder for the
// object's lifetime (creating the DAO folder if the prefix lacks it) and puts everything back as
// it was afterwards, removing whatever a test left there.
class PrefixState {
 public:
  PrefixState();
  ~PrefixState();
  PrefixState(const PrefixState&) = delete;
  PrefixState& operator=(const PrefixState&) = delete;

 private:
  std::string m_backup;
  bool m_madeDaoFolder = false;
};

// The key HKCU\Software\MIRAD LTD\<application>, removed when the object is made and again when
// it goes, with values of its section SysOptions.
class RegistryKey {
 public:
  explicit RegistryKey(const std::string& application);
  ~RegistryKey();
  RegistryKey(const RegistryKey&) = delete;
  RegistryKey& operator=(const RegistryKey&) = delete;

  void Set(const char* value, const char* text);
  // The text, or "<none>".
  std::string Get(const char* value) const;

 private:
  std::string m_path;
};

// The lines the test modules logged (TARVIK_MODULE_LOG), e.g. "register MSJET35.DLL".
std::vector<std::string> ReadModuleLog(const std::string& logPath);

// Message boxes as a child process hands them to its parent.
void SaveBoxes(const std::vector<CMessageBoxRecorder::Box>& boxes, const std::string& path);
std::vector<CMessageBoxRecorder::Box> LoadBoxes(const std::string& path);

// Runs `exe` with `arguments` (already quoted as needed) and waits for it; its exit code, or -1
// when it could not start or did not end within `timeoutMs` (it is then ended).
int RunProcess(const std::string& exe, const std::string& arguments, DWORD timeoutMs);

// A child scenario's start: takes back the program files folder that RunProcess handed down.
void TakeHandedDownProgramFiles();

// The program files folder that a program of this process's kind, started from here, reads from
// PROGRAMFILES: 64-bit Windows sets it afresh for each process (the folder of its own kind), a
// 32-bit Windows leaves the value it inherits.
std::string ProgramFilesOfAChild();

}  // namespace apptest
