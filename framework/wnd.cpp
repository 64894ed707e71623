/*
 * Ties C++ window objects to Win32 windows and turns window messages into calls on those objects.
 * A shared map from HWND to slot links the two: FrameworkWindowProc finds the slot, and the
 * object's WindowProc offers the message to OnWndMsg, which reflects some messages to child
 * objects and tries the message map. What stays unhandled goes through DefWindowProc to the
 * previous window procedure. A slot is made by creating, attaching or subclassing a window, and
 * WM_NCDESTROY removes it. Exceptions from handlers are caught in Route and reported there instead
 * of unwinding through system code.
 */
#include "framework/wnd.h"

#include <exception>
#include <unordered_map>
#include <vector>

#include <windows.h>
#include <uxtheme.h>

#include "framework/exception.h"
#include "framework/gdi.h"
#include "framework/internal.h"
#include "framework/module.h"
#include "framework/msgbox.h"

IMPLEMENT_DYNAMIC(CWnd, CCmdTarget)

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
END_MESSAGE_MAP()

// Windows are used from the thread that made them; one map serves all threads but is only ever
// touched by window procedures and wrapper calls, so the GUI thread is its only user here.
struct WndInternals {
  // Keeps its own copy of the previous procedure, because messages must still be passed on after
  // the object, and its m_pfnSuper, are out of reach.
  struct Slot {
    CWnd* wnd;      // null once the object let go while another procedure sat on top of ours
    WNDPROC super;  // the procedure that was there before ours
  };

  static std::unordered_map<HWND, Slot>& Slots() {
    static std::unordered_map<HWND, Slot> slots;
    return slots;
  }
  // The pointer stays good while other windows are added, since unordered_map does not move its
  // elements, but ends with the erasure of this entry.
  static Slot* Find(HWND h) {
    auto it = Slots().find(h);
    return it == Slots().end() ? nullptr : &it->second;
  }

  // The object whose CreateEx is running on this thread. The first message of the new window
  // arrives before CreateWindowExA returns the handle, so Route picks the object up from here.
  static thread_local CWnd* t_creating;

  // The answer for a message whose handler threw. FALSE to WM_NCCREATE and -1 to WM_CREATE make
  // the system give up the window, so CreateWindowExA returns null.
  static LRESULT NeutralAnswer(HWND hWnd, UINT message) {
    switch (message) {
      case WM_NCCREATE:
        return FALSE;
      case WM_CREATE:
        return -1;
      case WM_PAINT:
        // Nothing was painted; validating stops the system from asking again at once.
        ::ValidateRect(hWnd, nullptr);
        return 0;
      default:
        return 0;
    }
  }

  static HWND ReportOwner(HWND hWnd) {
    if (::IsWindow(hWnd)) return ::GetAncestor(hWnd, GA_ROOT);
    return ::GetActiveWindow();
  }

  // Last step of a window's life. The slot goes first, then the object's fields are cleared, and
  // PostNcDestroy runs last, when the object no longer has a window and nothing here touches it
  // again.
  static void FinishNcDestroy(HWND hWnd, CWnd* wnd) {
    Slots().erase(hWnd);
    fw_internal::ForgetDialogScript(hWnd);
    if (!wnd) return;
    wnd->m_hWnd = nullptr;
    wnd->m_pfnSuper = nullptr;
    wnd->m_bRouted = false;
    wnd->m_bOwnsWindow = false;
    fw_internal::ForgetMainWindow(wnd);
    wnd->PostNcDestroy();
  }

  static LRESULT Route(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Slot* slot = Find(hWnd);
    // The first message of a window of the framework's own class. t_creating is cleared at once,
    // so that a further window created by a handler is not tied to the same object.
    if (!slot && t_creating) {
      CWnd* wnd = t_creating;
      t_creating = nullptr;
      wnd->AttachHandle(hWnd, ::DefWindowProcA, true, true);
      slot = Find(hWnd);
    }
    if (!slot) return ::DefWindowProcA(hWnd, message, wParam, lParam);

    // Both values are copied out of the slot, since a handler may destroy the window and so erase
    // the slot while WindowProc is still running.
    CWnd* wnd = slot->wnd;
    WNDPROC super = slot->super;
    // The object let go but another procedure still calls ours: only pass the message down, and
    // drop the slot with the window.
    if (!wnd) {
      LRESULT r = ::CallWindowProcA(super, hWnd, message, wParam, lParam);
      if (message == WM_NCDESTROY) FinishNcDestroy(hWnd, nullptr);
      return r;
    }

    // The record lives on this stack frame. Messages nest, for example when a handler sends
    // another one to its own window, so the outer record is saved and put back afterwards.
    CWnd::CurrentMessage current{{message, wParam, lParam}, false, 0};
    CWnd::CurrentMessage* saved = wnd->m_pCurrentMsg;
    wnd->m_pCurrentMsg = &current;
    LRESULT result = 0;
    std::exception_ptr error;
    try {
      result = wnd->WindowProc(message, wParam, lParam);
    } catch (...) {
      error = std::current_exception();
    }
    wnd->m_pCurrentMsg = saved;

    // The clean-up runs even when the WM_NCDESTROY handler threw. An exception from PostNcDestroy
    // is kept only if there was none before it, so the first error is the one reported.
    if (message == WM_NCDESTROY) {
      try {
        FinishNcDestroy(hWnd, wnd);
      } catch (...) {
        if (!error) error = std::current_exception();
      }
    }
    if (error) {
      // The neutral answer is worked out before reporting, so a failed WM_PAINT is already
      // validated if the report runs a message loop.
      result = NeutralAnswer(hWnd, message);
      ReportException(error, ReportOwner(hWnd));
    }
    return result;
  }

