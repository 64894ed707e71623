// Benchmark of the main window through the real window (template 102) over a generated city
// table, every figure the time from the input to the painted window:
// - Enter in a search field to the first painted page of hits, side by side with the same search
//   made straight on the engine: its re-run alone (the part of the window's time that is the
//   engine's; the rest is the window's own), and the least a window needs (re-run, count, one
//   page of cells); after each search the first hit must be selected and focused. Each search
//   is then taken apart twice: the window's steps made one by one from here, in their order,
//   each timed alone, down to the paint that follows them; and the real Enter traced where its
//   messages cross the windows' procedures (TraceWindowSearch), the paint by window. While the
//   largest search runs, a second thread takes pictures of the animation control and counts
//   the frames it saw;
// - a click on a column header to the painted sorted page;
// - each key of the list (Home, End, PageUp, PageDown, Up, Down, a typed digit) to the painted
//   page, with the row it landed on checked where a user knows it beforehand;
// - a whole-table command (the telephones and names turned to plain form and back) to the box
//   that closes it.
//
//   window_bench <folder holding phones.dbf> [repeats] [--no-whole-table] [--crossings]
//
// --crossings prints every message crossing of one traced street search instead, and ends.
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
#include "tools/bench/ui/bench_clock.h"
#include "ui/main_window/directory_texts.h"

namespace {

class CBenchApp : public CWinApp {
 public:
  CBenchApp() { SetRegistryKey("MIRAD LTD"); }
};
CBenchApp theApp;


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

// One search through the real window, taken apart where its messages cross the windows'
// procedures: for the search's length a procedure of the bench's own lies over the main window
// and every child of it, noting the moment each message of interest goes in and comes back.
// Enter in the telephone field, as TimeWindowSearch gives it, then every stretch from one
// moment to the next, so that the stretches add up to the whole:
//   wait      the posted key to the moment the loop takes it from the queue
//   key       the dialog manager's Enter (IsDialogMessage) to the window's WM_COMMAND
//   route     the command's way to the search, to the button's WM_ENABLE
//   button    disabling the search button, to the clip's ACM_PLAY
//   clip      starting the clip, to the title's WM_SETTEXT
//   title     the title set (the system paints the caption in it)
//   fields    the five fields read (WM_GETTEXT), from the title's return to the last read's
//   query     the filter, the re-run and the count, to the list's first message
//   items     the list started over (its messages), to the count field's WM_SETTEXT
//   total     the count field, to the button's WM_ENABLE
//   enable    enabling the button, to the title's WM_SETTEXT
//   title     the title set back
//   stop      stopping the clip (ACM_STOP), to its return
//   focus     the window invalidated and the caret put back, to the command's return
//   return    the command's return through the dialog manager to the loop
//   paint     the loop from there until nothing is left to do: the key's release and the paint
// The paint is then taken apart by window: the time of each WM_NCPAINT, WM_ERASEBKGND and
// WM_PAINT, less that of the paint messages inside it, goes to its window's group (below), and
// what lies outside all of them is the loop's own (the system's work between messages).
const char* const kTraceNames[] = {"wait",  "key",   "route", "button", "clip",  "title",
                                   "fields", "query", "items", "total",  "enable", "title",
                                   "stop",  "focus", "return", "paint"};
constexpr int kTraceSteps = sizeof(kTraceNames) / sizeof(kTraceNames[0]);
// The paint's groups: the main window's own frame and background; the city list's frame (its
// border and scroll bar, WM_NCPAINT) and its rows (the rest of its paint), less the window's
// answers to the list's notifications while it paints (the cells, the colours); the list's header;
// the search fields and the count field; the labels and the information text; the four
// buttons; the animation; any other window; the loop.
enum PaintGroupId { kFrame, kListBar, kListRows, kAnswers, kHeader, kEdits, kLabels, kButtons,
                    kClip, kOther, kLoop };
const char* const kPaintGroups[] = {"frame",  "listbar", "rows", "answers", "header", "edits",
                                    "labels", "buttons", "clip", "other",   "loop"};
constexpr int kGroups = sizeof(kPaintGroups) / sizeof(kPaintGroups[0]);

// --crossings: every message crossing of one traced search is printed (the mouse's aside).
bool g_everyCrossing = false;

struct Crossing {
  double at;
  HWND window;
  UINT message;
  WPARAM wParam;
  bool back;  // false: going in; true: coming back
};

class CrossingTrace {
 public:
  explicit CrossingTrace(HWND dialog) {
    s_trace = this;
    m_crossings.reserve(1 << 16);
    Cover(dialog);
    EnumChildWindows(dialog, CoverChild, reinterpret_cast<LPARAM>(this));
  }
  ~CrossingTrace() {
    for (const Covered& c : m_covered) {
      if (GetWindowLongPtrA(c.window, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(Proc)) {
        SetWindowLongPtrA(c.window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(c.previous));
      }
    }
    s_trace = nullptr;
  }
  CrossingTrace(const CrossingTrace&) = delete;
  CrossingTrace& operator=(const CrossingTrace&) = delete;

  void Note(HWND window, UINT message, WPARAM wParam, bool back) {
    m_crossings.push_back({Now(), window, message, wParam, back});
  }
  const std::vector<Crossing>& Crossings() const { return m_crossings; }

 private:
  struct Covered {
    HWND window;
    WNDPROC previous;
  };

  static bool Kept(UINT message) {
    if (g_everyCrossing) {
      return message != WM_NCHITTEST && message != WM_SETCURSOR && message != WM_MOUSEMOVE;
    }
    switch (message) {
      case WM_COMMAND:
      case WM_NOTIFY:
      case WM_ENABLE:
      case WM_SETTEXT:
      case WM_GETTEXT:
      case WM_GETTEXTLENGTH:
      case WM_NCPAINT:
      case WM_ERASEBKGND:
      case WM_PAINT:
      case ACM_PLAY:
      case ACM_STOP:
        return true;
      default:
        return message >= LVM_FIRST && message < LVM_FIRST + 0x100;
    }
  }

  static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    CrossingTrace* trace = s_trace;
    WNDPROC previous = nullptr;
    for (const Covered& c : trace->m_covered) {
      if (c.window == window) previous = c.previous;
    }
    const bool kept = Kept(message);
    if (kept) trace->Note(window, message, wParam, false);
    LRESULT result = CallWindowProcA(previous, window, message, wParam, lParam);
    if (kept) trace->Note(window, message, wParam, true);
    return result;
  }

