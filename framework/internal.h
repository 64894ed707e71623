// Pieces shared by the framework's own .cpp files (framework use only).
#pragma once

#include <memory>
#include <string>
#include <typeinfo>

#include <windows.h>

#include "framework/object.h"

class CWnd;
class CDialog;

namespace fw_internal {

// Marks one call of a framework window or dialog procedure on this thread. Temporary wrappers
// made during the call are freed when it returns.
class DispatchScope {
 public:
  DispatchScope();
  ~DispatchScope();
  DispatchScope(const DispatchScope&) = delete;
  DispatchScope& operator=(const DispatchScope&) = delete;
};

// Keeps a temporary wrapper for `handle`: freed when the procedure call that made it returns;
// made outside any call, kept (one per handle and type) for the thread's life.
CObject* FindTemporary(const void* handle, const std::type_info& type);
CObject* KeepTemporary(const void* handle, std::unique_ptr<CObject> object);

template <typename T, typename Init>
T* Temporary(const void* handle, Init init) {
  if (CObject* found = FindTemporary(handle, typeid(T))) return static_cast<T*>(found);
  auto object = std::make_unique<T>();
  init(*object);
  return static_cast<T*>(KeepTemporary(handle, std::move(object)));
}

// A non-owning wrapper of type T (CWnd or a control class) for a window without an object.
template <typename T>
T* TemporaryWindow(HWND hWnd);
void SetTemporaryHandle(CWnd& wnd, HWND hWnd);

template <typename T>
T* TemporaryWindow(HWND hWnd) {
  return Temporary<T>(hWnd, [hWnd](T& w) { SetTemporaryHandle(w, hWnd); });
}

// A handle member with an ownership flag (GDI objects, device contexts, menus). An empty slot
// never owns. Attach takes ownership of a non-null handle when the slot is empty; Detach hands
// the handle back without destroying it; Release destroys an owned handle with `destroy` and
// empties the slot (a non-owned handle is only dropped).
template <typename Handle>
BOOL AttachOwned(Handle& slot, bool& owns, Handle handle) {
  if (slot || !handle) return FALSE;
  slot = handle;
  owns = true;
  return TRUE;
}

template <typename Handle>
Handle DetachHandle(Handle& slot, bool& owns) {
  Handle handle = slot;
  slot = nullptr;
  owns = false;
  return handle;
}

template <typename Handle, typename Destroy>
BOOL ReleaseHandle(Handle& slot, bool& owns, Destroy destroy) {
  if (!slot) return FALSE;
  const bool owned = owns;
  Handle handle = DetachHandle(slot, owns);
  return owned ? destroy(handle) : TRUE;
}

// Routes an existing window to `wnd` (dialogs, at WM_INITDIALOG).
void RouteWindow(CWnd& wnd, HWND hWnd);

// The system's description of an error code, without the trailing line break.
std::string SystemErrorText(DWORD code);

// Dialog scripts: looks for a script for this dialog and posts it; runs a posted one.
void ArmDialogScript(CDialog& dialog);
bool IsDialogScriptMessage(UINT message);
void RunDialogScript(CDialog& dialog);
void ForgetDialogScript(HWND hWnd);

}  // namespace fw_internal
