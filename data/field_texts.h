// The fields' own texts: the labels of the search form and the edit dialogs, and the lists'
// column headers. UTF-8 here; every target that compiles them calls tarvik_cp1251_texts, so
// they are Windows-1251 bytes in the program.
#ifndef TARVIK_DATA_FIELD_TEXTS_H_
#define TARVIK_DATA_FIELD_TEXTS_H_

namespace field_text {

// Column headers of both lists. The telephone's begins with a Latin "T" and "e".
constexpr char kColumnPhone[] = "Teлефон";
constexpr char kColumnName[] = "Имя";
constexpr char kColumnStreet[] = "Улица";
constexpr char kColumnHouse[] = "Дом";
constexpr char kColumnRoom[] = "Кв";
constexpr char kColumnInfo[] = "Info";

// Labels.
constexpr char kLabelPhone[] = "Телефон";
constexpr char kLabelName[] = "Имя";
constexpr char kLabelStreet[] = "Улица";
constexpr char kLabelHouse[] = "Дом";
constexpr char kLabelRoom[] = "Квартира";
constexpr char kLabelInfo[] = "Другое";

}  // namespace field_text

#endif  // TARVIK_DATA_FIELD_TEXTS_H_
