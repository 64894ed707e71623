// The texts of transactions, journals and damaged tables, written as
// themselves; compiled from a copy with Windows-1251 escapes, as
// messages.cpp is.

#include "engine/messages.h"

namespace tarvik {
namespace msg {

constexpr char kRemoveFailed[] = "Не удается удалить файл '%s': %s.";
constexpr char kTransactionActive[] =
    "Транзакция уже начата: вложенные транзакции не поддерживаются.";
// The first name is the table already changed, the second the one refused.
constexpr char kTransactionOneTable[] =
    "Транзакция охватывает одну таблицу: в ней уже изменена таблица '%s', а таблицу '%s' можно "
    "изменить только после подтверждения или отката транзакции.";
constexpr char kNoTransaction[] = "Транзакция не начата: нечего подтверждать или откатывать.";
// Table::Fail builds this once, from the first failure; later writes to the table get the same
// text back.
constexpr char kTableFailed[] =
    "Таблица '%s' больше недоступна, закройте базу данных и откройте ее снова. Причина: %s";
// Table::Open wraps the reason in this unless its code is kCorrupt, as such a reason already names
// both files.
constexpr char kRecoveryFailed[] =
    "Не удается восстановить таблицу '%s' по журналу '%s', оставшемуся после сбоя: %s";
constexpr char kWhyRecordCountShort[] =
    "число записей в заголовке (%s) меньше, чем записей в файле (%s)";
constexpr char kWhyMemoVersion[] =
    "версия 0x%s хранит поля примечаний в отдельном файле, такие таблицы не поддерживаются";
// Table::Protect clips each region to the size the table had when the journal was started, so a
// journal that fits holds no bytes past that end.
constexpr char kWhyJournalMismatch[] =
    "журнал не подходит к таблице: в нем есть байты за ее прежним концом; таблица и журнал "
    "оставлены как есть";
// The journal's head carries the id of the file it was written for, which a copy of that file need
// not share.
constexpr char kWhyJournalOtherFile[] =
    "журнал не подходит к таблице: он записан для другого файла (так бывает, когда папку "
    "скопировали или восстановили из резервной копии); таблица и журнал оставлены как есть";
constexpr char kWhyJournalOtherTable[] =
    "журнал не подходит к таблице: он записан для таблицы с другим заголовком или другими "
    "полями; таблица и журнал оставлены как есть";
// Table::Protect seals the regions before the table is written, so a region the seal counts must
// be there and whole.
constexpr char kWhyJournalDamaged[] =
    "журнал поврежден: часть, на которую уже опиралась незавершенная транзакция, не проходит "
    "проверку или отсутствует; таблица и журнал оставлены как есть";
constexpr char kWhyJournalFormer[] =
    "журнал записан прежней версией программы (1.0.0.1) в формате, который эта версия не "
    "читает; таблица и журнал оставлены как есть. Откройте таблицу той версией: она восстановит "
    "таблицу по журналу";
constexpr char kWhyJournalBadHeader[] =
    "после восстановления заголовок таблицы не был бы принят при открытии, поэтому таблица и "
    "журнал оставлены как есть. %s";
constexpr char kWhyNotAFile[] = "это не обычный файл";
// Table::Open gives the size in rounded megabytes, at least 1: 1.5 MB shows as 2, 100 KB as 1.
constexpr char kTableTooLarge[] =
    "Таблица '%s' (%s МБ) слишком велика: этой программе не хватает адресного пространства, "
    "чтобы ее открыть.";
// Fills the last %s of kRecoveryFailed or kTableFailed, so it has no capital or full stop of its
// own.
constexpr char kWhyNoMemory[] = "не хватает памяти или адресного пространства";

}  // namespace msg
}  // namespace tarvik
