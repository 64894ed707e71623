#include "ui/main_window/directory_view.h"

#include <string>

#include <windows.h>

#include "data/settings_names.h"
#include "framework/app.h"
#include "framework/exception.h"
#include "framework/syserror.h"
#include "framework/waitcursor.h"
#include "res/resource.h"
#include "ui/main_window/directory_list.h"
#include "ui/main_window/directory_texts.h"

namespace {

constexpr char kOpenBaseInfo[] = "OpenBase";

// Whether the file opens for reading with no sharing: a table another process holds fails here.
bool OpensUnshared(const std::string& path) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

}  // namespace

DirectoryView::DirectoryView(CWnd& window, const directory::TableInfo& table,
                             const char* notOpenText)
    : m_window(window),
      m_table(table),
      m_notOpenText(notOpenText),
      m_criteria(table.fields.count) {}

bool DirectoryView::IsBaseOpen() const { return m_db && m_set && m_set->IsOpen(); }

bool DirectoryView::IsShown() const { return (m_list.GetStyle() & WS_VISIBLE) != 0; }

void DirectoryView::ChooseFolder() {
  const char* entry = m_table.profileEntry;
  m_path = directory::ChooseTableFolder(AfxGetModulePath(), m_table.file, OpensUnshared, [entry] {
    CWinApp* app = AfxGetApp();
    return app ? app->GetProfileString(kSettingsSection, entry, "") : std::string();
  });
}

void DirectoryView::SetUpList() {
  SetUpDirectoryList(m_list, m_header, Fields());
  m_list.SetRowFinder([this](int start, const std::string& prefix) {
    return IsBaseOpen() ? FindRowByPrefix(*m_set, Fields(), start, prefix) : -1;
  });
}

void DirectoryView::OpenBase(tarvik::Env* env) {
  const directory::Outcome opening = directory::OpenTable(env, m_path, m_table, &m_db, &m_set);
  switch (opening.cause) {
    case directory::Outcome::kEngineError:
      CDaoException(opening.errorCode, opening.error).ReportError(MB_OK);
      CloseBase();
      return;
    case directory::Outcome::kNoMemory:
      // The run-time may have reset the thread's last error while unwinding (its first throw
      // sets up thread storage), so a failure that names its cause is reported by that cause.
      CloseBase();
      ReportSystemError(ERROR_NOT_ENOUGH_MEMORY, kOpenBaseInfo);
      return;
    case directory::Outcome::kDone:
      break;
    default: {
      // Read before anything else can change the thread's last error.
      DWORD code = GetLastError();
      CloseBase();
      ReportSystemError(code, kOpenBaseInfo);
      return;
    }
  }
  const int rows = directory::CountRows(*m_set);
  if (rows > 0) ShowCount(rows);
}

void DirectoryView::CloseBase() { directory::CloseTablePair(m_db, m_set); }

int DirectoryView::RefreshCount() {
  if (!IsBaseOpen()) return 0;
  const int rows = directory::CountRows(*m_set);
  ShowCount(rows);
  return rows;
}

void DirectoryView::Remember(int count, const directory::SearchTexts& criteria) {
  m_count = count;
  m_criteria = criteria;
}

void DirectoryView::ShowCount(int rows) {
  m_list.SetRowCount(rows);
  TellCount(rows);
}

void DirectoryView::TellCount(int rows) {
  if (rows == 0) {
    m_window.MessageBox(window_text::kNoRecordsText, window_text::kInfoCaption,
                        MB_OK | MB_ICONERROR);
  }
  m_count = rows;
  if (IsShown()) m_window.SetDlgItemText(IDC_TOTAL, std::to_string(rows));
}

void DirectoryView::Search(const directory::SearchTexts& typed) {
  CDaoRecordset& set = *m_set;
  const std::string previousFilter = set.m_strFilter;
  directory::SearchTexts criteria = m_criteria;
  m_filter.clear();
  bool requeried = false;
  try {
    m_filter = directory::BuildSearchFilter(Fields(), typed, &criteria);
    set.m_strFilter = m_filter;
    set.Requery();
    requeried = true;
    // Other rows: the list starts over at the first hit, the old row's selection gone with them.
    const int rows = directory::CountRows(set);
    m_list.StartOver(rows);
    TellCount(rows);
    Remember(rows, criteria);
  } catch (const CDaoException& e) {
    // The search did not happen: the set, its filter and the remembered texts are the last
    // search's again, so that a later column click sorts those rows and the list counts them.
    m_filter = previousFilter;
    set.m_strFilter = previousFilter;
    if (requeried) RestoreRows();
    // Shown before the window comes back to rest, so a failed search never leaves it busy.
    e.ReportError(MB_OK);
  } catch (...) {
    ReportCurrentException(m_window.m_hWnd);
  }
}

void DirectoryView::RestoreRows() {
  // Should the query fail again, it fails as the search did, whose error is being shown; the
  // list then counts what the set holds, whatever that is.
  try {
    m_set->Requery();
    RefreshCount();
  } catch (const CDaoException&) {
    m_list.SetRowCount(directory::CountRows(*m_set));
  }
}

void DirectoryView::SortByColumn(int column) {
  if (IsBaseOpen()) {
    CWaitCursor busy;  // a sort of millions of rows takes a moment
    if (directory::SortByColumn(*m_set, Fields(), column)) m_header.SetSortColumn(column);
  }
  m_window.Invalidate(TRUE);
}

void DirectoryView::AnswerCell(NMHDR* request) {
  AnswerCellRequest(IsBaseOpen() ? m_set.get() : nullptr, Fields(), request);
}

directory::RowTexts DirectoryView::ReadRow(int row) { return ReadRow(row, Fields()); }

directory::RowTexts DirectoryView::ReadRow(int row, const directory::Schema& fields) {
  directory::RowTexts texts(fields.count);
  if (IsBaseOpen()) directory::ReadRow(*m_set, fields, row, &texts).ThrowIfFailed();
  return texts;
}

directory::Outcome DirectoryView::WriteRow(int row, const directory::RowTexts& texts) {
  if (!IsBaseOpen()) return directory::Outcome();
  return directory::WriteRow(*m_set, Fields(), row, texts);
}

directory::Outcome DirectoryView::AddRow(const directory::RowTexts& texts) {
  if (!IsBaseOpen()) return directory::Outcome();
  return directory::AddRow(*m_set, Fields(), texts);
}

directory::Outcome DirectoryView::ReadRecord(int row, directory::DirectoryRecord* record) {
  if (!IsBaseOpen()) return directory::Outcome();
  return directory::ReadRecord(*m_set, Fields(), row, record);
}

void DirectoryView::AddRecord(const directory::DirectoryRecord& record) {
  if (!IsBaseOpen()) return;
  // The record carries a city row: the city's fields, and nothing of the notes, which a
  // favourites table may lack.
  directory::AddRow(*m_set, directory::kCityFields, directory::FromRecord(record),
                    directory::Form::kStored)
      .ThrowIfFailed();
}

void DirectoryView::DeleteRow(int row) {
  if (IsBaseOpen()) directory::DeleteRow(*m_set, row).ThrowIfFailed();
}
