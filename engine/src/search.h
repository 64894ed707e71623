// Substring search over bytes.

#ifndef TARVIK_ENGINE_SRC_SEARCH_H_
#define TARVIK_ENGINE_SRC_SEARCH_H_

#include <cstddef>

namespace tarvik {

// The first occurrence of needle in haystack, or nullptr. An empty needle is
// found at the start.
const char* FindBytes(const char* haystack, size_t n, const char* needle, size_t m);

}  // namespace tarvik

#endif  // TARVIK_ENGINE_SRC_SEARCH_H_
