// Message-map dispatch: entries reach their handlers with the arguments unpacked, derived maps
// come before their bases, "handled" stays apart from the answer, and what no entry takes goes
// to the default procedure or, for commands, to the application.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/app.h"
#include "framework/wnd.h"

namespace {

// Sends messages straight to hidden windows and compares the value SendMessage returns and the
// lines the handlers append to g_log. CProbe holds the base map and CDerivedProbe adds a map on
// top, so the log shows which of the two was reached. g_log is shared by the windows and the
// application object and has to be cleared before a new check. The last tests turn to the link
// between a window handle and its C++ object.
constexpr UINT kAppMessage = WM_APP + 1;
constexpr UINT kBaseOnlyMessage = WM_APP + 2;
constexpr UINT kSwallowText = WM_APP + 3;
constexpr UINT kCommandId = 40001;
constexpr UINT kButtonId = 1007;
constexpr UINT kRangeFirst = 40100;
constexpr UINT kAppCommandId = 40200;

std::vector<std::string> g_log;

class CProbe : public CWnd {
 public:
  // Created without WS_VISIBLE, so it stays off the screen. The caption "probe" is what a later
  // test expects to find unchanged.
  BOOL CreateHidden() {
    return CreateEx(0, nullptr, "probe", WS_OVERLAPPEDWINDOW, CRect(0, 0, 200, 100), nullptr, 0);
  }

