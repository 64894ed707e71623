// The platform's own cost of the steps a search makes in the main window, timed on bare windows
// that run none of the program's code: a captioned pop-up of the main window's size and styles
// with the same kinds of children (edits, read-only edits, push buttons, the animation with the
// program's clip, an owner-data report list of five columns), each step alone, medians.
//
//   platform_steps [repeats]
//
//   title      SetWindowText on the captioned window (the system repaints its frame in it)
//   bare       the same on a pop-up without a caption, whose frame is not repainted
//   play       the clip started (ACM_PLAY, the whole clip for ever)
//   stop       the clip stopped (ACM_STOP), after it played as long as a search
//   items      the list's item count changed (LVM_SETITEMCOUNT, no invalidation)
//   undrawn    the same with the list's drawing switched off around it (WM_SETREDRAW), as the
//              program's list does
//   window     the whole window invalidated, background included, and painted until idle
//   listbar    the list's frame painted alone (WM_NCPAINT): its border and scroll bar
//   nobar      the same with no rows, so no scroll bar
//   plainbar   listbar with the list's visual style switched off (SetWindowTheme)
//   barewin    the frame of a plain window with a vertical scroll bar over 5M positions
//   edit       one edit repainted whole, frame included
//
// The list answers its cells with a fixed text of a row's length, as quickly as anything can.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <windows.h>
#include <commctrl.h>
#include <uxtheme.h>

#include "bench_clock.h"
#include "resource.h"

namespace {



void PumpUntilIdle() {
  for (;;) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    if (GetQueueStatus(QS_ALLINPUT) == 0) return;
  }
}

