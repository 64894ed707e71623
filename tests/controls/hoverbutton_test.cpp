/*
 * Checks a hover button's state, focus handling, cursor and painting by driving real windows with
 * messages. HoverButtonTest opens a dialog and attaches five counting buttons; StartOver brings
 * one into a known hover state, and CountRepaints measures the painting that a single action
 * causes. HoverStateTest runs a table of transitions on the same fixture. HoverPaintTest adds
 * Show, which sets up a look that Print then turns into an Image for pixel checks. Rounds of a
 * loop share one dialog, so each has to undo what the next one's setup does not reset.
 */
#include "controls/hoverbutton.h"

#include <atomic>
#include <functional>
#include <thread>

#include <windows.h>

#include <gtest/gtest.h>

#include "controls/theme.h"
#include "controls_test_ids.h"
#include "controls_test_util.h"
#include "resource.h"

using namespace ctltest;

namespace {

// A hover button that counts its face paintings and background erasures, so that a test can
// tell a repaint (one erase, one face) from none.
class CCountingButton : public CHoverButton {
 public:
  int faces = 0;
  int erases = 0;

 protected:
  // Virtual in the base class, so the count goes up wherever the base's painting code calls it;
  // the drawing itself is left to the base.
  int DrawFace(CDC* pDC, const CRect& rect) override {
    ++faces;
    return CHoverButton::DrawFace(pDC, rect);
  }
  // Reached through the message map below, not by overriding, so without the ON_WM_ERASEBKGND
  // entry the erase count would stay 0.
  BOOL OnEraseBkgnd(CDC* pDC) {
    ++erases;
    return CHoverButton::OnEraseBkgnd(pDC);
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CCountingButton, CHoverButton)
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

struct Repaints {
  int faces;
  int erases;
};

// What the button paints because of `action`, once pending paints are out of the way.
Repaints CountRepaints(CCountingButton& button, const std::function<void()>& action) {
  ::UpdateWindow(button);
  ::ValidateRect(button, nullptr);
  // Reset only after the pending paint has been flushed, or that paint would be charged to the
  // action.
  button.faces = 0;
  button.erases = 0;
  // Invalidations made in here merge into one update region, which the UpdateWindow that follows
  // paints at once. Invalidating twice therefore still counts as one face, and an action that
  // invalidates nothing gives 0.
  action();
  ::UpdateWindow(button);
  return {button.faces, button.erases};
}

// The six state colours and kUnpainted all differ, so one pixel is enough to tell which slot was
// used or that nothing was drawn.
constexpr COLORREF kFaceActive = RGB(0, 0, 160);
constexpr COLORREF kTextActive = RGB(255, 255, 0);
constexpr COLORREF kFaceNormal = RGB(0, 120, 0);
constexpr COLORREF kTextNormal = RGB(255, 0, 255);
constexpr COLORREF kFaceFocus = RGB(140, 0, 0);
constexpr COLORREF kTextFocus = RGB(0, 255, 255);
// What the memory DC holds before the button paints.
constexpr COLORREF kUnpainted = RGB(1, 2, 3);

// Passes false for the repaint argument, so that setting the colours leaves no paint behind to
// disturb a later count.
void UseTestColours(CHoverButton& button) {
  button.SetStateColor(CHoverButton::FaceActive, kFaceActive, false);
  button.SetStateColor(CHoverButton::TextActive, kTextActive, false);
  button.SetStateColor(CHoverButton::FaceNormal, kFaceNormal, false);
  button.SetStateColor(CHoverButton::TextNormal, kTextNormal, false);
  button.SetStateColor(CHoverButton::FaceFocus, kFaceFocus, false);
  button.SetStateColor(CHoverButton::TextFocus, kTextFocus, false);
}

UINT DlgCode(HWND wnd) { return static_cast<UINT>(::SendMessageA(wnd, WM_GETDLGCODE, 0, 0)); }
// The low bits of a button's style hold its type, a value and not a set of flags, so it is
// compared as a whole.
UINT ButtonType(HWND wnd) { return static_cast<UINT>(::GetWindowLongA(wnd, GWL_STYLE)) & 0x1F; }

// A window of another thread made the active window of the system for as long as it lives.
class ForeignActiveWindow {
 public:
  ForeignActiveWindow() {
    // A window belongs to the thread that creates it: its messages arrive there and only that
    // thread may destroy it. Creation, pumping and destruction therefore all happen in this
    // function.
    m_thread = std::thread([this] {
      HWND wnd = ::CreateWindowExA(0, "STATIC", "other", WS_POPUP | WS_BORDER | WS_VISIBLE, 700,
                                   700, 200, 100, nullptr, nullptr, nullptr, nullptr);
      ::SetForegroundWindow(wnd);
      ::SetActiveWindow(wnd);
      // Published through an atomic because hwnd() is called from another thread; it gives null
      // until the window has been created and activated.
      m_hWnd = wnd;
      while (!m_stop) {
        Pump();
        ::Sleep(5);
      }
      ::DestroyWindow(wnd);
    });
  }
  ~ForeignActiveWindow() {
    // The flag has to be set before the join, or the loop would not end. Without the join,
    // destroying a running std::thread would terminate the program.
    m_stop = true;
    m_thread.join();
  }
  HWND hwnd() const { return m_hWnd; }

