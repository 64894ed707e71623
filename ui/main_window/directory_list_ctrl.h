// CDirectoryListCtrl: the city and favourites lists (owner-data, report view, one row selected
// at a time), answering the keyboard and the mouse at once however many rows they hold.
//
// The list control of the platform, asked to move the selection, first drops the selection of
// every row it holds; on an owner-data list with millions of rows that is a walk over all of
// them for every key or click. So the selected row is kept here, from the control's own
// notifications, and its selection dropped before the control is left to move: the control then
// finds nothing selected and moves at once.
//
// Keys. Home, End, Up, Down, PageUp and PageDown move the selection and the focus here, straight
// to their row, which is then scrolled into view: Home the first row, End the last, Up and Down
// one row (staying at either end), PageDown the last row of the page or, when it is already
// there, one page further; PageUp the top row of the page or one page back. With no focused
// row, every one of them goes to the first row (End to the last). Other keys are the control's.
//
// Counts. A new count (SetRowCount) or a new set of rows (StartOver) is given to the control
// with the window's drawing switched off and painted afterwards in one go: left to itself, the
// control draws its scroll bar again and again while it takes the count in, each time taking
// about as long as a page of rows, though with thousands of rows the bar looks the same.
//
// Typed letters. The control gathers the letters typed in quick succession and asks for the row
// (LVN_ODFINDITEM); the finder given with SetRowFinder answers it, from the row the control
// names on. No finder, or none found: the selection stays where it is.
//
// Later. What must not happen inside one of the control's own questions (a cell asked for while
// it draws, a row while it looks for typed letters), such as a box, whose loop would go on
// handling the window's messages in the middle of the question, or a new count, which the
// control does not expect while it draws, is handed to RunLater.
//
// Text is Windows-1251; the wide form of the question is converted.
#ifndef TARVIK_UI_MAIN_WINDOW_DIRECTORY_LIST_CTRL_H_
#define TARVIK_UI_MAIN_WINDOW_DIRECTORY_LIST_CTRL_H_

#include <functional>
#include <string>

#include <windows.h>
#include <commctrl.h>

#include "controls/colorlistctrl.h"

class CDirectoryListCtrl : public CColorListCtrl {
 public:
  // The row for typed text `prefix`: the first row at or after `start` (going round past the end)
  // whose text begins with it, or -1 for none.
  using RowFinder = std::function<int(int start, const std::string& prefix)>;

  CDirectoryListCtrl() = default;

  void SetRowFinder(RowFinder finder) { m_finder = std::move(finder); }

  // The selected and the focused row as the control last reported them (-1: none).
  int SelectedRow() const { return m_selected; }
  int FocusedRow() const { return m_focused; }

  // Selects and focuses `row` alone, makes it the selection mark and scrolls it into view.
  // Only the row losing the selection and the row gaining it are touched. A row outside the
  // list does nothing.
  void SelectRow(int row);

  // Gives the list `rows` rows, as SetItemCountEx with LVSICF_NOINVALIDATEALL does (the scroll
  // position kept where it still fits), and repaints the list; its frame, where the scroll bar
  // lies, only when the bar looks different afterwards.
  void SetRowCount(int rows);

  // A new set of `rows` rows, repainted as SetRowCount does: shown from the top, the first row
  // selected, focused and made the selection mark; with no rows nothing is selected or focused
  // and there is no mark.
  void StartOver(int rows);

  // The row a navigation key leads to from the focused row (-1: none), or -1 when `key` is not
  // one of them or the list is empty.
  int KeyTarget(UINT key) const;

  // Runs `action` when the thread next takes its messages (a message posted to the list): after
  // the message being handled now has returned, unless a modal loop runs inside it. One action
  // waits at a time: a later one takes the place of one still waiting. Nothing runs once the
  // list is destroyed.
  void RunLater(std::function<void()> action);

 protected:
  void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  void OnLButtonDown(UINT nFlags, CPoint point);
  void OnRButtonDown(UINT nFlags, CPoint point);
  void OnLButtonDblClk(UINT nFlags, CPoint point);
  BOOL OnItemChanged(NMHDR* pNMHDR, LRESULT* pResult);
  BOOL OnStateChanged(NMHDR* pNMHDR, LRESULT* pResult);
  void OnFindItemA(NMHDR* pNMHDR, LRESULT* pResult);
  void OnFindItemW(NMHDR* pNMHDR, LRESULT* pResult);
  LRESULT OnRunLater(WPARAM wParam, LPARAM lParam);

  DECLARE_MESSAGE_MAP()

 private:
  // Runs `change` with the list's drawing switched off while it is shown, then repaints it.
  void ChangeUndrawn(const std::function<void()>& change);
  // Drops the selection of the selected row, if any, so that the control finds none to drop.
  void DropSelection();
  // The answer to a find question: the row, its selection prepared for the control's move.
  LRESULT FindRow(int start, UINT flags, const std::string& text);

  RowFinder m_finder;
  std::function<void()> m_later;
  bool m_laterPosted = false;
  int m_selected = -1;
  int m_focused = -1;
};

#endif  // TARVIK_UI_MAIN_WINDOW_DIRECTORY_LIST_CTRL_H_
