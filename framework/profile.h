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
// Writes the value, creating the keys. entry null deletes the section; value null deletes the
// entry (deleting what is not there succeeds). FALSE when the store refuses (GetLastError set).
BOOL WriteProfileString(const ProfilePlace& place, const char* section, const char* entry,
                        const char* value);
