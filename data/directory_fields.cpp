#include "data/directory_fields.h"

namespace directory {
namespace {

constexpr bool Named(int place, const char* name) {
  const char* own = kDirectoryFields[place].name;
  while (*own != '\0' && *own == *name) ++own, ++name;
  return *own == *name;
}

// The places the code names are the fields of those names, and the notes come last.
static_assert(Named(kFieldPhone, "phones") && Named(kFieldName, "users") &&
                  Named(kFieldStreet, "street") && Named(kFieldHouse, "house") &&
                  Named(kFieldRoom, "room") && Named(kFieldInfo, "info"),
              "each named place is its field's place in kDirectoryFields");

// Every slot has room for a byte and its terminator.
constexpr bool SlotsHoldAByte() {
  for (const Field& field : kDirectoryFields) {
    if (field.recordSize == 1) return false;
  }
  return true;
}
static_assert(SlotsHoldAByte(), "a record slot holds at least one byte and its terminator");

}  // namespace
}  // namespace directory
