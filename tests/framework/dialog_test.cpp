// Dialogs and data exchange: members go to the controls at initialisation and come back on OK;
// an over-long text is refused with the standard message, the dialog stays open with the focus
// on the field; Cancel transfers nothing; a dialog without a parent is owned by the active one.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/app.h"
#include "framework/dialog.h"
#include "framework/dialog_script.h"
#include "framework/edit.h"
#include "framework/msgbox.h"
#include "test_ids.h"

namespace {

constexpr int kNoteLimit = 5;
// cp1251 "Введите не более 5 символов."
const std::string kTooLong =
    "\xC2\xE2\xE5\xE4\xE8\xF2\xE5 \xED\xE5 \xE1\xEE\xEB\xE5\xE5 5 "
    "\xF1\xE8\xEC\xE2\xEE\xEB\xEE\xE2.";
// cp1251 "Улица Ленина"
const std::string kCyrillic = "\xD3\xEB\xE8\xF6\xE0 \xCB\xE5\xED\xE8\xED\xE0";

class CExchangeDialog : public CDialog {
 public:
  CExchangeDialog() : CDialog(IDD_EXCHANGE) {}
  std::string m_strName;
  std::string m_strNote;
  CEdit m_editName;

 protected:
  void DoDataExchange(CDataExchange* pDX) override {
    DDX_Control(pDX, IDC_NAME, m_editName);
    DDX_Text(pDX, IDC_NAME, m_strName);
    DDX_Text(pDX, IDC_NOTE, m_strNote);
    DDV_MaxChars(pDX, m_strNote, kNoteLimit);
  }
};

std::string ItemText(CDialog& d, int id) {
  std::string text;
  d.GetDlgItemText(id, text);
  return text;
}

class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override { ClearDialogScripts(); }
  void TearDown() override { ClearDialogScripts(); }
};

TEST_F(DialogTest, ExchangeRoundTripWithARefusedOverLongText) {
  CMessageBoxRecorder boxes;
  CExchangeDialog dialog;
  dialog.m_strName = kCyrillic;
  dialog.m_strNote = "abc";

  struct Seen {
    std::string name, note;
    UINT limit = 0;
    bool openAfterRefusal = false;
    HWND focusAfterRefusal = nullptr;
    HWND noteField = nullptr;
    DWORD selectionAfterRefusal = 0;
    bool controlAttached = false;
  } seen;

  ScriptDialog(IDD_EXCHANGE, [&seen, &boxes](CDialog& d) {
    auto& dlg = static_cast<CExchangeDialog&>(d);
    seen.name = ItemText(d, IDC_NAME);
    seen.note = ItemText(d, IDC_NOTE);
    seen.limit = static_cast<UINT>(d.SendDlgItemMessage(IDC_NOTE, EM_GETLIMITTEXT));
    seen.controlAttached = dlg.m_editName.m_hWnd == ::GetDlgItem(d.m_hWnd, IDC_NAME) &&
                           CWnd::FromHandlePermanent(dlg.m_editName.m_hWnd) == &dlg.m_editName;

    // A text set past the typing limit (as a paste or a program would) is refused on OK.
    SetDialogField(d, IDC_NAME, "changed");
    SetDialogField(d, IDC_NOTE, "123456");
    PressOk()(d);
    seen.openAfterRefusal = ::IsWindow(d.m_hWnd) && boxes.Boxes().size() == 1;
    seen.focusAfterRefusal = ::GetFocus();
    seen.noteField = ::GetDlgItem(d.m_hWnd, IDC_NOTE);
    seen.selectionAfterRefusal = static_cast<DWORD>(d.SendDlgItemMessage(IDC_NOTE, EM_GETSEL));

    SetDialogField(d, IDC_NOTE, "12345");
    PressOk()(d);
  });
  ASSERT_EQ(dialog.DoModal(), IDOK);

  EXPECT_EQ(seen.name, kCyrillic);
  EXPECT_EQ(seen.note, "abc");
  EXPECT_EQ(seen.limit, static_cast<UINT>(kNoteLimit));
  EXPECT_TRUE(seen.controlAttached);
  EXPECT_TRUE(seen.openAfterRefusal);
  EXPECT_EQ(seen.focusAfterRefusal, seen.noteField);
  EXPECT_EQ(seen.selectionAfterRefusal, static_cast<DWORD>(MAKELONG(0, 6)));

  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].text, kTooLong);
  EXPECT_EQ(boxes.Boxes()[0].type, static_cast<UINT>(MB_OK | MB_ICONEXCLAMATION));
  EXPECT_EQ(boxes.Boxes()[0].caption, AfxGetAppName());

  EXPECT_EQ(dialog.m_strName, "changed");
  EXPECT_EQ(dialog.m_strNote, "12345");
  // The window is gone and so is the control's link to it.
  EXPECT_EQ(dialog.m_hWnd, nullptr);
  EXPECT_EQ(dialog.m_editName.m_hWnd, nullptr);
}

