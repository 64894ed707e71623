// The program's portable data helpers: the scramble of the phones and users
// fields, and the copy of a value into a fixed zero-terminated slot.
// Text is single-byte Windows-1251.

#ifndef TARVIK_DATA_RECORD_RECORD_H_
#define TARVIK_DATA_RECORD_RECORD_H_

#include <cstddef>
#include <string>

// The per-byte shift of the stored phones and users fields, a deployment
// setting of the build (TARVIK_SCRAMBLE_SHIFT). Every copy of the program and
// every table it reads agree on it.
#ifndef TARVIK_SCRAMBLE_SHIFT
#define TARVIK_SCRAMBLE_SHIFT 0x7F
#endif
constexpr unsigned char SCRAMBLE_SHIFT = static_cast<unsigned char>(TARVIK_SCRAMBLE_SHIFT);

// Plain to stored form, in place over strlen(text) bytes: b becomes
// (b - SCRAMBLE_SHIFT) mod 256. The terminator is not touched; a plain byte
// equal to SCRAMBLE_SHIFT becomes 0 and so ends the text for any later
// zero-terminated use.
void ScrambleField(char* text);
// Stored to plain form, in place over strlen(text) bytes: b becomes
// (b + SCRAMBLE_SHIFT) mod 256.
void UnscrambleField(char* text);

// The same over every byte of text (its size, not up to a 0 byte).
void ScrambleField(std::string& text);
void UnscrambleField(std::string& text);

// Copies value into slot (capacity bytes, terminator included), cut to
// capacity - 1 bytes; the rest of the slot is zero-filled.
void SetSlot(char* slot, size_t capacity, const std::string& value);

#endif  // TARVIK_DATA_RECORD_RECORD_H_
