// Whole rows of an open result set, over a table's schema: reaching row r, reading its texts,
// writing them, adding a row, deleting one, one list cell, and the record carried to the
// favourites. DirectoryTable is built on them; nothing outside data/ calls them. Each row
// operation says how it ended in one Outcome; the steps below it (MoveToRow, FieldText, ReadCell)
// throw the engine's error. Text is Windows-1251; the scrambled fields (telephone, name) are
// stored scrambled.
#ifndef TARVIK_DATA_DIRECTORY_ROWS_H_
#define TARVIK_DATA_DIRECTORY_ROWS_H_

#include <exception>
#include <new>
#include <string>

#include "data/directory_fields.h"
#include "data/outcome.h"
#include "engine/dao.h"

namespace directory {

// Runs `step`, which gives an Outcome; whatever it throws becomes the stop at (row, *field):
// an engine error as kEngineError, memory running out as kNoMemory, anything else as
// kOtherFailure (with what() as `error`, where it says). Nothing is thrown past it.
template <typename Step>
Outcome Guarded(int row, const int* field, Step step) {
  try {
    return step();
  } catch (const CDaoException& e) {
    return Outcome::EngineError(e, row, *field);
  } catch (const std::bad_alloc&) {
    return Outcome::Stop(Outcome::kNoMemory, row, *field);
  } catch (const std::exception& e) {
    Outcome outcome = Outcome::Stop(Outcome::kOtherFailure, row, *field);
    try {
      outcome.error = e.what();
    } catch (...) {
      // The cause stands without its text.
    }
    return outcome;
  } catch (...) {
    return Outcome::Stop(Outcome::kOtherFailure, row, *field);
  }
}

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

// Cuts the blanks off the end of a text: a field is padded with blanks, so they are no part of
// its value. Every write of plain texts drops them before anything is stored.
void DropTrailingBlanks(std::string& text);

// What keeps a value, in the form it is stored in, from coming back as it was written: a zero
// byte (kWouldCut) or a blank at its end (kWouldLoseLast); kDone when neither.
Outcome::Cause StoredValueFault(const std::string& stored);

// The texts of row `row` (reached as MoveToRow does), one per field of `schema`, in `form`.
// Stops at the first engine error; *texts is then left half read.
Outcome ReadRow(CDaoRecordset& set, const Schema& schema, int row, RowTexts* texts,
                Form form = Form::kPlain);

// Writes row `row` (reached as MoveToRow does): every field of `schema` from its plain text,
// its trailing blanks dropped, scrambled where the field is, and commits. Texts that could not come back as written once
// stored (StoredValueFault of a scrambled field) stop it before anything is touched, naming the
// field; an engine error stops it at the field whose value the engine refused, or at none for
// moving and committing. Nothing of a stopped write is written.
Outcome WriteRow(CDaoRecordset& set, const Schema& schema, int row, const RowTexts& texts);

// Appends a row from texts in `form` and commits, stopped as WriteRow is; plain texts are
// checked as WriteRow checks them.
Outcome AddRow(CDaoRecordset& set, const Schema& schema, const RowTexts& texts,
               Form form = Form::kPlain);

// Deletes row `row` (reached as MoveToRow does).
Outcome DeleteRow(CDaoRecordset& set, int row);

// The text of cell (item, column) of a list over the set: column is the field's place in the
// schema. False, and the set left wherever that put it, when there is no such row or the column
// shows no field; a Null or empty value gives empty text; scrambled fields unscrambled. Engine
// errors are thrown.
bool ReadCell(CDaoRecordset& set, const Schema& schema, int item, int column, std::string* text);

// Row `row` (read as ReadRow reads it) in stored form, as the record carries it: each carried
// field's value into its slot. A value that would not fit its slot whole stops it (kTooLong,
// with the slot's limit): cut short, a telephone or a name would read as another subscriber's.
Outcome ReadRecord(CDaoRecordset& set, const Schema& schema, int row, DirectoryRecord* record);
// The stored texts a record carries, one per field (empty where it carries none), for AddRow in
// stored form.
RowTexts FromRecord(const DirectoryRecord& record);

}  // namespace directory

#endif  // TARVIK_DATA_DIRECTORY_ROWS_H_
