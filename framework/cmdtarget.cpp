/*
 * Looks up message handlers in tables chained from a class to its bases. DispatchToMap starts at
 * the table of the virtual GetMessageMap and follows pfnGetBaseMap until kRootMap, which has no
 * base, ends the walk.
 */
#include "framework/cmdtarget.h"

IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

namespace {
// The null thunk marks the end of a table; the search loop relies on it.
const MessageMapEntry kNoEntries[] = {{0, 0, 0, 0, 0, nullptr}};
const MessageMap kRootMap = {nullptr, kNoEntries};

bool MatchesCodeAndId(UINT key) {
  return key == WM_COMMAND || key == WM_NOTIFY || key == kReflectBase + WM_COMMAND ||
         key == kReflectBase + WM_NOTIFY;
}
}  // namespace

const MessageMap* CCmdTarget::GetThisMessageMap() { return &kRootMap; }

const MessageMap* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

bool CCmdTarget::DispatchToMap(UINT key, UINT code, UINT id, const MessageArgs& msg,
                               LRESULT* result) {
  const bool withCode = MatchesCodeAndId(key);
  for (const MessageMap* map = GetMessageMap(); map;
       map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
    for (const MessageMapEntry* e = map->entries; e->thunk; ++e) {
      if (key < e->message || key > e->messageLast) continue;
      if (withCode && (e->code != code || id < e->idFirst || id > e->idLast)) continue;
      // The first match ends the search even if its thunk returns false, so a derived entry hides
      // a base entry for the same key.
      return e->thunk(this, msg, result);
    }
  }
  return false;
}

bool CCmdTarget::OnCmdMsg(UINT id, UINT code, const MessageArgs& msg, LRESULT* result) {
  return DispatchToMap(WM_COMMAND, code, id, msg, result);
}
