// The settings dialog on its real template: the two folders, read from and written to the
// registry as they are chosen, through the browser seam and through the shell's own browser;
// the dark theme. The four password-guarded buttons are in password_test.cpp.
#include <functional>
#include <string>
#include <vector>

#include <windows.h>
#include <shlobj.h>

#include "gtest/gtest.h"

#include "controls/editex.h"
#include "controls/hoverbutton.h"
#include "controls/theme.h"
#include "dialog_test_util.h"
#include "framework/app.h"
#include "framework/dialog_script.h"
#include "framework/msgbox.h"
#include "framework/shell.h"
#include "res/resource.h"
#include "ui/dialogs/settings_dlg.h"

namespace {

// Opens the settings dialog by script and compares what its two folder rows show with what the
// registry holds, before, during and after the dialog. The folder browser is either replaced by a
// hook that gives a fixed answer or left as the shell's own and operated from a timer. Both
// helpers work through their lifetime: they are created before the dialog runs and undo their
// setup when they go out of scope. The registry entries are shared by the tests, so the fixture
// clears them before and after each one.
const char kPhonesTitle[] =
    "\xC2\xFB\xE1\xE5\xF0\xE8\xF2\xE5 \xE1\xE0\xE7\xF3 \xF2\xE5\xEB\xE5\xF4\xEE\xED\xEE\xE2";
const char kFavoritesTitle[] =
    "\xC2\xFB\xE1\xE5\xF0\xE8\xF2\xE5 \xEF\xE5\xF0\xF1\xEE\xED\xE0\xEB\xFC\xED\xF3\xFE "
    "\xE1\xE0\xE7\xF3";
// "D:\Базы\Город"
const char kCyrillicFolder[] = "D:\\\xC1\xE0\xE7\xFB\\\xC3\xEE\xF0\xEE\xE4";

std::string FieldText(CDialog& d, int id) {
  std::string text;
  d.GetDlgItemText(id, text);
  return text;
}

// One of the two rows of the dialog.
struct Row {
  const char* name;
  int browseButton;
  int field;
  const char* entry;
  // The entry of the opposite row, filled in beforehand so a test can tell that browsing in this
  // row left it alone.
  const char* otherEntry;
  const char* title;
};
const Row kRows[] = {
    {"phones", IDC_BROWSE_PHONES, IDC_PHONES_FOLDER, "PhonesPath", "FavoritPath", kPhonesTitle},
    {"favourites", IDC_BROWSE_FAVORITES, IDC_FAVORITES_FOLDER, "FavoritPath", "PhonesPath",
     kFavoritesTitle},
};

// The browser seam answering with a fixed choice, keeping what it was asked.
class CBrowserAnswer {
 public:
  // Installs the hook and keeps the one it replaces. The path is handed back whatever the choice
  // is, so a dialog that ignored a cancelled choice would show it.
  CBrowserAnswer(FolderChoice choice, std::string path)
      : m_previous(
            SetFolderBrowserHook([this, choice, path](const BROWSEINFOA& info, std::string* out) {
              // This copies the structure but not what its pointers refer to. After the call they
              // are fit for comparing with null, not for reading, which is why the title is saved
              // as a string of its own.
              m_asked.push_back(info);
              m_titles.push_back(info.lpszTitle ? info.lpszTitle : "");
              *out = path;
              return choice;
            })) {}
  ~CBrowserAnswer() { SetFolderBrowserHook(m_previous); }
  // The installed hook captures this, so a copy would leave the hook pointing at the first object
  // while both destructors restored the previous one.
  CBrowserAnswer(const CBrowserAnswer&) = delete;
  CBrowserAnswer& operator=(const CBrowserAnswer&) = delete;

  std::vector<BROWSEINFOA> m_asked;
  std::vector<std::string> m_titles;