  // Takes over an existing window without calling PreSubclassWindow and without owning it. The
  // slot is filled in before the procedure is swapped, so the first routed message already finds
  // its object and the previous procedure.
  static void RouteWindow(CWnd& wnd, HWND hWnd) {
    WNDPROC super = reinterpret_cast<WNDPROC>(::GetWindowLongPtrA(hWnd, GWLP_WNDPROC));
    wnd.AttachHandle(hWnd, super, true, false);
    ::SetWindowLongPtrA(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(FrameworkWindowProc));
  }

  static ATOM RegisterFrameworkClass() {
    // The static runs the registration once per process; later calls return the same atom.
    static ATOM atom = [] {
      WNDCLASSA wc = {};
      // Without CS_DBLCLKS the system sends no double-click messages, and OnLButtonDblClk would
      // not be reached for these windows.
      wc.style = CS_DBLCLKS;
      wc.lpfnWndProc = FrameworkWindowProc;
      wc.hInstance = AfxGetInstanceHandle();
      wc.hCursor = ::LoadCursorA(nullptr, IDC_ARROW);
      wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
      wc.lpszClassName = "TarvikWindow";
      return ::RegisterClassA(&wc);
    }();
    return atom;
  }
};

thread_local CWnd* WndInternals::t_creating = nullptr;

LRESULT CALLBACK FrameworkWindowProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  fw_internal::DispatchScope scope;
  return WndInternals::Route(hWnd, message, wParam, lParam);
}

namespace fw_internal {

// Sets the handle only. No slot is made, so FromHandlePermanent does not find this wrapper and no
// messages are routed to it.
void SetTemporaryHandle(CWnd& wnd, HWND hWnd) { wnd.m_hWnd = hWnd; }

void RouteWindow(CWnd& wnd, HWND hWnd) { WndInternals::RouteWindow(wnd, hWnd); }

}  // namespace fw_internal

namespace fw_msg {
CWnd* Wnd(WPARAM w) { return CWnd::FromHandle(reinterpret_cast<HWND>(w)); }
CWnd* Wnd(LPARAM l) { return CWnd::FromHandle(reinterpret_cast<HWND>(l)); }
CDC* Dc(WPARAM w) { return CDC::FromHandle(reinterpret_cast<HDC>(w)); }

// The control type is the distance from the first message of the group: WM_CTLCOLORSTATIC (0x0138)
// less WM_CTLCOLORMSGBOX (0x0132) gives 6, which is CTLCOLOR_STATIC.
HBRUSH CtlColor(CCmdTarget* target, const MessageArgs& m,
                HBRUSH (*call)(CCmdTarget*, CDC*, CWnd*, UINT)) {
  CDC dc(reinterpret_cast<HDC>(m.wParam));
  return call(target, &dc, CWnd::FromHandle(reinterpret_cast<HWND>(m.lParam)),
              m.message - WM_CTLCOLORMSGBOX);
}

// The subtraction works here too because OnChildNotify adds kReflectBase only to the number used
// for the map lookup and leaves the plain message in the arguments.
HBRUSH CtlColorReflect(CCmdTarget* target, const MessageArgs& m,
                       HBRUSH (*call)(CCmdTarget*, CDC*, UINT)) {
  CDC dc(reinterpret_cast<HDC>(m.wParam));
  return call(target, &dc, m.message - WM_CTLCOLORMSGBOX);
}
}  // namespace fw_msg

CWnd::CWnd()
    : m_hWnd(nullptr),
      m_pfnSuper(nullptr),
      m_bOwnsWindow(false),
      m_bRouted(false),
      m_hWndOwner(nullptr),
      m_pCurrentMsg(nullptr) {}

