// CColorListCtrl: a list view whose every cell is drawn light on dark.
//
// Attach it to a dialog's list view (DDX_Control or SubclassDlgItem); the dialog must reflect
// the list's custom-draw notifications back to it (a CDialog does). Every cell of every row gets
// THEME_TEXT on THEME_BACK, whatever its state (selected, focused, hot), row or column. The
// list's own background, columns, styles and data are the owner's business. Because the list is
// routed through a CWnd, an attached CColorHeaderCtrl gets its header's notifications reflected
// to it. Holds nothing of its own.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include "framework/listctrl.h"

class CColorListCtrl : public CListCtrl {
 public:
  CColorListCtrl() = default;

 protected:
  // CDDS_PREPAINT: asks for item notifications. CDDS_ITEMPREPAINT: asks for sub-item
  // notifications. CDDS_ITEMPREPAINT | CDDS_SUBITEM: the theme colours into the record's
  // clrTextBk and clrText, and CDRF_NEWFONT. Any other stage: CDRF_DODEFAULT.
  void OnCustomDraw(NMHDR* pNMHDR, LRESULT* pResult);

  DECLARE_MESSAGE_MAP()
};
