// CWaitCursor: the busy cursor for as long as the object lives, for work that holds up the
// window's thread (the messages that would set another cursor wait until it is done). The
// cursor that was there comes back when the object goes. Use on the user-interface thread.
#pragma once

#include <windows.h>

class CWaitCursor {
 public:
  CWaitCursor();
  ~CWaitCursor();
  CWaitCursor(const CWaitCursor&) = delete;
  CWaitCursor& operator=(const CWaitCursor&) = delete;

 private:
  HCURSOR m_previous;
};
