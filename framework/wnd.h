// CWnd: a window handle wrapper with a message map, subclassing and reflection.
//
// Ownership. A CWnd either owns its window (it made it with Create/CreateEx: the destructor
// destroys the window) or merely refers to it (Attach, SubclassWindow, SubclassDlgItem, dialog
// items, temporaries from FromHandle: the window outlives the object and is left alone, except
// that a subclassed window gets its previous window procedure back). Copying is not allowed.
// OwnsWindow() tells which.
//
// Routing. Every message of a window made by us or subclassed by us goes to the virtual
// WindowProc. Its default runs OnWndMsg (the message map, with reflection, see below) and,
// when no entry handled the message, the virtual DefWindowProc, which passes it on to the
// previous window procedure (for subclassed windows) or to ::DefWindowProcA. Default() does the
// same for the message being handled, with its original parameters.
//
// Reflection. WM_CTLCOLOR*, WM_DRAWITEM, WM_NOTIFY and control WM_COMMAND notifications are first
// offered to the CWnd object of the child that sent them (OnChildNotify, which reads the child's
// reflected map entries). The child answers first:
//   - WM_NOTIFY / WM_COMMAND / WM_DRAWITEM: a child that handled it gives the final answer, and
//     the parent's map is not consulted (except ON_NOTIFY_REFLECT_EX returning FALSE).
//   - WM_CTLCOLOR*: the child's answer (its brush, and the colours it set on the DC) is kept; the
//     parent's ON_WM_CTLCOLOR handler then runs, and its base version CWnd::OnCtlColor returns
//     the child's brush when the child answered, the default answer otherwise. A parent without
//     a colour handler returns the child's brush.
// "Handled" is kept apart from the result throughout: a child answering 0 (CDRF_DODEFAULT) has
// handled the message.
//
// Errors. Every window procedure of the framework catches at its edge: an exception thrown by a
// handler never unwinds through user32. It is shown by ReportException (exception.h) and the
// message gets a neutral answer (0; a WM_PAINT window is validated so that it is not repainted
// in a loop; a failing WM_CREATE / WM_NCCREATE fails the creation). The next message is handled
// normally.
//
// Threads. Windows and CWnd objects belong to the thread that made them; the framework keeps
// no locks. Text is cp1251 (ANSI API) throughout.
#pragma once

#include <string>

#include <windows.h>
#include <commctrl.h>

#include "framework/cmdtarget.h"
#include "framework/types.h"

class CDC;
class CMenu;

class CWnd : public CCmdTarget {
  DECLARE_DYNAMIC(CWnd)

 public:
  CWnd();
  ~CWnd() override;

  HWND m_hWnd;

  HWND GetSafeHwnd() const { return m_hWnd; }
  operator HWND() const { return m_hWnd; }
  bool OwnsWindow() const { return m_bOwnsWindow; }

  // The CWnd object attached to this window (subclassed, created or attached), or nullptr.
  static CWnd* FromHandlePermanent(HWND hWnd);
  // The attached object, or else a temporary non-owning wrapper that lives until the outermost
  // message being dispatched on this thread has been handled. nullptr for a null handle.
  // Do not keep the pointer.
  static CWnd* FromHandle(HWND hWnd);

  // Creation: the object owns the window. className null uses the framework's own window class.
  // A window of another class is subclassed right after it is created (PreSubclassWindow runs).
  // Returns FALSE (GetLastError set) when the window could not be made.
  BOOL CreateEx(DWORD exStyle, const char* className, const char* windowName, DWORD style,
                const RECT& rect, CWnd* parent, UINT id, void* param = nullptr);
  BOOL Create(const char* className, const char* windowName, DWORD style, const RECT& rect,
              CWnd* parent, UINT id);
  // Destroys the window (whoever owns it). The object stays usable for another window.
  BOOL DestroyWindow();

  // Refer to a window without routing its messages here; the object does not own it.
  BOOL Attach(HWND hWnd);
  HWND Detach();

