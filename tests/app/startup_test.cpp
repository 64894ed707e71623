// CDirectoryApp::InitInstance: the order of the start-up, the rights check, the engine's start,
// the main window, the registry root under the executable's name, and how the program ends.

#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <windows.h>

#include "app/directory_app.h"
#include "framework/app.h"
#include "framework/dialog.h"
#include "framework/dialog_script.h"
#include "framework/msgbox.h"
#include "framework/syscalls.h"
#include "res/resource.h"
#include "city_fixture.h"
#include "tests/app/app_fixture.h"
#include "tests/app/scenarios.h"
#include "tests/app/test_support.h"

namespace apptest {
namespace {

const std::string kNoRightsText = Cp1251("Не имеешь правов таких ...");
const std::string kNoRightsCaption = Cp1251("Облом");
// Only the opening of the engine's error box; the tests expect an empty line and the reason after
// it.
const std::string kEngineFailed = Cp1251("Ядро базы данных не запускается.");

// What one start-up left to check. The result begins as TRUE because the tests expect FALSE, so a
// value that was not filled in cannot pass.
struct StartResult {
  BOOL result = TRUE;
  Boxes boxes;
  bool mainWindowShown = false;
  size_t filesWhenShown = 0;
};

class StartupTest : public AppTest {
 protected:
  // The whole start-up; the main window, when it comes, is looked at and closed.
  StartResult Start() {
    StartResult run;
    // Declared before the app, so it is destroyed after it and still records while the app is torn
    // down.
    CMessageBoxRecorder boxes;
    CDirectoryApp app;
    ScriptDialog(IDD_TARVIK_DIALOG, [&](CDialog& dialog) {
      run.mainWindowShown = true;
      // Counted while the window is up: a count taken after InitInstance could not tell whether
      // the files came before the window or after it.
      run.filesWhenShown = InstalledCount();
      EXPECT_EQ(AfxGetMainWnd(), &dialog);
      EXPECT_EQ(::GetWindow(dialog.m_hWnd, GW_OWNER), nullptr);
      EXPECT_TRUE(::IsWindowVisible(dialog.m_hWnd));
      CloseDialog(dialog);
    });
    run.result = app.InitInstance();
    EXPECT_EQ(app.m_pMainWnd, nullptr);
    EXPECT_EQ(app.m_strRegistryKey, "MIRAD LTD");
    run.boxes = boxes.Boxes();
    // After a refused start the script has not run and is still registered. It refers to the local
    // run, so it has to go before this method returns.
    ClearDialogScripts();
    return run;
  }

