// Benchmark of the main window: the time from Enter in a search field to the first painted page
// of hits, through the real window (template 102) over a generated city table, side by side
// with the same search made straight on the engine (re-run, count walk, one page of cells).
// While the largest search runs, a second thread takes pictures of the animation control and
// counts how many different frames it saw.
//
//   window_bench <folder holding phones.dbf> [repeats]
//
// The folder is handed to the window as the PhonesPath profile value, so no phones.dbf may lie
// beside this program.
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

#include "ui/main_window/directory_dlg.h"
#include "data/record/record.h"
#include "data/search_filter.h"
#include "data/settings_names.h"
#include "framework/app.h"
#include "framework/dialog_script.h"
#include "framework/msgbox.h"
#include "res/resource.h"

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
  SearchTexts typed;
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
double TimeWindowSearch(CDirectoryDlg& dlg, const SearchTexts& typed) {
  const int ids[kSearchFieldCount] = {IDC_PHONE, IDC_NAME, IDC_STREET, IDC_HOUSE, IDC_ROOM};
  for (int i = 0; i < kSearchFieldCount; ++i) SetDlgItemTextA(dlg.m_hWnd, ids[i], typed[i].c_str());
  HWND phone = GetDlgItem(dlg.m_hWnd, IDC_PHONE);
  SetFocus(phone);
  PumpUntilIdle(dlg.m_hWnd);
  double start = Now();
  PostMessageA(phone, WM_KEYDOWN, VK_RETURN, 0x001C0001);
  PostMessageA(phone, WM_KEYUP, VK_RETURN, 0xC01C0001);
  PumpUntilIdle(dlg.m_hWnd);
  return Now() - start;
}

// The same work on the engine alone: filter, re-run, count walk, one page of five cells.
double TimeEngineSearch(CDaoRecordset& set, const SearchTexts& typed, int page, long* rows) {
  double start = Now();
  SearchTexts remembered;
  set.m_strFilter = BuildSearchFilter(typed, &remembered);
  set.Requery();
  long count = 0;
  if (set.GetRecordCount() > 0) {
    for (set.MoveFirst(); !set.IsEOF(); set.MoveNext()) ++count;
  }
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

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: window_bench <folder holding phones.dbf> [repeats]\n");
    return 2;
  }
  std::string folder = argv[1];
  if (folder.back() != '\\') folder += '\\';
  int repeats = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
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
    if (!dlg.IsCityOpen()) {
      std::fprintf(stderr, "the city table in %s did not open\n", folder.c_str());
      status = 1;
      dlg.EndDialog(IDCANCEL);
      return;
    }
    int page = dlg.m_cityList.GetCountPerPage();
    std::printf("table %s: %d rows, open %.3f s, %d rows a page\n", folder.c_str(), dlg.m_cityCount,
                openSeconds, page);
    std::printf("%-10s %10s %14s %14s %8s\n", "search", "hits", "window (ms)", "engine (ms)",
                "ratio");
    for (const Search& s : searches) {
      std::vector<double> window, engine;
      long rows = 0;
      for (int r = 0; r < repeats; ++r) window.push_back(TimeWindowSearch(dlg, s.typed));
      int hits = dlg.m_cityCount;
      for (int r = 0; r < repeats; ++r) {
        engine.push_back(TimeEngineSearch(*dlg.m_citySet, s.typed, page, &rows));
      }
      double w = Median(window) * 1000, e = Median(engine) * 1000;
      std::printf("%-10s %10d %14.1f %14.1f %8.2f\n", s.what, hits, w, e, e > 0 ? w / e : 0);
      if (rows != hits) {
        std::fprintf(stderr, "%s: the window counted %d, the engine %ld\n", s.what, hits, rows);
        status = 1;
      }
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
    dlg.EndDialog(IDCANCEL);
  });
  CDirectoryDlg dlg;
  dlg.DoModal();
  return status;
}
