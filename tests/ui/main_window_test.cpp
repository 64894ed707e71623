// The main window on the real template 102 over generated city tables beside the test program.
#include "ui/main_window/directory_dlg.h"

#include <memory>
#include <new>
#include <string>
#include <vector>

#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include "city_fixture.h"
#include "controls/theme.h"
#include "engine/dao.h"
#include "engine/env.h"
#include "engine/messages.h"
#include "engine/testing/mem_env.h"
#include "framework/app.h"
#include "framework/msgbox.h"
#include "main_window_util.h"
#include "res/resource.h"
#include "tests/engine/test_util.h"
#include "ui/main_window/directory_list.h"

namespace {

// Profile strings of this program live under Software\MIRAD LTD\<exe name>, as the program's.
class CTestApp : public CWinApp {
 public:
  CTestApp() { SetRegistryKey("MIRAD LTD"); }
};
// Constructed during static initialisation, so the registry key is already set when the first
// SetUp points PhonesPath at its folder.
CTestApp theApp;

// The title of the window at rest. kSearching replaces it while a search runs, so comparing the
// two tells a test whether the window is busy or has come back.
const std::string kTitle = Cp1251("Телефонный справочник г.Верескино. Обновление от 22.03.2007");
const std::string kSearching = Cp1251("Идет поиск");
const std::string kNoRecords = Cp1251("Нет записей в данном представлении");
const std::string kInfo = Cp1251("Информация");

// Rows that show the faults of an unescaped condition: a street that a wildcard would match
// beside the one that holds the character, and a name (Ъ) whose stored form holds '['.
const std::vector<CityRow>& City() {
  // Tests name these rows by index (row 2 for the name with Ъ, row 4 for the Null name, row 5 for
  // the Null house, row 11 as the last one), so new rows belong at the end. The streets come in
  // pairs: unescaped, A*B would also find AXB, WHAT? would also find WHATS, and NO. #5 would find
  // NO. 75, because a bare # stands for one digit. An empty string here is read back as a Null
  // field.
  static const std::vector<CityRow> rows = {
      {"2345671", Cp1251("ИВАНОВ И.И."), Cp1251("ЛЕНИНА"), "12", "5"},
      {"251100", Cp1251("ПЕТРОВ П.П."), "O'HARA", "1", "2"},
      {"772500", Cp1251("ОБЪЕДКОВ А.А."), "A*B", "3", ""},
      {"123450", Cp1251("СИДОРОВ С.С."), "WHAT?", "4", "1"},
      {"999990", "", "NO. #5", "5a", "12"},
      {"250000", Cp1251("ЁЛКИН Ё.Ё."), "[BRACKET]", "", ""},
      {"123ab", Cp1251("КУЗНЕЦОВ К.К."), "AB", "7", "3"},
      {"555025", Cp1251("ЛЕНИН В.И."), "AXB", "8", "9"},
      {"333333", Cp1251("ОХАРА О."), "WHATS", "9", "10"},
      {"444444", Cp1251("ИВАНОВА А.А."), "NO. 75", "10", "11"},
      {"111111", Cp1251("БЕЛОВ Б.Б."), Cp1251("ЛЕНИНА"), "2", "7"},
      {"222222", Cp1251("АНИСИМОВ А.А."), "OHARA", "12", "5"},
  };
  return rows;
}

// The three rows of the table in the PhonesPath folder.
const std::vector<CityRow>& Elsewhere() {
  // Neither the telephones nor the number of rows (3 against 12) agree with City(), so a list
  // filled from the wrong folder fails at once.
  static const std::vector<CityRow> rows = {
      {"100", Cp1251("ДАЛЬНИЙ Д."), Cp1251("ЗАРЕЧНАЯ"), "1", "1"},
      {"200", Cp1251("СОСЕДОВ С."), Cp1251("ЗАРЕЧНАЯ"), "2", "2"},
      {"300", Cp1251("ТРЕТЬЯКОВ Т."), Cp1251("ЗАРЕЧНАЯ"), "3", "3"},
  };
  return rows;
}

// The row indexes a list shows when it is neither filtered nor sorted, which is table order:
// AllRows(3) gives 0, 1, 2.
std::vector<int> AllRows(size_t n) {
  std::vector<int> all;
  for (size_t i = 0; i < n; ++i) all.push_back(static_cast<int>(i));
  return all;
}

// The tables beside the program and the PhonesPath setting live outside the process and outlast a
// test, so each test gets them written afresh. A test that needs another state changes it in its
// own body, before RunMainWindow opens the window.
class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The list views and the animation control are common-control classes, which have to be
    // registered before the dialog template can create them.
    AfxInitCommonControls();
    // The argument is a pointer so that three states can be told apart: rows, a table without rows
    // (the address of an empty vector) and no table at all (nullptr).
    PutCityTableBesideExe(&City());
    elsewhere_ = FixtureFolder("phones_path");
    WriteCityTable(elsewhere_ + "phones.dbf", Elsewhere());
    // PhonesPath leads to a good table with other rows. A window that takes it although the table
    // beside the program opens is therefore caught by its path and its rows.
    SetPhonesPath(elsewhere_);
    // The favourites table exists but is empty, so it opens without a message and a test can
    // expect no boxes at all.
    std::vector<FavoriteRow> none;
    PutFavoritesTableBesideExe(&none);
  }
  void TearDown() override {
    // Some tests empty or remove the city table, so the full one is put back for whatever runs
    // next beside the same program.
    PutCityTableBesideExe(&City());
    PutFavoritesTableBesideExe(nullptr);
  }

  // Ends with a path separator, since SetUp appends the file name to it directly. The fallback
  // test expects the city view to report exactly this string as its path.
  std::string elsewhere_;
};

