// The administrator password check behind the settings dialog's whole-table buttons.
//
// The password is a deployment setting: the record of admin_secret.h in the file tarvik.admin
// beside the program, written by the tarvik-passwd tool. The typed text (cp1251 bytes, exactly
// as typed: case, blanks and length count, nothing trimmed) is hashed with the record's salt and
// iteration count by the system's PBKDF2 (CNG, bcrypt.dll from the system folder) and compared
// with the record's key in constant time.
//
// No text is accepted when there is no record, when it cannot be read or parsed, when CNG is
// not available (Windows before Vista), or when the text is empty. None of these is reported:
// a refused password and a missing setting look the same to whoever types.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "ui/dialogs/admin_secret/admin_secret.h"

// The record's path: the program's own folder and kAdminSecretFileName.
std::string AdminSecretPath();

// Reads and parses the record file. False when the file is missing, unreadable, longer than
// kAdminSecretMaxFileSize or not a record.
bool ReadAdminSecret(const std::string& path, AdminSecret* secret);

// The key PBKDF2-HMAC-SHA256 derives from `text` with the record's salt and iterations, by CNG.
// False when CNG is missing or refuses.
bool DeriveAdminKey(const std::string& text, const AdminSecret& secret,
                    std::array<uint8_t, kAdminSecretKeySize>* key);

// True only when `typed` is not empty and derives the record's key.
bool MatchesAdminSecret(const std::string& typed, const AdminSecret& secret);

// True only when `typed` is the password of the record at AdminSecretPath().
bool IsAdminPassword(const std::string& typed);

// Overwrites every byte the string's storage holds (its whole capacity), then empties it.
void WipeSecretText(std::string& text);
