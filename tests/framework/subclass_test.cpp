// Subclassing: our procedure goes in front of whatever the window had, messages the object does
// not take (or passes on with Default) still reach the procedures behind it, and letting go
// leaves a working chain whether or not someone subclassed on top of us.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/edit.h"
#include "test_window.h"

namespace {

std::vector<std::string> g_log;

class CCharFilter : public CEdit {
 public:
  bool m_block = false;
  HWND m_seenInPreSubclass = nullptr;
  bool m_ourProcInPreSubclass = true;

 protected:
  void PreSubclassWindow() override {
    m_seenInPreSubclass = m_hWnd;
    m_ourProcInPreSubclass =
        reinterpret_cast<WNDPROC>(::GetWindowLongPtrA(m_hWnd, GWLP_WNDPROC)) == FrameworkWindowProc;
    ModifyStyle(0, ES_UPPERCASE);
    CEdit::PreSubclassWindow();
  }
  void OnChar(UINT ch, UINT, UINT) {
    g_log.push_back(std::string("char ") + static_cast<char>(ch));
    if (!m_block) Default();
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CCharFilter, CEdit)
ON_WM_CHAR()
END_MESSAGE_MAP()

// A foreign subclass procedure, as another library would install one.
WNDPROC g_foreignSuper = nullptr;
int g_foreignCalls = 0;
LRESULT CALLBACK ForeignProc(HWND h, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_CHAR) ++g_foreignCalls;
  return ::CallWindowProcA(g_foreignSuper, h, message, w, l);
}

WNDPROC g_outerSuper = nullptr;
int g_outerCalls = 0;
LRESULT CALLBACK OuterProc(HWND h, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_CHAR) ++g_outerCalls;
  return ::CallWindowProcA(g_outerSuper, h, message, w, l);
}

class SubclassTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_log.clear();
    g_foreignCalls = 0;
    g_outerCalls = 0;
    edit = ::CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 0, 0, 100, 20,
                             frame.m_hWnd, reinterpret_cast<HMENU>(1002), nullptr, nullptr);
    ASSERT_NE(edit, nullptr);
    original = reinterpret_cast<WNDPROC>(::GetWindowLongPtrA(edit, GWLP_WNDPROC));
  }
  std::string Text() const {
    char buffer[64] = {};
    ::GetWindowTextA(edit, buffer, sizeof(buffer));
    return buffer;
  }
  CTestFrame frame;
  HWND edit = nullptr;
  WNDPROC original = nullptr;
};

TEST_F(SubclassTest, HandledMessagesPassedOnAndUnhandledOnesReachTheOriginalProcedure) {
  CCharFilter filter;
  ASSERT_TRUE(filter.SubclassDlgItem(1002, &frame));
  EXPECT_EQ(filter.m_seenInPreSubclass, edit);
  EXPECT_FALSE(filter.m_ourProcInPreSubclass);
  EXPECT_FALSE(filter.OwnsWindow());

  ::SendMessageA(edit, WM_CHAR, 'a', 1);
  filter.m_block = true;
  ::SendMessageA(edit, WM_CHAR, 'b', 1);
  filter.m_block = false;
  ::SendMessageA(edit, WM_CHAR, 'c', 1);
  EXPECT_EQ(g_log, (std::vector<std::string>{"char a", "char b", "char c"}));
  // The style set in PreSubclassWindow took effect in the original procedure.
  EXPECT_EQ(Text(), "AC");

  // A message with no entry goes straight on.
  filter.SetWindowText("plain");
  EXPECT_EQ(Text(), "PLAIN");
  EXPECT_EQ(filter.GetWindowText(), "PLAIN");
}

TEST_F(SubclassTest, ChainThroughAForeignProcedureAndGiveItBack) {
  g_foreignSuper = reinterpret_cast<WNDPROC>(
      ::SetWindowLongPtrA(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ForeignProc)));
  {
    CCharFilter filter;
    ASSERT_TRUE(filter.SubclassWindow(edit));
    ::SendMessageA(edit, WM_CHAR, 'x', 1);
    EXPECT_EQ(g_foreignCalls, 1);
    EXPECT_EQ(Text(), "X");
    EXPECT_EQ(filter.UnsubclassWindow(), edit);
    EXPECT_EQ(reinterpret_cast<WNDPROC>(::GetWindowLongPtrA(edit, GWLP_WNDPROC)), ForeignProc);
    EXPECT_EQ(CWnd::FromHandlePermanent(edit), nullptr);
  }
  ::SendMessageA(edit, WM_CHAR, 'y', 1);
  EXPECT_EQ(g_log, std::vector<std::string>{"char x"});
  EXPECT_EQ(g_foreignCalls, 2);
}

TEST_F(SubclassTest, ObjectGoneWhileAnotherProcedureSitsOnTopKeepsTheChainWhole) {
  {
    CCharFilter filter;
    ASSERT_TRUE(filter.SubclassWindow(edit));
    g_outerSuper = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrA(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(OuterProc)));
    EXPECT_EQ(g_outerSuper, FrameworkWindowProc);
    ::SendMessageA(edit, WM_CHAR, 'p', 1);
  }
  // Our procedure is still in the outer one's chain; without an object it only passes on.
  ::SendMessageA(edit, WM_CHAR, 'q', 1);
  EXPECT_EQ(g_outerCalls, 2);
  EXPECT_EQ(g_log, std::vector<std::string>{"char p"});
  EXPECT_EQ(Text(), "PQ");
  // The leftover link belongs to the outer chain, so no second object may take the window over;
  // the window is still destroyed cleanly, and the link goes with it.
  CCharFilter again;
  EXPECT_FALSE(again.SubclassWindow(edit));
  ::DestroyWindow(edit);
  EXPECT_EQ(CWnd::FromHandlePermanent(edit), nullptr);
}

TEST_F(SubclassTest, OneWindowOneObject) {
  CCharFilter first;
  CCharFilter second;
  ASSERT_TRUE(first.SubclassWindow(edit));
  EXPECT_FALSE(second.SubclassWindow(edit));
  EXPECT_FALSE(first.SubclassWindow(frame.m_hWnd));
  EXPECT_FALSE(second.SubclassDlgItem(9999, &frame));
  EXPECT_EQ(second.m_hWnd, nullptr);
}

TEST_F(SubclassTest, DestroyedWindowDetachesItsObject) {
  CCharFilter filter;
  ASSERT_TRUE(filter.SubclassWindow(edit));
  ::DestroyWindow(edit);
  EXPECT_EQ(filter.m_hWnd, nullptr);
  EXPECT_EQ(CWnd::FromHandlePermanent(edit), nullptr);
}

}  // namespace