  static BOOL CALLBACK CoverChild(HWND child, LPARAM self) {
    reinterpret_cast<CrossingTrace*>(self)->Cover(child);
    return TRUE;
  }

  void Cover(HWND window) {
    // A Unicode procedure under an ANSI one would see its messages translated.
    if (IsWindowUnicode(window)) return;
    auto previous = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Proc)));
    if (previous) m_covered.push_back({window, previous});
  }

  static CrossingTrace* s_trace;
  std::vector<Covered> m_covered;
  std::vector<Crossing> m_crossings;
};
CrossingTrace* CrossingTrace::s_trace = nullptr;

// The paint group of one of the main window's windows, for message `message`.
int PaintGroup(HWND dialog, HWND window, UINT message) {
  if (window == dialog) return kFrame;
  switch (GetDlgCtrlID(window)) {
    case IDC_CITY_LIST:
    case IDC_FAVORITES_LIST:
      if (GetParent(window) != dialog) return kOther;
      return message == WM_NCPAINT ? kListBar : kListRows;
    case IDC_PHONE:
    case IDC_NAME:
    case IDC_STREET:
    case IDC_HOUSE:
    case IDC_ROOM:
    case IDC_TOTAL:
      return kEdits;
    case IDC_LABEL_PHONE:
    case IDC_LABEL_NAME:
    case IDC_LABEL_STREET:
    case IDC_LABEL_HOUSE:
    case IDC_LABEL_ROOM:
    case IDC_LABEL_TOTAL:
    case IDC_INFO:
      return kLabels;
    case IDC_SEARCH:
    case IDC_SETTINGS:
    case IDC_SHOW_CITY:
    case IDC_SHOW_FAVORITES:
      return kButtons;
    case IDC_ANIMATE:
      return kClip;
    default: {
      char name[32] = {};
      GetClassNameA(window, name, sizeof name);
      return lstrcmpiA(name, WC_HEADERA) == 0 ? kHeader : kOther;
    }
  }
}

