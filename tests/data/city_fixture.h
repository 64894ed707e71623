// Small city and favourites tables for the Windows tests: written as FoxPro 2.6 files with the
// generator's field widths, read back byte for byte, and a model of what a search over them must
// find.
#pragma once

#include <string>
#include <vector>

// One row in plain form; phones and users are scrambled when the table is written. An empty
// text is stored as blanks, which the engine reads as Null.
struct CityRow {
  std::string phones, users, street, house, room;
};

// One favourites row in plain form, as CityRow, with the notes.
struct FavoriteRow {
  std::string phones, users, street, house, room, info;
};

// Writes phones.dbf-shaped table `path` (fields phones C(8), users C(14), street C(30),
// house C(7), room C(6), code page 1251; other widths for the five when given). Values longer
// than their field are cut. Throws std::runtime_error when the file cannot be written.
void WriteCityTable(const std::string& path, const std::vector<CityRow>& rows,
                    const std::vector<int>& widths = {});
// Writes users.dbf-shaped table `path`: the city table's five fields and info C(254).
void WriteFavoritesTable(const std::string& path, const std::vector<FavoriteRow>& rows);

// A table file's rows as they are on the disk: the deletion flag and each field's stored bytes
// (scrambled where the field is), trailing blanks cut. Throws std::runtime_error when the file
// cannot be read or is not a table.
struct StoredRow {
  bool deleted = false;
  std::vector<std::string> values;
};
std::vector<StoredRow> ReadStoredRows(const std::string& path);
// The fields of a city row / favourites row as the file must hold them (StoredRow::values).
std::vector<std::string> StoredValues(const CityRow& row);
std::vector<std::string> StoredValues(const FavoriteRow& row);

// A row's plain value of one field (0 phones .. 4 room) as a list shows it: cut to the field's
// width, trailing blanks cut.
std::string ShownValue(const CityRow& row, int field);

// The stored form of a plain text: every byte shifted down by SCRAMBLE_SHIFT.
std::string Stored(const std::string& plain);

// UTF-8 to Windows-1251, for readable test texts.
std::string Cp1251(const char* utf8);

// Indexes of the rows a search over the five texts (as typed, telephone to apartment) must find,
// in table order: every non-empty text occurs in its field's plain value, letter case aside (as
// the system upper-cases), a telephone or name text cut where a byte would be stored as 0.
std::vector<int> ModelHits(const std::vector<CityRow>& rows, const std::vector<std::string>& typed);

// `hits` ordered by one field (0 phones .. 4 room) as the engine sorts: by the stored bytes,
// stable, empty values first.
std::vector<int> ModelSorted(const std::vector<CityRow>& rows, std::vector<int> hits, int field);
