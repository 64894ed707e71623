// The main window's own texts. UTF-8 here; the window's library calls tarvik_cp1251_texts, so
// they are Windows-1251 bytes in the program. The fields' labels and column headers are data/'s
// (field_texts.h); the information line is shared with the About box.
#ifndef TARVIK_UI_MAIN_WINDOW_DIRECTORY_TEXTS_H_
#define TARVIK_UI_MAIN_WINDOW_DIRECTORY_TEXTS_H_

namespace window_text {

// The title at rest, and while a search runs.
constexpr char kTitleDirectory[] =
    "Телефонный справочник г.Верескино. Обновление от 22.03.2007";
constexpr char kTitleSearching[] = "Идет поиск";

// A view without rows.
constexpr char kNoRecordsText[] = "Нет записей в данном представлении";
constexpr char kInfoCaption[] = "Информация";

// A search while the city table failed to open, and the same for the favourites table.
constexpr char kCityNotOpenText[] = "Таблица городских телефонов не открыта. Поиск невозможен.";
constexpr char kFavoritesNotOpenText[] = "Таблица избранного не открыта. Поиск невозможен.";

// The count's label and the information box.
constexpr char kLabelTotal[] = "Всего";
constexpr char kInfoText[] = "Телефонная книга города Верескино";

// The favourites' delete question.
constexpr char kDeleteQuestion[] = "Удалить эту запись?";
constexpr char kWarningCaption[] = "Предупреждение";

// A city value that does not fit the record carried to the favourites; %s is the field's label,
// %d the most it takes.
constexpr char kCopyTooLongFormat[] =
    "Запись не перенесена в избранное: поле '%s' длиннее %d знаков.";

// A whole-table command: the title while it runs (%d: the share done, in per cent), the box at
// its end (%d: the rows converted), and the boxes of one that was undone. %d is the row (from
// 1), %s the field's label, named as the engine names its fields; the engine's text ends the
// last three.
constexpr char kTitleConvertingFormat[] = "Преобразование: %d%%";
constexpr char kConvertDoneFormat[] = "Преобразование закончено. Преобразовано строк: %d.";
constexpr char kConvertCutFormat[] =
    "Преобразование отменено: в строке %d поле '%s' получило бы знак, который таблица не "
    "сохраняет. Таблица оставлена как была.";
// %c is the letter whose scrambled form is a blank.
constexpr char kConvertLoseLastFormat[] =
    "Преобразование отменено: в строке %d значение поля '%s' оканчивается знаком '%c', он "
    "пропал бы при сохранении. Таблица оставлена как была.";
constexpr char kConvertFieldFailedFormat[] =
    "Преобразование отменено на строке %d, поле '%s'. Таблица оставлена как была.\n\n%s";
constexpr char kConvertRowFailedFormat[] =
    "Преобразование отменено на строке %d. Таблица оставлена как была.\n\n%s";
constexpr char kConvertFailedFormat[] =
    "Преобразование отменено. Таблица оставлена как была.\n\n%s";

// Why an edit dialog refuses a telephone or a name: shown after the field's label.
constexpr char kValueWouldCut[] = "в значении есть знак, который это поле не сохраняет.";
// %c is the byte stored as a blank.
constexpr char kValueWouldLoseLastFormat[] =
    "значение не может оканчиваться знаком '%c', он пропал бы при сохранении.";

}  // namespace window_text

#endif  // TARVIK_UI_MAIN_WINDOW_DIRECTORY_TEXTS_H_