  // The engine files in place, the DAO one included.
  size_t InstalledCount() const {
    // Checks presence, not content: 9 when all engine files are in place, 0 when a start was
    // refused before provisioning.
    size_t n = 0;
    for (const char* name : kEngineFiles) n += FileExists(Destination(name)) ? 1 : 0;
    return n;
  }
};

// The answer of a system of the NT family, checking what the start-up asks with.
BOOL NtVersion(OSVERSIONINFOA* info) {
  // The caller must pass a 156-byte block, eight bytes more than OSVERSIONINFOA itself, with
  // everything after the size field zeroed. The loop therefore reads past the declared type, up to
  // byte 155.
  EXPECT_EQ(info->dwOSVersionInfoSize, 156u);
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(info);
  for (size_t i = sizeof(DWORD); i < 156; ++i) EXPECT_EQ(bytes[i], 0) << "byte " << i;
  info->dwMajorVersion = 5;
  info->dwMinorVersion = 1;
  info->dwPlatformId = VER_PLATFORM_WIN32_NT;
  return TRUE;
}

// The three token calls in the order the start-up makes them; kNone lets all three succeed.
enum class Call { kNone, kOpen, kLookup, kAdjust };

// One outcome of the token calls. The error code and the refusal are separate because neither
// follows from the other: NotAllAssigned leaves an error yet starts and returns 0, while
// AdjustFailsWithoutCode leaves ERROR_SUCCESS yet is refused and returns ERROR_GEN_FAILURE.
struct RightsCase {
  const char* name;
  Call failing;  // the token call that fails outright
  DWORD error;   // the last error it leaves (or that a succeeding adjustment leaves)
  bool refused;
  DWORD returned;  // what EnableDebugPrivilege returns
};

// GoogleTest finds this overload by argument lookup and prints the case's name instead of its raw
// bytes.
void PrintTo(const RightsCase& c, std::ostream* out) { *out << c.name; }

class RightsCheckTest : public StartupTest, public ::testing::WithParamInterface<RightsCase> {
 protected:
  // The hooks outlive this call, so they hold the case by value. The vector behind calls is only
  // pointed to and must live as long as the hooks are used, which is why the test body owns it.
  void InstallHooks(std::vector<std::string>* calls) {
    const RightsCase c = GetParam();
    SystemCallHooks hooks;
    hooks.getVersionEx = NtVersion;
    hooks.openProcessToken = [c, calls, this](HANDLE process, DWORD access, HANDLE* token) -> BOOL {
      calls->push_back("open");
      EXPECT_EQ(process, ::GetCurrentProcess());
      EXPECT_EQ(access, static_cast<DWORD>(TOKEN_ADJUST_PRIVILEGES));
      if (c.failing == Call::kOpen) {
        ::SetLastError(c.error);
        return FALSE;
      }
      // A case that gets past this step works with a real token handle. It is remembered so that
      // the adjust hook can check that the same handle is passed on.
      BOOL opened = ::OpenProcessToken(process, access, token);
      m_token = *token;
      return opened;
    };
    hooks.lookupPrivilegeValue = [c, calls](const char* system, const char* name,
                                            LUID* luid) -> BOOL {
      calls->push_back("lookup");
      EXPECT_EQ(system, nullptr);
      EXPECT_STREQ(name, "SeDebugPrivilege");
      if (c.failing == Call::kLookup) {
        ::SetLastError(c.error);
        return FALSE;
      }
      // The real lookup supplies the LUID, so the adjust hook can compare it with one it looks up
      // itself.
      return ::LookupPrivilegeValueA(system, name, luid);
    };
    hooks.adjustTokenPrivileges =
        [c, calls, this](HANDLE token, BOOL disableAll, TOKEN_PRIVILEGES* state, DWORD length,
                         TOKEN_PRIVILEGES* previous, DWORD* returned) -> BOOL {
      calls->push_back("adjust");
      LUID debug = {};
      ::LookupPrivilegeValueA(nullptr, "SeDebugPrivilege", &debug);
      EXPECT_EQ(token, m_token);
      EXPECT_FALSE(disableAll);
      EXPECT_EQ(state->PrivilegeCount, 1u);
      EXPECT_EQ(state->Privileges[0].Luid.LowPart, debug.LowPart);
      EXPECT_EQ(state->Privileges[0].Luid.HighPart, debug.HighPart);
      EXPECT_EQ(state->Privileges[0].Attributes, static_cast<DWORD>(SE_PRIVILEGE_ENABLED));
      EXPECT_EQ(length, 0u);
      EXPECT_EQ(previous, nullptr);
      EXPECT_EQ(returned, nullptr);
      // The real token is left as it is: the answer is the test's.
      ::SetLastError(c.error);
      // The last error is set on success too, because the real AdjustTokenPrivileges can return
      // TRUE and leave ERROR_NOT_ALL_ASSIGNED when the account lacks the privilege. Callers have
      // to tell that apart from a FALSE return.
      return c.failing == Call::kAdjust ? FALSE : TRUE;
    };
    SetSystemCallHooks(hooks);
  }