// Derived parts are already gone here, so messages sent by DestroyWindow reach CWnd's own virtual
// functions, not a derived class's overrides.
CWnd::~CWnd() {
  if (m_hWnd && m_bOwnsWindow && ::IsWindow(m_hWnd)) ::DestroyWindow(m_hWnd);
  // After a routed window was destroyed, FinishNcDestroy has nulled m_hWnd and this is skipped.
  // Otherwise the window lives on and must stop referring to this object.
  if (m_hWnd) {
    if (m_bRouted) {
      UnsubclassWindow();
    } else {
      Detach();
    }
  }
  fw_internal::ForgetMainWindow(this);
}

// Records the link on both sides, object and slot. It does not change the window procedure;
// callers with routed true must see to that themselves.
void CWnd::AttachHandle(HWND hWnd, WNDPROC previous, bool routed, bool owns) {
  m_hWnd = hWnd;
  m_pfnSuper = previous;
  m_bRouted = routed;
  m_bOwnsWindow = owns;
  WndInternals::Slots()[hWnd] = WndInternals::Slot{this, previous};
}

void CWnd::DetachHandle() {
  // A temporary wrapper has a handle but no slot; it must not take another object's slot along.
  WndInternals::Slot* slot = WndInternals::Find(m_hWnd);
  if (slot && slot->wnd == this) WndInternals::Slots().erase(m_hWnd);
  m_hWnd = nullptr;
  m_pfnSuper = nullptr;
  m_bRouted = false;
  m_bOwnsWindow = false;
}

// Finds real objects only. The result is also null for a slot whose object has let go.
CWnd* CWnd::FromHandlePermanent(HWND hWnd) {
  if (!hWnd) return nullptr;
  WndInternals::Slot* slot = WndInternals::Find(hWnd);
  return slot ? slot->wnd : nullptr;
}

// Falls back to a temporary wrapper for a window without an object. Code that needs the real
// object, such as reflection, uses FromHandlePermanent instead.
CWnd* CWnd::FromHandle(HWND hWnd) {
  if (!hWnd) return nullptr;
  if (CWnd* wnd = FromHandlePermanent(hWnd)) return wnd;
  return fw_internal::TemporaryWindow<CWnd>(hWnd);
}

// With className null the window is of the framework's class and its object sees the messages sent
// during creation. With another class the object is connected only after creation, so that class's
// WM_CREATE has already passed; set-up for both routes cannot rely on it.
BOOL CWnd::CreateEx(DWORD exStyle, const char* className, const char* windowName, DWORD style,
                    const RECT& rect, CWnd* parent, UINT id, void* param) {
  if (m_hWnd) return FALSE;
  const bool ownClass = className == nullptr;
  if (ownClass) {
    WndInternals::RegisterFrameworkClass();
    className = "TarvikWindow";
    WndInternals::t_creating = this;
  }
  // The parameter is shared by the system: a child's id or a menu handle. For a window that is not
  // a child, id is ignored.
  HMENU menuOrId =
      (style & WS_CHILD) ? reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)) : nullptr;
  HWND h =
      ::CreateWindowExA(exStyle, className, windowName, style, rect.left, rect.top,
                        rect.right - rect.left, rect.bottom - rect.top,
                        parent ? parent->m_hWnd : nullptr, menuOrId, AfxGetInstanceHandle(), param);
  if (ownClass) {
    // Clears the pointer in case creation failed before any message came; otherwise the next
    // window of this class would be tied to this object.
    WndInternals::t_creating = nullptr;
    // The handle is compared as well, since a window destroyed during its creation has already had
    // m_hWnd cleared.
    return h != nullptr && m_hWnd == h;
  }
  if (!h) return FALSE;
  if (!SubclassWindow(h)) {
    // DestroyWindow may change the last error, so the one from the failed subclassing is kept for
    // the caller.
    DWORD error = ::GetLastError();
    ::DestroyWindow(h);
    ::SetLastError(error);
    return FALSE;
  }
  // Set only now because SubclassWindow attaches without ownership. From here the destructor
  // destroys the window.
  m_bOwnsWindow = true;
  return TRUE;
}

BOOL CWnd::Create(const char* className, const char* windowName, DWORD style, const RECT& rect,
                  CWnd* parent, UINT id) {
  return CreateEx(0, className, windowName, style, rect, parent, id);
}

BOOL CWnd::DestroyWindow() {
  if (!m_hWnd) return FALSE;
  // For a routed window m_hWnd is nulled by WM_NCDESTROY inside the call, so the handle is kept
  // for the comparison below.
  HWND h = m_hWnd;
  BOOL ok = ::DestroyWindow(h);
  // A window we do not route never tells us it is gone.
  if (ok && m_hWnd == h && !m_bRouted) Detach();
  return ok;
}

