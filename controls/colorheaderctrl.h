// CColorHeaderCtrl: a list view's header whose column captions are drawn light on dark.
//
// Attach it to the header of a list (the list's child with control id 0) with SubclassWindow.
// The header's custom-draw notifications reach it by reflection through the list, which must
// itself be routed through a CWnd (a CColorListCtrl). Every item is drawn THEME_TEXT on
// THEME_BACK. A visual style would paint the items' background itself and leave light captions
// on a light face, so attaching turns the header's visual style off. The strip to the right of
// the last item (the whole header when it has none) is painted THEME_BACK too, on the screen
// and for WM_PRINTCLIENT; everything else is the platform header's.
//
// The header keeps room around its captions at its resolution: however the platform lays it out
// (HDM_LAYOUT), it is at least its font's height plus kCaptionMargin pixels at 96 dpi, scaled to
// the header's resolution, high, so a platform that keeps the margin of 96 dpi at a larger
// resolution does not crowd the captions. A list lays its header out when its font is set.
//
// The header can show which column its list is sorted by (always ascending): that item gets a
// small triangle pointing up in THEME_TEXT near its right edge, painted over what the platform
// drew, on the screen and for WM_PRINTCLIENT. Items are counted as inserted, so the mark follows
// its column when the user drags it elsewhere.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include "framework/headerctrl.h"

class CColorHeaderCtrl : public CHeaderCtrl {
 public:
  CColorHeaderCtrl() = default;

  // Marks item `column` (its insertion index) as the sort column, or none for a negative
  // value, and repaints. An index with no item marks nothing.
  void SetSortColumn(int column);
  // The marked item, -1 for none.
  int GetSortColumn() const { return m_sortColumn; }

  // The mark's size at 96 dpi (drawn scaled to the header's resolution): rows of the
  // triangle, and its distance from the item's right edge.
  static constexpr int kSortMarkRows = 4;
  static constexpr int kSortMarkMargin = 6;
  // The room above and below the captions together, at 96 dpi.
  static constexpr int kCaptionMargin = 4;

 protected:
  // Switches the window's visual style off (SetWindowTheme with a class list naming no class).
  void PreSubclassWindow() override;

  // CDDS_PREPAINT: asks for item notifications. CDDS_ITEMPREPAINT: the theme colours on the
  // notification's device context, and CDRF_NEWFONT. Any other stage: CDRF_DODEFAULT.
  void OnCustomDraw(NMHDR* pNMHDR, LRESULT* pResult);
  void OnPaint();
  LRESULT OnPrintClient(WPARAM wParam, LPARAM lParam);
  LRESULT OnLayout(WPARAM wParam, LPARAM lParam);

 private:
  // Fills the part of the client area right of the last item with THEME_BACK.
  void PaintBeyondItems(HDC dc) const;
  // The sort mark inside the sort column's item; nothing when there is none or it is too
  // narrow for the mark.
  void PaintSortMark(HDC dc) const;

  int m_sortColumn = -1;

  DECLARE_MESSAGE_MAP()
};
