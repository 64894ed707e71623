// CHeaderCtrl: the header control (e.g. the header of a report list view).
#pragma once

#include <string>

#include <windows.h>
#include <commctrl.h>

#include "framework/wnd.h"

class CHeaderCtrl : public CWnd {
  DECLARE_DYNCREATE(CHeaderCtrl)

 public:
  CHeaderCtrl() = default;

  int GetItemCount() const;
  BOOL GetItem(int index, HDITEMA* item) const;
  BOOL SetItem(int index, HDITEMA* item);
  // The caption of item `index`; empty when there is none.
  std::string GetItemText(int index) const;
  BOOL GetItemRect(int index, RECT* rect) const;
  // The index of the item shown at position `order` from the left.
  int OrderToIndex(int order) const;
};