TEST_F(MainWindowTest, StartsInTheCityView) {
  // The recorder has to exist before RunMainWindow, because the tables are opened while the window
  // starts and an error box may come then. Its boxes are checked after the window has closed, so
  // one shown on closing would count too.
  CMessageBoxRecorder boxes;
  RunMainWindow([&](CDirectoryDlg& dlg) {
    EXPECT_EQ(ExeFolder(), dlg.ViewOf(kCityView).Path())
        << "the table beside the program wins over PhonesPath";
    EXPECT_TRUE(dlg.ViewOf(kCityView).List().GetStyle() & WS_VISIBLE);
    EXPECT_FALSE(dlg.ViewOf(kFavoritesView).List().GetStyle() & WS_VISIBLE);
    EXPECT_TRUE(::IsWindowVisible(::GetDlgItem(dlg.m_hWnd, IDC_SHOW_FAVORITES)));
    EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(dlg.m_hWnd, IDC_SHOW_CITY)));
    EXPECT_EQ(std::to_string(City().size()), ControlText(dlg.m_hWnd, IDC_TOTAL));
    // GetFocus knows only the windows of the calling thread, so this check relies on the callback
    // running on the window's own thread.
    EXPECT_EQ(::GetDlgItem(dlg.m_hWnd, IDC_PHONE), ::GetFocus());
    EXPECT_EQ(kTitle, dlg.GetWindowText());
    const struct {
      int id;
      std::string text;
    } labels[] = {
        {IDC_LABEL_PHONE, Cp1251("Телефон")},
        {IDC_LABEL_NAME, Cp1251("Имя")},
        {IDC_LABEL_STREET, Cp1251("Улица")},
        {IDC_LABEL_HOUSE, Cp1251("Дом")},
        {IDC_LABEL_ROOM, Cp1251("Квартира")},
        {IDC_LABEL_TOTAL, Cp1251("Всего")},
        {IDC_INFO, Cp1251("Телефонная книга города Верескино")},
    };
    for (const auto& label : labels) {
      EXPECT_EQ(label.text, ControlText(dlg.m_hWnd, label.id)) << label.id;
    }

    HWND list = dlg.ViewOf(kCityView).List().m_hWnd;
    EXPECT_EQ(0x431u, ListView_GetExtendedListViewStyle(list));
    EXPECT_EQ(THEME_BACK, ListView_GetBkColor(list));
    // The telephone's header begins with a Latin "T" and "e".
    const std::string names[5] = {Cp1251("Teлефон"), Cp1251("Имя"), Cp1251("Улица"), Cp1251("Дом"),
                                  Cp1251("Кв")};
    const int widths[5] = {70, 150, 160, 54, 30};
    for (int c = 0; c < 5; ++c) {
      char text[64] = {};
      LVCOLUMNA column = {};
      column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
      column.pszText = text;
      column.cchTextMax = sizeof(text);
      // A failed ASSERT leaves only the lambda, not the whole test, so RunMainWindow still gets
      // control back and the checks after it still run.
      ASSERT_TRUE(SendMessageA(list, LVM_GETCOLUMNA, c, reinterpret_cast<LPARAM>(&column)));
      EXPECT_EQ(names[c], text);
      EXPECT_EQ(widths[c], column.cx);
      // Only the alignment bits are compared, so that other format flags on the column do not
      // matter here.
      EXPECT_EQ(LVCFMT_LEFT, column.fmt & LVCFMT_JUSTIFYMASK);
    }
    // A list view's own header is its child with id 0. Header() has to be attached to that window,
    // not to a second header of its own.
    EXPECT_EQ(::GetDlgItem(list, 0), dlg.ViewOf(kCityView).Header().m_hWnd);
    // The favourites have the five columns of the city list and a sixth for notes, at index 5.
    EXPECT_EQ(6, Header_GetItemCount(::GetDlgItem(dlg.ViewOf(kFavoritesView).List().m_hWnd, 0)));
    ExpectCityListShows(dlg, City(), AllRows(City().size()));
  });
  EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(MainWindowTest, AnEmptyTableGivesNoBoxAndACountOfZero) {
  std::vector<CityRow> none;
  PutCityTableBesideExe(&none);
  CMessageBoxRecorder boxes;
  RunMainWindow([&](CDirectoryDlg& dlg) {
    EXPECT_EQ("0", ControlText(dlg.m_hWnd, IDC_TOTAL));
    EXPECT_EQ(0, ItemCount(dlg.ViewOf(kCityView).List().m_hWnd));
    // A count of zero looks the same for an empty table and for one that did not open; the open
    // base tells them apart.
    EXPECT_TRUE(dlg.ViewOf(kCityView).IsBaseOpen());
  });
  EXPECT_TRUE(boxes.Boxes().empty());
}

// One search and the exact condition it must produce. Conditions follow field order and are joined
// by AND, an empty field adds none, and with all five empty the filter is the empty string.
struct SearchCase {
  const char* what;
  std::vector<std::string> typed;  // telephone, name, street, house, apartment
  std::string filter;
};

// Each filter is spelled out by hand, so a change in escaping shows even when the hits stay the
// same. A letter becomes a list of its two cases, a wildcard a list of itself and a quote is
// doubled: o'h gives [Oo]''[Hh], and a*b gives [Aa][*][Bb]. Digits, spaces and dots stay plain, as
// in 5[Aa] for 5a. Digits of a telephone go in through Stored().
std::vector<SearchCase> SearchCases() {
  // The limit of 98 counts typed characters, before they grow into lists: 120 letters Q are cut to
  // 98, and each becomes the four characters [Qq], so the pattern between the asterisks is 392
  // characters long.
  std::string cut98;
  for (int i = 0; i < 98; ++i) cut98 += "[Qq]";
  // Every letter is the list of its two forms, in the stored form for telephone and name: the
  // stored forms of И and и are I and i, of A and a В and в, and so on.
  return {
      {"telephone", {"25", "", "", "", ""}, "PHONES LIKE '*" + Stored("25") + "*'"},
      {"name in lower case",
       {"", Cp1251("иванов"), "", "", ""},
       "USERS LIKE '*[Ii][Cc][Aa][Nn][Oo][Cc]*'"},
      {"name whose stored form holds a bracket",
       {"", Cp1251("объед"), "", "", ""},
       "USERS LIKE '*[Oo][Bb][[{][Ff][Ee]*'"},
      {"street",
       {"", "", Cp1251("ленина"), "", ""},
       Cp1251("STREET LIKE '*[Лл][Ее][Нн][Ии][Нн][Аа]*'")},
      {"house", {"", "", "", "5a", ""}, "HOUSE LIKE '*5[Aa]*'"},
      {"apartment", {"", "", "", "", "1"}, "ROOM LIKE '*1*'"},
      {"all five",
       {"2", Cp1251("ов"), "a", "1", "5"},
       "PHONES LIKE '*" + Stored("2") +
           "*' AND USERS LIKE '*[Oo][Cc]*' AND STREET LIKE '*[Aa]*' AND HOUSE LIKE '*1*' AND "
           "ROOM LIKE '*5*'"},
      {"every field empty", {"", "", "", "", ""}, ""},
      {"quote in the street", {"", "", "o'h", "", ""}, "STREET LIKE '*[Oo]''[Hh]*'"},
      {"asterisk in the street", {"", "", "a*b", "", ""}, "STREET LIKE '*[Aa][*][Bb]*'"},
      {"question mark in the street",
       {"", "", "what?", "", ""},
       "STREET LIKE '*[Ww][Hh][Aa][Tt][?]*'"},
      {"hash in the street", {"", "", "no. #5", "", ""}, "STREET LIKE '*[Nn][Oo]. [#]5*'"},
      {"bracket in the street", {"", "", "[br", "", ""}, "STREET LIKE '*[[][Bb][Rr]*'"},
      {"120 characters cut to 98",
       {"", "", std::string(120, 'Q'), "", ""},
       "STREET LIKE '*" + cut98 + "*'"},
      {"telephone with letters",
       {"3ab", "", "", "", ""},
       "PHONES LIKE '*" + Stored("3") + Cp1251("[Вв][Гг]") + "*'"},
  };
}

