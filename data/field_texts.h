// The fields' own texts, Windows-1251 bytes: the labels of the search form and the edit dialogs,
// and the lists' column headers.
#ifndef TARVIK_DATA_FIELD_TEXTS_H_
#define TARVIK_DATA_FIELD_TEXTS_H_

// Column headers of both lists: "Teлефон" (Latin T and e), "Имя", "Улица", "Дом", "Кв", "Info".
constexpr char kColumnPhone[] = "Te\xEB\xE5\xF4\xEE\xED";
constexpr char kColumnName[] = "\xC8\xEC\xFF";
constexpr char kColumnStreet[] = "\xD3\xEB\xE8\xF6\xE0";
constexpr char kColumnHouse[] = "\xC4\xEE\xEC";
constexpr char kColumnRoom[] = "\xCA\xE2";
constexpr char kColumnInfo[] = "Info";

// Labels: "Телефон", "Имя", "Улица", "Дом", "Квартира".
constexpr char kLabelPhone[] = "\xD2\xE5\xEB\xE5\xF4\xEE\xED";
constexpr char kLabelName[] = "\xC8\xEC\xFF";
constexpr char kLabelStreet[] = "\xD3\xEB\xE8\xF6\xE0";
constexpr char kLabelHouse[] = "\xC4\xEE\xEC";
constexpr char kLabelRoom[] = "\xCA\xE2\xE0\xF0\xF2\xE8\xF0\xE0";

#endif  // TARVIK_DATA_FIELD_TEXTS_H_