 private:
  // Declared after the two vectors on purpose: initialising it installs the hook, and by then the
  // vectors the hook fills already exist.
  FolderBrowserHook m_previous;
};

class SettingsDlgTest : public DialogTest {
 protected:
  void SetUp() override { ClearSettings(); }
  void TearDown() override {
    DialogTest::TearDown();
    ClearSettings();
    // Checked at the end of every test in this fixture, so a message sent to the main window at
    // any point in a test is caught.
    EXPECT_TRUE(m_owner.m_received.empty()) << "the settings sent the main window a message";
  }
  // Runs the dialog with the script; returns its result.
  INT_PTR Run(DialogScript script) {
    return RunScripted<CSettingsDlg>(IDD_SETTINGS, std::move(script));
  }
};

TEST_F(SettingsDlgTest, OpensEmptyWhenNothingIsStoredWithTheFocusOnTheFirstBrowseButton) {
  Run([](CDialog& d) {
    EXPECT_EQ(FieldText(d, IDC_PHONES_FOLDER), "");
    EXPECT_EQ(FieldText(d, IDC_FAVORITES_FOLDER), "");
    EXPECT_EQ(FieldText(d, IDC_PHONES_CAPTION),
              "\xCF\xF3\xF2\xFC \xEA \xF2\xE5\xEB\xE5\xF4\xEE\xED\xED\xEE\xE9 \xE1\xE0\xE7\xE5:");
    EXPECT_EQ(FieldText(d, IDC_FAVORITES_CAPTION),
              "\xCF\xF3\xF2\xFC \xEA \xEF\xE5\xF0\xF1\xEE\xED\xE0\xEB\xFC\xED\xFB\xEC "
              "\xE7\xE0\xEF\xE8\xF1\xFF\xEC:");
    EXPECT_EQ(::GetDlgCtrlID(::GetFocus()), IDC_BROWSE_PHONES);
    EXPECT_EQ(::GetWindow(d.m_hWnd, GW_OWNER), AfxGetMainWnd()->m_hWnd);
    PressKey(d, VK_ESCAPE);
  });
  std::string value;
  // Opening the dialog and leaving it with Escape must not create the entries, not even as empty
  // strings.
  EXPECT_FALSE(ReadSetting("PhonesPath", &value));
  EXPECT_FALSE(ReadSetting("FavoritPath", &value));
}

TEST_F(SettingsDlgTest, ShowsTheStoredFoldersAsTheyAre) {
  WriteSetting("PhonesPath", kCyrillicFolder);
  // The spaces at both ends and the network form of the path must appear unchanged, which shows
  // that the dialog neither trims nor normalises what it reads.
  WriteSetting("FavoritPath", " \\\\server\\share\\x ");
  Run([](CDialog& d) {
    EXPECT_EQ(FieldText(d, IDC_PHONES_FOLDER), kCyrillicFolder);
    EXPECT_EQ(FieldText(d, IDC_FAVORITES_FOLDER), " \\\\server\\share\\x ");
    CloseDialog(d);
  });
}

// A chosen folder is in the registry before the dialog closes, and stays there however it is
// closed; the other row is not touched.
TEST_F(SettingsDlgTest, WritesAChosenFolderAtOnceAndKeepsItAfterClosing) {
  struct Close {
    const char* name;
    std::function<void(CDialog&)> close;
    // What DoModal must return for this way of closing. The folder stays stored in all three
    // cases, including those that return IDCANCEL.
    INT_PTR result;
  } closes[] = {
      {"Escape", [](CDialog& d) { PressKey(d, VK_ESCAPE); }, IDCANCEL},
      {"close box", [](CDialog& d) { CloseDialog(d); }, IDCANCEL},
      {"Enter",
       [](CDialog& d) {
         ::SetFocus(d.GetDlgItem(IDC_PHONES_FOLDER)->m_hWnd);
         // The focus is moved to the folder field first. A focused push button takes Enter as its
         // own click, so with the focus on the browse button this key would browse again instead
         // of closing the dialog with IDOK.
         PressKey(d, VK_RETURN);
       },
       IDOK},
  };
  for (const Row& row : kRows) {
    for (const Close& close : closes) {
      // Cleared for each of the six rounds; otherwise the folder stored by the previous one would
      // satisfy the checks even if nothing were written now.
      ClearSettings();
      WriteSetting(row.otherEntry, "C:\\other");
      CBrowserAnswer answer(FolderChoice::kPath, kCyrillicFolder);
      INT_PTR result = Run([&](CDialog& d) {
        PressDialogButton(d, row.browseButton);
        std::string stored;
        // Read while the dialog is still open, which is what proves that the write does not wait
        // for it to close.
        EXPECT_TRUE(ReadSetting(row.entry, &stored)) << row.name;
        EXPECT_EQ(stored, kCyrillicFolder) << row.name;
        EXPECT_EQ(FieldText(d, row.field), kCyrillicFolder) << row.name;
        ASSERT_TRUE(::IsWindow(d.m_hWnd));
        close.close(d);
      });
      EXPECT_EQ(result, close.result) << row.name << ", " << close.name;
      ASSERT_FALSE(::IsWindow(::FindWindowA(nullptr, "Settings"))) << close.name;
      std::string stored, other;
      EXPECT_TRUE(ReadSetting(row.entry, &stored)) << row.name << ", " << close.name;
      EXPECT_EQ(stored, kCyrillicFolder) << row.name << ", " << close.name;
      EXPECT_TRUE(ReadSetting(row.otherEntry, &other));
      EXPECT_EQ(other, "C:\\other") << row.name << ", " << close.name;

      ASSERT_EQ(answer.m_asked.size(), 1u);
      const BROWSEINFOA& info = answer.m_asked[0];
      EXPECT_EQ(answer.m_titles[0], row.title) << row.name;
      EXPECT_EQ(info.ulFlags, static_cast<UINT>(BIF_BROWSEINCLUDEFILES | BIF_STATUSTEXT));
      // The same flags as a number, 0x4000 for including files plus 0x4 for the status text, so
      // the value is pinned apart from the header's names.
      EXPECT_EQ(info.ulFlags, 0x4004u);
      EXPECT_EQ(info.pidlRoot, nullptr);
      // The display name buffer and the callback are only tested for presence; the buffer need not
      // exist any longer at this point.
      EXPECT_NE(info.pszDisplayName, nullptr);
      EXPECT_NE(info.lpfn, nullptr);
      EXPECT_EQ(info.lParam, 0);
      EXPECT_NE(info.hwndOwner, nullptr);
    }
  }
}

TEST_F(SettingsDlgTest, ACancelledBrowseOrAnItemWithoutAPathChangesNothing) {
  WriteSetting("PhonesPath", "C:\\before");
  WriteSetting("FavoritPath", "C:\\before too");
  struct Case {
    // kNone is a cancelled browser and must stay silent; kNoPath is a chosen item that has no path
    // and must bring up one message box.
    FolderChoice choice;
    size_t boxes;
  } cases[] = {{FolderChoice::kNone, 0}, {FolderChoice::kNoPath, 1}};
  for (const Case& c : cases) {
    for (const Row& row : kRows) {
      CMessageBoxRecorder boxes;
      CBrowserAnswer answer(c.choice, "C:\\never");
      HWND dialog = nullptr;
      Run([&](CDialog& d) {
        // Kept because the owner of the box is compared after the dialog has closed. The handle
        // serves as a value there and is not used to reach the window.
        dialog = d.m_hWnd;
        PressDialogButton(d, row.browseButton);
        EXPECT_NE(FieldText(d, row.field), "C:\\never");
        PressKey(d, VK_ESCAPE);
      });
      ASSERT_EQ(boxes.Boxes().size(), c.boxes) << row.name;
      if (c.boxes) {
        EXPECT_EQ(boxes.Boxes()[0].text, "Can't get path of the object");
        EXPECT_EQ(boxes.Boxes()[0].caption, "Info");
        EXPECT_EQ(boxes.Boxes()[0].type, static_cast<UINT>(MB_OK | MB_ICONEXCLAMATION));
        EXPECT_EQ(boxes.Boxes()[0].owner, dialog);
      }
      std::string phones, favorites;
      ASSERT_TRUE(ReadSetting("PhonesPath", &phones));
      ASSERT_TRUE(ReadSetting("FavoritPath", &favorites));
      EXPECT_EQ(phones, "C:\\before");
      EXPECT_EQ(favorites, "C:\\before too");
    }
  }
}

TEST_F(SettingsDlgTest, TheFolderFieldsRefuseTypedInput) {
  WriteSetting("PhonesPath", "C:\\kept");
  Run([](CDialog& d) {
    for (int id : {IDC_PHONES_FOLDER, IDC_FAVORITES_FOLDER}) {
      HWND field = d.GetDlgItem(id)->m_hWnd;
      EXPECT_TRUE(::GetWindowLongA(field, GWL_STYLE) & ES_READONLY);
      // The stored "C:\kept" for the first field and an empty string for the second, so both a
      // filled and an empty field are tried.
      std::string before = FieldText(d, id);
      ::SetFocus(field);
      ::SendMessageA(field, EM_SETSEL, 0, -1);
      // The whole text is selected beforehand, so a single character, backspace, paste or cut that
      // got through would replace or remove all of it and show up in the comparison.
      for (char c : std::string("typed")) ::SendMessageA(field, WM_CHAR, c, 1);
      ::SendMessageA(field, WM_CHAR, VK_BACK, 1);
      ::SendMessageA(field, WM_PASTE, 0, 0);
      ::SendMessageA(field, WM_CUT, 0, 0);
      EXPECT_EQ(FieldText(d, id), before) << id;
    }
    PressDialogButton(d, IDOK);
  });
  std::string stored;
  ASSERT_TRUE(ReadSetting("PhonesPath", &stored));
  EXPECT_EQ(stored, "C:\\kept");
  // Pressing OK must not store the empty second field either: the entry is still missing, not
  // blank.
  EXPECT_FALSE(ReadSetting("FavoritPath", &stored));
}

// The shell's own browser under the dialog: a drive root keeps its backslash, a file gives its
// full path, and the status line follows the selection.
class ShellBrowser {
 public:
  // While the next browser is open: selects `path`, records its status text and presses OK.
  explicit ShellBrowser(std::string path) : m_path(std::move(path)) {
    // The timer procedure receives no pointer of ours, so it finds the object through this static.
    // Only one ShellBrowser may therefore be alive at a time.
    s_current = this;
    // A timer without a window calls OnTimer when the thread's messages are dispatched. The
    // browser's own modal loop does that, so the code gets to run while the button press in the
    // script is still waiting for the browser to close.
    m_timer = ::SetTimer(nullptr, 0, 50, &ShellBrowser::OnTimer);
  }
  ~ShellBrowser() {
    ::KillTimer(nullptr, m_timer);
    s_current = nullptr;
  }
  ShellBrowser(const ShellBrowser&) = delete;
  ShellBrowser& operator=(const ShellBrowser&) = delete;

