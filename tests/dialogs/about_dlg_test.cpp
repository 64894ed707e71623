// The About box on its real template: the clip, played endlessly from its first frame every
// time the box opens; the text box; the dark colours whatever the system's are.
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <windows.h>
#include <commctrl.h>

#include "gtest/gtest.h"

#include "controls/theme.h"
#include "dialog_test_util.h"
#include "res/resource.h"
#include "ui/dialogs/about_dlg.h"

namespace {

// "Телефонная книга города Верескино"
const char kTitleLine[] =
    "\xD2\xE5\xEB\xE5\xF4\xEE\xED\xED\xE0\xFF \xEA\xED\xE8\xE3\xE0 \xE3\xEE\xF0\xEE\xE4\xE0 "
    "\xC2\xE5\xF0\xE5\xF1\xEA\xE8\xED\xEE";

// Every animation message handled on this thread while it lives, with its answer.
class CAnimationMessages {
 public:
  struct Call {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    LRESULT result;
  };
  CAnimationMessages() {
    s_current = this;
    m_hook = ::SetWindowsHookExA(WH_CALLWNDPROCRET, Hook, nullptr, ::GetCurrentThreadId());
  }
  ~CAnimationMessages() {
    ::UnhookWindowsHookEx(m_hook);
    s_current = nullptr;
  }
  CAnimationMessages(const CAnimationMessages&) = delete;
  CAnimationMessages& operator=(const CAnimationMessages&) = delete;

  std::vector<Call> m_calls;

 private:
  static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam) {
    auto* sent = reinterpret_cast<CWPRETSTRUCT*>(lParam);
    char cls[32] = {};
    if (code == HC_ACTION && s_current && ::GetClassNameA(sent->hwnd, cls, sizeof cls) &&
        std::string(cls) == ANIMATE_CLASSA &&
        (sent->message == ACM_OPENA || sent->message == ACM_PLAY || sent->message == ACM_STOP)) {
      s_current->m_calls.push_back({sent->message, sent->wParam, sent->lParam, sent->lResult});
    }
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
  }
  HHOOK m_hook;
  static CAnimationMessages* s_current;
};
CAnimationMessages* CAnimationMessages::s_current = nullptr;

// The animation control's pixels, a number of times over a stretch of time.
std::set<std::vector<COLORREF>> DistinctFrames(HWND animation, DWORD from, DWORD to) {
  std::set<std::vector<COLORREF>> frames;
  DWORD start = ::GetTickCount();
  while (::GetTickCount() - start < to) {
    PumpMessages();
    if (::GetTickCount() - start >= from) frames.insert(CaptureClient(animation).data);
    ::Sleep(25);
  }
  return frames;
}

class AboutDlgTest : public DialogTest {
 protected:
  INT_PTR Run(DialogScript script) {
    return RunScripted<CAboutDlg>(IDD_ABOUTBOX, std::move(script));
  }
};

TEST_F(AboutDlgTest, PlaysTheClipEndlesslyFromItsFirstFrameEachTimeItOpens) {
  for (int opening = 0; opening < 2; ++opening) {
    CAnimationMessages messages;
    size_t frames = 0;
    Run([&](CDialog& d) {
      // One pass of the clip takes 14 frames at 15 a second; well after it, it still moves.
      frames = DistinctFrames(d.GetDlgItem(IDC_ANIMATE)->m_hWnd, 1200, 1800).size();
      PressKey(d, VK_ESCAPE);
    });
    EXPECT_GE(frames, 3u) << "opening " << opening << ": the clip stopped after one pass";
    ASSERT_GE(messages.m_calls.size(), 2u) << opening;
    const auto& open = messages.m_calls[0];
    EXPECT_EQ(open.message, static_cast<UINT>(ACM_OPENA));
    EXPECT_EQ(open.wParam, 0u);
    EXPECT_EQ(open.lParam, IDR_SEARCH_CLIP);
    EXPECT_TRUE(open.result) << "the clip did not open";
    const auto& play = messages.m_calls[1];
    EXPECT_EQ(play.message, static_cast<UINT>(ACM_PLAY));
    // The repeat count is a UINT (as Animate_Play sends it) that the control reads as an int:
    // -1 in the low 32 bits, endlessly, whatever the width of WPARAM.
    EXPECT_EQ(static_cast<int>(static_cast<UINT>(play.wParam)), -1);
    EXPECT_EQ(play.wParam >> 16 >> 16, 0u) << "the count is a UINT, not a pointer-sized -1";
    EXPECT_EQ(static_cast<DWORD>(play.lParam), 0xFFFF0000u);
    EXPECT_TRUE(play.result);
  }
}

