/*
 * Drives a list-view window by packing arguments into LVM_ messages and casting the replies;
 * columns, items and colours stay in the control, with nothing cached here. Text goes in through
 * LVITEMA or LVCOLUMNA structures that live on the stack for the length of one SendMessage call.
 * The header is a separate child window, reached through LVM_GETHEADER, which supplies the column
 * count for scaling and the handle that GetHeaderCtrl wraps.
 */
#include "framework/listctrl.h"

#include <vector>

#include "framework/headerctrl.h"
#include "framework/internal.h"

IMPLEMENT_DYNCREATE(CListCtrl, CWnd)

BOOL CListCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CWnd::Create(WC_LISTVIEWA, nullptr, style, rect, parent, id);
}

// The zero wParam is the style mask: zero tells the control to take exStyle as the whole set, so a
// bit left out is switched off. To add one style, combine it with GetExtendedStyle() first.
DWORD CListCtrl::SetExtendedStyle(DWORD exStyle) {
  return static_cast<DWORD>(
      SendMessage(LVM_SETEXTENDEDLISTVIEWSTYLE, 0, static_cast<LPARAM>(exStyle)));
}

DWORD CListCtrl::GetExtendedStyle() const {
  return static_cast<DWORD>(SendMessage(LVM_GETEXTENDEDLISTVIEWSTYLE));
}

int CListCtrl::InsertColumn(int column, const char* heading, int format, int width, int subItem) {
  LVCOLUMNA col = {};
  col.mask = LVCF_TEXT | LVCF_FMT;
  col.fmt = format;
  // The structure's text pointer is not const although the control only reads it on insertion,
  // hence the cast. A null heading becomes an empty caption.
  col.pszText = const_cast<char*>(heading ? heading : "");
  // The control looks only at fields named in the mask, so a negative width leaves cx out of the
  // request, while 0 is a real width. With the default arguments just the text and format bits are
  // sent.
  if (width >= 0) {
    col.mask |= LVCF_WIDTH;
    col.cx = width;
  }
  if (subItem >= 0) {
    col.mask |= LVCF_SUBITEM;
    col.iSubItem = subItem;
  }
  return static_cast<int>(
      SendMessage(LVM_INSERTCOLUMNA, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&col)));
}

BOOL CListCtrl::DeleteColumn(int column) {
  return static_cast<BOOL>(SendMessage(LVM_DELETECOLUMN, static_cast<WPARAM>(column)));
}

int CListCtrl::GetColumnWidth(int column) const {
  return static_cast<int>(SendMessage(LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(column)));
}

BOOL CListCtrl::SetColumnWidth(int column, int width) {
  return static_cast<BOOL>(
      SendMessage(LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(column), MAKELPARAM(width, 0)));
}

BOOL CListCtrl::SetBkColor(COLORREF color) {
  return static_cast<BOOL>(SendMessage(LVM_SETBKCOLOR, 0, static_cast<LPARAM>(color)));
}
COLORREF CListCtrl::GetBkColor() const {
  return static_cast<COLORREF>(SendMessage(LVM_GETBKCOLOR));
}
BOOL CListCtrl::SetTextColor(COLORREF color) {
  return static_cast<BOOL>(SendMessage(LVM_SETTEXTCOLOR, 0, static_cast<LPARAM>(color)));
}
COLORREF CListCtrl::GetTextColor() const {
  return static_cast<COLORREF>(SendMessage(LVM_GETTEXTCOLOR));
}
BOOL CListCtrl::SetTextBkColor(COLORREF color) {
  return static_cast<BOOL>(SendMessage(LVM_SETTEXTBKCOLOR, 0, static_cast<LPARAM>(color)));
}
COLORREF CListCtrl::GetTextBkColor() const {
  return static_cast<COLORREF>(SendMessage(LVM_GETTEXTBKCOLOR));
}

BOOL CListCtrl::SetItemCountEx(int count, DWORD flags) {
  return static_cast<BOOL>(
      SendMessage(LVM_SETITEMCOUNT, static_cast<WPARAM>(count), static_cast<LPARAM>(flags)));
}

int CListCtrl::GetItemCount() const { return static_cast<int>(SendMessage(LVM_GETITEMCOUNT)); }
int CListCtrl::GetSelectionMark() const {
  return static_cast<int>(SendMessage(LVM_GETSELECTIONMARK));
}
// Returns the previous mark, or -1 if there was none. Moving the mark does not select the item;
// that takes SetItemState.
int CListCtrl::SetSelectionMark(int index) {
  return static_cast<int>(SendMessage(LVM_SETSELECTIONMARK, 0, index));
}
// The search excludes `start` itself, so -1 begins at the first item; the result is -1 when
// nothing matches.
int CListCtrl::GetNextItem(int start, int flags) const {
  return static_cast<int>(SendMessage(LVM_GETNEXTITEM, static_cast<WPARAM>(start), flags));
}

UINT CListCtrl::GetItemState(int index, UINT mask) const {
  return static_cast<UINT>(SendMessage(LVM_GETITEMSTATE, static_cast<WPARAM>(index), mask));
}

