// Windows-1251, the code page of the tables and of the program's texts, to and from Unicode:
// the one codec of the tools and the tests. Portable; no system code page is consulted.

#ifndef TARVIK_TOOLS_CP1251_CP1251_H_
#define TARVIK_TOOLS_CP1251_CP1251_H_

#include <cstddef>
#include <cstdint>
#include <string>

namespace cp1251 {

// The character of byte b, or -1 for 0x98, the one byte that has none.
int32_t CodePoint(unsigned char b);

// The byte of Unicode character cp, or -1 when Windows-1251 has none.
int Byte(uint32_t cp);

// Every byte as its character in UTF-8; 0x98 becomes U+FFFD.
std::string ToUtf8(const std::string& bytes);

// UTF-8 to Windows-1251 bytes in *out. False, with *error naming the first offending byte
// offset or character (and *out unspecified), when the text is not valid UTF-8 or holds a
// character that Windows-1251 lacks.
bool FromUtf8(const std::string& utf8, std::string* out, std::string* error);

// The same for UTF-16 (surrogate pairs joined; a lone surrogate is an error).
bool FromUtf16(const char16_t* text, size_t length, std::string* out, std::string* error);

// Appends cp (at most U+10FFFF) to *out in UTF-8.
void AppendUtf8(uint32_t cp, std::string* out);

}  // namespace cp1251

#endif  // TARVIK_TOOLS_CP1251_CP1251_H_
