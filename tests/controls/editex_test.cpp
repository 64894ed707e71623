/*
 * Checks the colours, brushes and painting of CEditEx and CExAnimate inside a real dialog. The
 * fixture opens and activates a CTestDialog, and a test attaches control objects to the template's
 * controls. Results are then read in three ways: from the getters, from the answers to colour
 * queries that go through the dialog, and from pixels captured off the screen. The brush tests
 * lean on GDI itself to tell whether a replaced brush is really gone.
 */
#include "controls/editex.h"

#include <memory>

#include <windows.h>

#include <gtest/gtest.h>

#include "controls/exanimate.h"
#include "controls/theme.h"
#include "controls_test_ids.h"
#include "controls_test_util.h"
#include "resource.h"
#include "tests/framework/win_test_util.h"

using namespace ctltest;

namespace {

// The colour of a solid brush; CLR_INVALID when the handle is not a live solid brush.
COLORREF SolidBrushColour(HBRUSH brush) {
  LOGBRUSH info{};
  // GetObjectType returns 0 for a deleted handle, so a dead brush is told apart here before its
  // data is read.
  if (::GetObjectType(brush) != OBJ_BRUSH) return CLR_INVALID;
  if (::GetObjectA(brush, sizeof(info), &info) != sizeof(info)) return CLR_INVALID;
  return info.lbStyle == BS_SOLID ? info.lbColor : CLR_INVALID;
}

// Reliable only while the handle value has not been given to a new object; callers therefore leave
// out an old handle that equals the current one.
bool IsDeleted(HGDIOBJ object) { return ::GetObjectType(object) == 0; }

class ThemedDialogTest : public ::testing::Test {
 protected:
  // A failed ASSERT in SetUp keeps the test body from running against a missing or inactive
  // dialog.
  void SetUp() override {
    ASSERT_TRUE(dialog.Open());
    ASSERT_TRUE(Activate(dialog));
  }
  // gtest builds a new fixture for each test. The control objects are locals of the test body, so
  // they are destroyed before this dialog and its window.
  CTestDialog dialog{IDD_TEST_THEMED};
};

TEST_F(ThemedDialogTest, EditStartsInTheSystemColours) {
  CEditEx edit;
  EXPECT_EQ(edit.GetForeColor(), ::GetSysColor(COLOR_WINDOWTEXT));
  EXPECT_EQ(edit.GetBackColor(), ::GetSysColor(COLOR_WINDOW));
  EXPECT_EQ(SolidBrushColour(edit.GetBackBrush()), ::GetSysColor(COLOR_WINDOW));
}

TEST_F(ThemedDialogTest, SetBackColorTwiceLeavesOneBrushOfTheSecondColour) {
  CEditEx edit;
  ASSERT_EQ(AttachDarkEdit(&dialog, &edit, IDC_TEST_EDIT), 0);
  const HBRUSH first = edit.GetBackBrush();

  // The setter returns the colour it replaces, here the one that attaching put in place.
  EXPECT_EQ(edit.SetBackColor(RGB(50, 0, 0)), THEME_BACK);
  const HBRUSH second = edit.GetBackBrush();
  EXPECT_EQ(edit.SetBackColor(RGB(0, 60, 0)), RGB(50, 0, 0));
  const HBRUSH third = edit.GetBackBrush();

  EXPECT_EQ(SolidBrushColour(third), RGB(0, 60, 0));
  for (HBRUSH old : {first, second}) {
    // GDI may hand the value of a deleted brush to the next one created. An old handle equal to
    // the third then names a live brush and says nothing about the old one.
    if (old != third) {
      EXPECT_TRUE(IsDeleted(old));
    }
  }
  EXPECT_EQ(AskColour(dialog, WM_CTLCOLOREDIT, edit).brush, third);
}

TEST_F(ThemedDialogTest, SetForeAndBackColorRepaintWithErasing) {
  CEditEx edit;
  AttachDarkEdit(&dialog, &edit, IDC_TEST_EDIT);
  // Clears the update region first, so that whatever is found after the action was caused by it.
  // True only if the region's bounds are the entire client area; a partial repaint does not count.
  const auto repainted = [&edit](const std::function<void()>& action) {
    ::UpdateWindow(edit);
    ::ValidateRect(edit, nullptr);
    action();
    RECT update{}, client{};
    ::GetClientRect(edit, &client);
    return ::GetUpdateRect(edit, &update, FALSE) && ::EqualRect(&update, &client);
  };
  EXPECT_TRUE(repainted([&] { EXPECT_EQ(edit.SetForeColor(THEME_TEXT), THEME_TEXT); }))
      << "the same colour again still repaints";
  EXPECT_TRUE(repainted([&] { EXPECT_EQ(edit.SetForeColor(RGB(9, 9, 9)), THEME_TEXT); }));
  EXPECT_TRUE(repainted([&] { EXPECT_EQ(edit.SetBackColor(RGB(7, 7, 7)), THEME_BACK); }));
  EXPECT_EQ(edit.GetForeColor(), RGB(9, 9, 9));

  // Before the control has a window nothing is invalidated (not the whole screen either).
  CEditEx unattached;
  EXPECT_EQ(unattached.SetBackColor(THEME_BACK), ::GetSysColor(COLOR_WINDOW));
  EXPECT_EQ(unattached.SetForeColor(THEME_TEXT), ::GetSysColor(COLOR_WINDOWTEXT));
}

TEST_F(ThemedDialogTest, EditableReadOnlyAndDisabledEditsGetTheSameAnswer) {
  CEditEx editable, readOnly, disabled;
  AttachDarkEdit(&dialog, &editable, IDC_TEST_EDIT);
  AttachDarkEdit(&dialog, &readOnly, IDC_TEST_READONLY);
  AttachDarkEdit(&dialog, &disabled, IDC_TEST_DISABLED);
  for (CEditEx* edit : {&editable, &readOnly, &disabled}) edit->SetWindowText("Text");

  // The kinds of query the system itself sends when the edits paint.
  dialog.ctlColors.clear();
  // UpdateWindow sends WM_PAINT directly, so the resulting queries are all in dialog.ctlColors
  // when the loop ends.
  for (CEditEx* edit : {&editable, &readOnly, &disabled}) {
    edit->Invalidate();
    edit->UpdateWindow();
  }
  struct {
    CEditEx* edit;
    // Windows asks for read-only and disabled edits with the static kind, not the edit kind, so a
    // control that handled only CTLCOLOR_EDIT would lose its colours in those states.
    UINT kind;
  } const cases[] = {
      {&editable, CTLCOLOR_EDIT}, {&readOnly, CTLCOLOR_STATIC}, {&disabled, CTLCOLOR_STATIC}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.edit->GetDlgCtrlID());
    // Without this flag an edit that sent no query at all would pass, since the checks in the loop
    // would not run.
    bool seen = false;
    for (const CtlColorCall& call : dialog.ctlColors) {
      if (call.control != c.edit->GetSafeHwnd()) continue;
      seen = true;
      EXPECT_EQ(call.kind, c.kind);
      EXPECT_EQ(call.brush, c.edit->GetBackBrush());
      EXPECT_EQ(call.text, THEME_TEXT);
      EXPECT_EQ(call.back, THEME_BACK);
    }
    EXPECT_TRUE(seen);
  }

