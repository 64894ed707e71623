#include "ui/main_window/directory_list_ctrl.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace {

// The list's own message that runs what waits (RunLater).
constexpr UINT kRunLaterMessage = WM_APP + 1;

}  // namespace

// clang-format off
BEGIN_MESSAGE_MAP(CDirectoryListCtrl, CColorListCtrl)
  ON_WM_KEYDOWN()
  ON_WM_LBUTTONDOWN()
  ON_WM_RBUTTONDOWN()
  ON_WM_LBUTTONDBLCLK()
  ON_NOTIFY_REFLECT_EX(LVN_ITEMCHANGED, OnItemChanged)
  ON_NOTIFY_REFLECT_EX(LVN_ODSTATECHANGED, OnStateChanged)
  ON_NOTIFY_REFLECT(LVN_ODFINDITEMA, OnFindItemA)
  ON_NOTIFY_REFLECT(LVN_ODFINDITEMW, OnFindItemW)
  ON_MESSAGE(kRunLaterMessage, OnRunLater)
END_MESSAGE_MAP()
// clang-format on

void CDirectoryListCtrl::DropSelection() {
  // m_selected is not reset here: the control answers the change with a notification, and
  // OnItemChanged sets it to -1.
  if (m_selected >= 0) SetItemState(m_selected, 0, LVIS_SELECTED);
}

void CDirectoryListCtrl::SelectRow(int row) {
  if (row < 0 || row >= GetItemCount()) return;
  if (m_selected != row) DropSelection();
  // The focus leaves its old row by itself; only one row can have it.
  SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  // Setting the item state does not move the mark, and the dialog's edit, copy and delete commands
  // take their row from it.
  SetSelectionMark(row);
  EnsureVisible(row, FALSE);
}

namespace {

SCROLLBARINFO VerticalBar(HWND list) {
  SCROLLBARINFO bar = {};
  bar.cbSize = sizeof(bar);
  // A size of 0 marks a bar that could not be read; SameLook then reports a difference, so the
  // frame is redrawn rather than left stale.
  if (!::GetScrollBarInfo(list, OBJID_VSCROLL, &bar)) bar.cbSize = 0;
  return bar;
}

bool SameLook(const SCROLLBARINFO& a, const SCROLLBARINFO& b) {
  return a.cbSize != 0 && b.cbSize != 0 && EqualRect(&a.rcScrollBar, &b.rcScrollBar) &&
         a.dxyLineButton == b.dxyLineButton && a.xyThumbTop == b.xyThumbTop &&
         a.xyThumbBottom == b.xyThumbBottom &&
         std::equal(std::begin(a.rgstate), std::end(a.rgstate), std::begin(b.rgstate));
}

}  // namespace

void CDirectoryListCtrl::ChangeUndrawn(const std::function<void()>& change) {
  // Switching drawing back on through DefWindowProc also makes a window visible, so a hidden list
  // must not go through it.
  if (!IsWindowVisible()) {
    change();
    return;
  }
  // The system's own switch: the control's own draws the scroll bar again when switched back on.
  const SCROLLBARINFO before = VerticalBar(m_hWnd);
  // Switching the drawing off drops what was waiting to be painted, the header's included.
  HWND header = ::GetDlgItem(m_hWnd, 0);
  // Has to be asked before drawing goes off, since the answer is lost after that.
  const bool headerWaiting = header != nullptr && ::GetUpdateRect(header, nullptr, FALSE);
  // The destructor switches drawing on again even when the change throws; otherwise the list would
  // stay blank.
  struct DrawingOff {
    HWND list;
    explicit DrawingOff(HWND h) : list(h) { ::DefWindowProcA(list, WM_SETREDRAW, FALSE, 0); }
    ~DrawingOff() { ::DefWindowProcA(list, WM_SETREDRAW, TRUE, 0); }
  };
  {
    // The inner block ends before the bar is compared and the window redrawn, because a redraw
    // asked for while drawing is off has no effect.
    DrawingOff off(m_hWnd);
    change();
  }
  UINT flags = RDW_INVALIDATE | RDW_ERASE;
  // A bar shown or hidden also changes the width the header has.
  if (!SameLook(before, VerticalBar(m_hWnd))) flags |= RDW_FRAME | RDW_ALLCHILDREN;
  if (headerWaiting) flags |= RDW_ALLCHILDREN;
  RedrawWindow(nullptr, nullptr, flags);
}

