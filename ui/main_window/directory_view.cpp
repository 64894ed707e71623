#include "ui/main_window/directory_view.h"

#include <exception>
#include <new>
#include <stdexcept>
#include <string>

#include <windows.h>

#include "data/settings_names.h"
#include "framework/app.h"
#include "framework/exception.h"
#include "framework/syserror.h"
#include "framework/waitcursor.h"
#include "res/resource.h"
#include "ui/dao_report.h"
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

// What the framework's default handler is given for a failure outside the engine whose cause
// has no type of its own.
struct UnknownFailure {};

}  // namespace

DirectoryView::DirectoryView(CWnd& window, const directory::TableInfo& table,
                             const char* notOpenText)
    : m_window(window),
      m_table(table),
      m_notOpenText(notOpenText),
      m_criteria(table.fields.count) {}

bool DirectoryView::IsShown() const { return (m_list.GetStyle() & WS_VISIBLE) != 0; }

void DirectoryView::ChooseFolder() {
  const char* entry = Description().profileEntry;
  m_path =
      directory::ChooseTableFolder(AfxGetModulePath(), Description().file, OpensUnshared, [entry] {
        CWinApp* app = AfxGetApp();
        return app ? app->GetProfileStringOrMachineDefault(kSettingsSection, entry) : std::string();
      });
}

void DirectoryView::SetUpList() {
  SetUpDirectoryList(m_list, m_header, Fields());
  m_list.SetRowFinder([this](int start, const std::string& prefix) {
    int row = -1;
    const directory::Outcome found = m_table.FindRow(start, prefix, &row);
    if (!found.failed()) return row;
    ShowListFailure(found, m_list.m_hWnd);
    return -1;
  });
}

void DirectoryView::OpenBase(tarvik::Env* env) {
  const directory::Outcome opening = m_table.Open(env, m_path);
  switch (opening.cause) {
    case directory::Outcome::kDone:
      break;
    case directory::Outcome::kEngineError:
      ShowEngineError(CWnd::GetSafeOwner(nullptr), opening.error);
      CloseBase();
      return;
    case directory::Outcome::kNoMemory:
      // The run-time may have reset the thread's last error while unwinding (its first throw
      // sets up thread storage), so a failure that names its cause is reported by that cause.
      CloseBase();
      ReportSystemError(ERROR_NOT_ENOUGH_MEMORY, kOpenBaseInfo);
      return;
    default: {
      // Read before anything else can change the thread's last error.
      DWORD code = GetLastError();
      CloseBase();
      ReportSystemError(code, kOpenBaseInfo);
      return;
    }
  }
  int rows = 0;
  if (ShowFailure(m_table.Count(&rows))) return;
  if (rows > 0) ShowCount(rows);
}

void DirectoryView::CloseBase() { m_table.Close(); }

int DirectoryView::RefreshCount() {
  if (!IsBaseOpen()) return 0;
  int rows = 0;
  const directory::Outcome counted = m_table.Count(&rows);
  if (counted.failed()) {
    FailList(counted, nullptr);
    return m_count;
  }
  ShowCount(rows);
  return rows;
}

void DirectoryView::Remember(int count, const directory::SearchTexts& criteria) {
  m_count = count;
  m_criteria = criteria;
}

void DirectoryView::ShowCount(int rows) {
  m_list.SetRowCount(rows);
  RowsGiven();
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
  directory::SearchTexts criteria = m_criteria;
  int rows = 0;
  directory::Outcome searched = m_table.Search(typed, &criteria);
  if (!searched.failed()) searched = m_table.Count(&rows);
  // Shown before the window comes back to rest, so a failed search never leaves it busy.
  const bool engine = searched.cause == directory::Outcome::kEngineError;
  if (ShowFailure(searched, engine ? CWnd::GetSafeOwner(nullptr) : nullptr)) return;
  // Other rows: the list starts over at the first hit, the old row's selection gone with them.
  m_list.StartOver(rows);
  RowsGiven();
  TellCount(rows);
  Remember(rows, criteria);
}

void DirectoryView::SortByColumn(int column) {
  if (IsBaseOpen()) {
    bool sorted = false;
    directory::Outcome sorting;
    {
      CWaitCursor busy;  // a sort of millions of rows takes a moment
      sorting = m_table.SortByColumn(column, &sorted);
    }
    if (ShowFailure(sorting)) return;
    if (sorted) m_header.SetSortColumn(column);
  }
  m_window.Invalidate(TRUE);
}

void DirectoryView::AnswerCell(NMHDR* request) {
  if (IsBaseOpen()) ShowListFailure(AnswerCellRequest(m_table, request));
}

void DirectoryView::ShowListFailure(const directory::Outcome& outcome, HWND owner) {
  if (!outcome.failed() || outcome.cause == directory::Outcome::kNotOpen) return;
  // Not inside the control's question: a box's loop would repaint the list in the middle of its
  // paint, and the control does not expect its count to change while it draws. The other cells
  // of this paint that fail each take the place of the one waiting.
  const unsigned rows = m_rowsGiven;
  m_list.RunLater([this, outcome, owner, rows] {
    // Rows given meanwhile (a search) are not the rows that failed; a box shown meanwhile (the
    // command that met the failure too) may have said it.
    if (rows == m_rowsGiven) FailList(outcome, owner);
  });
}

bool DirectoryView::Stands(const directory::Outcome& outcome) const {
  // The same failure: of the same cause and, from the engine, of the same error code. A table
  // whose file failed gives the same on every call, whatever the text adds of the row.
  return m_standing.failed() && m_standing.cause == outcome.cause &&
         m_standing.errorCode == outcome.errorCode;
}

void DirectoryView::FailList(const directory::Outcome& outcome, HWND owner) {
  const bool shown = Stands(outcome);
  // Before the box: behind it the list repaints, and with no rows it asks for none.
  EmptyList();
  if (!shown) ShowFailure(outcome, owner);
}

void DirectoryView::EmptyList() {
  m_list.StartOver(0);
  m_count = 0;
  if (IsShown()) m_window.SetDlgItemText(IDC_TOTAL, "0");
}

void DirectoryView::NoteShown(const directory::Outcome& outcome) {
  if (outcome.failed() && outcome.cause != directory::Outcome::kNotOpen) m_standing = outcome;
}

void DirectoryView::RowsGiven() {
  m_standing = directory::Outcome();
  ++m_rowsGiven;
}

bool DirectoryView::ShowFailure(const directory::Outcome& outcome, HWND owner) {
  if (!outcome.failed()) return false;
  NoteShown(outcome);
  if (owner == nullptr) owner = m_window.m_hWnd;
  switch (outcome.cause) {
    case directory::Outcome::kNotOpen:
      break;
    case directory::Outcome::kEngineError:
      ShowEngineError(owner, outcome.error);
      break;
    case directory::Outcome::kNoMemory:
      ReportException(std::make_exception_ptr(std::bad_alloc()), owner);
      break;
    default:
      // kOtherFailure, and a refusal that its caller did not say: the framework's box, with
      // what is known of the cause.
      if (outcome.error.empty()) {
        ReportException(std::make_exception_ptr(UnknownFailure()), owner);
      } else {
        ReportException(std::make_exception_ptr(std::runtime_error(outcome.error)), owner);
      }
      break;
  }
  return true;
}
