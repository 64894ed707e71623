// The shell's folder browser, through one function a test can hook.
#pragma once

#include <functional>
#include <string>

#include <windows.h>
#include <shlobj.h>

enum class FolderChoice {
  kPath,    // a file-system path was chosen: *path holds it
  kNone,    // the user cancelled
  kNoPath,  // an item without a file-system path (a virtual folder) was chosen
};

// SHBrowseForFolderA with `info` (its fields are passed as they are, the callback included),
// then SHGetPathFromIDListA of the chosen item into *path (cleared unless kPath). The item list
// is freed. The caller tells the user about kNoPath.
FolderChoice BrowseForFolderPath(BROWSEINFOA* info, std::string* path);

// Test seam: the hook answers instead of the shell browser. It sees the BROWSEINFOA the caller
// filled in and sets *path for kPath.
using FolderBrowserHook = std::function<FolderChoice(const BROWSEINFOA& info, std::string* path)>;
// Installs a hook (an empty one restores the shell); returns the previous hook.
FolderBrowserHook SetFolderBrowserHook(FolderBrowserHook hook);
