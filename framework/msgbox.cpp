#include "framework/msgbox.h"

#include <utility>


namespace {
MessageBoxHook& Hook() {
  static MessageBoxHook hook;
  return hook;
}
}  // namespace

int ShowMessageBox(HWND owner, const char* text, const char* caption, UINT type) {
  // A window that a modal dialog of its own has disabled hands its box to that dialog: the box
  // enables its owner again when it closes (Wine's does so even for an owner it found disabled),
  // which would leave the window usable, and able to open the same dialog twice, beneath it.
  if (owner != nullptr && !::IsWindowEnabled(owner)) {
    HWND popup = ::GetLastActivePopup(owner);
    if (popup != nullptr && popup != owner && ::IsWindowEnabled(popup)) owner = popup;
  }
  if (Hook()) {
    // A copy, so that a hook may replace itself while it runs.
    MessageBoxHook hook = Hook();
    return hook(owner, text ? text : "", caption ? caption : "", type);
  }
  return ::MessageBoxA(owner, text ? text : "", caption, type);
}

MessageBoxHook SetMessageBoxHook(MessageBoxHook hook) {
  return std::exchange(Hook(), std::move(hook));
}

CMessageBoxRecorder::CMessageBoxRecorder(int defaultAnswer) : m_default(defaultAnswer) {
  m_previous = SetMessageBoxHook(
      [this](HWND owner, const std::string& text, const std::string& caption, UINT type) {
        Box box{owner, text, caption, type};
        m_boxes.push_back(box);
        if (m_onShow) m_onShow(box);
        return m_next < m_answers.size() ? m_answers[m_next++] : m_default;
      });
}

CMessageBoxRecorder::~CMessageBoxRecorder() { SetMessageBoxHook(std::move(m_previous)); }
