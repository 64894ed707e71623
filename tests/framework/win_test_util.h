// What the Windows tests ask of real windows through their messages, as the system asks them.
#pragma once

#include <string>

#include <windows.h>

// How a window answers the colour query `query` (WM_CTLCOLOR...) for `control`, sent into a
// fresh memory device context: the brush it hands out, that brush's colour, and the text and
// background colours it leaves on the context (preset to RGB(1, 2, 3) and RGB(4, 5, 6), colours
// nobody uses).
struct ColourAnswer {
  HBRUSH brush;
  COLORREF brushColour;  // CLR_INVALID: no solid brush
  COLORREF text;
  COLORREF back;
};
ColourAnswer AskColour(HWND window, UINT query, HWND control);

// The text of a list view's cell, read through LVM_GETITEMTEXT (a list that keeps no texts asks
// its parent with LVN_GETDISPINFO); empty for a cell the list does not have.
std::string CellText(HWND list, int item, int column);
