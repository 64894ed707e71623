// CBackColorCtrl<Base>: a control with a background colour and a solid brush of its own, the
// common part of the dark theme's edit and animation controls.
//
// The colour starts as the system's window colour. The object owns its brush: at every moment
// outside SetBackColor it holds exactly one solid brush of the background colour (none only if
// the system could not make one), deleted with the object. Answering the colour query with the
// brush is left to the control itself, which knows which colours it sets on the device context.
#pragma once

#include <windows.h>

#include "framework/gdi.h"

template <class Base>
class CBackColorCtrl : public Base {
 public:
  CBackColorCtrl() : m_backColor(::GetSysColor(COLOR_WINDOW)) { CreateBackBrush(); }

  // Stores the background colour, replaces the brush by one of the new colour (through the
  // virtual CreateBackBrush), repaints the whole control with erasing when it has a window, and
  // returns the previous colour.
  COLORREF SetBackColor(COLORREF color) {
    const COLORREF previous = m_backColor;
    m_backColor = color;
    m_backBrush.DeleteObject();
    CreateBackBrush();
    this->InvalidateRect(nullptr, TRUE);
    return previous;
  }

  COLORREF GetBackColor() const { return m_backColor; }
  // The brush handed out with the colour answer (owned by the control).
  HBRUSH GetBackBrush() const { return m_backBrush.GetSafeHandle(); }

 protected:
  // Creates a solid brush of m_backColor in the empty m_backBrush.
  virtual void CreateBackBrush() { m_backBrush.CreateSolidBrush(m_backColor); }

  COLORREF m_backColor;
  CBrush m_backBrush;
};