 private:
  std::atomic<bool> m_stop{false};
  std::atomic<HWND> m_hWnd{nullptr};
  // Declared after the atomics it uses and started in the constructor's body, so they are
  // initialised before the thread reads them.
  std::thread m_thread;
};

class HoverButtonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dialog.Open());
    ASSERT_TRUE(Activate(dialog));
    AttachDarkButton(&dialog, &ok, IDOK, THEME_TEXT);
    AttachDarkButton(&dialog, &cancel, IDCANCEL, THEME_TEXT);
    AttachDarkButton(&dialog, &hover, IDC_TEST_HOVER, THEME_TEXT);
    AttachDarkButton(&dialog, &wrap, IDC_TEST_WRAP, THEME_TEXT);
    AttachDarkButton(&dialog, &empty, IDC_TEST_EMPTY, THEME_TEXT_DIM);
    // Stands for the attaching as a whole: the last of the five buttons must have its window.
    ASSERT_NE(empty.GetSafeHwnd(), nullptr);
    field = ::GetDlgItem(dialog, IDC_TEST_FIELD);
    // Lets the messages caused by opening and attaching run before a test begins to count or
    // compare.
    Pump();
  }

  // The real cursor over the button, and the button hovered (true) or idle (false).
  void StartOver(CHoverButton& button, bool hovered) {
    // The real cursor is over the button in both cases, so the messages sent next agree with where
    // the system believes the mouse to be.
    MoveMouse(button, ClientCentre(button));
    if (hovered) {
      ::SendMessageA(button, WM_MOUSEMOVE, 0, MAKELPARAM(2, 2));
      // A failed ASSERT in a helper leaves only the helper; the calling test records the failure
      // but goes on.
      ASSERT_TRUE(button.IsHover());
    } else {
      ::SendMessageA(button, WM_MOUSELEAVE, 0, 0);
      ASSERT_FALSE(button.IsHover());
    }
  }

  Image Print(CHoverButton& button) { return PrintClient(button, kUnpainted); }

  CTestDialog dialog{IDD_TEST_BUTTONS};
  // Members are destroyed in reverse order, so the button objects go while the dialog and its
  // child windows still exist.
  CCountingButton ok, cancel, hover, wrap, empty;
  HWND field = nullptr;
};

TEST_F(HoverButtonTest, AttachingSetsTheDarkSchemeAndMakesTheButtonOwnerDrawn) {
  struct {
    CHoverButton* button;
    COLORREF normal;
  } const cases[] = {{&hover, THEME_TEXT}, {&empty, THEME_TEXT_DIM}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button->GetDlgCtrlID());
    EXPECT_EQ(c.button->GetStateColor(CHoverButton::FaceActive), THEME_BACK);
    EXPECT_EQ(c.button->GetStateColor(CHoverButton::TextActive), THEME_TEXT);
    EXPECT_EQ(c.button->GetStateColor(CHoverButton::FaceNormal), THEME_BACK);
    EXPECT_EQ(c.button->GetStateColor(CHoverButton::TextNormal), c.normal);
    EXPECT_EQ(c.button->GetStateColor(CHoverButton::FaceFocus), THEME_BACK);
    EXPECT_EQ(c.button->GetStateColor(CHoverButton::TextFocus), THEME_BACK);
    EXPECT_EQ(ButtonType(*c.button), static_cast<UINT>(BS_OWNERDRAW));
  }
  // An object with no window yet must already answer from its defaults, which are the system's
  // button colours and not the theme's.
  CHoverButton fresh;
  EXPECT_EQ(fresh.GetStateColor(CHoverButton::FaceNormal), ::GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(fresh.GetStateColor(CHoverButton::TextFocus), ::GetSysColor(COLOR_BTNTEXT));
  EXPECT_FALSE(fresh.IsHover());
  EXPECT_FALSE(fresh.IsDefault());
  EXPECT_EQ(fresh.GetHoverCursor(), nullptr);
}

// The hover state table: every start state against every event, with the repaint it causes.
enum class Event {
  MoveOver,
  MoveOverLeftHeld,
  MoveOff,
  MoveOffLeftHeld,
  MouseLeave,
  KillFocus,
  CancelMode,
  Disable
};

// One row of the transition table: the hover state to start from, the event, and the state and
// painting expected afterwards.
struct HoverCase {
  const char* name;
  bool hoveredBefore;
  Event event;
  bool hoveredAfter;
  // Repaints caused (0 or 1); -1 where the platform button repaints on its own as well.
  int repaints;
};

// The rows show the rules side by side. A held left button keeps a hover from starting
// (IdleMoveOverLeftHeld) but does not end one (HoverMoveOverLeftHeld). A repaint comes only with a
// change of state: HoverMoveOver keeps the state and gives 0, HoverMoveOff changes it and gives 1.
const HoverCase kHoverCases[] = {
    {"IdleMoveOver", false, Event::MoveOver, true, 1},
    {"IdleMoveOverLeftHeld", false, Event::MoveOverLeftHeld, false, 0},
    {"IdleMoveOff", false, Event::MoveOff, false, 0},
    {"IdleMouseLeave", false, Event::MouseLeave, false, 0},
    {"IdleCancelMode", false, Event::CancelMode, false, 0},
    {"IdleKillFocus", false, Event::KillFocus, false, -1},
    {"HoverMoveOver", true, Event::MoveOver, true, 0},
    {"HoverMoveOverLeftHeld", true, Event::MoveOverLeftHeld, true, 0},
    {"HoverMoveOff", true, Event::MoveOff, false, 1},
    {"HoverMoveOffLeftHeld", true, Event::MoveOffLeftHeld, false, 1},
    {"HoverMouseLeave", true, Event::MouseLeave, false, 1},
    {"HoverCancelMode", true, Event::CancelMode, false, 1},
    {"HoverKillFocus", true, Event::KillFocus, false, -1},
    {"HoverDisable", true, Event::Disable, false, -1},
};

