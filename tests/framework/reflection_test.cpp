// Reflection: colour queries, owner drawing and notifications (custom draw above all) go first to
// the object of the child that sent them. The child's answer wins where it answered, a 0 answer
// (CDRF_DODEFAULT) is still an answer, and what the child leaves goes on to the parent.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/app.h"
#include "framework/button.h"
#include "framework/dialog.h"
#include "framework/dialog_script.h"
#include "framework/edit.h"
#include "framework/gdi.h"
#include "framework/headerctrl.h"
#include "framework/listctrl.h"
#include "test_ids.h"
#include "test_window.h"

namespace {

// Follows a child control's message to its parent and back to the child's own object. Child and
// parent handlers append to the shared g_log, so one list shows who was asked and in what order;
// it has to be cleared before a new check. Some queries are sent by hand with the system's own
// parameters, while other tests paint real windows to see the same route taken. The notification
// tests run inside a modal dialog, driven by a script queued before DoModal.
std::vector<std::string> g_log;

constexpr COLORREF kChildText = RGB(240, 240, 240);

class CColorEdit : public CEdit {
 public:
  CBrush m_brush{RGB(10, 10, 10)};
  // False makes CtlColor return null, which stands for no answer; the call is still logged, so
  // being asked and answering can be told apart.
  bool m_answer = true;
  UINT m_lastKind = 0xFFFF;

 protected:
  HBRUSH CtlColor(CDC* dc, UINT kind) {
    g_log.push_back("child colour");
    m_lastKind = kind;
    if (!m_answer) return nullptr;
    dc->SetTextColor(kChildText);
    // The brush is a member, so the handle given out stays valid for the painting that follows the
    // return.
    return m_brush;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CColorEdit, CEdit)
ON_WM_CTLCOLOR_REFLECT()
END_MESSAGE_MAP()

class CColorParent : public CTestFrame {
 public:
  CBrush m_brush{RGB(1, 2, 3)};
  HBRUSH m_baseAnswer = nullptr;
  bool m_useOwn = true;

 protected:
  HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT kind) {
    // The base handler is what asks the child, so the child's log line comes before the parent's.
    m_baseAnswer = CTestFrame::OnCtlColor(dc, wnd, kind);
    g_log.push_back("parent colour");
    return m_useOwn ? static_cast<HBRUSH>(m_brush) : m_baseAnswer;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CColorParent, CTestFrame)
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

HWND MakeEdit(CWnd& parent, int id) {
  // A plain system edit with no object behind it; a test that wants one calls SubclassWindow. For
  // a child window the menu argument carries the control id.
  return ::CreateWindowExA(0, "EDIT", "text", WS_CHILD | WS_VISIBLE, 0, 0, 100, 20, parent.m_hWnd,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
}

class ColourReflectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_log.clear();
    dc = ::GetDC(nullptr);
  }
  void TearDown() override { ::ReleaseDC(nullptr, dc); }
  // Sends what the system sends when a control is about to paint: the device context in wParam,
  // the child's handle in lParam. The parent need not be visible for this.
  LRESULT Ask(CWnd& parent, HWND child, UINT message = WM_CTLCOLOREDIT) {
    return parent.SendMessage(message, reinterpret_cast<WPARAM>(dc),
                              reinterpret_cast<LPARAM>(child));
  }
  HDC dc = nullptr;
};

TEST_F(ColourReflectionTest, ParentWithoutHandlerGivesTheChildsAnswer) {
  CTestFrame parent;
  CColorEdit child;
  ASSERT_TRUE(child.SubclassWindow(MakeEdit(parent, 1)));
  ::SetTextColor(dc, RGB(0, 0, 0));
  EXPECT_EQ(Ask(parent, child.m_hWnd), reinterpret_cast<LRESULT>(child.m_brush.GetSafeHandle()));
  EXPECT_EQ(::GetTextColor(dc), kChildText);
  EXPECT_EQ(child.m_lastKind, static_cast<UINT>(CTLCOLOR_EDIT));
  // A read-only or disabled edit asks with the static kind, and gets the same answer.
  EXPECT_EQ(Ask(parent, child.m_hWnd, WM_CTLCOLORSTATIC),
            reinterpret_cast<LRESULT>(child.m_brush.GetSafeHandle()));
  EXPECT_EQ(child.m_lastKind, static_cast<UINT>(CTLCOLOR_STATIC));
}

TEST_F(ColourReflectionTest, ChildAnswersFirstAndTheParentHandlerDecides) {
  CColorParent parent;
  CColorEdit child;
  ASSERT_TRUE(child.SubclassWindow(MakeEdit(parent, 1)));

  EXPECT_EQ(Ask(parent, child.m_hWnd), reinterpret_cast<LRESULT>(parent.m_brush.GetSafeHandle()));
  EXPECT_EQ(g_log, (std::vector<std::string>{"child colour", "parent colour"}));
  // The base handler hands the parent what the child answered.
  EXPECT_EQ(parent.m_baseAnswer, child.m_brush.GetSafeHandle());
  // The parent replaced the brush but not the text colour, so what the child set in the device
  // context remains.
  EXPECT_EQ(::GetTextColor(dc), kChildText);

  parent.m_useOwn = false;
  EXPECT_EQ(Ask(parent, child.m_hWnd), reinterpret_cast<LRESULT>(child.m_brush.GetSafeHandle()));
}

TEST_F(ColourReflectionTest, ChildThatDoesNotAnswerLeavesTheDefault) {
  CColorParent parent;
  CColorEdit child;
  ASSERT_TRUE(child.SubclassWindow(MakeEdit(parent, 1)));
  child.m_answer = false;
  parent.m_useOwn = false;
  // Asks the default procedure directly, past the objects, for the brush to compare with. It is a
  // shared system brush, so the handles can be compared.
  HBRUSH byDefault = reinterpret_cast<HBRUSH>(
      ::DefWindowProcA(parent.m_hWnd, WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc),
                       reinterpret_cast<LPARAM>(child.m_hWnd)));
  EXPECT_EQ(Ask(parent, child.m_hWnd), reinterpret_cast<LRESULT>(byDefault));
  EXPECT_EQ(parent.m_baseAnswer, byDefault);
  EXPECT_EQ(g_log, (std::vector<std::string>{"child colour", "parent colour"}));