  // And every kind of query, asked directly, gets one and the same answer.
  for (UINT message : {WM_CTLCOLOREDIT, WM_CTLCOLORSTATIC, WM_CTLCOLORMSGBOX}) {
    for (CEditEx* edit : {&editable, &readOnly, &disabled}) {
      SCOPED_TRACE(::testing::Message() << message << " " << edit->GetDlgCtrlID());
      const ColourAnswer answer = AskColour(dialog, message, *edit);
      EXPECT_EQ(answer.brush, edit->GetBackBrush());
      EXPECT_EQ(SolidBrushColour(answer.brush), THEME_BACK);
      EXPECT_EQ(answer.text, THEME_TEXT);
      EXPECT_EQ(answer.back, THEME_BACK);
    }
  }
}

TEST_F(ThemedDialogTest, TypedCharactersReachTheEditUnchanged) {
  CEditEx edit;
  AttachDarkEdit(&dialog, &edit, IDC_TEST_EDIT);
  edit.SetFocus();
  // "Ab" and the Cyrillic capitals A and YA in code page 1251.
  const unsigned char typed[] = {'A', 'b', 0xC0, 0xDF};
  // Sent straight to the edit as character codes, so the keyboard layout of the machine plays no
  // part.
  for (unsigned char c : typed) edit.SendMessage(WM_CHAR, c, 1);
  EXPECT_EQ(edit.GetWindowText(), "Ab\xC0\xDF");
}

TEST_F(ThemedDialogTest, DarkEditPaintsLightOnDark) {
  CEditEx edit;
  AttachDarkEdit(&dialog, &edit, IDC_TEST_EDIT);
  edit.SetWindowText("WWWW");
  const Image image = CaptureWindow(edit);
  // Count matches exact colours, so smoothed glyph edges belong to neither total; the limits are
  // loose for that reason.
  EXPECT_GT(image.Count(THEME_BACK), image.width * image.height / 2);
  EXPECT_GT(image.Count(THEME_TEXT), 0);
}

