// The administrator password's deployment record: the text kept in the file `tarvik.admin`
// beside the program. It never holds the password, only a salted PBKDF2-HMAC-SHA256 hash in a
// self-describing form, one line:
//
//   pbkdf2-sha256$<iterations>$<salt, hex>$<derived key, hex>
//
// iterations is a decimal count without sign or leading zeros; the salt is 8 to 64 bytes; the
// derived key is 32 bytes; hex digits may be of either case. A line break may end the line.
// Anything else is not a record: a program that cannot parse it accepts no password.
//
// Portable: the deployment tool writes records with this code and the program reads them with
// it. The hash itself is computed elsewhere (the tool's own PBKDF2, the system's on Windows).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr char kAdminSecretFileName[] = "tarvik.admin";
constexpr char kAdminSecretScheme[] = "pbkdf2-sha256";

// What a record may say. The lower bound is the fewest iterations the deployment tool writes:
// a record with fewer was not written by it, or was weakened, and is refused as damaged. The
// upper bound keeps a damaged one from freezing the prompt for minutes.
constexpr uint32_t kAdminSecretMinIterations = 100000;
constexpr uint32_t kAdminSecretMaxIterations = 10000000;
constexpr size_t kAdminSecretMinSaltSize = 8;
constexpr size_t kAdminSecretMaxSaltSize = 64;
constexpr size_t kAdminSecretKeySize = 32;
// A record file longer than this is not read.
constexpr size_t kAdminSecretMaxFileSize = 1024;

struct AdminSecret {
  uint32_t iterations = 0;
  std::vector<uint8_t> salt;
  std::array<uint8_t, kAdminSecretKeySize> key{};
};

// Bytes as lower-case hex digits, two a byte: the form of the salt and the key in a record.
std::string ToHex(const uint8_t* bytes, size_t size);

// The record's line, with a final "\n". The caller passes a secret within the bounds above.
std::string FormatAdminSecret(const AdminSecret& secret);

// Reads a record. False, with *secret untouched, when the text is not exactly one record
// within the bounds above.
bool ParseAdminSecret(const std::string& text, AdminSecret* secret);

// Compares two byte runs of the same size in time that does not depend on where they differ.
bool ConstantTimeEqual(const uint8_t* a, const uint8_t* b, size_t size);
