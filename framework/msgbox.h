// Message boxes. Every box of the program goes through ShowMessageBox, which a test can hook.
//
// Texts are cp1251. With no hook installed, ShowMessageBox is MessageBoxA. AfxMessageBox, the
// box owned by the main window, is a window's matter (wnd.h).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <windows.h>

// Shows a box and returns the button chosen (IDOK, IDYES, ...), 0 when it could not be shown.
// A box asked of a window disabled by a modal dialog it owns is owned by that dialog instead
// (the hook sees that owner), so that the window stays disabled after the box.
int ShowMessageBox(HWND owner, const char* text, const char* caption, UINT type);

// Test seam: the hook is called instead of MessageBoxA and its answer returned.
using MessageBoxHook =
    std::function<int(HWND owner, const std::string& text, const std::string& caption, UINT type)>;
// Installs a hook (an empty one restores MessageBoxA); returns the previous hook.
MessageBoxHook SetMessageBoxHook(MessageBoxHook hook);

// A hook that records every box and answers from a queue (then with `defaultAnswer`). Installed
// for its lifetime; the previous hook is restored afterwards.
class CMessageBoxRecorder {
 public:
  struct Box {
    HWND owner;
    std::string text;
    std::string caption;
    UINT type;
  };

  explicit CMessageBoxRecorder(int defaultAnswer = IDOK);
  ~CMessageBoxRecorder();
  CMessageBoxRecorder(const CMessageBoxRecorder&) = delete;
  CMessageBoxRecorder& operator=(const CMessageBoxRecorder&) = delete;

  // Answers for the next boxes, in order.
  void QueueAnswer(int answer) { m_answers.push_back(answer); }
  // Runs `action` while a box is up (before it is answered), e.g. to look at the windows.
  void OnShow(std::function<void(const Box&)> action) { m_onShow = std::move(action); }

  const std::vector<Box>& Boxes() const { return m_boxes; }
  void Clear() { m_boxes.clear(); }

 private:
  std::vector<Box> m_boxes;
  std::vector<int> m_answers;
  size_t m_next = 0;
  int m_default;
  std::function<void(const Box&)> m_onShow;
  MessageBoxHook m_previous;
};
