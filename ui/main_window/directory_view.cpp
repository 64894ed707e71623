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
    : m_window(window), m_table(table), m_notOpenText(notOpenText) {}

bool DirectoryView::IsOpen() const { return m_db && m_set && m_set->IsOpen(); }

bool DirectoryView::IsShown() const { return (m_list.GetStyle() & WS_VISIBLE) != 0; }

void DirectoryView::ChooseFolder() {
  const char* entry = m_table.profileEntry;
  m_path = directory::ChooseTableFolder(AfxGetModulePath(), m_table.file, OpensUnshared, [entry] {
    CWinApp* app = AfxGetApp();
    return app ? app->GetProfileString(kSettingsSection, entry, "") : std::string();
  });
}

void DirectoryView::SetUpList() {
  SetUpDirectoryList(m_list, m_header, m_table.fieldCount > kDirectoryFieldCount);
  m_list.SetRowFinder([this](int start, const std::string& prefix) {
    return IsOpen() ? FindRowByPrefix(*m_set, start, prefix) : -1;
  });
}

void DirectoryView::Open(tarvik::Env* env) {
  directory::TableOpening opening =
      directory::OpenTable(env, m_path, m_table.query, &m_db, &m_set, m_table.requiredFields);
  switch (opening.outcome) {
    case directory::TableOpening::kOpened:
      if (opening.rows > 0) ShowCount(opening.rows);
      return;
    case directory::TableOpening::kEngineError:
      CDaoException(opening.errorCode, opening.error).ReportError(MB_OK);
      Close();
      return;
    case directory::TableOpening::kNoMemory:
      // The run-time may have reset the thread's last error while unwinding (its first throw
      // sets up thread storage), so a failure that names its cause is reported by that cause.
      Close();
      ReportSystemError(ERROR_NOT_ENOUGH_MEMORY, kOpenBaseInfo);
      return;
    case directory::TableOpening::kOtherFailure: {
      // Read before anything else can change the thread's last error.
      DWORD code = GetLastError();
      Close();
      ReportSystemError(code, kOpenBaseInfo);
      return;
    }
  }
}

void DirectoryView::Close() { directory::CloseTablePair(m_db, m_set); }

int DirectoryView::RefreshCount() {
  if (!IsOpen()) return 0;
  const int rows = directory::CountRows(*m_set);
  ShowCount(rows);
  return rows;
}

void DirectoryView::Remember(int count, const SearchTexts& criteria) {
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

void DirectoryView::Search(const SearchTexts& typed) {
  CDaoRecordset& set = *m_set;
  const std::string previousFilter = set.m_strFilter;
  SearchTexts criteria = m_criteria;
  m_filter.clear();
  bool requeried = false;
  try {
    m_filter = BuildSearchFilter(typed, &criteria);
    set.m_strFilter = m_filter;
    set.Requery();
    requeried = true;
    // Other rows: the list starts over at the first hit, the old row's selection gone with them.
    const int rows = directory::CountRows(set);
    m_list.StartOver(rows);
    m_criteria = criteria;
    TellCount(rows);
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
    m_list.SetRowCount(static_cast<int>(m_set->GetRecordCount()));
  }
}

void DirectoryView::SortByColumn(int column) {
  if (IsOpen()) {
    CWaitCursor busy;  // a sort of millions of rows takes a moment
    if (directory::SortByColumn(*m_set, column)) m_header.SetSortColumn(column);
  }
  m_window.Invalidate(TRUE);
}

void DirectoryView::AnswerCell(NMHDR* request) {
  AnswerCellRequest(IsOpen() ? m_set.get() : nullptr, request);
}

RowTexts DirectoryView::ReadRow(int row) {
  RowTexts texts;
  if (!IsOpen()) return texts;
  RowStop stop = ReadRowTexts(*m_set, row, m_table.fieldCount > kDirectoryFieldCount, &texts);
  if (stop.stopped()) stop.Rethrow();
  return texts;
}

RowStop DirectoryView::WriteRow(int row, const RowTexts& texts) {
  if (!IsOpen()) return RowStop();
  return TryWriteRowTexts(*m_set, row, texts, m_table.fieldCount > kDirectoryFieldCount);
}

RowStop DirectoryView::AddRow(const RowTexts& texts) {
  if (!IsOpen()) return RowStop();
  return TryAddRow(*m_set, texts);
}

RowStop DirectoryView::ReadRecord(int row, DirectoryRecord* record) {
  if (!IsOpen()) return RowStop();
  return ::ReadRecord(*m_set, row, record);
}

void DirectoryView::AddRecord(const DirectoryRecord& record) {
  if (IsOpen()) ::AddRecord(*m_set, record);
}

void DirectoryView::DeleteRow(int row) {
  if (IsOpen()) ::DeleteRow(*m_set, row);
}
