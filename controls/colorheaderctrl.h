// CColorHeaderCtrl: a list view's header whose column captions are drawn light on dark.
//
// Attach it to the header of a list (the list's child with control id 0) with SubclassWindow.
// The header's custom-draw notifications reach it by reflection through the list, which must
// itself be routed through a CWnd (a CColorListCtrl). Every item is drawn THEME_TEXT on
// THEME_BACK. A visual style would paint the items' background itself and leave light captions
// on a light face, so attaching turns the header's visual style off. The strip to the right of
// the last item (the whole header when it has none) is painted THEME_BACK too, on the screen
// and for WM_PRINTCLIENT; everything else is the platform header's. Holds nothing of its own.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include "framework/headerctrl.h"

class CColorHeaderCtrl : public CHeaderCtrl {
 public:
  CColorHeaderCtrl() = default;

 protected:
  // Switches the window's visual style off (SetWindowTheme with a class list naming no class).
  void PreSubclassWindow() override;

  // CDDS_PREPAINT: asks for item notifications. CDDS_ITEMPREPAINT: the theme colours on the
  // notification's device context, and CDRF_NEWFONT. Any other stage: CDRF_DODEFAULT.
  void OnCustomDraw(NMHDR* pNMHDR, LRESULT* pResult);
  void OnPaint();
  LRESULT OnPrintClient(WPARAM wParam, LPARAM lParam);

 private:
  // Fills the part of the client area right of the last item with THEME_BACK.
  void PaintBeyondItems(HDC dc) const;

  DECLARE_MESSAGE_MAP()
};
