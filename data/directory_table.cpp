#include "data/directory_table.h"

#include "data/directory_rows.h"
#include "data/result_set.h"
#include "data/settings_names.h"

namespace directory {

// Both require the five; the favourites' notes may be missing.
const TableInfo kCityTable = {"phones.dbf", kPhonesPathEntry, "SELECT * FROM PHONES", kCityFields,
                              kDirectoryFieldCount};
const TableInfo kFavoritesTable = {"users.dbf", kFavoritesPathEntry, "SELECT * FROM USERS",
                                   kFavoritesFields, kDirectoryFieldCount};

std::string ChooseTableFolder(const std::string& modulePath, const char* file,
                              const std::function<bool(const std::string& path)>& opensUnshared,
                              const std::function<std::string()>& profileFolder) {
  std::string folder = modulePath;
  size_t slash = folder.find_last_of('\\');
  folder.erase(slash == std::string::npos ? 0 : slash + 1);
  if (!folder.empty() && opensUnshared(folder + file)) return folder;
  return profileFolder();
}

namespace {

// Runs `step` (which gives nothing) under Guarded, at no row and no field.
template <typename Step>
Outcome Run(Step step) {
  const int noField = -1;
  return Guarded(-1, &noField, [&] {
    step();
    return Outcome();
  });
}

}  // namespace

DirectoryTable::DirectoryTable(const TableInfo& table) : m_table(table) {}

DirectoryTable::~DirectoryTable() { Close(); }

Outcome DirectoryTable::Open(tarvik::Env* env, const std::string& folder) {
  Close();
  const Outcome opening = OpenTable(env, folder, m_table, &m_db, &m_set);
  m_open = !opening.failed();
  return opening;
}

void DirectoryTable::Close() {
  m_open = false;
  m_filter.clear();
  CloseTablePair(m_db, m_set);
}

Outcome DirectoryTable::Count(int* rows) const {
  *rows = 0;
  if (!m_open) return Outcome::Stop(Outcome::kNotOpen);
  return Run([&] { *rows = CountRows(*m_set); });
}

Outcome DirectoryTable::Search(const SearchTexts& typed, SearchTexts* remembered) {
  if (!m_open) return Outcome::Stop(Outcome::kNotOpen);
  const std::string previous = m_set->m_strFilter;
  SearchTexts criteria = *remembered;
  std::string filter;
  Outcome outcome = Run([&] {
    filter = BuildSearchFilter(Fields(), typed, &criteria);
    m_set->m_strFilter = filter;
    // A query that fails leaves the set's rows as they were.
    m_set->Requery();
  });
  if (outcome.failed()) {
    // The rows are the last search's: so are the filter and the texts.
    m_set->m_strFilter = previous;
    return outcome;
  }
  m_filter.swap(filter);
  remembered->swap(criteria);
  return outcome;
}

Outcome DirectoryTable::SortByColumn(int column, bool* sorted) {
  *sorted = false;
  if (!m_open) return Outcome::Stop(Outcome::kNotOpen);
  return Run([&] { *sorted = directory::SortByColumn(*m_set, Fields(), column); });
}

int DirectoryTable::SortedColumn() const {
  return m_open ? directory::SortedColumn(*m_set, Fields()) : -1;
}

Outcome DirectoryTable::FindRow(int start, const std::string& prefix, int* row) {
  *row = -1;
  if (!m_open) return Outcome::Stop(Outcome::kNotOpen);
  return Run([&] { *row = FindRowByPrefix(*m_set, Fields(), start, prefix); });
}

Outcome DirectoryTable::FieldWidth(int field, int* width) {
  *width = 0;
  if (!m_open) return Outcome::Stop(Outcome::kNotOpen);
  return Guarded(-1, &field, [&] {
    CDaoFieldInfo info;
    m_set->GetFieldInfo(Fields()[field].name, info);
    *width = static_cast<int>(info.m_lSize);
    return Outcome();
  });
}

Outcome DirectoryTable::ReadCell(int item, int column, std::string* text, bool* shown) {
  *shown = false;
  text->clear();
  if (!m_open) return Outcome::Stop(Outcome::kNotOpen);
  return Guarded(item, &column, [&] {
    *shown = directory::ReadCell(*m_set, Fields(), item, column, text);
    return Outcome();
  });
}

Outcome DirectoryTable::ReachRow(int row) {
  if (!m_open) return Outcome::Stop(Outcome::kNotOpen);
  const int noField = -1;
  return Guarded(row, &noField, [&] {
    directory::ReachRow(*m_set, row);
    return Outcome();
  });
}

Outcome DirectoryTable::ReadRow(int row, RowTexts* texts, Form form) {
  texts->assign(Fields().count, std::string());
  if (!m_open) return Outcome::Stop(Outcome::kNotOpen);
  const int noField = -1;
  return Guarded(row, &noField, [&] { return directory::ReadRow(*m_set, Fields(), row, texts, form); });
}

Outcome DirectoryTable::ReadRow(int row, const Schema& fields, RowTexts* texts) {
  texts->assign(fields.count, std::string());
  if (!m_open) return Outcome::Stop(Outcome::kNotOpen);
  const int noField = -1;
  return Guarded(row, &noField, [&] { return directory::ReadRow(*m_set, fields, row, texts); });
}

Outcome DirectoryTable::WriteRow(int row, const RowTexts& texts) {
  if (!m_open) return Outcome::Stop(Outcome::kNotOpen);
  const int noField = -1;
  return Guarded(row, &noField, [&] { return directory::WriteRow(*m_set, Fields(), row, texts); });
}

Outcome DirectoryTable::AddRow(const RowTexts& texts) {
  if (!m_open) return Outcome::Stop(Outcome::kNotOpen);
  const int noField = -1;
  return Guarded(-1, &noField, [&] { return directory::AddRow(*m_set, Fields(), texts); });
}

Outcome DirectoryTable::ReadRecord(int row, DirectoryRecord* record) {
  if (!m_open) return Outcome::Stop(Outcome::kNotOpen);
  const int noField = -1;
  return Guarded(row, &noField,
                 [&] { return directory::ReadRecord(*m_set, Fields(), row, record); });
}

Outcome DirectoryTable::AddRecord(const DirectoryRecord& record) {
  if (!m_open) return Outcome::Stop(Outcome::kNotOpen);
  const int noField = -1;
  return Guarded(-1, &noField, [&] {
    return directory::AddRow(*m_set, kCityFields, FromRecord(record), Form::kStored);
  });
}

Outcome DirectoryTable::DeleteRow(int row) {
  if (!m_open) return Outcome::Stop(Outcome::kNotOpen);
  const int noField = -1;
  return Guarded(row, &noField, [&] { return directory::DeleteRow(*m_set, row); });
}

Outcome DirectoryTable::ConvertWholeTable(void (*convert)(std::string&), Form into,
                                          const std::function<void(int rows)>& done) {
  if (!m_open) return Outcome::Stop(Outcome::kNotOpen);
  const Outcome begun = Run([&] { m_db->BeginTrans(); });
  if (begun.failed()) return begun;
  const int noField = -1;
  const Outcome stop = Guarded(-1, &noField, [&] {
    return directory::ConvertWholeTable(*m_set, Fields(), convert, into, done);
  });
  // A commit that fails has rolled back.
  Outcome ended = Run([&] {
    if (stop.failed()) {
      m_db->Rollback();
    } else {
      m_db->CommitTrans();
    }
  });
  if (!ended.failed()) return stop;
  // The rollback failed as well, or the commit did: whatever was written is put back from the
  // journal, at the latest when the table is next opened. The stop keeps its place.
  if (stop.failed()) {
    if (!stop.error.empty()) ended.error = stop.error + "\n" + ended.error;
    ended.row = stop.row;
    ended.field = stop.field;
  }
  return ended;
}

}  // namespace directory
