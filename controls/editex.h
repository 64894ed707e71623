// CEditEx: the edit control of the dark theme.
//
// A platform edit (typing, selection, clipboard and context menu unchanged) that answers the
// colour query its parent reflects to it, of any kind, with its own text colour, background
// colour and solid background brush. Read-only and disabled edits, which the system asks with
// the static-control kind of the query, get exactly the same answer as editable ones.
//
// Colours start as the system's window text and window colours; the background and its brush
// behave as CBackColorCtrl says. An edit with a border (a client edge, WS_BORDER) has it drawn
// flat: its outermost pixel (pixels: one at 96 dpi, scaled to the
// window's resolution) in the system's button shadow colour, the rest of it in the
// background colour, so a dark field has no light edge. Dynamically creatable as "CEditEx"
// (base CEdit). No operation reports a failure.
#pragma once

#include <windows.h>

#include "controls/backcolorctrl.h"
#include "framework/edit.h"
#include "framework/gdi.h"

class CEditEx : public CBackColorCtrl<CEdit> {
  DECLARE_DYNCREATE(CEditEx)

 public:
  CEditEx();

  // Stores the text colour, repaints the whole control with erasing (when it has a window) and
  // returns the previous text colour; the same colour again still repaints.
  COLORREF SetForeColor(COLORREF color);
  COLORREF GetForeColor() const { return m_textColor; }
  // CBackColorCtrl::SetBackColor, and the border repainted in the new colour.
  COLORREF SetBackColor(COLORREF color);

 protected:
  HBRUSH CtlColor(CDC* pDC, UINT nCtlColor);
  void OnNcPaint();

  DECLARE_MESSAGE_MAP()

  COLORREF m_textColor;
};

// Sets up a dialog's edit in the dark scheme: subclasses item `id` of `dialog` by `edit`, then
// sets the background THEME_BACK and the text THEME_TEXT. Returns 0.
int AttachDarkEdit(CWnd* dialog, CEditEx* edit, UINT id);
