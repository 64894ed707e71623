// The dark theme's colours, shared by every custom-drawn control and every dialog.
#pragma once

#include <windows.h>

// Background of every window, control and cell: COLORREF 657930.
constexpr COLORREF THEME_BACK = RGB(10, 10, 10);
// Every text: COLORREF 15790320.
constexpr COLORREF THEME_TEXT = RGB(240, 240, 240);
// The normal caption of the main window's two tab buttons: COLORREF 13158600.
constexpr COLORREF THEME_TEXT_DIM = RGB(200, 200, 200);
// Behind the selected row of a list that does not have the keyboard focus.
constexpr COLORREF THEME_SELECTION = RGB(64, 64, 64);
