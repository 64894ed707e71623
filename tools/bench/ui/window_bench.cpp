// Benchmark of the main window through the real window (template 102) over a generated city
// table, every figure the time from the input to the painted window:
// - Enter in a search field to the first painted page of hits, side by side with the same search
//   made straight on the engine: its re-run alone (the part of the window's time that is the
//   engine's; the rest is the window's own), and the least a window needs (re-run, count, one
//   page of cells); after each search the first hit must be selected and focused. Each search
//   is then taken apart: the window's steps made one by one from here, in their order, each
//   timed alone, down to the paint that follows them. While the
//   largest search runs, a second thread takes pictures of the animation control and counts
//   the frames it saw;
// - a click on a column header to the painted sorted page;
// - each key of the list (Home, End, PageUp, PageDown, Up, Down, a typed digit) to the painted
//   page, with the row it landed on checked where a user knows it beforehand;
// - a whole-table command (the telephones and names turned to plain form and back) to the box
//   that closes it.
//
//   window_bench <folder holding phones.dbf> [repeats] [--no-whole-table]
//
// The folder is handed to the window as the PhonesPath profile value, so no phones.dbf may lie
// beside this program. The whole-table commands rewrite the table and leave it as it was.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <windows.h>
#include <commctrl.h>

#include "engine/dao.h"
#include "ui/main_window/directory_dlg.h"
#include "data/record/record.h"
#include "data/search_filter.h"
#include "data/settings_names.h"
#include "framework/app.h"
#include "framework/dialog_script.h"
#include "framework/msgbox.h"
#include "res/resource.h"
#include "tests/framework/win_test_util.h"
#include "ui/main_window/directory_texts.h"

namespace {

class CBenchApp : public CWinApp {
 public:
  CBenchApp() { SetRegistryKey("MIRAD LTD"); }
};
CBenchApp theApp;

double Now() {
  static LARGE_INTEGER frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return static_cast<double>(t.QuadPart) / static_cast<double>(frequency.QuadPart);
}

std::string Utf8To1251(const char* utf8) {
  wchar_t wide[256];
  MultiByteToWideChar(CP_UTF8, 0, utf8, -1, wide, 256);
  char narrow[256];
  WideCharToMultiByte(1251, 0, wide, -1, narrow, 256, nullptr, nullptr);
  return narrow;
}

struct Search {
  const char* what;
  directory::SearchTexts typed;
};

// Handles every waiting message; returns when nothing is left to do, paints included.
void PumpUntilIdle(HWND dialog) {
  for (;;) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (!IsDialogMessageA(dialog, &msg)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
      }
    }
    if (GetQueueStatus(QS_ALLINPUT) == 0) return;
  }
}

// The animation control's pixels on the screen.
std::string Picture(HWND control) {
  RECT rect;
  GetWindowRect(control, &rect);
  int w = rect.right - rect.left, h = rect.bottom - rect.top;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info = {};
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), w, h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, w, h, screen, rect.left, rect.top, SRCCOPY);
  GdiFlush();
  std::string pixels(static_cast<const char*>(bits), static_cast<size_t>(w) * h * 4);
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return pixels;
}

// Enter in the telephone field until the list has painted its first page; seconds.
double TimeWindowSearch(CDirectoryDlg& dlg, const directory::SearchTexts& typed) {
  for (int i = 0; i < directory::kCityFields.count; ++i) {
    SetDlgItemTextA(dlg.m_hWnd, directory::kCityFields[i].control, typed[i].c_str());
  }
  HWND phone = GetDlgItem(dlg.m_hWnd, IDC_PHONE);
  SetFocus(phone);
  PumpUntilIdle(dlg.m_hWnd);
  double start = Now();
  PostMessageA(phone, WM_KEYDOWN, VK_RETURN, 0x001C0001);
  PostMessageA(phone, WM_KEYUP, VK_RETURN, 0xC01C0001);
  PumpUntilIdle(dlg.m_hWnd);
  return Now() - start;
}

// The result set the city view shows.
CDaoRecordset& CitySet(CDirectoryDlg& dlg) { return *dlg.ViewOf(kCityView).Table().ResultSet(); }