class HoverStateTest : public HoverButtonTest, public ::testing::WithParamInterface<HoverCase> {};

TEST_P(HoverStateTest, Transition) {
  const HoverCase& c = GetParam();
  // The button needs the focus first, or the KillFocus rows would have nothing to take away.
  hover.SetFocus();
  StartOver(hover, c.hoveredBefore);

  const CPoint over(3, 3);
  const CPoint off(-8, -8);  // on the dialog, beside the button
  // MAKELPARAM keeps the low 16 bits of each coordinate, so -8 travels as 0xFFF8 and is read back
  // as a signed value, as for a real move outside the window.
  const auto send = [this](UINT message, WPARAM wParam, CPoint at) {
    ::SendMessageA(hover, message, wParam, MAKELPARAM(at.x, at.y));
  };
  const Repaints r = CountRepaints(hover, [&] {
    switch (c.event) {
      case Event::MoveOver:
        send(WM_MOUSEMOVE, 0, over);
        break;
      case Event::MoveOverLeftHeld:
        send(WM_MOUSEMOVE, MK_LBUTTON, over);
        break;
      case Event::MoveOff:
        send(WM_MOUSEMOVE, 0, off);
        break;
      case Event::MoveOffLeftHeld:
        send(WM_MOUSEMOVE, MK_LBUTTON, off);
        break;
      case Event::MouseLeave:
        ::SendMessageA(hover, WM_MOUSELEAVE, 0, 0);
        break;
      case Event::KillFocus:
        ::SetFocus(field);
        break;
      case Event::CancelMode:
        ::SendMessageA(hover, WM_CANCELMODE, 0, 0);
        break;
      case Event::Disable:
        hover.EnableWindow(FALSE);
        break;
    }
  });

  EXPECT_EQ(hover.IsHover(), c.hoveredAfter);
  // For the rows with -1 only the state is compared, because the number of paints is not the hover
  // code's alone.
  if (c.repaints >= 0) {
    EXPECT_EQ(r.faces, c.repaints);
    EXPECT_EQ(r.erases, c.repaints);
  }
  // Only the step from idle to hovered has to ask for tracking. TME_QUERY makes the system fill
  // the structure with the current request. TME_LEAVE in it means that WM_MOUSELEAVE will come,
  // without which a hover could outlast a cursor that jumps away.
  if (c.event == Event::MoveOver && !c.hoveredBefore) {
    TRACKMOUSEEVENT query{};
    query.cbSize = sizeof(query);
    query.dwFlags = TME_QUERY;
    ASSERT_TRUE(::TrackMouseEvent(&query));
    EXPECT_EQ(query.hwndTrack, hover.GetSafeHwnd());
    EXPECT_NE(query.dwFlags & TME_LEAVE, 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, HoverStateTest, ::testing::ValuesIn(kHoverCases),
                         [](const ::testing::TestParamInfo<HoverCase>& info) {
                           // The row's name becomes part of the test name, so it must be unique
                           // and made of letters, digits or underscores.
                           return std::string(info.param.name);
                         });

TEST_F(HoverButtonTest, TheRealMouseLeavingEndsTheHover) {
  StartOver(hover, true);
  CRect rc;
  // The target lies outside the dialog, so no move message reaches the button and the hover can
  // end only through what the system reports. That takes a while, hence the wait.
  dialog.GetWindowRect(&rc);
  ::SetCursorPos(rc.right + 40, rc.bottom + 40);
  EXPECT_TRUE(PumpUntil([this] { return !hover.IsHover(); }));
}

TEST_F(HoverButtonTest, NoHoverWhileAnotherWindowIsActive) {
  StartOver(hover, true);
  ForeignActiveWindow other;
  // GetActiveWindow looks only at the calling thread's own windows, so null means that activation
  // has passed to the other thread.
  ASSERT_TRUE(PumpUntil([] { return ::GetActiveWindow() == nullptr; }));

  // A hover in progress ends at the next move, and a new one does not begin.
  Repaints r = CountRepaints(hover, [this] { ::SendMessageA(hover, WM_MOUSEMOVE, 0, 0); });
  EXPECT_FALSE(hover.IsHover());
  // The first move finds the button hovered and ends that with one repaint; the second, below,
  // finds it idle and must paint nothing.
  EXPECT_EQ(r.faces, 1);
  r = CountRepaints(hover, [this] { ::SendMessageA(hover, WM_MOUSEMOVE, 0, 0); });
  EXPECT_FALSE(hover.IsHover());
  EXPECT_EQ(r.faces, 0);
}

TEST_F(HoverButtonTest, DefaultButtonFollowsTheDialogManager) {
  EXPECT_TRUE(ok.IsDefault());
  EXPECT_FALSE(hover.IsDefault());
  // The dialog manager uses these codes to find the button that carries the default mark and those
  // that could take it, so they must follow IsDefault.
  EXPECT_NE(DlgCode(ok) & DLGC_DEFPUSHBUTTON, 0u);
  EXPECT_NE(DlgCode(hover) & DLGC_UNDEFPUSHBUTTON, 0u);

  // Both sides have to change: the old default gives up its mark as the new one takes it.
  dialog.SetDefID(IDC_TEST_HOVER);
  EXPECT_FALSE(ok.IsDefault());
  EXPECT_TRUE(hover.IsDefault());
  EXPECT_NE(DlgCode(ok) & DLGC_UNDEFPUSHBUTTON, 0u);
  EXPECT_EQ(DlgCode(ok) & DLGC_DEFPUSHBUTTON, 0u);
  EXPECT_NE(DlgCode(hover) & DLGC_DEFPUSHBUTTON, 0u);
  for (HWND button : {ok.GetSafeHwnd(), hover.GetSafeHwnd()}) {
    // The default mark normally arrives as a button style. Stored as it comes, it would replace
    // BS_OWNERDRAW in the type bits, and the system would draw the button from then on.
    EXPECT_EQ(ButtonType(button), static_cast<UINT>(BS_OWNERDRAW));
  }
  // Still drawn by the object.
  EXPECT_EQ(CountRepaints(ok, [this] { ok.Invalidate(); }).faces, 1);
  EXPECT_EQ(CountRepaints(hover, [this] { hover.Invalidate(); }).faces, 1);

  // A style of another type leaves the flag alone and the button owner-drawn.
  ::SendMessageA(hover, BM_SETSTYLE, BS_CHECKBOX, TRUE);
  EXPECT_TRUE(hover.IsDefault());
  EXPECT_EQ(ButtonType(hover), static_cast<UINT>(BS_OWNERDRAW));
}

TEST_F(HoverButtonTest, EnterPressesTheDefaultButton) {
  // Hands a made-up key press to IsDialogMessage, which turns Enter into a click of the default
  // button. The low word of lParam is the repeat count 1, and the bits above it hold the scan
  // code.
  const auto pressEnter = [this] {
    MSG msg{};
    msg.hwnd = ::GetFocus();
    msg.message = WM_KEYDOWN;
    msg.wParam = VK_RETURN;
    msg.lParam = 0x001C0001;
    EXPECT_TRUE(::IsDialogMessageA(dialog, &msg));
  };
  struct {
    UINT defaultId;
    HWND focus;
  } const cases[] = {{IDOK, field}, {IDOK, ok}, {IDC_TEST_HOVER, field}, {IDC_TEST_HOVER, hover}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.defaultId);
    // Set before the focus moves. Focusing a push button makes it the default, which in these
    // cases agrees with the id given here.
    dialog.SetDefID(c.defaultId);
    ::SetFocus(c.focus);
    // Cleared only now, because changing the focus can itself send commands, and the check below
    // allows exactly one.
    dialog.commands.clear();
    pressEnter();
    EXPECT_EQ(dialog.Count(c.defaultId, BN_CLICKED), 1);
    EXPECT_EQ(dialog.commands.size(), 1u);
  }
}

TEST_F(HoverButtonTest, ColourQueryIsAnsweredWithTheNullBrush) {
  // The dialog passes the button's answer on; erasing with it leaves the face alone.
  HDC dc = ::CreateCompatibleDC(nullptr);
  const LRESULT brush = ::SendMessageA(dialog, WM_CTLCOLORBTN, reinterpret_cast<WPARAM>(dc),
                                       reinterpret_cast<LPARAM>(hover.GetSafeHwnd()));
  ::DeleteDC(dc);
  EXPECT_EQ(reinterpret_cast<HGDIOBJ>(brush), ::GetStockObject(NULL_BRUSH));
}

TEST_F(HoverButtonTest, DoubleClickGivesTwoClicks) {
  // The second press of a quick pair arrives as WM_LBUTTONDBLCLK, for which an owner-drawn button
  // would normally send BN_DOUBLECLICKED. Both presses must come out as plain clicks, so that fast
  // clicking loses none.
  const LPARAM at = MAKELPARAM(4, 4);
  ::SendMessageA(hover, WM_LBUTTONDOWN, MK_LBUTTON, at);
  ::SendMessageA(hover, WM_LBUTTONUP, 0, at);
  ::SendMessageA(hover, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
  ::SendMessageA(hover, WM_LBUTTONUP, 0, at);
  EXPECT_EQ(dialog.Count(IDC_TEST_HOVER, BN_CLICKED), 2);
  EXPECT_EQ(dialog.Count(IDC_TEST_HOVER, BN_DOUBLECLICKED), 0);
}

TEST_F(HoverButtonTest, DisablingWhileHoveredHandsTheFocusOnAndEndsTheHover) {
  // Being hovered is not enough here: the focus is handed on only if the button has it when it is
  // disabled.
  hover.SetFocus();
  StartOver(hover, true);
  hover.EnableWindow(FALSE);
  EXPECT_FALSE(hover.IsHover());
  EXPECT_EQ(::GetFocus(), wrap.GetSafeHwnd());  // the next tab stop

  // Enabling again does nothing more.
  hover.EnableWindow(TRUE);
  EXPECT_EQ(::GetFocus(), wrap.GetSafeHwnd());
}

TEST_F(HoverButtonTest, DisablingLeavesTheFocusOfAnotherControlWhereItIs) {
  const HWND cases[] = {field, ok.GetSafeHwnd(), wrap.GetSafeHwnd()};
  for (HWND focus : cases) {
    SCOPED_TRACE(::GetDlgCtrlID(focus));
    // The round before left the button disabled, so it is enabled again before it can be hovered
    // and disabled anew.
    hover.EnableWindow(TRUE);
    ::SetFocus(focus);
    StartOver(hover, true);
    hover.EnableWindow(FALSE);
    EXPECT_FALSE(hover.IsHover());
    EXPECT_EQ(::GetFocus(), focus);
  }
  // Once more with the button focused: the hand-over still happens after those.
  hover.EnableWindow(TRUE);
  hover.SetFocus();
  hover.EnableWindow(FALSE);
  EXPECT_EQ(::GetFocus(), wrap.GetSafeHwnd());
}

TEST_F(HoverButtonTest, DisablingTheLastTabStopFocusesTheDialog) {
  // Leaves the hovered button as the only enabled tab stop. With no control to hand the focus to,
  // it must go to the dialog instead of staying on a disabled window, where key presses would be
  // lost.
  for (HWND other :
       {ok.GetSafeHwnd(), cancel.GetSafeHwnd(), wrap.GetSafeHwnd(), empty.GetSafeHwnd(), field}) {
    ::EnableWindow(other, FALSE);
  }
  hover.SetFocus();
  StartOver(hover, true);
  hover.EnableWindow(FALSE);
  EXPECT_FALSE(hover.IsHover());
  EXPECT_EQ(::GetFocus(), dialog.GetSafeHwnd());
}

TEST_F(HoverButtonTest, SetStateColorAcceptsSlotsBelowSix) {
  struct {
    BYTE slot;
    int result;
  } const cases[] = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 3}, {255, 3}};
  // 5 is the last valid slot, 6 the first beyond the table and 255 the largest value a BYTE can
  // hold.
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.slot));
    // Restores six different colours in each round, so that a write to the wrong slot shows up as
    // a difference from before.
    UseTestColours(hover);
    COLORREF before[CHoverButton::StateColorCount];
    for (BYTE s = 0; s < CHoverButton::StateColorCount; ++s) before[s] = hover.GetStateColor(s);
    int result = -1;
    const Repaints r =
        CountRepaints(hover, [&] { result = hover.SetStateColor(c.slot, RGB(12, 34, 56), true); });
    EXPECT_EQ(result, c.result);
    for (BYTE s = 0; s < CHoverButton::StateColorCount; ++s) {
      // For slots 6 and 255 no s equals the slot, so this line then demands that all six colours
      // are unchanged.
      EXPECT_EQ(hover.GetStateColor(s), s == c.slot ? RGB(12, 34, 56) : before[s]);
    }
    // A rejected slot must not repaint, although a repaint was asked for.
    EXPECT_EQ(r.faces, c.result == 0 ? 1 : 0);
  }
  // Without repaint asked: stored, not repainted.
  const Repaints quiet =
      CountRepaints(hover, [this] { EXPECT_EQ(hover.SetStateColor(2, RGB(1, 1, 1), false), 0); });
  EXPECT_EQ(quiet.faces, 0);
  EXPECT_EQ(hover.GetStateColor(2), RGB(1, 1, 1));
}

