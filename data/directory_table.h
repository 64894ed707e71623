// An open directory table, window-free: where a table is opened from, and DirectoryTable, which
// owns the engine's objects of one open table (its database and result set), the filter of its
// last search, its sort and its transactions. Every operation answers with one Outcome and
// throws nothing; nothing here shows anything, the window tells the user. Text is Windows-1251;
// the scrambled fields (telephone, name) are stored scrambled and handed out plain.
#ifndef TARVIK_DATA_DIRECTORY_TABLE_H_
#define TARVIK_DATA_DIRECTORY_TABLE_H_

#include <functional>
#include <memory>
#include <string>

#include "data/directory_fields.h"
#include "data/outcome.h"
#include "data/search_filter.h"

class CDaoDatabase;
class CDaoRecordset;

namespace tarvik {
class Env;
}

namespace directory {

// One of the two tables: its file, the profile value naming its folder when it is not beside the
// program, the query its result set is opened with, its fields, and how many of them (the first
// ones) an open requires. The five are required of both; the favourites' notes are not: a
// favourites table without them opens and is shown, searched, copied into and deleted from, and
// only what reads or writes the notes (the favourites' new-row and edit commands) meets the
// engine's error for the field.
struct TableInfo {
  const char* file;
  const char* profileEntry;
  const char* query;
  Schema fields;
  int requiredFields;
};
extern const TableInfo kCityTable;
extern const TableInfo kFavoritesTable;

// The folder rule. The table is opened from the program's folder (the module path up to and
// with its last backslash) when `opensUnshared` says its file there opens with no sharing;
// otherwise from the folder `profileFolder` gives (asked only then; empty when none is kept).
std::string ChooseTableFolder(const std::string& modulePath, const char* file,
                              const std::function<bool(const std::string& path)>& opensUnshared,
                              const std::function<std::string()>& profileFolder);

// One table, open or not. While it is not open every operation gives kNotOpen and touches
// nothing. No row is ever copied: row n is the result set's row n in its current order, reached
// from its first row, n rows forward, no bound tested first (a row that is not there stops the
// operation with the engine's no-current-record error).
class DirectoryTable {
 public:
  explicit DirectoryTable(const TableInfo& table);
  ~DirectoryTable();
  DirectoryTable(const DirectoryTable&) = delete;
  DirectoryTable& operator=(const DirectoryTable&) = delete;

  const TableInfo& Description() const { return m_table; }
  const Schema& Fields() const { return m_table.fields; }
  bool IsOpen() const { return m_open; }

  // Opens folder `folder` (FoxPro 2.6, exclusive) through `env` (null: the platform's files), a
  // dynaset over the table's query, and checks that the table has the fields an open requires:
  // a missing one is the engine's error for it (3265, naming the field), so such a table is
  // refused once, here, rather than at every cell. A table open before is closed first. On
  // failure (kEngineError, kNoMemory, kOtherFailure) the table is not open, and what the open
  // made is kept until Close, so that the caller can read the system's last error first.
  Outcome Open(tarvik::Env* env, const std::string& folder);
  // Closes the database (which closes the result set) and frees both, result set first.
  void Close();

  // The rows of the result set: the engine's count, exact, the set left where it is.
  Outcome Count(int* rows) const;

  // The filter of the last search that ran: empty (every row) before any.
  const std::string& Filter() const { return m_filter; }
  // A search over the texts typed into the search fields (BuildSearchFilter, each text already
  // cut to kSearchTextLimit): the filter set and the query run again under the sort in force.
  // *remembered gets the search's texts as BuildSearchFilter remembers them. When it fails the
  // table is as the last search left it: its rows, its filter and *remembered.
  Outcome Search(const SearchTexts& typed, SearchTexts* remembered);

  // A click on list column `column` (a field's place in the schema): sorted ascending by that
  // field and the query run again, the filter kept; the sort stays for later searches. *sorted
  // says whether it was: a column that shows no field (the notes, or none) changes nothing.
  Outcome SortByColumn(int column, bool* sorted);
  // The column whose field the rows are sorted by, or -1.
  int SortedColumn() const;
  // The type-ahead answer (see FindRowByPrefix in result_set.h) into *row: -1 when no row
  // begins so or the rows are sorted by no column.
  Outcome FindRow(int start, const std::string& prefix, int* row);

  // The most bytes field `field` takes in the open table, into *width.
  Outcome FieldWidth(int field, int* width);

  // The text of list cell (item, column), plain, into *text, and into *shown whether there is
  // one: none past the rows or in a column that shows no field (*text then empty).
  Outcome ReadCell(int item, int column, std::string* text, bool* shown);
  // Reaches row `row`: for a command that must not begin on a row that is not there.
  Outcome ReachRow(int row);
  // Row `row`'s texts, one per field, in `form`; left half read when it stops.
  Outcome ReadRow(int row, RowTexts* texts, Form form = Form::kPlain);
  // The plain texts of the fields of `fields` only (the first fields of the table's schema): no
  // other field is asked of the table.
  Outcome ReadRow(int row, const Schema& fields, RowTexts* texts);
  // Writes row `row` from plain texts (their trailing blanks dropped, telephone and name
  // scrambled, nothing upper-cased) and commits. Texts that could not come back as written once
  // stored stop it before anything is touched (kWouldCut, kWouldLoseLast), naming the field; an
  // engine error stops it at the field whose value the engine refused, or at none for moving
  // and committing. Nothing of a stopped write is written; the set keeps its rows and order.
  Outcome WriteRow(int row, const RowTexts& texts);
  // Appends a row from plain texts and commits, checked and stopped as WriteRow is. It joins the
  // end of the rows until the next search or sort.
  Outcome AddRow(const RowTexts& texts);
  // Row `row` in stored form, as the record carries it: a value too long for its slot stops it
  // (kTooLong, with the slot's limit), since cut short it would name another subscriber.
  Outcome ReadRecord(int row, DirectoryRecord* record);
  // Appends the record's values as they are, and commits: the city's fields, nothing of the
  // notes (a favourites table may lack them).
  Outcome AddRecord(const DirectoryRecord& record);
  // Deletes row `row`; it leaves the rows.
  Outcome DeleteRow(int row);

  // The whole-table conversion: every scrambled field (telephone, name) of every row the set
  // holds now, in its order, turned by `convert` into form `into`, all in one transaction:
  // every row is converted and committed together, or, when any row stops it (see
  // ConvertWholeTable in result_set.h) or the commit fails, the table is rolled back and none
  // is. A rollback that fails too is added to the stop's text. `done`, when given, is told the
  // rows converted so far after each row.
  Outcome ConvertWholeTable(void (*convert)(std::string&), Form into,
                            const std::function<void(int rows)>& done = nullptr);

  // The engine's objects, for tests and benchmarks that look behind the table: null while no
  // open has made them.
  CDaoDatabase* Database() const { return m_db.get(); }
  CDaoRecordset* ResultSet() const { return m_set.get(); }

 private:
  const TableInfo& m_table;
  std::unique_ptr<CDaoDatabase> m_db;
  std::unique_ptr<CDaoRecordset> m_set;
  bool m_open = false;
  std::string m_filter;
};

}  // namespace directory

#endif  // TARVIK_DATA_DIRECTORY_TABLE_H_
