// The main window's own texts, Windows-1251 bytes.
#ifndef TARVIK_DATA_DIRECTORY_TEXTS_H_
#define TARVIK_DATA_DIRECTORY_TEXTS_H_

// "Телефонный справочник г.Верескино. Обновление от 22.03.2007", the title at rest.
constexpr char kTitleDirectory[] =
    "\xD2\xE5\xEB\xE5\xF4\xEE\xED\xED\xFB\xE9 \xF1\xEF\xF0\xE0\xE2\xEE\xF7\xED\xE8\xEA "
    "\xE3.\xC2\xE5\xF0\xE5\xF1\xEA\xE8\xED\xEE. \xCE\xE1\xED\xEE\xE2\xEB\xE5\xED\xE8\xE5 "
    "\xEE\xF2 22.03.2007";
// "Идет поиск", the title while a search runs.
constexpr char kTitleSearching[] = "\xC8\xE4\xE5\xF2 \xEF\xEE\xE8\xF1\xEA";

// "Нет записей в данном представлении" / "Информация": a view without rows.
constexpr char kNoRecordsText[] =
    "\xCD\xE5\xF2 \xE7\xE0\xEF\xE8\xF1\xE5\xE9 \xE2 \xE4\xE0\xED\xED\xEE\xEC "
    "\xEF\xF0\xE5\xE4\xF1\xF2\xE0\xE2\xEB\xE5\xED\xE8\xE8";
constexpr char kInfoCaption[] = "\xC8\xED\xF4\xEE\xF0\xEC\xE0\xF6\xE8\xFF";

// "Таблица городских телефонов не открыта. Поиск невозможен.": a search while the city table
// failed to open.
constexpr char kCityNotOpenText[] =
    "\xD2\xE0\xE1\xEB\xE8\xF6\xE0 \xE3\xEE\xF0\xEE\xE4\xF1\xEA\xE8\xF5 "
    "\xF2\xE5\xEB\xE5\xF4\xEE\xED\xEE\xE2 \xED\xE5 \xEE\xF2\xEA\xF0\xFB\xF2\xE0. "
    "\xCF\xEE\xE8\xF1\xEA \xED\xE5\xE2\xEE\xE7\xEC\xEE\xE6\xE5\xED.";

// "Таблица избранного не открыта. Поиск невозможен.": the same for the favourites table.
constexpr char kFavoritesNotOpenText[] =
    "\xD2\xE0\xE1\xEB\xE8\xF6\xE0 \xE8\xE7\xE1\xF0\xE0\xED\xED\xEE\xE3\xEE "
    "\xED\xE5 \xEE\xF2\xEA\xF0\xFB\xF2\xE0. \xCF\xEE\xE8\xF1\xEA "
    "\xED\xE5\xE2\xEE\xE7\xEC\xEE\xE6\xE5\xED.";

// Column headers of both lists: "Teлефон" (Latin T and e), "Имя", "Улица", "Дом", "Кв", "Info".
constexpr char kColumnPhone[] = "Te\xEB\xE5\xF4\xEE\xED";
constexpr char kColumnName[] = "\xC8\xEC\xFF";
constexpr char kColumnStreet[] = "\xD3\xEB\xE8\xF6\xE0";
constexpr char kColumnHouse[] = "\xC4\xEE\xEC";
constexpr char kColumnRoom[] = "\xCA\xE2";
constexpr char kColumnInfo[] = "Info";

// Labels and the information box: "Телефон", "Имя", "Улица", "Дом", "Квартира", "Всего",
// "Телефонная книга города Верескино".
constexpr char kLabelPhone[] = "\xD2\xE5\xEB\xE5\xF4\xEE\xED";
constexpr char kLabelName[] = "\xC8\xEC\xFF";
constexpr char kLabelStreet[] = "\xD3\xEB\xE8\xF6\xE0";
constexpr char kLabelHouse[] = "\xC4\xEE\xEC";
constexpr char kLabelRoom[] = "\xCA\xE2\xE0\xF0\xF2\xE8\xF0\xE0";
constexpr char kLabelTotal[] = "\xC2\xF1\xE5\xE3\xEE";
constexpr char kInfoText[] =
    "\xD2\xE5\xEB\xE5\xF4\xEE\xED\xED\xE0\xFF \xEA\xED\xE8\xE3\xE0 \xE3\xEE\xF0\xEE\xE4\xE0 "
    "\xC2\xE5\xF0\xE5\xF1\xEA\xE8\xED\xEE";

#endif  // TARVIK_DATA_DIRECTORY_TEXTS_H_