TEST_F(HoverButtonTest, TheFocusCaptionSlotChangesNoDrawing) {
  UseTestColours(hover);
  for (bool focused : {false, true}) {
    SCOPED_TRACE(focused);
    ::SetFocus(focused ? hover.GetSafeHwnd() : field);
    // Each round starts from the same slot colour; the round before left the grey one in place.
    hover.SetStateColor(CHoverButton::TextFocus, kTextFocus, false);
    const Image before = Print(hover);
    hover.SetStateColor(CHoverButton::TextFocus, RGB(90, 90, 90), false);
    // Compares whole pictures, with and without the focus, so a single pixel drawn from this slot
    // would fail the test.
    EXPECT_EQ(Print(hover).pixels, before.pixels);
  }
}

TEST_F(HoverButtonTest, SetHoverCursorResults) {
  int result = -1;
  Repaints r = CountRepaints(hover, [&] { result = hover.SetHoverCursor(IDC_HAND_CURSOR, true); });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(r.faces, 1);
  const HCURSOR hand = hover.GetHoverCursor();
  ASSERT_NE(hand, nullptr);
  ICONINFO info{};
  // GetIconInfo fails on a destroyed handle, so this test also uses it to tell whether a cursor is
  // still alive.
  ASSERT_TRUE(::GetIconInfo(hand, &info));
  EXPECT_FALSE(info.fIcon);
  EXPECT_EQ(info.xHotspot, 5u);
  EXPECT_EQ(info.yHotspot, 0u);
  // GetIconInfo creates new bitmaps for the caller, who must delete them; the cursor itself is not
  // affected.
  if (info.hbmMask) ::DeleteObject(info.hbmMask);
  if (info.hbmColor) ::DeleteObject(info.hbmColor);
  // TRUE tells the system that the cursor has been chosen, which keeps the default handling from
  // putting the arrow back.
  EXPECT_EQ(::SendMessageA(hover, WM_SETCURSOR, reinterpret_cast<WPARAM>(hover.GetSafeHwnd()),
                           MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)),
            TRUE);
  EXPECT_EQ(::GetCursor(), hand);

  // Only the low 16 bits name the resource.
  EXPECT_EQ(hover.SetHoverCursor(0x10000 | IDC_HAND_CURSOR, false), 0);
  EXPECT_NE(hover.GetHoverCursor(), nullptr);
  EXPECT_FALSE(::GetIconInfo(hand, &info)) << "the replaced cursor is destroyed";

  // An id that names no cursor: 1, no cursor, repainted all the same, default cursor handling.
  const HCURSOR second = hover.GetHoverCursor();
  // Both ids exist, but as a clip and a dialog template, so the lookup must go by resource type as
  // well as by number.
  for (int notACursor : {IDR_SEARCH_CLIP, IDD_TEST_BUTTONS}) {
    SCOPED_TRACE(notACursor);
    r = CountRepaints(hover, [&] { result = hover.SetHoverCursor(notACursor, true); });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(r.faces, 1);
    EXPECT_EQ(hover.GetHoverCursor(), nullptr);
  }
  // The failed calls must also have released the cursor that was set before them.
  EXPECT_FALSE(::GetIconInfo(second, &info));
  ::SendMessageA(hover, WM_SETCURSOR, reinterpret_cast<WPARAM>(hover.GetSafeHwnd()),
                 MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
  EXPECT_NE(::GetCursor(), second);

  // Id 0: the cursor goes, 0, and no repaint even when asked.
  ASSERT_EQ(hover.SetHoverCursor(IDC_HAND_CURSOR, false), 0);
  // The handle is kept in a local because the button forgets it, and its destruction can be
  // checked only by value.
  const HCURSOR third = hover.GetHoverCursor();
  r = CountRepaints(hover, [&] { result = hover.SetHoverCursor(0, true); });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(r.faces, 0);
  EXPECT_EQ(hover.GetHoverCursor(), nullptr);
  EXPECT_FALSE(::GetIconInfo(third, &info));
}