TEST_F(DialogTest, EveryWayOutButOkTransfersNothing) {
  struct Way {
    const char* name;
    DialogScript script;
  };
  const Way ways[] = {
      {"Cancel button", PressCancel()},
      {"close box", CloseDialogScript()},
      {"Escape",
       [](CDialog& d) {
         HWND field = ::GetDlgItem(d.m_hWnd, IDC_NAME);
         ::SetFocus(field);
         MSG msg = {field, WM_KEYDOWN, VK_ESCAPE, 0, 0, {0, 0}};
         ::IsDialogMessageA(d.m_hWnd, &msg);
       }},
  };
  for (const Way& way : ways) {
    CExchangeDialog dialog;
    dialog.m_strName = "kept";
    ScriptDialog(IDD_EXCHANGE, [&way](CDialog& d) {
      SetDialogField(d, IDC_NAME, "typed");
      way.script(d);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL) << way.name;
    EXPECT_EQ(dialog.m_strName, "kept") << way.name;
  }
}

TEST_F(DialogTest, UpdateDataGoesBothWays) {
  CExchangeDialog dialog;
  ScriptDialog(IDD_EXCHANGE, [](CDialog& d) {
    auto& dlg = static_cast<CExchangeDialog&>(d);
    dlg.m_strName = "to the control";
    EXPECT_TRUE(dlg.UpdateData(FALSE));
    EXPECT_EQ(ItemText(d, IDC_NAME), "to the control");
    SetDialogField(d, IDC_NAME, "from the control");
    EXPECT_TRUE(dlg.UpdateData(TRUE));
    EXPECT_EQ(dlg.m_strName, "from the control");
    dlg.EndDialog(77);
  });
  EXPECT_EQ(dialog.DoModal(), 77);
}

TEST_F(DialogTest, ADialogWithoutParentIsOwnedByTheActiveOne) {
  HWND outer = nullptr;
  HWND innerOwner = nullptr;
  ScriptDialog(IDD_EXCHANGE, [&](CDialog& d) {
    outer = d.m_hWnd;
    ScriptDialog(IDD_PLAIN, [&](CDialog& inner) {
      innerOwner = ::GetWindow(inner.m_hWnd, GW_OWNER);
      // The owner is disabled while the inner dialog runs.
      EXPECT_FALSE(::IsWindowEnabled(outer));
      CloseDialog(inner);
    });
    CDialog inner(IDD_PLAIN);
    EXPECT_EQ(inner.DoModal(), IDCANCEL);
    EXPECT_TRUE(::IsWindowEnabled(outer));
    PressCancel()(d);
  });
  CExchangeDialog dialog;
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_NE(outer, nullptr);
  EXPECT_EQ(innerOwner, outer);
}

// Ends the box captioned kBoxCaption from inside its own modal loop, as a click on OK would.
constexpr char kBoxCaption[] = "box of a disabled window";
void CALLBACK PressOkOnTheBox(HWND, UINT, UINT_PTR timer, DWORD) {
  if (HWND box = ::FindWindowA("#32770", kBoxCaption)) {
    ::KillTimer(nullptr, timer);
    ::PostMessageA(box, WM_COMMAND, IDOK, 0);
  }
}

// A box asked of a window that its modal dialog has disabled goes to that dialog, and the
// window is still disabled when the box has closed (owned by the window itself, the box enabled
// it again on closing, leaving it usable under its dialog); an enabled window keeps its box.
TEST_F(DialogTest, ABoxOfAWindowDisabledByItsDialogGoesToTheDialog) {
  HWND outer = nullptr;
  HWND inner = nullptr;
  HWND recordedOwner = nullptr;
  bool enabledAfterRealBox = true;
  ScriptDialog(IDD_EXCHANGE, [&](CDialog& d) {
    outer = d.m_hWnd;
    {
      CMessageBoxRecorder boxes;
      ShowMessageBox(outer, "enabled", "c", MB_OK);
      ASSERT_EQ(boxes.Boxes().size(), 1u);
      EXPECT_EQ(boxes.Boxes()[0].owner, outer);
    }
    ScriptDialog(IDD_PLAIN, [&](CDialog& dialog) {
      inner = dialog.m_hWnd;
      {
        CMessageBoxRecorder boxes;
        ShowMessageBox(outer, "disabled", "c", MB_OK);
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        recordedOwner = boxes.Boxes()[0].owner;
      }
      ::SetTimer(nullptr, 0, 20, PressOkOnTheBox);
      EXPECT_EQ(ShowMessageBox(outer, "real", kBoxCaption, MB_OK), IDOK);
      enabledAfterRealBox = ::IsWindowEnabled(outer) != FALSE;
      CloseDialog(dialog);
    });
    CDialog dialog(IDD_PLAIN);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    PressCancel()(d);
  });
  CExchangeDialog dialog;
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(recordedOwner, inner);
  EXPECT_FALSE(enabledAfterRealBox);
}

TEST_F(DialogTest, AMissingTemplateIsReportedAndGivesMinusOne) {
  CMessageBoxRecorder boxes;
  CDialog dialog(4242);
  EXPECT_EQ(dialog.DoModal(), -1);
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_NE(boxes.Boxes()[0].text.find("4242"), std::string::npos);
}

TEST_F(DialogTest, ModelessDialogRoutesAndEnds) {
  CExchangeDialog dialog;
  dialog.m_strName = "modeless";
  ASSERT_TRUE(dialog.Create(IDD_EXCHANGE));
  EXPECT_EQ(ItemText(dialog, IDC_NAME), "modeless");
  SetDialogField(dialog, IDC_NAME, "edited");
  PressOk()(dialog);
  EXPECT_EQ(dialog.GetResult(), IDOK);
  EXPECT_EQ(dialog.m_strName, "edited");
  EXPECT_EQ(dialog.m_hWnd, nullptr);
}

}  // namespace
