// A dialog with every control of the dark theme, in the states a person sees, captured from the
// screen into out\controls.png beside the test executable and checked in its pixels.
#include <string>

#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include "controls/colorheaderctrl.h"
#include "controls/colorlistctrl.h"
#include "controls/editex.h"
#include "controls/exanimate.h"
#include "controls/hoverbutton.h"
#include "controls/theme.h"
#include "controls_test_ids.h"
#include "controls_test_util.h"
#include "resource.h"

using namespace ctltest;

namespace {

// Colours itself as the program's dialogs do: the controls first, then the dialog's own brush.
class CShowcaseDialog : public CTestDialog {
 public:
  CShowcaseDialog() : CTestDialog(IDD_TEST_SHOWCASE), m_brush(THEME_BACK) {}

 protected:
  // The base call still runs for its effect on the device context and the controls, but the brush
  // it returns is dropped in favour of the dialog's.
  HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
    CTestDialog::OnCtlColor(pDC, pWnd, nCtlColor);
    return m_brush;
  }
  DECLARE_MESSAGE_MAP()

 private:
  // Windows paints with the returned handle after the handler has ended, so the brush has to live
  // as long as the dialog and cannot be a local.
  CBrush m_brush;
};

BEGIN_MESSAGE_MAP(CShowcaseDialog, CTestDialog)
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

// Where a child window lies inside a capture of its dialog's window rectangle.
CRect Within(HWND child, const RECT& dialogRect) {
  RECT rc;
  ::GetWindowRect(child, &rc);
  // Both rectangles are in screen coordinates: a child at (120, 90) in a dialog at (20, 20) lies
  // at (100, 70) in the capture.
  return CRect(rc.left - dialogRect.left, rc.top - dialogRect.top, rc.right - dialogRect.left,
               rc.bottom - dialogRect.top);
}

