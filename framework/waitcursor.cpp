#include "framework/waitcursor.h"

namespace {

// The input messages a busy program does not act on once it is free again.
struct InputRange {
  UINT first;
  UINT last;
};
constexpr InputRange kInput[] = {
    {WM_KEYFIRST, WM_KEYLAST},
    {WM_MOUSEFIRST, WM_MOUSELAST},
    {WM_NCMOUSEMOVE, WM_NCXBUTTONDBLCLK},
};

void DropQueuedInput() {
  MSG msg;
  for (const InputRange& range : kInput) {
    while (::PeekMessageA(&msg, nullptr, range.first, range.last, PM_REMOVE)) {
    }
  }
}

}  // namespace

CWaitCursor::CWaitCursor() : m_previous(::SetCursor(::LoadCursorA(nullptr, IDC_WAIT))) {}

CWaitCursor::~CWaitCursor() {
  DropQueuedInput();
  ::SetCursor(m_previous);
}
