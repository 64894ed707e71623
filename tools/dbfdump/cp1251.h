// Windows-1251 bytes to a UTF-8 TSV cell.

#ifndef TARVIK_TOOLS_DBFDUMP_CP1251_H_
#define TARVIK_TOOLS_DBFDUMP_CP1251_H_

#include <string>

namespace dbfdump {

// Every byte as its UTF-8 character, except that a backslash, tab, newline
// and carriage return become \\ \t \n \r, and the other control bytes and
// 0x98 (no character) become \xNN, so that any value fits one TSV cell and
// can be read back exactly.
std::string ToUtf8Cell(const std::string& bytes);

// Every byte as its UTF-8 character, control bytes as they are, and 0x98 as
// U+FFFD.
std::string ToUtf8(const std::string& bytes);

}  // namespace dbfdump

#endif  // TARVIK_TOOLS_DBFDUMP_CP1251_H_