TEST_F(AboutDlgTest, TheTextBoxShowsTheTitleAndTakesNeitherFocusNorInput) {
  Run([](CDialog& d) {
    HWND box = d.GetDlgItem(IDC_INFO)->m_hWnd;
    std::string text;
    d.GetDlgItemText(IDC_INFO, text);
    EXPECT_EQ(text, kTitleLine);
    EXPECT_FALSE(::IsWindowEnabled(box));
    EXPECT_TRUE(::GetWindowLongA(box, GWL_STYLE) & ES_READONLY);
    for (int i = 0; i < 3; ++i) {
      EXPECT_NE(::GetFocus(), box);
      PressKey(d, VK_TAB);
    }
    ::SendMessageA(box, WM_CHAR, 'x', 1);
    ::SendMessageA(box, WM_PASTE, 0, 0);
    d.GetDlgItemText(IDC_INFO, text);
    EXPECT_EQ(text, kTitleLine);
    SaveScreenshot(d.m_hWnd, "about");
    CloseDialog(d);
  });
}

TEST_F(AboutDlgTest, ClosesWithTheCloseBoxEscapeOrEnter) {
  const std::function<void(CDialog&)> ways[] = {
      [](CDialog& d) { CloseDialog(d); },
      [](CDialog& d) { PressKey(d, VK_ESCAPE); },
      [](CDialog& d) { PressKey(d, VK_RETURN); },
  };
  for (const auto& way : ways) {
    bool closed = false;
    Run([&](CDialog& d) {
      way(d);
      PumpMessages(d.m_hWnd);
      closed = !::IsWindowVisible(d.m_hWnd);
    });
    EXPECT_TRUE(closed);
  }
}

// With the system's colours made garish, the box is still dark with light text.
TEST_F(AboutDlgTest, IsPaintedInTheThemeWhateverTheSystemColours) {
  const int elements[] = {COLOR_BTNFACE, COLOR_WINDOW, COLOR_WINDOWTEXT, COLOR_GRAYTEXT,
                          COLOR_3DFACE};
  const COLORREF garish[] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255), RGB(255, 0, 255),
                             RGB(255, 0, 0)};
  COLORREF saved[5];
  for (int i = 0; i < 5; ++i) saved[i] = ::GetSysColor(elements[i]);
  ::SetSysColors(5, elements, garish);
  Run([&](CDialog& d) {
    HWND box = d.GetDlgItem(IDC_INFO)->m_hWnd;
    ExpectDarkAnswer(d.m_hWnd, WM_CTLCOLORSTATIC, box);
    EXPECT_EQ(AskColour(d.m_hWnd, WM_CTLCOLORDLG, d.m_hWnd).brushColour, THEME_BACK);

    Pixels dialog = CaptureClient(d.m_hWnd);
    EXPECT_EQ(dialog.At(1, 1), THEME_BACK);
    EXPECT_EQ(dialog.At(dialog.width - 2, dialog.height - 2), THEME_BACK);
    for (COLORREF c : garish) EXPECT_EQ(dialog.Count(c), 0u) << std::hex << c;
    Pixels text = CaptureClient(box);
    EXPECT_EQ(text.At(1, text.height - 2), THEME_BACK);
    EXPECT_GT(text.Count(THEME_TEXT), 20u);
    CloseDialog(d);
  });
  ::SetSysColors(5, elements, saved);
}

}  // namespace
