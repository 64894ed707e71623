// CListCtrl: the list-view control.
//
// Covers what an owner-data report list needs: extended styles, columns, colours, the virtual
// item count, the selection mark, the header, plus item state. Texts are cp1251.
#pragma once

#include <string>

#include <windows.h>
#include <commctrl.h>

#include "framework/wnd.h"

class CHeaderCtrl;

class CListCtrl : public CWnd {
  DECLARE_DYNCREATE(CListCtrl)

 public:
  CListCtrl() = default;

  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

  // Replaces all extended list-view styles; returns the previous ones.
  DWORD SetExtendedStyle(DWORD exStyle);
  DWORD GetExtendedStyle() const;

  // Inserts a column (LVCF_TEXT | LVCF_FMT, plus LVCF_WIDTH when width >= 0 and LVCF_SUBITEM when
  // subItem >= 0). Returns the new column's index, -1 on failure.
  int InsertColumn(int column, const char* heading, int format = LVCFMT_LEFT, int width = -1,
                   int subItem = -1);
  BOOL DeleteColumn(int column);
  int GetColumnWidth(int column) const;
  BOOL SetColumnWidth(int column, int width);
  // Every column's width taken from resolution `fromDpi` to `toDpi` (a window moved to a
  // monitor of another resolution), so a column keeps its share of the list, also one the user
  // has sized.
  void ScaleColumnWidths(UINT fromDpi, UINT toDpi);

  BOOL SetBkColor(COLORREF color);
  COLORREF GetBkColor() const;
  BOOL SetTextColor(COLORREF color);
  COLORREF GetTextColor() const;
  BOOL SetTextBkColor(COLORREF color);
  COLORREF GetTextBkColor() const;

  // LVM_SETITEMCOUNT; for owner-data lists `flags` are LVSICF_*.
  BOOL SetItemCountEx(int count, DWORD flags = LVSICF_NOINVALIDATEALL);
  int GetItemCount() const;
  // The item most recently selected (whether or not still highlighted), or -1.
  int GetSelectionMark() const;
  int SetSelectionMark(int index);
  int GetNextItem(int start, int flags) const;
  UINT GetItemState(int index, UINT mask) const;
  BOOL SetItemState(int index, UINT state, UINT mask);
  BOOL EnsureVisible(int index, BOOL partialOK);
  BOOL RedrawItems(int first, int last);
  int InsertItem(int index, const char* text);
  BOOL SetItemText(int index, int subItem, const char* text);
  std::string GetItemText(int index, int subItem) const;
  BOOL DeleteItem(int index);
  BOOL DeleteAllItems();
  int GetTopIndex() const;
  int GetCountPerPage() const;
  BOOL GetItemRect(int index, RECT* rect, UINT code) const;

  // The list's header (its child with control id 0): the attached CHeaderCtrl object when there
  // is one, else a temporary wrapper (see CWnd::FromHandle); nullptr without a header.
  CHeaderCtrl* GetHeaderCtrl() const;
};
