// Owned icon and cursor handles.
//
// CIconHandle / CCursorHandle destroy the icon or cursor they hold (DestroyIcon /
// DestroyCursor). Use them for handles made by LoadImage, CreateIconIndirect and the like.
// Shared icons from LoadIcon / LoadCursor (CWinApp::LoadIcon) are owned by the system and need
// no wrapper.
#pragma once

#include <windows.h>

template <typename Handle, BOOL(WINAPI* Destroy)(Handle)>
class COwnedHandle {
 public:
  COwnedHandle() = default;
  explicit COwnedHandle(Handle h) : m_handle(h) {}
  COwnedHandle(const COwnedHandle&) = delete;
  COwnedHandle& operator=(const COwnedHandle&) = delete;
  COwnedHandle(COwnedHandle&& o) noexcept : m_handle(o.Detach()) {}
  COwnedHandle& operator=(COwnedHandle&& o) noexcept {
    if (this != &o) Attach(o.Detach());
    return *this;
  }
  ~COwnedHandle() { Destroy_(); }

  Handle Get() const { return m_handle; }
  operator Handle() const { return m_handle; }
  explicit operator bool() const { return m_handle != nullptr; }
  // Destroys the current handle, then holds this one.
  void Attach(Handle h) {
    Destroy_();
    m_handle = h;
  }
  Handle Detach() {
    Handle h = m_handle;
    m_handle = nullptr;
    return h;
  }
  // Destroys the held handle; true when there was one and it was destroyed.
  bool Release() { return Destroy_(); }

 private:
  bool Destroy_() {
    if (!m_handle) return false;
    BOOL ok = Destroy(m_handle);
    m_handle = nullptr;
    return ok != FALSE;
  }
  Handle m_handle = nullptr;
};

using CIconHandle = COwnedHandle<HICON, ::DestroyIcon>;
using CCursorHandle = COwnedHandle<HCURSOR, ::DestroyCursor>;

// Loads cursor resource `name` of `module` at the resource's own size and colours (LoadImage,
// IMAGE_CURSOR, LR_DEFAULTCOLOR). The caller owns the cursor (hold it in a CCursorHandle); null
// when the module has no such cursor.
inline HCURSOR LoadCursorImage(HINSTANCE module, const char* name) {
  return static_cast<HCURSOR>(::LoadImageA(module, name, IMAGE_CURSOR, 0, 0, LR_DEFAULTCOLOR));
}

// Loads icon resource `name` of `module` at `size` by `size` pixels: the system takes the image
// of the icon group closest to that size and scales it if none has it exactly (LoadImage,
// IMAGE_ICON, LR_DEFAULTCOLOR). The caller owns the icon (hold it in a CIconHandle); null when
// the module has no such icon.
inline HICON LoadIconImage(HINSTANCE module, const char* name, int size) {
  return static_cast<HICON>(
      ::LoadImageA(module, name, IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
}
