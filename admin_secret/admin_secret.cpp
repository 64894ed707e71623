/*
 * Converts a salted hash record between its one-line text and an AdminSecret. Reading cuts the
 * line at each '$', checks the fields in local variables and assigns the caller's object last, so
 * a refused text changes nothing. Writing checks no bounds, so a secret outside them gives a line
 * that reading refuses.
 */
#include "admin_secret/admin_secret.h"

#include <algorithm>
#include <utility>

namespace {

const char kHexDigits[] = "0123456789abcdef";

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Empty text and odd lengths are refused; "aF" becomes 10 * 16 + 15 = 175.
bool ParseHex(const std::string& text, std::vector<uint8_t>* bytes) {
  if (text.empty() || text.size() % 2 != 0) return false;
  std::vector<uint8_t> out;
  out.reserve(text.size() / 2);
  for (size_t i = 0; i < text.size(); i += 2) {
    int high = HexValue(text[i]);
    int low = HexValue(text[i + 1]);
    if (high < 0 || low < 0) return false;
    out.push_back(static_cast<uint8_t>(high * 16 + low));
  }
  *bytes = std::move(out);
  return true;
}

bool ParseIterations(const std::string& text, uint32_t* iterations) {
  // Ten digits at most keep the sum below 10^10, so the 64-bit value cannot overflow before the
  // range check.
  if (text.empty() || text.size() > 10 || text[0] == '0') return false;
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  if (value < kAdminSecretMinIterations || value > kAdminSecretMaxIterations) return false;
  *iterations = static_cast<uint32_t>(value);
  return true;
}

}  // namespace

std::string ToHex(const uint8_t* bytes, size_t size) {
  std::string out;
  out.reserve(size * 2);
  for (size_t i = 0; i < size; ++i) {
    out += kHexDigits[bytes[i] >> 4];
    out += kHexDigits[bytes[i] & 0x0F];
  }
  return out;
}

std::string FormatAdminSecret(const AdminSecret& secret) {
  std::string line = kAdminSecretScheme;
  line += '$';
  line += std::to_string(secret.iterations);
  line += '$';
  line += ToHex(secret.salt.data(), secret.salt.size());
  line += '$';
  line += ToHex(secret.key.data(), secret.key.size());
  line += '\n';
  return line;
}

bool ParseAdminSecret(const std::string& text, AdminSecret* secret) {
  std::string line = text;
  // The "\n" goes first, then the "\r" it uncovers; a second line break would stay in the key
  // field and fail as hex.
  if (!line.empty() && line.back() == '\n') line.pop_back();
  if (!line.empty() && line.back() == '\r') line.pop_back();

  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t end = line.find('$', start);
    // Empty fields are kept, so a '$' after the key makes a fifth part and the record is refused.
    parts.push_back(line.substr(start, end == std::string::npos ? end : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  if (parts.size() != 4 || parts[0] != kAdminSecretScheme) return false;

  AdminSecret parsed;
  std::vector<uint8_t> key;
  if (!ParseIterations(parts[1], &parsed.iterations) || !ParseHex(parts[2], &parsed.salt) ||
      !ParseHex(parts[3], &key)) {
    return false;
  }
  if (parsed.salt.size() < kAdminSecretMinSaltSize ||
      parsed.salt.size() > kAdminSecretMaxSaltSize || key.size() != kAdminSecretKeySize) {
    return false;
  }
  std::copy(key.begin(), key.end(), parsed.key.begin());
  *secret = std::move(parsed);
  return true;
}

bool ConstantTimeEqual(const uint8_t* a, const uint8_t* b, size_t size) {
  // Differences gather by OR with no early exit; volatile keeps the compiler from adding one. Size
  // 0 compares equal.
  volatile uint8_t difference = 0;
  for (size_t i = 0; i < size; ++i) difference = difference | (a[i] ^ b[i]);
  return difference == 0;
}
