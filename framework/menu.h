// CMenu: a menu handle wrapper.
//
// A menu loaded or created by the object (LoadMenu, CreatePopupMenu, Attach) is owned and
// destroyed with it or by DestroyMenu. Sub-menus and system menus are handed out as temporary
// non-owning wrappers (they live until the outermost message being dispatched on this thread has
// been handled; do not keep the pointers): they belong to their parent menu or to the window.
#pragma once

#include <windows.h>

#include "framework/object.h"
#include "framework/types.h"

class CWnd;

class CMenu : public CObject {
 public:
  CMenu() : m_hMenu(nullptr), m_bOwns(false) {}
  ~CMenu() override;

  HMENU m_hMenu;

  static CMenu* FromHandle(HMENU menu);
  HMENU GetSafeHmenu() const { return m_hMenu; }
  operator HMENU() const { return m_hMenu; }

  // Loads menu resource `id` (from AfxFindResourceHandle). FALSE when one is held or the
  // resource does not load.
  BOOL LoadMenu(UINT id);
  BOOL CreatePopupMenu();
  BOOL Attach(HMENU menu);
  HMENU Detach();
  // Destroys an owned menu; a non-owned one is only detached. FALSE when empty.
  BOOL DestroyMenu();

  // The pop-up at this position (temporary wrapper), or nullptr.
  CMenu* GetSubMenu(int position) const;
  int GetMenuItemCount() const;
  UINT GetMenuItemID(int position) const;
  int GetMenuString(UINT item, char* buffer, int size, UINT flags) const;
  BOOL AppendMenu(UINT flags, UINT_PTR idNewItem = 0, const char* text = nullptr);
  UINT EnableMenuItem(UINT item, UINT enable);

  // TrackPopupMenu; the chosen command goes to `wnd` as WM_COMMAND (unless TPM_RETURNCMD is
  // given, in which case the command id is returned).
  BOOL TrackPopupMenu(UINT flags, int x, int y, CWnd* wnd, const RECT* rect = nullptr);

 private:
  bool m_bOwns;
};
