// The engine's texts, written as themselves. This file is not compiled as it
// stands: the build turns every Russian letter into its Windows-1251 byte as
// an octal escape (cmake/Cp1251Source.cmake), so that every compiler,
// clang included, gives the same bytes.

#include "engine/messages.h"

namespace tarvik {
namespace msg {

// Texts that end in a full stop are whole messages; the kWhy ones are lower-case fragments without
// one, worded to fill the %s after a colon in texts such as kBadFilter or kOpenFailed. Format
// fills the slots from left to right, so a change in the order of the slots of a text needs the
// same change in the arguments of its callers.
constexpr char kNoCurrentRecord[] = "Нет текущей записи.";
constexpr char kUpdateWithoutEdit[] =
    "Вызов Update или SetFieldValue без предварительного вызова AddNew или Edit.";
constexpr char kRecordDeleted[] = "Запись удалена.";
constexpr char kNotOpen[] = "Объект не открыт.";
constexpr char kAlreadyOpen[] = "Объект уже открыт.";
constexpr char kReadOnlyDb[] = "Невозможно изменить данные: база данных открыта только для чтения.";
constexpr char kEmptyFolderName[] = "Не указана папка базы данных.";
constexpr char kFolderMissing[] = "Папка базы данных '%s' не найдена.";
constexpr char kFolderNoTables[] = "В папке '%s' нет ни одной таблицы (.dbf).";
constexpr char kUnknownConnect[] =
    "Не удается найти устанавливаемый драйвер ISAM для строки подключения '%s'.";
// <таблица> is fixed text, part of the form shown to the user; only the quoted %s is filled.
constexpr char kBadSql[] = "Неверная инструкция SQL '%s': ожидается SELECT * FROM <таблица>.";
constexpr char kBadOpenType[] = "Поддерживается только открытие в режиме dbOpenDynaset.";
constexpr char kTableNotFound[] = "Таблица '%s' не найдена в папке '%s'.";
constexpr char kFieldNotFound[] = "Поле '%s' не найдено в таблице '%s'.";
// Field name, length of the text, size of the field. Swapped lengths would still read as a
// plausible message. Format takes strings, so numbers have to be made text first.
constexpr char kFieldTooSmall[] =
    "Поле '%s' слишком мало для принимаемых данных: длина текста %s, размер поля %s.";
constexpr char kFieldNotUpdatable[] =
    "Поле '%s' нельзя изменить: тип поля '%s' не является текстовым.";
constexpr char kBadFilter[] = "Ошибка в условии отбора на позиции %s: %s.";
constexpr char kBadSort[] = "Ошибка в ключе сортировки на позиции %s: %s.";
constexpr char kCorrupt[] = "Файл '%s' не является таблицей или поврежден: %s.";
constexpr char kOpenFailed[] = "Не удается открыть файл '%s': %s.";
constexpr char kReadFailed[] = "Ошибка чтения файла '%s': %s.";
constexpr char kWriteFailed[] = "Ошибка записи в файл '%s': %s.";
constexpr char kFlushFailed[] = "Не удается сбросить на диск файл '%s': %s.";
constexpr char kListFailed[] = "Не удается прочитать содержимое папки '%s': %s.";
constexpr char kCreateFailed[] = "Не удается создать файл '%s': %s.";
constexpr char kWhyNotFound[] = "файл не найден";
constexpr char kWhyInUse[] =
    "файл уже используется другим приложением или другим объектом базы данных";
constexpr char kWhyAccess[] = "нет доступа";
constexpr char kWhyDiskFull[] = "недостаточно места на диске";
constexpr char kWhyReadOnlyFs[] = "носитель доступен только для чтения";
constexpr char kWhyExists[] = "файл уже существует";
constexpr char kWhyShortWrite[] = "записана только часть данных";
constexpr char kWhyTooLarge[] = "файл слишком велик";
// Has a slot of its own, so it must go through Format before it is put into an outer message;
// passed on as it stands, its %s would reach the user.
constexpr char kWhySystem[] = "системная ошибка %s";
constexpr char kWhyVolumeFailed[] =
    "диск или сетевая папка, где лежит файл, перестали отвечать";
// Promises that nothing was changed, so it fits only a failure that left the data as it was.
constexpr char kNoMemory[] =
    "Не хватает памяти или адресного пространства: операция прервана и ничего не изменила.";
constexpr char kWhyShortHeader[] = "заголовок короче 32 байт";
// The 0x is in the text, so the argument is the hexadecimal digits alone: 1F reads 0x1F.
constexpr char kWhyVersion[] = "неизвестная версия формата 0x%s";
constexpr char kWhyHeaderSize[] = "неверный размер заголовка %s";
constexpr char kWhyNoTerminator[] = "нет конца описания полей";
constexpr char kWhyNoFields[] = "нет ни одного поля";
constexpr char kWhyFieldLength[] = "поле '%s' имеет неверную длину";
constexpr char kWhyFieldName[] = "поле номер %s без имени";
constexpr char kWhyRecordLength[] = "длина записи %s не совпадает с суммой длин полей %s";
// The header's count comes first, then the count that fits in the file: 100 and 80 for a file cut
// short by 20 records.
constexpr char kWhyRecordCount[] =
    "число записей в заголовке (%s) больше, чем помещается в файле (%s)";
constexpr char kWhyDataStart[] = "начало данных за пределами файла";
constexpr char kWhyHeaderLength[] =
    "размер заголовка %s, а описания полей требуют %s: строки таблицы сдвинуты";
constexpr char kWhyMemoField[] =
    "поле '%s' типа %s хранится в отдельном файле примечаний, такие таблицы не поддерживаются";
constexpr char kForeignFieldType[] =
    "Таблицу '%s' можно только читать: поле '%s' имеет тип '%s', значения которого эта программа "
    "не записывает.";
constexpr char kDuplicateFieldName[] =
    "Таблицу '%s' можно только читать: в ней несколько полей с именем '%s', и по имени нельзя "
    "сказать, в какое из них писать.";
// Table, then index. The adjacent literals join into one string, so a piece that ends between
// words keeps its closing blank, or two words would run together.
constexpr char kStructuralIndex[] =
    "Таблицу '%s' можно только читать: ее заголовок говорит, что с ней ведется структурный "
    "индекс '%s'. FoxPro обновляет этот индекс при каждой записи и доверяет ему, а эта программа "
    "его не обновляет: после ее записи FoxPro находил бы по индексу не те строки или отказался бы "
    "открыть таблицу. Чтобы изменять таблицу здесь, удалите ее индекс в FoxPro (DELETE TAG ALL).";
constexpr char kShiftedRows[] =
    "Таблицу '%s' можно только читать: по заголовку строки начинаются с байта %s, а на деле с "
    "байта %s. Другие программы читают ее со сдвигом на байт, и запись сюда они прочитали бы так "
    "же.";
constexpr char kWhyUnclosedQuote[] = "не закрыта кавычка текста";
constexpr char kWhyUnclosedBracket[] = "не закрыта скобка '['";
constexpr char kWhyEmptyName[] = "пустое имя поля в скобках";
constexpr char kWhyUnknownField[] = "неизвестное поле '%s'";
constexpr char kWhyExpectedOperand[] = "ожидается имя поля или текст в кавычках";
constexpr char kWhyExpectedOperator[] = "ожидается оператор сравнения, LIKE или IS";
constexpr char kWhyExpectedParen[] = "ожидается ')'";
constexpr char kWhyExpectedNull[] = "ожидается NULL";
constexpr char kWhyExpectedPattern[] = "после LIKE ожидается шаблон в кавычках";
constexpr char kWhyTrailing[] = "лишний текст '%s'";
constexpr char kWhyUnexpectedChar[] = "недопустимый символ '%s'";
constexpr char kWhyPatternBracket[] = "в шаблоне '%s' не закрыта скобка '['";
// The pattern, then the three bytes of the range: Compile fills these with [z-a] and z-a for the
// pattern [z-a].
constexpr char kWhyPatternRange[] = "в шаблоне '%s' обратный диапазон '%s'";
constexpr char kWhyPatternEmptyList[] = "в шаблоне '%s' пустой список '[]'";
constexpr char kWhyExpectedField[] = "ожидается имя поля";
constexpr char kWhyExpectedComma[] = "ожидается запятая, ASC или DESC";
constexpr char kWhyTooDeep[] = "слишком глубокая вложенность";

// Copies tmpl, putting the next argument in place of each %s. A slot with no argument left becomes
// nothing, surplus arguments are dropped, and a % not followed by s is copied as it is. No escape
// exists for a literal %s in a template.
std::string Format(const char* tmpl, std::initializer_list<std::string> args) {
  std::string out;
  auto next = args.begin();
  for (const char* p = tmpl; *p; ++p) {
    // p[1] is at worst the closing zero byte, so a % at the very end is still read within the
    // string.
    if (p[0] == '%' && p[1] == 's') {
      // Inserted text is not scanned again: a user's pattern that holds %s comes out unchanged and
      // takes no argument.
      if (next != args.end()) out += *next++;
      ++p;
    } else {
      out += *p;
    }
  }
  return out;
}

}  // namespace msg
}  // namespace tarvik
