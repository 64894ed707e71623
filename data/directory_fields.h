// The directory's fields, described once: the five both tables have (telephone, name, street,
// house, apartment) and the favourites' notes. The search filter, the row reads and writes, the
// lists' columns, the record carried to the favourites and the whole-table commands all work
// from this table. Text is Windows-1251.
#ifndef TARVIK_DATA_DIRECTORY_FIELDS_H_
#define TARVIK_DATA_DIRECTORY_FIELDS_H_

#include <cstddef>
#include <string>

struct DirectoryRecord;

// One row's texts in plain form (telephone and name unscrambled), in field order. `info` is the
// favourites' notes; the city table has none and leaves it alone.
struct RowTexts {
  std::string phone, name, street, house, room, info;
};

// The fields by their place in kDirectoryFields.
enum DirectoryField { kFieldPhone, kFieldName, kFieldStreet, kFieldHouse, kFieldRoom, kFieldInfo };
// The five fields both tables have; the notes come after them.
constexpr int kDirectoryFieldCount = 5;
constexpr int kFavoritesFieldCount = kDirectoryFieldCount + 1;

struct DirectoryFieldInfo {
  // The table's field (its SQL column). Reads and writes name it as it is here; the search
  // filter writes it in capitals (PHONES), a column sort in brackets ([phones]).
  const char* name;
  // The search form's and the edit dialogs' label.
  const char* label;
  // The lists' column: header and width in pixels (0: closed until dragged open).
  const char* header;
  int width;
  // Stored scrambled (ScrambleField): read through UnscrambleField, written through
  // ScrambleField, turned by the whole-table commands.
  bool scrambled;
  // Searched in capitals (ToSearchCapitals before the match).
  bool searchedInCapitals;
  // Its text in RowTexts.
  std::string RowTexts::*text;
  // Its slot in DirectoryRecord: offset and size, terminator included (0, 0: none).
  size_t recordOffset;
  size_t recordSize;
};

// Telephone, name, street, house, apartment, notes.
extern const DirectoryFieldInfo kDirectoryFields[kFavoritesFieldCount];

// The slot of `field` in `record`.
char* RecordSlot(DirectoryRecord& record, const DirectoryFieldInfo& field);
const char* RecordSlot(const DirectoryRecord& record, const DirectoryFieldInfo& field);

#endif  // TARVIK_DATA_DIRECTORY_FIELDS_H_