// Only the bits in `mask` change: state 0 with mask LVIS_SELECTED deselects and leaves the focus
// alone. Index -1 applies the change to all items.
BOOL CListCtrl::SetItemState(int index, UINT state, UINT mask) {
  LVITEMA item = {};
  item.stateMask = mask;
  item.state = state;
  return static_cast<BOOL>(
      SendMessage(LVM_SETITEMSTATE, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item)));
}

BOOL CListCtrl::EnsureVisible(int index, BOOL partialOK) {
  return static_cast<BOOL>(SendMessage(LVM_ENSUREVISIBLE, static_cast<WPARAM>(index), partialOK));
}

// Marks the range, both ends included, for repainting; the drawing itself waits for the next paint
// message.
BOOL CListCtrl::RedrawItems(int first, int last) {
  return static_cast<BOOL>(SendMessage(LVM_REDRAWITEMS, static_cast<WPARAM>(first), last));
}

// Returns the index the item really got, which can differ from `index` in a sorted list, or -1 on
// failure. Use the result for later SetItemText calls.
int CListCtrl::InsertItem(int index, const char* text) {
  LVITEMA item = {};
  item.mask = LVIF_TEXT;
  item.iItem = index;
  item.pszText = const_cast<char*>(text ? text : "");
  return static_cast<int>(SendMessage(LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
}

BOOL CListCtrl::SetItemText(int index, int subItem, const char* text) {
  LVITEMA item = {};
  item.iSubItem = subItem;
  item.pszText = const_cast<char*>(text ? text : "");
  return static_cast<BOOL>(
      SendMessage(LVM_SETITEMTEXTA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item)));
}

std::string CListCtrl::GetItemText(int index, int subItem) const {
  std::vector<char> buffer(260);
  for (;;) {
    LVITEMA item = {};
    item.iSubItem = subItem;
    item.pszText = buffer.data();
    item.cchTextMax = static_cast<int>(buffer.size());
    int n = static_cast<int>(
        SendMessage(LVM_GETITEMTEXTA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item)));
    // The reply is the number of characters copied, without the terminator. A count of size - 1
    // may mean the text was cut, so it is fetched again with twice the room: 259 characters in the
    // first 260-byte buffer lead to a second try with 520.
    if (n < static_cast<int>(buffer.size()) - 1) return std::string(buffer.data(), n > 0 ? n : 0);
    buffer.resize(buffer.size() * 2);
  }
}

BOOL CListCtrl::DeleteItem(int index) {
  return static_cast<BOOL>(SendMessage(LVM_DELETEITEM, static_cast<WPARAM>(index)));
}
BOOL CListCtrl::DeleteAllItems() { return static_cast<BOOL>(SendMessage(LVM_DELETEALLITEMS)); }
int CListCtrl::GetTopIndex() const { return static_cast<int>(SendMessage(LVM_GETTOPINDEX)); }
int CListCtrl::GetCountPerPage() const {
  return static_cast<int>(SendMessage(LVM_GETCOUNTPERPAGE));
}
BOOL CListCtrl::GetItemRect(int index, RECT* rect, UINT code) const {
  // LVM_GETITEMRECT reads the wanted part of the item (an LVIR_ code) from rect->left before it
  // overwrites the rectangle, so this must be set before sending, and `rect` must not be null.
  rect->left = static_cast<LONG>(code);
  return static_cast<BOOL>(
      SendMessage(LVM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(rect)));
}

void CListCtrl::ScaleColumnWidths(UINT fromDpi, UINT toDpi) {
  // A zero fromDpi would make MulDiv return -1 and a zero toDpi would shrink the columns to
  // nothing, so both leave the widths as they are.
  if (fromDpi == 0 || toDpi == 0 || fromDpi == toDpi) return;
  HWND header = reinterpret_cast<HWND>(SendMessage(LVM_GETHEADER));
  // The column count comes from the header; without one it is 0 and the loop does nothing. Asking
  // the window directly avoids making a wrapper.
  const int columns = header ? static_cast<int>(::SendMessageA(header, HDM_GETITEMCOUNT, 0, 0)) : 0;
  for (int column = 0; column < columns; ++column) {
    // MulDiv rounds to the nearest pixel and keeps a 64-bit intermediate: a width of 75 going from
    // 96 to 120 dpi is 93.75 and becomes 94.
    SetColumnWidth(column, ::MulDiv(GetColumnWidth(column), static_cast<int>(toDpi),
                                    static_cast<int>(fromDpi)));
  }
}

CHeaderCtrl* CListCtrl::GetHeaderCtrl() const {
  HWND header = reinterpret_cast<HWND>(SendMessage(LVM_GETHEADER));
  if (!header) return nullptr;
  // An attached object of some other class fails the cast and falls through to a temporary
  // wrapper, so the caller still gets a CHeaderCtrl.
  if (CWnd* attached = FromHandlePermanent(header)) {
    if (auto* control = dynamic_cast<CHeaderCtrl*>(attached)) return control;
  }
  return fw_internal::TemporaryWindow<CHeaderCtrl>(header);
}