// Links the object to the window without routing: FromHandle finds the object, but messages keep
// going to the window's own procedure. It refuses when either side is already linked.
BOOL CWnd::Attach(HWND hWnd) {
  if (m_hWnd || !hWnd || WndInternals::Find(hWnd)) return FALSE;
  AttachHandle(hWnd, nullptr, false, false);
  return TRUE;
}

HWND CWnd::Detach() {
  HWND h = m_hWnd;
  if (h) DetachHandle();
  return h;
}

// Links first, calls PreSubclassWindow, then swaps the procedure. A window with a slot is refused:
// if it were already routed, our procedure would be recorded as its own predecessor and call
// itself without end.
BOOL CWnd::SubclassWindow(HWND hWnd) {
  if (m_hWnd || !::IsWindow(hWnd) || WndInternals::Find(hWnd)) return FALSE;
  // Attached before the hook so that PreSubclassWindow can use m_hWnd; messages are not routed
  // yet.
  AttachHandle(hWnd, nullptr, false, false);
  try {
    PreSubclassWindow();
  } catch (...) {
    DetachHandle();
    throw;
  }
  // The hook may have detached the object or given it another window; then the procedure is left
  // alone.
  if (m_hWnd != hWnd) return FALSE;
  WNDPROC super = reinterpret_cast<WNDPROC>(
      ::SetWindowLongPtrA(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(FrameworkWindowProc)));
  if (!super) {
    DetachHandle();
    return FALSE;
  }
  m_pfnSuper = super;
  m_bRouted = true;
  // The slot was made with a null procedure. It must match m_pfnSuper, because Route uses the
  // slot's copy once the object has let go.
  WndInternals::Slots()[hWnd].super = super;
  return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent) {
  if (!parent || !parent->m_hWnd) return FALSE;
  HWND h = ::GetDlgItem(parent->m_hWnd, static_cast<int>(id));
  return h ? SubclassWindow(h) : FALSE;
}

// Gives the window back without destroying it and returns its handle, or null if there was none.
HWND CWnd::UnsubclassWindow() {
  HWND h = m_hWnd;
  if (!h) return nullptr;
  if (!m_bRouted) return Detach();
  WNDPROC current = reinterpret_cast<WNDPROC>(::GetWindowLongPtrA(h, GWLP_WNDPROC));
  // The old procedure may be put back only while ours is the topmost; writing it over someone
  // else's would cut theirs out of the chain.
  if (current == FrameworkWindowProc) {
    ::SetWindowLongPtrA(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
    DetachHandle();
  } else {
    // Someone subclassed on top of us: our procedure stays in their chain and must still reach
    // the one before it, so the slot stays with no object.
    WndInternals::Slots()[h].wnd = nullptr;
    m_hWnd = nullptr;
    m_pfnSuper = nullptr;
    m_bRouted = false;
    m_bOwnsWindow = false;
  }
  return h;
}

void CWnd::PreSubclassWindow() {}

void CWnd::PostNcDestroy() {}

// A message the map does not answer goes on to the previous procedure, so an override that drops
// this step also drops the window's built-in behaviour.
LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (OnWndMsg(message, wParam, lParam, &result)) return result;
  return DefWindowProc(message, wParam, lParam);
}

// An attached or temporary object has no previous procedure and uses the system's default one.
LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (m_pfnSuper) return ::CallWindowProcA(m_pfnSuper, m_hWnd, message, wParam, lParam);
  return ::DefWindowProcA(m_hWnd, message, wParam, lParam);
}

// Passes on the message as it arrived, not the handler's parameters. A handler that wants changed
// values to take effect must call DefWindowProc with them. Outside a message it does nothing and
// returns 0.
LRESULT CWnd::Default() {
  if (!m_pCurrentMsg) return 0;
  const MessageArgs& a = m_pCurrentMsg->args;
  return DefWindowProc(a.message, a.wParam, a.lParam);
}

// Offers a message that went to the parent to this control's own map, under kReflectBase plus its
// number. The code is the notification: EN_CHANGE from control 5 has wParam 0x03000005, so the
// code is 0x0300.
bool CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  MessageArgs args{message, wParam, lParam};
  UINT code = 0;
  if (message == WM_NOTIFY) {
    code = reinterpret_cast<NMHDR*>(lParam)->code;
  } else if (message == WM_COMMAND) {
    code = HIWORD(wParam);
  }
  return DispatchToMap(kReflectBase + message, code, 0, args, result);
}

