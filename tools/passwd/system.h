// What tarvik-passwd needs of the system: the terminal, standard input, random bytes and the
// replacement of a file. One implementation for POSIX (system_posix.cpp), one for Windows
// (system_win32.cpp). Every failure comes back as false with a sentence in *error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace passwd {

// True when standard input is an interactive terminal (on Windows, a console).
bool InputIsTerminal();

// Writes `prompt` to standard error and reads one line from the terminal without echo, the line
// break not included. *utf8 tells whether the line is UTF-8 (a Windows console hands over
// Unicode) or the terminal's own bytes. Buffers that held the text are wiped.
bool ReadTerminalLine(const char* prompt, std::string* line, bool* utf8, std::string* error);

// Reads standard input to its end, or until more than `limit` bytes have come.
bool ReadInput(size_t limit, std::string* text, std::string* error);

// Fills bytes with the system's cryptographic random numbers.
bool FillRandom(uint8_t* bytes, size_t size, std::string* error);

// Replaces the file `path` by one holding `bytes`: written beside it, flushed to disk, then
// renamed over it, so that a failure leaves the old file. On POSIX only the owner may read it;
// on Windows it takes the folder's permissions.
bool ReplaceFileContents(const std::string& path, const std::string& bytes, std::string* error);

}  // namespace passwd
