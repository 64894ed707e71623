// The search form as a person uses it: the caret after a search, letter case, the row a new
// search starts at, and a search that the engine fails.
#include <iterator>
#include <string>
#include <vector>

#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include "city_fixture.h"
#include "engine/dao.h"
#include "framework/msgbox.h"
#include "main_window_util.h"
#include "res/resource.h"

namespace {

// Names and streets as people save them: in capitals, as typed, in small letters, with ё.
const std::vector<CityRow>& MixedCity() {
  static const std::vector<CityRow> rows = {
      {"2345671", Cp1251("ИВАНОВ И.И."), Cp1251("ЛЕНИНА"), "12", "5"},
      {"251100", Cp1251("Иванова А."), Cp1251("Ленина"), Cp1251("12а"), "2"},
      {"772500", Cp1251("иванчук"), Cp1251("ленинградская"), Cp1251("12А"), ""},
      {"123450", Cp1251("Пётр Ёлкин"), "Lenin st", "4", "1"},
      {"999990", "Petrov P.", Cp1251("Садовая"), "5a", "12"},
      {"250000", Cp1251("СИДОРОВ С."), Cp1251("ЗАРЕЧНАЯ"), "7", "3"},
  };
  return rows;
}

std::vector<FavoriteRow> AsFavorites(const std::vector<CityRow>& rows) {
  std::vector<FavoriteRow> favorites;
  for (const CityRow& r : rows)
    favorites.push_back({r.phones, r.users, r.street, r.house, r.room, ""});
  return favorites;
}

class SearchFormTest : public ::testing::Test {
 protected:
  void SetUp() override { StartWithTablesBesideExe(MixedCity(), AsFavorites(MixedCity())); }
  void TearDown() override {
    PutCityTableBesideExe(nullptr);
    PutFavoritesTableBesideExe(nullptr);
  }
};

std::vector<int> ShownPhones(HWND list, const std::vector<CityRow>& rows) {
  std::vector<int> shown;
  for (int item = 0; item < ItemCount(list); ++item) {
    const std::string phone = CellText(list, item, 0);
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
      if (rows[i].phones == phone) shown.push_back(i);
    }
  }
  return shown;
}

// Rows saved in any letter case are found whatever case is typed, in every field, in both views.
TEST_F(SearchFormTest, MixedCaseRowsAreFoundInBothViews) {
  struct Case {
    const char* what;
    std::vector<std::string> typed;
    std::vector<int> rows;
  } const cases[] = {
      {"name in small letters", {"", Cp1251("иван"), "", "", ""}, {0, 1, 2}},
      {"name in capitals", {"", Cp1251("ИВАНОВ"), "", "", ""}, {0, 1}},
      {"name with ё in capitals", {"", Cp1251("ПЁТР ЁЛ"), "", "", ""}, {3}},
      {"Latin name", {"", "PETROV", "", "", ""}, {4}},
      {"street in mixed case", {"", "", Cp1251("лЕнИн"), "", ""}, {0, 1, 2}},
      {"Latin street", {"", "", "LENIN", "", ""}, {3}},
      {"house with a Cyrillic letter", {"", "", "", Cp1251("12а"), ""}, {1, 2}},
      {"house with a Latin letter", {"", "", "", "5A", ""}, {4}},
      {"two fields", {"", Cp1251("ИВАНОВА"), Cp1251("ЛЕНИНА"), "", ""}, {1}},
  };
  CMessageBoxRecorder boxes;
  RunMainWindow([&](CDirectoryDlg& dlg) {
    for (bool favorites : {false, true}) {
      Click(dlg, favorites ? IDC_SHOW_FAVORITES : IDC_SHOW_CITY);
      HWND list = favorites ? dlg.ViewOf(kFavoritesView).List().m_hWnd
                            : dlg.ViewOf(kCityView).List().m_hWnd;
      for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.what << (favorites ? " in the favourites" : ""));
        TypeSearchFields(dlg, c.typed);
        Click(dlg, IDC_SEARCH);
        EXPECT_EQ(ShownPhones(list, MixedCity()), c.rows);
        EXPECT_EQ(ControlText(dlg.m_hWnd, IDC_TOTAL), std::to_string(c.rows.size()));
        // The model of the search agrees.
        EXPECT_EQ(ModelHits(MixedCity(), c.typed), c.rows);
      }
    }
    // Remembered as the search form keeps them: name and street in capitals.
    EXPECT_EQ(dlg.ViewOf(kFavoritesView).Criteria()[directory::kFieldName], Cp1251("ИВАНОВА"));
    EXPECT_EQ(dlg.ViewOf(kFavoritesView).Criteria()[directory::kFieldHouse], "5A");
  });
  EXPECT_TRUE(boxes.Boxes().empty());
}