namespace {
// Offers a message to the object of the child window that sent it.
bool ReflectToChild(CWnd* parent, HWND child, UINT message, WPARAM wParam, LPARAM lParam,
                    LRESULT* result) {
  CWnd* wnd = CWnd::FromHandlePermanent(child);
  // The sender can be the window itself; reflecting would then hand it its own message as if from
  // a child.
  if (!wnd || wnd == parent) return false;
  return wnd->OnChildNotify(message, wParam, lParam, result);
}

// Points a window's current message at a local record for the length of one OnWndMsg call
// when the call did not come through the window procedure.
class CurrentMessageScope {
 public:
  CurrentMessageScope(CWnd::CurrentMessage*& slot, UINT message, WPARAM wParam, LPARAM lParam)
      : m_slot(slot), m_saved(slot), m_local{{message, wParam, lParam}, false, 0} {
    // When the message came through Route, its record is already current and is reused. For a
    // direct call a local record takes its place, so that Default passes on this message and not
    // an outer one.
    const bool same = slot && slot->args.message == message && slot->args.wParam == wParam &&
                      slot->args.lParam == lParam;
    if (!same) m_slot = &m_local;
  }
  ~CurrentMessageScope() { m_slot = m_saved; }
  CWnd::CurrentMessage& Get() { return *m_slot; }

 private:
  CWnd::CurrentMessage*& m_slot;
  CWnd::CurrentMessage* m_saved;
  CWnd::CurrentMessage m_local;
};
}  // namespace

bool CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  MessageArgs args{message, wParam, lParam};
  switch (message) {
    case WM_COMMAND:
      return OnCommand(wParam, lParam, result);
    case WM_NOTIFY:
      return OnNotify(wParam, lParam, result);
    case WM_DRAWITEM: {
      auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
      // For a menu, hwndItem holds a menu handle and not a window, so there is no child to ask.
      if (item && item->CtlType != ODT_MENU &&
          ReflectToChild(this, item->hwndItem, message, wParam, lParam, result)) {
        return true;
      }
      return DispatchToMap(message, 0, 0, args, result);
    }
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC: {
      // Here the child is asked first but the parent decides. The child's brush is stored in the
      // current record, where OnCtlColor finds it if the parent's handler calls the base version;
      // with no parent handler it is the answer.
      CurrentMessageScope scope(m_pCurrentMsg, message, wParam, lParam);
      LRESULT childResult = 0;
      bool answered = ReflectToChild(this, reinterpret_cast<HWND>(lParam), message, wParam, lParam,
                                     &childResult);
      scope.Get().childAnswered = answered;
      scope.Get().childResult = childResult;
      if (DispatchToMap(message, 0, 0, args, result)) return true;
      if (answered) {
        *result = childResult;
        return true;
      }
      return false;
    }
    default:
      return DispatchToMap(message, 0, 0, args, result);
  }
}

// The order is the control's own object, this window's map, then the application. The first one to
// handle the command ends the search.
bool CWnd::OnCommand(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  MessageArgs args{WM_COMMAND, wParam, lParam};
  const UINT id = LOWORD(wParam);
  const UINT code = HIWORD(wParam);
  HWND control = reinterpret_cast<HWND>(lParam);
  // Menu and accelerator commands have a null lParam and skip reflection. A click on button 1001
  // and menu item 1001 both give id 1001 and code 0; only the handle tells them apart.
  if (control && ReflectToChild(this, control, WM_COMMAND, wParam, lParam, result)) return true;
  if (DispatchToMap(WM_COMMAND, code, id, args, result)) return true;
  // Commands that the top-level window does not handle go on to the application.
  if (m_hWnd && !(GetStyle() & WS_CHILD)) {
    if (CCmdTarget* next = AfxGetCommandTarget()) return next->OnCmdMsg(id, code, args, result);
  }
  return false;
}

bool CWnd::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  MessageArgs args{WM_NOTIFY, wParam, lParam};
  auto* header = reinterpret_cast<NMHDR*>(lParam);
  if (!header) return false;
  if (ReflectToChild(this, header->hwndFrom, WM_NOTIFY, wParam, lParam, result)) return true;
  return DispatchToMap(WM_NOTIFY, header->code, static_cast<UINT>(header->idFrom), args, result);
}

