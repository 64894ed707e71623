#include "controls/colorheaderctrl.h"

#include <windows.h>
#include <commctrl.h>

#include "controls/theme.h"
#include "framework/dpi.h"
#include "framework/gdi.h"
#include "framework/windowdc.h"

BEGIN_MESSAGE_MAP(CColorHeaderCtrl, CHeaderCtrl)
ON_NOTIFY_REFLECT(NM_CUSTOMDRAW, OnCustomDraw)
ON_WM_PAINT()
ON_MESSAGE(WM_PRINTCLIENT, OnPrintClient)
ON_MESSAGE(HDM_LAYOUT, OnLayout)
END_MESSAGE_MAP()

void CColorHeaderCtrl::PreSubclassWindow() {
  // Without a visual style the platform header fills each item with the background colour that
  // the item stage leaves on the device context; with one it draws its own face. A class list
  // that names no class switches the style off (empty names are refused on some systems).
  SetWindowTheme(L" ", L" ");
  CHeaderCtrl::PreSubclassWindow();
}

void CColorHeaderCtrl::OnCustomDraw(NMHDR* pNMHDR, LRESULT* pResult) {
  NMCUSTOMDRAW* draw = reinterpret_cast<NMCUSTOMDRAW*>(pNMHDR);
  switch (draw->dwDrawStage) {
    case CDDS_PREPAINT:
      *pResult = CDRF_NOTIFYITEMDRAW;
      break;
    case CDDS_ITEMPREPAINT:
      ::SetBkColor(draw->hdc, THEME_BACK);
      ::SetTextColor(draw->hdc, THEME_TEXT);
      *pResult = CDRF_NEWFONT;
      break;
    default:
      *pResult = CDRF_DODEFAULT;
      break;
  }
}

void CColorHeaderCtrl::SetSortColumn(int column) {
  m_sortColumn = column < 0 ? -1 : column;
  Invalidate(TRUE);
}

void CColorHeaderCtrl::PaintSortMark(HDC dc) const {
  CRect item;
  if (m_sortColumn < 0 || m_sortColumn >= GetItemCount() || !GetItemRect(m_sortColumn, &item)) {
    return;
  }
  // A triangle pointing up, `rows` rows high, its base 2 * rows - 1 pixels wide, `margin`
  // pixels clear of the item's right edge, centred in height; the sizes are those at 96 dpi
  // scaled to the header's resolution.
  const CDpiScale scale = CDpiScale::Of(m_hWnd);
  const int rows = scale(kSortMarkRows);
  const int margin = scale(kSortMarkMargin);
  const int centreX = item.right - margin - 1 - (rows - 1);
  const int top = item.top + (item.bottom - item.top - rows) / 2;
  if (centreX - (rows - 1) <= item.left) return;
  CDC target(dc);
  for (int row = 0; row < rows; ++row) {
    target.FillSolidRect(centreX - row, top + row, 2 * row + 1, 1, THEME_TEXT);
  }
}

void CColorHeaderCtrl::OnPaint() {
  // The header paints into a device context it is handed, so the strip beyond the items, which
  // it fills in the system's face colour, can be painted over before the paint ends.
  CPaintDC dc(this);
  DefWindowProc(WM_PAINT, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);
  PaintBeyondItems(dc);
  PaintSortMark(dc);
}

LRESULT CColorHeaderCtrl::OnPrintClient(WPARAM wParam, LPARAM) {
  const LRESULT result = Default();
  PaintBeyondItems(reinterpret_cast<HDC>(wParam));
  PaintSortMark(reinterpret_cast<HDC>(wParam));
  return result;
}

LRESULT CColorHeaderCtrl::OnLayout(WPARAM, LPARAM lParam) {
  const LRESULT result = Default();
  HDLAYOUT* layout = reinterpret_cast<HDLAYOUT*>(lParam);
  if (!result || layout == nullptr || layout->prc == nullptr || layout->pwpos == nullptr) {
    return result;
  }
  CClientDC dc(this);
  HFONT font = GetFont();
  HGDIOBJ old = font ? dc.SelectObject(font) : nullptr;
  TEXTMETRICA metrics{};
  const BOOL measured = ::GetTextMetricsA(dc, &metrics);
  if (old) dc.SelectObject(old);
  if (!measured) return result;
  const int grow = metrics.tmHeight + CDpiScale::Of(m_hWnd)(kCaptionMargin) - layout->pwpos->cy;
  if (grow > 0) {
    // The items' area below the header gives up what the header takes.
    layout->pwpos->cy += grow;
    layout->prc->top += grow;
  }
  return result;
}

void CColorHeaderCtrl::PaintBeyondItems(HDC dc) const {
  CRect rest;
  GetClientRect(&rest);
  const int count = GetItemCount();
  if (count > 0) {
    CRect last;
    if (!GetItemRect(OrderToIndex(count - 1), &last)) return;
    rest.left = last.right;
  }
  if (rest.IsRectEmpty()) return;
  CDC target(dc);
  target.FillSolidRect(&rest, THEME_BACK);
}
