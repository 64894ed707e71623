// CEdit: the edit control.
#pragma once

#include <windows.h>

#include "framework/wnd.h"

class CEdit : public CWnd {
  DECLARE_DYNCREATE(CEdit)

 public:
  CEdit() = default;

  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

  // EM_LIMITTEXT: at most maxChars characters can be typed (0: the system's maximum).
  void SetLimitText(UINT maxChars);
  void LimitText(int maxChars = 0) { SetLimitText(static_cast<UINT>(maxChars)); }
  UINT GetLimitText() const;
  void SetSel(int start, int end, BOOL noScroll = FALSE);
  void GetSel(int& start, int& end) const;
  void ReplaceSel(const char* text, BOOL canUndo = FALSE);
  BOOL SetReadOnly(BOOL readOnly = TRUE);
  BOOL GetModify() const;
  void SetModify(BOOL modified = TRUE);
  int GetLineCount() const;
  void Clear();
  void Copy();
  void Cut();
  void Paste();
};
