#include "data/directory_fields.h"

#include <cstddef>

#include "data/field_texts.h"
#include "data/record/record.h"

#define TARVIK_RECORD_SLOT(member) \
  offsetof(DirectoryRecord, member), sizeof(DirectoryRecord::member)

constexpr DirectoryFieldInfo kDirectoryFields[kFavoritesFieldCount] = {
    {"phones", field_text::kLabelPhone, field_text::kColumnPhone, 70, true, false, &RowTexts::phone,
     TARVIK_RECORD_SLOT(phones)},
    {"users", field_text::kLabelName, field_text::kColumnName, 150, true, true, &RowTexts::name,
     TARVIK_RECORD_SLOT(users)},
    {"street", field_text::kLabelStreet, field_text::kColumnStreet, 160, false, true,
     &RowTexts::street, TARVIK_RECORD_SLOT(street)},
    {"house", field_text::kLabelHouse, field_text::kColumnHouse, 54, false, false, &RowTexts::house,
     TARVIK_RECORD_SLOT(house)},
    {"room", field_text::kLabelRoom, field_text::kColumnRoom, 30, false, false, &RowTexts::room,
     TARVIK_RECORD_SLOT(room)},
    // The notes: only the favourites have them, the record carries none, their column stays
    // closed and the edit dialog labels them itself.
    {"info", nullptr, field_text::kColumnInfo, 0, false, false, &RowTexts::info, 0, 0},
};

#undef TARVIK_RECORD_SLOT

namespace {

// The record is the five slots back to back in field order and nothing else, so that the five
// fields and the record's slots can be walked together.
constexpr bool SlotsFillTheRecord() {
  size_t next = 0;
  for (int f = 0; f < kDirectoryFieldCount; ++f) {
    if (kDirectoryFields[f].recordOffset != next || kDirectoryFields[f].recordSize < 2)
      return false;
    next += kDirectoryFields[f].recordSize;
  }
  return next == sizeof(DirectoryRecord);
}
static_assert(SlotsFillTheRecord(), "the record's slots are the five fields, in field order");

// The enumeration, the table and RowTexts list the fields in one order.
static_assert(kDirectoryFields[kFieldPhone].text == &RowTexts::phone &&
                  kDirectoryFields[kFieldName].text == &RowTexts::name &&
                  kDirectoryFields[kFieldStreet].text == &RowTexts::street &&
                  kDirectoryFields[kFieldHouse].text == &RowTexts::house &&
                  kDirectoryFields[kFieldRoom].text == &RowTexts::room &&
                  kDirectoryFields[kFieldInfo].text == &RowTexts::info,
              "each field's place in the table is its DirectoryField");

}  // namespace

char* RecordSlot(DirectoryRecord& record, const DirectoryFieldInfo& field) {
  return reinterpret_cast<char*>(&record) + field.recordOffset;
}

const char* RecordSlot(const DirectoryRecord& record, const DirectoryFieldInfo& field) {
  return reinterpret_cast<const char*>(&record) + field.recordOffset;
}