  // Route the window's messages here by replacing its window procedure; unhandled messages go
  // on to the previous procedure. Runs PreSubclassWindow first. FALSE when the window is not a
  // window, this object already has one, or another object already subclassed it.
  BOOL SubclassWindow(HWND hWnd);
  // SubclassWindow on the parent's dialog item with this id.
  BOOL SubclassDlgItem(UINT id, CWnd* parent);
  // Gives the window its previous procedure back and detaches it. Returns the window.
  HWND UnsubclassWindow();

  // Message routing.
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  // DefWindowProc of the message being handled, with its own parameters.
  LRESULT Default();
  // The reflected message from a child of this window: looks up this object's reflected entries.
  // Returns true when handled (*result then holds the answer).
  virtual bool OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
  // Map lookup for one message, reflection included. True when an entry handled it.
  virtual bool OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);

  // Text (cp1251).
  void SetWindowText(const char* text);
  void SetWindowText(const std::string& text) { SetWindowText(text.c_str()); }
  void GetWindowText(std::string& text) const;
  std::string GetWindowText() const;
  int GetWindowText(char* buffer, int size) const;
  int GetWindowTextLength() const;

  // State and visibility.
  BOOL ShowWindow(int cmdShow);
  BOOL IsWindowVisible() const;
  BOOL IsWindowEnabled() const;
  BOOL EnableWindow(BOOL enable = TRUE);
  BOOL IsIconic() const;
  BOOL IsWindow() const;
  // Invalidate, InvalidateRect and RedrawWindow do nothing on an object without a window (the
  // system would repaint every window on the screen); RedrawWindow then returns FALSE.
  void Invalidate(BOOL erase = TRUE);
  void InvalidateRect(const RECT* rect, BOOL erase = TRUE);
  void UpdateWindow();
  BOOL RedrawWindow(const RECT* rect = nullptr, HRGN region = nullptr,
                    UINT flags = RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);

  // Styles. ModifyStyle removes then adds bits; with swpFlags it also calls SetWindowPos with
  // SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | swpFlags. TRUE if the style changed.
  DWORD GetStyle() const;
  DWORD GetExStyle() const;
  BOOL ModifyStyle(DWORD remove, DWORD add, UINT swpFlags = 0);

  // Dialog items.
  CWnd* GetDlgItem(int id) const;
  int GetDlgCtrlID() const;
  void SetDlgItemText(int id, const char* text);
  void SetDlgItemText(int id, const std::string& text) { SetDlgItemText(id, text.c_str()); }
  int GetDlgItemText(int id, std::string& text) const;
  int GetDlgItemText(int id, char* buffer, int size) const;
  UINT IsDlgButtonChecked(int id) const;
  LRESULT SendDlgItemMessage(int id, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
  CWnd* GetNextDlgTabItem(CWnd* control, BOOL previous = FALSE) const;

  // Messages.
  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
  BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;

  // Geometry.
  void GetClientRect(RECT* rect) const;
  void GetWindowRect(RECT* rect) const;
  void ClientToScreen(POINT* point) const;
  void ClientToScreen(RECT* rect) const;
  void ScreenToClient(POINT* point) const;
  void ScreenToClient(RECT* rect) const;
  void MoveWindow(int x, int y, int width, int height, BOOL repaint = TRUE);
  void MoveWindow(const RECT& rect, BOOL repaint = TRUE);
  BOOL SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags);
  static CWnd* WindowFromPoint(POINT point);
  // Moves the window, keeping its size, so that its centre is the centre of `alternateOwner`
  // (null: the window's owner; no owner, or an owner that is hidden or minimised: the work area
  // of the screen), then inside the work area of that monitor.
  void CenterWindow(CWnd* alternateOwner = nullptr);

  // Focus, activation, relations.
  CWnd* SetFocus();  // returns the window that had the focus
  static CWnd* GetFocus();
  static CWnd* GetActiveWindow();
  static CWnd* GetCapture();
  CWnd* GetParent() const;
  // The owner set with SetOwner, else the window's parent (for a pop-up, its owner).
  CWnd* GetOwner() const;
  void SetOwner(CWnd* owner);
  CWnd* GetTopLevelParent() const;
  // The window a dialog or message box with this parent should be owned by: the parent itself
  // (its top-level window when it is a child), or, with no parent, the last active pop-up of the
  // application's main window (its active window when there is no main window). May be null.
  static HWND GetSafeOwner(CWnd* parent);

  // Frame.
  CMenu* GetSystemMenu(BOOL revert) const;  // defined beside the menu wrapper (menu.cpp)
  HICON SetIcon(HICON icon, BOOL bigIcon);
  HICON GetIcon(BOOL bigIcon) const;
  BOOL SetTimer(UINT_PTR id, UINT elapse);
  BOOL KillTimer(UINT_PTR id);
  void SetFont(HFONT font, BOOL redraw = TRUE);
  HFONT GetFont() const;
  // Asks for the mouse notifications `flags` (TME_LEAVE, TME_HOVER, ...) for this window, once
  // each (TrackMouseEvent). FALSE when the system refuses.
  BOOL TrackMouseEvent(DWORD flags, DWORD hoverTime = HOVER_DEFAULT) const;
  // Chooses the visual style of the window (uxtheme's SetWindowTheme); a class list that names
  // no class (L" ") switches the style off. S_OK on success.
  HRESULT SetWindowTheme(const wchar_t* subAppName, const wchar_t* subIdList);

  // A message box owned by this window (through ShowMessageBox). Caption null: the
  // application's name.
  int MessageBox(const char* text, const char* caption = nullptr, UINT type = MB_OK) const;

 protected:
  // Called by SubclassWindow before the window procedure is replaced.
  virtual void PreSubclassWindow();
  // Called after the window received its last message (WM_NCDESTROY); the object is detached.
  virtual void PostNcDestroy();

  // Default message handlers: each one is Default() (the handler of the base class).
  void OnPaint();
  void OnNcPaint();
  HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
  void OnDestroy();
  void OnClose();
  void OnSysCommand(UINT nID, LPARAM lParam);
  HCURSOR OnQueryDragIcon();
  void OnContextMenu(CWnd* pWnd, CPoint point);
  void OnMouseMove(UINT nFlags, CPoint point);
  void OnMouseLeave();
  void OnLButtonDown(UINT nFlags, CPoint point);
  void OnLButtonUp(UINT nFlags, CPoint point);
  void OnLButtonDblClk(UINT nFlags, CPoint point);
  void OnRButtonDown(UINT nFlags, CPoint point);
  void OnRButtonUp(UINT nFlags, CPoint point);
  BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
  void OnEnable(BOOL bEnable);
  void OnSetFocus(CWnd* pOldWnd);
  void OnKillFocus(CWnd* pNewWnd);
  void OnCancelMode();
  UINT OnGetDlgCode();
  BOOL OnEraseBkgnd(CDC* pDC);
  void OnTimer(UINT_PTR nIDEvent);
  void OnSize(UINT nType, int cx, int cy);
  void OnShowWindow(BOOL bShow, UINT nStatus);
  void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
  void OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT lpDrawItemStruct);

  // WM_COMMAND: reflection to the sending control, then this map, then (for a top-level window)
  // the application's map. WM_NOTIFY: reflection, then this map.
  virtual bool OnCommand(WPARAM wParam, LPARAM lParam, LRESULT* result);
  virtual bool OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result);

  DECLARE_MESSAGE_MAP()

 public:
  // The message being handled by this object (framework use).
  struct CurrentMessage {
    MessageArgs args;
    bool childAnswered;
    LRESULT childResult;
  };

 private:
  friend struct WndInternals;
  void AttachHandle(HWND hWnd, WNDPROC previous, bool routed, bool owns);
  void DetachHandle();

  WNDPROC m_pfnSuper;
  bool m_bOwnsWindow;
  bool m_bRouted;
  HWND m_hWndOwner;
  CurrentMessage* m_pCurrentMsg;
};

// A box owned by CWnd::GetSafeOwner(nullptr) with the application name as caption.
int AfxMessageBox(const char* text, UINT type = MB_OK);
int AfxMessageBox(const std::string& text, UINT type = MB_OK);

// The framework's window procedure; windows that route to a CWnd use it (framework use).
LRESULT CALLBACK FrameworkWindowProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
