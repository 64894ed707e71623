// The dialogs' own texts. UTF-8 here; the dialogs' library is compiled with
// tarvik_cp1251_texts, so the program holds and shows them as Windows-1251 bytes. The texts
// they share with the main window are the fields' labels (data/field_texts.h) and the
// information line (ui/main_window/directory_texts.h).
#pragma once

namespace dlg_text {

// The notes' label of the favourites edit dialog; the other labels are the fields' own
// (data/field_texts.h).
constexpr char kLabelNotes[] = "Другое";

// The settings dialog.
constexpr char kPhonesCaption[] = "Путь к телефонной базе:";
constexpr char kFavoritesCaption[] = "Путь к персональным записям:";
constexpr char kBrowsePhonesTitle[] = "Выберите базу телефонов";
constexpr char kBrowseFavoritesTitle[] = "Выберите персональную базу";
constexpr char kNoPathText[] = "Can't get path of the object";
constexpr char kNoPathCaption[] = "Info";

}  // namespace dlg_text
