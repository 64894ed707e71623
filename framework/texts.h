// The framework's own texts (framework use). UTF-8 here; the library is compiled with
// tarvik_cp1251_texts, so the program holds and shows them as Windows-1251 bytes.
#pragma once

namespace fw_text {
// "Введите не более " N " символов."
constexpr char kMaxCharsBefore[] = "Введите не более ";
constexpr char kMaxCharsAfter[] = " символов.";
constexpr char kOutOfMemory[] = "Недостаточно памяти. Операция прервана.";
constexpr char kErrorPrefix[] = "Ошибка: ";
constexpr char kCommandEnded[] = "Операция прервана.";
constexpr char kUnknownError[] = "Непредвиденная ошибка. Операция прервана.";
// ... followed by the template's number.
constexpr char kDialogFailed[] = "Не удалось открыть окно ";
// ... followed by the control's id.
constexpr char kNoControl[] = "Нет элемента управления ";
constexpr char kControlNotAttached[] = "Не удалось подключить элемент управления ";
// ... followed by the help file's path.
constexpr char kNoHelp[] = "Справка для программы не найдена: ";
constexpr char kNoApplication[] = "Нет объекта приложения.";
}  // namespace fw_text