// Enter in the telephone field, traced; `steps` gets the stretches and `paint` the paint's
// groups, seconds; false when a moment the stretches need was not seen.
bool TraceWindowSearch(CDirectoryDlg& dlg, const directory::SearchTexts& typed, double* steps,
                       double* paint) {
  HWND window = dlg.m_hWnd;
  HWND button = GetDlgItem(window, IDC_SEARCH);
  HWND animation = GetDlgItem(window, IDC_ANIMATE);
  HWND total = GetDlgItem(window, IDC_TOTAL);
  HWND list = dlg.ViewOf(kCityView).List().m_hWnd;
  HWND phone = GetDlgItem(window, IDC_PHONE);
  for (int i = 0; i < directory::kCityFields.count; ++i) {
    SetDlgItemTextA(window, directory::kCityFields[i].control, typed[i].c_str());
  }
  SetFocus(phone);
  PumpUntilIdle(window);
  std::vector<Crossing> crossings;
  double start = 0, taken = 0, dealt = 0, idle = 0;
  {
    CrossingTrace trace(window);
    start = Now();
    PostMessageA(phone, WM_KEYDOWN, VK_RETURN, 0x001C0001);
    PostMessageA(phone, WM_KEYUP, VK_RETURN, 0xC01C0001);
    // PumpUntilIdle, with the moments the Enter key is taken and dealt with.
    for (;;) {
      MSG msg;
      while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        const bool enter = msg.message == WM_KEYDOWN && msg.wParam == VK_RETURN;
        if (enter) taken = Now();
        if (!IsDialogMessageA(window, &msg)) {
          TranslateMessage(&msg);
          DispatchMessageA(&msg);
        }
        if (enter) dealt = Now();
      }
      if (GetQueueStatus(QS_ALLINPUT) == 0) break;
    }
    idle = Now();
    crossings = trace.Crossings();
  }
  if (g_everyCrossing) {
    // Milliseconds from the posted key, nested by depth: > in, < back; the message, its wParam,
    // the window's class and control id.
    std::printf("crossings: key taken %.3f, dealt with %.3f, idle %.3f ms\n",
                (taken - start) * 1000, (dealt - start) * 1000, (idle - start) * 1000);
    int depth = 0;
    for (const Crossing& c : crossings) {
      if (c.back && depth > 0) --depth;
      char name[32] = {};
      GetClassNameA(c.window, name, sizeof name);
      std::printf("%9.3f %*s%c %04x %llx %s#%d\n", (c.at - start) * 1000, depth * 2, "",
                  c.back ? '<' : '>', c.message, static_cast<unsigned long long>(c.wParam), name,
                  GetDlgCtrlID(c.window));
      if (!c.back) ++depth;
    }
  }
  // The moments, in the search's order; each is the first crossing after the one before.
  const double kUnseen = -1;
  double at[kTraceSteps + 1];
  std::fill(at, at + kTraceSteps + 1, kUnseen);
  at[0] = start;
  at[1] = taken;
  size_t i = 0;
  auto find = [&](HWND w, UINT m, bool back, auto&& also) {
    for (; i < crossings.size(); ++i) {
      const Crossing& c = crossings[i];
      if (c.window == w && c.message == m && c.back == back && also(c)) return c.at;
    }
    return kUnseen;
  };
  auto any = [](const Crossing&) { return true; };
  auto ok = [](const Crossing& c) { return LOWORD(c.wParam) == IDOK; };
  at[2] = find(window, WM_COMMAND, false, ok);
  const size_t command = i;
  at[3] = find(button, WM_ENABLE, false, [](const Crossing& c) { return c.wParam == FALSE; });
  at[4] = find(animation, ACM_PLAY, false, any);
  at[5] = find(window, WM_SETTEXT, false, any);
  at[6] = find(window, WM_SETTEXT, true, any);
  // The last read of a field before the list's first message.
  const size_t afterTitle = i;
  size_t firstList = crossings.size();
  for (size_t k = afterTitle; k < crossings.size(); ++k) {
    const Crossing& c = crossings[k];
    if (c.window == list && c.message >= LVM_FIRST && c.message < LVM_FIRST + 0x100 && !c.back) {
      firstList = k;
      break;
    }
  }
  double lastRead = kUnseen;
  for (size_t k = afterTitle; k < firstList; ++k) {
    const Crossing& c = crossings[k];
    if ((c.message == WM_GETTEXT || c.message == WM_GETTEXTLENGTH) && c.back &&
        GetParent(c.window) == window) {
      lastRead = c.at;
    }
  }
  at[7] = lastRead;
  at[8] = firstList < crossings.size() ? crossings[firstList].at : kUnseen;
  i = firstList;
  at[9] = find(total, WM_SETTEXT, false, any);
  at[10] = find(button, WM_ENABLE, false, [](const Crossing& c) { return c.wParam == TRUE; });
  at[11] = find(window, WM_SETTEXT, false, any);
  at[12] = find(animation, ACM_STOP, false, any);
  at[13] = find(animation, ACM_STOP, true, any);
  // The command's own return: the WM_COMMAND coming back at the depth it went in.
  at[14] = kUnseen;
  {
    int depth = 0;
    for (size_t k = command; k < crossings.size(); ++k) {
      const Crossing& c = crossings[k];
      if (c.window != window || c.message != WM_COMMAND) continue;
      depth += c.back ? -1 : 1;
      if (depth == 0) {
        at[14] = c.at;
        break;
      }
    }
  }
  at[15] = dealt;
  at[16] = idle;
  for (int s = 0; s <= kTraceSteps; ++s) {
    if (at[s] == kUnseen || (s > 0 && at[s] < at[s - 1])) return false;
  }
  for (int s = 0; s < kTraceSteps; ++s) steps[s] = at[s + 1] - at[s];

  // The paint, from the loop's return from Enter until idle, by window: each paint message's
  // time less that of the paint messages and answers inside it (a list's frame is painted from
  // inside its WM_PAINT).
  std::fill(paint, paint + kGroups, 0.0);
  struct Open {
    HWND window;
    UINT message;
    int group;
    double start;
    double inner;
  };
  std::vector<Open> open;
  double inside = 0;
  for (const Crossing& c : crossings) {
    if (c.at < dealt) continue;
    int group = -1;
    if (c.message == WM_NCPAINT || c.message == WM_ERASEBKGND || c.message == WM_PAINT) {
      group = PaintGroup(window, c.window, c.message);
    } else if (c.message == WM_NOTIFY && c.window == window && !open.empty() &&
               (open.back().group == kListRows || open.back().group == kListBar ||
                open.back().group == kAnswers)) {
      group = kAnswers;
    } else {
      continue;
    }
    if (!c.back) {
      open.push_back({c.window, c.message, group, c.at, 0});
    } else if (!open.empty() && open.back().window == c.window &&
               open.back().message == c.message) {
      const Open done = open.back();
      open.pop_back();
      const double whole = c.at - done.start;
      paint[done.group] += whole - done.inner;
      if (open.empty()) {
        inside += whole;
      } else {
        open.back().inner += whole;
      }
    }
  }
  paint[kLoop] = (idle - dealt) - inside;
  return true;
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


