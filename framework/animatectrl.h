// CAnimateCtrl: the animation control, playing an AVI clip.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include "framework/wnd.h"

class CAnimateCtrl : public CWnd {
  DECLARE_DYNCREATE(CAnimateCtrl)

 public:
  CAnimateCtrl() = default;

  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

  // ACM_OPEN of AVI resource `id` with no module handle: the control looks the clip up in the
  // module it was created by. FALSE when the clip does not open.
  BOOL Open(UINT id);
  // ACM_OPEN of AVI resource `id` in `module`.
  BOOL Open(UINT id, HINSTANCE module);
  // ACM_OPEN of an AVI file.
  BOOL Open(const char* fileName);
  // ACM_PLAY: frames from..to (0xFFFF: the last frame), `repeat` times (-1: endlessly).
  BOOL Play(UINT from, UINT to, UINT repeat);
  BOOL Stop();
  BOOL Seek(UINT frame);
  BOOL Close();
};
