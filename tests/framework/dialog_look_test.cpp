// How a dialog looks and where it opens: one background brush for the dialog and all its
// controls (a self-colouring control keeps its colours), and a place centred on its owner,
// inside the screen's work area.
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "framework/app.h"
#include "framework/dialog.h"
#include "framework/dialog_script.h"
#include "framework/edit.h"
#include "framework/gdi.h"
#include "test_ids.h"
#include "tests/framework/win_test_util.h"
#include "test_window.h"

namespace {

// The background differs from both edit colours, so the brush and text colours in an answer show
// whether the dialog or the edit supplied them.
constexpr COLORREF kBackground = RGB(10, 20, 30);
constexpr COLORREF kEditText = RGB(200, 100, 50);
constexpr COLORREF kEditBrush = RGB(90, 90, 90);

// An edit that colours itself, as the themed edits do.
class CSelfColouredEdit : public CEdit {
 public:
  // CtlColor hands out this brush by handle, so it is a member and outlives the call that returns
  // it.
  CBrush m_brush{kEditBrush};

 protected:
  HBRUSH CtlColor(CDC* dc, UINT) {
    dc->SetTextColor(kEditText);
    dc->SetBkColor(kEditBrush);
    return m_brush;
  }
  DECLARE_MESSAGE_MAP()
};

// Windows sends the colour query to the parent; the reflected entry lets the edit answer it when
// the parent passes it back.
BEGIN_MESSAGE_MAP(CSelfColouredEdit, CEdit)
ON_WM_CTLCOLOR_REFLECT()
END_MESSAGE_MAP()

class CBackgroundDialog : public CDialog {
 public:
  explicit CBackgroundDialog(bool withBackground) : CDialog(IDD_EXCHANGE), m_with(withBackground) {}
  CSelfColouredEdit m_edit;

 protected:
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    // The control exists only once the dialog window does. Without subclassing, IDC_NAME would
    // stay a plain edit and CtlColor would never be asked.
    m_edit.SubclassDlgItem(IDC_NAME, this);
    if (m_with) {
      EXPECT_TRUE(SetBackgroundColor(kBackground));
    }
    return TRUE;
  }
  bool m_with;
};

// A dialog with its own colour handler on top of the background.
class CHandlerDialog : public CBackgroundDialog {
 public:
  CHandlerDialog() : CBackgroundDialog(true) {}
  // The brush from the base handler's latest answer, kept so the test can compare it with what the
  // sender of the message received.
  HBRUSH m_seen = nullptr;

 protected:
  HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT kind) {
    m_seen = CDialog::OnCtlColor(dc, wnd, kind);
    return m_seen;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CHandlerDialog, CBackgroundDialog)
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

class DialogLookTest : public ::testing::Test {
 protected:
  // Scripts are registered by dialog id outside the fixture, so they are cleared on both sides of
  // a test to keep one test's script from running in another.
  void SetUp() override { ClearDialogScripts(); }
  void TearDown() override { ClearDialogScripts(); }
};

TEST_F(DialogLookTest, TheBackgroundAnswersEveryQueryAfterTheControlsOwnColours) {
  struct Query {
    const char* name;
    UINT message;
    int control;  // 0: the dialog itself
    bool ownColours;  // else the system's colours are on the device context
  } const queries[] = {
      {"the self-coloured edit", WM_CTLCOLOREDIT, IDC_NAME, true},
      {"a plain edit", WM_CTLCOLOREDIT, IDC_NOTE, false},
      {"a button", WM_CTLCOLORBTN, IDOK, false},
      {"the dialog", WM_CTLCOLORDLG, 0, false},
  };
  CBackgroundDialog dialog(true);
  // DoModal blocks until the dialog ends, so the checks are registered beforehand and run while
  // the window exists; the script must end the dialog itself.
  ScriptDialog(IDD_EXCHANGE, [&](CDialog& d) {
    for (const Query& q : queries) {
      HWND control = q.control ? ::GetDlgItem(d.m_hWnd, q.control) : d.m_hWnd;
      ColourAnswer answer = AskColour(d.m_hWnd, q.message, control);
      EXPECT_EQ(answer.brushColour, kBackground) << q.name;
      // Both sides are booleans: IDC_NAME must show both of the edit's colours, while for the
      // others it is enough that one of the two differs.
      EXPECT_EQ(answer.text == kEditText && answer.back == kEditBrush, q.ownColours) << q.name;
    }
    // Another colour replaces the brush; the old one is not handed out again.
    HBRUSH first = AskColour(d.m_hWnd, WM_CTLCOLORDLG, d.m_hWnd).brush;
    ASSERT_TRUE(d.SetBackgroundColor(RGB(7, 7, 7)));
    ColourAnswer second = AskColour(d.m_hWnd, WM_CTLCOLORDLG, d.m_hWnd);
    EXPECT_EQ(second.brushColour, RGB(7, 7, 7));
    EXPECT_NE(second.brush, first);
    PressCancel()(d);
  });
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
}

TEST_F(DialogLookTest, WithoutABackgroundTheControlsAndTheSystemAnswer) {
  CBackgroundDialog dialog(false);
  ScriptDialog(IDD_EXCHANGE, [&](CDialog& d) {
    ColourAnswer own = AskColour(d.m_hWnd, WM_CTLCOLOREDIT, ::GetDlgItem(d.m_hWnd, IDC_NAME));
    EXPECT_EQ(own.brushColour, kEditBrush);
    EXPECT_EQ(own.text, kEditText);
    ColourAnswer system = AskColour(d.m_hWnd, WM_CTLCOLORDLG, d.m_hWnd);
    // The system's dialog colour depends on the user's settings, so the test only requires a real
    // brush that is not kBackground.
    EXPECT_NE(system.brushColour, kBackground);
    EXPECT_NE(system.brush, nullptr);
    PressCancel()(d);
  });
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
}