  HANDLE m_token = nullptr;
};

TEST_P(RightsCheckTest, OnlyAnOutrightFailureRefusesTheStart) {
  const RightsCase c = GetParam();
  FillDllFolder(Module::kRecorder);
  std::vector<std::string> calls;
  InstallHooks(&calls);

  StartResult run = Start();

  const std::vector<std::string> all = {"open", "lookup", "adjust"};
  // The calls stop at the one that fails: kOpen keeps {"open"}, kLookup keeps {"open", "lookup"},
  // and both kAdjust and kNone keep all three.
  std::vector<std::string> expectedCalls(all.begin(),
                                         all.begin() + (c.failing == Call::kOpen     ? 1
                                                        : c.failing == Call::kLookup ? 2
                                                                                     : 3));
  EXPECT_EQ(calls, expectedCalls);
  // FALSE is expected for a refused start and for a completed one, so the box, the window and the
  // installed files have to tell them apart.
  EXPECT_EQ(run.result, FALSE);
  if (c.refused) {
    EXPECT_EQ(Describe(run.boxes),
              Describe({{nullptr, kNoRightsText, kNoRightsCaption, MB_ICONWARNING}}));
    EXPECT_FALSE(run.mainWindowShown);
    EXPECT_EQ(InstalledCount(), 0u) << "provisioned after a refusal";
    EXPECT_EQ(ModuleLog(), std::vector<std::string>{});
  } else {
    EXPECT_EQ(Describe(run.boxes), Describe({}));
    EXPECT_TRUE(run.mainWindowShown);
    EXPECT_EQ(run.filesWhenShown, 9u);
  }

  // Start has already filled the list and destroyed its app. A second app now calls the check
  // directly, with the same hooks still installed, to see the code that InitInstance does not pass
  // on.
  calls.clear();
  CDirectoryApp app;
  EXPECT_EQ(app.EnableDebugPrivilege(), c.returned);
}

// The case name becomes part of the test name, so it must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, RightsCheckTest,
    ::testing::Values(
        RightsCase{"OpenFails", Call::kOpen, ERROR_ACCESS_DENIED, true, ERROR_ACCESS_DENIED},
        RightsCase{"LookupFails", Call::kLookup, ERROR_NO_SUCH_PRIVILEGE, true,
                   ERROR_NO_SUCH_PRIVILEGE},
        RightsCase{"AdjustFails", Call::kAdjust, ERROR_ACCESS_DENIED, true, ERROR_ACCESS_DENIED},
        // A failure without an error code is still a failure.
        RightsCase{"AdjustFailsWithoutCode", Call::kAdjust, ERROR_SUCCESS, true, ERROR_GEN_FAILURE},
        RightsCase{"NotAllAssigned", Call::kNone, ERROR_NOT_ALL_ASSIGNED, false, 0},
        RightsCase{"Enabled", Call::kNone, ERROR_SUCCESS, false, 0}),
    [](const ::testing::TestParamInfo<RightsCase>& info) { return std::string(info.param.name); });

// The answer is what the version query returns; the platform is written into the structure
// whatever the answer is.
struct VersionCase {
  const char* name;
  BOOL answer;
  DWORD platform;
};

void PrintTo(const VersionCase& c, std::ostream* out) { *out << c.name; }

class NoRightsCheckTest : public StartupTest, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(NoRightsCheckTest, OutsideTheNtFamilyTheTokenIsNotTouched) {
  const VersionCase c = GetParam();
  FillDllFolder(Module::kRecorder);
  SystemCallHooks hooks;
  // In QueryFails the structure says NT although the call returns FALSE. A start-up that looked at
  // the platform without checking the return value would go on to open the token and fail the
  // test.
  hooks.getVersionEx = [c](OSVERSIONINFOA* info) -> BOOL {
    EXPECT_EQ(info->dwOSVersionInfoSize, 156u);
    info->dwPlatformId = c.platform;
    if (!c.answer) ::SetLastError(ERROR_INVALID_PARAMETER);
    return c.answer;
  };
  // Opening is the first token call, so hooking it alone is enough to catch a rights check. Its
  // failure would also bring up the refusal box, which the test would see as well.
  hooks.openProcessToken = [](HANDLE, DWORD, HANDLE*) -> BOOL {
    ADD_FAILURE() << "the token was opened";
    ::SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  };
  SetSystemCallHooks(hooks);

  StartResult run = Start();

