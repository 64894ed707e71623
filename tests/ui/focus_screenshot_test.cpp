// The keyboard focus as a person sees it: the main window, a record edit dialog and the password
// prompt, each with a button focused, saved beside the test program and checked in the pixels
// the screen shows.
#include <string>
#include <vector>

#include <windows.h>

#include <gtest/gtest.h>

#include "city_fixture.h"
#include "controls/theme.h"
#include "framework/dialog.h"
#include "framework/dialog_script.h"
#include "framework/msgbox.h"
#include "main_window_util.h"
#include "res/resource.h"
#include "ui/dialogs/password_dlg.h"

namespace {

const std::vector<CityRow>& Rows() {
  static const std::vector<CityRow> rows = {
      {"2345671", Cp1251("ИВАНОВ И.И."), Cp1251("ЛЕНИНА"), "12", "5"},
      {"251100", Cp1251("ПЕТРОВ П.П."), Cp1251("МИРА"), "1", "2"},
      {"772500", Cp1251("СИДОРОВ С.С."), Cp1251("САДОВАЯ"), "3", "4"},
  };
  return rows;
}

// Repaints the window, lets the screen settle, saves it and returns how many pixels of the
// focus frame's left and right columns, two pixels inside button `id`, are THEME_TEXT, against
// the pixels of those columns.
struct FrameCount {
  int lit = 0;
  int of = 0;
};

FrameCount ShotAndCountFocusFrame(HWND window, int id, const std::string& file) {
  ::RedrawWindow(window, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  Pump(window);
  ::Sleep(300);
  Pump(window);
  EXPECT_TRUE(SaveWindowBitmap(window, ExeFolder() + file));
  RECT rect;
  ::GetWindowRect(::GetDlgItem(window, id), &rect);
  HDC screen = ::GetDC(nullptr);
  FrameCount count;
  for (int x : {rect.left + 2, rect.right - 3}) {
    for (int y = rect.top + 2; y < rect.bottom - 2; ++y) {
      ++count.of;
      count.lit += ::GetPixel(screen, x, y) == THEME_TEXT ? 1 : 0;
    }
  }
  ::ReleaseDC(nullptr, screen);
  return count;
}

// Dotted: about every other pixel of each column.
void ExpectDotted(const FrameCount& count) {
  EXPECT_GE(count.lit, count.of / 2 - 2);
  EXPECT_LE(count.lit, count.of / 2 + 2);
}

class FocusScreenshotTest : public ::testing::Test {
 protected:
  void SetUp() override { StartWithTablesBesideExe(Rows(), {}); }
  void TearDown() override {
    ClearDialogScripts();
    PutCityTableBesideExe(nullptr);
    PutFavoritesTableBesideExe(nullptr);
  }
};

TEST_F(FocusScreenshotTest, TheFocusedButtonShowsItsFrameInEveryWindow) {
  CMessageBoxRecorder boxes;
  RunMainWindow([&](CDirectoryDlg& dlg) {
    // The main window with Search focused, after a search for a name.
    TypeSearchFields(dlg, {"", Cp1251("ов"), "", "", ""});
    Click(dlg, IDC_SEARCH);
    HWND search = ::GetDlgItem(dlg.m_hWnd, IDC_SEARCH);
    ::SetFocus(search);
    ExpectDotted(ShotAndCountFocusFrame(dlg.m_hWnd, IDC_SEARCH, "main_window_focus.bmp"));
    // Moving on with Tab takes the frame along.
    ::SetFocus(::GetDlgItem(dlg.m_hWnd, IDC_SETTINGS));
    EXPECT_EQ(ShotAndCountFocusFrame(dlg.m_hWnd, IDC_SEARCH, "main_window_settings.bmp").lit, 0);

    // The city record's dialog with Cancel focused.
    MarkRow(dlg.ViewOf(kCityView).List().m_hWnd, 1);
    ScriptDialog(IDD_CITY_EDIT, [&](CDialog& d) {
      ::SetFocus(::GetDlgItem(d.m_hWnd, IDCANCEL));
      ExpectDotted(ShotAndCountFocusFrame(d.m_hWnd, IDCANCEL, "edit_dialog_focus.bmp"));
      EXPECT_EQ(ShotAndCountFocusFrame(d.m_hWnd, IDOK, "edit_dialog_focus.bmp").lit, 0);
      PressDialogButton(d, IDCANCEL);
    });
    dlg.SendMessage(WM_COMMAND, ID_CITY_EDIT, 0);

    // The password prompt with OK focused.
    ScriptDialog(IDD_PASSWORD, [&](CDialog& d) {
      SetDialogField(d, IDC_PASSWORD, "secret");
      ::SetFocus(::GetDlgItem(d.m_hWnd, IDOK));
      ExpectDotted(ShotAndCountFocusFrame(d.m_hWnd, IDOK, "password_prompt_focus.bmp"));
      PressDialogButton(d, IDCANCEL);
    });
    CPasswordDlg prompt(&dlg);
    EXPECT_EQ(prompt.DoModal(), IDCANCEL);
    EXPECT_EQ(PendingDialogScripts(), 0u);
  });
  EXPECT_TRUE(boxes.Boxes().empty());
}

}  // namespace