// After a search, by Enter or by the button, with hits or with the no-records box, the caret is
// in the field the user typed in.
// A search, by the button and by Enter, in either view, leaves the whole window to be painted
// again, background included, and the shown list with it.
TEST_F(SearchFormTest, ASearchInvalidatesTheWholeWindow) {
  RunMainWindow([&](CDirectoryDlg& dlg) {
    for (DirectoryViewId id : {kCityView, kFavoritesView}) {
      if (id == kFavoritesView) Click(dlg, IDC_SHOW_FAVORITES);
      HWND list = dlg.ViewOf(id).List().m_hWnd;
      for (bool enter : {false, true}) {
        SCOPED_TRACE(std::string(id == kCityView ? "city" : "favourites") +
                     (enter ? ", Enter" : ", button"));
        TypeSearchFields(dlg, {"", Cp1251("иван"), "", "", ""});
        ValidateWindow(dlg);
        ASSERT_FALSE(WholeWindowInvalid(dlg, list));
        if (enter) {
          dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        } else {
          dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_SEARCH, BN_CLICKED),
                          reinterpret_cast<LPARAM>(::GetDlgItem(dlg.m_hWnd, IDC_SEARCH)));
        }
        EXPECT_EQ(3, ItemCount(list));
        EXPECT_TRUE(WholeWindowInvalid(dlg, list));
      }
    }
  });
}

TEST_F(SearchFormTest, TheCaretComesBackToTheFieldTypedIn) {
  struct Case {
    const char* what;
    int field;
    const char* text;
    bool byEnter;
  } const cases[] = {
      {"telephone, Enter", IDC_PHONE, "25", true},
      {"telephone, button", IDC_PHONE, "25", false},
      {"name, Enter", IDC_NAME, "IVANOV-NOBODY", true},  // no hits: the box comes first
      {"street, button", IDC_STREET, "LENIN", false},
      {"house, Enter", IDC_HOUSE, "12", true},
      {"apartment, button", IDC_ROOM, "1", false},
  };
  CMessageBoxRecorder boxes;
  RunMainWindow([&](CDirectoryDlg& dlg) {
    for (bool favorites : {false, true}) {
      Click(dlg, favorites ? IDC_SHOW_FAVORITES : IDC_SHOW_CITY);
      for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.what << (favorites ? " in the favourites" : ""));
        std::vector<std::string> typed(5);
        typed[c.field - IDC_PHONE] = c.text;
        TypeSearchFields(dlg, typed);
        HWND field = ::GetDlgItem(dlg.m_hWnd, c.field);
        ::SetFocus(field);
        Pump(dlg.m_hWnd);
        if (c.byEnter) {
          PressKey(dlg, c.field, VK_RETURN);
        } else {
          Click(dlg, IDC_SEARCH);
        }
        EXPECT_EQ(::GetFocus(), field);
        EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(dlg.m_hWnd, IDC_SEARCH)));
      }
    }
  });
}

// The list as it is on the screen once everything waiting has been handled and painted.
std::string ListOnScreen(CDirectoryDlg& dlg, HWND list) {
  Pump(dlg.m_hWnd);
  Sleep(50);
  Pump(dlg.m_hWnd);
  int width = 0, height = 0;
  return ScreenPixels(list, &width, &height);
}

