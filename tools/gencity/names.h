// Word lists of the generated city: surnames in capitals (masculine forms;
// the generator derives the feminine), streets, and the capitals used as
// initials. All cp1251.

#ifndef TARVIK_TOOLS_GENCITY_NAMES_H_
#define TARVIK_TOOLS_GENCITY_NAMES_H_

#include <cstddef>

namespace gencity {

extern const char* const kSurnames[];
extern const size_t kSurnameCount;
extern const char* const kStreets[];
extern const size_t kStreetCount;
extern const char kInitials[];

}  // namespace gencity

#endif  // TARVIK_TOOLS_GENCITY_NAMES_H_
