#include "controls/colorlistctrl.h"

#include <windows.h>
#include <commctrl.h>

#include "controls/theme.h"

BEGIN_MESSAGE_MAP(CColorListCtrl, CListCtrl)
ON_NOTIFY_REFLECT(NM_CUSTOMDRAW, OnCustomDraw)
END_MESSAGE_MAP()

CColorListCtrl::CellColors CColorListCtrl::ColorsOf(int item) const {
  const bool selected = item >= 0 && (GetItemState(item, LVIS_SELECTED) & LVIS_SELECTED) != 0;
  // Most cells of a page are not selected: they need not ask where the
  // focus is, which under Wine costs a round trip to its server per cell.
  if (!selected) return {THEME_TEXT, THEME_BACK};
  if (::GetFocus() == m_hWnd) {
    return {::GetSysColor(COLOR_HIGHLIGHTTEXT), ::GetSysColor(COLOR_HIGHLIGHT)};
  }
  if ((GetStyle() & LVS_SHOWSELALWAYS) != 0) return {THEME_TEXT, THEME_SELECTION};
  return {THEME_TEXT, THEME_BACK};
}

void CColorListCtrl::OnCustomDraw(NMHDR* pNMHDR, LRESULT* pResult) {
  NMLVCUSTOMDRAW* draw = reinterpret_cast<NMLVCUSTOMDRAW*>(pNMHDR);
  switch (draw->nmcd.dwDrawStage) {
    case CDDS_PREPAINT:
      *pResult = CDRF_NOTIFYITEMDRAW;
      break;
    case CDDS_ITEMPREPAINT:
      // The platform paints a selected item in colours of its own over whatever the cells ask
      // for (a light bar while the list has no focus); without the flag it takes the cells'.
      draw->nmcd.uItemState &= ~CDIS_SELECTED;
      *pResult = CDRF_NOTIFYSUBITEMDRAW;
      break;
    case CDDS_ITEMPREPAINT | CDDS_SUBITEM: {
      const CellColors colors = ColorsOf(static_cast<int>(draw->nmcd.dwItemSpec));
      draw->nmcd.uItemState &= ~CDIS_SELECTED;
      draw->clrTextBk = colors.back;
      draw->clrText = colors.text;
      *pResult = CDRF_NEWFONT;
      break;
    }
    default:
      *pResult = CDRF_DODEFAULT;
      break;
  }
}