TEST_F(MainWindowTest, SearchesFindExactlyWhatTheFieldsHold) {
  CMessageBoxRecorder boxes;
  RunMainWindow([&](CDirectoryDlg& dlg) {
    // Flipped before it is used, so the first case goes by Enter, the second by the button, and so
    // on in turn.
    bool byEnter = false;
    for (const SearchCase& c : SearchCases()) {
      SCOPED_TRACE(c.what);
      // Boxes are counted per search: exactly one when the model finds no row, none otherwise.
      boxes.Clear();
      TypeSearchFields(dlg, c.typed);
      // Half the cases come by Enter in the telephone field, half by the Search button.
      if ((byEnter = !byEnter)) {
        PressKey(dlg, IDC_PHONE, VK_RETURN);
      } else {
        Click(dlg, IDC_SEARCH);
      }
      EXPECT_EQ(c.filter, dlg.ViewOf(kCityView).Filter());
      // The view's own copy of the filter and the one handed to the engine must agree, or the list
      // would show something other than what the view reports.
      EXPECT_EQ(c.filter, dlg.ViewOf(kCityView).Table().ResultSet()->m_strFilter);
      // The expected rows are worked out from City() itself and not from the engine, so a wrong
      // condition cannot confirm itself. For the telephone 25 they are the rows of 251100, 772500,
      // 250000 and 555025.
      std::vector<int> hits = ModelHits(City(), c.typed);
      ExpectCityListShows(dlg, City(), hits);
      EXPECT_EQ(hits.empty() ? 1u : 0u, boxes.Boxes().size());
      EXPECT_EQ(kTitle, dlg.GetWindowText());
      EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(dlg.m_hWnd, IDC_SEARCH)));
      EXPECT_EQ(0, dlg.GetResult()) << "Enter never closes the window";
    }
    // The last case leaves the street empty, yet the 98 letters of the case before it are expected
    // here. An empty field adds nothing to the filter but does not wipe the criterion kept from an
    // earlier search.
    EXPECT_EQ(std::string(98, 'Q'), dlg.ViewOf(kCityView).Criteria()[directory::kFieldStreet]);
  });
}

TEST_F(MainWindowTest, TheSameSearchTwiceGivesTheSameOrder) {
  RunMainWindow([&](CDirectoryDlg& dlg) {
    std::vector<std::string> typed = {"", Cp1251("ов"), "", "", ""};
    std::vector<int> hits = ModelHits(City(), typed);
    // The second round starts from a list that is already filtered, and must still give the same
    // rows in the same order.
    for (int round = 0; round < 2; ++round) {
      TypeSearchFields(dlg, typed);
      Click(dlg, IDC_SEARCH);
      ExpectCityListShows(dlg, City(), hits);
    }
  });
}

TEST_F(MainWindowTest, NoHitsBoxWhileTheWindowIsBusy) {
  CMessageBoxRecorder boxes;
  std::string titleDuringBox;
  // Both variables start with values that fail the checks below, so a callback that does not run
  // cannot pass for a busy window.
  bool buttonEnabledDuringBox = true;
  RunMainWindow([&](CDirectoryDlg& dlg) {
    // The callback runs while the box would be on the screen, before the search goes on. That is
    // the only moment when the busy title and the disabled button can be seen from here, since
    // both are back to normal once Click returns.
    boxes.OnShow([&](const CMessageBoxRecorder::Box&) {
      titleDuringBox = dlg.GetWindowText();
      buttonEnabledDuringBox = ::IsWindowEnabled(::GetDlgItem(dlg.m_hWnd, IDC_SEARCH)) != FALSE;
    });
    TypeSearchFields(dlg, {"", "", "NOWHERE", "", ""});
    Click(dlg, IDC_SEARCH);
    // An ASSERT, because the next line takes the first box and there must be one.
    ASSERT_EQ(1u, boxes.Boxes().size());
    const CMessageBoxRecorder::Box& box = boxes.Boxes()[0];
    EXPECT_EQ(kNoRecords, box.text);
    EXPECT_EQ(kInfo, box.caption);
    EXPECT_EQ(static_cast<UINT>(MB_OK | MB_ICONERROR), box.type);
    EXPECT_EQ(dlg.m_hWnd, box.owner);
    EXPECT_EQ(kSearching, titleDuringBox);
    EXPECT_FALSE(buttonEnabledDuringBox);
    EXPECT_EQ(0, ItemCount(dlg.ViewOf(kCityView).List().m_hWnd));
    EXPECT_EQ("0", ControlText(dlg.m_hWnd, IDC_TOTAL));
    EXPECT_EQ(kTitle, dlg.GetWindowText());
    EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(dlg.m_hWnd, IDC_SEARCH)));
  });
}

// The play and stop requests the animation control receives, in order, beside the boxes shown.
std::vector<std::string>* g_events = nullptr;
// A hook procedure gets no context pointer of its own, so what it watches and where it writes have
// to be globals.
HWND g_animation = nullptr;
HHOOK g_animationHook = nullptr;

// A WH_CALLWNDPROC hook sees sent messages before their window does, so an event is noted ahead of
// anything the window does in answer. The lParam is looked into only under HC_ACTION, and each
// call is passed on so that other hooks still work.
LRESULT CALLBACK WatchAnimation(int code, WPARAM wParam, LPARAM lParam) {
  auto* call = reinterpret_cast<CWPSTRUCT*>(lParam);
  if (code == HC_ACTION && call->hwnd == g_animation) {
    if (call->message == ACM_PLAY) g_events->push_back("play");
    if (call->message == ACM_STOP) g_events->push_back("stop");
  }
  return CallNextHookEx(g_animationHook, code, wParam, lParam);
}

// The engine refuses the query (a sort on a field the table lacks): its text is shown while the
// window is still busy, and then the window comes back to rest and searches again.
TEST_F(MainWindowTest, AFailedQueryIsShownAndTheWindowComesBackToRest) {
  CMessageBoxRecorder boxes;
  std::vector<std::string> events;
  RunMainWindow([&](CDirectoryDlg& dlg) {
    // The box is written into the same list as play and stop, so its place between them can be
    // checked.
    boxes.OnShow([&](const CMessageBoxRecorder::Box&) {
      events.push_back(dlg.GetWindowText() == kSearching ? "box while busy" : "box at rest");
    });
    // Set straight on the result set, where a search replaces the filter but leaves the sort
    // alone. The next query therefore asks for a field that the table does not have.
    dlg.ViewOf(kCityView).Table().ResultSet()->m_strSort = "[nosuch]";
    TypeSearchFields(dlg, {"25", "", "", "", ""});
    // The globals are filled before the hook goes in and g_events is cleared only after it comes
    // out, because WatchAnimation uses the pointer without testing it.
    g_events = &events;
    g_animation = ::GetDlgItem(dlg.m_hWnd, IDC_ANIMATE);
    g_animationHook =
        SetWindowsHookExA(WH_CALLWNDPROC, WatchAnimation, nullptr, GetCurrentThreadId());
    Click(dlg, IDC_SEARCH);
    UnhookWindowsHookEx(g_animationHook);
    g_events = nullptr;

    EXPECT_EQ((std::vector<std::string>{"play", "box while busy", "stop"}), events);
    ASSERT_EQ(1u, boxes.Boxes().size());
    // The engine's text is a format string, so only the part before its first % can be compared
    // with the box. The text must contain a %: without one, find gives npos and resize throws.
    std::string lead = tarvik::msg::kBadSort;
    lead.resize(lead.find('%'));
    EXPECT_EQ(lead, boxes.Boxes()[0].text.substr(0, lead.size())) << boxes.Boxes()[0].text;
    // The mask keeps only the buttons of the box and leaves its icon unchecked.
    EXPECT_EQ(static_cast<UINT>(MB_OK), boxes.Boxes()[0].type & MB_TYPEMASK);
    EXPECT_EQ(kTitle, dlg.GetWindowText());
    EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(dlg.m_hWnd, IDC_SEARCH)));
    EXPECT_EQ(0, dlg.GetResult());

    boxes.Clear();
    // With the sort gone the same telephone, still in its field, has to be found, which shows that
    // the failure left the result set usable.
    dlg.ViewOf(kCityView).Table().ResultSet()->m_strSort.clear();
    Click(dlg, IDC_SEARCH);
    EXPECT_TRUE(boxes.Boxes().empty());
    ExpectCityListShows(dlg, City(), ModelHits(City(), {"25", "", "", "", ""}));
  });
}

