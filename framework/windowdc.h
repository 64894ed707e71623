// The device contexts of a window: CPaintDC (BeginPaint/EndPaint), CClientDC (the client area)
// and CWindowDC (the whole window, frame included). Each ends the paint or releases the DC it
// took when it is destroyed. They sit above both the GDI wrappers and CWnd.
#pragma once

#include <windows.h>

#include "framework/gdi.h"

class CWnd;

class CPaintDC : public CDC {
 public:
  explicit CPaintDC(CWnd* wnd);
  ~CPaintDC() override;
  PAINTSTRUCT m_ps;

 private:
  HWND m_hWndPaint;
};

class CClientDC : public CDC {
 public:
  explicit CClientDC(CWnd* wnd);
  ~CClientDC() override;

 private:
  HWND m_hWndDC;
};

// The whole window, frame included; (0, 0) is the window rectangle's top-left corner.
class CWindowDC : public CDC {
 public:
  explicit CWindowDC(CWnd* wnd);
  ~CWindowDC() override;

 private:
  HWND m_hWndDC;
};
