// CButton: the button control.
//
// An owner-drawn button (BS_OWNERDRAW) draws through the virtual DrawItem, which its parent's
// WM_DRAWITEM reaches by reflection (the parent must itself be routed through a CWnd). The
// standard DrawItem draws nothing.
#pragma once

#include <windows.h>

#include "framework/wnd.h"

class CButton : public CWnd {
  DECLARE_DYNCREATE(CButton)

 public:
  CButton() = default;

  BOOL Create(const char* caption, DWORD style, const RECT& rect, CWnd* parent, UINT id);

  UINT GetState() const;
  void SetState(BOOL highlight);
  int GetCheck() const;
  void SetCheck(int check);
  UINT GetButtonStyle() const;
  void SetButtonStyle(UINT style, BOOL redraw = TRUE);

  virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);

  bool OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
};
