// The lists' keys, clicks and typed letters on the real main window: each lands on the row a
// user expects, at the start, the middle and the end of a generated city of millions of rows,
// with exactly that row selected; and a typed letter finds the next row whose text in the
// sorted column begins with it.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include "city_fixture.h"
#include "main_window_util.h"
#include "res/resource.h"
#include "ui/main_window/directory_dlg.h"

namespace {

// Rows of the big city: TARVIK_BIG_CITY_ROWS when set, else five million.
int BigCityRows() {
  const char* rows = std::getenv("TARVIK_BIG_CITY_ROWS");
  int n = rows ? std::atoi(rows) : 0;
  return n > 0 ? n : 5000000;
}

// The window opens the big city: no table beside the program, the big city's folder in the
// profile.
void StartWithBigCity() {
  StartWithTablesBesideExe({}, {});
  PutCityTableBesideExe(nullptr);
  SetPhonesPath(GeneratedCityFolder("big_city", BigCityRows()));
}

// Long enough for the list to forget the letters typed before, so that the next one starts anew.
constexpr DWORD kForgetsTyping = 1200;

HWND CityList(CDirectoryDlg& dlg) { return dlg.ViewOf(kCityView).List().m_hWnd; }

// Exactly `row` is selected, focused and the selection mark, and it is in view.
void ExpectOnlyRow(HWND list, int row, const std::string& step) {
  SCOPED_TRACE(step);
  EXPECT_EQ(ListView_GetSelectedCount(list), 1u);
  EXPECT_EQ(ListView_GetItemState(list, row, LVIS_SELECTED | LVIS_FOCUSED),
            static_cast<UINT>(LVIS_SELECTED | LVIS_FOCUSED));
  EXPECT_EQ(ListView_GetSelectionMark(list), row);
  int top = ListView_GetTopIndex(list);
  int page = ListView_GetCountPerPage(list);
  EXPECT_GE(row, top);
  EXPECT_LT(row, top + page);
}

// A left click in the middle of the row's first cell, as the mouse does it.
void ClickRow(CDirectoryDlg& dlg, int row, HWND list = nullptr) {
  if (list == nullptr) list = CityList(dlg);
  RECT rect = {LVIR_BOUNDS, 0, 0, 0};
  ASSERT_TRUE(SendMessageA(list, LVM_GETITEMRECT, row, reinterpret_cast<LPARAM>(&rect)));
  LPARAM at = MAKELPARAM(rect.left + 20, (rect.top + rect.bottom) / 2);
  SetFocus(list);
  PostMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON, at);
  PostMessageA(list, WM_LBUTTONUP, 0, at);
  Pump(dlg.m_hWnd);
}

void TypeLetter(CDirectoryDlg& dlg, const std::string& letter, HWND list = nullptr) {
  if (list == nullptr) list = CityList(dlg);
  SetFocus(list);
  PostMessageA(list, WM_CHAR, static_cast<unsigned char>(letter[0]), 1);
  Pump(dlg.m_hWnd);
}

void ClickColumn(CDirectoryDlg& dlg, int column) {
  ClickHeader(dlg.m_hWnd, CityList(dlg), column);
}

