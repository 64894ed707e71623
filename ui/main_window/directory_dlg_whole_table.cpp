// The whole-table commands: telephone and name of every row of a table turned between their
// stored and plain forms in one transaction (DirectoryTable::ConvertWholeTable); here the busy
// look while it runs, and the box that says how it ended.
#include "ui/main_window/directory_dlg.h"

#include <cstdio>
#include <string>

#include "data/record/record.h"
#include "framework/waitcursor.h"
#include "ui/main_window/directory_texts.h"

namespace {

// How often the title and the window are brought up to date, in rows and in milliseconds.
constexpr int kRowsBetweenLooks = 2048;
constexpr DWORD kPaintEvery = 100;

// The share done in the title, and the paints the window waits for, while the rows are turned.
class ConversionLook {
 public:
  ConversionLook(CWnd& window, HWND animation, int rows)
      : m_window(window), m_animation(animation), m_rows(rows) {
    Show(0);
  }

  void Done(int rows) {
    if (rows - m_lastRows < kRowsBetweenLooks && rows != m_rows) return;
    m_lastRows = rows;
    Show(rows);
  }

 private:
  void Show(int rows) {
    int percent = m_rows > 0 ? static_cast<int>(static_cast<long long>(rows) * 100 / m_rows) : 0;
    if (percent != m_percent) {
      m_percent = percent;
      char title[64];
      std::snprintf(title, sizeof(title), window_text::kTitleConvertingFormat, percent);
      m_window.SetWindowText(title);
    }
    DWORD now = GetTickCount();
    if (now - m_lastPaint < kPaintEvery && rows != 0) return;
    m_lastPaint = now;
    // Only paints and the animation's clock: what the user clicks waits for the end.
    MSG msg;
    while (PeekMessageA(&msg, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE)) DispatchMessageA(&msg);
    while (PeekMessageA(&msg, m_animation, WM_TIMER, WM_TIMER, PM_REMOVE)) DispatchMessageA(&msg);
  }

  CWnd& m_window;
  HWND m_animation;
  int m_rows;
  int m_lastRows = 0;
  int m_percent = -1;
  DWORD m_lastPaint = 0;
};

// The message of a command that was undone.
std::string UndoneText(const directory::Outcome& stop) {
  const char* label = stop.field >= 0 ? directory::kDirectoryFields[stop.field].label : "";
  char text[1024];
  switch (stop.cause) {
    case directory::Outcome::kWouldCut:
      std::snprintf(text, sizeof(text), window_text::kConvertCutFormat, stop.row + 1, label);
      break;
    case directory::Outcome::kWouldLoseLast:
      std::snprintf(text, sizeof(text), window_text::kConvertLoseLastFormat, stop.row + 1, label,
                    static_cast<char>(0x20 + SCRAMBLE_SHIFT));
      break;
    default:
      if (stop.row >= 0 && stop.field >= 0) {
        std::snprintf(text, sizeof(text), window_text::kConvertFieldFailedFormat, stop.row + 1, label,
                      stop.error.c_str());
      } else if (stop.row >= 0) {
        std::snprintf(text, sizeof(text), window_text::kConvertRowFailedFormat, stop.row + 1,
                      stop.error.c_str());
      } else {
        std::snprintf(text, sizeof(text), window_text::kConvertFailedFormat, stop.error.c_str());
      }
      break;
  }
  return text;
}

}  // namespace

LRESULT CDirectoryDlg::OnDecryptPhones(WPARAM, LPARAM) {
  return ConvertWholeTable(m_city, UnscrambleField, directory::Form::kPlain);
}

LRESULT CDirectoryDlg::OnEncryptPhones(WPARAM, LPARAM) {
  return ConvertWholeTable(m_city, ScrambleField, directory::Form::kStored);
}

LRESULT CDirectoryDlg::OnDecryptFavorites(WPARAM, LPARAM) {
  return ConvertWholeTable(m_favorites, UnscrambleField, directory::Form::kPlain);
}

LRESULT CDirectoryDlg::OnEncryptFavorites(WPARAM, LPARAM) {
  return ConvertWholeTable(m_favorites, ScrambleField, directory::Form::kStored);
}

LRESULT CDirectoryDlg::ConvertWholeTable(DirectoryView& view, void (*convert)(std::string&),
                                        directory::Form into) {
  if (!view.IsBaseOpen()) return 0;
  directory::DirectoryTable& table = view.Table();
  int rows = 0;
  directory::Outcome stop;
  {
    CWaitCursor busy;
    PlayBusyClip();
    stop = table.Count(&rows);
    if (!stop.failed()) {
      ConversionLook look(*this, m_animate.m_hWnd, rows);
      stop = table.ConvertWholeTable(convert, into, [&look](int done) { look.Done(done); });
    }
    m_animate.Stop();
    SetWindowText(window_text::kTitleDirectory);
  }
  Invalidate(TRUE);
  switch (stop.cause) {
    case directory::Outcome::kDone: {
      char text[256];
      std::snprintf(text, sizeof(text), window_text::kConvertDoneFormat, rows);
      MessageBox(text, window_text::kInfoCaption, MB_OK | MB_ICONINFORMATION);
      break;
    }
    case directory::Outcome::kNoMemory:
    case directory::Outcome::kOtherFailure:
      view.ShowFailure(stop);
      break;
    default:
      // The list's repaints behind the box meet the same failure: this box says it.
      view.NoteShown(stop);
      MessageBox(UndoneText(stop).c_str(), window_text::kInfoCaption, MB_OK | MB_ICONEXCLAMATION);
      break;
  }
  return 0;
}
