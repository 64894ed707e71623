// The dialogs' own texts. UTF-8 here; the dialogs' library is compiled with
// tarvik_cp1251_texts, so the program holds and shows them as Windows-1251 bytes. The texts
// they share with the main window are the fields' labels (data/field_texts.h) and the
// information line (ui/main_window/directory_texts.h).
#pragma once

namespace dlg_text {

// The edit dialogs' refusals: Поле '<label>': <reason>, the field named as the engine names its
// fields; the reason of a too long text; their caption.
constexpr char kFieldQuoteOpen[] = "Поле '";
constexpr char kFieldQuoteClose[] = "': ";
constexpr char kAtMostBefore[] = "не более ";
constexpr char kAtMostAfter[] = " символов.";
constexpr char kInfoCaption[] = "Информация";

// The settings dialog.
constexpr char kPhonesCaption[] = "Путь к телефонной базе:";
constexpr char kFavoritesCaption[] = "Путь к персональным записям:";
constexpr char kBrowsePhonesTitle[] = "Выберите базу телефонов";
constexpr char kBrowseFavoritesTitle[] = "Выберите персональную базу";
constexpr char kNoPathText[] = "Can't get path of the object";
constexpr char kNoPathCaption[] = "Info";

// The administrator password. The prompt asks a question of its own, so that whoever is not the
// administrator is not told what it is for; every box after it wears the same caption and says
// no more than that the answer was wrong. Without a password to check against (none set, a
// damaged record, a system that cannot check it) the command is simply not available.
constexpr char kPromptCaption[] = "Какое пиво Вам больше нравится?";
constexpr char kWrongAnswer[] = "Неверный ответ.";
constexpr char kCommandUnavailable[] = "Команда недоступна.";
}  // namespace dlg_text
