#include "controls/colorheaderctrl.h"

#include <windows.h>
#include <commctrl.h>

#include "controls/theme.h"

BEGIN_MESSAGE_MAP(CColorHeaderCtrl, CHeaderCtrl)
ON_NOTIFY_REFLECT(NM_CUSTOMDRAW, OnCustomDraw)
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