TEST_F(ThemedDialogTest, BorderIsFlatInTheBackgroundColour) {
  CEditEx edit;
  AttachDarkEdit(&dialog, &edit, IDC_TEST_EDIT);
  CRect window, client;
  edit.GetWindowRect(&window);
  edit.GetClientRect(&client);
  // Brings the client rectangle into screen coordinates, the same as the window rectangle, so that
  // the difference of the left sides is the border width.
  edit.ClientToScreen(&client);
  const int border = client.left - window.left;
  ASSERT_EQ(border, 2) << "the template's edit has a client edge";

  const COLORREF outline = ::GetSysColor(COLOR_BTNSHADOW);
  for (COLORREF back : {THEME_BACK, RGB(0, 60, 0)}) {
    SCOPED_TRACE(back);
    // What the colour change itself repaints: no redraw is forced before the capture.
    edit.SetBackColor(back);
    // The condition never holds, so this simply pumps for about 150 ms and lets the repaint reach
    // the screen.
    PumpUntil([] { return false; }, 150);
    const Image image = CaptureScreen(window);
    const int w = image.width, h = image.height;
    for (int ring = 0; ring < border; ++ring) {
      // The outermost ring is a one-pixel outline in a system colour; the ring inside it must
      // blend into the edit's background.
      const COLORREF expected = ring == 0 ? outline : back;
      int matching = 0;
      // Rows include the corners and the columns below leave them out, so no pixel counts twice.
      // With w = 100, h = 20 and ring 1, that is 2 * 98 + 2 * 16 = 228 pixels.
      for (int x = ring; x < w - ring; ++x) {
        matching += (image.At(x, ring) == expected) + (image.At(x, h - 1 - ring) == expected);
      }
      for (int y = ring + 1; y < h - 1 - ring; ++y) {
        matching += (image.At(ring, y) == expected) + (image.At(w - 1 - ring, y) == expected);
      }
      EXPECT_EQ(matching, 2 * (w - 2 * ring) + 2 * (h - 2 - 2 * ring)) << "ring " << ring;
    }
  }
}

TEST_F(ThemedDialogTest, EditAndAnimationAreCreatableByName) {
  struct {
    const char* name;
    const CRuntimeClass* cls;
    const CRuntimeClass* base;
  } const cases[] = {{"CEditEx", RUNTIME_CLASS(CEditEx), RUNTIME_CLASS(CEdit)},
                     {"CExAnimate", RUNTIME_CLASS(CExAnimate), RUNTIME_CLASS(CAnimateCtrl)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Must hold before the rest: with a name that is not registered, creating the object by name
    // would have nothing to work from.
    ASSERT_EQ(CRuntimeClass::FromName(c.name), c.cls);
    EXPECT_EQ(c.cls->m_pBaseClass, c.base);
    std::unique_ptr<CObject> object(CRuntimeClass::CreateObject(c.name));
    ASSERT_NE(object, nullptr);
    EXPECT_TRUE(object->IsKindOf(c.cls));
  }
}

TEST_F(ThemedDialogTest, AnimationBrushAndColourAnswer) {
  CExAnimate animate;
  EXPECT_EQ(animate.GetBackColor(), ::GetSysColor(COLOR_WINDOW));
  EXPECT_EQ(SolidBrushColour(animate.GetBackBrush()), ::GetSysColor(COLOR_WINDOW));
  ASSERT_TRUE(animate.SubclassDlgItem(IDC_TEST_ANIMATE, &dialog));

  const HBRUSH first = animate.GetBackBrush();
  EXPECT_EQ(animate.SetBackColor(RGB(40, 0, 0)), ::GetSysColor(COLOR_WINDOW));
  const HBRUSH second = animate.GetBackBrush();
  EXPECT_EQ(animate.SetBackColor(THEME_BACK), RGB(40, 0, 0));
  const HBRUSH third = animate.GetBackBrush();
  EXPECT_EQ(SolidBrushColour(third), THEME_BACK);
  for (HBRUSH old : {first, second}) {
    // As for the edit: a reused handle value cannot be tested for deletion.
    if (old != third) {
      EXPECT_TRUE(IsDeleted(old));
    }
  }
  RECT update{};
  EXPECT_TRUE(::GetUpdateRect(animate, &update, FALSE)) << "SetBackColor repaints";

  // Background colour set, text colour left alone.
  const ColourAnswer answer = AskColour(dialog, WM_CTLCOLORSTATIC, animate);
  EXPECT_EQ(answer.brush, third);
  EXPECT_EQ(answer.back, THEME_BACK);
  EXPECT_EQ(answer.text, RGB(1, 2, 3));
}

TEST_F(ThemedDialogTest, TransparentClipSitsOnTheThemeBackground) {
  CExAnimate animate;
  ASSERT_TRUE(animate.SubclassDlgItem(IDC_TEST_ANIMATE, &dialog));
  animate.SetBackColor(THEME_BACK);
  ASSERT_TRUE(animate.Open(IDR_SEARCH_CLIP));
  // Shows the first frame as a still, so the capture does not depend on when it is taken.
  animate.Seek(0);
  const Image image = CaptureWindow(animate);
  // Centred clip: the corners are background, and so is a good share of the rest.
  EXPECT_EQ(image.At(0, 0), THEME_BACK);
  EXPECT_EQ(image.At(image.width - 1, image.height - 1), THEME_BACK);
  EXPECT_GT(image.Count(THEME_BACK), image.width * image.height / 4);
  EXPECT_LT(image.Count(THEME_BACK), image.width * image.height) << "the clip shows";
}

}  // namespace
