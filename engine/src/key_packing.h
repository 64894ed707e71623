// How a field's characters become the key bits of a sort word (radix_sort.h), so that integer
// order is byte order. Each character is its code among the bytes that occur at that depth of
// the values being sorted (1, 2, ... in byte order) and 0 past a value's end; a key is as many
// codes as fit the bits above the record number, as the digits of one number in base
// ByteCodes::base. Values are compared without their trailing blanks, a shorter value first on
// a common prefix. Two values with equal keys agree in those characters; the sort goes on with
// the characters after them.

#ifndef TARVIK_ENGINE_SRC_KEY_PACKING_H_
#define TARVIK_ENGINE_SRC_KEY_PACKING_H_

#include <array>
#include <cstddef>
#include <cstdint>

#include "engine/table.h"

namespace tarvik {

// The width bytes at p without their trailing blanks: *len of them.
inline const unsigned char* TrimmedBytes(const char* p, size_t width, size_t* len) {
  size_t n = width;
  while (n > 0 && p[n - 1] == ' ') --n;
  *len = n;
  return reinterpret_cast<const unsigned char*>(p);
}

// The bytes of field f of record, without its trailing blanks: *len of them.
inline const unsigned char* TrimmedValue(const char* record, const FieldDesc& f, size_t* len) {
  return TrimmedBytes(record + f.offset, f.length, len);
}

// The code of each byte: 1.. for the bytes that occur, in byte order, 0 for the others (and past
// a value's end); base is one more than the highest code, 2 to 257.
struct ByteCodes {
  uint64_t code[256];
  uint64_t base;

  // The codes of the bytes v with seen[v].
  static ByteCodes Of(const std::array<bool, 256>& seen) {
    ByteCodes codes;
    codes.base = 1;
    for (int v = 0; v < 256; ++v) codes.code[v] = seen[v] ? codes.base++ : 0;
    return codes;
  }
};

// How many characters a key holds: the most, at most available, whose codes in base base fit
// the 64 - row_bits bits above the record number. *span is base to that power (1 for none):
// every key is below it.
inline size_t CharsThatFit(uint64_t base, uint32_t row_bits, size_t available, uint64_t* span) {
  const uint64_t room = uint64_t{1} << (64 - row_bits);
  size_t chars = 0;
  uint64_t s = 1;
  while (chars < available && s <= room / base) {
    s *= base;
    ++chars;
  }
  *span = s;
  return chars;
}

// The key of characters [offset, offset + chars) of the value p[0, len): codes as digits, the
// first the most significant; descending, span - 1 minus that, so that the order turns round.
// Every byte of the value in that range must have a code.
inline uint64_t PackChars(const unsigned char* p, size_t len, size_t offset, size_t chars,
                          const ByteCodes& codes, bool descending, uint64_t span) {
  uint64_t key = 0;
  for (size_t c = 0; c < chars; ++c) {
    key = key * codes.base + (offset + c < len ? codes.code[p[offset + c]] : 0);
  }
  return descending ? span - 1 - key : key;
}

}  // namespace tarvik

#endif  // TARVIK_ENGINE_SRC_KEY_PACKING_H_
