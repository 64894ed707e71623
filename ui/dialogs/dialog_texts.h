// The dialogs' own texts, as Windows-1251 bytes (each comment says what it reads). The texts
// they share with the main window are the fields' labels (data/field_texts.h) and the
// information line (ui/main_window/directory_texts.h).
#pragma once

namespace dlg_text {

// The notes' label of the favourites edit dialog ("Другое"); the other labels are the fields'
// own (data/field_texts.h).
constexpr char kLabelNotes[] = "\xC4\xF0\xF3\xE3\xEE\xE5";

// The settings dialog.
// "Путь к телефонной базе:"
constexpr char kPhonesCaption[] =
    "\xCF\xF3\xF2\xFC\x20\xEA\x20\xF2\xE5\xEB\xE5\xF4\xEE\xED\xED\xEE\xE9\x20\xE1\xE0\xE7\xE5\x3A";
// "Путь к персональным записям:"
constexpr char kFavoritesCaption[] =
    "\xCF\xF3\xF2\xFC\x20\xEA\x20\xEF\xE5\xF0\xF1\xEE\xED\xE0\xEB\xFC\xED\xFB\xEC\x20\xE7\xE0\xEF"
    "\xE8\xF1\xFF\xEC\x3A";
// "Выберите базу телефонов"
constexpr char kBrowsePhonesTitle[] =
    "\xC2\xFB\xE1\xE5\xF0\xE8\xF2\xE5\x20\xE1\xE0\xE7\xF3\x20\xF2\xE5\xEB\xE5\xF4\xEE\xED\xEE\xE2";
// "Выберите персональную базу"
constexpr char kBrowseFavoritesTitle[] =
    "\xC2\xFB\xE1\xE5\xF0\xE8\xF2\xE5\x20\xEF\xE5\xF0\xF1\xEE\xED\xE0\xEB\xFC\xED\xF3\xFE\x20\xE1"
    "\xE0\xE7\xF3";
constexpr char kNoPathText[] = "Can't get path of the object";
constexpr char kNoPathCaption[] = "Info";

}  // namespace dlg_text