TEST_F(DialogLookTest, ADerivedHandlerGetsTheBackgroundFromTheBase) {
  CHandlerDialog dialog;
  ScriptDialog(IDD_EXCHANGE, [&](CDialog& d) {
    ColourAnswer answer = AskColour(d.m_hWnd, WM_CTLCOLOREDIT, ::GetDlgItem(d.m_hWnd, IDC_NAME));
    EXPECT_EQ(answer.brushColour, kBackground);
    EXPECT_EQ(answer.text, kEditText);
    // The handler returns the base's brush unchanged, so the handle the sender gets must be the
    // very one recorded.
    EXPECT_EQ(dialog.m_seen, answer.brush);
    PressCancel()(d);
  });
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
}

RECT WorkArea(HWND around) {
  MONITORINFO info = {};
  // GetMonitorInfoA fails unless cbSize is set first. The nearest-monitor flag yields a monitor
  // even for a window lying off every screen.
  info.cbSize = sizeof info;
  ::GetMonitorInfoA(::MonitorFromWindow(around, MONITOR_DEFAULTTONEAREST), &info);
  return info.rcWork;
}

// Integer division drops half a pixel on odd sums, hence the tolerance of 1 in the comparisons.
// {150, 120, 650, 520} gives (400, 320).
POINT Centre(const RECT& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

// A dialog that places itself in its initialisation.
class CPlacedDialog : public CDialog {
 public:
  CPlacedDialog() : CDialog(IDD_PLAIN) {}

 protected:
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    // SWP_NOSIZE makes the two zeros ignored, so only the position changes.
    SetWindowPos(nullptr, 33, 44, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    return TRUE;
  }
};

TEST_F(DialogLookTest, ADialogOpensCentredOnItsOwnerInsideTheWorkArea) {
  CWinApp app;
  CTestFrame owner(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  app.m_pMainWnd = &owner;
  const RECT work = WorkArea(owner.m_hWnd);
  struct Place {
    const char* name;
    RECT owner;  // where the main window is
    // True where centring alone would leave the work area. An owner from right - 60 to right + 240
    // has its centre at right + 90, already past the edge, so only the bounds are checked.
    bool clamped;
  } const places[] = {
      {"in the middle", {150, 120, 650, 520}, false},
      {"off to the left", {120, 300, 420, 500}, false},
      {"half off the right edge", {work.right - 60, 200, work.right + 240, 400}, true},
      {"above the top", {200, work.top - 300, 500, work.top + 10}, true},
  };
  for (const Place& p : places) {
    owner.MoveWindow(p.owner);
    RECT seen = {};
    HWND seenOwner = nullptr;
    ScriptDialog(IDD_EXCHANGE, [&](CDialog& d) {
      // Read inside the script, because the window is gone once DoModal returns.
      d.GetWindowRect(&seen);
      seenOwner = ::GetWindow(d.m_hWnd, GW_OWNER);
      PressCancel()(d);
    });
    CDialog dialog(IDD_EXCHANGE);
    ASSERT_EQ(dialog.DoModal(), IDCANCEL) << p.name;
    EXPECT_EQ(seenOwner, owner.m_hWnd) << p.name;
    EXPECT_GE(seen.left, work.left) << p.name;
    EXPECT_GE(seen.top, work.top) << p.name;
    EXPECT_LE(seen.right, work.right) << p.name;
    EXPECT_LE(seen.bottom, work.bottom) << p.name;
    if (!p.clamped) {
      RECT ownerRect;
      // The comparison uses the rectangle the owner really got, which Windows may have adjusted
      // from the one requested.
      owner.GetWindowRect(&ownerRect);
      EXPECT_LE(std::abs(Centre(seen).x - Centre(ownerRect).x), 1) << p.name;
      EXPECT_LE(std::abs(Centre(seen).y - Centre(ownerRect).y), 1) << p.name;
    }
  }
  // A dialog that placed itself stays where it went.
  RECT placed = {};
  ScriptDialog(IDD_PLAIN, [&](CDialog& d) {
    d.GetWindowRect(&placed);
    CloseDialog(d);
  });
  CPlacedDialog self;
  EXPECT_EQ(self.DoModal(), IDCANCEL);
  EXPECT_EQ(placed.left, 33);
  EXPECT_EQ(placed.top, 44);
  // owner is declared after app and so destroyed first; clearing the pointer keeps app from
  // holding the address of a dead window.
  app.m_pMainWnd = nullptr;
}

TEST_F(DialogLookTest, ADialogWithoutOwnerOpensInTheMiddleOfTheWorkArea) {
  RECT seen = {};
  // Starts as a non-null dummy, so a null afterwards proves that the script ran and found no
  // owner.
  HWND seenOwner = reinterpret_cast<HWND>(1);
  ScriptDialog(IDD_EXCHANGE, [&](CDialog& d) {
    d.GetWindowRect(&seen);
    seenOwner = ::GetWindow(d.m_hWnd, GW_OWNER);
    PressCancel()(d);
  });
  CDialog dialog(IDD_EXCHANGE);
  ASSERT_EQ(dialog.DoModal(), IDCANCEL);
  ASSERT_EQ(seenOwner, nullptr);
  const RECT work = WorkArea(nullptr);
  EXPECT_LE(std::abs(Centre(seen).x - Centre(work).x), 1);
  EXPECT_LE(std::abs(Centre(seen).y - Centre(work).y), 1);
}

}  // namespace
