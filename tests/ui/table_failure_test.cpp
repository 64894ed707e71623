// A table whose file fails under the main window while its list shows rows (a network share
// gone, a disk error: here the view's pages made unreadable, the fault a failed read gives): the
// list keeps asking for cells and letters, and the user is to see one box that says what failed
// and then an empty list, not a box for every cell of every repaint. Whatever the user tries next
// shows its own one box; the other table goes on working.
#include <algorithm>
#include <cctype>
#include <functional>
#include <string>
#include <vector>

#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include "city_fixture.h"
#include "engine/messages.h"
#include "framework/app.h"
#include "framework/msgbox.h"
#include "main_window_util.h"
#include "res/resource.h"
#include "tests/engine/view_recording_env.h"
#include "ui/main_window/directory_dlg.h"
#include "ui/window_messages.h"

namespace {

using tarvik::test::ViewRecordingEnv;

// More rows than a page of either list.
constexpr int kCityRows = 300;
constexpr int kFavoriteRows = 60;

std::vector<CityRow> City() {
  std::vector<CityRow> rows;
  for (int i = 0; i < kCityRows; ++i) rows.push_back(GeneratedCityRow(i));
  return rows;
}

std::vector<FavoriteRow> Favorites() {
  std::vector<FavoriteRow> rows;
  for (int i = 0; i < kFavoriteRows; ++i) {
    const CityRow r = GeneratedCityRow(1000 + i);
    rows.push_back({r.phones, r.users, r.street, r.house, r.room, "note"});
  }
  return rows;
}

// The last view of the table file `name` that the window opened through `env`.
ViewRecordingEnv::Seen ViewOfTable(ViewRecordingEnv& env, const std::string& name) {
  for (const std::string& path : env.paths()) {
    if (path.size() < name.size()) continue;
    std::string tail = path.substr(path.size() - name.size());
    std::transform(tail.begin(), tail.end(), tail.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (tail == name) return env.seen(path);
  }
  return {};
}

// The window and both lists painted now, as the screen shows them.
void PaintNow(CDirectoryDlg& dlg) {
  Pump(dlg.m_hWnd);
  ::RedrawWindow(dlg.m_hWnd, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  Pump(dlg.m_hWnd);
}

// The text every call of a table whose file failed gives, up to the table's name.
std::string TableFailedLead() {
  std::string lead = tarvik::msg::kTableFailed;
  return lead.substr(0, lead.find('%'));
}

// A box that says that table file `file` failed, with the engine's text (the application's
// name as caption) unless `caption` is given.
void ExpectTableFailedBox(const CMessageBoxRecorder::Box& box, const char* file, HWND owner,
                          const char* caption = nullptr) {
  EXPECT_NE(std::string::npos, box.text.find(TableFailedLead())) << box.text;
  EXPECT_NE(std::string::npos, box.text.find(file)) << box.text;
  EXPECT_EQ(caption ? Cp1251(caption) : std::string(AfxGetAppName()), box.caption);
  EXPECT_EQ(static_cast<UINT>(MB_OK), box.type & MB_TYPEMASK);
  EXPECT_EQ(owner, box.owner);
}

void Keys(CDirectoryDlg& dlg, int listId, const std::vector<WPARAM>& keys) {
  for (WPARAM key : keys) PressKey(dlg, listId, key);
}

class TableFailureTest : public ::testing::Test {
 protected:
  void SetUp() override { StartWithTablesBesideExe(City(), Favorites()); }
  void TearDown() override {
    PutCityTableBesideExe(nullptr);
    PutFavoritesTableBesideExe(nullptr);
  }
};

TEST_F(TableFailureTest, AFailedTableIsOneBoxAndAnEmptyListAndTheOtherTableGoesOn) {
  struct Case {
    const char* what;
    DirectoryViewId failing;
    // The rows sorted by the street before the failure (a typed letter looks for a row of the
    // sorted column).
    bool sorted;
    // How the user meets the failure, in the list `listId`.
    std::function<void(CDirectoryDlg& dlg, int listId)> meet;
    // Whether the box is the list's own (type-ahead), not the window's; its caption when it is
    // not the engine's box.
    bool ownedByList;
    const char* caption;
  } cases[] = {
      {"the city paged down", kCityView, false,
       [](CDirectoryDlg& dlg, int id) { Keys(dlg, id, {VK_NEXT}); }, false, nullptr},
      {"the city's sorted rows typed into", kCityView, true,
       [](CDirectoryDlg& dlg, int id) { Keys(dlg, id, {'A'}); }, true, nullptr},
      {"the favourites gone to their end", kFavoritesView, false,
       [](CDirectoryDlg& dlg, int id) { Keys(dlg, id, {VK_END}); }, false, nullptr},
      {"the city searched", kCityView, false,
       [](CDirectoryDlg& dlg, int) { Click(dlg, IDC_SEARCH); }, false, nullptr},
      // The command's own box says that nothing was converted, and why.
      {"the city's whole-table command", kCityView, false,
       [](CDirectoryDlg& dlg, int) { dlg.SendMessage(WM_DECRYPT_PHONES); }, false,
       "Информация"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartWithTablesBesideExe(City(), Favorites());
    ViewRecordingEnv env;
    CMessageBoxRecorder boxes;
    RunMainWindow(
        [&](CDirectoryDlg& dlg) {
          const bool city = c.failing == kCityView;
          DirectoryView& view = dlg.ViewOf(c.failing);
          DirectoryView& other = dlg.ViewOf(city ? kFavoritesView : kCityView);
          const int listId = city ? IDC_CITY_LIST : IDC_FAVORITES_LIST;
          const char* file = city ? "phones.dbf" : "users.dbf";
          HWND list = view.List().m_hWnd;
          if (!city) Click(dlg, IDC_SHOW_FAVORITES);
          if (c.sorted) ClickHeader(dlg.m_hWnd, list, 2);
          PaintNow(dlg);
          ASSERT_EQ(city ? kCityRows : kFavoriteRows, ItemCount(list));
          ASSERT_TRUE(boxes.Boxes().empty());

          // While a box is up, its own loop paints the window behind it.
          int depth = 0;
          boxes.OnShow([&](const CMessageBoxRecorder::Box&) {
            if (depth++ == 0) PaintNow(dlg);
            --depth;
          });
          const ViewRecordingEnv::Seen seen = ViewOfTable(env, file);
          ASSERT_TRUE(tarvik::test::FailUnderTheView(file, seen.data, seen.size));
          c.meet(dlg, listId);
          PaintNow(dlg);

          ASSERT_EQ(1u, boxes.Boxes().size());
          ExpectTableFailedBox(boxes.Boxes()[0], file, c.ownedByList ? list : dlg.m_hWnd,
                               c.caption);
          EXPECT_EQ(0, ItemCount(list));
          EXPECT_EQ(0, view.Count());
          EXPECT_EQ("0", ControlText(dlg.m_hWnd, IDC_TOTAL));

          // Keys, letters and repaints of the empty list show nothing more.
          for (WPARAM key : std::vector<WPARAM>{VK_HOME, VK_END, VK_NEXT, 'M'}) {
            PressKey(dlg, listId, key);
          }
          PaintNow(dlg);
          EXPECT_EQ(1u, boxes.Boxes().size());

          // The other table shows its rows, and the failed one its empty list again.
          Click(dlg, city ? IDC_SHOW_FAVORITES : IDC_SHOW_CITY);
          PaintNow(dlg);
          if (city) {
            ExpectFavoritesListShows(dlg, Favorites());
          } else {
            std::vector<int> all;
            for (int i = 0; i < kCityRows; ++i) all.push_back(i);
            ExpectCityListShows(dlg, City(), all);
          }
          EXPECT_EQ(std::to_string(other.Count()), ControlText(dlg.m_hWnd, IDC_TOTAL));
          Click(dlg, city ? IDC_SHOW_CITY : IDC_SHOW_FAVORITES);
          PaintNow(dlg);
          EXPECT_EQ("0", ControlText(dlg.m_hWnd, IDC_TOTAL));
          EXPECT_EQ(1u, boxes.Boxes().size());

          // Each thing tried anew on the failed table says so in one box of its own.
          Click(dlg, IDC_SEARCH);
          PaintNow(dlg);
          ASSERT_EQ(2u, boxes.Boxes().size());
          ExpectTableFailedBox(boxes.Boxes()[1], file, dlg.m_hWnd);
          ClickHeader(dlg.m_hWnd, list, 1);
          PaintNow(dlg);
          ASSERT_EQ(3u, boxes.Boxes().size());
          ExpectTableFailedBox(boxes.Boxes()[2], file, dlg.m_hWnd);
          Command(dlg, city ? ID_CITY_EDIT : ID_FAVORITES_EDIT);
          PaintNow(dlg);
          EXPECT_EQ(4u, boxes.Boxes().size());
          EXPECT_EQ(0, ItemCount(list));
          EXPECT_EQ("0", ControlText(dlg.m_hWnd, IDC_TOTAL));
          boxes.OnShow(nullptr);
        },
        &env);
  }
}

// The real box's answer, from a timer of the thread that its own loop runs: at the first tick
// that finds the box up, it is let paint; at the next the screen is saved and the box answered.
struct BoxAnswering {
  HWND window = nullptr;  // the main window, which is no box
  HWND box = nullptr;
  std::string screenshot;
  bool saved = false;
};
BoxAnswering* g_answering = nullptr;

BOOL CALLBACK FindBox(HWND window, LPARAM) {
  if (window != g_answering->window && ::IsWindowVisible(window) &&
      ::GetWindow(window, GW_OWNER) != nullptr) {
    g_answering->box = window;
    return FALSE;
  }
  return TRUE;
}

void CALLBACK AnswerBox(HWND, UINT, UINT_PTR, DWORD) {
  if (g_answering == nullptr) return;
  HWND seen = g_answering->box;
  g_answering->box = nullptr;
  ::EnumThreadWindows(::GetCurrentThreadId(), FindBox, 0);
  if (g_answering->box == nullptr || g_answering->box != seen) return;
  if (!g_answering->saved) {
    g_answering->saved = SaveWindowBitmap(::GetDesktopWindow(), g_answering->screenshot);
  }
  ::PostMessageA(g_answering->box, WM_COMMAND, IDOK, 0);
  g_answering->box = nullptr;
}

// The one box as the user sees it: a box of the system over the window, whose own loop paints
// the list behind it, saved beside the test program.
TEST_F(TableFailureTest, TheOneRealBoxOverTheWindow) {
  ViewRecordingEnv env;
  std::vector<std::string> texts;
  const MessageBoxHook previous = SetMessageBoxHook(
      [&](HWND owner, const std::string& text, const std::string& caption, UINT type) {
        texts.push_back(text);
        // A storm is cut short, so that the test fails rather than never ends.
        if (texts.size() > 3) return IDOK;
        return ::MessageBoxA(owner, text.c_str(), caption.c_str(), type);
      });
  BoxAnswering answering;
  answering.screenshot = ExeFolder() + "table_failure_box.bmp";
  ::DeleteFileA(answering.screenshot.c_str());
  RunMainWindow(
      [&](CDirectoryDlg& dlg) {
        HWND list = dlg.ViewOf(kCityView).List().m_hWnd;
        PaintNow(dlg);
        answering.window = dlg.m_hWnd;
        g_answering = &answering;
        const UINT_PTR timer = ::SetTimer(nullptr, 0, 400, AnswerBox);
        const ViewRecordingEnv::Seen seen = ViewOfTable(env, "phones.dbf");
        ASSERT_TRUE(tarvik::test::FailUnderTheView("phones.dbf", seen.data, seen.size));
        PressKey(dlg, IDC_CITY_LIST, VK_NEXT);
        PaintNow(dlg);
        PressKey(dlg, IDC_CITY_LIST, VK_DOWN);
        PaintNow(dlg);
        ::KillTimer(nullptr, timer);
        g_answering = nullptr;
        ASSERT_EQ(1u, texts.size());
        EXPECT_EQ(TableFailedLead(), texts[0].substr(0, TableFailedLead().size())) << texts[0];
        EXPECT_EQ(0, ItemCount(list));
        EXPECT_EQ("0", ControlText(dlg.m_hWnd, IDC_TOTAL));
        EXPECT_TRUE(answering.saved);
      },
      &env);
  SetMessageBoxHook(previous);
}

}  // namespace
