/*
 * Works out the message boxes a test should expect and gives each test its own files, environment
 * variables and profiles to run against. The expected texts are put together here from the
 * system's own descriptions, then compared with recorded boxes after both sides are flattened to
 * strings. gtest runs the set-up before the test body, which then places module files as shipped
 * or as installed, and the tear-down afterwards. The placing helpers depend on the paths chosen
 * during set-up.
 */
#include "tests/app/app_fixture.h"

#include <cstdio>
#include <cstring>
#include <string>

#include <windows.h>

#include "framework/dialog.h"
#include "framework/dialog_script.h"
#include "framework/syscalls.h"
#include "city_fixture.h"

namespace apptest {

std::string CopyText(const std::string& name) {
  return Cp1251("Ошибка копирования ") + name;
}

std::string RegistrationText(const std::string& name) {
  return Cp1251("Ошибка регистрации библиотеки ") + name;
}

std::string SystemErrorText(DWORD code, const std::string& info) {
  char description[4096] = {};
  HMODULE netmsg = ::LoadLibraryExA("netmsg.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
  // With both source flags the lookup tries netmsg.dll first and then the system table. The module
  // flag is dropped when the library did not load, since a null handle would mean the running
  // executable.
  DWORD length = ::FormatMessageA(FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_FROM_SYSTEM |
                                      (netmsg != nullptr ? FORMAT_MESSAGE_FROM_HMODULE : 0),
                                  netmsg, code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                                  description, sizeof description, nullptr);
  if (netmsg != nullptr) ::FreeLibrary(netmsg);
  char number[16];
  // The signed format shows codes from 0x80000000 up as negative: 0x80004005 becomes -2147467259.
  std::snprintf(number, sizeof number, "%d", static_cast<int>(code));
  std::string text = length != 0
                         ? "Error Description:\r\n" + std::string(description, length) +
                               "\r\nError Code:    " + number + "\r\nInfo:               " + info
                         : "Error code : " + std::string(number) + "\r\nInfo:             " + info;
  return text.substr(0, 259);
}

CMessageBoxRecorder::Box CopyFailedBox(DWORD code, const std::string& name) {
  return {nullptr, SystemErrorText(code, CopyText(name)), "Tarvik", MB_ICONWARNING};
}

CMessageBoxRecorder::Box RegistrationBox(const std::string& name) {
  return {nullptr, RegistrationText(name), Cp1251("Информация"), MB_OK};
}

std::vector<std::string> Describe(const Boxes& boxes) {
  std::vector<std::string> out;
  for (const auto& box : boxes) {
    // Only the presence of an owner is compared, so an expected box needs no real window handle.
    out.push_back(std::string(box.owner != nullptr ? "owned" : "unowned") +
                  " type=" + std::to_string(box.type) + " [" + box.caption + "] " + box.text);
  }
  return out;
}

void AppTest::SetUp() {
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  m_dllFolder = ExeFolder() + "\\DLL";
  m_scratch = ExeFolder() + "\\scratch-" + test->test_suite_name() + "-" + test->name();
  // Parameterised tests have slashes in their names, which Windows would take as folder
  // separators: "Cases/DaoPathTest" becomes "Cases-DaoPathTest".
  for (char& c : m_scratch) {
    if (c == '/') c = '-';
  }
  // Clears what an interrupted run may have left. The DLL folder stays absent until a test calls
  // FillDllFolder.
  RemoveTree(m_dllFolder);
  RemoveTree(m_scratch);
  MakeFolders(m_scratch);
  m_programFiles = m_scratch + "\\Program Files";
  MakeFolders(DaoFolderUnder(m_programFiles));
  m_log = m_scratch + "\\modules.log";
  m_environment.push_back(
      std::make_unique<ScopedEnvironment>("PROGRAMFILES", m_programFiles.c_str()));
  m_environment.push_back(std::make_unique<ScopedEnvironment>("TARVIK_MODULE_LOG", m_log.c_str()));
  m_prefix = std::make_unique<PrefixState>();
  m_tables = m_scratch + "\\tables";
  MakeFolders(m_tables);
  WriteCityTable(m_tables + "\\phones.dbf",
                 {{"2345678", Cp1251("Иванов И.И."), Cp1251("ЛЕНИНА"), "1", "2"},
                  {"3456789", Cp1251("Петров П.П."), Cp1251("МИРА"), "10", ""}});
  WriteFavoritesTable(m_tables + "\\users.dbf", {});
  for (const char* application : {"app_tests", "tarvik"}) {
    m_profiles.push_back(std::make_unique<RegistryKey>(application));
    m_profiles.back()->Set("PhonesPath", m_tables.c_str());
    m_profiles.back()->Set("FavoritPath", m_tables.c_str());
  }
  SetUnscriptedDialogHandler([](CDialog& dialog) {
    // ADD_FAILURE does not stop the test, so the dialog is still ended and cannot wait for input.
    ADD_FAILURE() << "dialog " << dialog.GetTemplateId() << " was shown";
    dialog.EndDialog(IDCANCEL);
  });
}

void AppTest::TearDown() {
  SetUnscriptedDialogHandler({});
  ClearDialogScripts();
  // A test may leave hooks that captured its local variables by reference, and those are gone by
  // now.
  SetSystemCallHooks({});
  m_prefix.reset();
  m_profiles.clear();
  m_environment.clear();
  RemoveTree(m_dllFolder);
  RemoveTree(m_scratch);
}

void AppTest::FillDllFolder(const std::map<std::string, Module>& files) {
  // An empty map still creates the folder, which differs from having no DLL folder.
  MakeFolders(m_dllFolder);
  for (const auto& [name, module] : files) PlaceModule(module, m_dllFolder + "\\" + name);
}

void AppTest::FillDllFolder(Module module) {
  std::map<std::string, Module> all;
  for (const char* name : kEngineFiles) all[name] = module;
  FillDllFolder(all);
}

std::string AppTest::Destination(const std::string& name) const {
  // Uses the fixture's folder, not the current PROGRAMFILES, so a test that changes the variable
  // must work out the DAO path itself.
  if (name == "DAO350.DLL") return DaoFolderUnder(m_programFiles) + "\\" + name;
  return SystemFolder() + "\\" + name;
}

void AppTest::PlaceInstalled(const std::map<std::string, Module>& files) {
  for (const auto& [name, module] : files) PlaceModule(module, Destination(name));
}

void AppTest::PlaceInstalled(Module module) {
  std::map<std::string, Module> all;
  for (const char* name : kEngineFiles) all[name] = module;
  PlaceInstalled(all);
}

}  // namespace apptest
