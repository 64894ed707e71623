/*
 * Wraps HMENU handles, with ownership held in m_bOwns and managed by the slot helpers of
 * fw_internal. Menus the object loads, creates or attaches are marked owned; FromHandle sets the
 * handle alone, so its wrappers leave the menu intact when they are freed.
 */
#include "framework/menu.h"

#include "framework/internal.h"
#include "framework/module.h"
#include "framework/wnd.h"

CMenu::~CMenu() { DestroyMenu(); }

CMenu* CMenu::FromHandle(HMENU menu) {
  if (!menu) return nullptr;
  return fw_internal::Temporary<CMenu>(menu, [menu](CMenu& wrapper) { wrapper.m_hMenu = menu; });
}

BOOL CMenu::LoadMenu(UINT id) {
  // Checked before loading, because Attach refuses a second handle and the newly loaded menu would
  // then have no owner.
  if (m_hMenu) return FALSE;
  const char* name = MAKEINTRESOURCEA(id);
  // A failed load gives a null handle, which Attach turns into FALSE.
  return Attach(::LoadMenuA(AfxFindResourceHandle(name, RT_MENU), name));
}

BOOL CMenu::CreatePopupMenu() {
  if (m_hMenu) return FALSE;
  return Attach(::CreatePopupMenu());
}

BOOL CMenu::Attach(HMENU menu) { return fw_internal::AttachOwned(m_hMenu, m_bOwns, menu); }

HMENU CMenu::Detach() { return fw_internal::DetachHandle(m_hMenu, m_bOwns); }

BOOL CMenu::DestroyMenu() { return fw_internal::ReleaseHandle(m_hMenu, m_bOwns, ::DestroyMenu); }

CMenu* CMenu::GetSubMenu(int position) const { return FromHandle(::GetSubMenu(m_hMenu, position)); }

int CMenu::GetMenuItemCount() const { return ::GetMenuItemCount(m_hMenu); }

UINT CMenu::GetMenuItemID(int position) const { return ::GetMenuItemID(m_hMenu, position); }

int CMenu::GetMenuString(UINT item, char* buffer, int size, UINT flags) const {
  return ::GetMenuStringA(m_hMenu, item, buffer, size, flags);
}

BOOL CMenu::AppendMenu(UINT flags, UINT_PTR idNewItem, const char* text) {
  return ::AppendMenuA(m_hMenu, flags, idNewItem, text);
}

// Returns the item's previous state, or 0xFFFFFFFF (the system's -1) when the item does not exist.
UINT CMenu::EnableMenuItem(UINT item, UINT enable) {
  return static_cast<UINT>(::EnableMenuItem(m_hMenu, item, enable));
}

BOOL CMenu::TrackPopupMenu(UINT flags, int x, int y, CWnd* wnd, const RECT* rect) {
  return ::TrackPopupMenu(m_hMenu, flags, x, y, 0, wnd ? wnd->m_hWnd : nullptr, rect);
}

// A window's system menu is a menu like any other: its wrapper lives here, so that windows need
// not know menus.
CMenu* CWnd::GetSystemMenu(BOOL revert) const {
  // With `revert` TRUE the system resets the menu and returns null, so the result is nullptr.
  return CMenu::FromHandle(::GetSystemMenu(m_hWnd, revert));
}
