// Profile strings: small per-user texts kept between runs.
//
// With a registry key, section `s`, entry `e` is the REG_SZ value `e` of
// HKEY_CURRENT_USER\Software\<company>\<application>\<s>. Without one they live in the
// <application>.INI file of the Windows folder, as GetPrivateProfileString keeps them. Texts
// are cp1251.
#pragma once

#include <string>

#include <windows.h>

struct ProfilePlace {
  std::string company;  // empty: the INI file
  std::string name;     // the application subkey, or the INI file's name
};

// The value, or `defaultValue` (null: empty) when the value or its key is missing or not text.
std::string ReadProfileString(const ProfilePlace& place, const char* section, const char* entry,
                              const char* defaultValue);
// The machine-wide default of a value: the same section and entry under HKEY_LOCAL_MACHINE
// (HKLM\Software\<company>\<application>\<section>), which an administrator or an installer
// writes once for every user of the machine. Read in the program's own view of the registry: a
// 32-bit program on 64-bit Windows reads it under Software\WOW6432Node, where its installer
// (also 32-bit) writes it. A REG_EXPAND_SZ value has its environment references (%USERNAME%,
// %APPDATA%, ...) expanded for the user who runs the program; a REG_SZ value is taken as it
// stands. Empty when it is missing, not text, or the place has no registry key (an INI file
// has no machine-wide part).
std::string ReadMachineProfileString(const ProfilePlace& place, const char* section,
                                     const char* entry);
// Writes the value, creating the keys. entry null deletes the section; value null deletes the
// entry (deleting what is not there succeeds). FALSE when the store refuses (GetLastError set).
BOOL WriteProfileString(const ProfilePlace& place, const char* section, const char* entry,
                        const char* value);