// The steps of a search, each timed alone, made one after the other from outside on the real
// window as its search makes them, in the same order; the last is the paint that follows.
const char* const kStepNames[] = {"button", "clip",  "title", "query", "count",
                                  "items",  "total", "enable", "title", "stop",
                                  "focus",  "invalidate", "paint"};
constexpr int kSteps = sizeof(kStepNames) / sizeof(kStepNames[0]);

void TimeSteps(CDirectoryDlg& dlg, const directory::SearchTexts& typed, double* seconds) {
  HWND window = dlg.m_hWnd;
  HWND button = GetDlgItem(window, IDC_SEARCH);
  HWND animation = GetDlgItem(window, IDC_ANIMATE);
  HWND phone = GetDlgItem(window, IDC_PHONE);
  CDaoRecordset& set = CitySet(dlg);
  CDirectoryListCtrl& list = dlg.ViewOf(kCityView).List();
  for (int i = 0; i < directory::kCityFields.count; ++i) {
    SetDlgItemTextA(window, directory::kCityFields[i].control, typed[i].c_str());
  }
  if (dlg.ViewOf(kCityView).Count() > 5) list.SelectRow(5);
  SetFocus(phone);
  PumpUntilIdle(window);
  long rows = 0;
  int step = 0;
  auto timed = [&](auto&& work) {
    double start = Now();
    work();
    seconds[step++] = Now() - start;
  };
  timed([&] { EnableWindow(button, FALSE); });
  timed([&] { SendMessageA(animation, ACM_PLAY, static_cast<WPARAM>(-1), MAKELPARAM(0, 0xFFFF)); });
  timed([&] { SetWindowTextA(window, window_text::kTitleSearching); });
  timed([&] {
    directory::SearchTexts remembered;
    set.m_strFilter = directory::BuildSearchFilter(directory::kCityFields, typed, &remembered);
    set.Requery();
  });
  timed([&] { rows = set.GetRecordCount(); });
  timed([&] { list.StartOver(static_cast<int>(rows)); });
  timed([&] { SetDlgItemTextA(window, IDC_TOTAL, std::to_string(rows).c_str()); });
  timed([&] { EnableWindow(button, TRUE); });
  timed([&] { SetWindowTextA(window, window_text::kTitleDirectory); });
  timed([&] { SendMessageA(animation, ACM_STOP, 0, 0); });
  timed([&] { SetFocus(phone); });
  timed([&] { InvalidateRect(window, nullptr, TRUE); });
  timed([&] { PumpUntilIdle(window); });
}

// The engine's part of a search: the filter and the re-run; seconds.
double TimeRequery(CDaoRecordset& set, const directory::SearchTexts& typed) {
  double start = Now();
  directory::SearchTexts remembered;
  set.m_strFilter = directory::BuildSearchFilter(directory::kCityFields, typed, &remembered);
  set.Requery();
  return Now() - start;
}

// The least a window showing the hits does on the engine: filter, re-run, count, one page of
// five cells; seconds.
double TimeEngineSearch(CDaoRecordset& set, const directory::SearchTexts& typed, int page,
                        long* rows) {
  double start = Now();
  directory::SearchTexts remembered;
  set.m_strFilter = directory::BuildSearchFilter(directory::kCityFields, typed, &remembered);
  set.Requery();
  const long count = set.GetRecordCount();
  const char* fields[] = {"phones", "users", "street", "house", "room"};
  for (int item = 0; item < page && item < count; ++item) {
    for (const char* field : fields) {
      set.MoveFirst();
      set.Move(item);
      COleVariant value = set.GetFieldValue(field);
      if (value.HasValue() && (field[0] == 'p' || field[0] == 'u')) UnscrambleField(value.text);
    }
  }
  *rows = count;
  return Now() - start;
}

