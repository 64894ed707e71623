// Message maps: a static table per class, read by one dispatch (CCmdTarget / CWnd).
//
// A class declares DECLARE_MESSAGE_MAP() in its body and lists its handlers in a .cpp file:
//
//   BEGIN_MESSAGE_MAP(CDirectoryDlg, CDialog)
//     ON_WM_PAINT()
//     ON_BN_CLICKED(1007, OnSearch)
//     ON_NOTIFY(LVN_GETDISPINFO, 1018, OnCityGetDispInfo)
//   END_MESSAGE_MAP()
//
// Handlers are named without '&' and without the class (a base class's handler may be named
// qualified, e.g. CWinApp::OnHelp). Each entry compiles to a small function that calls the
// handler with the message's arguments unpacked, so a mismatched handler signature is a compile
// error in the map. Lookup walks the class's table, then its base's, and the first matching entry
// wins. An entry that matches has handled the message; its result is kept apart from "handled",
// so a handler may answer 0 (e.g. CDRF_DODEFAULT) and still stop the search.
//
// Handler signatures:
//   ON_WM_PAINT()           void OnPaint()
//   ON_WM_NCPAINT()         void OnNcPaint()
//   ON_WM_CTLCOLOR()        HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)
//   ON_WM_DESTROY()         void OnDestroy()
//   ON_WM_CLOSE()           void OnClose()
//   ON_WM_SYSCOMMAND()      void OnSysCommand(UINT nID, LPARAM lParam)
//   ON_WM_QUERYDRAGICON()   HCURSOR OnQueryDragIcon()
//   ON_WM_CONTEXTMENU()     void OnContextMenu(CWnd* pWnd, CPoint point)
//   ON_WM_MOUSEMOVE()       void OnMouseMove(UINT nFlags, CPoint point)
//   ON_WM_MOUSELEAVE()      void OnMouseLeave()
//   ON_WM_LBUTTONDOWN()     void OnLButtonDown(UINT nFlags, CPoint point)
//   ON_WM_LBUTTONUP()       void OnLButtonUp(UINT nFlags, CPoint point)
//   ON_WM_LBUTTONDBLCLK()   void OnLButtonDblClk(UINT nFlags, CPoint point)
//   ON_WM_RBUTTONDOWN()     void OnRButtonDown(UINT nFlags, CPoint point)
//   ON_WM_RBUTTONUP()       void OnRButtonUp(UINT nFlags, CPoint point)
//   ON_WM_SETCURSOR()       BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message)
//   ON_WM_ENABLE()          void OnEnable(BOOL bEnable)
//   ON_WM_SETFOCUS()        void OnSetFocus(CWnd* pOldWnd)
//   ON_WM_KILLFOCUS()       void OnKillFocus(CWnd* pNewWnd)
//   ON_WM_CANCELMODE()      void OnCancelMode()
//   ON_WM_GETDLGCODE()      UINT OnGetDlgCode()
//   ON_WM_ERASEBKGND()      BOOL OnEraseBkgnd(CDC* pDC)
//   ON_WM_TIMER()           void OnTimer(UINT_PTR nIDEvent)
//   ON_WM_SIZE()            void OnSize(UINT nType, int cx, int cy)
//   ON_WM_SHOWWINDOW()      void OnShowWindow(BOOL bShow, UINT nStatus)
//   ON_WM_KEYDOWN()         void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
//   ON_WM_CHAR()            void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags)
//   ON_WM_DRAWITEM()        void OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT lpDrawItemStruct)
//   ON_MESSAGE(msg, fn)     LRESULT fn(WPARAM wParam, LPARAM lParam)
//   ON_COMMAND(id, fn)      void fn()   (menu command or BN_CLICKED of control id)
//   ON_COMMAND_RANGE(first, last, fn)   void fn(UINT nID)
//   ON_CONTROL(code, id, fn)            void fn()
//   ON_BN_CLICKED(id, fn)   void fn()   ON_EN_CHANGE(id, fn) void fn()
//   ON_NOTIFY(code, id, fn) void fn(NMHDR* pNMHDR, LRESULT* pResult)
//
// Reflected entries, answered by the child control that sent the notification, before its parent
// sees it (see CWnd::OnChildNotify):
//   ON_NOTIFY_REFLECT(code, fn)     void fn(NMHDR* pNMHDR, LRESULT* pResult); the parent's map is
//                                   then not consulted
//   ON_NOTIFY_REFLECT_EX(code, fn)  BOOL fn(NMHDR* pNMHDR, LRESULT* pResult); FALSE lets the
//                                   parent handle it as well
//   ON_CONTROL_REFLECT(code, fn)    void fn()   (WM_COMMAND notifications)
//   ON_WM_CTLCOLOR_REFLECT()        HBRUSH CtlColor(CDC* pDC, UINT nCtlColor); a null brush
//                                   means "not answered"
//   ON_WM_DRAWITEM_REFLECT()        void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct)
#pragma once