char g_cell[] = "ПАРКОВАЯ 12";

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NOTIFY) {
    auto* info = reinterpret_cast<NMLVDISPINFOA*>(lParam);
    if (info->hdr.code == LVN_GETDISPINFOA && (info->item.mask & LVIF_TEXT)) {
      info->item.pszText = g_cell;
    }
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

HWND Child(HWND parent, const char* kind, DWORD style, int x, int y, int w, int h, int id) {
  return CreateWindowExA(0, kind, "", WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent,
                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                         GetModuleHandleA(nullptr), nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_LISTVIEW_CLASSES | ICC_ANIMATE_CLASS};
  InitCommonControlsEx(&controls);
  WNDCLASSA wc = {};
  wc.lpfnWndProc = WindowProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  wc.lpszClassName = "PlatformSteps";
  RegisterClassA(&wc);
  // The main window's styles: pop-up, caption, system menu, minimise box, modal frame.
  HWND top = CreateWindowExA(WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT, "PlatformSteps", "Tarvik",
                             WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, 20,
                             20, 710, 350, nullptr, nullptr, wc.hInstance, nullptr);
  HWND bare = CreateWindowExA(0, "PlatformSteps", "", WS_POPUP | WS_VISIBLE | WS_BORDER, 20, 400,
                              200, 100, nullptr, nullptr, wc.hInstance, nullptr);
  std::vector<HWND> edits;
  for (int i = 0; i < 6; ++i) {
    edits.push_back(Child(top, "EDIT", WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 80, 10 + 26 * i,
                          118, 22, 1001 + i));
    Child(top, "EDIT", WS_DISABLED | ES_READONLY | ES_AUTOHSCROLL, 10, 12 + 26 * i, 50, 20,
          1010 + i);
  }
  Child(top, "EDIT", WS_DISABLED | ES_READONLY | ES_MULTILINE, 10, 240, 195, 70, 1016);
  for (int i = 0; i < 2; ++i) {
    Child(top, "BUTTON", BS_PUSHBUTTON | WS_TABSTOP, 110, 178 + 30 * i, 88, 22, 1007 + i);
    Child(top, "BUTTON", BS_PUSHBUTTON | WS_TABSTOP, 210 + 125 * i, 12, 122, 22, 1019 + i);
  }
  HWND clip = Child(top, ANIMATE_CLASSA, ACS_CENTER | ACS_TRANSPARENT, 10, 180, 80, 58, 1009);
  SendMessageA(clip, ACM_OPENA, reinterpret_cast<WPARAM>(wc.hInstance),
               reinterpret_cast<LPARAM>(MAKEINTRESOURCEA(IDR_SEARCH_CLIP)));
  HWND list = Child(top, WC_LISTVIEWA,
                    WS_BORDER | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS |
                        LVS_OWNERDATA,
                    208, 38, 485, 275, 1018);
  SendMessageA(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, 0x431);
  const int widths[5] = {70, 150, 160, 54, 30};
  for (int c = 0; c < 5; ++c) {
    LVCOLUMNA column = {};
    column.mask = LVCF_WIDTH | LVCF_TEXT;
    column.cx = widths[c];
    column.pszText = g_cell;
    SendMessageA(list, LVM_INSERTCOLUMNA, c, reinterpret_cast<LPARAM>(&column));
  }
  SendMessageA(list, LVM_SETBKCOLOR, 0, RGB(10, 10, 10));
  SendMessageA(list, LVM_SETITEMCOUNT, 5000000, LVSICF_NOINVALIDATEALL);
  HWND scrolled = Child(top, "PlatformSteps", WS_VSCROLL | WS_BORDER, 600, 40, 90, 270, 1099);
  SCROLLINFO bar = {sizeof bar, SIF_ALL, 0, 5000000, 18, 0, 0};
  SetScrollInfo(scrolled, SB_VERT, &bar, TRUE);
  ShowWindow(scrolled, SW_HIDE);
  PumpUntilIdle();

  const char* const names[] = {"title",   "bare",  "play",     "stop",    "items", "undrawn",
                               "window",  "listbar", "nobar", "plainbar", "barewin", "edit"};
  constexpr int kSteps = sizeof(names) / sizeof(names[0]);
  std::vector<std::vector<double>> taken(kSteps);
  auto timed = [&](int step, auto&& work) {
    PumpUntilIdle();
    double start = Now();
    work();
    taken[step].push_back(Now() - start);
    PumpUntilIdle();
  };
  for (int r = 0; r < repeats; ++r) {
    timed(0, [&] { SetWindowTextA(top, r % 2 ? "Tarvik" : "Tarvik ..."); });
    timed(1, [&] { SetWindowTextA(bare, r % 2 ? "Tarvik" : "Tarvik ..."); });
    timed(2, [&] { SendMessageA(clip, ACM_PLAY, static_cast<WPARAM>(-1), MAKELPARAM(0, 0xFFFF)); });
    Sleep(20);
    timed(3, [&] { SendMessageA(clip, ACM_STOP, 0, 0); });
    const int rows = r % 2 ? 65224 : 283612;
    timed(4, [&] { SendMessageA(list, LVM_SETITEMCOUNT, rows, LVSICF_NOINVALIDATEALL); });
    timed(5, [&] {
      DefWindowProcA(list, WM_SETREDRAW, FALSE, 0);
      SendMessageA(list, LVM_SETITEMCOUNT, rows + 1, LVSICF_NOINVALIDATEALL);
      DefWindowProcA(list, WM_SETREDRAW, TRUE, 0);
      RedrawWindow(list, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE);
    });
    timed(6, [&] {
      InvalidateRect(top, nullptr, TRUE);
      PumpUntilIdle();
    });
    timed(7, [&] { SendMessageA(list, WM_NCPAINT, 1, 0); });
    SendMessageA(list, LVM_SETITEMCOUNT, 0, 0);
    timed(8, [&] { SendMessageA(list, WM_NCPAINT, 1, 0); });
    SendMessageA(list, LVM_SETITEMCOUNT, 5000000, LVSICF_NOINVALIDATEALL);
    SetWindowTheme(list, L" ", L" ");
    timed(9, [&] { SendMessageA(list, WM_NCPAINT, 1, 0); });
    SetWindowTheme(list, nullptr, nullptr);
    ShowWindow(scrolled, SW_SHOW);
    timed(10, [&] { SendMessageA(scrolled, WM_NCPAINT, 1, 0); });
    ShowWindow(scrolled, SW_HIDE);
    timed(11, [&] {
      RedrawWindow(edits[r % edits.size()], nullptr, nullptr,
                   RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW);
    });
  }
  std::printf("platform (ms):");
  for (const char* name : names) std::printf(" %7s", name);
  std::printf("\nplatform      ");
  for (const auto& seconds : taken) std::printf(" %7.2f", Median(seconds) * 1000);
  std::printf("\n");
  DestroyWindow(bare);
  DestroyWindow(top);
  return 0;
}
