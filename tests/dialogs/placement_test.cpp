// Where each dialog of the program opens: centred on the window that owns it (the main window,
// or the settings dialog for the password prompt), never at the screen's corner.
#include <cstdlib>
#include <functional>
#include <string>

#include <windows.h>

#include "gtest/gtest.h"

#include "dialog_test_util.h"
#include "res/resource.h"
#include "ui/dialogs/about_dlg.h"
#include "admin_secret/admin_secret.h"
#include "ui/dialogs/password_dlg.h"
#include "ui/dialogs/record_edit_dlg.h"
#include "ui/dialogs/settings_dlg.h"

namespace {

POINT Centre(HWND hwnd) {
  RECT r;
  ::GetWindowRect(hwnd, &r);
  // These are screen coordinates, so the centres of two windows can be compared. The halves are
  // whole numbers: edges 180 and 880 give 530.
  return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

void ExpectCentredOnOwner(HWND dialog, const char* name) {
  HWND owner = ::GetWindow(dialog, GW_OWNER);
  // Without an owner there is no second centre to measure, so the function stops here; the calling
  // script goes on and still closes the dialog.
  ASSERT_NE(owner, nullptr) << name;
  POINT mine = Centre(dialog), theirs = Centre(owner);
  // One pixel is allowed because halving an odd difference in size cannot centre exactly.
  EXPECT_LE(std::abs(mine.x - theirs.x), 1) << name;
  EXPECT_LE(std::abs(mine.y - theirs.y), 1) << name;
  RECT r;
  ::GetWindowRect(dialog, &r);
  EXPECT_FALSE(r.left == 0 && r.top == 0) << name << " opened at the corner";
}

using PlacementTest = DialogTest;

TEST_F(PlacementTest, EveryDialogOpensCentredOnItsOwner) {
  m_owner.MoveWindow(180, 140, 700, 520);
  struct Case {
    const char* name;
    UINT templateId;
    std::function<INT_PTR()> run;
  } const cases[] = {
      {"city edit", IDD_CITY_EDIT, [] { return CCityEditDlg().DoModal(); }},
      {"favourite edit", IDD_FAVORITE_EDIT, [] { return CFavoriteEditDlg().DoModal(); }},
      {"settings", IDD_SETTINGS, [] { return CSettingsDlg().DoModal(); }},
      {"password", IDD_PASSWORD, [] { return CPasswordDlg().DoModal(); }},
      {"about", IDD_ABOUTBOX, [] { return CAboutDlg().DoModal(); }},
  };
  for (const Case& c : cases) {
    ScriptChecked(c.templateId, [&](CDialog& d) {
      EXPECT_EQ(::GetWindow(d.m_hWnd, GW_OWNER), m_owner.m_hWnd) << c.name;
      ExpectCentredOnOwner(d.m_hWnd, c.name);
      CloseDialog(d);
    });
    // DoModal blocks until the script has closed the dialog, and the close box ends it with
    // IDCANCEL.
    EXPECT_EQ(c.run(), IDCANCEL) << c.name;
  }
}

TEST_F(PlacementTest, ThePromptOpensCentredOnTheSettings) {
  m_owner.MoveWindow(60, 40, 900, 640);
  ClearSettings();
  RemoveAdminFile();
  // A usable record has to exist, or the click would show a message box instead of opening the
  // prompt. The password itself does not matter, since the prompt is cancelled.
  WriteAdminFile(MakeAdminRecord("x", kAdminSecretMinIterations));
  RunScripted<CSettingsDlg>(IDD_SETTINGS, [](CDialog& settings) {
    // Moved away from the main window's centre, so that the two centres differ.
    settings.SetWindowPos(nullptr, 300, 200, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    // Registered from inside the settings script, because it needs the settings window, and before
    // the click that opens the prompt.
    ScriptChecked(IDD_PASSWORD, [&](CDialog& prompt) {
      EXPECT_EQ(::GetWindow(prompt.m_hWnd, GW_OWNER), settings.m_hWnd);
      ExpectCentredOnOwner(prompt.m_hWnd, "password prompt");
      PressDialogButton(prompt, IDCANCEL);
    });
    PressDialogButton(settings, IDC_DECRYPT_PHONES);
    CloseDialog(settings);
  });
  // The fixture here is the plain DialogTest, so the test itself removes the record it wrote.
  RemoveAdminFile();
}

}  // namespace
