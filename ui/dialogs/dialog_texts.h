// The dialogs' own texts. UTF-8 here; the dialogs' library is compiled with
// tarvik_cp1251_texts, so the program holds and shows them as Windows-1251 bytes. The texts
// they share with the main window are the fields' labels (data/field_texts.h) and the
// information line (ui/main_window/directory_texts.h).
#pragma once

namespace dlg_text {

// The notes' label of the favourites edit dialog; the other labels are the fields' own
// (data/field_texts.h).
constexpr char kLabelNotes[] = "Другое";

// The edit dialogs' refusals: «<label>»: <reason>; the reason of a too long text.
constexpr char kFieldQuoteOpen[] = "«";
constexpr char kFieldQuoteClose[] = "»: ";
constexpr char kAtMostBefore[] = "не более ";
constexpr char kAtMostAfter[] = " символов.";

// The settings dialog.
constexpr char kPhonesCaption[] = "Путь к телефонной базе:";
constexpr char kFavoritesCaption[] = "Путь к персональным записям:";
constexpr char kBrowsePhonesTitle[] = "Выберите базу телефонов";
constexpr char kBrowseFavoritesTitle[] = "Выберите персональную базу";
constexpr char kNoPathText[] = "Can't get path of the object";
constexpr char kNoPathCaption[] = "Info";

// The administrator password's boxes.
constexpr char kPasswordCaption[] = "Пароль администратора";
constexpr char kWrongPassword[] = "Неверный пароль";
// ... the record file's path ...
constexpr char kNoPasswordBefore[] =
    "Пароль администратора не задан. Чтобы задать его, создайте программой tarvik-passwd файл ";
constexpr char kNoPasswordAfter[] = ".";
constexpr char kDamagedPasswordBefore[] = "Файл пароля администратора ";
constexpr char kDamagedPasswordAfter[] =
    " повреждён или не читается. Создайте его заново программой tarvik-passwd.";
constexpr char kNoPasswordCheck[] =
    "Пароль нельзя проверить: в системе нет службы шифрования CNG (нужна Windows Vista или "
    "новее).";

}  // namespace dlg_text