// What the search's windows are told, in order, while a search runs: the command that starts
// it, the search button switched off and on, the animation's play and stop, the title, each
// search field read, the list's item count, the no-records box and the count field.
struct SearchWatch {
  // The handles are filled in once the window exists and stay the same for all the cases; only the
  // events are emptied between them.
  HWND dialog = nullptr;
  HWND button = nullptr;
  HWND animation = nullptr;
  HWND list = nullptr;
  HWND total = nullptr;
  std::vector<std::string> events;
};
// Null except while a case is being watched, and WatchSearch notes nothing while it is null.
SearchWatch* g_watch = nullptr;
HHOOK g_watchHook = nullptr;

LRESULT CALLBACK WatchSearch(int code, WPARAM wParam, LPARAM lParam) {
  auto* call = reinterpret_cast<CWPSTRUCT*>(lParam);
  if (code == HC_ACTION && g_watch) {
    SearchWatch& w = *g_watch;
    const HWND h = call->hwnd;
    // A lambda, so that lParam is read as a string only in the WM_SETTEXT branches. In the other
    // messages it is no text pointer.
    const auto text = [&] { return std::string(reinterpret_cast<const char*>(call->lParam)); };
    if (h == w.dialog && call->message == WM_COMMAND) {
      // Enter reaches the dialog as the command IDOK and the button as a click on IDC_SEARCH. They
      // are noted under different names, so the log shows which way a search came in.
      if (LOWORD(call->wParam) == IDOK) w.events.push_back("IDOK");
      if (LOWORD(call->wParam) == IDC_SEARCH && HIWORD(call->wParam) == BN_CLICKED) {
        w.events.push_back("search clicked");
      }
    } else if (h == w.button && call->message == WM_ENABLE) {
      // Windows sends WM_ENABLE only when the state really changes, so switching off a button that
      // is already off would leave no event.
      w.events.push_back(call->wParam ? "button on" : "button off");
    } else if (h == w.animation && call->message == ACM_PLAY) {
      w.events.push_back("play");
    } else if (h == w.animation && call->message == ACM_STOP) {
      w.events.push_back("stop");
    } else if (h == w.dialog && call->message == WM_SETTEXT) {
      w.events.push_back(text() == kSearching ? "title searching"
                         : text() == kTitle   ? "title back"
                                              : "title " + text());
    } else if (call->message == WM_GETTEXT && ::GetParent(h) == w.dialog) {
      // The range test needs the five field ids to follow one another from IDC_PHONE to IDC_ROOM,
      // which are 1002 to 1006 in the expected steps. Reads of other children are not noted.
      const int id = ::GetDlgCtrlID(h);
      if (id >= IDC_PHONE && id <= IDC_ROOM) w.events.push_back("read " + std::to_string(id));
    } else if (h == w.list && call->message == LVM_SETITEMCOUNT) {
      w.events.push_back("items " + std::to_string(call->wParam));
    } else if (h == w.total && call->message == WM_SETTEXT) {
      w.events.push_back("total " + text());
    }
  }
  return CallNextHookEx(g_watchHook, code, wParam, lParam);
}

// A search makes its steps in this order, whether it comes by Enter in a field (through OnOK)
// or by the Search button, with hits and without: the button off, the animation, the title, the
// five fields read in field order, the query, the list's count, the box when there is no hit,
// the count field, the button on, the title back and the animation stopped.
TEST_F(MainWindowTest, ASearchMakesItsStepsInOrder) {
  CMessageBoxRecorder boxes;
  SearchWatch watch;
  // The box sends none of the watched messages, so the recorder adds it to the same list, and its
  // place among the steps can be checked.
  boxes.OnShow([&](const CMessageBoxRecorder::Box&) { watch.events.push_back("box"); });
  RunMainWindow([&](CDirectoryDlg& dlg) {
    watch.dialog = dlg.m_hWnd;
    watch.button = ::GetDlgItem(dlg.m_hWnd, IDC_SEARCH);
    watch.animation = ::GetDlgItem(dlg.m_hWnd, IDC_ANIMATE);
    watch.list = dlg.ViewOf(kCityView).List().m_hWnd;
    watch.total = ::GetDlgItem(dlg.m_hWnd, IDC_TOTAL);
    const struct {
      const char* what;
      std::vector<std::string> typed;
      bool byEnter;
    } cases[] = {
        {"hits by Enter", {"25", "", "", "", ""}, true},
        {"hits by the button", {"25", "", "", "", ""}, false},
        {"no hits by Enter", {"", "", "NOWHERE", "", ""}, true},
        {"no hits by the button", {"", "", "NOWHERE", "", ""}, false},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.what);
      TypeSearchFields(dlg, c.typed);
      const std::string hits = std::to_string(ModelHits(City(), c.typed).size());
      std::vector<std::string> expected = {c.byEnter ? "IDOK" : "search clicked",
                                           "button off",
                                           "play",
                                           "title searching",
                                           "read 1002",
                                           "read 1003",
                                           "read 1004",
                                           "read 1005",
                                           "read 1006",
                                           "items " + hits};
      if (hits == "0") expected.push_back("box");
      for (const char* last : {"button on", "title back", "stop"}) expected.push_back(last);
      // The total goes in front of the last three steps, and so after the box if there is one.
      // With no hits the end reads items 0, box, total 0, button on, title back, stop; with the
      // four hits for 25 it reads items 4, total 4, button on, title back, stop.
      expected.insert(expected.end() - 3, "total " + hits);
      // The list still holds the events of the case before. Typing is not recorded, because the
      // hook goes in only after it.
      watch.events.clear();
      g_watch = &watch;
      g_watchHook = SetWindowsHookExA(WH_CALLWNDPROC, WatchSearch, nullptr, GetCurrentThreadId());
      if (c.byEnter) {
        // Enter is pressed in the street field here, while other tests use the telephone field:
        // the search must not depend on which field has the focus.
        PressKey(dlg, IDC_STREET, VK_RETURN);
      } else {
        Click(dlg, IDC_SEARCH);
      }
      UnhookWindowsHookEx(g_watchHook);
      g_watch = nullptr;
      EXPECT_EQ(expected, watch.events);
      EXPECT_EQ(0, dlg.GetResult()) << "Enter never closes the window";
    }
  });
}

// Clicks the header item of column `column` where it is on the screen now.
void ClickHeader(CDirectoryDlg& dlg, int column) {
  ClickHeader(dlg.m_hWnd, dlg.ViewOf(kCityView).List().m_hWnd, column);
}