// Default handlers.
void CWnd::OnPaint() { Default(); }
// CWnd's own map is empty, so these handlers run when a derived class maps the message or calls
// the base version. They ignore their parameters and use Default.
void CWnd::OnNcPaint() { Default(); }
// Prefers the brush the child chose in reflection over the system's, so a parent that calls this
// version keeps the child's colours.
HBRUSH CWnd::OnCtlColor(CDC*, CWnd*, UINT) {
  if (m_pCurrentMsg && m_pCurrentMsg->childAnswered) {
    return reinterpret_cast<HBRUSH>(m_pCurrentMsg->childResult);
  }
  return reinterpret_cast<HBRUSH>(Default());
}
void CWnd::OnDestroy() { Default(); }
void CWnd::OnClose() { Default(); }
void CWnd::OnSysCommand(UINT, LPARAM) { Default(); }
HCURSOR CWnd::OnQueryDragIcon() { return reinterpret_cast<HCURSOR>(Default()); }
void CWnd::OnContextMenu(CWnd*, CPoint) { Default(); }
void CWnd::OnMouseMove(UINT, CPoint) { Default(); }
void CWnd::OnMouseLeave() { Default(); }
void CWnd::OnLButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnLButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnLButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnRButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnRButtonUp(UINT, CPoint) { Default(); }
BOOL CWnd::OnSetCursor(CWnd*, UINT, UINT) { return static_cast<BOOL>(Default()); }
void CWnd::OnEnable(BOOL) { Default(); }
void CWnd::OnSetFocus(CWnd*) { Default(); }
void CWnd::OnKillFocus(CWnd*) { Default(); }
void CWnd::OnCancelMode() { Default(); }
UINT CWnd::OnGetDlgCode() { return static_cast<UINT>(Default()); }
BOOL CWnd::OnEraseBkgnd(CDC*) { return static_cast<BOOL>(Default()); }
void CWnd::OnTimer(UINT_PTR) { Default(); }
void CWnd::OnSize(UINT, int, int) { Default(); }
void CWnd::OnShowWindow(BOOL, UINT) { Default(); }
void CWnd::OnKeyDown(UINT, UINT, UINT) { Default(); }
void CWnd::OnChar(UINT, UINT, UINT) { Default(); }
void CWnd::OnDrawItem(int, LPDRAWITEMSTRUCT) { Default(); }

// Text.
void CWnd::SetWindowText(const char* text) { ::SetWindowTextA(m_hWnd, text ? text : ""); }

// The reported length can be larger than the text, so the string takes the count really copied.
// For "abc" the buffer has 4 bytes, one for the closing zero, and got is 3.
void CWnd::GetWindowText(std::string& text) const {
  int length = ::GetWindowTextLengthA(m_hWnd);
  std::vector<char> buffer(static_cast<size_t>(length) + 1, '\0');
  int got = ::GetWindowTextA(m_hWnd, buffer.data(), length + 1);
  text.assign(buffer.data(), got > 0 ? static_cast<size_t>(got) : 0);
}

std::string CWnd::GetWindowText() const {
  std::string text;
  GetWindowText(text);
  return text;
}

int CWnd::GetWindowText(char* buffer, int size) const {
  return ::GetWindowTextA(m_hWnd, buffer, size);
}

int CWnd::GetWindowTextLength() const { return ::GetWindowTextLengthA(m_hWnd); }

// State.
BOOL CWnd::ShowWindow(int cmdShow) { return ::ShowWindow(m_hWnd, cmdShow); }
BOOL CWnd::IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
BOOL CWnd::IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
// The return value tells whether the window was disabled before, not whether the call worked.
BOOL CWnd::EnableWindow(BOOL enable) { return ::EnableWindow(m_hWnd, enable); }
BOOL CWnd::IsIconic() const { return ::IsIconic(m_hWnd); }
BOOL CWnd::IsWindow() const { return m_hWnd && ::IsWindow(m_hWnd); }
void CWnd::Invalidate(BOOL erase) { InvalidateRect(nullptr, erase); }
// The check matters: with a null window the system would invalidate every window on the screen.
void CWnd::InvalidateRect(const RECT* rect, BOOL erase) {
  if (m_hWnd) ::InvalidateRect(m_hWnd, rect, erase);
}
void CWnd::UpdateWindow() { ::UpdateWindow(m_hWnd); }
// A null window would mean the desktop to the system, so the call is skipped.
BOOL CWnd::RedrawWindow(const RECT* rect, HRGN region, UINT flags) {
  return m_hWnd && ::RedrawWindow(m_hWnd, rect, region, flags);
}

// Styles.
DWORD CWnd::GetStyle() const { return static_cast<DWORD>(::GetWindowLongA(m_hWnd, GWL_STYLE)); }
DWORD CWnd::GetExStyle() const { return static_cast<DWORD>(::GetWindowLongA(m_hWnd, GWL_EXSTYLE)); }

namespace {
// Bits are removed first and added second, so a bit in both ends up set: style 0101, remove 0100,
// add 0110 gives 0111. FALSE means that nothing had to change. Frame styles show only after
// SetWindowPos with SWP_FRAMECHANGED, which the caller passes in swpFlags.
BOOL ModifyLong(HWND h, int index, DWORD remove, DWORD add, UINT swpFlags) {
  DWORD style = static_cast<DWORD>(::GetWindowLongA(h, index));
  DWORD changed = (style & ~remove) | add;
  if (style == changed) return FALSE;
  ::SetWindowLongA(h, index, static_cast<LONG>(changed));
  if (swpFlags != 0) {
    ::SetWindowPos(h, nullptr, 0, 0, 0, 0,
                   SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | swpFlags);
  }
  return TRUE;
}
}  // namespace

BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT swpFlags) {
  return ModifyLong(m_hWnd, GWL_STYLE, remove, add, swpFlags);
}

// Dialog items.
CWnd* CWnd::GetDlgItem(int id) const { return FromHandle(::GetDlgItem(m_hWnd, id)); }
int CWnd::GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
void CWnd::SetDlgItemText(int id, const char* text) {
  ::SetDlgItemTextA(m_hWnd, id, text ? text : "");
}

// A missing control gives empty text and 0, the same as an empty control.
int CWnd::GetDlgItemText(int id, std::string& text) const {
  HWND item = ::GetDlgItem(m_hWnd, id);
  text.clear();
  if (!item) return 0;
  int length = ::GetWindowTextLengthA(item);
  std::vector<char> buffer(static_cast<size_t>(length) + 1, '\0');
  int got = ::GetWindowTextA(item, buffer.data(), length + 1);
  text.assign(buffer.data(), got > 0 ? static_cast<size_t>(got) : 0);
  return static_cast<int>(text.size());
}

int CWnd::GetDlgItemText(int id, char* buffer, int size) const {
  return static_cast<int>(::GetDlgItemTextA(m_hWnd, id, buffer, size));
}
UINT CWnd::IsDlgButtonChecked(int id) const { return ::IsDlgButtonChecked(m_hWnd, id); }
LRESULT CWnd::SendDlgItemMessage(int id, UINT message, WPARAM wParam, LPARAM lParam) const {
  return ::SendDlgItemMessageA(m_hWnd, id, message, wParam, lParam);
}
CWnd* CWnd::GetNextDlgTabItem(CWnd* control, BOOL previous) const {
  return FromHandle(::GetNextDlgTabItem(m_hWnd, control ? control->m_hWnd : nullptr, previous));
}

// Messages.
LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) const {
  return ::SendMessageA(m_hWnd, message, wParam, lParam);
}
BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) const {
  return ::PostMessageA(m_hWnd, message, wParam, lParam);
}

// Geometry.
void CWnd::GetClientRect(RECT* rect) const { ::GetClientRect(m_hWnd, rect); }
void CWnd::GetWindowRect(RECT* rect) const { ::GetWindowRect(m_hWnd, rect); }
void CWnd::ClientToScreen(POINT* point) const { ::ClientToScreen(m_hWnd, point); }
// The rectangle is converted as two points in one call; with a count of 2 the system also keeps
// left and right in order for mirrored windows.
void CWnd::ClientToScreen(RECT* rect) const {
  ::MapWindowPoints(m_hWnd, nullptr, reinterpret_cast<POINT*>(rect), 2);
}
void CWnd::ScreenToClient(POINT* point) const { ::ScreenToClient(m_hWnd, point); }
void CWnd::ScreenToClient(RECT* rect) const {
  ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(rect), 2);
}
void CWnd::MoveWindow(int x, int y, int width, int height, BOOL repaint) {
  ::MoveWindow(m_hWnd, x, y, width, height, repaint);
}
void CWnd::MoveWindow(const RECT& rect, BOOL repaint) {
  ::MoveWindow(m_hWnd, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
               repaint);
}
// A null insertAfter equals HWND_TOP, so the window is raised unless flags contain SWP_NOZORDER.
BOOL CWnd::SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags) {
  return ::SetWindowPos(m_hWnd, insertAfter ? insertAfter->m_hWnd : nullptr, x, y, cx, cy, flags);
}
CWnd* CWnd::WindowFromPoint(POINT point) { return FromHandle(::WindowFromPoint(point)); }