void CDirectoryListCtrl::SetRowCount(int rows) {
  // The flag keeps the control from invalidating all its rows itself; ChangeUndrawn invalidates
  // the list once afterwards.
  ChangeUndrawn([&] { SetItemCountEx(rows, LVSICF_NOINVALIDATEALL); });
}

void CDirectoryListCtrl::StartOver(int rows) {
  ChangeUndrawn([&] {
    // One row mostly holds both the selection and the focus (after a search, a click or a key):
    // both are taken from it in one change, each change being a round of the control's
    // notifications.
    if (m_selected >= 0 && m_selected == m_focused) {
      SetItemState(m_selected, 0, LVIS_SELECTED | LVIS_FOCUSED);
    } else {
      DropSelection();
      if (m_focused >= 0) SetItemState(m_focused, 0, LVIS_FOCUSED);
    }
    SetItemCountEx(rows, LVSICF_NOINVALIDATEALL);
    if (rows > 0) {
      SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
      EnsureVisible(0, FALSE);
    }
    SetSelectionMark(rows > 0 ? 0 : -1);
  });
}

// The row a navigation key leads to, or -1 for other keys and for an empty list. Paging goes first
// to the edge of the visible rows, then by a whole page: with 100 rows, 20 to a page and row 40 on
// top, Page Down from row 45 gives 59 and then 79, and Page Up from 45 gives 40 and then 20.
int CDirectoryListCtrl::KeyTarget(UINT key) const {
  const int rows = GetItemCount();
  if (rows <= 0) return -1;
  const int last = rows - 1;
  const int focused = m_focused >= 0 && m_focused <= last ? m_focused : -1;
  // A list too low for one whole row counts 0 per page; at least 1 keeps paging moving.
  const int page = std::max(1, GetCountPerPage());
  const int top = std::min(std::max(0, GetTopIndex()), last);
  const int bottom = std::min(last, top + page - 1);
  switch (key) {
    case VK_HOME:
      return 0;
    case VK_END:
      return last;
    case VK_UP:
      return focused < 0 ? 0 : std::max(0, focused - 1);
    case VK_DOWN:
      return focused < 0 ? 0 : std::min(last, focused + 1);
    case VK_NEXT:
      if (focused < 0) return 0;
      return focused < bottom ? bottom : std::min(last, focused + page);
    case VK_PRIOR:
      if (focused < 0) return 0;
      return focused > top ? top : std::max(0, focused - page);
    default:
      return -1;
  }
}

void CDirectoryListCtrl::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  // Only the key code is looked at, so Shift+Down moves the single selection just as Down does.
  int target = KeyTarget(nChar);
  if (target < 0) {
    CColorListCtrl::OnKeyDown(nChar, nRepCnt, nFlags);
    return;
  }
  SelectRow(target);
}

void CDirectoryListCtrl::OnLButtonDown(UINT nFlags, CPoint point) {
  // Dropped before the control handles the press, so that the row it then selects is recorded
  // last.
  DropSelection();
  CColorListCtrl::OnLButtonDown(nFlags, point);
}

void CDirectoryListCtrl::OnRButtonDown(UINT nFlags, CPoint point) {
  DropSelection();
  CColorListCtrl::OnRButtonDown(nFlags, point);
}

void CDirectoryListCtrl::OnLButtonDblClk(UINT nFlags, CPoint point) {
  // The second press of a double click may select again; the row keeps its selection either way.
  const int row = m_selected;
  DropSelection();
  CColorListCtrl::OnLButtonDblClk(nFlags, point);
  // The count is asked again because the double click's handlers run inside the call above and may
  // have changed the rows.
  if (m_selected < 0 && row >= 0 && row < GetItemCount()) {
    SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
  }
}

// Returning FALSE lets the notification go on to the parent window as well.
BOOL CDirectoryListCtrl::OnItemChanged(NMHDR* pNMHDR, LRESULT* pResult) {
  *pResult = 0;
  const NMLISTVIEW* change = reinterpret_cast<NMLISTVIEW*>(pNMHDR);
  if (!(change->uChanged & LVIF_STATE)) return FALSE;
  const bool selected = (change->uNewState & LVIS_SELECTED) != 0;
  const bool focused = (change->uNewState & LVIS_FOCUSED) != 0;
  if (change->iItem < 0) {
    // Every row at once: only taking a state away from all of them is possible.
    if (!selected) m_selected = -1;
    if (!focused && (change->uOldState & LVIS_FOCUSED)) m_focused = -1;
    return FALSE;
  }
  // A row losing its state clears the record only if it is the recorded row. When row 7 is
  // selected before row 3 is reported deselected, the late report about 3 leaves 7 in place.
  if (selected) {
    m_selected = change->iItem;
  } else if ((change->uOldState & LVIS_SELECTED) && m_selected == change->iItem) {
    m_selected = -1;
  }
  if (focused) {
    m_focused = change->iItem;
  } else if ((change->uOldState & LVIS_FOCUSED) && m_focused == change->iItem) {
    m_focused = -1;
  }
  return FALSE;
}

