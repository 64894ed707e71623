// Helpers shared by the framework tests.
#pragma once

#include "framework/wnd.h"

// A hidden top-level window of the framework's own class, owned by the object.
class CTestFrame : public CWnd {
 public:
  explicit CTestFrame(DWORD style = WS_OVERLAPPEDWINDOW) {
    CreateEx(0, nullptr, "test frame", style, CRect(0, 0, 300, 200), nullptr, 0);
  }
};

// Processes what is waiting in this thread's queue.
inline void PumpMessages() {
  MSG msg;
  while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    ::TranslateMessage(&msg);
    ::DispatchMessageA(&msg);
  }
}