// Centres on the owner, or on the work area when there is no visible owner. It counts in screen
// coordinates, which suits top-level windows.
void CWnd::CenterWindow(CWnd* alternateOwner) {
  if (!m_hWnd) return;
  HWND owner = alternateOwner ? alternateOwner->m_hWnd : ::GetWindow(m_hWnd, GW_OWNER);
  // A hidden or minimized owner has no useful place on screen to centre on.
  if (owner && (!::IsWindowVisible(owner) || ::IsIconic(owner))) owner = nullptr;
  MONITORINFO monitor = {};
  monitor.cbSize = sizeof monitor;
  HMONITOR where = ::MonitorFromWindow(owner ? owner : m_hWnd, MONITOR_DEFAULTTONEAREST);
  RECT work;
  if (where && ::GetMonitorInfoA(where, &monitor)) {
    work = monitor.rcWork;
  } else {
    ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  }
  RECT around = work;
  if (owner) ::GetWindowRect(owner, &around);
  RECT self;
  ::GetWindowRect(m_hWnd, &self);
  const int width = self.right - self.left;
  const int height = self.bottom - self.top;
  // A 400 wide window over an owner from 1700 to 1900 gets x = 1800 - 200 = 1600. With the work
  // area ending at 1920 it would reach 2000, so x becomes 1520.
  int x = (around.left + around.right) / 2 - width / 2;
  int y = (around.top + around.bottom) / 2 - height / 2;
  // Inside the work area; a window larger than it keeps its top-left corner visible.
  if (x + width > work.right) x = work.right - width;
  if (y + height > work.bottom) y = work.bottom - height;
  if (x < work.left) x = work.left;
  if (y < work.top) y = work.top;
  ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Focus and relations.
CWnd* CWnd::SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }
CWnd* CWnd::GetFocus() { return FromHandle(::GetFocus()); }
CWnd* CWnd::GetActiveWindow() { return FromHandle(::GetActiveWindow()); }
CWnd* CWnd::GetCapture() { return FromHandle(::GetCapture()); }
// For a pop-up window the system returns the owner here, not a parent.
CWnd* CWnd::GetParent() const { return FromHandle(::GetParent(m_hWnd)); }
CWnd* CWnd::GetOwner() const { return m_hWndOwner ? FromHandle(m_hWndOwner) : GetParent(); }
// Stores the handle for GetOwner only; the owner known to the system does not change.
void CWnd::SetOwner(CWnd* owner) { m_hWndOwner = owner ? owner->m_hWnd : nullptr; }
CWnd* CWnd::GetTopLevelParent() const { return FromHandle(::GetAncestor(m_hWnd, GA_ROOT)); }

// Picks an owner for a box or dialog: the given parent, else the main window, else the active
// window. The result can be null.
HWND CWnd::GetSafeOwner(CWnd* parent) {
  HWND h = parent ? parent->m_hWnd : nullptr;
  if (!h) {
    CWnd* main = AfxGetMainWnd();
    h = main ? main->m_hWnd : nullptr;
  }
  if (!h) h = ::GetActiveWindow();
  // A pop-up cannot be owned by a child window.
  while (h && (::GetWindowLongA(h, GWL_STYLE) & WS_CHILD)) h = ::GetParent(h);
  // Without a given parent, the most recently active pop-up is chosen, so a box opened over a
  // dialog belongs to that dialog and not to the window behind it.
  if (!parent && h) h = ::GetLastActivePopup(h);
  return h;
}

// Frame.
HICON CWnd::SetIcon(HICON icon, BOOL bigIcon) {
  // Returns the icon set before. The window does not take over the new one, which must stay valid
  // while in use.
  return reinterpret_cast<HICON>(::SendMessageA(m_hWnd, WM_SETICON, bigIcon ? ICON_BIG : ICON_SMALL,
                                                reinterpret_cast<LPARAM>(icon)));
}
HICON CWnd::GetIcon(BOOL bigIcon) const {
  return reinterpret_cast<HICON>(
      ::SendMessageA(m_hWnd, WM_GETICON, bigIcon ? ICON_BIG : ICON_SMALL, 0));
}
// With no callback, the ticks arrive as WM_TIMER and reach OnTimer. Using an id again restarts
// that timer.
BOOL CWnd::SetTimer(UINT_PTR id, UINT elapse) {
  return ::SetTimer(m_hWnd, id, elapse, nullptr) != 0;
}
BOOL CWnd::KillTimer(UINT_PTR id) { return ::KillTimer(m_hWnd, id); }
void CWnd::SetFont(HFONT font, BOOL redraw) {
  ::SendMessageA(m_hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), redraw);
}
HFONT CWnd::GetFont() const {
  return reinterpret_cast<HFONT>(::SendMessageA(m_hWnd, WM_GETFONT, 0, 0));
}
// A request for WM_MOUSELEAVE is used up when the message comes, so it has to be made again when
// the mouse returns.
BOOL CWnd::TrackMouseEvent(DWORD flags, DWORD hoverTime) const {
  TRACKMOUSEEVENT track{};
  track.cbSize = sizeof(track);
  track.dwFlags = flags;
  track.hwndTrack = m_hWnd;
  track.dwHoverTime = hoverTime;
  return ::TrackMouseEvent(&track);
}
HRESULT CWnd::SetWindowTheme(const wchar_t* subAppName, const wchar_t* subIdList) {
  return ::SetWindowTheme(m_hWnd, subAppName, subIdList);
}

int CWnd::MessageBox(const char* text, const char* caption, UINT type) const {
  return ShowMessageBox(m_hWnd, text, caption ? caption : AfxGetAppName(), type);
}

// Unlike CWnd::MessageBox it has no window of its own, so GetSafeOwner finds the owner.
int AfxMessageBox(const char* text, UINT type) {
  return ShowMessageBox(CWnd::GetSafeOwner(nullptr), text, AfxGetAppName(), type);
}

int AfxMessageBox(const std::string& text, UINT type) { return AfxMessageBox(text.c_str(), type); }
