/*
 * Takes a device context on construction, returns it on destruction, and nulls m_hDC before the
 * base destructor runs.
 */
#include "framework/windowdc.h"

#include "framework/wnd.h"

CPaintDC::CPaintDC(CWnd* wnd) : m_ps{}, m_hWndPaint(wnd->m_hWnd) {
  m_hDC = ::BeginPaint(m_hWndPaint, &m_ps);
}

CPaintDC::~CPaintDC() {
  ::EndPaint(m_hWndPaint, &m_ps);
  m_hDC = nullptr;
}

// A null wnd gives the DC of the whole screen.
CClientDC::CClientDC(CWnd* wnd) : m_hWndDC(wnd ? wnd->m_hWnd : nullptr) {
  m_hDC = ::GetDC(m_hWndDC);
}

CClientDC::~CClientDC() {
  if (m_hDC) ::ReleaseDC(m_hWndDC, m_hDC);
  m_hDC = nullptr;
}

CWindowDC::CWindowDC(CWnd* wnd) : m_hWndDC(wnd ? wnd->m_hWnd : nullptr) {
  m_hDC = ::GetWindowDC(m_hWndDC);
}

CWindowDC::~CWindowDC() {
  if (m_hDC) ::ReleaseDC(m_hWndDC, m_hDC);
  m_hDC = nullptr;
}
