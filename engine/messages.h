// The engine's Russian texts, cp1251 bytes. Templates hold %s for each
// argument, filled in order by Format.

#ifndef TARVIK_ENGINE_MESSAGES_H_
#define TARVIK_ENGINE_MESSAGES_H_

#include <initializer_list>
#include <string>

namespace tarvik {
namespace msg {

// Format fills the %s marks strictly in order and puts "" where an argument is missing, so adding,
// dropping or reordering a mark changes what each caller must pass and nothing at compile time
// notices. The arrays are declared without a size, so sizeof cannot be used on them through this
// header.
extern const char kNoCurrentRecord[];
extern const char kUpdateWithoutEdit[];
extern const char kRecordDeleted[];
extern const char kNotOpen[];
extern const char kAlreadyOpen[];
extern const char kReadOnlyDb[];
extern const char kEmptyFolderName[];
extern const char kFolderMissing[];
extern const char kFolderNoTables[];
extern const char kUnknownConnect[];
extern const char kBadSql[];
extern const char kBadOpenType[];
extern const char kTableNotFound[];
extern const char kFieldNotFound[];
extern const char kFieldTooSmall[];
extern const char kFieldNotUpdatable[];
// Takes the position of the offending token as decimal text, then the reason. The reason is a
// finished text: for an unknown field, kWhyUnknownField is filled with the name first and the
// result becomes the second argument here.
extern const char kBadFilter[];
extern const char kBadSort[];
extern const char kCorrupt[];
extern const char kOpenFailed[];
extern const char kReadFailed[];
extern const char kWriteFailed[];
extern const char kFlushFailed[];
extern const char kListFailed[];
extern const char kCreateFailed[];
extern const char kWhyNotFound[];
extern const char kWhyInUse[];
extern const char kWhyAccess[];
extern const char kWhyDiskFull[];
extern const char kWhyReadOnlyFs[];
extern const char kWhyExists[];
extern const char kWhyShortWrite[];
extern const char kWhyTooLarge[];
extern const char kWhySystem[];
extern const char kWhyVolumeFailed[];
// What every facade call throws (3035) when memory runs out.
extern const char kNoMemory[];
extern const char kWhyShortHeader[];
extern const char kWhyVersion[];
extern const char kWhyHeaderSize[];
extern const char kWhyNoTerminator[];
extern const char kWhyNoFields[];
extern const char kWhyFieldLength[];
extern const char kWhyFieldName[];
extern const char kWhyRecordLength[];
extern const char kWhyRecordCount[];
extern const char kWhyDataStart[];
extern const char kWhyHeaderLength[];
extern const char kWhyMemoField[];
extern const char kForeignFieldType[];
extern const char kDuplicateFieldName[];
extern const char kStructuralIndex[];
extern const char kShiftedRows[];
extern const char kWhyUnclosedQuote[];
extern const char kWhyUnclosedBracket[];
// For an operand whose name has no characters, such as [].
extern const char kWhyEmptyName[];
extern const char kWhyUnknownField[];
// Also given when a bare keyword stands where a value should, as in a condition that starts with
// AND.
extern const char kWhyExpectedOperand[];
// Covers two cases: an operand followed by no operator, and a NOT after an operand that LIKE does
// not follow.
extern const char kWhyExpectedOperator[];
extern const char kWhyExpectedParen[];
extern const char kWhyExpectedNull[];
// The right side of LIKE must be a quoted literal; a field name there gets this text.
extern const char kWhyExpectedPattern[];
// One argument, the first token left over after a complete condition; a text literal is put back
// in its quotes.
extern const char kWhyTrailing[];
extern const char kWhyUnexpectedChar[];
extern const char kWhyPatternBracket[];
extern const char kWhyPatternRange[];
extern const char kWhyPatternEmptyList[];
extern const char kWhyExpectedField[];
extern const char kWhyExpectedComma[];
// Given past 200 nested parentheses or NOTs, counted together.
extern const char kWhyTooDeep[];

// Transactions, journals and damaged tables (storage_messages.cpp).
extern const char kRemoveFailed[];
extern const char kRenameFailed[];
extern const char kTransactionActive[];
extern const char kNoTransaction[];
extern const char kTransactionOneTable[];
extern const char kTableFailed[];
extern const char kRecoveryFailed[];
extern const char kRestoreFailed[];
extern const char kJournalWayOut[];
extern const char kWhyRecordCountShort[];
extern const char kWhyMemoVersion[];
extern const char kWhyJournalMismatch[];
extern const char kWhyJournalOtherFile[];
extern const char kWhyJournalOtherTable[];
extern const char kWhyJournalOtherBytes[];
extern const char kWhyJournalDamaged[];
extern const char kWhyJournalFormer[];
extern const char kWhyJournalBadHeader[];
extern const char kWhyNotAFile[];
extern const char kTableTooLarge[];
extern const char kWhyNoMemory[];

// Replaces each %s of tmpl by the next argument; missing arguments give "".
std::string Format(const char* tmpl, std::initializer_list<std::string> args);

}  // namespace msg
}  // namespace tarvik

#endif  // TARVIK_ENGINE_MESSAGES_H_
