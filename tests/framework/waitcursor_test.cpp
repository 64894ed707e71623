// The busy cursor: shown while the object lives, nested ones included, and the cursor that was
// there before comes back. What was typed or clicked meanwhile is dropped when it goes; paints,
// timers and posted messages are not.
#include <vector>

#include <gtest/gtest.h>

#include "framework/waitcursor.h"

namespace {

TEST(WaitCursorTest, ShowsTheBusyCursorAndGivesTheOldOneBack) {
  const HCURSOR wait = ::LoadCursorA(nullptr, IDC_WAIT);
  const HCURSOR cross = ::LoadCursorA(nullptr, IDC_CROSS);
  ::SetCursor(cross);
  {
    CWaitCursor busy;
    EXPECT_EQ(::GetCursor(), wait);
    {
      CWaitCursor inner;
      EXPECT_EQ(::GetCursor(), wait);
    }
    EXPECT_EQ(::GetCursor(), wait) << "an inner one ended the outer one's cursor";
  }
  EXPECT_EQ(::GetCursor(), cross);
}

// A plain window that records what reaches it.
std::vector<UINT> g_received;

LRESULT CALLBACK RecordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) {
    PAINTSTRUCT ps;
    ::BeginPaint(hwnd, &ps);
    ::EndPaint(hwnd, &ps);
  }
  const bool input = (message >= WM_KEYFIRST && message <= WM_KEYLAST) ||
                     (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) ||
                     (message >= WM_NCMOUSEMOVE && message <= WM_NCXBUTTONDBLCLK);
  if (input || message == WM_PAINT || message >= WM_APP) {
    g_received.push_back(message);
    // Recorded only: the frame's own handling of a click on the close box would track the mouse.
    return 0;
  }
  return ::DefWindowProcA(hwnd, message, wParam, lParam);
}

class RecordingWindow {
 public:
  RecordingWindow() {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = RecordingProc;
    wc.hInstance = ::GetModuleHandleA(nullptr);
    wc.lpszClassName = "TarvikWaitCursorTest";
    ::RegisterClassA(&wc);
    m_hwnd = ::CreateWindowExA(0, wc.lpszClassName, "busy", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                               200, 100, nullptr, nullptr, wc.hInstance, nullptr);
  }
  ~RecordingWindow() { ::DestroyWindow(m_hwnd); }
  operator HWND() const { return m_hwnd; }

 private:
  HWND m_hwnd;
};

void Pump() {
  MSG msg;
  while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    ::TranslateMessage(&msg);
    ::DispatchMessageA(&msg);
  }
}

TEST(WaitCursorTest, DropsTheInputThatCameWhileItShowedAndNothingElse) {
  RecordingWindow window;
  ASSERT_TRUE(::IsWindow(window));
  Pump();
  const UINT kPosted = WM_APP + 7;
  const struct {
    UINT message;
    WPARAM wParam;
  } input[] = {
      {WM_KEYDOWN, VK_ESCAPE},  {WM_KEYUP, VK_ESCAPE},    {WM_CHAR, 'x'},
      {WM_SYSKEYDOWN, VK_F4},   {WM_LBUTTONDOWN, 0},      {WM_LBUTTONUP, 0},
      {WM_RBUTTONDOWN, 0},      {WM_MOUSEWHEEL, 0},       {WM_NCLBUTTONDOWN, HTCLOSE},
      {WM_NCLBUTTONUP, HTCLOSE}, {WM_LBUTTONDBLCLK, 0},
  };
  g_received.clear();
  {
    CWaitCursor busy;
    for (const auto& m : input) ::PostMessageA(window, m.message, m.wParam, 0);
    ::PostMessageA(window, kPosted, 0, 0);
    ::InvalidateRect(window, nullptr, TRUE);
    {
      // A nested one drops what came so far, and the outer one what came after it.
      CWaitCursor inner;
    }
    ::PostMessageA(window, WM_KEYDOWN, VK_RETURN, 0);
  }
  Pump();
  EXPECT_EQ(g_received, (std::vector<UINT>{kPosted, WM_PAINT}));
  EXPECT_TRUE(::IsWindow(window)) << "a key or the close box from the busy time was handled";

  // Once it is gone, input is handled again.
  g_received.clear();
  ::PostMessageA(window, WM_KEYDOWN, VK_F5, 0);
  Pump();
  EXPECT_EQ(g_received, (std::vector<UINT>{WM_KEYDOWN}));
}

}  // namespace