TEST(ListKeysTest, KeysAndClicksLandOnTheExpectedRowAtTheStartMiddleAndEnd) {
  StartWithBigCity();
  const int rows = BigCityRows();
  RunMainWindow([&](CDirectoryDlg& dlg) {
    HWND list = CityList(dlg);
    ASSERT_EQ(ListView_GetItemCount(list), rows);
    const int page = ListView_GetCountPerPage(list);
    ASSERT_GT(page, 2);
    ClickRow(dlg, 0);
    ExpectOnlyRow(list, 0, "click on the first row");

    // Each step from where the one before left the list; the page moves only as a key needs.
    const int last = rows - 1;
    const int middle = rows / 2;
    struct Step {
      const char* name;
      WPARAM key;
      int expected;
    };
    const Step steps[] = {
        {"Up at the first row stays", VK_UP, 0},
        {"PageUp at the first row stays", VK_PRIOR, 0},
        {"Down", VK_DOWN, 1},
        {"PageDown goes to the page's last row", VK_NEXT, page - 1},
        {"PageDown again goes a page on", VK_NEXT, 2 * page - 1},
        {"PageUp goes to the page's top row", VK_PRIOR, page},
        {"Home", VK_HOME, 0},
        {"End", VK_END, last},
        {"Down at the last row stays", VK_DOWN, last},
        {"PageDown at the last row stays", VK_NEXT, last},
        {"Up from the last row", VK_UP, last - 1},
        {"PageUp to the top of the last page", VK_PRIOR, last - page + 1},
        {"PageUp again a page back", VK_PRIOR, last - 2 * page + 1},
        {"Down near the end", VK_DOWN, last - 2 * page + 2},
    };
    for (const Step& step : steps) {
      PressKey(dlg, IDC_CITY_LIST, step.key);
      ExpectOnlyRow(list, step.expected, step.name);
    }

    // The middle: a row chosen with the mouse, then the keys from there.
    dlg.ViewOf(kCityView).List().SelectRow(middle);
    Pump(dlg.m_hWnd);
    int top = ListView_GetTopIndex(list);
    ClickRow(dlg, top + 2);
    ExpectOnlyRow(list, top + 2, "click in the middle");
    PressKey(dlg, IDC_CITY_LIST, VK_DOWN);
    ExpectOnlyRow(list, top + 3, "Down in the middle");
    PressKey(dlg, IDC_CITY_LIST, VK_NEXT);
    ExpectOnlyRow(list, top + page - 1, "PageDown in the middle");
    PressKey(dlg, IDC_CITY_LIST, VK_UP);
    ExpectOnlyRow(list, top + page - 2, "Up in the middle");
    PressKey(dlg, IDC_CITY_LIST, VK_PRIOR);
    ExpectOnlyRow(list, top, "PageUp in the middle");
    PressKey(dlg, IDC_CITY_LIST, VK_HOME);
    ExpectOnlyRow(list, 0, "Home from the middle");
  });
}

TEST(ListKeysTest, ATypedLetterFindsTheNextRowOfTheSortedColumnInTheBigCity) {
  StartWithBigCity();
  const int rows = BigCityRows();
  RunMainWindow([&](CDirectoryDlg& dlg) {
    HWND list = CityList(dlg);
    ClickColumn(dlg, 2);  // street
    ClickRow(dlg, 0);
    // The streets come in turns of eight; sorted, the six before ПАРКОВАЯ come first.
    int before = 0;
    for (int k = 0; k < 6; ++k) before += (rows - k + 7) / 8;
    TypeLetter(dlg, Cp1251("п"));
    ExpectOnlyRow(list, before, "the first ПАРКОВАЯ");
    EXPECT_EQ(CellText(list, before, 2), Cp1251("ПАРКОВАЯ"));
    EXPECT_EQ(CellText(list, before - 1, 2), Cp1251("МИРА"));
    Sleep(kForgetsTyping);
    PressKey(dlg, IDC_CITY_LIST, VK_END);
    TypeLetter(dlg, Cp1251("А"));
    ExpectOnlyRow(list, 0, "round past the end to the first АРБАТ");
  });
}

// A small city whose streets, sorted, are: none, АРБАТ, ВЕРХНЯЯ, ВОКЗАЛЬНАЯ, ВОСТОЧНАЯ, ЛЕНИНА,
// МИРА; and telephones, sorted: 123450, 2345671, 5, 505050, 551100, 772500, 999990.
const std::vector<CityRow>& SmallCity() {
  static const std::vector<CityRow> rows = {
      {"2345671", Cp1251("ИВАНОВ И.И."), Cp1251("ЛЕНИНА"), "12", "5"},
      {"551100", Cp1251("ПЕТРОВ П.П."), Cp1251("АРБАТ"), "1", "2"},
      {"772500", Cp1251("СИДОРОВ С.С."), Cp1251("ВОКЗАЛЬНАЯ"), "3", ""},
      {"123450", Cp1251("БЕЛОВ Б."), Cp1251("ВОСТОЧНАЯ"), "4", "1"},
      {"999990", Cp1251("КУЗНЕЦОВ К."), Cp1251("МИРА"), "5a", "12"},
      {"505050", Cp1251("ОРЛОВ О."), Cp1251("ВЕРХНЯЯ"), "7", "3"},
      {"5", Cp1251("ЮДИН Ю."), "", "8", "4"},
  };
  return rows;
}

