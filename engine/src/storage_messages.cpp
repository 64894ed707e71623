// The texts of transactions, journals and damaged tables, written as
// themselves; compiled from a copy with Windows-1251 escapes, as
// messages.cpp is.

#include "engine/messages.h"

namespace tarvik {
namespace msg {

constexpr char kRemoveFailed[] = "Не удается удалить файл '%s': %s.";
constexpr char kRenameFailed[] = "Не удается переименовать файл '%s': %s.";
constexpr char kTransactionActive[] =
    "Транзакция уже начата: вложенные транзакции не поддерживаются.";
constexpr char kTransactionOneTable[] =
    "Транзакция охватывает одну таблицу: в ней уже изменена таблица '%s', а таблицу '%s' можно "
    "изменить только после подтверждения или отката транзакции.";
constexpr char kNoTransaction[] = "Транзакция не начата: нечего подтверждать или откатывать.";
constexpr char kTableFailed[] =
    "Таблица '%s' больше недоступна, закройте базу данных и откройте ее снова. Причина: %s";
// A journal refused: what was found (the reason, a clause after "потому что",
// with no stop of its own) and that nothing was changed. Table::Open adds the
// way out.
constexpr char kRecoveryFailed[] =
    "Таблицу '%s' нельзя восстановить по журналу '%s', который остался рядом с ней после сбоя, "
    "потому что %s. Ничего не изменено: таблица и журнал оставлены как есть.";
constexpr char kRestoreFailed[] =
    "Не удается восстановить таблицу '%s' по журналу '%s', оставшемуся после сбоя: %s";
// Put after a refusal at the open, its own paragraphs; the command on a line
// of its own, so that a message box does not break it.
constexpr char kJournalWayOut[] =
    "\n\nПока журнал лежит рядом, таблица не откроется. Что может сделать администратор:\n"
    "– вернуть на место копию обоих файлов, таблицы и ее журнала, снятую в одно время;\n"
    "– или отложить журнал в сторону, чтобы открыть таблицу такой, какая она сейчас (журнал "
    "будет переименован, а не удален), командой\n"
    "tarvik-dbfdump --set-journal-aside \"%s\"";
constexpr char kWhyRecordCountShort[] =
    "число записей в заголовке (%s) меньше, чем записей в файле (%s)";
constexpr char kWhyMemoVersion[] =
    "версия 0x%s хранит поля примечаний в отдельном файле, такие таблицы не поддерживаются";
constexpr char kWhyJournalMismatch[] =
    "журнал не подходит к таблице: в нем есть байты за ее прежним концом";
constexpr char kWhyJournalOtherFile[] =
    "журнал не подходит к таблице: он записан для другого файла (так бывает, когда папку "
    "скопировали или восстановили из резервной копии)";
constexpr char kWhyJournalOtherBytes[] =
    "журнал не подходит к таблице: в ней есть байты, которых не было ни до незавершенной "
    "транзакции, ни после ее записей (так бывает, когда таблицу восстановили из резервной копии "
    "или журнал взят от другого состояния таблицы)";
constexpr char kWhyJournalOtherTable[] =
    "журнал не подходит к таблице: он записан для таблицы с другим заголовком или другими "
    "полями";
constexpr char kWhyJournalDamaged[] =
    "журнал поврежден: часть, на которую уже опиралась незавершенная транзакция, не проходит "
    "проверку или отсутствует";
constexpr char kWhyJournalFormer[] =
    "журнал записан в более раннем формате журнала, который эта программа не читает";
constexpr char kWhyJournalBadHeader[] =
    "после восстановления заголовок таблицы не был бы принят при открытии (%s)";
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
