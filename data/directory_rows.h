// Whole rows of both tables' result sets: reaching row r, reading its fields as plain texts or
// in stored form into a DirectoryRecord, writing them back, and one list cell. Text is
// Windows-1251; telephone and name are stored scrambled.
#ifndef TARVIK_DATA_DIRECTORY_ROWS_H_
#define TARVIK_DATA_DIRECTORY_ROWS_H_

#include <cstddef>
#include <string>

#include "data/directory_fields.h"
#include "engine/dao.h"

struct DirectoryRecord;

// Where and why a row operation stopped before its end.
struct RowStop {
  enum Why {
    kFinished,       // it did not stop
    kTooLong,        // the field's value does not fit its DirectoryRecord slot; nothing was taken
    kWouldCut,       // the converted value would hold a zero byte, which ends a stored text
    kWouldLoseLast,  // the stored value would end in a blank, which the table drops
    kEngineError,    // the engine failed: `error` says how
  };
  Why why = kFinished;
  int row = -1;      // the row it stopped at, from 0 in the set's order
  int field = -1;    // its place in kDirectoryFields; -1: not at one field (moving, committing)
  size_t limit = 0;  // kTooLong: the most bytes the slot takes
  long errorCode = 0;
  std::string error;  // kEngineError: the engine's text

  bool stopped() const { return why != kFinished; }
  // The engine's error again, for a caller that lets engine errors travel as exceptions.
  [[noreturn]] void Rethrow() const;

  // The stop of engine error `e` at (row, field).
  static RowStop EngineError(const CDaoException& e, int row = -1, int field = -1);
};

// Moves to row `row` of the set's current order: the first row, then `row` rows forward. No
// bound is tested first: a row number with no row behind it (-1 included, or any row of an
// empty set) leaves no current row or throws the engine's no-current-record error, and the
// next read or write of the row throws it.
void MoveToRow(CDaoRecordset& set, int row);

// MoveToRow, then the engine's no-current-record error when there is no row there: for a
// command that must not begin on a row that is not there. Reads the row's first field only.
void ReachRow(CDaoRecordset& set, int row);

// The field's value as text: empty when it carries none (empty or Null), else the bytes as the
// engine gives them.
std::string FieldText(CDaoRecordset& set, const char* field);

// The texts of row `row` (reached as MoveToRow does): the five fields (and the notes with
// `withInfo`), telephone and name unscrambled. Stops at the first engine error; *texts is then
// left half read.
RowStop ReadRowTexts(CDaoRecordset& set, int row, bool withInfo, RowTexts* texts);

// Row `row` (reached as MoveToRow does) in stored form, as the record carries it: each of the
// five values into its slot. A value that would not fit its slot whole stops the read there
// (kTooLong, with the slot's limit): cut short, a telephone or a name would read as another
// subscriber's.
RowStop ReadRecord(CDaoRecordset& set, int row, DirectoryRecord* record);

// What keeps a value, in the form it is stored in, from coming back as it was written: a zero
// byte, which ends a stored text there (kWouldCut), or a blank at its end, which the table drops
// (kWouldLoseLast); kFinished when neither.
RowStop::Why StoredValueFault(const std::string& stored);

// Cuts the blanks off the end of a text: a field is padded with blanks, so they are no part of
// its value. Every row write drops them from the plain texts before anything is stored.
void DropTrailingBlanks(std::string& text);

// Whether the plain texts can be stored as they are (their trailing blanks dropped): the first
// scrambled field (telephone, name) holding a byte whose stored form is 0, which would end the
// stored value there (kWouldCut), or ending in the byte whose stored form is a blank
// (0x20 + SCRAMBLE_SHIFT), which the table would drop (kWouldLoseLast); kFinished when every
// field can be stored.
RowStop CheckStorable(const RowTexts& texts, bool withInfo);

// Edits row `row` (reached as MoveToRow does), sets its fields as SetRowFields does and commits.
// Engine errors are thrown; nothing of a failed edit is written.
void WriteRowTexts(CDaoRecordset& set, int row, const RowTexts& texts, bool withInfo);
// The same, and AddRow's append, with an engine error returned as the stop: at the field whose
// value the engine refused (`field`), or at no field (-1) for moving and committing. Nothing of
// a stopped write is written.
RowStop TryWriteRowTexts(CDaoRecordset& set, int row, const RowTexts& texts, bool withInfo);
RowStop TryAddRow(CDaoRecordset& set, const RowTexts& texts);

// Sets the fields of the pending Edit or AddNew from plain texts, in field order (notes last,
// with `withInfo`), each without its trailing blanks, telephone and name scrambled.
void SetRowFields(CDaoRecordset& set, const RowTexts& texts, bool withInfo);

// Appends a row from plain texts (notes included) and commits it. Engine errors are thrown.
void AddRow(CDaoRecordset& set, const RowTexts& texts);

// Appends the record's five values as they are (already stored form: nothing is scrambled),
// notes empty, and commits. Engine errors are thrown.
void AddRecord(CDaoRecordset& set, const DirectoryRecord& record);

// Deletes row `row` (reached as MoveToRow does). Engine errors are thrown.
void DeleteRow(CDaoRecordset& set, int row);

// The text of cell (item, column) of a list over the set: column is the field's place among
// the five. False, and the set left wherever that put it, when there is no such row or column;
// a Null or empty value gives empty text; telephone and name unscrambled. Engine errors are
// thrown.
bool ReadDirectoryCell(CDaoRecordset& set, int item, int column, std::string* text);

#endif  // TARVIK_DATA_DIRECTORY_ROWS_H_
