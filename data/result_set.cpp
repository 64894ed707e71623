#include "data/result_set.h"

#include <new>
#include <vector>

#include "data/record/record.h"
#include "data/search_filter.h"

namespace directory {

namespace {

constexpr char kFoxPro[] = "FoxPro 2.6;";

}  // namespace

Outcome OpenTable(tarvik::Env* env, const std::string& folder, const TableInfo& table,
                  std::unique_ptr<CDaoDatabase>* db, std::unique_ptr<CDaoRecordset>* set) {
  set->reset();
  db->reset();
  Outcome opening;
  try {
    *db = env ? std::make_unique<CDaoDatabase>(env) : std::make_unique<CDaoDatabase>();
    (*db)->Open(folder.c_str(), true, false, kFoxPro);
    *set = std::make_unique<CDaoRecordset>(db->get());
    (*set)->Open(dbOpenDynaset, table.query, 0);
    for (int field = 0; field < table.requiredFields; ++field) {
      CDaoFieldInfo info;
      (*set)->GetFieldInfo(table.fields[field].name, info);
    }
  } catch (const CDaoException& e) {
    opening = Outcome::EngineError(e);
  } catch (const std::bad_alloc&) {
    opening.cause = Outcome::kNoMemory;
  } catch (...) {
    // Nothing more runs here: the caller reads the system's last error first.
    opening.cause = Outcome::kOtherFailure;
  }
  return opening;
}

void CloseTablePair(std::unique_ptr<CDaoDatabase>& db, std::unique_ptr<CDaoRecordset>& set) {
  if (db && db->IsOpen()) db->Close();
  if (set && set->IsOpen()) set->Close();
  set.reset();
  db.reset();
}

int CountRows(CDaoRecordset& set) { return static_cast<int>(set.GetRecordCount()); }

namespace {

// A column's sort key: its field's name in brackets.
std::string SortKey(const Field& field) { return std::string("[") + field.name + "]"; }

}  // namespace

bool SortByColumn(CDaoRecordset& set, const Schema& schema, int column) {
  if (column < 0 || column >= schema.count || !schema[column].listed) return false;
  set.m_strSort = SortKey(schema[column]);
  set.Requery();
  return true;
}

int SortedColumn(const CDaoRecordset& set, const Schema& schema) {
  for (int column = 0; column < schema.count; ++column) {
    if (schema[column].listed && set.m_strSort == SortKey(schema[column])) return column;
  }
  return -1;
}

Outcome ConvertWholeTable(CDaoRecordset& set, const Schema& schema, void (*convert)(std::string&),
                          Form into, const std::function<void(int rows)>& done) {
  std::vector<int> converted;
  for (int field = 0; field < schema.count; ++field) {
    if (schema[field].scrambled) converted.push_back(field);
  }
  Outcome stop;
  int row = 0;
  int field = -1;
  try {
    // By row number: each row is reached afresh, so that whatever moves the set between two
    // rows (the list reading the cells it paints while `done` lets paints through) cannot make
    // the walk skip a row or take one twice.
    const int rows = CountRows(set);
    std::vector<std::string> values(converted.size());
    std::vector<bool> present(converted.size());
    for (row = 0; row < rows; ++row) {
      MoveToRow(set, row);
      for (size_t i = 0; i < converted.size(); ++i) {
        field = converted[i];
        values[i] = FieldText(set, schema[field].name);
        present[i] = !values[i].empty();
        // Blanks at the end of a plain text are the field's padding, not its value: they go,
        // whichever side of the conversion the plain text is on. A blank at the end of a
        // scrambled text stands for a letter, which the table would drop: that stops the
        // conversion, as a zero byte that would cut the value short does.
        if (into == Form::kStored) DropTrailingBlanks(values[i]);
        convert(values[i]);
        if (into == Form::kPlain) DropTrailingBlanks(values[i]);
        stop.cause = StoredValueFault(values[i]);
        if (stop.failed()) {
          stop.row = row;
          stop.field = field;
          return stop;
        }
      }
      field = -1;
      set.Edit();
      for (size_t i = 0; i < converted.size(); ++i) {
        if (present[i]) {
          field = converted[i];
          set.SetFieldValue(schema[field].name, values[i].c_str());
        }
      }
      field = -1;
      set.Update();
      if (done) done(row + 1);
    }
  } catch (const CDaoException& e) {
    stop = Outcome::EngineError(e, row, field);
  } catch (const std::bad_alloc&) {
    stop = Outcome::Stop(Outcome::kNoMemory, row, field);
  }
  return stop;
}

namespace {

// The spellings of a typed prefix worth looking for: as typed, in capitals, in small letters and
// with a capital first.
std::vector<std::string> Spellings(const std::string& prefix) {
  std::string capitals = prefix, smalls = prefix, title = prefix;
  for (size_t i = 0; i < prefix.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(prefix[i]);
    capitals[i] = static_cast<char>(CapitalLetter(c));
    smalls[i] = static_cast<char>(SmallLetter(c));
    title[i] = static_cast<char>(i == 0 ? CapitalLetter(c) : SmallLetter(c));
  }
  std::vector<std::string> spellings;
  for (const std::string& s : {prefix, capitals, smalls, title}) {
    bool seen = false;
    for (const std::string& t : spellings) seen = seen || t == s;
    if (!seen) spellings.push_back(s);
  }
  return spellings;
}

// The first row in [0, rows) for which `after` is false, `after` being true on a leading run.
template <typename Pred>
int FirstNot(int rows, Pred after) {
  int lo = 0, hi = rows;
  while (lo < hi) {
    int mid = lo + (hi - lo) / 2;
    if (after(mid)) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return lo;
}

}  // namespace

int FindRowByPrefix(CDaoRecordset& set, const Schema& schema, int start,
                    const std::string& prefix) {
  const int column = SortedColumn(set, schema);
  const int rows = CountRows(set);
  if (column < 0 || rows <= 0 || prefix.empty()) return -1;
  if (start < 0 || start >= rows) start = 0;
  const Field& field = schema[column];
  // The set is in the order of the stored bytes: a scrambled field is looked for scrambled.
  auto stored = [&](int row) {
    MoveToRow(set, row);
    return FieldText(set, field.name);
  };
  int next = -1, first = -1;
  for (std::string wanted : Spellings(prefix)) {
    if (field.scrambled) ScrambleField(wanted);
    // The rows beginning with `wanted` follow straight on the rows below it.
    const int from = FirstNot(rows, [&](int row) { return stored(row) < wanted; });
    const int to = FirstNot(rows, [&](int row) {
      std::string value = stored(row);
      return value < wanted || value.compare(0, wanted.size(), wanted) == 0;
    });
    if (from >= to) continue;
    if (first < 0 || from < first) first = from;
    if (start < to) {
      int candidate = start > from ? start : from;
      if (next < 0 || candidate < next) next = candidate;
    }
  }
  return next >= 0 ? next : first;
}

}  // namespace directory