  bool m_seen = false;
  // The texts of the browser's child windows in the order they are enumerated. The status line is
  // not singled out; the test searches the list for the path.
  std::vector<std::string> m_texts;

 private:
  static BOOL CALLBACK CollectText(HWND child, LPARAM self) {
    char text[MAX_PATH] = {};
    ::GetWindowTextA(child, text, MAX_PATH);
    reinterpret_cast<ShellBrowser*>(self)->m_texts.push_back(text);
    // TRUE carries on to the next child window; FALSE would end the enumeration.
    return TRUE;
  }
  static BOOL CALLBACK FindBrowser(HWND hwnd, LPARAM found) {
    char cls[32] = {};
    ::GetClassNameA(hwnd, cls, sizeof cls);
    // Owned by the settings dialog, which is the one window with the whole-table buttons.
    HWND owner = ::GetWindow(hwnd, GW_OWNER);
    // Class name and visibility alone would also match the settings dialog itself. Requiring an
    // owner that has the encrypt button leaves the windows opened on top of it.
    if (std::string(cls) == "#32770" && ::IsWindowVisible(hwnd) && owner &&
        ::GetDlgItem(owner, IDC_ENCRYPT_FAVORITES)) {
      *reinterpret_cast<HWND*>(found) = hwnd;
      // Stops at the first match, so found keeps that window.
      return FALSE;
    }
    return TRUE;
  }
  static void CALLBACK OnTimer(HWND, UINT, UINT_PTR, DWORD) {
    ShellBrowser* self = s_current;
    // The timer goes on ticking after the browser has been handled; later ticks end here.
    if (!self || self->m_seen) return;
    HWND browser = nullptr;
    ::EnumThreadWindows(::GetCurrentThreadId(), FindBrowser, reinterpret_cast<LPARAM>(&browser));
    // The browser is not up yet, so the next tick, about 50 ms later, looks again.
    if (!browser) return;
    // Set before the messages go out, so a tick that arrives while they are handled does nothing.
    // The selection is sent and thus complete before the texts are collected, whereas OK is posted
    // so that this procedure can return before the browser closes.
    self->m_seen = true;
    ::SendMessageA(browser, BFFM_SETSELECTIONA, TRUE,
                   reinterpret_cast<LPARAM>(self->m_path.c_str()));
    ::EnumChildWindows(browser, CollectText, reinterpret_cast<LPARAM>(self));
    ::PostMessageA(browser, WM_COMMAND, IDOK, 0);
  }