TEST_F(HoverButtonTest, TheHoverCursorIsDestroyedWithTheButton) {
  // Allocated on the heap so that the test chooses the moment of destruction and can look at the
  // cursor afterwards.
  auto* button = new CHoverButton;
  ASSERT_TRUE(button->Create("temp", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON,
                             CRect(150, 90, 200, 110), &dialog, 1999));
  ASSERT_EQ(button->SetHoverCursor(IDC_HAND_CURSOR, false), 0);
  const HCURSOR cursor = button->GetHoverCursor();
  ICONINFO info{};
  ASSERT_TRUE(::GetIconInfo(cursor, &info));
  if (info.hbmMask) ::DeleteObject(info.hbmMask);
  if (info.hbmColor) ::DeleteObject(info.hbmColor);
  delete button;
  EXPECT_FALSE(::GetIconInfo(cursor, &info));
}

TEST_F(HoverButtonTest, SetFrameVisibleRepaintsWhenAsked) {
  int result = -1;
  Repaints r = CountRepaints(hover, [&] { result = hover.SetFrameVisible(false, true); });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(r.faces, 1);
  r = CountRepaints(hover, [&] { result = hover.SetFrameVisible(true, false); });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(r.faces, 0);
  // Resetting goes back to the system's button colours, the ones a new object has, and not to the
  // dark scheme set when attaching.
  r = CountRepaints(hover, [&] { result = hover.ResetColors(true); });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(r.faces, 1);
  EXPECT_EQ(hover.GetStateColor(CHoverButton::FaceActive), ::GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(hover.GetStateColor(CHoverButton::TextNormal), ::GetSysColor(COLOR_BTNTEXT));
}

// Painting, checked in the pixels that WM_PRINTCLIENT produces.
enum class Look { Normal, Focused, Hovered, HoveredFocused, Pressed, Disabled };

class HoverPaintTest : public HoverButtonTest {
 protected:
  void SetUp() override {
    HoverButtonTest::SetUp();
    UseTestColours(hover);
  }
  // Starts from a common ground, with the focus elsewhere and no hover, and then adds the look. It
  // undoes neither the pressed nor the disabled state; a test that goes on to another look has to
  // do that itself.
  void Show(Look look) {
    ::SetFocus(field);
    StartOver(hover, false);
    switch (look) {
      case Look::Normal:
        break;
      case Look::Focused:
        hover.SetFocus();
        break;
      case Look::Hovered:
        StartOver(hover, true);
        break;
      case Look::HoveredFocused:
        // The focus comes first and the hover last, so that nothing caused by the focus change can
        // undo the hover.
        hover.SetFocus();
        StartOver(hover, true);
        break;
      case Look::Pressed:
        // Sets the pressed state directly, without a mouse press, so no click is sent and no mouse
        // capture is left behind.
        hover.SendMessage(BM_SETSTATE, TRUE);
        break;
      case Look::Disabled:
        hover.EnableWindow(FALSE);
        break;
    }
  }
};

TEST_F(HoverPaintTest, FaceColourFollowsTheState) {
  struct {
    Look look;
    COLORREF face;
  } const cases[] = {{Look::Normal, kFaceNormal},  {Look::Focused, kFaceFocus},
                     {Look::Hovered, kFaceActive}, {Look::HoveredFocused, kFaceActive},
                     {Look::Pressed, kFaceActive}, {Look::Disabled, kFaceNormal}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.look));
    Show(c.look);
    // The fill is a colour the button does not use, so a pixel the painting missed is still
    // visible in the picture.
    const Image image = Print(hover);
    // Inside the focus frame's ring, clear of the caption.
    EXPECT_EQ(image.At(4, 4), c.face);
    EXPECT_EQ(image.At(image.width - 5, image.height - 5), c.face);
    EXPECT_EQ(image.Count(kUnpainted), 0) << "the face is opaque";
    // Undoes the Disabled and Pressed looks, which the next Show would not reset.
    hover.EnableWindow(TRUE);
    hover.SendMessage(BM_SETSTATE, FALSE);
  }
}