TEST_F(MainWindowTest, ColumnClicksSortAndKeepTheFilter) {
  CMessageBoxRecorder boxes;
  RunMainWindow([&](CDirectoryDlg& dlg) {
    std::vector<std::string> typed = {"", "", "a", "", ""};
    TypeSearchFields(dlg, typed);
    Click(dlg, IDC_SEARCH);
    // Taken before the first click, so that each sort can be shown to leave the condition
    // untouched.
    const std::string filter = dlg.ViewOf(kCityView).Filter();
    std::vector<int> hits = ModelHits(City(), typed);

    // Columns dragged into another order still sort by the field they show.
    int order[5] = {4, 3, 2, 1, 0};
    // The array gives the column shown at each position, so the apartment now comes first and the
    // telephone last. The column numbers do not change: a click on column 2 still has to sort by
    // street.
    ASSERT_TRUE(ListView_SetColumnOrderArray(dlg.ViewOf(kCityView).List().m_hWnd, 5, order));
    // Column 3 comes twice in a row because a second click on a column must not turn the order
    // round; both clicks are compared with the same expected rows.
    for (int column : {2, 0, 1, 4, 3, 3}) {
      SCOPED_TRACE(column);
      ClickHeader(dlg, column);
      EXPECT_EQ(filter, dlg.ViewOf(kCityView).Table().ResultSet()->m_strFilter);
      ExpectCityListShows(dlg, City(), ModelSorted(City(), hits, column));
    }

    ClickHeader(dlg, 2);
    typed = {"", "", "", "", ""};
    TypeSearchFields(dlg, typed);
    Click(dlg, IDC_SEARCH);
    // The sort chosen by a click outlives a new search. The empty fields lift the filter, and all
    // twelve rows come back in street order.
    EXPECT_EQ("[street]", dlg.ViewOf(kCityView).Table().ResultSet()->m_strSort);
    ExpectCityListShows(dlg, City(), ModelSorted(City(), AllRows(City().size()), 2));
  });
  EXPECT_TRUE(boxes.Boxes().empty());
}

// The header shows which column the list is sorted by: none at the start, then the column last
// clicked, wherever it was dragged; in the favourites the notes column sorts nothing and leaves
// the mark where it was.
TEST_F(MainWindowTest, TheHeaderMarksTheSortedColumn) {
  RunMainWindow([&](CDirectoryDlg& dlg) {
    // A sort column of -1 stands for a header without a mark.
    EXPECT_EQ(-1, dlg.ViewOf(kCityView).Header().GetSortColumn());
    EXPECT_EQ(-1, dlg.ViewOf(kFavoritesView).Header().GetSortColumn());
    for (int column : {2, 0, 4}) {
      ClickHeader(dlg, column);
      EXPECT_EQ(column, dlg.ViewOf(kCityView).Header().GetSortColumn());
    }
    int order[5] = {4, 3, 2, 1, 0};
    ASSERT_TRUE(ListView_SetColumnOrderArray(dlg.ViewOf(kCityView).List().m_hWnd, 5, order));
    ClickHeader(dlg, 1);
    EXPECT_EQ(1, dlg.ViewOf(kCityView).Header().GetSortColumn());

    // The favourites must be on the screen first, as ClickHeader clicks the item where it is
    // shown.
    Click(dlg, IDC_SHOW_FAVORITES);
    HWND favorites = dlg.ViewOf(kFavoritesView).List().m_hWnd;
    ClickHeader(dlg.m_hWnd, favorites, 3);
    EXPECT_EQ(3, dlg.ViewOf(kFavoritesView).Header().GetSortColumn());
    ClickHeader(dlg.m_hWnd, favorites, 5);
    EXPECT_EQ(3, dlg.ViewOf(kFavoritesView).Header().GetSortColumn());
    EXPECT_EQ(1, dlg.ViewOf(kCityView).Header().GetSortColumn()) << "each list has its own";
  });
}

TEST_F(MainWindowTest, CellsComeFromTheResultSet) {
  CMessageBoxRecorder boxes;
  RunMainWindow([&](CDirectoryDlg& dlg) {
    HWND list = dlg.ViewOf(kCityView).List().m_hWnd;
    EXPECT_EQ("999990", CellText(list, 4, 0));
    EXPECT_EQ("", CellText(list, 4, 1)) << "a Null name";
    EXPECT_EQ("", CellText(list, 5, 3)) << "a Null house";
    EXPECT_EQ(Cp1251("ОБЪЕДКОВ А.А."), CellText(list, 2, 1));

    // A small buffer: cut to its capacity, nothing written past it.
    char buffer[16];
    // The filler shows how far the list writes: a byte that is no longer # has been touched.
    memset(buffer, '#', sizeof(buffer));
    LVITEMA item = {};
    item.iSubItem = 1;
    item.pszText = buffer;
    // Room for four bytes is three letters and the closing zero, one byte to a letter in this code
    // page. ИВАНОВ И.И. therefore comes back as ИВА, and the 12 bytes from buffer + 4 must still
    // be #.
    item.cchTextMax = 4;
    SendMessageA(list, LVM_GETITEMTEXTA, 0, reinterpret_cast<LPARAM>(&item));
    EXPECT_EQ(Cp1251("ИВА"), std::string(buffer));
    EXPECT_EQ(std::string(12, '#'), std::string(buffer + 4, 12));

    // An item the result set no longer holds (the list told of more rows than there are).
    ListView_SetItemCountEx(list, City().size() + 3, LVSICF_NOINVALIDATEALL);
    // The list now claims 15 items while the result set ends at row 11. Row 13 must be answered
    // with an empty text, not with an error box or the text of a neighbouring row.
    EXPECT_EQ("", CellText(list, static_cast<int>(City().size()) + 1, 0));
    EXPECT_EQ("", CellText(list, static_cast<int>(City().size()) + 1, 2));
    EXPECT_EQ("", CellText(list, 0, 7)) << "a column the list does not have";
  });
  EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(MainWindowTest, ViewSwitchingRefillsFieldsAndCount) {
  // With neither a table beside the program nor a path to one, the favourites stay closed, which
  // the search further down depends on.
  PutFavoritesTableBesideExe(nullptr);
  SetFavoritPath("");
  CMessageBoxRecorder boxes;
  RunMainWindow([&](CDirectoryDlg& dlg) {
    TypeSearchFields(dlg, {"25", Cp1251("ов"), "", "", ""});
    Click(dlg, IDC_SEARCH);
    const std::string cityCount = ControlText(dlg.m_hWnd, IDC_TOTAL);
    // What is typed from here on is not searched for, so it must be gone after the switch there
    // and back; only the last searched values return.
    TypeSearchFields(dlg, {"", "", "", "", ""});
    TypeSearchFields(dlg, {"", "", Cp1251("не искали"), "", ""});

    // Already in the city view: the city tab changes nothing.
    dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_SHOW_CITY, BN_CLICKED),
                    reinterpret_cast<LPARAM>(::GetDlgItem(dlg.m_hWnd, IDC_SHOW_CITY)));
    EXPECT_EQ(Cp1251("не искали"), ControlText(dlg.m_hWnd, IDC_STREET));
    EXPECT_TRUE(dlg.ViewOf(kCityView).List().GetStyle() & WS_VISIBLE);

    // Gives the favourites a count and criteria as if a search had run there. The empty favourites
    // could not produce 17, so the fields and the total can only have come from what the view
    // remembers.
    dlg.ViewOf(kFavoritesView).Remember(17, {"9", "F", "", "", "1"});
    Click(dlg, IDC_SHOW_FAVORITES);
    EXPECT_FALSE(dlg.ViewOf(kCityView).List().GetStyle() & WS_VISIBLE);
    EXPECT_TRUE(dlg.ViewOf(kFavoritesView).List().GetStyle() & WS_VISIBLE);
    EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(dlg.m_hWnd, IDC_SHOW_FAVORITES)));
    EXPECT_TRUE(::IsWindowVisible(::GetDlgItem(dlg.m_hWnd, IDC_SHOW_CITY)));
    EXPECT_EQ("17", ControlText(dlg.m_hWnd, IDC_TOTAL));
    const char* favorites[5] = {"9", "F", "", "", "1"};
    const int ids[5] = {IDC_PHONE, IDC_NAME, IDC_STREET, IDC_HOUSE, IDC_ROOM};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(favorites[i], ControlText(dlg.m_hWnd, ids[i]));

    // Already in the favourites view: that tab changes nothing either.
    SetDlgItemTextA(dlg.m_hWnd, IDC_HOUSE, "typed");
    // The button of the current view is hidden, so its command is sent to the dialog directly
    // instead of being clicked.
    dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_SHOW_FAVORITES, BN_CLICKED),
                    reinterpret_cast<LPARAM>(::GetDlgItem(dlg.m_hWnd, IDC_SHOW_FAVORITES)));
    EXPECT_EQ("typed", ControlText(dlg.m_hWnd, IDC_HOUSE));

    // The favourites table is not open yet: its search says so and changes nothing.
    boxes.Clear();
    Click(dlg, IDC_SEARCH);
    ASSERT_EQ(1u, boxes.Boxes().size());
    EXPECT_EQ(Cp1251("Таблица избранного не открыта. Поиск невозможен."), boxes.Boxes()[0].text);
    EXPECT_EQ(kTitle, dlg.GetWindowText());

    Click(dlg, IDC_SHOW_CITY);
    EXPECT_TRUE(dlg.ViewOf(kCityView).List().GetStyle() & WS_VISIBLE);
    EXPECT_EQ(cityCount, ControlText(dlg.m_hWnd, IDC_TOTAL));
    // The name was typed in lower case and comes back in upper case, which is how the criterion is
    // kept.
    const std::string city[5] = {"25", Cp1251("ОВ"), "", "", ""};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(city[i], ControlText(dlg.m_hWnd, ids[i])) << i;
  });
}