  std::string m_path;
  UINT_PTR m_timer;
  static ShellBrowser* s_current;
};
ShellBrowser* ShellBrowser::s_current = nullptr;

TEST_F(SettingsDlgTest, TheShellBrowserGivesDriveRootsWithTheirBackslashAndFilesInFull) {
  char windows[MAX_PATH];
  ::GetWindowsDirectoryA(windows, MAX_PATH);
  const std::string file = std::string(windows) + "\\win.ini";
  // The test relies on this file being present. If it is missing, the test stops here rather than
  // blaming the browser.
  ASSERT_NE(::GetFileAttributesA(file.c_str()), INVALID_FILE_ATTRIBUTES);
  for (const std::string& path : {std::string("C:\\"), file}) {
    // Created before the dialog runs, so the timer is already ticking when the button opens the
    // browser. Its scope ends with the round, and the next path gets a new one.
    ShellBrowser browser(path);
    Run([](CDialog& d) {
      PressDialogButton(d, IDC_BROWSE_PHONES);
      PressKey(d, VK_ESCAPE);
    });
    ASSERT_TRUE(browser.m_seen) << "no shell browser for " << path;
    std::string stored;
    ASSERT_TRUE(ReadSetting("PhonesPath", &stored)) << path;
    // Letter case is ignored because the shell may spell a path differently from the way it was
    // asked for.
    EXPECT_EQ(::lstrcmpiA(stored.c_str(), path.c_str()), 0) << stored << " for " << path;
    EXPECT_EQ(stored.back(), path.back());
    bool statusShowsPath = false;
    for (const std::string& text : browser.m_texts) {
      statusShowsPath = statusShowsPath || ::lstrcmpiA(text.c_str(), path.c_str()) == 0;
    }
    EXPECT_TRUE(statusShowsPath) << "the status line does not show " << path;
  }
}

TEST_F(SettingsDlgTest, WearsTheDarkTheme) {
  WriteSetting("PhonesPath", kCyrillicFolder);
  Run([](CDialog& d) {
    for (int id :
         {IDC_PHONES_FOLDER, IDC_FAVORITES_FOLDER, IDC_PHONES_CAPTION, IDC_FAVORITES_CAPTION}) {
      HWND h = d.GetDlgItem(id)->m_hWnd;
      // Returns only an object already attached to the handle and null otherwise, so a plain
      // control that the dialog had not subclassed would fail here.
      CWnd* object = CWnd::FromHandlePermanent(h);
      ASSERT_TRUE(object && object->IsKindOf(RUNTIME_CLASS(CEditEx))) << id;
      // A read-only edit control asks its parent for colours with WM_CTLCOLORSTATIC, so the fields
      // and the captions are checked with the same message.
      ExpectDarkAnswer(d.m_hWnd, WM_CTLCOLORSTATIC, h);
    }
    EXPECT_EQ(AskColour(d.m_hWnd, WM_CTLCOLORDLG, d.m_hWnd).brushColour, THEME_BACK);
    for (int id : {IDC_BROWSE_PHONES, IDC_BROWSE_FAVORITES, IDC_DECRYPT_PHONES, IDC_ENCRYPT_PHONES,
                   IDC_DECRYPT_FAVORITES, IDC_ENCRYPT_FAVORITES}) {
      CWnd* object = CWnd::FromHandlePermanent(d.GetDlgItem(id)->m_hWnd);
      ASSERT_TRUE(object && object->IsKindOf(RUNTIME_CLASS(CHoverButton))) << id;
      // The cast relies on the class check just above, which leaves the script when it fails.
      EXPECT_EQ(static_cast<CHoverButton*>(object)->GetStateColor(CHoverButton::TextNormal),
                THEME_TEXT);
    }
    // The colour answers show what the controls are told to use; the captured pixels show what is
    // really painted. The counts are low thresholds, so they don't depend on the exact shapes of
    // the letters.
    Pixels pixels = CaptureClient(d.m_hWnd);
    EXPECT_EQ(pixels.At(2, 2), THEME_BACK);
    EXPECT_GT(pixels.Count(THEME_TEXT), 20u);
    for (int id : {IDC_PHONES_CAPTION, IDC_FAVORITES_CAPTION, IDC_PHONES_FOLDER}) {
      Pixels text = CaptureClient(d.GetDlgItem(id)->m_hWnd);
      EXPECT_GT(text.Count(THEME_TEXT), 5u) << id;
      // Not one pixel may have the system's grey for disabled text, which would mean that a
      // control drew its text as disabled instead of in the theme's colour.
      EXPECT_EQ(text.Count(::GetSysColor(COLOR_GRAYTEXT)), 0u) << id;
    }
    SaveScreenshot(d.m_hWnd, "settings");
    CloseDialog(d);
  });
}

}  // namespace
