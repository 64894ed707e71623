// CWaitCursor: the busy cursor for as long as the object lives, for work that holds up the
// window's thread (the messages that would set another cursor wait until it is done). The
// cursor that was there comes back when the object goes. Use on the user-interface thread.
//
// What the user typed or clicked while the busy cursor showed is dropped when the object goes,
// so that a key pressed in impatience (Escape above all) does not act on whatever the window
// shows once the work is over: keys, mouse buttons and wheel, in the client area and
// on the frame (the close box included), of every window of the thread. Nothing else queued is
// touched: paints, timers and posted messages are handled as usual. A nested object drops what
// arrived up to its own end; the outer one what came after.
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
