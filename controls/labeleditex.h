// CLabelEditEx: a CEditEx for the places where a disabled, read-only edit serves as a label
// or a text box.
//
// The system edit control draws the text of a disabled edit in COLOR_GRAYTEXT whatever colour
// its parent's colour answer sets, so a dark-theme label would show grey (or any colour the
// system is set to). While disabled, this one paints itself: its background brush over the
// whole client area and its text in its own text colour, in the control's font, within the
// edit's formatting rectangle, aligned as its style says, wrapped at words only when it is
// multi-line without horizontal scrolling. While enabled it is a plain CEditEx.
#pragma once

#include <windows.h>

#include "controls/editex.h"

class CLabelEditEx : public CEditEx {
 protected:
  void OnPaint();

  DECLARE_MESSAGE_MAP()
};
