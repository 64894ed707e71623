/*
 * Reads and writes small texts in one of two stores, chosen on every call by whether the company
 * name is empty: an INI file or the current user's registry. The registry path opens a section
 * key, works on one value and closes the key again. Registry failures while writing are turned
 * into FALSE plus the thread's last error, whereas reading falls back to the default.
 */
#include "framework/profile.h"

#include <vector>

namespace {

std::string AppKeyPath(const ProfilePlace& place) {
  return "Software\\" + place.company + "\\" + place.name;
}

// Returns a key the caller must close, or nullptr with the last error set, because the Reg
// functions return their code instead of setting it. With create, missing parent keys are made
// too.
HKEY OpenSection(const ProfilePlace& place, const char* section, REGSAM access, bool create) {
  const std::string path = AppKeyPath(place) + "\\" + section;
  HKEY key = nullptr;
  LONG rc;
  if (create) {
    rc = ::RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                           access, nullptr, &key, nullptr);
  } else {
    rc = ::RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, access, &key);
  }
  if (rc != ERROR_SUCCESS) {
    ::SetLastError(static_cast<DWORD>(rc));
    return nullptr;
  }
  return key;
}

std::string ReadIni(const ProfilePlace& place, const char* section, const char* entry,
                    const std::string& fallback) {
  std::vector<char> buffer(4096);
  for (;;) {
    DWORD n = ::GetPrivateProfileStringA(section, entry, fallback.c_str(), buffer.data(),
                                         static_cast<DWORD>(buffer.size()), place.name.c_str());
    // A cut-off text comes back as size - 1 characters, so 4095 in a 4096 buffer may be incomplete
    // and is read again with 8192. A text of exactly 4095 costs one extra pass.
    if (n + 1 < buffer.size()) return std::string(buffer.data(), n);
    buffer.resize(buffer.size() * 2);
  }
}

LONG DeleteSection(const ProfilePlace& place, const char* section) {
  HKEY appKey = nullptr;
  LONG rc = ::RegOpenKeyExA(HKEY_CURRENT_USER, AppKeyPath(place).c_str(), 0,
                            KEY_READ | KEY_WRITE, &appKey);
  if (rc == ERROR_SUCCESS) {
    rc = ::RegDeleteKeyA(appKey, section);
    ::RegCloseKey(appKey);
  }
  // Covers both a missing application key and a missing section: either way the section is gone.
  return rc == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : rc;
}

}  // namespace

std::string ReadProfileString(const ProfilePlace& place, const char* section, const char* entry,
                              const char* defaultValue) {
  const std::string fallback = defaultValue ? defaultValue : "";
  if (!section || !entry) return fallback;
  if (place.company.empty()) return ReadIni(place, section, entry, fallback);
  HKEY key = OpenSection(place, section, KEY_READ, false);
  if (!key) return fallback;
  std::string value = fallback;
  DWORD type = 0;
  DWORD size = 0;
  // The first query only learns type and size; other types, such as REG_DWORD, leave the default
  // in place.
  if (::RegQueryValueExA(key, entry, nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
      (type == REG_SZ || type == REG_EXPAND_SZ)) {
    std::vector<char> data(static_cast<size_t>(size) + 1, '\0');
    // The call overwrites this with the byte count actually read, which bounds the scan below.
    DWORD got = size;
    if (::RegQueryValueExA(key, entry, nullptr, &type, reinterpret_cast<BYTE*>(data.data()),
                           &got) == ERROR_SUCCESS) {
      // Stored text need not end with its terminator.
      size_t length = 0;
      while (length < got && data[length] != '\0') ++length;
      value.assign(data.data(), length);
    }
  }
  ::RegCloseKey(key);
  return value;
}

BOOL WriteProfileString(const ProfilePlace& place, const char* section, const char* entry,
                        const char* value) {
  if (!section) return FALSE;
  if (place.company.empty()) {
    return ::WritePrivateProfileStringA(section, entry, value, place.name.c_str());
  }
  LONG rc;
  if (!entry) {
    rc = DeleteSection(place, section);
  } else {
    // Only a write creates the section; deleting an entry must not leave an empty key behind.
    HKEY key = OpenSection(place, section, KEY_READ | KEY_WRITE, value != nullptr);
    // Deleting from a section that does not exist leaves nothing to delete.
    if (!key) return value || ::GetLastError() != ERROR_FILE_NOT_FOUND ? FALSE : TRUE;
    if (value) {
      rc = ::RegSetValueExA(key, entry, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                            static_cast<DWORD>(std::string(value).size() + 1));
    } else {
      rc = ::RegDeleteValueA(key, entry);
      if (rc == ERROR_FILE_NOT_FOUND) rc = ERROR_SUCCESS;
    }
    ::RegCloseKey(key);
  }
  if (rc != ERROR_SUCCESS) {
    ::SetLastError(static_cast<DWORD>(rc));
    return FALSE;
  }
  return TRUE;
}
