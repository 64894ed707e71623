// Whole rows of both tables' result sets: reaching row r, and reading or writing its fields as
// plain texts. Text is Windows-1251; telephone and name are stored scrambled.
#ifndef TARVIK_DATA_DIRECTORY_ROWS_H_
#define TARVIK_DATA_DIRECTORY_ROWS_H_

#include <string>

#include "engine/dao.h"

// One row's texts in plain form (telephone and name unscrambled), in field order. `info` is the
// favourites' notes; the city table has none and leaves it alone.
struct RowTexts {
  std::string phone, name, street, house, room, info;
};

// Moves to row `row` of the set's current order: the first row, then `row` rows forward. No
// bound is tested first: a row number with no row behind it (-1 included, or any row of an
// empty set) leaves no current row or throws the engine's no-current-record error, and the
// next read or write of the row throws it.
void MoveToRow(CDaoRecordset& set, int row);

// The field's value as text: empty when it carries none (empty or Null), else the bytes as the
// engine gives them.
std::string FieldText(CDaoRecordset& set, const char* field);

// The texts of row `row` (reached as MoveToRow does): phones, users, street, house, room (and
// info with `withInfo`) in this order, telephone and name unscrambled.
RowTexts ReadRowTexts(CDaoRecordset& set, int row, bool withInfo);

// Edits row `row` (reached as MoveToRow does), sets its fields as SetRowFields does and commits.
void WriteRowTexts(CDaoRecordset& set, int row, const RowTexts& texts, bool withInfo);

// Sets the fields of the pending Edit or AddNew from plain texts, in field order (info last,
// with `withInfo`), telephone and name scrambled, the rest as they are.
void SetRowFields(CDaoRecordset& set, const RowTexts& texts, bool withInfo);

#endif  // TARVIK_DATA_DIRECTORY_ROWS_H_