// Posts the press and release of key `vk` to the list and waits until it is handled and painted;
// seconds.
double TimeKey(HWND dialog, HWND list, UINT vk) {
  SetFocus(list);
  PumpUntilIdle(dialog);
  LPARAM scan = static_cast<LPARAM>(MapVirtualKeyA(vk, 0)) << 16;
  // The cursor block keys are the extended keys of a full keyboard.
  if (vk != VK_SPACE && vk >= VK_PRIOR && vk <= VK_DOWN) scan |= 1 << 24;
  double start = Now();
  PostMessageA(list, WM_KEYDOWN, vk, scan | 1);
  PostMessageA(list, WM_KEYUP, vk, scan | 1 | 0xC0000000);
  PumpUntilIdle(dialog);
  return Now() - start;
}

// A typed character, as the keyboard layer hands it to the list; seconds.
double TimeChar(HWND dialog, HWND list, char c) {
  SetFocus(list);
  PumpUntilIdle(dialog);
  double start = Now();
  PostMessageA(list, WM_CHAR, static_cast<unsigned char>(c), 1);
  PumpUntilIdle(dialog);
  return Now() - start;
}

// A click with the left button at (x, y) of the window's client area; seconds to the painted
// window.
double TimeClick(HWND dialog, HWND window, int x, int y) {
  PumpUntilIdle(dialog);
  double start = Now();
  PostMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
  PostMessageA(window, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
  PumpUntilIdle(dialog);
  return Now() - start;
}

int FocusedRow(HWND list) {
  return static_cast<int>(SendMessageA(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED));
}

int SelectedRow(HWND list) {
  return static_cast<int>(SendMessageA(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}

// Whether the page of rows from the top one is in ascending order of the column's text (bytes,
// blanks at the end not counted).
bool PageAscending(HWND list, int column, int page) {
  int top = static_cast<int>(SendMessageA(list, LVM_GETTOPINDEX, 0, 0));
  int count = static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
  std::string previous;
  for (int row = top; row < top + page && row < count; ++row) {
    std::string text = CellText(list, row, column);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    if (row > top && text < previous) return false;
    previous = text;
  }
  return true;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: window_bench <folder holding phones.dbf> [repeats] [--no-whole-table]\n");
    return 2;
  }
  std::string folder = argv[1];
  if (folder.back() != '\\') folder += '\\';
  int repeats = 3;
  bool wholeTable = true;
  for (int i = 2; i < argc; ++i) {
    if (std::string(argv[i]) == "--no-whole-table") {
      wholeTable = false;
    } else {
      repeats = std::max(1, std::atoi(argv[i]));
    }
  }
  std::setvbuf(stdout, nullptr, _IONBF, 0);  // figures appear as they are taken
  AfxInitCommonControls();
  theApp.WriteProfileString(kSettingsSection, kPhonesPathEntry, folder.c_str());
  CMessageBoxRecorder boxes;  // a search without hits must not wait for a person

  const std::vector<Search> searches = {
      {"street", {"", "", Utf8To1251("парковая"), "", ""}},
      {"telephone", {"25", "", "", "", ""}},
      {"name", {"", Utf8To1251("ов"), "", "", ""}},
      {"all rows", {"", "", "", "", ""}},
      {"no hits", {"", "", "NOWHERE", "", ""}},
  };
  int status = 0;
  double openSeconds = 0;
  double started = Now();
  ScriptDialog(IDD_TARVIK_DIALOG, [&](CDialog& d) {
    auto& dlg = static_cast<CDirectoryDlg&>(d);
    openSeconds = Now() - started;
    if (!dlg.ViewOf(kCityView).IsBaseOpen()) {
      std::fprintf(stderr, "the city table in %s did not open\n", folder.c_str());
      status = 1;
      dlg.EndDialog(IDCANCEL);
      return;
    }
    int page = dlg.ViewOf(kCityView).List().GetCountPerPage();
    std::printf("table %s: %d rows, open %.3f s, %d rows a page\n", folder.c_str(),
                dlg.ViewOf(kCityView).Count(), openSeconds, page);
    // requery: the engine's re-run alone; rest: the window's own time, window less requery;
    // engine: re-run, count and one page of cells, the least a window can do.
    std::printf("%-10s %10s %12s %12s %12s %12s %7s\n", "search", "hits", "window (ms)",
                "requery (ms)", "rest (ms)", "engine (ms)", "ratio");
    HWND list = dlg.ViewOf(kCityView).List().m_hWnd;
    for (const Search& s : searches) {
      std::vector<double> window, requery, engine;
      long rows = 0;
      bool firstHitShown = true;
      int hits = 0;
      // Taken in turn, so that the three see the machine alike.
      for (int r = 0; r < repeats; ++r) {
        // From a row further down, as after a user's click, so that each search has to move it.
        if (dlg.ViewOf(kCityView).Count() > 5) dlg.ViewOf(kCityView).List().SelectRow(5);
        window.push_back(TimeWindowSearch(dlg, s.typed));
        hits = dlg.ViewOf(kCityView).Count();
        const int expected = hits > 0 ? 0 : -1;
        firstHitShown = firstHitShown && FocusedRow(list) == expected &&
                        SelectedRow(list) == expected &&
                        SendMessageA(list, LVM_GETTOPINDEX, 0, 0) == 0;
        requery.push_back(TimeRequery(CitySet(dlg), s.typed));
        engine.push_back(TimeEngineSearch(CitySet(dlg), s.typed, page, &rows));
      }
      double w = Median(window) * 1000, q = Median(requery) * 1000, e = Median(engine) * 1000;
      std::printf("%-10s %10d %12.1f %12.1f %12.1f %12.1f %7.2f%s\n", s.what, hits, w, q, w - q, e,
                  e > 0 ? w / e : 0, firstHitShown ? "" : "  FIRST HIT NOT SELECTED");
      if (!firstHitShown) status = 1;
      if (rows != hits) {
        std::fprintf(stderr, "%s: the window counted %d, the engine %ld\n", s.what, hits, rows);
        status = 1;
      }
    }

    // Each search's steps, as the window makes them, one by one; medians.
    std::printf("steps (ms):%-4s", "");
    for (const char* name : kStepNames) std::printf(" %6s", name);
    std::printf(" %6s\n", "sum");
    for (const Search& s : searches) {
      std::vector<std::vector<double>> taken(kSteps);
      for (int r = 0; r < repeats; ++r) {
        double seconds[kSteps];
        TimeSteps(dlg, s.typed, seconds);
        for (int i = 0; i < kSteps; ++i) taken[i].push_back(seconds[i]);
      }
      double sum = 0;
      std::printf("step %-10s", s.what);
      for (int i = 0; i < kSteps; ++i) {
        double ms = Median(taken[i]) * 1000;
        sum += ms;
        std::printf(" %6.2f", ms);
      }
      std::printf(" %6.2f\n", sum);
    }

    // The animation while the longest search (the name, most hits) runs.
    HWND animation = GetDlgItem(dlg.m_hWnd, IDC_ANIMATE);
    std::atomic<bool> searching{true};
    std::set<std::string> frames;
    int pictures = 0;
    std::thread camera([&] {
      while (searching) {
        frames.insert(Picture(animation));
        ++pictures;
        Sleep(20);
      }
    });
    Sleep(50);
    double seconds = TimeWindowSearch(dlg, searches[2].typed);
    searching = false;
    camera.join();
    std::printf("animation during a %.0f ms search: %zu different frames in %d pictures\n",
                seconds * 1000, frames.size(), pictures);
    if (frames.size() < 2 && seconds > 0.2) status = 1;

    // All rows, then a click on the street header: the page must come back in street order.
    TimeWindowSearch(dlg, searches[3].typed);
    const int rows = dlg.ViewOf(kCityView).Count();
    HWND header = reinterpret_cast<HWND>(SendMessageA(list, LVM_GETHEADER, 0, 0));
    const int streetColumn = 2;
    RECT cell;
    SendMessageA(header, HDM_GETITEMRECT, streetColumn, reinterpret_cast<LPARAM>(&cell));
    double sortSeconds = TimeClick(dlg.m_hWnd, header, (cell.left + cell.right) / 2,
                                   (cell.top + cell.bottom) / 2);
    bool sorted = PageAscending(list, streetColumn, page);
    std::printf("column click (street) to the painted sorted page: %.1f ms%s\n",
                sortSeconds * 1000, sorted ? "" : "  NOT SORTED");
    if (!sorted) status = 1;

    // A click on the first row, then the keys, each to its painted page.
    RECT first = {LVIR_BOUNDS, 0, 0, 0};
    SendMessageA(list, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&first));
    TimeClick(dlg.m_hWnd, list, first.left + 30, (first.top + first.bottom) / 2);
    struct Key {
      const char* name;
      UINT vk;
      int expected;  // -1: the row depends on the page
    };
    const Key keys[] = {
        {"Down", VK_DOWN, 1},          {"End", VK_END, rows - 1}, {"Up", VK_UP, rows - 2},
        {"PageUp", VK_PRIOR, -1},      {"PageUp", VK_PRIOR, -1},  {"Down", VK_DOWN, -1},
        {"Home", VK_HOME, 0},          {"PageDown", VK_NEXT, -1}, {"PageDown", VK_NEXT, -1},
        {"Up", VK_UP, -1},
    };
    std::printf("%-10s %10s %10s\n", "key", "ms", "row");
    int before = FocusedRow(list);
    for (const Key& k : keys) {
      double keySeconds = TimeKey(dlg.m_hWnd, list, k.vk);
      int row = FocusedRow(list);
      bool wrong = (k.expected >= 0 && row != k.expected) ||
                   (k.vk == VK_DOWN && k.expected < 0 && row != before + 1) ||
                   (k.vk == VK_UP && k.expected < 0 && row != before - 1) ||
                   (k.vk == VK_PRIOR && row >= before) || (k.vk == VK_NEXT && row <= before);
      std::printf("%-10s %10.1f %10d%s\n", k.name, keySeconds * 1000, row, wrong ? "  WRONG ROW" : "");
      if (wrong) status = 1;
      before = row;
    }

    // A typed letter in the street order: the next row whose street begins with it.
    TimeKey(dlg.m_hWnd, list, VK_HOME);
    const std::string letter = Utf8To1251("П");
    for (int typed = 0; typed < 2; ++typed) {
      before = FocusedRow(list);
      double charSeconds = TimeChar(dlg.m_hWnd, list, letter[0]);
      int row = FocusedRow(list);
      std::string street = row >= 0 ? CellText(list, row, streetColumn) : std::string();
      bool wrong = row < 0 || street.compare(0, 1, letter) != 0 ||
                   (row > before + 1 && CellText(list, row - 1, streetColumn).compare(0, 1, letter) == 0);
      std::printf("%-10s %10.1f %10d%s\n", "letter", charSeconds * 1000, row,
                  wrong ? "  WRONG ROW" : "");
      if (wrong) status = 1;
      Sleep(1200);  // the list forgets the letters typed before
    }

    // The whole-table commands, each timed to its closing box: plain form and back again.
    if (wholeTable) {
      std::string top = CellText(list, 0, 0) + CellText(list, 0, 1);
      const struct {
        const char* name;
        UINT message;
      } commands[] = {{"decrypt", WM_DECRYPT_PHONES}, {"encrypt", WM_ENCRYPT_PHONES}};
      for (const auto& command : commands) {
        boxes.Clear();
        double boxAt = 0;
        boxes.OnShow([&](const CMessageBoxRecorder::Box&) { boxAt = Now(); });
        double start = Now();
        dlg.SendMessage(command.message, 0, 0);
        PumpUntilIdle(dlg.m_hWnd);
        double end = boxAt > 0 ? boxAt : Now();
        std::printf("whole table %s, %d rows, to its closing box: %.2f s%s\n", command.name, rows,
                    end - start, boxAt > 0 ? "" : " (no box)");
        boxes.OnShow(nullptr);
      }
      if (CellText(list, 0, 0) + CellText(list, 0, 1) != top) {
        std::fprintf(stderr, "the whole-table commands did not bring the table back\n");
        status = 1;
      }
    }
    dlg.EndDialog(IDCANCEL);
  });
  CDirectoryDlg dlg;
  dlg.DoModal();
  return status;
}
