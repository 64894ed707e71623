// CCmdTarget: the root of every class that has a message map.
//
// The map itself is declared with DECLARE_MESSAGE_MAP / BEGIN_MESSAGE_MAP (msgmap.h). CCmdTarget
// owns the one lookup that walks a class's table and then its bases' tables.
#pragma once

#include <windows.h>

#include "framework/msgmap.h"
#include "framework/object.h"

class CCmdTarget : public CObject {
  DECLARE_DYNAMIC(CCmdTarget)

 public:
  // Runs the entry of this object's map for a WM_COMMAND with this id and notification code.
  // Returns true when an entry matched. Menu commands and BN_CLICKED both carry code 0.
  virtual bool OnCmdMsg(UINT id, UINT code, const MessageArgs& msg, LRESULT* result);

 protected:
  static const MessageMap* GetThisMessageMap();
  virtual const MessageMap* GetMessageMap() const;

  // Finds the first entry, in this class's table and then its bases', whose key range holds
  // `key` and, for WM_COMMAND / WM_NOTIFY keys (plain or reflected), whose code equals `code`
  // and whose id range holds `id`; then runs it. Returns what the entry's thunk returns, or
  // false when no entry matches.
  bool DispatchToMap(UINT key, UINT code, UINT id, const MessageArgs& msg, LRESULT* result);
};