// A new search starts at its first hit, in both views, whatever row the user had reached before
// (or none): that row alone selected and focused, the selection mark, and the list at its top;
// a search without hits leaves nothing selected, focused or marked. The caret stays in the
// field typed in. What the list then shows on the screen, its scroll bar and header included,
// is what painting it all afresh shows: hits from thousands of rows to none and back.
TEST_F(SearchFormTest, ANewSearchStartsAtItsFirstHit) {
  PutCityTableBesideExe(nullptr);
  const int cityRows = 8000;
  SetPhonesPath(GeneratedCityFolder("search_city", cityRows));
  struct Step {
    const char* what;
    int from;  // the row selected before the search; -1: none
    std::vector<std::string> typed;
    int hits;
  };
  const std::vector<std::string> all(5);
  const Step city[] = {
      {"every row, none chosen before", -1, all, cityRows},
      {"a street, from a row far down", 5000, {"", "", Cp1251("ленина"), "", ""}, cityRows / 8},
      {"every row, from a row of the first page", 3, all, cityRows},
      {"a house, from the last row", cityRows - 1, {"", "", "", "199", ""}, cityRows / 200},
      {"no hits", 20, {"", "", "NOWHERE", "", ""}, 0},
      {"every row after none", -1, all, cityRows},
  };
  const Step favorites[] = {
      {"every row", -1, all, 6},
      {"a name, from the last row", 5, {"", Cp1251("иван"), "", "", ""}, 3},
      {"no hits", 1, {"", "NOBODY", "", "", ""}, 0},
      {"every row after none", -1, all, 6},
  };
  CMessageBoxRecorder boxes;
  RunMainWindow([&](CDirectoryDlg& dlg) {
    ASSERT_EQ(dlg.ViewOf(kCityView).Count(), cityRows);
    for (bool inFavorites : {false, true}) {
      Click(dlg, inFavorites ? IDC_SHOW_FAVORITES : IDC_SHOW_CITY);
      CDirectoryListCtrl& view =
          inFavorites ? dlg.ViewOf(kFavoritesView).List() : dlg.ViewOf(kCityView).List();
      HWND list = view.m_hWnd;
      const Step* begin = inFavorites ? std::begin(favorites) : std::begin(city);
      const Step* end = inFavorites ? std::end(favorites) : std::end(city);
      for (const Step* step = begin; step != end; ++step) {
        SCOPED_TRACE(::testing::Message() << step->what << (inFavorites ? " in the favourites" : ""));
        if (step->from >= 0) view.SelectRow(step->from);
        Pump(dlg.m_hWnd);
        TypeSearchFields(dlg, step->typed);
        PressKey(dlg, IDC_NAME, VK_RETURN);
        ASSERT_EQ(ItemCount(list), step->hits);
        EXPECT_EQ(::GetFocus(), ::GetDlgItem(dlg.m_hWnd, IDC_NAME));
        const int first = step->hits > 0 ? 0 : -1;
        EXPECT_EQ(ListView_GetSelectedCount(list), step->hits > 0 ? 1u : 0u);
        EXPECT_EQ(ListView_GetNextItem(list, -1, LVNI_FOCUSED), first);
        EXPECT_EQ(ListView_GetSelectionMark(list), first);
        EXPECT_EQ(view.SelectedRow(), first);
        EXPECT_EQ(view.FocusedRow(), first);
        if (step->hits > 0) {
          EXPECT_EQ(ListView_GetItemState(list, 0, LVIS_SELECTED | LVIS_FOCUSED),
                    static_cast<UINT>(LVIS_SELECTED | LVIS_FOCUSED));
          EXPECT_EQ(ListView_GetTopIndex(list), 0);
        }
        const std::string shown = ListOnScreen(dlg, list);
        ASSERT_FALSE(shown.empty());
        ::RedrawWindow(list, nullptr, nullptr,
                       RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
        EXPECT_TRUE(shown == ListOnScreen(dlg, list)) << "the screen differs from a fresh repaint";
      }
    }
  });
  EXPECT_EQ(boxes.Boxes().size(), 2u) << "the two no-records boxes";
}

// A search whose query the engine refuses leaves everything as the last search left it: the
// filter on the set and in the window, the remembered texts, and a list that counts the set's
// rows; a column click afterwards sorts those rows.
TEST_F(SearchFormTest, AFailedSearchRestoresTheLastFilterAndCriteria) {
  CMessageBoxRecorder boxes;
  RunMainWindow([&](CDirectoryDlg& dlg) {
    HWND list = dlg.ViewOf(kCityView).List().m_hWnd;
    TypeSearchFields(dlg, {"", Cp1251("иван"), "", "", ""});
    Click(dlg, IDC_SEARCH);
    const std::string filter = dlg.ViewOf(kCityView).Filter();
    const directory::SearchTexts criteria = dlg.ViewOf(kCityView).Criteria();
    ASSERT_EQ(ItemCount(list), 3);

    // The engine refuses the next query: a sort on a field the table lacks.
    dlg.ViewOf(kCityView).Table().ResultSet()->m_strSort = "[nosuch]";
    TypeSearchFields(dlg, {"7", "", Cp1251("садовая"), "", ""});
    Click(dlg, IDC_SEARCH);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(dlg.ViewOf(kCityView).Filter(), filter);
    EXPECT_EQ(dlg.ViewOf(kCityView).Table().ResultSet()->m_strFilter, filter);
    EXPECT_EQ(dlg.ViewOf(kCityView).Criteria(), criteria);
    EXPECT_EQ(ItemCount(list), 3);
    EXPECT_EQ(dlg.ViewOf(kCityView).Count(), 3);
    EXPECT_EQ(ControlText(dlg.m_hWnd, IDC_TOTAL), "3");
    EXPECT_EQ(ShownPhones(list, MixedCity()), (std::vector<int>{0, 1, 2}));

    // A column click replaces the bad sort and sorts the last search's rows by street.
    boxes.Clear();
    ClickHeader(dlg.m_hWnd, list, 2);
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_EQ(ItemCount(list), 3);
    EXPECT_EQ(ShownPhones(list, MixedCity()), ModelSorted(MixedCity(), {0, 1, 2}, 2));
    // The tab button refills the fields with the remembered texts.
    Click(dlg, IDC_SHOW_FAVORITES);
    Click(dlg, IDC_SHOW_CITY);
    EXPECT_EQ(ControlText(dlg.m_hWnd, IDC_NAME), Cp1251("ИВАН"));
    EXPECT_EQ(ControlText(dlg.m_hWnd, IDC_STREET), "");
  });
}

}  // namespace