// Records the menu that the window tracks, and closes it again.
struct TrackedMenu {
  HMENU menu = nullptr;
  std::vector<UINT> ids;
  // Stays at -1, -1 when no menu window was seen.
  POINT at = {-1, -1};
  bool destroyedAfter = false;
};
TrackedMenu* g_tracked = nullptr;
HHOOK g_hook = nullptr;

// Tracking a menu runs a message loop of its own, so the WM_CONTEXTMENU sent by ContextMenuWith
// returns only once the menu is closed. This hook makes that happen: it notes the items when the
// popup is about to open and ends the menu when it falls idle.
LRESULT CALLBACK WatchMenus(int code, WPARAM wParam, LPARAM lParam) {
  auto* call = reinterpret_cast<CWPSTRUCT*>(lParam);
  // The items are read now because the window destroys the menu after tracking it. Only the first
  // popup is taken.
  if (code == HC_ACTION && call->message == WM_INITMENUPOPUP && g_tracked->menu == nullptr) {
    g_tracked->menu = reinterpret_cast<HMENU>(call->wParam);
    for (int i = 0; i < GetMenuItemCount(g_tracked->menu); ++i) {
      g_tracked->ids.push_back(GetMenuItemID(g_tracked->menu, i));
    }
  }
  // The owner is sent WM_ENTERIDLE once the menu is on the screen and waiting for input, so its
  // position is final by then. The lParam is the menu's window, and MSGF_MENU leaves out the idle
  // messages of dialogs.
  if (code == HC_ACTION && call->message == WM_ENTERIDLE && call->wParam == MSGF_MENU) {
    RECT rect;
    if (GetWindowRect(reinterpret_cast<HWND>(call->lParam), &rect)) {
      g_tracked->at = {rect.left, rect.top};
    }
    EndMenu();
  }
  return CallNextHookEx(g_hook, code, wParam, lParam);
}

TrackedMenu ContextMenuWith(CDirectoryDlg& dlg, HWND focus, POINT at) {
  TrackedMenu tracked;
  g_tracked = &tracked;
  ::SetFocus(focus);
  g_hook = SetWindowsHookExA(WH_CALLWNDPROC, WatchMenus, nullptr, GetCurrentThreadId());
  // The message names the city list even when the favourites are tested, so the right menu can
  // only come from the focus set above. A point of -1, -1 is how Windows reports a context menu
  // asked for from the keyboard.
  dlg.SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(dlg.ViewOf(kCityView).List().m_hWnd),
                  MAKELPARAM(at.x, at.y));
  UnhookWindowsHookEx(g_hook);
  // Cleared only after the hook is gone, since WatchMenus uses the pointer without testing it.
  g_tracked = nullptr;
  // Checked after the message has returned: by then the window must have destroyed the menu it
  // made, or every right click would leak one.
  tracked.destroyedAfter = tracked.menu != nullptr && !IsMenu(tracked.menu);
  return tracked;
}

TEST_F(MainWindowTest, ContextMenuFollowsTheFocus) {
  RunMainWindow([&](CDirectoryDlg& dlg) {
    POINT at = {300, 200};
    TrackedMenu city = ContextMenuWith(dlg, dlg.ViewOf(kCityView).List().m_hWnd, at);
    EXPECT_EQ((std::vector<UINT>{ID_CITY_TO_FAVORITES, ID_CITY_EDIT}), city.ids);
    EXPECT_EQ(at.x, city.at.x);
    EXPECT_EQ(at.y, city.at.y);
    EXPECT_TRUE(city.destroyedAfter);

    // With the focus in a search field no menu may be tracked, even though the message names the
    // list.
    TrackedMenu none = ContextMenuWith(dlg, ::GetDlgItem(dlg.m_hWnd, IDC_PHONE), at);
    EXPECT_EQ(nullptr, none.menu);

    Click(dlg, IDC_SHOW_FAVORITES);
    TrackedMenu favorites =
        ContextMenuWith(dlg, dlg.ViewOf(kFavoritesView).List().m_hWnd, {250, 150});
    EXPECT_EQ((std::vector<UINT>{ID_FAVORITES_NEW, ID_FAVORITES_EDIT, ID_FAVORITES_DELETE}),
              favorites.ids);
    EXPECT_EQ(250, favorites.at.x);
    EXPECT_TRUE(favorites.destroyedAfter);
  });
}

