// CColorListCtrl: a list view whose every cell is drawn light on dark.
//
// Attach it to a dialog's list view (DDX_Control or SubclassDlgItem); the dialog must reflect
// the list's custom-draw notifications back to it (a CDialog does). Every cell of every row gets
// THEME_TEXT on THEME_BACK, whatever its row, column or hot state, except the cells of a
// selected row: the system's highlight colours while the list has the keyboard focus, and
// THEME_TEXT on THEME_SELECTION while it has not (with LVS_SHOWSELALWAYS; without that style
// such a row looks like any other). The selection is read from the list itself, and the
// platform's own painting of it is switched off, so a list without the focus never shows its
// light system bar. The list's own background, columns, styles and data are the owner's
// business. Because the list is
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
  // CDDS_PREPAINT: asks for item notifications. CDDS_ITEMPREPAINT: clears CDIS_SELECTED and
  // asks for sub-item notifications. CDDS_ITEMPREPAINT | CDDS_SUBITEM: clears CDIS_SELECTED,
  // the row's colours (above) into the record's clrTextBk and clrText, and CDRF_NEWFONT. Any
  // other stage: CDRF_DODEFAULT.
  void OnCustomDraw(NMHDR* pNMHDR, LRESULT* pResult);

 private:
  struct CellColors {
    COLORREF text;
    COLORREF back;
  };
  // The colours of the cells of `item`, by its selection and the list's focus.
  CellColors ColorsOf(int item) const;

  DECLARE_MESSAGE_MAP()
};