TEST(Showcase, DarkThemeDialogScreenshot) {
  CShowcaseDialog dialog;
  ASSERT_TRUE(dialog.Open());
  ASSERT_TRUE(Activate(dialog));
  ::SetWindowPos(dialog, nullptr, 20, 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER);

  // These are declared after the dialog and so are destroyed before it.
  CHoverButton normal, hovered, pressed, disabled, tab1, tab2, wide;
  AttachDarkButton(&dialog, &normal, IDC_SHOW_NORMAL, THEME_TEXT);
  AttachDarkButton(&dialog, &hovered, IDC_SHOW_HOVER, THEME_TEXT);
  AttachDarkButton(&dialog, &pressed, IDC_SHOW_PRESSED, THEME_TEXT);
  AttachDarkButton(&dialog, &disabled, IDC_SHOW_DISABLED, THEME_TEXT);
  AttachDarkButton(&dialog, &wide, IDC_SHOW_WRAP, THEME_TEXT);
  for (CHoverButton* tab : {&tab1, &tab2}) {
    AttachDarkButton(&dialog, tab, tab == &tab1 ? IDC_SHOW_TAB1 : IDC_SHOW_TAB2, THEME_TEXT_DIM);
    tab->SetHoverCursor(IDC_HAND_CURSOR, true);
    tab->SetFrameVisible(false, true);
  }
  CEditEx edit, readOnly;
  AttachDarkEdit(&dialog, &edit, IDC_SHOW_EDIT);
  AttachDarkEdit(&dialog, &readOnly, IDC_SHOW_READONLY);
  edit.SetWindowText("LENINA");
  readOnly.SetWindowText("12345 records");

  CExAnimate animate;
  ASSERT_TRUE(animate.SubclassDlgItem(IDC_SHOW_ANIMATE, &dialog));
  animate.SetBackColor(THEME_BACK);
  animate.Open(IDR_SEARCH_CLIP);
  animate.Seek(3);

  CColorListCtrl list;
  CColorHeaderCtrl header;
  ASSERT_TRUE(list.SubclassDlgItem(IDC_SHOW_LIST, &dialog));
  ASSERT_TRUE(SetUpResultList(list, header));
  const char* const rows[][2] = {{"21-04-17", "IVANOV I.I."},
                                 {"33-12-90", "PETROVA A.S."},
                                 {"45-67-01", "SIDOROV P.P."},
                                 {"52-18-44", "KUZNETSOV V.A."}};
  for (int i = 0; i < 4; ++i) {
    list.InsertItem(i, rows[i][0]);
    list.SetItemText(i, 1, rows[i][1]);
  }
  list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
  header.SetSortColumn(1);

  // BM_SETSTATE holds the button down without a mouse press or a click, so the pointer stays free
  // to hover over another button. The state is taken back at the end of the test.
  pressed.SendMessage(BM_SETSTATE, TRUE);
  disabled.EnableWindow(FALSE);
  // Focus is placed explicitly because the dotted frame is looked for on this button and must be
  // absent from the wide one.
  normal.SetFocus();
  MoveMouse(hovered, ClientCentre(hovered));
  // Hover depends on the real pointer, so it is asserted on both sides of the capture; a pointer
  // moved away meanwhile then fails the test clearly instead of through odd pixels.
  ASSERT_TRUE(hovered.IsHover());

  const Image shot = CaptureWindow(dialog);
  ASSERT_TRUE(hovered.IsHover()) << "the real cursor still rests on the button";
  RECT frame;
  // The dialog is not moved after the capture, so this rectangle matches the picture and serves as
  // the origin for the pixel lookups.
  dialog.GetWindowRect(&frame);
  const std::string folder = ExeFolder() + "out";
  ::CreateDirectoryA(folder.c_str(), nullptr);
  EXPECT_TRUE(WritePng(shot, folder + "\\controls.png"));

  // A raised frame is light at the top left and dark at the bottom right; a sunken one swaps the
  // two. Checking two opposite corners tells the states apart.
  const COLORREF light = ::GetSysColor(COLOR_BTNHIGHLIGHT);
  const COLORREF dark = ::GetSysColor(COLOR_BTNSHADOW);
  const CRect h = Within(hovered, frame);
  EXPECT_EQ(shot.At(h.left, h.top), light) << "hover: raised frame";
  // The right and bottom edges of a rectangle are exclusive, hence the last pixel is at minus one.
  EXPECT_EQ(shot.At(h.right - 1, h.bottom - 1), dark);
  const CRect p = Within(pressed, frame);
  EXPECT_EQ(shot.At(p.left, p.top), dark) << "pressed: sunken frame";
  EXPECT_EQ(shot.At(p.right - 1, p.bottom - 1), light);
  const CRect n = Within(normal, frame);
  EXPECT_EQ(shot.At(n.left, n.top), THEME_BACK) << "normal: no frame";
  // The focus frame: dotted, two pixels inside the edge, every other pixel of each side.
  for (int x : {n.left + 2, n.right - 3}) {
    // Either phase of the dotting is accepted. A button 23 high has 19 pixels in the loop, so 9 or
    // 10 dots pass; one 24 high has 20, and exactly 10 are needed.
    int dots = 0;
    for (int y = n.top + 2; y < n.bottom - 2; ++y) dots += shot.At(x, y) == THEME_TEXT ? 1 : 0;
    EXPECT_GE(dots, (n.Height() - 4) / 2) << "focus frame at x " << x;
    EXPECT_LE(dots, (n.Height() - 4 + 1) / 2) << "focus frame at x " << x;
  }
  const CRect w = Within(wide, frame);
  EXPECT_EQ(shot.At(w.left, w.top + w.Height() / 2), RGB(125, 125, 125)) << "default mark";
  EXPECT_EQ(shot.At(w.left + 2, w.top + w.Height() / 2), THEME_BACK) << "no focus frame";
  const CRect d = Within(disabled, frame);
  // The scan leaves out the outermost pixels, so a border in the shadow colour cannot pass for the
  // engraved caption.
  int engraved = 0;
  for (int y = d.top + 1; y < d.bottom - 1; ++y) {
    for (int x = d.left + 1; x < d.right - 1; ++x) engraved += shot.At(x, y) == dark ? 1 : 0;
  }
  EXPECT_GT(engraved, 0) << "disabled: engraved caption";
  const CRect e = Within(edit, frame);
  EXPECT_EQ(shot.At(e.left + 3, e.bottom - 3), THEME_BACK) << "edit background";
  const CRect c = Within(dialog.GetDlgItem(IDC_SHOW_LIST)->GetSafeHwnd(), frame);
  EXPECT_EQ(shot.At(c.right - 4, c.bottom - 4), THEME_BACK) << "list background";

  pressed.SendMessage(BM_SETSTATE, FALSE);
}

}  // namespace