#include <windows.h>
#include <commctrl.h>

#include "framework/types.h"

class CCmdTarget;
class CWnd;
class CDC;

// The message being dispatched, as the window procedure received it.
struct MessageArgs {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

// Calls one handler. Returns true when the message counts as handled; *result is then the answer.
using MessageThunk = bool (*)(CCmdTarget* target, const MessageArgs& msg, LRESULT* result);

struct MessageMapEntry {
  UINT message;      // first window message matched (or a reflected key, see below)
  UINT messageLast;  // last window message matched; equal to message but for WM_CTLCOLOR*
  UINT code;         // notification code, for WM_COMMAND and WM_NOTIFY entries
  UINT idFirst;      // control or command id range, for WM_COMMAND and WM_NOTIFY entries
  UINT idLast;
  MessageThunk thunk;  // null ends the table
};

struct MessageMap {
  const MessageMap* (*pfnGetBaseMap)();  // null for the root
  const MessageMapEntry* entries;
};

// Keys of reflected entries: a reflected message is looked up as kReflectBase + message.
// Every WM_CTLCOLOR* is looked up as kReflectBase + WM_CTLCOLORMSGBOX .. WM_CTLCOLORSTATIC.
constexpr UINT kReflectBase = 0x10000;

#define DECLARE_MESSAGE_MAP()                     \
 protected:                                       \
  static const ::MessageMap* GetThisMessageMap(); \
  const ::MessageMap* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                        \
  const ::MessageMap* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
  const ::MessageMap* theClass::GetThisMessageMap() {                                 \
    using ThisClass [[maybe_unused]] = theClass;                                      \
    using TheBaseClass = baseClass;                                                   \
    static const ::MessageMapEntry fw_entries[] = {
#define END_MESSAGE_MAP()                                                                \
  { 0, 0, 0, 0, 0, nullptr }                                                             \
  }                                                                                      \
  ;                                                                                      \
  static const ::MessageMap fw_map = {&TheBaseClass::GetThisMessageMap, &fw_entries[0]}; \
  return &fw_map;                                                                        \
  }

// The body of one entry's thunk: `self` is the target as ThisClass, `m` the message, `r` the
// result. The body returns whether the message was handled.
#define FW_THUNK(...)                                                  \
  [](::CCmdTarget* fw_target, [[maybe_unused]] const ::MessageArgs& m, \
     [[maybe_unused]] LRESULT* r) -> bool {                            \
    ThisClass* self = static_cast<ThisClass*>(fw_target);              \
    __VA_ARGS__                                                        \
  }

#define FW_MSG_ENTRY(msg, ...) {(msg), (msg), 0, 0, 0, FW_THUNK(__VA_ARGS__)},
#define FW_VOID(call) \
  call;               \
  *r = 0;             \
  return true;

// Helpers the thunks use to unpack arguments; defined in wnd.h.
namespace fw_msg {
CWnd* Wnd(WPARAM w);
CWnd* Wnd(LPARAM l);
CDC* Dc(WPARAM w);
HBRUSH CtlColor(CCmdTarget* target, const MessageArgs& m,
                HBRUSH (*call)(CCmdTarget*, CDC*, CWnd*, UINT));
HBRUSH CtlColorReflect(CCmdTarget* target, const MessageArgs& m,
                       HBRUSH (*call)(CCmdTarget*, CDC*, UINT));
}  // namespace fw_msg

#define ON_WM_PAINT() FW_MSG_ENTRY(WM_PAINT, FW_VOID(self->OnPaint()))
#define ON_WM_NCPAINT() FW_MSG_ENTRY(WM_NCPAINT, FW_VOID(self->OnNcPaint()))
#define ON_WM_DESTROY() FW_MSG_ENTRY(WM_DESTROY, FW_VOID(self->OnDestroy()))
#define ON_WM_CLOSE() FW_MSG_ENTRY(WM_CLOSE, FW_VOID(self->OnClose()))
#define ON_WM_SYSCOMMAND() \
  FW_MSG_ENTRY(WM_SYSCOMMAND, FW_VOID(self->OnSysCommand(static_cast<UINT>(m.wParam), m.lParam)))
#define ON_WM_QUERYDRAGICON()                                                             \
  FW_MSG_ENTRY(WM_QUERYDRAGICON, *r = reinterpret_cast<LRESULT>(self->OnQueryDragIcon()); \
               return true;)
#define ON_WM_CONTEXTMENU()    \
  FW_MSG_ENTRY(WM_CONTEXTMENU, \
               FW_VOID(self->OnContextMenu(::fw_msg::Wnd(m.wParam), ::CPoint(m.lParam))))
#define FW_MOUSE_ENTRY(msg, fn) \
  FW_MSG_ENTRY(msg, FW_VOID(self->fn(static_cast<UINT>(m.wParam), ::CPoint(m.lParam))))
#define ON_WM_MOUSEMOVE() FW_MOUSE_ENTRY(WM_MOUSEMOVE, OnMouseMove)
#define ON_WM_LBUTTONDOWN() FW_MOUSE_ENTRY(WM_LBUTTONDOWN, OnLButtonDown)
#define ON_WM_LBUTTONUP() FW_MOUSE_ENTRY(WM_LBUTTONUP, OnLButtonUp)
#define ON_WM_LBUTTONDBLCLK() FW_MOUSE_ENTRY(WM_LBUTTONDBLCLK, OnLButtonDblClk)
#define ON_WM_RBUTTONDOWN() FW_MOUSE_ENTRY(WM_RBUTTONDOWN, OnRButtonDown)
#define ON_WM_RBUTTONUP() FW_MOUSE_ENTRY(WM_RBUTTONUP, OnRButtonUp)
#define ON_WM_MOUSELEAVE() FW_MSG_ENTRY(WM_MOUSELEAVE, FW_VOID(self->OnMouseLeave()))
#define ON_WM_SETCURSOR()                                                                      \
  FW_MSG_ENTRY(WM_SETCURSOR, *r = self->OnSetCursor(::fw_msg::Wnd(m.wParam), LOWORD(m.lParam), \
                                                    HIWORD(m.lParam));                         \
               return true;)
#define ON_WM_ENABLE() FW_MSG_ENTRY(WM_ENABLE, FW_VOID(self->OnEnable(static_cast<BOOL>(m.wParam))))
#define ON_WM_SETFOCUS() \
  FW_MSG_ENTRY(WM_SETFOCUS, FW_VOID(self->OnSetFocus(::fw_msg::Wnd(m.wParam))))
#define ON_WM_KILLFOCUS() \
  FW_MSG_ENTRY(WM_KILLFOCUS, FW_VOID(self->OnKillFocus(::fw_msg::Wnd(m.wParam))))
#define ON_WM_CANCELMODE() FW_MSG_ENTRY(WM_CANCELMODE, FW_VOID(self->OnCancelMode()))
#define ON_WM_GETDLGCODE() FW_MSG_ENTRY(WM_GETDLGCODE, *r = self->OnGetDlgCode(); return true;)
#define ON_WM_ERASEBKGND() \
  FW_MSG_ENTRY(WM_ERASEBKGND, *r = self->OnEraseBkgnd(::fw_msg::Dc(m.wParam)); return true;)
#define ON_WM_TIMER() \
  FW_MSG_ENTRY(WM_TIMER, FW_VOID(self->OnTimer(static_cast<UINT_PTR>(m.wParam))))
#define ON_WM_SIZE()                                                               \
  FW_MSG_ENTRY(WM_SIZE, FW_VOID(self->OnSize(static_cast<UINT>(m.wParam),          \
                                             static_cast<short>(LOWORD(m.lParam)), \
                                             static_cast<short>(HIWORD(m.lParam)))))
#define ON_WM_SHOWWINDOW()                                                            \
  FW_MSG_ENTRY(WM_SHOWWINDOW, FW_VOID(self->OnShowWindow(static_cast<BOOL>(m.wParam), \
                                                         static_cast<UINT>(m.lParam))))
#define FW_KEY_ENTRY(msg, fn) \
  FW_MSG_ENTRY(msg,           \
               FW_VOID(self->fn(static_cast<UINT>(m.wParam), LOWORD(m.lParam), HIWORD(m.lParam))))
#define ON_WM_KEYDOWN() FW_KEY_ENTRY(WM_KEYDOWN, OnKeyDown)
#define ON_WM_CHAR() FW_KEY_ENTRY(WM_CHAR, OnChar)
#define ON_WM_DRAWITEM()                                                                    \
  FW_MSG_ENTRY(WM_DRAWITEM, self->OnDrawItem(static_cast<int>(m.wParam),                    \
                                             reinterpret_cast<LPDRAWITEMSTRUCT>(m.lParam)); \
               *r = TRUE; return true;)
#define ON_WM_CTLCOLOR()                                                           \
  {                                                                                \
    WM_CTLCOLORMSGBOX, WM_CTLCOLORSTATIC, 0, 0, 0,                                 \
        FW_THUNK(*r = reinterpret_cast<LRESULT>(::fw_msg::CtlColor(                \
                     self, m,                                                      \
                     [](::CCmdTarget* t, ::CDC* dc, ::CWnd* w, UINT n) -> HBRUSH { \
                       return static_cast<ThisClass*>(t)->OnCtlColor(dc, w, n);    \
                     }));                                                          \
                 return true;)                                                     \
  }                                                                                \
  ,

#define ON_MESSAGE(msg, fn) FW_MSG_ENTRY(msg, *r = self->fn(m.wParam, m.lParam); return true;)

#define ON_CONTROL(code, id, fn) \
  {WM_COMMAND, WM_COMMAND, static_cast<UINT>(code), (id), (id), FW_THUNK(FW_VOID(self->fn()))},
#define ON_COMMAND(id, fn) ON_CONTROL(0, id, fn)
#define ON_COMMAND_RANGE(first, last, fn) \
  {WM_COMMAND, WM_COMMAND, 0,             \
   (first),    (last),     FW_THUNK(FW_VOID(self->fn(static_cast<UINT>(LOWORD(m.wParam)))))},
#define ON_BN_CLICKED(id, fn) ON_CONTROL(BN_CLICKED, id, fn)
#define ON_EN_CHANGE(id, fn) ON_CONTROL(EN_CHANGE, id, fn)
#define ON_EN_KILLFOCUS(id, fn) ON_CONTROL(EN_KILLFOCUS, id, fn)

#define ON_NOTIFY(code, id, fn)                                                         \
  {                                                                                     \
    WM_NOTIFY, WM_NOTIFY, static_cast<UINT>(code), (id), (id),                          \
        FW_THUNK(*r = 0; self->fn(reinterpret_cast<NMHDR*>(m.lParam), r); return true;) \
  }                                                                                     \
  ,

#define ON_NOTIFY_REFLECT(code, fn)                                                         \
  {                                                                                         \
    kReflectBase + WM_NOTIFY, kReflectBase + WM_NOTIFY, static_cast<UINT>(code), 0, 0xFFFF, \
        FW_THUNK(*r = 0; self->fn(reinterpret_cast<NMHDR*>(m.lParam), r); return true;)     \
  }                                                                                         \
  ,
#define ON_NOTIFY_REFLECT_EX(code, fn)                                                      \
  {                                                                                         \
    kReflectBase + WM_NOTIFY, kReflectBase + WM_NOTIFY, static_cast<UINT>(code), 0, 0xFFFF, \
        FW_THUNK(*r = 0; return self->fn(reinterpret_cast<NMHDR*>(m.lParam), r) != FALSE;)  \
  }                                                                                         \
  ,
#define ON_CONTROL_REFLECT(code, fn)                                                            \
  {kReflectBase + WM_COMMAND,    kReflectBase + WM_COMMAND, static_cast<UINT>(code), 0, 0xFFFF, \
   FW_THUNK(FW_VOID(self->fn()))},
#define ON_WM_CTLCOLOR_REFLECT()                                                 \
  {                                                                              \
    kReflectBase + WM_CTLCOLORMSGBOX, kReflectBase + WM_CTLCOLORSTATIC, 0, 0, 0, \
        FW_THUNK(HBRUSH b = ::fw_msg::CtlColorReflect(                           \
                     self, m,                                                    \
                     [](::CCmdTarget* t, ::CDC* dc, UINT n) -> HBRUSH {          \
                       return static_cast<ThisClass*>(t)->CtlColor(dc, n);       \
                     });                                                         \
                 *r = reinterpret_cast<LRESULT>(b); return b != nullptr;)        \
  }                                                                              \
  ,
#define ON_WM_DRAWITEM_REFLECT()                                                          \
  {                                                                                       \
    kReflectBase + WM_DRAWITEM, kReflectBase + WM_DRAWITEM, 0, 0, 0,                      \
        FW_THUNK(self->DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(m.lParam)); *r = TRUE; \
                 return true;)                                                            \
  }                                                                                       \
  ,
