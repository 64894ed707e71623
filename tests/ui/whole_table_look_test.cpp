// A whole-table command over a city big enough to take a while, watched from a second thread as
// a person would watch it: the title gives the share done, the cursor is the hourglass, the
// animation plays and the window keeps painting; at the end the title is back and a box says how
// many rows were converted. Pictures of the window during and after it are saved beside the test
// program (whole_table_running.bmp, whole_table_done.bmp). The city is written afresh by each run.
#include <atomic>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <windows.h>

#include <gtest/gtest.h>

#include "city_fixture.h"
#include "framework/msgbox.h"
#include "main_window_util.h"
#include "res/resource.h"
#include "ui/main_window/directory_dlg.h"

namespace {

// The window's title, read without a message to its busy thread, in Windows-1251.
std::string TitleOf(HWND window) {
  wchar_t wide[256] = {};
  InternalGetWindowText(window, wide, 256);
  char narrow[512] = {};
  WideCharToMultiByte(1251, 0, wide, -1, narrow, sizeof(narrow), nullptr, nullptr);
  return narrow;
}

TEST(WholeTableLookTest, WhileItRunsTheShareTheHourglassAndTheAnimationShowThenTheCount) {
  const int rows = 100000;
  StartWithTablesBesideExe({}, {});
  PutCityTableBesideExe(nullptr);
  SetPhonesPath(GeneratedCityFolder("long_command_city", rows));
  CMessageBoxRecorder boxes;
  RunMainWindow([&](CDirectoryDlg& dlg) {
    const HWND window = dlg.m_hWnd;
    const HWND animation = GetDlgItem(window, IDC_ANIMATE);
    const HCURSOR hourglass = LoadCursor(nullptr, IDC_WAIT);
    const std::string share = Cp1251("Преобразование: ");
    const std::string frameFile = ExeFolder() + "animation_frame.bmp";
    std::atomic<bool> running{true};
    std::vector<int> shares;
    std::vector<std::string> otherTitles;
    std::set<std::string> frames;
    bool sawHourglass = false, pictured = false;
    std::thread watcher([&] {
      while (running) {
        std::string title = TitleOf(window);
        if (title.compare(0, share.size(), share) == 0) {
          int percent = std::atoi(title.c_str() + share.size());
          if (shares.empty() || shares.back() != percent) shares.push_back(percent);
          if (!pictured && percent >= 30) {
            pictured = SaveWindowBitmap(window, ExeFolder() + "whole_table_running.bmp");
          }
        } else if (otherTitles.empty() || otherTitles.back() != title) {
          otherTitles.push_back(title);
        }
        CURSORINFO cursor = {};
        cursor.cbSize = sizeof(cursor);
        if (GetCursorInfo(&cursor) && cursor.hCursor == hourglass) sawHourglass = true;
        if (SaveWindowBitmap(animation, frameFile)) frames.insert(ReadFileBytes(frameFile));
        Sleep(10);
      }
    });
    SetCursorPos(200, 200);  // over the window, where the cursor is the window's
    Sleep(50);
    dlg.SendMessage(WM_ENCRYPT_PHONES, 0, 0);
    running = false;
    watcher.join();

    ASSERT_GE(shares.size(), 3u) << "the share was seen a few times on its way";
    for (size_t i = 1; i < shares.size(); ++i) EXPECT_LT(shares[i - 1], shares[i]);
    EXPECT_GE(shares.back(), 90);
    EXPECT_LE(shares.back(), 100);
    EXPECT_TRUE(sawHourglass);
    EXPECT_GE(frames.size(), 2u) << "the animation moved";
    EXPECT_TRUE(pictured);
    EXPECT_EQ(Cp1251("Телефонный справочник г.Верескино. Обновление от 22.03.2007"),
              TitleOf(window));
    ASSERT_EQ(1u, boxes.Boxes().size());
    EXPECT_EQ(Cp1251("Преобразование закончено. Преобразовано строк: 100000."),
              boxes.Boxes()[0].text);
    EXPECT_TRUE(SaveScreenshot(dlg, "whole_table_done.bmp"));
  });
}

}  // namespace
