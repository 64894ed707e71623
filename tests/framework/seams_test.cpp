// The test seams themselves: each answers in place of the system and gives the system back.
#include <string>

#include <gtest/gtest.h>

#include "framework/app.h"
#include "framework/button.h"
#include "framework/edit.h"
#include "framework/animatectrl.h"
#include "framework/listctrl.h"
#include "framework/headerctrl.h"
#include "framework/msgbox.h"
#include "framework/object.h"
#include "framework/shell.h"
#include "framework/syscalls.h"

namespace {

TEST(MessageBoxSeamTest, RecordsEveryBoxAndAnswersInTurn) {
  CMessageBoxRecorder boxes(IDNO);
  boxes.QueueAnswer(IDYES);
  HWND owner = ::GetDesktopWindow();
  EXPECT_EQ(ShowMessageBox(owner, "first", "Caption", MB_YESNO | MB_ICONEXCLAMATION), IDYES);
  EXPECT_EQ(AfxMessageBox("second", MB_OK), IDNO);
  ASSERT_EQ(boxes.Boxes().size(), 2u);
  EXPECT_EQ(boxes.Boxes()[0].owner, owner);
  EXPECT_EQ(boxes.Boxes()[0].text, "first");
  EXPECT_EQ(boxes.Boxes()[0].caption, "Caption");
  EXPECT_EQ(boxes.Boxes()[0].type, static_cast<UINT>(MB_YESNO | MB_ICONEXCLAMATION));
  EXPECT_EQ(boxes.Boxes()[1].caption, AfxGetAppName());
}

TEST(MessageBoxSeamTest, RecordersNestAndRestore) {
  CMessageBoxRecorder outer;
  {
    CMessageBoxRecorder inner;
    ShowMessageBox(nullptr, "inner", "c", MB_OK);
    EXPECT_EQ(inner.Boxes().size(), 1u);
  }
  ShowMessageBox(nullptr, "outer", "c", MB_OK);
  // One box, not two: what was shown while the inner recorder was alive went to that one alone.
  ASSERT_EQ(outer.Boxes().size(), 1u);
  EXPECT_EQ(outer.Boxes()[0].text, "outer");
}

TEST(FolderBrowserSeamTest, GivesThePathNoChoiceOrNoFileSystemPath) {
  struct Case {
    FolderChoice answer;
    const char* path;
    const char* expected;
  };
  const Case cases[] = {
      {FolderChoice::kPath, "C:\\", "C:\\"},
      {FolderChoice::kNone, "ignored", ""},
      {FolderChoice::kNoPath, "ignored", ""},
  };
  for (const Case& c : cases) {
    std::string title;
    UINT flags = 0;
    FolderBrowserHook previous =
        SetFolderBrowserHook([&](const BROWSEINFOA& info, std::string* path) {
          title = info.lpszTitle;
          flags = info.ulFlags;
          *path = c.path;
          return c.answer;
        });
    BROWSEINFOA info = {};
    info.lpszTitle = "Choose";
    info.ulFlags = BIF_BROWSEINCLUDEFILES | BIF_STATUSTEXT;
    // "stale" shows that an answer without a path empties the string instead of leaving it, and
    // the hook's "ignored" shows that a path given along with such an answer is dropped.
    std::string path = "stale";
    EXPECT_EQ(BrowseForFolderPath(&info, &path), c.answer);
    EXPECT_EQ(path, c.expected);
    EXPECT_EQ(title, "Choose");
    // BIF_BROWSEINCLUDEFILES is 0x4000 and BIF_STATUSTEXT is 0x0004.
    EXPECT_EQ(flags, static_cast<UINT>(0x4004));
    // The hook refers to the title and flags of this pass, so it has to be replaced before they go
    // out of scope.
    SetFolderBrowserHook(std::move(previous));
  }
}

TEST(SystemCallSeamTest, HooksAnswerAndTheRealCallsComeBack) {
  SystemCallHooks hooks;
  hooks.getVersionEx = [](OSVERSIONINFOA* info) {
    info->dwPlatformId = VER_PLATFORM_WIN32_WINDOWS;
    return TRUE;
  };
  hooks.openProcessToken = [](HANDLE, DWORD, HANDLE*) {
    ::SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  };
  SystemCallHooks previous = SetSystemCallHooks(hooks);
  OSVERSIONINFOA info = {};
  info.dwOSVersionInfoSize = sizeof(info);
  EXPECT_TRUE(SysGetVersionExA(&info));
  EXPECT_EQ(info.dwPlatformId, static_cast<DWORD>(VER_PLATFORM_WIN32_WINDOWS));
  HANDLE token = nullptr;
  EXPECT_FALSE(SysOpenProcessToken(::GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES, &token));
  // Read straight after the call, since a later system call may overwrite the error; the wrapper
  // must not disturb it either.
  EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  // A call without a hook is the real one.
  LUID luid = {};
  EXPECT_TRUE(SysLookupPrivilegeValueA(nullptr, "SeDebugPrivilege", &luid));

  SetSystemCallHooks(previous);
  // Clears the platform id left by the hook, so the check below cannot rest on the old answer. The
  // real call needs the size field set again.
  info = {};
  info.dwOSVersionInfoSize = sizeof(info);
  EXPECT_TRUE(SysGetVersionExA(&info));
  EXPECT_EQ(info.dwPlatformId, static_cast<DWORD>(VER_PLATFORM_WIN32_NT));
  ASSERT_TRUE(SysOpenProcessToken(::GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES, &token));
  ::CloseHandle(token);
}

TEST(RuntimeClassTest, ControlsAreCreatableByName) {
  struct Case {
    const char* name;
    const CRuntimeClass* cls;
  };
  const Case cases[] = {
      {"CEdit", RUNTIME_CLASS(CEdit)},
      {"CButton", RUNTIME_CLASS(CButton)},
      {"CAnimateCtrl", RUNTIME_CLASS(CAnimateCtrl)},
      {"CListCtrl", RUNTIME_CLASS(CListCtrl)},
      {"CHeaderCtrl", RUNTIME_CLASS(CHeaderCtrl)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CRuntimeClass::FromName(c.name), c.cls) << c.name;
    CObject* object = CRuntimeClass::CreateObject(c.name);
    ASSERT_NE(object, nullptr) << c.name;
    EXPECT_EQ(object->GetRuntimeClass(), c.cls) << c.name;
    EXPECT_TRUE(object->IsKindOf(RUNTIME_CLASS(CWnd))) << c.name;
    // CreateObject hands over a new object, so the caller deletes it.
    delete object;
  }
  EXPECT_EQ(CRuntimeClass::FromName("CNoSuchClass"), nullptr);
  // Dynamic only: named, but not creatable.
  EXPECT_EQ(RUNTIME_CLASS(CWnd)->CreateObject(), nullptr);
  EXPECT_TRUE(RUNTIME_CLASS(CEdit)->IsDerivedFrom(RUNTIME_CLASS(CObject)));
  // Sharing the base CWnd does not make one control derive from another.
  EXPECT_FALSE(RUNTIME_CLASS(CEdit)->IsDerivedFrom(RUNTIME_CLASS(CButton)));
}

}  // namespace