// Prints the median of each list of seconds, in milliseconds; returns their sum.
double PrintMedians(const std::vector<std::vector<double>>& lists) {
  double sum = 0;
  for (const std::vector<double>& seconds : lists) {
    const double ms = Median(seconds) * 1000;
    sum += ms;
    std::printf(" %6.2f", ms);
  }
  return sum;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr,
                 "usage: window_bench <folder holding phones.dbf> [repeats] [--no-whole-table]"
                 " [--crossings]\n");
    return 2;
  }
  std::string folder = argv[1];
  if (folder.back() != '\\') folder += '\\';
  int repeats = 3;
  bool wholeTable = true;
  bool crossingsOnly = false;
  for (int i = 2; i < argc; ++i) {
    if (std::string(argv[i]) == "--no-whole-table") {
      wholeTable = false;
    } else if (std::string(argv[i]) == "--crossings") {
      crossingsOnly = true;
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
    if (crossingsOnly) {
      // One street search first, so that the one shown finds everything as a user's would.
      double steps[kTraceSteps], paint[kGroups];
      TraceWindowSearch(dlg, searches[0].typed, steps, paint);
      g_everyCrossing = true;
      if (!TraceWindowSearch(dlg, searches[0].typed, steps, paint)) status = 1;
      g_everyCrossing = false;
      dlg.EndDialog(IDCANCEL);
      return;
    }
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
      std::printf("step %-10s", s.what);
      std::printf(" %6.2f\n", PrintMedians(taken));
    }

    // Each search through the real window traced, in turn with the same search untraced (the
    // trace's own cost is the difference of their totals); medians.
    std::printf("trace (ms):%-4s", "");
    for (const char* name : kTraceNames) std::printf(" %6s", name);
    std::printf(" %6s %6s %6s\n", "sum", "traced", "window");
    std::printf("paint (ms):%-4s", "");
    for (const char* name : kPaintGroups) std::printf(" %7s", name);
    std::printf("\n");
    for (const Search& s : searches) {
      std::vector<std::vector<double>> stretches(kTraceSteps), groups(kGroups);
      std::vector<double> traced, untraced;
      for (int r = 0; r < repeats; ++r) {
        if (dlg.ViewOf(kCityView).Count() > 5) dlg.ViewOf(kCityView).List().SelectRow(5);
        untraced.push_back(TimeWindowSearch(dlg, s.typed));
        if (dlg.ViewOf(kCityView).Count() > 5) dlg.ViewOf(kCityView).List().SelectRow(5);
        double steps[kTraceSteps], paint[kGroups];
        if (!TraceWindowSearch(dlg, s.typed, steps, paint)) {
          std::fprintf(stderr, "%s: the traced search missed one of its moments\n", s.what);
          status = 1;
          continue;
        }
        double whole = 0;
        for (int k = 0; k < kTraceSteps; ++k) {
          stretches[k].push_back(steps[k]);
          whole += steps[k];
        }
        traced.push_back(whole);
        for (int k = 0; k < kGroups; ++k) groups[k].push_back(paint[k]);
      }
      if (traced.empty()) continue;
      std::printf("trace %-9s", s.what);
      const double sum = PrintMedians(stretches);
      std::printf(" %6.2f %6.2f %6.2f\n", sum, Median(traced) * 1000, Median(untraced) * 1000);
      std::printf("paint %-9s", s.what);
      for (int k = 0; k < kGroups; ++k) std::printf(" %7.2f", Median(groups[k]) * 1000);
      std::printf("\n");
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
