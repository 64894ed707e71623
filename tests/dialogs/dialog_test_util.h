// What the dialog tests share: the application object (the profile lives under
// HKCU\Software\MIRAD LTD\<this executable>), a stand-in for the main window that records the
// whole-table messages it receives, keys pressed the way the dialog manager sees them, the
// registry as it is, the record file beside this executable, and window pixels.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include <windows.h>

#include "gtest/gtest.h"

#include "framework/dialog.h"
#include "framework/dialog_script.h"
#include "framework/wnd.h"
#include "tests/framework/win_test_util.h"

// A visible top-level window, made the application's main window for its lifetime, that
// records every WM_USER+101..104 it receives.
class CRecordingOwner : public CWnd {
 public:
  struct Received {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    HWND openDialog;  // the thread's active window while the message was handled
  };

  CRecordingOwner();
  ~CRecordingOwner() override;

  std::vector<Received> m_received;

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

// ScriptDialog for tests: a script that returns with its dialog still shown (a failed ASSERT
// inside it, say) fails the test and ends the dialog with IDABORT, so that no test is left
// waiting in a modal loop.
void ScriptChecked(UINT templateId, DialogScript script);

// The base of the dialog tests: the main window stand-in lives as long as the test, and a
// script no dialog ran fails the test and is dropped rather than left for the next one.
class DialogTest : public ::testing::Test {
 protected:
  void TearDown() override;
  // Runs a `Dialog` modally with `script` for its template; returns its result.
  template <typename Dialog>
  static INT_PTR RunScripted(UINT templateId, DialogScript script) {
    Dialog dlg;
    ScriptChecked(templateId, std::move(script));
    return dlg.DoModal();
  }
  CRecordingOwner m_owner;
};

// Sends a key press (down and up) to the focused control through the dialog manager, as the
// modal loop would, then lets every message it caused be handled.
void PressKey(CDialog& dialog, UINT vk);
// Handles every message waiting on this thread, through the dialog manager of `dialog` when
// given.
void PumpMessages(HWND dialog = nullptr);

// The Windows-1251 bytes of a UTF-8 text, as the program holds its texts; a character that code
// page lacks fails the test.
std::string Cp1251(const std::string& utf8);

// SysOptions of this executable's profile: removed, read straight from the registry (false when
// absent), written.
void ClearSettings();
bool ReadSetting(const char* entry, std::string* value);
void WriteSetting(const char* entry, const std::string& value);

// The administrator record beside this executable.
std::string AdminFilePath();
void WriteAdminFile(const std::string& content);
void RemoveAdminFile();
// A record of `password` (cp1251) with a fresh salt, made by the deployment tool's own PBKDF2.
std::string MakeAdminRecord(const std::string& password, uint32_t iterations);
std::string ReadWholeFile(const std::string& path);
// The folder of this executable, with a trailing backslash.
std::string ExeFolder();

// Expects the dark answer: a THEME_BACK brush, THEME_TEXT on THEME_BACK.
void ExpectDarkAnswer(HWND dialog, UINT query, HWND control);

// The window's pixels as they are on the screen (client area).
struct Pixels {
  int width = 0;
  int height = 0;
  std::vector<COLORREF> data;  // row by row from the top
  COLORREF At(int x, int y) const { return data[static_cast<size_t>(y) * width + x]; }
  size_t Count(COLORREF color) const;
};
Pixels CaptureClient(HWND hwnd);
// Saves the window as it is on the screen (frame included) as a 24-bit BMP beside the executable,
// under screenshots\<name>.bmp; returns the path.
std::string SaveScreenshot(HWND hwnd, const std::string& name);
