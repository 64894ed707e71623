// UTF-8 to Windows-1251, the code page in which the program's password prompt hands over what
// was typed.
#pragma once

#include <string>

// Converts `utf8` into cp1251 bytes in *out. False, with *error naming the first offending
// character (and *out unspecified), when the text is not valid UTF-8 or holds a character that
// cp1251 lacks.
bool Utf8ToCp1251(const std::string& utf8, std::string* out, std::string* error);
