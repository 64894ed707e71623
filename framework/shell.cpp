/*
 * Asks the user for a folder through the shell, or lets an installed hook answer, and reports the
 * result as a FolderChoice.
 */
#include "framework/shell.h"

#include <utility>

#include <objbase.h>

namespace {
FolderBrowserHook& Hook() {
  static FolderBrowserHook hook;
  return hook;
}
}  // namespace

FolderChoice BrowseForFolderPath(BROWSEINFOA* info, std::string* path) {
  path->clear();
  if (Hook()) {
    // Calls a copy, so a hook that replaces itself through SetFolderBrowserHook isn't destroyed
    // while running.
    FolderBrowserHook hook = Hook();
    FolderChoice choice = hook(*info, path);
    if (choice != FolderChoice::kPath) path->clear();
    return choice;
  }
  LPITEMIDLIST item = ::SHBrowseForFolderA(info);
  if (!item) return FolderChoice::kNone;
  char buffer[MAX_PATH] = {};
  BOOL ok = ::SHGetPathFromIDListA(item, buffer);
  ::CoTaskMemFree(item);
  if (!ok) return FolderChoice::kNoPath;
  *path = buffer;
  return FolderChoice::kPath;
}

FolderBrowserHook SetFolderBrowserHook(FolderBrowserHook hook) {
  return std::exchange(Hook(), std::move(hook));
}
