// CBusyCursor: the hourglass for as long as the object lives, then the cursor that was there.
#ifndef TARVIK_UI_MAIN_WINDOW_BUSY_CURSOR_H_
#define TARVIK_UI_MAIN_WINDOW_BUSY_CURSOR_H_

#include <windows.h>

class CBusyCursor {
 public:
  CBusyCursor() : m_previous(::SetCursor(::LoadCursorA(nullptr, IDC_WAIT))) {}
  ~CBusyCursor() { ::SetCursor(m_previous); }
  CBusyCursor(const CBusyCursor&) = delete;
  CBusyCursor& operator=(const CBusyCursor&) = delete;

 private:
  HCURSOR m_previous;
};

#endif  // TARVIK_UI_MAIN_WINDOW_BUSY_CURSOR_H_
