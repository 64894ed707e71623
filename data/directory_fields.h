// The directory's fields, described once: kDirectoryFields. The search filter, the row reads and
// writes, the lists' columns, the search form and the edit dialogs, the record carried to the
// favourites and the whole-table commands all work from it, so a new field is one line here
// (and its column in the tables, and its controls in the dialog templates). Text is
// Windows-1251.
#ifndef TARVIK_DATA_DIRECTORY_FIELDS_H_
#define TARVIK_DATA_DIRECTORY_FIELDS_H_

#include <cstddef>
#include <string>
#include <vector>

#include "data/field_texts.h"
#include "res/resource.h"

namespace directory {

struct Field {
  // The table's field (its SQL column). Reads and writes name it as it is here; the search
  // filter writes it in capitals (PHONES), a column sort in brackets ([phones]).
  const char* name;
  // The label of the search form and the edit dialogs.
  const char* label;
  // The lists' column: header and width in pixels (0: closed until dragged open).
  const char* header;
  int width;
  // Its list column shows its value; the notes' column stays empty and sorts nothing.
  bool listed;
  // Stored scrambled (ScrambleField): read through UnscrambleField, written through
  // ScrambleField, turned by the whole-table commands.
  bool scrambled;
  // One of the search form's fields, and searched in capitals (ToSearchCapitals).
  bool searched;
  bool searchedInCapitals;
  // Its slot in DirectoryRecord, terminator included; 0: the record does not carry it.
  size_t recordSize;
  // The edit that holds it in the main window's search form and in the edit dialogs, and its
  // label: control ids of the dialog templates (res/resource.h).
  int control;
  int labelControl;
};

// Telephone, name, street, house, apartment: the fields both tables have, in the order every
// place handles them; then the notes, which only the favourites have.
inline constexpr Field kDirectoryFields[] = {
    {"phones", field_text::kLabelPhone, field_text::kColumnPhone, 70, true, true, true, false, 9,
     IDC_PHONE, IDC_LABEL_PHONE},
    {"users", field_text::kLabelName, field_text::kColumnName, 150, true, true, true, true, 15,
     IDC_NAME, IDC_LABEL_NAME},
    {"street", field_text::kLabelStreet, field_text::kColumnStreet, 160, true, false, true, true,
     31, IDC_STREET, IDC_LABEL_STREET},
    {"house", field_text::kLabelHouse, field_text::kColumnHouse, 54, true, false, true, false, 8,
     IDC_HOUSE, IDC_LABEL_HOUSE},
    {"room", field_text::kLabelRoom, field_text::kColumnRoom, 30, true, false, true, false, 7,
     IDC_ROOM, IDC_LABEL_ROOM},
    {"info", field_text::kLabelInfo, field_text::kColumnInfo, 0, false, false, false, false, 0,
     IDC_NOTES, IDC_LABEL_NOTES},
};

constexpr int kFieldCount = static_cast<int>(sizeof kDirectoryFields / sizeof kDirectoryFields[0]);

// Places in kDirectoryFields that the code names: the notes are the last field, and the fields
// before them are the ones both tables have.
enum DirectoryField { kFieldPhone, kFieldName, kFieldStreet, kFieldHouse, kFieldRoom };
constexpr int kFieldInfo = kFieldCount - 1;
constexpr int kDirectoryFieldCount = kFieldInfo;

// A table's fields: the first `count` of `fields`, in their order.
struct Schema {
  const Field* fields;
  int count;

  const Field& operator[](int place) const { return fields[place]; }
  const Field* begin() const { return fields; }
  const Field* end() const { return fields + count; }
};

// The city's fields (all but the notes) and the favourites' (all).
inline constexpr Schema kCityFields = {kDirectoryFields, kDirectoryFieldCount};
inline constexpr Schema kFavoritesFields = {kDirectoryFields, kFieldCount};

// One row's texts, one per field of its table's schema, in field order. A text missing at the
// end reads as empty.
using RowTexts = std::vector<std::string>;

// The form a row's texts are in: plain (telephone and name unscrambled) or as stored.
enum class Form { kPlain, kStored };

// The text of `place` in `texts`, empty when the row has none there.
inline std::string TextAt(const RowTexts& texts, int place) {
  return place < static_cast<int>(texts.size()) ? texts[place] : std::string();
}

// The slots of the record, back to back in field order, and where each begins.
constexpr size_t RecordOffset(int place) {
  size_t offset = 0;
  for (int f = 0; f < place; ++f) offset += kDirectoryFields[f].recordSize;
  return offset;
}

// One city row in stored form, carried to the favourites: a zero-terminated slot for each field
// that has a recordSize, back to back in field order, each holding at most its size minus one
// bytes. Value-initialise it (DirectoryRecord r{};) to zero-fill it before the slots are written.
struct DirectoryRecord {
  char bytes[RecordOffset(kFieldCount)];
};

// The slot of field `place` in `record`.
inline char* RecordSlot(DirectoryRecord& record, int place) {
  return record.bytes + RecordOffset(place);
}
inline const char* RecordSlot(const DirectoryRecord& record, int place) {
  return record.bytes + RecordOffset(place);
}

}  // namespace directory

#endif  // TARVIK_DATA_DIRECTORY_FIELDS_H_