  // A child without an object is not asked.
  g_log.clear();
  HWND foreign = MakeEdit(parent, 2);
  EXPECT_EQ(Ask(parent, foreign), reinterpret_cast<LRESULT>(byDefault));
  EXPECT_EQ(g_log, std::vector<std::string>{"parent colour"});
}

TEST_F(ColourReflectionTest, PaintingARealEditAsksItsObject) {
  CTestFrame parent(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  CColorEdit child;
  ASSERT_TRUE(child.SubclassWindow(MakeEdit(parent, 1)));
  child.Invalidate();
  child.UpdateWindow();
  // Searched for rather than compared with a whole list, because how often a control asks while
  // painting is up to the system.
  EXPECT_NE(std::find(g_log.begin(), g_log.end(), "child colour"), g_log.end());
}

// Custom draw and other notifications.

class CDrawList : public CListCtrl {
 public:
  std::vector<DWORD> m_stages;
  bool m_extendedPassesOn = false;

 protected:
  // The control sends the item stages only if the answer to CDDS_PREPAINT is CDRF_NOTIFYITEMDRAW;
  // without it the painting test would not see CDDS_ITEMPREPAINT. At the other stages the answer
  // is 0, which must still count as an answer.
  void OnCustomDraw(NMHDR* header, LRESULT* result) {
    auto* draw = reinterpret_cast<NMLVCUSTOMDRAW*>(header);
    m_stages.push_back(draw->nmcd.dwDrawStage);
    g_log.push_back("list draw");
    *result = draw->nmcd.dwDrawStage == CDDS_PREPAINT ? CDRF_NOTIFYITEMDRAW : CDRF_DODEFAULT;
  }
  BOOL OnClick(NMHDR*, LRESULT* result) {
    g_log.push_back("list click");
    *result = 3;
    // FALSE passes the notification on, and the parent's 4 then replaces the 3 set here; TRUE ends
    // it with the 3.
    return m_extendedPassesOn ? FALSE : TRUE;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CDrawList, CListCtrl)
ON_NOTIFY_REFLECT(NM_CUSTOMDRAW, OnCustomDraw)
ON_NOTIFY_REFLECT_EX(NM_CLICK, OnClick)
END_MESSAGE_MAP()

class CHeaderProbe : public CHeaderCtrl {
 public:
  std::vector<DWORD> m_stages;

 protected:
  void OnCustomDraw(NMHDR* header, LRESULT* result) {
    auto* draw = reinterpret_cast<NMCUSTOMDRAW*>(header);
    m_stages.push_back(draw->dwDrawStage);
    *result = draw->dwDrawStage == CDDS_PREPAINT ? CDRF_NOTIFYITEMDRAW : CDRF_DODEFAULT;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CHeaderProbe, CHeaderCtrl)
ON_NOTIFY_REFLECT(NM_CUSTOMDRAW, OnCustomDraw)
END_MESSAGE_MAP()

class CListDialog : public CDialog {
 public:
  CListDialog() : CDialog(IDD_LIST) {}
  CDrawList m_list;
  CHeaderProbe m_header;
  int m_dispInfoCalls = 0;

 protected:
  void DoDataExchange(CDataExchange* pDX) override { DDX_Control(pDX, IDC_LIST, m_list); }
  BOOL OnInitDialog() override {
    // Runs the data exchange that ties m_list to its control, so it has to come before the calls
    // on m_list.
    CDialog::OnInitDialog();
    m_list.InsertColumn(0, "Column", LVCFMT_LEFT, 120);
    // A header notifies its parent, which is the list and not the dialog; it needs an object of
    // its own for its custom draw to be reflected.
    m_header.SubclassWindow(m_list.GetHeaderCtrl()->m_hWnd);
    // Three rows without stored text, so the list asks for the text through LVN_GETDISPINFO while
    // it paints. With no rows there would be no item stage.
    m_list.SetItemCountEx(3);
    return TRUE;
  }
  void OnParentDraw(NMHDR*, LRESULT* result) {
    g_log.push_back("parent draw");
    *result = 0x99;
  }
  void OnParentClick(NMHDR*, LRESULT* result) {
    g_log.push_back("parent click");
    *result = 4;
  }
  void OnGetDispInfo(NMHDR* header, LRESULT*) {
    auto* info = reinterpret_cast<NMLVDISPINFOA*>(header);
    ++m_dispInfoCalls;
    // pszText is a buffer to fill only when LVIF_TEXT is set. "row" and its terminator take 4
    // bytes, and lstrcpynA keeps the copy within the given size.
    if ((info->item.mask & LVIF_TEXT) && info->item.cchTextMax > 4) {
      lstrcpynA(info->item.pszText, "row", info->item.cchTextMax);
    }
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CListDialog, CDialog)
ON_NOTIFY(NM_CUSTOMDRAW, IDC_LIST, OnParentDraw)
ON_NOTIFY(NM_CLICK, IDC_LIST, OnParentClick)
ON_NOTIFY(LVN_GETDISPINFOA, IDC_LIST, OnGetDispInfo)
END_MESSAGE_MAP()

struct NotifyCase {
  const char* name;
  UINT code;
  DWORD stage;
  bool extendedPassesOn;
  LRESULT result;
  std::vector<std::string> log;
};

TEST(NotifyReflectionTest, ChildAnswerWinsAndZeroIsAnAnswer) {
  // The dialog contains a list view, whose window class must be registered before the dialog is
  // created.
  AfxInitCommonControls();
  ScriptDialog(IDD_LIST, [](CDialog& d) {
    auto& dialog = static_cast<CListDialog&>(d);
    const NotifyCase cases[] = {
        {"prepaint answered by the list",
         static_cast<UINT>(NM_CUSTOMDRAW),
         CDDS_PREPAINT,
         false,
         CDRF_NOTIFYITEMDRAW,
         {"list draw"}},
        {"CDRF_DODEFAULT (0) is still the list's answer",
         static_cast<UINT>(NM_CUSTOMDRAW),
         CDDS_ITEMPREPAINT,
         false,
         CDRF_DODEFAULT,
         {"list draw"}},
        {"reflect-ex that handles keeps the parent out",
         static_cast<UINT>(NM_CLICK),
         0,
         false,
         3,
         {"list click"}},
        {"reflect-ex that passes on lets the parent answer",
         static_cast<UINT>(NM_CLICK),
         0,
         true,
         4,
         {"list click", "parent click"}},
    };
    for (const NotifyCase& c : cases) {
      g_log.clear();
      dialog.m_list.m_extendedPassesOn = c.extendedPassesOn;
      NMLVCUSTOMDRAW draw = {};
      // The sender's handle is what leads to the child's object. In the NM_CLICK cases the
      // handlers read nothing from the structure.
      draw.nmcd.hdr.hwndFrom = dialog.m_list.m_hWnd;
      draw.nmcd.hdr.idFrom = IDC_LIST;
      draw.nmcd.hdr.code = c.code;
      draw.nmcd.dwDrawStage = c.stage;
      EXPECT_EQ(dialog.SendMessage(WM_NOTIFY, IDC_LIST, reinterpret_cast<LPARAM>(&draw)), c.result)
          << c.name;
      EXPECT_EQ(g_log, c.log) << c.name;
    }
    dialog.EndDialog(IDOK);
  });
  CListDialog dialog;
  EXPECT_EQ(dialog.DoModal(), IDOK);
  // Shows that the script was run; had it been left waiting, the checks inside it would have been
  // skipped silently.
  EXPECT_EQ(PendingDialogScripts(), 0u);
}

TEST(NotifyReflectionTest, PaintingAListReflectsItsCustomDrawAndItsHeaders) {
  AfxInitCommonControls();
  g_log.clear();
  ScriptDialog(IDD_LIST, [](CDialog& d) {
    auto& dialog = static_cast<CListDialog&>(d);
    // Painting is forced here, before EndDialog, so that the stages are recorded while the windows
    // exist.
    dialog.m_list.Invalidate();
    dialog.m_list.UpdateWindow();
    dialog.m_header.Invalidate();
    dialog.m_header.UpdateWindow();
    dialog.EndDialog(IDOK);
  });
  CListDialog dialog;
  ASSERT_EQ(dialog.DoModal(), IDOK);
  auto has = [](const std::vector<DWORD>& stages, DWORD stage) {
    return std::find(stages.begin(), stages.end(), stage) != stages.end();
  };
  EXPECT_TRUE(has(dialog.m_list.m_stages, CDDS_PREPAINT));
  EXPECT_TRUE(has(dialog.m_list.m_stages, CDDS_ITEMPREPAINT));
  EXPECT_TRUE(has(dialog.m_header.m_stages, CDDS_PREPAINT));
  EXPECT_TRUE(has(dialog.m_header.m_stages, CDDS_ITEMPREPAINT));
  // The list answered its custom draw at each stage, 0 included, so the parent was not called.
  EXPECT_EQ(std::find(g_log.begin(), g_log.end(), "parent draw"), g_log.end());
  // Notifications the list does not reflect still reach the dialog.
  EXPECT_GT(dialog.m_dispInfoCalls, 0);
}

// Owner drawing.

class COwnerDrawButton : public CButton {
 public:
  int m_draws = 0;
  void DrawItem(LPDRAWITEMSTRUCT item) override {
    ++m_draws;
    CDC* dc = CDC::FromHandle(item->hDC);
    dc->FillSolidRect(&item->rcItem, RGB(10, 10, 10));
  }
};

class CDrawParent : public CTestFrame {
 public:
  using CTestFrame::CTestFrame;
  int m_parentDraws = 0;

 protected:
  // Does not call the base, so it counts just the items that no child object drew.
  void OnDrawItem(int, LPDRAWITEMSTRUCT) { ++m_parentDraws; }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CDrawParent, CTestFrame)
ON_WM_DRAWITEM()
END_MESSAGE_MAP()

TEST(DrawItemReflectionTest, OwnerDrawnButtonDrawsItself) {
  CDrawParent parent(WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  COwnerDrawButton button;
  HWND h = ::CreateWindowExA(0, "BUTTON", "go", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, 10, 10, 80,
                             24, parent.m_hWnd, reinterpret_cast<HMENU>(5), nullptr, nullptr);
  // Attached before the first paint; a draw request sent earlier would be counted by the parent.
  ASSERT_TRUE(button.SubclassWindow(h));
  button.Invalidate();
  button.UpdateWindow();
  EXPECT_GT(button.m_draws, 0);
  EXPECT_EQ(parent.m_parentDraws, 0);

  // Owner drawing of something without an object stays with the parent.
  HWND foreign = ::CreateWindowExA(0, "BUTTON", "x", WS_CHILD | BS_OWNERDRAW, 0, 0, 10, 10,
                                   parent.m_hWnd, reinterpret_cast<HMENU>(6), nullptr, nullptr);
  // This button is not visible and so is not painted; the request is made up by hand. hDC stays
  // null, as the parent's handler does not use it.
  DRAWITEMSTRUCT item = {};
  item.CtlType = ODT_BUTTON;
  item.CtlID = 6;
  item.hwndItem = foreign;
  parent.SendMessage(WM_DRAWITEM, 6, reinterpret_cast<LPARAM>(&item));
  EXPECT_EQ(parent.m_parentDraws, 1);
}

}  // namespace