// From the keyboard the menu comes without a point: it opens just below the left end of the
// focused row, or at the list's corner when no row has the focus; never at the screen's corner.
TEST_F(MainWindowTest, ContextMenuFromTheKeyboardOpensAtTheFocusedRow) {
  RunMainWindow([&](CDirectoryDlg& dlg) {
    HWND list = dlg.ViewOf(kCityView).List().m_hWnd;
    RECT client;
    ::GetClientRect(list, &client);
    ::MapWindowPoints(list, nullptr, reinterpret_cast<POINT*>(&client), 2);
    // A fresh list has no focused row, which is the case where the menu has to fall back to the
    // corner of the list.
    ASSERT_EQ(-1, dlg.ViewOf(kCityView).List().FocusedRow());
    TrackedMenu none = ContextMenuWith(dlg, list, {-1, -1});
    ASSERT_NE(nullptr, none.menu);
    EXPECT_EQ(client.left, none.at.x);
    EXPECT_EQ(client.top, none.at.y);

    // The first row, one in the middle and the last of the twelve.
    for (int row : {0, 4, 11}) {
      SCOPED_TRACE(row);
      MarkRow(list, row);
      TrackedMenu menu = ContextMenuWith(dlg, list, {-1, -1});
      ASSERT_NE(nullptr, menu.menu);
      RECT rect;
      ASSERT_TRUE(ListView_GetItemRect(list, row, &rect, LVIR_BOUNDS));
      ::MapWindowPoints(list, nullptr, reinterpret_cast<POINT*>(&rect), 2);
      EXPECT_EQ(rect.bottom, menu.at.y) << "just below the row";
      EXPECT_GT(menu.at.x, rect.left);
      EXPECT_LT(menu.at.x, rect.left + 40);
    }

    Click(dlg, IDC_SHOW_FAVORITES);
    TrackedMenu favorites =
        ContextMenuWith(dlg, dlg.ViewOf(kFavoritesView).List().m_hWnd, {-1, -1});
    EXPECT_EQ((std::vector<UINT>{ID_FAVORITES_NEW, ID_FAVORITES_EDIT, ID_FAVORITES_DELETE}),
              favorites.ids);
    // The list has no rows here, so the menu has no row to open at; the check is only that it
    // stays away from the screen's corner.
    EXPECT_GT(favorites.at.x, 0);
    EXPECT_GT(favorites.at.y, 0);
  });
}

TEST_F(MainWindowTest, EscapeClosesTheWindow) {
  INT_PTR result = RunMainWindow([&](CDirectoryDlg& dlg) {
    // Enter starts a search and must leave the result at 0, so the IDCANCEL returned at the end
    // can only come from Escape.
    PressKey(dlg, IDC_PHONE, VK_RETURN);
    EXPECT_EQ(0, dlg.GetResult());
    PressKey(dlg, IDC_PHONE, VK_ESCAPE);
  });
  EXPECT_EQ(IDCANCEL, result);
}

TEST_F(MainWindowTest, AMissingTableIsReportedAndNothingTouchesIt) {
  // Both places are emptied: no table beside the program, and a PhonesPath folder that holds none.
  PutCityTableBesideExe(nullptr);
  std::string empty = FixtureFolder("no_table");
  SetPhonesPath(empty);
  // The expected text is taken from the engine for the same folder, so the test follows its
  // wording. It must not be empty, or a box without a text could match it.
  std::string expected = EngineOpenError(empty, "PHONES");
  ASSERT_FALSE(expected.empty());

  CMessageBoxRecorder boxes;
  RunMainWindow([&](CDirectoryDlg& dlg) {
    ASSERT_EQ(1u, boxes.Boxes().size());
    EXPECT_EQ(expected, boxes.Boxes()[0].text);
    EXPECT_EQ(static_cast<UINT>(MB_OK), boxes.Boxes()[0].type & MB_TYPEMASK);
    // The view keeps the folder it tried last, although nothing was opened there.
    EXPECT_EQ(empty, dlg.ViewOf(kCityView).Path());
    EXPECT_EQ(nullptr, dlg.ViewOf(kCityView).Table().Database());
    EXPECT_EQ(nullptr, dlg.ViewOf(kCityView).Table().ResultSet());
    EXPECT_EQ(0, ItemCount(dlg.ViewOf(kCityView).List().m_hWnd));
    EXPECT_EQ("0", ControlText(dlg.m_hWnd, IDC_TOTAL));

    boxes.Clear();
    TypeSearchFields(dlg, {"1", "", "", "", ""});
    PressKey(dlg, IDC_PHONE, VK_RETURN);
    ASSERT_EQ(1u, boxes.Boxes().size());
    EXPECT_EQ(Cp1251("Таблица городских телефонов не открыта. Поиск невозможен."),
              boxes.Boxes()[0].text);
    EXPECT_EQ(kTitle, dlg.GetWindowText());
    EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(dlg.m_hWnd, IDC_SEARCH)));

    boxes.Clear();
    // The notification is built by hand and sent to the dialog. Without a result set there is
    // nothing to sort, and the click must pass without a box.
    NMLISTVIEW click = {};
    click.hdr = {dlg.ViewOf(kCityView).List().m_hWnd, IDC_CITY_LIST,
                 static_cast<UINT>(LVN_COLUMNCLICK)};
    click.iSubItem = 1;
    dlg.SendMessage(WM_NOTIFY, IDC_CITY_LIST, reinterpret_cast<LPARAM>(&click));
    // The list is told of two rows so that it really asks for a cell. With no result set behind it
    // the answer must be an empty text.
    ListView_SetItemCountEx(dlg.ViewOf(kCityView).List().m_hWnd, 2, LVSICF_NOINVALIDATEALL);
    EXPECT_EQ("", CellText(dlg.ViewOf(kCityView).List().m_hWnd, 0, 0));
    EXPECT_TRUE(boxes.Boxes().empty());
  });
}

// The platform's files, except that the chosen call of the opening steps (folder test or table
// open, counted together from 1) runs out of memory.
class OutOfMemoryEnv : public tarvik::Env {
 public:
  explicit OutOfMemoryEnv(int failingCall) : m_failingCall(failingCall) {}
  tarvik::Status OpenExisting(const std::string& path, bool writable,
                              std::unique_ptr<tarvik::File>* file) override {
    // Counted before the real call, so the step that fails does not reach the file system at all.
    // CreateNew, ListFiles and the remaining calls are passed on uncounted.
    Step();
    return Default()->OpenExisting(path, writable, file);
  }
  tarvik::Status CreateNew(const std::string& path, std::unique_ptr<tarvik::File>* file) override {
    return Default()->CreateNew(path, file);
  }
  bool DirExists(const std::string& dir) override {
    Step();
    return Default()->DirExists(dir);
  }
  tarvik::Status ListFiles(const std::string& dir, std::vector<std::string>* names) override {
    return Default()->ListFiles(dir, names);
  }
  bool Exists(const std::string& path) override { return Default()->Exists(path); }
  tarvik::Status RemoveFile(const std::string& path) override {
    return Default()->RemoveFile(path);
  }
  tarvik::Status Rename(const std::string& from, const std::string& to) override {
    return Default()->Rename(from, to);
  }

 private:
  void Step() {
    // Throws once only: the counter then moves past the chosen number and later steps succeed.
    // With 2 the favourites folder passes as call 1, the favourites table throws as call 2, and
    // the city folder and table pass as calls 3 and 4.
    if (++m_calls == m_failingCall) throw std::bad_alloc();
  }
  int m_failingCall;
  int m_calls = 0;
};

