/*
 * Wraps the Win32 animation control: Create makes the window, and the other methods each come down
 * to one ACM_ message to it, whose answer they return as a BOOL.
 */
#include "framework/animatectrl.h"

IMPLEMENT_DYNCREATE(CAnimateCtrl, CWnd)

BOOL CAnimateCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CWnd::Create(ANIMATE_CLASSA, nullptr, style, rect, parent, id);
}

BOOL CAnimateCtrl::Open(UINT id) {
  return static_cast<BOOL>(SendMessage(ACM_OPENA, 0, static_cast<LPARAM>(id)));
}

BOOL CAnimateCtrl::Open(UINT id, HINSTANCE module) {
  return static_cast<BOOL>(
      SendMessage(ACM_OPENA, reinterpret_cast<WPARAM>(module), static_cast<LPARAM>(id)));
}

BOOL CAnimateCtrl::Open(const char* fileName) {
  return static_cast<BOOL>(SendMessage(ACM_OPENA, 0, reinterpret_cast<LPARAM>(fileName)));
}

// MAKELPARAM keeps the low 16 bits of each frame, so a UINT of -1 arrives as 0xFFFF.
BOOL CAnimateCtrl::Play(UINT from, UINT to, UINT repeat) {
  return static_cast<BOOL>(
      SendMessage(ACM_PLAY, static_cast<WPARAM>(repeat), MAKELPARAM(from, to)));
}

BOOL CAnimateCtrl::Stop() { return static_cast<BOOL>(SendMessage(ACM_STOP)); }

// Shows one still frame by playing a range of length one, once.
BOOL CAnimateCtrl::Seek(UINT frame) { return Play(frame, frame, 1); }

// ACM_OPENA with a null name makes the control drop its clip.
BOOL CAnimateCtrl::Close() { return static_cast<BOOL>(SendMessage(ACM_OPENA, 0, 0)); }