TEST(ListKeysTest, ATypedLetterFindsTheNextRowWhoseSortedColumnBeginsWithIt) {
  struct Case {
    const char* what;
    int sortColumn;  // -1: no column clicked
    int from;        // the row clicked first
    std::vector<const char*> letters;  // typed in quick succession
    int expected;
  };
  const Case cases[] = {
      {"a small letter finds the capital", 2, 0, {"в"}, 2},
      {"from a row with it, the next one", 2, 2, {"в"}, 3},
      {"after the last with it, round to the first", 2, 4, {"В"}, 2},
      {"one no row begins with changes nothing", 2, 1, {"я"}, 1},
      {"the next street", 2, 5, {"м"}, 6},
      {"back up past the end", 2, 6, {"Л"}, 5},
      {"the same letter again steps on", 2, 0, {"в", "в", "в"}, 4},
      {"letters typed together are one beginning", 2, 0, {"в", "о", "с"}, 4},
      {"a scrambled column: the shown telephone", 0, 0, {"5"}, 2},
      {"no sorted column: nothing happens", -1, 3, {"в"}, 3},
  };
  StartWithTablesBesideExe(SmallCity(), {});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunMainWindow([&](CDirectoryDlg& dlg) {
      HWND list = CityList(dlg);
      if (c.sortColumn >= 0) ClickColumn(dlg, c.sortColumn);
      ClickRow(dlg, c.from);
      for (const char* letter : c.letters) TypeLetter(dlg, Cp1251(letter));
      ExpectOnlyRow(list, c.expected, c.what);
    });
  }
}

TEST(ListKeysTest, TheFavouritesListAnswersTheSameKeysAndLetters) {
  const std::vector<FavoriteRow> favorites = {
      {"2345671", Cp1251("Иванов И.И."), Cp1251("Ленина"), "12", "5", ""},
      {"251100", "", "O'HARA", "1", "2", "note"},
      {"772500", Cp1251("ПЕТРОВ П.П."), "A*B", "3", "", ""},
      {"772501", Cp1251("петрова а."), "", "", "", ""},
      {"772502", Cp1251("Сидоров С."), "", "", "", ""},
  };
  StartWithTablesBesideExe({}, favorites);
  RunMainWindow([&](CDirectoryDlg& dlg) {
    Click(dlg, IDC_SHOW_FAVORITES);
    HWND list = dlg.ViewOf(kFavoritesView).List().m_hWnd;
    // By name, in the order of the bytes (small letters after capitals): none, Иванов, ПЕТРОВ,
    // Сидоров, петрова.
    ClickHeader(dlg.m_hWnd, list, 1);
    ClickRow(dlg, 0, list);
    ExpectOnlyRow(list, 0, "click on the first row");
    PressKey(dlg, IDC_FAVORITES_LIST, VK_END);
    ExpectOnlyRow(list, 4, "End");
    PressKey(dlg, IDC_FAVORITES_LIST, VK_UP);
    ExpectOnlyRow(list, 3, "Up");
    PressKey(dlg, IDC_FAVORITES_LIST, VK_HOME);
    ExpectOnlyRow(list, 0, "Home");
    PressKey(dlg, IDC_FAVORITES_LIST, VK_DOWN);
    ExpectOnlyRow(list, 1, "Down");
    TypeLetter(dlg, Cp1251("п"), list);
    ExpectOnlyRow(list, 2, "п finds ПЕТРОВ");
    TypeLetter(dlg, Cp1251("п"), list);
    ExpectOnlyRow(list, 4, "п again finds петрова");
    TypeLetter(dlg, Cp1251("п"), list);
    ExpectOnlyRow(list, 2, "and round again to ПЕТРОВ");
  });
}

}  // namespace