  EXPECT_EQ(Describe(run.boxes), Describe({}));
  EXPECT_TRUE(run.mainWindowShown);
  EXPECT_EQ(run.result, FALSE);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NoRightsCheckTest,
    ::testing::Values(VersionCase{"Windows9x", TRUE, VER_PLATFORM_WIN32_WINDOWS},
                      VersionCase{"Win32s", TRUE, VER_PLATFORM_WIN32s},
                      // A refused query says nothing about the platform it leaves behind.
                      VersionCase{"QueryFails", FALSE, VER_PLATFORM_WIN32_NT}),
    [](const ::testing::TestParamInfo<VersionCase>& info) { return std::string(info.param.name); });

TEST_F(StartupTest, RealSystemStartsWithoutABox) {
  FillDllFolder(Module::kRecorder);
  StartResult run = Start();
  EXPECT_EQ(Describe(run.boxes), Describe({}));
  EXPECT_TRUE(run.mainWindowShown);
  // Provisioning is done before the main window comes up.
  EXPECT_EQ(run.filesWhenShown, 9u);
  EXPECT_EQ(ModuleLog().size(), 12u);
  // The window closed both its tables.
  for (const char* name : {"phones.dbf", "users.dbf"}) {
    // Share mode 0 asks for exclusive access, so the open fails with a sharing violation while any
    // handle to the table is still open, one in this process included.
    HANDLE table = ::CreateFileA((m_tables + "\\" + name).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                 nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(table, INVALID_HANDLE_VALUE) << name << ": " << ::GetLastError();
    if (table != INVALID_HANDLE_VALUE) ::CloseHandle(table);
  }
}

TEST_F(StartupTest, EngineThatCannotStartEndsWithoutTheMainWindow) {
  FillDllFolder(Module::kRecorder);
  const std::string missing = m_scratch + "\\no such folder";
  // Windows tries TMP before TEMP when it looks for the temporary folder, so both are redirected
  // and neither can serve as a fallback.
  ScopedEnvironment tmp("TMP", missing.c_str());
  ScopedEnvironment temp("TEMP", missing.c_str());

  StartResult run = Start();

  ASSERT_EQ(run.boxes.size(), 1u) << ::testing::PrintToString(Describe(run.boxes));
  const auto& box = run.boxes[0];
  EXPECT_EQ(box.owner, nullptr);
  EXPECT_EQ(box.caption, "Tarvik");
  EXPECT_EQ(box.type, static_cast<UINT>(MB_ICONERROR));
  // The extra 4 characters are the two line breaks after the first sentence. What follows them is
  // the reason, of which only the folder name is checked.
  EXPECT_EQ(box.text.compare(0, kEngineFailed.size() + 4, kEngineFailed + "\r\n\r\n"), 0)
      << box.text;
  EXPECT_NE(box.text.find("no such folder"), std::string::npos) << box.text;
  EXPECT_FALSE(run.mainWindowShown);
  EXPECT_EQ(run.result, FALSE);
  // The engine's start comes after provisioning.
  EXPECT_EQ(InstalledCount(), 9u);
}

TEST_F(StartupTest, ATemporaryFolderPastThePathLimitIsNamedAsTheReason) {
  PlaceInstalled(Module::kRecorder);
  // 300 characters on top of the scratch folder exceed MAX_PATH, which is 260.
  const std::string tooLong = m_scratch + "\\" + std::string(300, 't');
  ScopedEnvironment tmp("TMP", tooLong.c_str());
  ScopedEnvironment temp("TEMP", tooLong.c_str());

  StartResult run = Start();

  ASSERT_EQ(run.boxes.size(), 1u) << ::testing::PrintToString(Describe(run.boxes));
  // ERROR_FILENAME_EXCED_RANGE is 206, so the whole text has to end in that number.
  EXPECT_EQ(run.boxes[0].text, kEngineFailed + "\r\n\r\n" + Cp1251("Нет временной папки: ") +
                                   std::to_string(ERROR_FILENAME_EXCED_RANGE));
  EXPECT_FALSE(run.mainWindowShown);
}

TEST_F(StartupTest, EngineStartLeavesNothingBehind) {
  PlaceInstalled(Module::kRecorder);
  const std::string folder = m_scratch + "\\temp";
  MakeFolders(folder);
  // The temporary folder is a new one used by this start alone, so whatever is found in it
  // afterwards was left by the start.
  ScopedEnvironment tmp("TMP", folder.c_str());
  ScopedEnvironment temp("TEMP", folder.c_str());

  StartResult run = Start();

  EXPECT_TRUE(run.mainWindowShown);
  WIN32_FIND_DATAA found;
  HANDLE search = ::FindFirstFileA((folder + "\\*.*").c_str(), &found);
  // Even an empty folder lists "." and "..", so a failed search means that the folder itself is
  // gone or unreadable.
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  std::vector<std::string> left;
  do {
    if (std::string(found.cFileName) != "." && std::string(found.cFileName) != "..") {
      left.push_back(found.cFileName);
    }
  } while (::FindNextFileA(search, &found));
  ::FindClose(search);
  EXPECT_EQ(left, std::vector<std::string>{});
}

TEST_F(StartupTest, NamedAfterTheExecutableWithTheHelpCommand) {
  CMessageBoxRecorder boxes;
  CDirectoryApp app;
  EXPECT_EQ(app.m_strAppName, "app_tests");
  // No application-title string: the name comes from the file.
  char title[64];
  EXPECT_EQ(::LoadStringA(::GetModuleHandleA(nullptr), 0xE000, title, sizeof title), 0);

  LRESULT result = 0;
  EXPECT_TRUE(app.OnCmdMsg(ID_HELP, 0, MessageArgs{WM_COMMAND, ID_HELP, 0}, &result));
  // There is no help file beside the test: the Help handler says so.
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_NE(boxes.Boxes()[0].text.find(".HLP"), std::string::npos) << boxes.Boxes()[0].text;
}

TEST_F(StartupTest, AnotherExecutableNameUsesAnotherKey) {
  PlaceInstalled(Module::kRecorder);
  // Both name the same real folder, each spelt its own way.
  const std::string ownFavorites = m_tables;
  // The trailing backslash makes the two values differ as strings, so the value read back shows
  // which key it came from.
  const std::string otherFavorites = m_tables + "\\";
  RegistryKey own("app_tests");
  RegistryKey other("renamed_directory");
  own.Set("PhonesPath", m_tables.c_str());
  other.Set("PhonesPath", m_tables.c_str());
  own.Set("FavoritPath", ownFavorites.c_str());
  other.Set("FavoritPath", otherFavorites.c_str());

  EXPECT_EQ(RunProfileScenario(m_tables), "app_tests|" + ownFavorites + "|0");

  const std::string child = m_scratch + "\\renamed_directory.exe";
  // The application name is taken from the executable's file, so a copy under another name is
  // enough to move the program to another key.
  ASSERT_TRUE(::CopyFileA((ExeFolder() + "\\app_tests.exe").c_str(), child.c_str(), FALSE));
  const std::string out = m_scratch + "\\profile.txt";
  // The value ends in two backslashes before the closing quote. The C runtime's argument parsing
  // turns them into one backslash and still ends the argument there, so the child receives the
  // folder with a single trailing backslash.
  ASSERT_EQ(RunProcess(child, "--child=profile \"" + out + "\" \"" + m_tables + "\\\\\"", 60000),
            0);
  EXPECT_EQ(ReadWholeFile(out), "renamed_directory|" + otherFavorites + "|0");

  // Each start wrote its own value under its own key.
  EXPECT_EQ(own.Get("PhonesPath"), m_tables);
  // The key was set without the backslash above, so this spelling can only have been written by
  // the child.
  EXPECT_EQ(other.Get("PhonesPath"), m_tables + "\\");
}

// The program itself: started on a machine where everything is in place, it shows its main
// window and nothing else, and ends when the window is closed.
enum class Close { kEscape, kCloseBox };

void PrintTo(Close close, std::ostream* out) {
  *out << (close == Close::kEscape ? "Escape" : "CloseBox");
}

class ProgramTest : public StartupTest, public ::testing::WithParamInterface<Close> {};

// State of one pass over the top-level windows, limited to the given process.
struct WindowSearch {
  DWORD process;
  HWND main = nullptr;
  int others = 0;
};

// Returns TRUE even after the main window is found, so that the pass goes on and counts every
// other visible window of the process.
BOOL CALLBACK FindWindows(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<WindowSearch*>(param);
  DWORD process = 0;
  ::GetWindowThreadProcessId(window, &process);
  if (process != search->process || !::IsWindowVisible(window)) return TRUE;
  // The main window is recognised by its city list control, which does not depend on its title or
  // class.
  if (::GetDlgItem(window, IDC_CITY_LIST) != nullptr) {
    search->main = window;
  } else {
    ++search->others;
  }
  return TRUE;
}

TEST_P(ProgramTest, ClosingTheMainWindowEndsTheProcess) {
  PlaceInstalled(Module::kRecorder);
  // The program is no scenario of ours that could take the test's folder back (RunProcess): where
  // the system gives it a program files folder of its own, the DAO file is put there as well.
  const std::string programFiles = ProgramFilesOfAChild();
  if (programFiles != m_programFiles) {
    // Only that folder is put back as it was after the test (PrefixState).
    ASSERT_EQ(DaoFolderUnder(programFiles), FixedDaoFolder());
    PlaceModule(Module::kRecorder, FixedDaoFolder() + "\\DAO350.DLL");
  }
  const std::string program = ExeFolder() + "\\" TARVIK_PROGRAM_FROM_TESTS;
  ASSERT_TRUE(FileExists(program)) << program;
  // Quoted so that a path with spaces stays one argument, and kept in a variable because
  // CreateProcess takes a writable buffer.
  std::string commandLine = "\"" + program + "\"";
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  ASSERT_TRUE(::CreateProcessA(program.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0,
                               nullptr, nullptr, &startup, &process));
  // A failed ASSERT returns from the test at once, so the cleanup sits in a destructor. It ends
  // the program if it is still running and closes both handles on every way out.
  struct Ender {
    PROCESS_INFORMATION& p;
    ~Ender() {
      if (::WaitForSingleObject(p.hProcess, 0) != WAIT_OBJECT_0) ::TerminateProcess(p.hProcess, 1);
      ::CloseHandle(p.hThread);
      ::CloseHandle(p.hProcess);
    }
  } ender{process};

  WindowSearch search{process.dwProcessId};
  for (int i = 0; i < 300 && search.main == nullptr; ++i) {
    // The wait is both the pause between passes and the check that the program is alive: a timeout
    // is the good answer. With 300 rounds of 100 ms the window has about 30 seconds to appear.
    ASSERT_EQ(::WaitForSingleObject(process.hProcess, 100), static_cast<DWORD>(WAIT_TIMEOUT))
        << "the program ended before its main window";
    // Each pass starts afresh; otherwise a window seen in several passes would be counted several
    // times in others.
    search = WindowSearch{process.dwProcessId};
    ::EnumWindows(FindWindows, reinterpret_cast<LPARAM>(&search));
  }
  ASSERT_NE(search.main, nullptr) << "no main window";
  EXPECT_EQ(search.others, 0) << "another window is shown beside the main window";
  EXPECT_EQ(::GetWindow(search.main, GW_OWNER), nullptr);

  if (GetParam() == Close::kEscape) {
    GUITHREADINFO thread = {};
    thread.cbSize = sizeof thread;
    ::GetGUIThreadInfo(process.dwThreadId, &thread);
    // A real key press goes to the control with the focus, so Escape is posted there, and to the
    // main window only when nothing has the focus.
    HWND target = thread.hwndFocus != nullptr ? thread.hwndFocus : search.main;
    ::PostMessageA(target, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
    ::PostMessageA(target, WM_KEYUP, VK_ESCAPE, 0xC0010001);
  } else {
    ::PostMessageA(search.main, WM_SYSCOMMAND, SC_CLOSE, 0);
  }

  ASSERT_EQ(::WaitForSingleObject(process.hProcess, 30000), static_cast<DWORD>(WAIT_OBJECT_0))
      << "the program is still running";
  // Starts as 1, so the check below fails if the exit code cannot be read.
  DWORD code = 1;
  ::GetExitCodeProcess(process.hProcess, &code);
  EXPECT_EQ(code, 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, ProgramTest, ::testing::Values(Close::kEscape, Close::kCloseBox),
                         [](const ::testing::TestParamInfo<Close>& info) {
                           return std::string(info.param == Close::kEscape ? "Escape" : "CloseBox");
                         });

}  // namespace
}  // namespace apptest
