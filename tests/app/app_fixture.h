// The fixture of the start-up tests: a DLL folder of its own beside the test executable, a scratch
// folder with a program files folder (PROGRAMFILES points there, so DAO350.DLL goes to its DAO
// folder), the module log, the prefix's engine files moved aside and put back afterwards, and no
// hook left behind. A dialog that no test scripted fails the test and is cancelled. The main
// window finds a small city table in the scratch folder: the profile of this executable and of
// tarvik.exe names it.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/msgbox.h"
#include "tests/app/test_support.h"

namespace apptest {

using Boxes = std::vector<CMessageBoxRecorder::Box>;

// "Ошибка копирования <name>" and "Ошибка регистрации библиотеки <name>".
std::string CopyText(const std::string& name);
std::string RegistrationText(const std::string& name);
// The text ReportSystemError shows for `code` and `info`, worked out from the system's own
// description of the code.
std::string SystemErrorText(DWORD code, const std::string& info);
// The system error box for `code` and the copy text of `name`.
CMessageBoxRecorder::Box CopyFailedBox(DWORD code, const std::string& name);
// The "Информация" box of `name`'s missing entry point.
CMessageBoxRecorder::Box RegistrationBox(const std::string& name);
// Boxes in a form gtest prints readably.
std::vector<std::string> Describe(const Boxes& boxes);

class AppTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Puts `module` into the DLL folder under each name (creating the folder).
  void FillDllFolder(const std::map<std::string, Module>& files);
  void FillDllFolder(Module module);
  // Where the start-up puts `name`: the system folder, DAO350.DLL the DAO folder under
  // the fixture's program files folder.
  std::string Destination(const std::string& name) const;
  // Puts `module` at the destination of each name.
  void PlaceInstalled(const std::map<std::string, Module>& files);
  void PlaceInstalled(Module module);
  std::vector<std::string> ModuleLog() const { return ReadModuleLog(m_log); }

  std::string m_dllFolder;
  std::string m_scratch;
  std::string m_programFiles;
  std::string m_log;
  std::string m_tables;

 private:
  std::vector<std::unique_ptr<ScopedEnvironment>> m_environment;
  std::unique_ptr<PrefixState> m_prefix;
  std::vector<std::unique_ptr<RegistryKey>> m_profiles;
};

}  // namespace apptest