TEST_F(HoverPaintTest, FrameOnlyWhenSwitchedOnAndHoveredOrPressed) {
  const COLORREF light = ::GetSysColor(COLOR_BTNHIGHLIGHT);
  const COLORREF dark = ::GetSysColor(COLOR_BTNSHADOW);
  // Light above and dark below looks raised, for the hover; the two swap for the pressed look.
  // With the frame off, the edges must have the face colour.
  struct {
    bool frame;
    Look look;
    COLORREF topLeft;      // top and left edges
    COLORREF bottomRight;  // bottom and right edges
  } const cases[] = {
      {true, Look::Normal, kFaceNormal, kFaceNormal},
      {true, Look::Focused, kFaceFocus, kFaceFocus},
      {true, Look::Hovered, light, dark},
      {true, Look::Pressed, dark, light},
      {false, Look::Hovered, kFaceActive, kFaceActive},
      {false, Look::Pressed, kFaceActive, kFaceActive},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "frame " << c.frame << " look " << static_cast<int>(c.look));
    hover.SetFrameVisible(c.frame, false);
    Show(c.look);
    const Image image = Print(hover);
    const int w = image.width, h = image.height;
    // Only the two corners that belong to a single colour are read. The other two are where a
    // light and a dark edge meet, and their colour is left open.
    EXPECT_EQ(image.At(0, 0), c.topLeft);
    EXPECT_EQ(image.At(w / 2, 0), c.topLeft);
    EXPECT_EQ(image.At(0, h / 2), c.topLeft);
    EXPECT_EQ(image.At(w - 1, h / 2), c.bottomRight);
    EXPECT_EQ(image.At(w / 2, h - 1), c.bottomRight);
    EXPECT_EQ(image.At(w - 1, h - 1), c.bottomRight);
    // One pixel wide: the next ring in is face.
    EXPECT_NE(image.At(1, h / 2), light);
    EXPECT_NE(image.At(1, h / 2), dark);
    hover.SendMessage(BM_SETSTATE, FALSE);
  }
}