// The same bookkeeping for a run of rows reported together, both ends included: with row 5
// recorded, deselecting rows 3 to 8 clears it. Of a run that becomes selected, the first row is
// recorded.
BOOL CDirectoryListCtrl::OnStateChanged(NMHDR* pNMHDR, LRESULT* pResult) {
  *pResult = 0;
  const NMLVODSTATECHANGE* change = reinterpret_cast<NMLVODSTATECHANGE*>(pNMHDR);
  const bool inRange = m_selected >= change->iFrom && m_selected <= change->iTo;
  if (change->uNewState & LVIS_SELECTED) {
    m_selected = change->iFrom;
  } else if ((change->uOldState & LVIS_SELECTED) && inRange) {
    m_selected = -1;
  }
  return FALSE;
}

LRESULT CDirectoryListCtrl::FindRow(int start, UINT flags, const std::string& text) {
  const int rows = GetItemCount();
  if (!m_finder || rows <= 0 || text.empty() || !(flags & (LVFI_STRING | LVFI_PARTIAL))) {
    return -1;
  }
  // The same letter typed again and again steps from one row beginning with it to the next.
  std::string prefix = text;
  // "aaa" is searched as "a" from the row after the focused one: focus on row 4 starts at row 5.
  // With no focus, m_focused is -1 and the search starts at row 0.
  if (prefix.size() > 1 && prefix.find_first_not_of(prefix[0]) == std::string::npos) {
    prefix.resize(1);
    start = m_focused + 1;
  }
  // A start past the end goes round to the first row, as when the last row has the focus.
  if (start < 0 || start >= rows) start = 0;
  int row = m_finder(start, prefix);
  if (row < 0 || row >= rows) return -1;
  // The control moves to the row answered here, so the old selection goes first; a match on the
  // selected row leaves it untouched.
  if (row != m_selected) DropSelection();
  return row;
}

void CDirectoryListCtrl::OnFindItemA(NMHDR* pNMHDR, LRESULT* pResult) {
  const NMLVFINDITEMA* find = reinterpret_cast<NMLVFINDITEMA*>(pNMHDR);
  // A null string becomes an empty one, which FindRow answers with -1.
  std::string text = find->lvfi.psz ? find->lvfi.psz : "";
  *pResult = FindRow(find->iStart, find->lvfi.flags, text);
}

void CDirectoryListCtrl::OnFindItemW(NMHDR* pNMHDR, LRESULT* pResult) {
  const NMLVFINDITEMW* find = reinterpret_cast<NMLVFINDITEMW*>(pNMHDR);
  std::string text;
  if (find->lvfi.psz && find->lvfi.psz[0]) {
    int n = WideCharToMultiByte(1251, 0, find->lvfi.psz, -1, nullptr, 0, nullptr, nullptr);
    // The length counts the terminator, so 1 would mean no text. For two letters n is 3: the
    // buffer takes all three bytes and is then cut back to two, leaving the terminator out of the
    // prefix.
    if (n > 1) {
      text.resize(static_cast<size_t>(n));
      WideCharToMultiByte(1251, 0, find->lvfi.psz, -1, &text[0], n, nullptr, nullptr);
      text.resize(static_cast<size_t>(n) - 1);
    }
  }
  *pResult = FindRow(find->iStart, find->lvfi.flags, text);
}

void CDirectoryListCtrl::RunLater(std::function<void()> action) {
  m_later = std::move(action);
  // A post that fails (a full queue) is tried again by the next action.
  if (!m_laterPosted) m_laterPosted = PostMessage(kRunLaterMessage, 0, 0) != FALSE;
}

LRESULT CDirectoryListCtrl::OnRunLater(WPARAM, LPARAM) {
  m_laterPosted = false;
  std::function<void()> action = std::move(m_later);
  m_later = nullptr;
  if (action) action();
  return 0;
}
