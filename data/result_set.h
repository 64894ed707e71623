// The steps of an open table over its engine objects: opening and closing a database with its
// result set, counting the rows, sorting by a list column, the type-ahead search of a sorted
// column, and the whole-table conversion of telephone and name. DirectoryTable is built on
// them; nothing outside data/ calls them. Text is Windows-1251.
#ifndef TARVIK_DATA_RESULT_SET_H_
#define TARVIK_DATA_RESULT_SET_H_

#include <functional>
#include <memory>
#include <string>

#include "data/directory_rows.h"
#include "data/directory_table.h"
#include "engine/dao.h"

namespace tarvik {
class Env;
}

namespace directory {

// Opens folder `folder` (FoxPro 2.6, exclusive) through `env` (null: the platform's files) into
// *db and a dynaset over the table's query into *set, and checks that the table has the fields
// an open requires. A missing field is the engine's error for it (3265, naming the field), so such
// a table is refused once, at the open, rather than at every cell. Whatever was in *db and *set
// is freed first. On success both are set; on any failure (kEngineError, kNoMemory,
// kOtherFailure) they are left as far as they came, for the caller to free with CloseTablePair
// once it has read the system's last error (kOtherFailure) and told the user.
Outcome OpenTable(tarvik::Env* env, const std::string& folder, const TableInfo& table,
                  std::unique_ptr<CDaoDatabase>* db, std::unique_ptr<CDaoRecordset>* set);

// Closes a table's database (when open), then its result set (when still open), and frees both,
// result set first; both pointers are empty afterwards. Either may be empty already.
void CloseTablePair(std::unique_ptr<CDaoDatabase>& db, std::unique_ptr<CDaoRecordset>& set);

// The rows of the set: the engine's record count, which is exact (no walk, the set stays where
// it is). Engine errors are thrown.
int CountRows(CDaoRecordset& set);

// A click on list column `column` (a field's place in `schema`): sorts the set ascending by that
// field and runs the query again (the filter stays in force; the sort stays for later searches).
// Columns that show no field (the notes, or none) change nothing and give false. Engine errors
// are thrown.
bool SortByColumn(CDaoRecordset& set, const Schema& schema, int column);

// The column whose field the set is sorted by (its sort is the one SortByColumn gives that
// column), or -1.
int SortedColumn(const CDaoRecordset& set, const Schema& schema);

// The whole-table conversion: the rows the set holds now, in its order, each edited and
// committed on its own, every scrambled field of `schema` (telephone, name) that has a value
// turned by `convert`. The walk goes by row number, reaching each row afresh, so whatever moves
// the set between two rows (a list reading cells while `done` lets paints through) changes
// nothing of it: every row is converted exactly once. `into` is the form `convert` turns values
// into. Blanks at the end of the plain side of a value are the field's padding and are dropped.
// A value the conversion would cut short (a zero byte: kWouldCut), or whose scrambled side would
// end in a blank, which stands for a letter the table drops (kWouldLoseLast), stops it at that
// row, before the row is touched; a
// failing engine step stops it at its row (kEngineError), nothing of that row written. Rows
// committed before a stop keep their new form, unless the caller wraps the call in a
// transaction (DirectoryTable::ConvertWholeTable does). `done`, when given, is told the number of rows converted so far after each row.
Outcome ConvertWholeTable(CDaoRecordset& set, const Schema& schema, void (*convert)(std::string&),
                          Form into, const std::function<void(int rows)>& done = nullptr);

// The type-ahead answer over the set's sorted column: the first row at or after `start` (going
// round past the last row to the first) whose shown text in that column begins with `prefix`,
// capitals and small letters alike; -1 when no row does or the set is sorted by no column. The
// rows are found by halving, so it relies on the set's order: rows added or edited since the
// sort may be missed. Leaves the set on some row; engine errors are thrown.
int FindRowByPrefix(CDaoRecordset& set, const Schema& schema, int start,
                    const std::string& prefix);

}  // namespace directory

#endif  // TARVIK_DATA_RESULT_SET_H_