TEST_F(HoverPaintTest, CaptionColoursAndThePressedOffset) {
  // Without the frame and without the focus, the caption is the only thing that differs from the
  // face, so BoundsNot of the face colour gives the caption's box.
  hover.SetFrameVisible(false, false);
  Show(Look::Normal);
  const Image normal = Print(hover);
  Show(Look::Focused);
  const Image focused = Print(hover);
  Show(Look::Hovered);
  const Image hovered = Print(hover);
  Show(Look::Pressed);
  const Image pressed = Print(hover);

  EXPECT_GT(normal.Count(kTextNormal), 0);
  // The focused picture is checked by colour only; its focus frame would widen the box used for
  // the positions below.
  EXPECT_GT(focused.Count(kTextNormal), 0) << "focus keeps the normal caption colour";
  EXPECT_GT(hovered.Count(kTextActive), 0);
  EXPECT_GT(pressed.Count(kTextActive), 0);
  EXPECT_EQ(pressed.Count(kTextNormal), 0);

  CRect caption = normal.BoundsNot(kFaceNormal);
  ASSERT_FALSE(caption.IsRectEmpty());
  EXPECT_EQ(hovered.BoundsNot(kFaceActive), caption);
  // Pressing moves the caption by one pixel each way without changing its size: a box from (20, 5)
  // to (60, 17) becomes (21, 6) to (61, 18).
  caption.OffsetRect(1, 1);
  EXPECT_EQ(pressed.BoundsNot(kFaceActive), caption);
}

TEST_F(HoverPaintTest, DisabledCaptionIsEngraved) {
  hover.SetFrameVisible(false, false);
  Show(Look::Normal);
  const Image enabled = Print(hover);
  Show(Look::Disabled);
  const Image image = Print(hover);

  const COLORREF light = ::GetSysColor(COLOR_BTNHIGHLIGHT);
  const COLORREF dark = ::GetSysColor(COLOR_BTNSHADOW);
  EXPECT_GT(image.Count(light), 0);
  EXPECT_GT(image.Count(dark), 0);
  EXPECT_EQ(image.Count(kTextNormal), 0);
  EXPECT_EQ(image.Count(kTextActive), 0);
  // The block as a whole: where the enabled caption is, grown by the one-pixel offset.
  const CRect caption = enabled.BoundsNot(kFaceNormal);
  // The highlight copy lies one pixel right and down of the shadow copy, so only the right and
  // bottom sides grow: (20, 5)-(60, 17) becomes (20, 5)-(61, 18).
  EXPECT_EQ(image.BoundsNot(kFaceNormal),
            CRect(caption.left, caption.top, caption.right + 1, caption.bottom + 1));
  // The shadow copy covers the enabled caption's glyphs; the highlight copy lies one pixel right
  // and down of them (text edges may be smoothed, so only solid pixels are compared).
  for (int y = 1; y < image.height; ++y) {
    // Both loops start at 1 because the highlight check reads the pixel above and to the left.
    for (int x = 1; x < image.width; ++x) {
      if (image.At(x, y) == dark) {
        // ASSERT stops at the first wrong pixel, which is printed, instead of reporting each one
        // in turn.
        ASSERT_EQ(enabled.At(x, y), kTextNormal) << x << "," << y;
      }
      if (image.At(x, y) == light) {
        ASSERT_EQ(enabled.At(x - 1, y - 1), kTextNormal) << x << "," << y;
      }
    }
  }
}

TEST_F(HoverPaintTest, WideCaptionWrapsAndIsCentredAsABlock) {
  UseTestColours(wrap);
  wrap.SetFrameVisible(false, false);
  const Image image = Print(wrap);
  const CRect caption = image.BoundsNot(kFaceNormal);
  ASSERT_FALSE(caption.IsRectEmpty());

  TEXTMETRICA metrics{};
  HDC dc = ::GetDC(wrap);
  // The line height is measured in the button's own font; a new DC starts with another one, and
  // the comparison would then mean nothing.
  HGDIOBJ old = ::SelectObject(dc, wrap.GetFont());
  ::GetTextMetricsA(dc, &metrics);
  ::SelectObject(dc, old);
  ::ReleaseDC(wrap, dc);

  // A single line's glyphs fit within tmHeight, so a taller box can only come from wrapped text.
  EXPECT_GT(caption.Height(), metrics.tmHeight) << "more than one line";
  EXPECT_GT(caption.left, 0);
  EXPECT_LT(caption.right, image.width);
  // The box is that of the inked pixels and not of the text cells, and the halves are rounded, so
  // the centre may be off by a little.
  EXPECT_LE(std::abs(caption.CenterPoint().x - image.width / 2), 2);
  EXPECT_LE(std::abs(caption.CenterPoint().y - image.height / 2), 3);
}

