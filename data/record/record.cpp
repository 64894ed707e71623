/*
 * Turns text between plain and stored form by adding a constant to each byte modulo 256, and
 * copies values into fixed slots.
 */
#include "data/record/record.h"

#include <cstring>

namespace {

void Shift(unsigned char* p, size_t n, unsigned char by) {
  for (size_t i = 0; i < n; ++i) p[i] = static_cast<unsigned char>(p[i] + by);
}

// Subtracting the shift modulo 256 is adding its complement.
constexpr unsigned char kDown = static_cast<unsigned char>(256 - SCRAMBLE_SHIFT);

}  // namespace

// The length is taken before any byte changes, so a byte that becomes 0 midway does not stop the
// shift.
void ScrambleField(char* text) {
  Shift(reinterpret_cast<unsigned char*>(text), std::strlen(text), kDown);
}

void UnscrambleField(char* text) {
  Shift(reinterpret_cast<unsigned char*>(text), std::strlen(text), SCRAMBLE_SHIFT);
}

void ScrambleField(std::string& text) {
  Shift(reinterpret_cast<unsigned char*>(&text[0]), text.size(), kDown);
}

void UnscrambleField(std::string& text) {
  Shift(reinterpret_cast<unsigned char*>(&text[0]), text.size(), SCRAMBLE_SHIFT);
}

void SetSlot(char* slot, size_t capacity, const std::string& value) {
  std::memset(slot, 0, capacity);
  // The last byte stays zero as terminator: with capacity 8, a 10-byte value is cut to 7.
  size_t n = value.size() < capacity - 1 ? value.size() : capacity - 1;
  std::memcpy(slot, value.data(), n);
}