TEST_F(MainWindowTest, MemoryRunningOutInAnOpenShowsTheEnginesTextAndClosesTheTable) {
  // The favourites open first, then the city table; each opens its folder, then its table. The
  // engine says that memory ran out as every engine error, in its own words.
  struct Case {
    const char* what;
    int failingCall;
    // Settles the state of both tables, since exactly one of them fails in each case: the
    // favourites must be open whenever the city table is not.
    bool cityOpen;
  } cases[] = {
      {"favourites folder", 1, true},
      {"favourites table", 2, true},
      {"city folder", 3, false},
      {"city table", 4, false},
  };
  const std::string noMemory = Cp1251(
      "Не хватает памяти или адресного пространства: операция прервана и ничего не изменила.");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new environment for each case, because its counter has to start again from zero.
    OutOfMemoryEnv env(c.failingCall);
    CMessageBoxRecorder boxes;
    RunMainWindow(
        [&](CDirectoryDlg& dlg) {
          ASSERT_EQ(1u, boxes.Boxes().size());
          const CMessageBoxRecorder::Box& box = boxes.Boxes()[0];
          EXPECT_EQ(AfxGetAppName(), box.caption);
          EXPECT_EQ(static_cast<UINT>(MB_OK | MB_ICONEXCLAMATION), box.type);
          EXPECT_EQ(noMemory, box.text);
          EXPECT_EQ(c.cityOpen, dlg.ViewOf(kCityView).IsBaseOpen());
          EXPECT_EQ(!c.cityOpen, dlg.ViewOf(kFavoritesView).IsBaseOpen());
          if (c.cityOpen) {
            EXPECT_EQ(nullptr, dlg.ViewOf(kFavoritesView).Table().Database());
            EXPECT_EQ(nullptr, dlg.ViewOf(kFavoritesView).Table().ResultSet());
            EXPECT_EQ(std::to_string(City().size()), ControlText(dlg.m_hWnd, IDC_TOTAL));
          } else {
            EXPECT_EQ(nullptr, dlg.ViewOf(kCityView).Table().Database());
            EXPECT_EQ(nullptr, dlg.ViewOf(kCityView).Table().ResultSet());
            // Running out of memory is no reason to try PhonesPath, although a good table with 3
            // rows lies there: the city view stays closed and the count is 0.
            EXPECT_EQ("0", ControlText(dlg.m_hWnd, IDC_TOTAL));
            EXPECT_EQ(0, ItemCount(dlg.ViewOf(kCityView).List().m_hWnd));
          }
        },
        &env);
  }
}

TEST_F(MainWindowTest, ATableHeldElsewhereFallsBackToPhonesPath) {
  // The helper is another process, so the two events need names by which it can find them; it gets
  // the names on its command line.
  const std::string ready = "TarvikTestHoldReady", release = "TarvikTestHoldRelease";
  // Manual-reset and not signalled at first, so a signal stays on until the handle is closed,
  // whichever side comes to wait later.
  HANDLE readyEvent = CreateEventA(nullptr, TRUE, FALSE, ready.c_str());
  HANDLE releaseEvent = CreateEventA(nullptr, TRUE, FALSE, release.c_str());
  std::string command = "\"" + ExeFolder() + "hold_file.exe\" \"" + ExeFolder() + "phones.dbf\" " +
                        ready + " " + release;
  STARTUPINFOA startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process = {};
  // The call takes a writable command line, hence the plain string and &command[0].
  ASSERT_TRUE(CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                             &startup, &process));
  // The process is waited for as well, so a helper that ends early gives WAIT_OBJECT_0 + 1 and
  // fails the test at once, not after the full 30 seconds.
  HANDLE waitFor[2] = {readyEvent, process.hProcess};
  ASSERT_EQ(WAIT_OBJECT_0, WaitForMultipleObjects(2, waitFor, FALSE, 30000))
      << "the helper could not hold the table";

  CMessageBoxRecorder boxes;
  RunMainWindow([&](CDirectoryDlg& dlg) {
    EXPECT_EQ(elsewhere_, dlg.ViewOf(kCityView).Path());
    ExpectCityListShows(dlg, Elsewhere(), AllRows(Elsewhere().size()));
  });
  // The fallback is silent: the user gets the other table without being told that the first one
  // was held.
  EXPECT_TRUE(boxes.Boxes().empty());

  // The helper has to let go and end before the test does, because TearDown writes phones.dbf
  // again.
  SetEvent(releaseEvent);
  WaitForSingleObject(process.hProcess, 30000);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  CloseHandle(readyEvent);
  CloseHandle(releaseEvent);
}

// Not a check of pixels: the picture is for a person to look at (main_window.bmp beside the
// test program).
TEST_F(MainWindowTest, ScreenshotAfterASearch) {
  RunMainWindow([&](CDirectoryDlg& dlg) {
    TypeSearchFields(dlg, {"", Cp1251("ов"), "", "", ""});
    PressKey(dlg, IDC_PHONE, VK_RETURN);
    EXPECT_TRUE(SaveScreenshot(dlg, "main_window.bmp"));
  });
}

// A sixth field of a table's schema is a column of the list, with the schema's header and width,
// and its cells are answered from the result set like the other five.
TEST_F(MainWindowTest, ASixthFieldOfTheSchemaIsAColumnOfTheList) {
  // Static, because the schema below refers to this array by pointer and does not hold the fields
  // itself.
  static constexpr directory::Field kSixFields[] = {
      directory::kDirectoryFields[0],
      directory::kDirectoryFields[1],
      directory::kDirectoryFields[2],
      directory::kDirectoryFields[3],
      directory::kDirectoryFields[4],
      {"district", "District", "District", 80, true, false, true, true, 0, 0, 0},
  };
  const directory::Schema six = {kSixFields, 6};
  const directory::TableInfo table = {"phones.dbf", "PhonesPath", "SELECT * FROM PHONES", six, 6};
  std::vector<tarvik::test::Col> cols = tarvik::test::CityCols();
  // The column bears the name of the sixth schema field in upper case, and the one record below
  // fills it with North.
  cols.push_back({"DISTRICT", 20});
  tarvik::MemEnv mem;
  mem.PutFile("/db/phones.dbf",
              tarvik::test::TableBytes(cols, {{"1", "N", "S", "H", "R", "North"}}));
  // Opened from memory, so neither the tables on disk nor the window's own views are involved. It
  // stands outside the callback and so outlives the list that is filled from it.
  directory::DirectoryTable opened(table);
  ASSERT_FALSE(opened.Open(&mem, "/db").failed());

  RunMainWindow([&](CDirectoryDlg& dlg) {
    CDirectoryListCtrl list;
    CColorHeaderCtrl header;
    // The dialog's own lists were set up with their own schemas, so a further list is made with
    // the dialog as parent. With LVS_OWNERDATA it stores no text and has to ask for each cell.
    ASSERT_TRUE(
        list.Create(WS_CHILD | LVS_REPORT | LVS_OWNERDATA, CRect(0, 0, 300, 100), &dlg, 4242));
    SetUpDirectoryList(list, header, six);
    HWND headerWindow = ::GetDlgItem(list.m_hWnd, 0);
    ASSERT_EQ(6, static_cast<int>(::SendMessageA(headerWindow, HDM_GETITEMCOUNT, 0, 0)));
    char text[64] = {};
    HDITEMA item = {};
    item.mask = HDI_TEXT;
    item.pszText = text;
    item.cchTextMax = sizeof(text);
    ::SendMessageA(headerWindow, HDM_GETITEMA, 5, reinterpret_cast<LPARAM>(&item));
    EXPECT_STREQ("District", text);
    EXPECT_EQ(80, list.GetColumnWidth(5));

    char cell[64] = {};
    // The request a list would send for its first row and sixth column, built by hand and given
    // straight to the function that answers it.
    NMLVDISPINFOA request = {};
    request.item.mask = LVIF_TEXT;
    request.item.iItem = 0;
    request.item.iSubItem = 5;
    request.item.pszText = cell;
    request.item.cchTextMax = sizeof(cell);
    EXPECT_FALSE(AnswerCellRequest(opened, &request.hdr).failed());
    EXPECT_STREQ("North", cell);
  });
}

}  // namespace