TEST_F(HoverPaintTest, EmptyCaptionPaintsOnlyTheFace) {
  UseTestColours(empty);
  const Image image = Print(empty);
  // Every pixel must be face: this button has neither hover, focus nor default mark here, so with
  // no caption there is nothing else to draw.
  EXPECT_EQ(image.Count(kFaceNormal), image.width * image.height);
}

// The focus frame two pixels inside the edge in the normal caption colour, and the default
// button's outline on the edge halfway between face and caption; the rest of the look is
// unchanged by them. A button drawn without a frame has no outline either, default or not, and
// keeps its focus frame.
TEST_F(HoverPaintTest, FocusFrameAndDefaultMark) {
  const COLORREF light = ::GetSysColor(COLOR_BTNHIGHLIGHT);
  // Halfway between kFaceNormal and kTextNormal.
  const COLORREF mark = RGB(127, 60, 127);
  struct {
    const char* name;
    bool isDefault;
    Look look;
    COLORREF edge;   // the outermost ring
    COLORREF ring1;  // one pixel in
    COLORREF ring2;  // two pixels in, on the focus frame's dots
    // Rows that leave this out are drawn with the frame; only the last three switch it off.
    bool frame = true;
  } const cases[] = {
      {"plain", false, Look::Normal, kFaceNormal, kFaceNormal, kFaceNormal},
      {"focused", false, Look::Focused, kFaceFocus, kFaceFocus, kTextNormal},
      {"default", true, Look::Normal, mark, kFaceNormal, kFaceNormal},
      {"default focused", true, Look::Focused, mark, kFaceFocus, kTextNormal},
      // While hovered the state frame takes the edge; the focus frame stays.
      {"default focused hovered", true, Look::HoveredFocused, light, kFaceActive, kTextNormal},
      {"default disabled", true, Look::Disabled, kFaceNormal, kFaceNormal, kFaceNormal},
      {"default without a frame", true, Look::Normal, kFaceNormal, kFaceNormal, kFaceNormal,
       false},
      {"default focused without a frame", true, Look::Focused, kFaceFocus, kFaceFocus,
       kTextNormal, false},
      {"default focused hovered without a frame", true, Look::HoveredFocused, kFaceActive,
       kFaceActive, kTextNormal, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    hover.SetFrameVisible(c.frame, false);
    ::SendMessageA(hover, BM_SETSTYLE, c.isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
    Show(c.look);
    if (c.look == Look::Focused || c.look == Look::HoveredFocused) {
      // Focusing a push button makes the dialog manager move the default to it; put it back.
      ::SendMessageA(hover, BM_SETSTYLE, c.isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
    }
    // Confirms that focusing has not left the mark in another state than the row asks for, which
    // would make the pixel checks meaningless.
    ASSERT_EQ(hover.IsDefault(), c.isDefault);
    const Image image = Print(hover);
    const int w = image.width, h = image.height;
    for (int ring = 0; ring < 2; ++ring) {
      SCOPED_TRACE(ring);
      const COLORREF expected = ring == 0 ? c.edge : c.ring1;
      // The middle of each side: left, top; and right, bottom, where the state frame is dark,
      // so only the ring inside it is compared there.
      EXPECT_EQ(image.At(ring, h / 2), expected);
      EXPECT_EQ(image.At(w / 2, ring), expected);
      // A light edge means the state frame is drawn, whose right and bottom sides have the other
      // colour; the next ring in is still checked on all sides.
      if (ring > 0 || c.edge != light) {
        EXPECT_EQ(image.At(w - 1 - ring, h / 2), expected);
        EXPECT_EQ(image.At(w / 2, h - 1 - ring), expected);
      }
    }
    // The focus frame's ring is dotted: a pixel whose distance from the ring's top-left corner
    // is even is a dot, its neighbour along the side is face. Near the middle of each side.
    const auto dot = [](int from, int toward) { return from + (toward - from) / 2 * 2; };
    const int x = dot(2, w / 2), y = dot(2, h / 2);
    const int right = w - 3, bottom = h - 3;
    // On the far sides both distances count, so the parity of their sum decides. With w = 80 and h
    // = 25, right is 77 and y is 12; 75 + 10 is odd, so the dot is one lower, at 13.
    const int rightY = (right - 2 + y - 2) % 2 == 0 ? y : y + 1;
    const int bottomX = (x - 2 + bottom - 2) % 2 == 0 ? x : x + 1;
    const struct {
      CPoint dot;
      CPoint gap;
    } sides[] = {{{2, y}, {2, y + 1}},
                 {{x, 2}, {x + 1, 2}},
                 {{right, rightY}, {right, rightY + 1}},
                 {{bottomX, bottom}, {bottomX + 1, bottom}}};
    for (const auto& side : sides) {
      SCOPED_TRACE(::testing::Message() << side.dot.x << "," << side.dot.y);
      // In the rows without focus ring2 is the face colour, so the same positions prove that no
      // focus frame was drawn.
      EXPECT_EQ(image.At(side.dot.x, side.dot.y), c.ring2);
      EXPECT_EQ(image.At(side.gap.x, side.gap.y), c.ring1);
    }
    // Only the disabled row needs this, but the next round could not focus or hover the button
    // without it.
    hover.EnableWindow(TRUE);
  }
  hover.SetFrameVisible(true, false);
}

}  // namespace
