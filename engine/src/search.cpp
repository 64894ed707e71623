#include "engine/src/search.h"

#include <cstring>

namespace tarvik {

const char* FindBytes(const char* haystack, size_t n, const char* needle, size_t m) {
  if (m == 0) return haystack;
  if (m > n) return nullptr;
#if defined(__GLIBC__)
  return static_cast<const char*>(memmem(haystack, n, needle, m));
#else
  const char first = needle[0];
  const char* p = haystack;
  const char* last = haystack + (n - m);
  // memchr for the first byte is vectorised by every C library we meet,
  // including the Windows one, where memmem does not exist.
  while (p <= last) {
    p = static_cast<const char*>(std::memchr(p, first, static_cast<size_t>(last - p) + 1));
    if (p == nullptr) return nullptr;
    if (std::memcmp(p + 1, needle + 1, m - 1) == 0) return p;
    ++p;
  }
  return nullptr;
#endif
}

}  // namespace tarvik
