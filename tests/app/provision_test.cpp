// ProvisionDatabaseRuntime against the real system folder of the test's Wine prefix.

#include <algorithm>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <windows.h>

#include "app/directory_app.h"
#include "framework/msgbox.h"
#include "framework/syscalls.h"
#include "tests/app/app_fixture.h"
#include "tests/app/test_support.h"

namespace apptest {
namespace {

Boxes Provision() {
  CMessageBoxRecorder boxes;
  CDirectoryApp app;
  app.ProvisionDatabaseRuntime();
  return boxes.Boxes();
}

std::map<std::string, Module> All(Module module) {
  std::map<std::string, Module> all;
  for (const char* name : kEngineFiles) all[name] = module;
  return all;
}

std::vector<std::string> LogOf(const std::vector<std::pair<const char*, const char*>>& events) {
  std::vector<std::string> lines;
  for (const auto& [event, name] : events) lines.push_back(std::string(event) + " " + name);
  return lines;
}

// Every registered file loaded and registered, in table order.
std::vector<std::string> AllRegistered() {
  std::vector<std::string> lines;
  for (const char* name : kEngineFiles) {
    if (!IsSelfRegistered(name)) continue;
    lines.push_back(std::string("load ") + name);
    lines.push_back(std::string("register ") + name);
  }
  return lines;
}

struct ProvisionCase {
  const char* name;
  bool dllFolder;                         // the DLL folder exists
  std::map<std::string, Module> shipped;  // in the DLL folder
  std::map<std::string, Module> present;  // already installed
  bool daoFolder;                         // the DAO folder exists
  Boxes boxes;
  std::vector<std::string> log;
  std::map<std::string, Module> installed;  // afterwards
};

class ProvisionTableTest : public AppTest, public ::testing::WithParamInterface<int> {};

std::vector<ProvisionCase> Cases() {
  std::vector<ProvisionCase> cases;
  {
    ProvisionCase c{
        "NothingToDo",         true, All(Module::kNoEntry), All(Module::kRecorder), true, {}, {},
        All(Module::kRecorder)};
    cases.push_back(c);
  }
  {
    ProvisionCase c{
        "AllMissingSixRegistered", true, All(Module::kRecorder), {}, true, {}, AllRegistered(),
        All(Module::kRecorder)};
    cases.push_back(c);
  }
  {
    ProvisionCase c{"NoEntryPoint",       true, All(Module::kNoEntry), {}, true, {}, {},
                    All(Module::kNoEntry)};
    for (const char* name : kEngineFiles) {
      if (!IsSelfRegistered(name)) continue;
      c.boxes.push_back(RegistrationBox(name));
      c.log.push_back(std::string("load ") + name);
    }
    cases.push_back(c);
  }
  {
    ProvisionCase c{"UnloadableSilent",      true, All(Module::kUnloadable), {}, true, {}, {},
                    All(Module::kUnloadable)};
    cases.push_back(c);
  }
  {
    // A present file is never copied or registered again, even one that never was registered.
    ProvisionCase c{"OnlyMissingOnes",
                    true,
                    All(Module::kRecorder),
                    {{"MSJET35.DLL", Module::kRecorder},
                     {"MSRD2X35.DLL", Module::kNoEntry},
                     {"MSJINT35.DLL", Module::kUnloadable}},
                    true,
                    {},
                    LogOf({{"load", "MSEXCL35.DLL"},
                           {"register", "MSEXCL35.DLL"},
                           {"load", "MSPDOX35.DLL"},
                           {"register", "MSPDOX35.DLL"},
                           {"load", "MSXBSE35.DLL"},
                           {"register", "MSXBSE35.DLL"},
                           {"load", "DAO350.DLL"},
                           {"register", "DAO350.DLL"}}),
                    All(Module::kRecorder)};
    c.installed["MSRD2X35.DLL"] = Module::kNoEntry;
    c.installed["MSJINT35.DLL"] = Module::kUnloadable;
    cases.push_back(c);
  }
  {
    ProvisionCase c{"EmptyDllFolder", true, {}, {}, true, {}, {}, {}};
    for (const char* name : kEngineFiles)
      c.boxes.push_back(CopyFailedBox(ERROR_FILE_NOT_FOUND, name));
    cases.push_back(c);
  }
  {
    // The source is looked at first: with neither the file nor the DAO folder, the file is missing.
    ProvisionCase c{"EmptyDllFolderNoDaoFolder", true, {}, {}, false, {}, {}, {}};
    for (const char* name : kEngineFiles)
      c.boxes.push_back(CopyFailedBox(ERROR_FILE_NOT_FOUND, name));
    cases.push_back(c);
  }
  {
    ProvisionCase c{"NoDaoFolder",
                    true,
                    All(Module::kRecorder),
                    {},
                    false,
                    {CopyFailedBox(ERROR_PATH_NOT_FOUND, "DAO350.DLL")},
                    AllRegistered(),
                    All(Module::kRecorder)};
    c.log.resize(c.log.size() - 2);
    c.installed.erase("DAO350.DLL");
    cases.push_back(c);
  }
  {
    // The system names the failure by what is missing: a DLL folder that lacks the file gives
    // ERROR_FILE_NOT_FOUND (2, above), a DLL folder that is not there at all ERROR_PATH_NOT_FOUND
    // (3), for every file, the DAO one included.
    ProvisionCase c{"NoDllFolder", false, {}, {}, true, {}, {}, {}};
    for (const char* name : kEngineFiles)
      c.boxes.push_back(CopyFailedBox(ERROR_PATH_NOT_FOUND, name));
    cases.push_back(c);
  }
  {
    // Every kind of file at once: the boxes come in table order, and each file is handled on its
    // own.
    ProvisionCase c{
        "Mixed",
        true,
        {{"MSJET35.DLL", Module::kRecorder},
         {"MSJINT35.DLL", Module::kNoEntry},
         {"MSJTER35.DLL", Module::kUnloadable},
         {"MSRD2X35.DLL", Module::kNoEntry},
         {"MSEXCL35.DLL", Module::kUnloadable},
         {"MSPDOX35.DLL", Module::kRecorder},
         {"DAO350.DLL", Module::kRecorder}},
        {{"MSXBSE35.DLL", Module::kNoEntry}},
        true,
        {RegistrationBox("MSRD2X35.DLL"), CopyFailedBox(ERROR_FILE_NOT_FOUND, "MSREPL35.DLL")},
        LogOf({{"load", "MSJET35.DLL"},
               {"register", "MSJET35.DLL"},
               {"load", "MSRD2X35.DLL"},
               {"load", "MSPDOX35.DLL"},
               {"register", "MSPDOX35.DLL"},
               {"load", "DAO350.DLL"},
               {"register", "DAO350.DLL"}}),
        {{"MSJET35.DLL", Module::kRecorder},
         {"MSJINT35.DLL", Module::kNoEntry},
         {"MSJTER35.DLL", Module::kUnloadable},
         {"MSRD2X35.DLL", Module::kNoEntry},
         {"MSEXCL35.DLL", Module::kUnloadable},
         {"MSPDOX35.DLL", Module::kRecorder},
         {"MSXBSE35.DLL", Module::kNoEntry},
         {"DAO350.DLL", Module::kRecorder}}};
    cases.push_back(c);
  }
  return cases;
}

TEST_P(ProvisionTableTest, HandlesEachFileInOrder) {
  const ProvisionCase c = Cases()[GetParam()];
  SCOPED_TRACE(c.name);
  if (c.dllFolder) FillDllFolder(c.shipped);
  if (!c.daoFolder) RemoveTree(m_programFiles);
  PlaceInstalled(c.present);

  Boxes boxes = Provision();

  EXPECT_EQ(Describe(boxes), Describe(c.boxes));
  EXPECT_EQ(ModuleLog(), c.log);
  std::map<std::string, Module> installed;
  for (const char* name : kEngineFiles) {
    std::string bytes = FileExists(Destination(name)) ? ReadWholeFile(Destination(name)) : "";
    for (Module m : {Module::kRecorder, Module::kNoEntry, Module::kUnloadable}) {
      if (!bytes.empty() && bytes == ModuleBytes(m)) installed[name] = m;
    }
  }
  EXPECT_EQ(installed, c.installed);
  EXPECT_FALSE(FolderExists(m_programFiles) && !c.daoFolder) << "a folder was created";
}

INSTANTIATE_TEST_SUITE_P(Cases, ProvisionTableTest,
                         ::testing::Range(0, static_cast<int>(Cases().size())),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::string(Cases()[info.param].name);
                         });

using ProvisionTest = AppTest;

// A file that cannot be opened exclusively counts as missing, so it is copied over: whether that
// works depends on how its holder shares it.
TEST_F(ProvisionTest, FileHeldOpenCountsAsMissing) {
  FillDllFolder(Module::kRecorder);
  PlaceInstalled(All(Module::kNoEntry));
  const DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  HANDLE reader = ::CreateFileA(Destination("MSJET35.DLL").c_str(), GENERIC_READ, FILE_SHARE_READ,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  HANDLE sharer = ::CreateFileA(Destination("MSRD2X35.DLL").c_str(), GENERIC_READ, kShareAll,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  ASSERT_NE(sharer, INVALID_HANDLE_VALUE);

  Boxes boxes = Provision();
  ::CloseHandle(reader);
  ::CloseHandle(sharer);

  // Held against writing: the copy fails and says so, and the file is left as it was.
  EXPECT_EQ(Describe(boxes), Describe({CopyFailedBox(ERROR_SHARING_VIOLATION, "MSJET35.DLL")}));
  EXPECT_EQ(ReadWholeFile(Destination("MSJET35.DLL")), ModuleBytes(Module::kNoEntry));
  // Held with everything shared: copied over and registered.
  EXPECT_EQ(ReadWholeFile(Destination("MSRD2X35.DLL")), ModuleBytes(Module::kRecorder));
  EXPECT_EQ(ModuleLog(), LogOf({{"load", "MSRD2X35.DLL"}, {"register", "MSRD2X35.DLL"}}));
  // The others were present and are left alone.
  EXPECT_EQ(ReadWholeFile(Destination("DAO350.DLL")), ModuleBytes(Module::kNoEntry));
}

// A copy that reports failure is a failure whatever the last error says: one that leaves the
// code at 0 is shown as a general failure, not passed over as a success, and the file is not
// loaded or registered. The files after it are handled as usual.
TEST_F(ProvisionTest, CopyFailingWithoutAnErrorCodeIsReported) {
  FillDllFolder(Module::kRecorder);
  struct Case {
    DWORD lastError;
    DWORD shown;
  };
  for (const Case c :
       {Case{ERROR_SUCCESS, ERROR_GEN_FAILURE}, Case{ERROR_DISK_FULL, ERROR_DISK_FULL}}) {
    SCOPED_TRACE(c.lastError);
    SystemCallHooks hooks;
    hooks.copyFile = [&](const char* from, const char* to, BOOL failIfExists) -> BOOL {
      if (std::string(to).find("MSRD2X35.DLL") != std::string::npos) {
        ::SetLastError(c.lastError);
        return FALSE;
      }
      return ::CopyFileA(from, to, failIfExists);
    };
    SetSystemCallHooks(hooks);

    Boxes boxes = Provision();

    EXPECT_EQ(Describe(boxes), Describe({CopyFailedBox(c.shown, "MSRD2X35.DLL")}));
    std::vector<std::string> log = AllRegistered();
    log.erase(std::remove_if(log.begin(), log.end(),
                             [](const std::string& line) {
                               return line.find("MSRD2X35.DLL") != std::string::npos;
                             }),
              log.end());
    EXPECT_EQ(ModuleLog(), log);
    EXPECT_FALSE(FileExists(Destination("MSRD2X35.DLL")));

    SetSystemCallHooks({});
    for (const char* name : kEngineFiles) ::DeleteFileA(Destination(name).c_str());
    ::DeleteFileA(m_log.c_str());
  }
}

enum class Version { kNt, kNotNt, kFails };
enum class DaoPlace { kProgramFiles, kCurrentDriveRoot, kFixed };

struct DaoCase {
  const char* name;
  Version version;
  bool programFilesSet;
  DaoPlace expected;
};

void PrintTo(const DaoCase& c, std::ostream* out) { *out << c.name; }

class DaoPathTest : public AppTest, public ::testing::WithParamInterface<DaoCase> {};

TEST_P(DaoPathTest, PutsDao350WhereTheSystemWantsIt) {
  const DaoCase c = GetParam();
  const std::string rootDao = "C:\\Common Files\\Microsoft Shared\\DAO";
  ASSERT_FALSE(FolderExists("C:\\Common Files")) << "the prefix has a C:\\Common Files already";
  // The current drive is C:, whatever drive the test runs from.
  struct DriveRoot {
    explicit DriveRoot(const std::string& dao) {
      ::GetCurrentDirectoryA(MAX_PATH, oldDirectory);
      MakeFolders(dao);
      ::SetCurrentDirectoryA("C:\\windows");
    }
    ~DriveRoot() {
      ::SetCurrentDirectoryA(oldDirectory);
      RemoveTree("C:\\Common Files");
    }
    char oldDirectory[MAX_PATH + 1] = {};
  } driveRoot(rootDao);
  ScopedEnvironment programFiles("PROGRAMFILES",
                                 c.programFilesSet ? m_programFiles.c_str() : nullptr);
  SystemCallHooks hooks;
  hooks.getVersionEx = [&](OSVERSIONINFOA* info) -> BOOL {
    EXPECT_EQ(info->dwOSVersionInfoSize, 156u);
    if (c.version == Version::kFails) {
      ::SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    info->dwMajorVersion = 4;
    info->dwPlatformId =
        c.version == Version::kNt ? VER_PLATFORM_WIN32_NT : VER_PLATFORM_WIN32_WINDOWS;
    return TRUE;
  };
  SetSystemCallHooks(hooks);
  FillDllFolder(Module::kRecorder);

  Boxes boxes = Provision();

  const std::string places[] = {DaoFolderUnder(m_programFiles), rootDao, FixedDaoFolder()};
  for (int place = 0; place < 3; ++place) {
    bool expected = place == static_cast<int>(c.expected);
    EXPECT_EQ(FileExists(places[place] + "\\DAO350.DLL"), expected) << places[place];
  }
  EXPECT_EQ(Describe(boxes), Describe({}));
  EXPECT_EQ(ModuleLog(), AllRegistered());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DaoPathTest,
    ::testing::Values(DaoCase{"NtWithProgramFiles", Version::kNt, true, DaoPlace::kProgramFiles},
                      DaoCase{"NtWithoutProgramFiles", Version::kNt, false,
                              DaoPlace::kCurrentDriveRoot},
                      DaoCase{"NotNt", Version::kNotNt, true, DaoPlace::kFixed},
                      DaoCase{"VersionUnknown", Version::kFails, true, DaoPlace::kFixed}),
    [](const ::testing::TestParamInfo<DaoCase>& info) { return std::string(info.param.name); });

// A program folder so deep that the source paths would pass 259 characters: those paths are never
// built, each such file is reported as too long, and the files after it are still handled. The
// folder is chosen so that "\DLL\DAO350.DLL" just fits and the longer names do not.
TEST_F(ProvisionTest, DeepProgramFolder) {
  std::string folder = m_scratch + "\\deep";
  const size_t kFolderLength = 259 - std::string("\\DLL\\DAO350.DLL").size();
  ASSERT_LT(folder.size() + 20, kFolderLength) << "the build tree is too deep for this test";
  while (folder.size() < kFolderLength) {
    // A backslash and at least one letter each time: a room of one would end the folder in a
    // bare backslash, which the system folds away, and the paths would come out one shorter.
    const size_t room = kFolderLength - folder.size();
    size_t letters = std::min<size_t>(40, room - 1);
    if (room - 1 - letters == 1) --letters;
    folder += "\\" + std::string(letters, 'd');
  }
  ASSERT_EQ(folder.size(), kFolderLength);
  MakeFolders(folder + "\\DLL");
  const std::string child = folder + "\\app_tests.exe";
  ASSERT_LE(child.size(), 258u);
  ASSERT_TRUE(::CopyFileA((ExeFolder() + "\\app_tests.exe").c_str(), child.c_str(), FALSE));
  PlaceModule(Module::kRecorder, folder + "\\DLL\\DAO350.DLL");
  const std::string out = m_scratch + "\\boxes.txt";

  ASSERT_EQ(RunProcess(child, "--child=provision \"" + out + "\"", 60000), 0);

  Boxes expected;
  for (int i = 0; i < 8; ++i)
    expected.push_back(CopyFailedBox(ERROR_FILENAME_EXCED_RANGE, kEngineFiles[i]));
  EXPECT_EQ(Describe(LoadBoxes(out)), Describe(expected));
  EXPECT_EQ(ModuleLog(), LogOf({{"load", "DAO350.DLL"}, {"register", "DAO350.DLL"}}));
  EXPECT_TRUE(FileExists(Destination("DAO350.DLL")));
}

// A program files folder so long that the DAO path would pass 259 characters: that path is never
// built, DAO350.DLL alone is reported as too long, and the system folder's files are copied as
// usual. A path of exactly 259 characters is still built and used.
TEST_F(ProvisionTest, LongProgramFilesFolder) {
  const size_t kDaoSubpath =
      std::string("\\Common Files\\Microsoft Shared\\DAO\\DAO350.DLL").size();
  struct Case {
    size_t daoPathLength;  // the length the DAO path would have
    bool copied;
  };
  for (Case c : {Case{259, true}, Case{260, false}, Case{400, false}}) {
    SCOPED_TRACE(c.daoPathLength);
    std::string programFiles = m_scratch + "\\pf";
    const size_t kLength = c.daoPathLength - kDaoSubpath;
    while (programFiles.size() < kLength) {
      programFiles +=
          "\\" + std::string(std::min<size_t>(40, kLength - programFiles.size() - 1), 'p');
    }
    ASSERT_EQ(programFiles.size(), kLength);
    const std::string daoPath = DaoFolderUnder(programFiles) + "\\DAO350.DLL";
    ASSERT_EQ(daoPath.size(), c.daoPathLength);
    if (c.copied) MakeFolders(DaoFolderUnder(programFiles));
    ScopedEnvironment variable("PROGRAMFILES", programFiles.c_str());
    FillDllFolder(Module::kRecorder);

    Boxes boxes = Provision();

    std::vector<std::string> log = AllRegistered();
    Boxes expected;
    if (!c.copied) {
      expected.push_back(CopyFailedBox(ERROR_FILENAME_EXCED_RANGE, "DAO350.DLL"));
      log.resize(log.size() - 2);
    }
    EXPECT_EQ(Describe(boxes), Describe(expected));
    EXPECT_EQ(ModuleLog(), log);
    EXPECT_EQ(FileExists(daoPath), c.copied);
    for (int i = 0; i < 8; ++i) EXPECT_TRUE(FileExists(Destination(kEngineFiles[i])));

    for (int i = 0; i < 8; ++i) ::DeleteFileA(Destination(kEngineFiles[i]).c_str());
    ::DeleteFileA(m_log.c_str());
    RemoveTree(m_scratch + "\\pf");
  }
}

}  // namespace
}  // namespace apptest
