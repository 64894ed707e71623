// The administrator password check behind the settings dialog's whole-table buttons.
//
// The password is a deployment setting: the record of admin_secret.h in the file tarvik.admin
// beside the program, written by the tarvik-passwd tool. The typed text (cp1251 bytes, exactly
// as typed: case, blanks and length count, nothing trimmed) is hashed with the record's salt and
// iteration count by the system's PBKDF2 (CNG, bcrypt.dll from the system folder) and compared
// with the record's key in constant time.
//
// No text is accepted when there is no record, when it cannot be read or parsed (a record of
// fewer iterations than the deployment tool writes included), when CNG is not available
// (Windows before Vista), or when the text is empty. LoadAdminSecret, AdminCheckAvailable and
// CheckAdminText tell these cases apart, so that the prompt is not shown when no answer could
// be accepted; the record's contents are never shown.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "admin_secret/admin_secret.h"

// The record's path: the program's own folder and kAdminSecretFileName.
std::string AdminSecretPath();

enum class AdminSecretState {
  kPresent,  // *secret holds the record
  kMissing,  // no file of that name (no password has been set)
  kDamaged,  // a file that cannot be read, is too long, or holds no record
};
// Reads and parses the record file; *secret is touched only when the record is present.
AdminSecretState LoadAdminSecret(const std::string& path, AdminSecret* secret);
// LoadAdminSecret(...) == kPresent.
bool ReadAdminSecret(const std::string& path, AdminSecret* secret);

// The key PBKDF2-HMAC-SHA256 derives from `text` with the record's salt and iterations, by CNG.
// False when CNG is missing or refuses.
bool DeriveAdminKey(const std::string& text, const AdminSecret& secret,
                    std::array<uint8_t, kAdminSecretKeySize>* key);

// True when the system has the PBKDF2 that CheckAdminText uses (CNG: Windows Vista and later).
bool AdminCheckAvailable();

enum class AdminCheck {
  kMatch,
  kMismatch,     // empty, or another key
  kUnavailable,  // the system has no PBKDF2 to check with
};
// The check of a typed text against a record. Takes as long as the record's iterations make it.
AdminCheck CheckAdminText(const std::string& typed, const AdminSecret& secret);
// CheckAdminText(...) == kMatch.
bool MatchesAdminSecret(const std::string& typed, const AdminSecret& secret);

// True only when `typed` is the password of the record at AdminSecretPath().
bool IsAdminPassword(const std::string& typed);

// Overwrites every byte the string's storage holds (its whole capacity), then empties it.
void WipeSecretText(std::string& text);