 protected:
  LRESULT OnAppMessage(WPARAM w, LPARAM l) {
    g_log.push_back("base app " + std::to_string(w) + " " + std::to_string(l));
    return 42;
  }
  LRESULT OnBaseOnly(WPARAM, LPARAM) {
    g_log.push_back("base only");
    return 5;
  }
  void OnEnable(BOOL enable) { g_log.push_back("enable " + std::to_string(enable)); }
  // The message carries a window handle; the log prints 1 when the framework turned it into this
  // very object.
  void OnContextMenu(CWnd* wnd, CPoint point) {
    g_log.push_back("context " + std::to_string(wnd == this) + " " + std::to_string(point.x) + "," +
                    std::to_string(point.y));
  }
  void OnMouseMove(UINT flags, CPoint point) {
    g_log.push_back("move " + std::to_string(flags) + " " + std::to_string(point.x) + "," +
                    std::to_string(point.y));
  }
  void OnSysCommand(UINT id, LPARAM) { g_log.push_back("syscommand " + std::to_string(id)); }
  UINT OnGetDlgCode() { return DLGC_WANTALLKEYS; }
  void OnMenuCommand() { g_log.push_back("command"); }
  void OnButton() { g_log.push_back("button"); }
  void OnRange(UINT id) { g_log.push_back("range " + std::to_string(id)); }
  void OnNotifyItem(NMHDR* header, LRESULT* result) {
    g_log.push_back("notify " + std::to_string(header->idFrom));
    *result = 9;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CProbe, CWnd)
ON_MESSAGE(kAppMessage, OnAppMessage)
ON_MESSAGE(kBaseOnlyMessage, OnBaseOnly)
ON_WM_ENABLE()
ON_WM_CONTEXTMENU()
ON_WM_MOUSEMOVE()
ON_WM_SYSCOMMAND()
ON_WM_GETDLGCODE()
ON_COMMAND(kCommandId, OnMenuCommand)
ON_BN_CLICKED(kButtonId, OnButton)
ON_COMMAND_RANGE(kRangeFirst, kRangeFirst + 9, OnRange)
ON_NOTIFY(NM_CLICK, 77, OnNotifyItem)
END_MESSAGE_MAP()

class CDerivedProbe : public CProbe {
 protected:
  // Has the same name as the base handler but is not virtual there; the derived map's own entry is
  // what selects it.
  LRESULT OnAppMessage(WPARAM, LPARAM) {
    g_log.push_back("derived app");
    return 7;
  }
  // Answers 0 and so keeps WM_SETTEXT from the default procedure.
  LRESULT OnSwallowText(WPARAM, LPARAM) {
    g_log.push_back("swallowed");
    return 0;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CDerivedProbe, CProbe)
ON_MESSAGE(kAppMessage, OnAppMessage)
ON_MESSAGE(WM_SETTEXT, OnSwallowText)
END_MESSAGE_MAP()

class CCommandApp : public CWinApp {
 public:
  void OnAppCommand() { g_log.push_back("app command"); }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CCommandApp, CWinApp)
ON_COMMAND(kAppCommandId, OnAppCommand)
END_MESSAGE_MAP()

struct DispatchCase {
  const char* name;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  LRESULT result;
  std::vector<std::string> log;
};

class MessageMapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_log.clear();
    ASSERT_TRUE(probe.CreateHidden());
  }
  CDerivedProbe probe;
};

TEST_F(MessageMapTest, EntriesReachTheirHandlersWithArgumentsUnpacked) {
  NMHDR header = {};
  // With no sending window there is no child to reflect to, so the notification is matched by its
  // code and id in the map.
  header.hwndFrom = nullptr;
  header.idFrom = 77;
  header.code = static_cast<UINT>(NM_CLICK);
  NMHDR otherId = header;
  otherId.idFrom = 78;
  // The WORD casts give 0xFFFD and 0xFFFC. Read as unsigned they would be 65533 and 65532; the
  // handler must get -3 and -4.
  const LPARAM negativePoint = MAKELPARAM(static_cast<WORD>(-3), static_cast<WORD>(-4));

  // WM_COMMAND packs the id in the low word and the code in the high word: kRangeFirst + 3 arrives
  // as id 40103, code 0. BN_CLICKED is 0 as well, so a menu command and a click differ here by id,
  // while BN_SETFOCUS differs from the click by code. Where the log is empty and the result is 0,
  // no entry took the message.
  const DispatchCase cases[] = {
      {"derived entry wins over the base's", kAppMessage, 1, 2, 7, {"derived app"}},
      {"base entry still reached", kBaseOnlyMessage, 0, 0, 5, {"base only"}},
      {"context menu point is signed",
       WM_CONTEXTMENU,
       reinterpret_cast<WPARAM>(probe.m_hWnd),
       MAKELPARAM(0xFFFF, 0xFFFF),
       0,
       {"context 1 -1,-1"}},
      {"mouse point and flags", WM_MOUSEMOVE, MK_LBUTTON, negativePoint, 0, {"move 1 -3,-4"}},
      {"system command id", WM_SYSCOMMAND, 16, 0, 0, {"syscommand 16"}},
      {"dialog code result", WM_GETDLGCODE, 0, 0, DLGC_WANTALLKEYS, {}},
      {"menu command", WM_COMMAND, MAKEWPARAM(kCommandId, 0), 0, 0, {"command"}},
      {"button click by id and code",
       WM_COMMAND,
       MAKEWPARAM(kButtonId, BN_CLICKED),
       0,
       0,
       {"button"}},
      {"other notification of the button is not the click",
       WM_COMMAND,
       MAKEWPARAM(kButtonId, BN_SETFOCUS),
       0,
       0,
       {}},
      {"command range passes the id",
       WM_COMMAND,
       MAKEWPARAM(kRangeFirst + 3, 0),
       0,
       0,
       {"range 40103"}},
      {"notification by code and id",
       WM_NOTIFY,
       77,
       reinterpret_cast<LPARAM>(&header),
       9,
       {"notify 77"}},
      {"notification from another id is not taken",
       WM_NOTIFY,
       78,
       reinterpret_cast<LPARAM>(&otherId),
       0,
       {}},
  };
  for (const DispatchCase& c : cases) {
    g_log.clear();
    EXPECT_EQ(probe.SendMessage(c.message, c.wParam, c.lParam), c.result) << c.name;
    EXPECT_EQ(g_log, c.log) << c.name;
  }
}

TEST_F(MessageMapTest, SystemMessagesArriveThroughTheMap) {
  // WM_ENABLE is sent only when the state changes, and before EnableWindow returns. The new window
  // is enabled, so disabling comes first; the other order would log one line.
  probe.EnableWindow(FALSE);
  probe.EnableWindow(TRUE);
  EXPECT_EQ(g_log, (std::vector<std::string>{"enable 0", "enable 1"}));
}

TEST_F(MessageMapTest, AnAnswerOfZeroStillMeansHandled) {
  probe.SetWindowText("before");
  EXPECT_EQ(g_log, std::vector<std::string>{"swallowed"});
  // The default procedure never saw WM_SETTEXT, so the caption is still the one given at creation.
  EXPECT_EQ(probe.GetWindowText(), "probe");
}

TEST_F(MessageMapTest, UnhandledMessagesReachTheDefaultProcedure) {
  // A CProbe, because the derived map takes WM_SETTEXT and the caption would not change.
  CProbe plain;
  ASSERT_TRUE(plain.CreateHidden());
  plain.SetWindowText("caption");
  EXPECT_EQ(plain.GetWindowText(), "caption");
  EXPECT_EQ(plain.SendMessage(WM_APP + 50), 0);
}

TEST_F(MessageMapTest, CommandsNoWindowTakesGoToTheApplication) {
  // Constructing the object makes it the current application, so it must exist before the commands
  // are sent.
  CCommandApp app;
  EXPECT_EQ(AfxGetApp(), &app);
  probe.SendMessage(WM_COMMAND, MAKEWPARAM(kAppCommandId, 0), 0);
  // The window has its own entry for this id, so the command ends there.
  probe.SendMessage(WM_COMMAND, MAKEWPARAM(kCommandId, 0), 0);
  EXPECT_EQ(g_log, (std::vector<std::string>{"app command", "command"}));
}

TEST_F(MessageMapTest, OwningObjectDestroysItsWindowAndAWrapperDoesNot) {
  // Kept outside the block so the handle can still be checked after the object is gone.
  HWND owned;
  {
    CProbe local;
    ASSERT_TRUE(local.CreateHidden());
    EXPECT_TRUE(local.OwnsWindow());
    owned = local.m_hWnd;
    EXPECT_EQ(CWnd::FromHandlePermanent(owned), &local);
  }
  EXPECT_FALSE(::IsWindow(owned));
  EXPECT_EQ(CWnd::FromHandlePermanent(owned), nullptr);

  HWND foreign = ::CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                   nullptr, nullptr);
  {
    CWnd wrapper;
    ASSERT_TRUE(wrapper.Attach(foreign));
    EXPECT_FALSE(wrapper.OwnsWindow());
    EXPECT_EQ(CWnd::FromHandlePermanent(foreign), &wrapper);
    // A window that has its object cannot be given a second one.
    CWnd second;
    EXPECT_FALSE(second.Attach(foreign));
    EXPECT_FALSE(second.Attach(probe.m_hWnd));
  }
  // The wrapper's destructor let go of the window without destroying it, which is why the test
  // destroys it itself.
  EXPECT_TRUE(::IsWindow(foreign));
  EXPECT_EQ(CWnd::FromHandlePermanent(foreign), nullptr);
  // The refused Attach, and the destruction of that second object, must leave the probe's own
  // entry in place.
  EXPECT_EQ(CWnd::FromHandlePermanent(probe.m_hWnd), &probe);
  ::DestroyWindow(foreign);
}

TEST_F(MessageMapTest, TemporaryWrappersDoNotTakeOverAWindow) {
  CWnd* temporary = CWnd::FromHandle(::GetDesktopWindow());
  ASSERT_NE(temporary, nullptr);
  EXPECT_EQ(temporary->m_hWnd, ::GetDesktopWindow());
  EXPECT_FALSE(temporary->OwnsWindow());
  // A temporary wrapper must not be entered as the permanent object, or a later Attach for that
  // window would be refused.
  EXPECT_EQ(CWnd::FromHandlePermanent(::GetDesktopWindow()), nullptr);
  // The attached object is what FromHandle gives for a routed window.
  EXPECT_EQ(CWnd::FromHandle(probe.m_hWnd), &probe);
}

}  // namespace
