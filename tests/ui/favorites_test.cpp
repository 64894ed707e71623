// The favourites on the real main window: the store's folder and opening, its changes and
// counts, the list, the record commands of both lists, and what each leaves in the table files.
#include <string>
#include <vector>

#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include "city_fixture.h"
#include "engine/dao.h"
#include "ui/main_window/directory_dlg.h"
#include "engine/messages.h"
#include "framework/app.h"
#include "framework/dialog_script.h"
#include "framework/msgbox.h"
#include "main_window_util.h"
#include "res/resource.h"

namespace {

// Drives the real main window with scripted dialogs and recorded message boxes, and compares what
// it shows with plain vectors kept as models. The fixture puts known city and favourites tables
// beside the program before a test starts; the test opens the window through RunMainWindow, sends
// it commands, makes the same change to its model and checks the list against it. A dialog's
// script must be queued before the command that opens the dialog, since otherwise the fixture's
// handler cancels it and fails the test. Checks of the table files come after RunMainWindow has
// returned.
const std::string kNoRecords = Cp1251("Нет записей в данном представлении");
const std::string kInfo = Cp1251("Информация");
// Taken from the engine's own message table, so the tests follow a change of its wording.
const std::string kNoCurrentRecord = tarvik::msg::kNoCurrentRecord;

// Row 0 is an ordinary record, row 1 has no name and no apartment, and row 2 has long values: its
// telephone of 8 characters, street of 30, house of 7 and apartment of 6 are as long as a copy to
// the favourites allows.
const std::vector<CityRow>& CityRows() {
  // A function-local static is built on the first call and lives to the end of the program, so
  // tests may keep references to its rows or pass its address.
  static const std::vector<CityRow> rows = {
      {"2345671", Cp1251("ИВАНОВ И.И."), Cp1251("ЛЕНИНА"), "12", "5"},
      {"772500", "", "A*B", "3", ""},
      {"12345678", Cp1251("КОНСТАНТИНОПОЛЬ"), std::string(30, 'S'), "1234567", "123456"},
  };
  return rows;
}

// Notes, a Null name, names in both letter cases, and a street a wildcard would match.
const std::vector<FavoriteRow>& Favorites() {
  // Tests address these rows by index, for example row 1 for its empty note and row 4 as the last
  // one, so a row inserted in the middle changes what they expect.
  static const std::vector<FavoriteRow> rows = {
      {"2345671", Cp1251("Иванов И.И."), Cp1251("Ленина"), "12", "5", Cp1251("друг детства")},
      {"251100", Cp1251("ПЕТРОВ П.П."), "O'HARA", "1", "2", ""},
      {"772500", "", "A*B", "3", "", Cp1251("без имени")},
      {"123450", Cp1251("СИДОРОВ С.С."), Cp1251("ЛЕНИНА"), "4", "1", "note"},
      {"999990", Cp1251("ОВЧИНИН О."), "AXB", "5a", "12", ""},
  };
  return rows;
}

// Returns the rows in the order of the indexes, so it serves for search hits and for sorted orders
// alike. The indexes are not checked and must lie within rows.
std::vector<FavoriteRow> Pick(const std::vector<FavoriteRow>& rows, const std::vector<int>& at) {
  std::vector<FavoriteRow> picked;
  for (int i : at) picked.push_back(rows[i]);
  return picked;
}

// The five searched fields of the favourites, for the search model.
std::vector<CityRow> AsCityRows(const std::vector<FavoriteRow>& rows) {
  // Drops the note and keeps the order, so an index that ModelHits or ModelSorted returns for the
  // result also addresses the same favourite in the source rows.
  std::vector<CityRow> five;
  for (const FavoriteRow& r : rows) five.push_back({r.phones, r.users, r.street, r.house, r.room});
  return five;
}

// Paints the list at once, asking for every cell it shows.
void RepaintNow(HWND list) {
  ::RedrawWindow(list, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

// A city row has no note, so the expected copy has an empty one.
FavoriteRow FromCity(const CityRow& r) {
  return {r.phones, r.users, r.street, r.house, r.room, ""};
}

// Expects the table file to hold exactly these rows (deleted ones dropped), as stored.
void ExpectFavoritesFileHolds(const std::vector<FavoriteRow>& rows) {
  std::vector<std::vector<std::string>> live;
  // Rows marked as deleted stay in what ReadStoredRows returns, so they are left out here before
  // the counts are compared.
  for (const StoredRow& r : ReadStoredRows(FavoritesBesideExe())) {
    if (!r.deleted) live.push_back(r.values);
  }
  // Must be fatal, because the loop below indexes live by the positions of rows. It ends this
  // helper alone; the calling test goes on.
  ASSERT_EQ(rows.size(), live.size());
  for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(StoredValues(rows[i]), live[i]) << "row " << i;
}

// Fails the test for any dialog that opens unscripted, and cancels it.
class NoUnexpectedDialog {
 public:
  // The setter hands back the handler it replaces, which is kept so that the destructor can put it
  // back.
  NoUnexpectedDialog()
      : m_previous(SetUnscriptedDialogHandler([](CDialog& d) {
          // ADD_FAILURE does not return, so the next line still closes the dialog and the modal
          // call that opened it can come back instead of hanging the test.
          ADD_FAILURE() << "a dialog opened from template " << d.GetTemplateId();
          d.EndDialog(IDCANCEL);
        })) {}
  ~NoUnexpectedDialog() { SetUnscriptedDialogHandler(m_previous); }

 private:
  DialogScript m_previous;
};

// Googletest builds a new fixture object for each test, so the tables and the dialog handler are
// set up again each time. A test that needs other tables replaces them before it opens the window.
class FavoritesTest : public ::testing::Test {
 protected:
  void SetUp() override { StartWithTablesBesideExe(CityRows(), Favorites()); }
  void TearDown() override {
    // A script that was queued but not used would otherwise wait for a dialog of the next test.
    ClearDialogScripts();
    PutFavoritesTableBesideExe(nullptr);
    // Set back so that a folder chosen by one test does not decide where a later one finds its
    // favourites.
    SetFavoritPath("");
  }
  // Being a member, it is in force before SetUp and until after TearDown, so it covers the whole
  // test.
  NoUnexpectedDialog m_noDialog;
};

TEST_F(FavoritesTest, TheTableBesideTheProgramWinsOverFavoritPath) {
  // Stored without a trailing backslash: taken exactly as stored.
  std::string elsewhere = FixtureFolder("favorit_path");
  elsewhere.pop_back();
  std::vector<FavoriteRow> other = {{"100", Cp1251("ДАЛЬНИЙ Д."), "", "", "", ""}};
  WriteFavoritesTable(elsewhere + "\\users.dbf", other);
  SetFavoritPath(elsewhere);

  CMessageBoxRecorder boxes;
  RunMainWindow([&](CDirectoryDlg& dlg) {
    EXPECT_EQ(ExeFolder(), dlg.ViewOf(kFavoritesView).Path());
    ExpectFavoritesListShows(dlg, Favorites());
  });
  // With the table beside the program gone, the second window has to choose its folder again and
  // falls back to the stored path.
  PutFavoritesTableBesideExe(nullptr);
  RunMainWindow([&](CDirectoryDlg& dlg) {
    EXPECT_EQ(elsewhere, dlg.ViewOf(kFavoritesView).Path());
    ExpectFavoritesListShows(dlg, other);
  });
  EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(FavoritesTest, NoTableAnywhereIsOneMessageAndEveryCommandAQuietNoOp) {
  PutFavoritesTableBesideExe(nullptr);
  std::string expected = EngineOpenError("", "USERS");
  // An empty expectation would also match a box without text, so the test stops here if no error
  // text came back.
  ASSERT_FALSE(expected.empty());

  CMessageBoxRecorder boxes;
  RunMainWindow([&](CDirectoryDlg& dlg) {
    // A failed ASSERT inside the lambda leaves the lambda alone, which is enough to keep
    // Boxes()[0] from being read when there is no box.
    ASSERT_EQ(1u, boxes.Boxes().size());
    EXPECT_EQ(expected, boxes.Boxes()[0].text);
    EXPECT_EQ(static_cast<UINT>(MB_OK), boxes.Boxes()[0].type & MB_TYPEMASK);
    EXPECT_EQ("", dlg.ViewOf(kFavoritesView).Path());
    EXPECT_EQ(nullptr, dlg.ViewOf(kFavoritesView).Table().Database());
    EXPECT_EQ(nullptr, dlg.ViewOf(kFavoritesView).Table().ResultSet());
    EXPECT_EQ(0, ItemCount(dlg.ViewOf(kFavoritesView).List().m_hWnd));
    // The missing favourites leave the city view working: its total still counts the city's rows.
    EXPECT_EQ(std::to_string(CityRows().size()), ControlText(dlg.m_hWnd, IDC_TOTAL));

    // Forgets the opening error, so that the check for no boxes below speaks of the commands
    // alone.
    boxes.Clear();
    MarkRow(dlg.ViewOf(kCityView).List().m_hWnd, 0);
    Command(dlg, ID_CITY_TO_FAVORITES);
    Click(dlg, IDC_SHOW_FAVORITES);
    EXPECT_EQ("0", ControlText(dlg.m_hWnd, IDC_TOTAL));
    for (UINT id : {ID_FAVORITES_NEW, ID_FAVORITES_EDIT, ID_FAVORITES_DELETE}) Command(dlg, id);
    for (UINT message : {WM_DECRYPT_FAVORITES, WM_ENCRYPT_FAVORITES}) {
      EXPECT_EQ(0, dlg.SendMessage(message, 0, 0));
    }
    // Sends the notification that a click on a column header would cause, here for column 1, the
    // name.
    NMLISTVIEW click = {};
    click.hdr = {dlg.ViewOf(kFavoritesView).List().m_hWnd, IDC_FAVORITES_LIST,
                 static_cast<UINT>(LVN_COLUMNCLICK)};
    click.iSubItem = 1;
    dlg.SendMessage(WM_NOTIFY, IDC_FAVORITES_LIST, reinterpret_cast<LPARAM>(&click));
    // Gives the list two items although no table is open, so that it asks for the text of a cell
    // no result set can supply. The answer has to be an empty text.
    ListView_SetItemCountEx(dlg.ViewOf(kFavoritesView).List().m_hWnd, 2, LVSICF_NOINVALIDATEALL);
    EXPECT_EQ("", CellText(dlg.ViewOf(kFavoritesView).List().m_hWnd, 0, 0));
    // The streamed text is evaluated only when the check fails, and then there is a first box to
    // read.
    EXPECT_TRUE(boxes.Boxes().empty()) << boxes.Boxes()[0].text;

    // Return in a search field starts a search, which unlike the commands above does tell the user
    // that the table is not open.
    PressKey(dlg, IDC_PHONE, VK_RETURN);
    ASSERT_EQ(1u, boxes.Boxes().size());
    EXPECT_EQ(Cp1251("Таблица избранного не открыта. Поиск невозможен."), boxes.Boxes()[0].text);
  });
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(FavoritesBesideExe().c_str()))
      << "no table is created";
}

TEST_F(FavoritesTest, AnEmptyTableAtStartGivesNoBox) {
  // A pointer to an empty vector writes a table with no rows, whereas nullptr removes the table,
  // the case of the previous test.
  std::vector<FavoriteRow> none;
  PutFavoritesTableBesideExe(&none);
  CMessageBoxRecorder boxes;
  RunMainWindow([&](CDirectoryDlg& dlg) {
    EXPECT_TRUE(dlg.ViewOf(kFavoritesView).IsBaseOpen());
    EXPECT_EQ(0, dlg.ViewOf(kFavoritesView).Count());
    Click(dlg, IDC_SHOW_FAVORITES);
    ExpectFavoritesListShows(dlg, none);
    EXPECT_TRUE(boxes.Boxes().empty());
  });
}

TEST_F(FavoritesTest, InsertEditAndDeleteKeepTheCount) {
  // Changed step by step along with the table: 5 rows at the start, 6 after the insert, still 6
  // after the edit and the cancelled dialogs, and 5 after the delete.
  std::vector<FavoriteRow> model = Favorites();
  CMessageBoxRecorder boxes;
  RunMainWindow([&](CDirectoryDlg& dlg) {
    HWND list = dlg.ViewOf(kFavoritesView).List().m_hWnd;
    Click(dlg, IDC_SHOW_FAVORITES);

    // New: the dialog opens empty; the row joins the end; the count follows.
    FavoriteRow added = {"5550101", Cp1251("Новиков Н."),       Cp1251("Садовая"), "7",
                         "70",      Cp1251("соседи\r\nпо даче")};
    ScriptDialog(IDD_FAVORITE_EDIT, [&](CDialog& d) {
      for (int id : {IDC_PHONE, IDC_NAME, IDC_STREET, IDC_HOUSE, IDC_ROOM, IDC_NOTES}) {
        EXPECT_EQ("", ControlText(d.m_hWnd, id)) << id;
      }
      // FillAndPress returns a script; calling it at once with d lets the checks above and the
      // filling share a single dialog script.
      FillAndPress({{IDC_PHONE, added.phones},
                    {IDC_NAME, added.users},
                    {IDC_STREET, added.street},
                    {IDC_HOUSE, added.house},
                    {IDC_ROOM, added.room},
                    {IDC_NOTES, added.info}})(d);
    });
    // Clears what is already waiting to be painted, so that the WholeWindowInvalid check below is
    // not met by an invalidation from before the command.
    ValidateWindow(dlg);
    Command(dlg, ID_FAVORITES_NEW);
    model.push_back(added);
    ExpectFavoritesListShows(dlg, model);
    EXPECT_TRUE(WholeWindowInvalid(dlg, list));
    directory::RowTexts read;
    // Reads the new row through the window's own reader instead of the list's cells; it is the
    // last of six, so its index is 5.
    ASSERT_FALSE(dlg.ReadFavorite(static_cast<int>(model.size()) - 1, &read).failed());
    EXPECT_EQ(added.phones, read[directory::kFieldPhone]) << "a plain telephone reads back exactly";
    EXPECT_EQ(added.users, read[directory::kFieldName]) << "a plain name reads back exactly";
    // The note holds a line break, which has to survive the way into the table and back.
    EXPECT_EQ(added.info, read[directory::kFieldInfo]);

    // Cancelling the new row does nothing at all.
    ScriptDialog(IDD_FAVORITE_EDIT, FillAndPress({{IDC_PHONE, "1"}}, IDCANCEL));
    Command(dlg, ID_FAVORITES_NEW);
    ExpectFavoritesListShows(dlg, model);

    // Edit: the dialog opens on the marked row; the row keeps its place; no new count.
    MarkRow(list, 1);
    ScriptDialog(IDD_FAVORITE_EDIT, [&](CDialog& d) {
      EXPECT_EQ(model[1].phones, ControlText(d.m_hWnd, IDC_PHONE));
      EXPECT_EQ(model[1].users, ControlText(d.m_hWnd, IDC_NAME));
      EXPECT_EQ(model[1].street, ControlText(d.m_hWnd, IDC_STREET));
      EXPECT_EQ("", ControlText(d.m_hWnd, IDC_NOTES)) << "a Null field opens empty";
      // The list behind still paints, and its cell requests move the result set.
      RepaintNow(list);
      // The fields are filled after the repaint on purpose: an edit that relied on the result set
      // staying where the dialog found it would now write to another row.
      FillAndPress({{IDC_NAME, Cp1251("яковлев я.")}, {IDC_NOTES, Cp1251("коллега")}})(d);
    });
    Command(dlg, ID_FAVORITES_EDIT);
    model[1].users = Cp1251("яковлев я.");
    model[1].info = Cp1251("коллега");
    ExpectFavoritesListShows(dlg, model);

    // Cancel writes nothing but still repaints.
    ScriptDialog(IDD_FAVORITE_EDIT, FillAndPress({{IDC_PHONE, "000"}}, IDCANCEL));
    ValidateWindow(dlg);
    Command(dlg, ID_FAVORITES_EDIT);
    EXPECT_TRUE(WholeWindowInvalid(dlg, list));
    ExpectFavoritesListShows(dlg, model);

    // Delete asks; No keeps the row, Yes removes it.
    EXPECT_TRUE(boxes.Boxes().empty());
    // The first question is answered No, so the same row can be used again for the Yes below.
    boxes.QueueAnswer(IDNO);
    MarkRow(list, 0);
    Command(dlg, ID_FAVORITES_DELETE);
    ASSERT_EQ(1u, boxes.Boxes().size());
    EXPECT_EQ(Cp1251("Удалить эту запись?"), boxes.Boxes()[0].text);
    EXPECT_EQ(Cp1251("Предупреждение"), boxes.Boxes()[0].caption);
    EXPECT_EQ(static_cast<UINT>(MB_YESNO | MB_ICONEXCLAMATION), boxes.Boxes()[0].type);
    EXPECT_EQ(dlg.m_hWnd, boxes.Boxes()[0].owner);
    ExpectFavoritesListShows(dlg, model);
    boxes.Clear();
    boxes.QueueAnswer(IDYES);
    ValidateWindow(dlg);
    // Row 0 is still marked from the refused delete, so it is the row that goes now.
    Command(dlg, ID_FAVORITES_DELETE);
    EXPECT_EQ(1u, boxes.Boxes().size());
    model.erase(model.begin());
    ExpectFavoritesListShows(dlg, model);
    EXPECT_TRUE(WholeWindowInvalid(dlg, list));
  });
  ExpectFavoritesFileHolds(model);
}

TEST_F(FavoritesTest, DeletingTheLastRowShowsTheNoRecordsBox) {
  std::vector<FavoriteRow> one = {Favorites()[1]};
  PutFavoritesTableBesideExe(&one);
  // IDYES is the answer for the questions of this test, so no answer has to be queued before the
  // delete.
  CMessageBoxRecorder boxes(IDYES);
  RunMainWindow([&](CDirectoryDlg& dlg) {
    Click(dlg, IDC_SHOW_FAVORITES);
    MarkRow(dlg.ViewOf(kFavoritesView).List().m_hWnd, 0);
    Command(dlg, ID_FAVORITES_DELETE);
    // Box 0 is the question about the delete and box 1 the notice that no rows are left.
    ASSERT_EQ(2u, boxes.Boxes().size());
    EXPECT_EQ(kNoRecords, boxes.Boxes()[1].text);
    EXPECT_EQ(kInfo, boxes.Boxes()[1].caption);
    ExpectFavoritesListShows(dlg, {});
  });
  ExpectFavoritesFileHolds({});
}

TEST_F(FavoritesTest, RowsAddedOrEditedUnderASearchStayPutUntilTheNextSearch) {
  CMessageBoxRecorder boxes;
  RunMainWindow([&](CDirectoryDlg& dlg) {
    HWND list = dlg.ViewOf(kFavoritesView).List().m_hWnd;
    Click(dlg, IDC_SHOW_FAVORITES);
    std::vector<std::string> typed = {"", Cp1251("ов"), "", "", ""};
    TypeSearchFields(dlg, typed);
    Click(dlg, IDC_SEARCH);
    // The text is found in the names of rows 0, 1, 3 and 4; row 2 has no name. shown[0] is
    // therefore Иванов, the row edited below.
    std::vector<int> hits = ModelHits(AsCityRows(Favorites()), typed);
    ASSERT_EQ(4u, hits.size()) << "Иванов in mixed case among them";
    std::vector<FavoriteRow> shown = Pick(Favorites(), hits);
    ExpectFavoritesListShows(dlg, shown);

    // Matches nothing of the filter, and still shows last and is counted.
    FavoriteRow added = {"1", "ZZZ", "", "", "", ""};
    ScriptDialog(IDD_FAVORITE_EDIT, FillAndPress({{IDC_PHONE, "1"}, {IDC_NAME, "ZZZ"}}));
    Command(dlg, ID_FAVORITES_NEW);
    shown.push_back(added);
    ExpectFavoritesListShows(dlg, shown);

    // Edited out of the filter, the row keeps its place.
    MarkRow(list, 0);
    ScriptDialog(IDD_FAVORITE_EDIT, FillAndPress({{IDC_NAME, "AAA"}}));
    Command(dlg, ID_FAVORITES_EDIT);
    shown[0].users = "AAA";
    ExpectFavoritesListShows(dlg, shown);

    // The search fields still hold the same text. Of the five rows shown, AAA at index 0 and ZZZ
    // at index 4 no longer match, which leaves indexes 1 to 3.
    Click(dlg, IDC_SEARCH);
    ExpectFavoritesListShows(dlg, {shown[1], shown[2], shown[3]});
  });
}

TEST_F(FavoritesTest, CopyingACityRowCarriesItsStoredForm) {
  CMessageBoxRecorder boxes;
  std::vector<FavoriteRow> model = Favorites();
  RunMainWindow([&](CDirectoryDlg& dlg) {
    HWND city = dlg.ViewOf(kCityView).List().m_hWnd;
    // Twice the same row (two equal rows), then the row whose name is Null, then the row whose
    // values fill their slots exactly.
    for (int row : {0, 0, 1, 2}) {
      MarkRow(city, row);
      ValidateWindow(dlg);
      Command(dlg, ID_CITY_TO_FAVORITES);
      model.push_back(FromCity(CityRows()[row]));
      EXPECT_TRUE(WholeWindowInvalid(dlg, city));
      // The favourites' own count follows each copy, from 6 up to 9, while the total on the window
      // stays at the city's 3.
      EXPECT_EQ(static_cast<int>(model.size()), dlg.ViewOf(kFavoritesView).Count());
      EXPECT_EQ(std::to_string(CityRows().size()), ControlText(dlg.m_hWnd, IDC_TOTAL))
          << "the city view's count stays while it is shown";
    }
    Click(dlg, IDC_SHOW_FAVORITES);
    ExpectFavoritesListShows(dlg, model);
    // Copied while the favourites are shown, the new total shows at once.
    Click(dlg, IDC_SHOW_CITY);
    // The row is marked before the views are switched: the copy takes the row marked in the city
    // list even when that list is not the one shown.
    MarkRow(city, 1);
    Click(dlg, IDC_SHOW_FAVORITES);
    Command(dlg, ID_CITY_TO_FAVORITES);
    model.push_back(FromCity(CityRows()[1]));
    // Nine rows and this copy make 10, and the total shown is now that of the favourites.
    EXPECT_EQ(std::to_string(model.size()), ControlText(dlg.m_hWnd, IDC_TOTAL));
  });
  EXPECT_TRUE(boxes.Boxes().empty());
  ExpectFavoritesFileHolds(model);
}

TEST_F(FavoritesTest, AValueLongerThanItsSlotIsRefusedAndNothingIsWritten) {
  // Wider city fields than the record that carries a row to the favourites.
  struct Case {
    const char* label;
    CityRow row;
    int most;
  };
  // In each case a single field is too long, so the message can name only that one: 9 characters
  // against 8, 16 against 14, 31 against 30, 8 against 7 and 7 against 6.
  const Case cases[] = {
      {"Телефон", {"123456789", "A", "", "", ""}, 8},
      {"Имя", {"1", Cp1251("ОЧЕНЬ ДЛИННОЕ ИМ"), "", "", ""}, 14},
      {"Улица", {"1", "A", std::string(31, 'S'), "", ""}, 30},
      {"Дом", {"1", "A", "", "12345678", ""}, 7},
      {"Квартира", {"1", "A", "", "", "1234567"}, 6},
  };
  std::vector<CityRow> wide;
  for (const Case& c : cases) wide.push_back(c.row);
  PutCityTableBesideExe(nullptr);
  // These widths are 2 more than the limits in the cases, so the long values are stored whole and
  // the refusal has to come from the copy.
  WriteCityTable(ExeFolder() + "phones.dbf", wide, {10, 16, 32, 9, 8});

  CMessageBoxRecorder boxes;
  RunMainWindow([&](CDirectoryDlg& dlg) {
    for (int i = 0; i < static_cast<int>(wide.size()); ++i) {
      SCOPED_TRACE(cases[i].label);
      boxes.Clear();
      MarkRow(dlg.ViewOf(kCityView).List().m_hWnd, i);
      Command(dlg, ID_CITY_TO_FAVORITES);
      ASSERT_EQ(1u, boxes.Boxes().size());
      // The label is converted like the rest of the sentence, because the box's text is compared
      // as Windows-1251 bytes.
      EXPECT_EQ(Cp1251("Запись не перенесена в избранное: поле '") + Cp1251(cases[i].label) +
                    Cp1251("' длиннее ") + std::to_string(cases[i].most) + Cp1251(" знаков."),
                boxes.Boxes()[0].text);
      EXPECT_EQ(dlg.m_hWnd, boxes.Boxes()[0].owner);
      EXPECT_EQ(static_cast<int>(Favorites().size()), dlg.ViewOf(kFavoritesView).Count());
    }
  });
  // TearDown does not touch the city table, so the ordinary one is put back here in place of the
  // wide one.
  PutCityTableBesideExe(&CityRows());
  ExpectFavoritesFileHolds(Favorites());
}

TEST_F(FavoritesTest, EditingACityRowWritesAllFiveFieldsInPlace) {
  std::vector<CityRow> model = CityRows();
  CMessageBoxRecorder boxes;
  RunMainWindow([&](CDirectoryDlg& dlg) {
    HWND city = dlg.ViewOf(kCityView).List().m_hWnd;
    // Double-click opens the edit on the marked row, filled in plain form.
    MarkRow(city, 0);
    ScriptDialog(IDD_CITY_EDIT, [&](CDialog& d) {
      EXPECT_EQ(model[0].phones, ControlText(d.m_hWnd, IDC_PHONE));
      EXPECT_EQ(model[0].users, ControlText(d.m_hWnd, IDC_NAME));
      EXPECT_EQ(model[0].room, ControlText(d.m_hWnd, IDC_ROOM));
      RepaintNow(city);
      FillAndPress({{IDC_NAME, Cp1251("иванова а.")}, {IDC_STREET, Cp1251("Мира")}})(d);
    });
    NMITEMACTIVATE dbl = {};
    // A double-click reaches the window as this notification from the list, so sending it takes
    // the same way into the edit as the mouse does.
    dbl.hdr = {city, IDC_CITY_LIST, static_cast<UINT>(NM_DBLCLK)};
    dbl.iItem = 0;
    ValidateWindow(dlg);
    dlg.SendMessage(WM_NOTIFY, IDC_CITY_LIST, reinterpret_cast<LPARAM>(&dbl));
    model[0].users = Cp1251("иванова а.");
    model[0].street = Cp1251("Мира");
    EXPECT_TRUE(WholeWindowInvalid(dlg, city));
    EXPECT_EQ(model[0].users, CellText(city, 0, 1)) << "the name is not upper-cased";
    EXPECT_EQ(3, ItemCount(city));

    // The Null name opens empty; Cancel writes nothing.
    MarkRow(city, 1);
    ScriptDialog(IDD_CITY_EDIT, [&](CDialog& d) {
      EXPECT_EQ("", ControlText(d.m_hWnd, IDC_NAME));
      FillAndPress({{IDC_NAME, "X"}}, IDCANCEL)(d);
    });
    Command(dlg, ID_CITY_EDIT);
    ExpectCityListShows(dlg, model, {0, 1, 2});
  });
  EXPECT_TRUE(boxes.Boxes().empty());
  std::vector<StoredRow> stored = ReadStoredRows(ExeFolder() + "phones.dbf");
  // Deleted rows are not filtered out here, so equal counts also show that the edit changed the
  // row in place and did not delete it and append a new one.
  ASSERT_EQ(model.size(), stored.size());
  for (size_t i = 0; i < model.size(); ++i) EXPECT_EQ(StoredValues(model[i]), stored[i].values);
}

// Delete, Edit and Copy with no current row end alike, in the engine's "Нет текущей записи.";
// Delete asks nothing about a row that is not there, and nothing is changed.
TEST_F(FavoritesTest, CommandsWithNoMarkedRowEndInTheEnginesError) {
  // Yes is the standing answer, so a question asked without a current row would not stop the
  // delete but would show up as an extra box.
  CMessageBoxRecorder boxes(IDYES);
  RunMainWindow([&](CDirectoryDlg& dlg) {
    Click(dlg, IDC_SHOW_FAVORITES);
    // A selection mark of -1 means that the list has no marked row.
    ASSERT_EQ(-1, dlg.ViewOf(kFavoritesView).List().GetSelectionMark());
    Command(dlg, ID_FAVORITES_DELETE);
    ASSERT_EQ(1u, boxes.Boxes().size()) << "no question, the error alone";
    EXPECT_EQ(kNoCurrentRecord, boxes.Boxes()[0].text);
    ExpectFavoritesListShows(dlg, Favorites());

    // No dialog opens: NoUnexpectedDialog fails the test if one does.
    boxes.Clear();
    Command(dlg, ID_FAVORITES_EDIT);
    ASSERT_EQ(1u, boxes.Boxes().size());
    EXPECT_EQ(kNoCurrentRecord, boxes.Boxes()[0].text);

    // A newer search marks its first hit, not the row marked before; a mark beyond the rows is
    // what deleting the last row leaves.
    MarkRow(dlg.ViewOf(kFavoritesView).List().m_hWnd, 4);
    TypeSearchFields(dlg, {"", Cp1251("петров"), "", "", ""});
    Click(dlg, IDC_SEARCH);
    ASSERT_EQ(1, ItemCount(dlg.ViewOf(kFavoritesView).List().m_hWnd));
    EXPECT_EQ(0, dlg.ViewOf(kFavoritesView).List().GetSelectionMark());
    boxes.Clear();
    Command(dlg, ID_FAVORITES_DELETE);
    ASSERT_EQ(2u, boxes.Boxes().size()) << "the question, then no rows left";
    ASSERT_EQ(0, ItemCount(dlg.ViewOf(kFavoritesView).List().m_hWnd));
    // The mark stays at 0 although the list is empty, which is the mark past the rows that the
    // next two commands meet.
    ASSERT_EQ(0, dlg.ViewOf(kFavoritesView).List().GetSelectionMark());
    boxes.Clear();
    Command(dlg, ID_FAVORITES_EDIT);
    ASSERT_EQ(1u, boxes.Boxes().size());
    EXPECT_EQ(kNoCurrentRecord, boxes.Boxes()[0].text);
    boxes.Clear();
    Command(dlg, ID_FAVORITES_DELETE);
    ASSERT_EQ(1u, boxes.Boxes().size()) << "a mark past the rows is no current row either";
    EXPECT_EQ(kNoCurrentRecord, boxes.Boxes()[0].text);

    Click(dlg, IDC_SHOW_CITY);
    ASSERT_EQ(-1, dlg.ViewOf(kCityView).List().GetSelectionMark());
    for (UINT id : {ID_CITY_EDIT, ID_CITY_TO_FAVORITES}) {
      boxes.Clear();
      Command(dlg, id);
      ASSERT_EQ(1u, boxes.Boxes().size()) << id;
      EXPECT_EQ(kNoCurrentRecord, boxes.Boxes()[0].text);
    }
  });
  // The one delete that went through took row 1, the single hit of the search, so the other four
  // remain in their order.
  ExpectFavoritesFileHolds(Pick(Favorites(), {0, 2, 3, 4}));
}

// Deleting the last row moves the mark to the new last row, and Edit works on it.
TEST_F(FavoritesTest, AfterTheLastRowIsDeletedTheNewLastRowIsMarked) {
  CMessageBoxRecorder boxes(IDYES);
  // With five favourites this is 4, which is also the number of rows left after the delete; the
  // new last row then has index 3.
  const int last = static_cast<int>(Favorites().size()) - 1;
  RunMainWindow([&](CDirectoryDlg& dlg) {
    Click(dlg, IDC_SHOW_FAVORITES);
    HWND list = dlg.ViewOf(kFavoritesView).List().m_hWnd;
    MarkRow(list, last);
    Command(dlg, ID_FAVORITES_DELETE);
    ASSERT_EQ(1u, boxes.Boxes().size()) << "the question alone";
    ASSERT_EQ(last, ItemCount(list));
    EXPECT_EQ(last - 1, dlg.ViewOf(kFavoritesView).List().GetSelectionMark());
    EXPECT_EQ(last - 1, dlg.ViewOf(kFavoritesView).List().SelectedRow());
    boxes.Clear();
    // Removing the last row does not shift the others, so index 3 of the original rows still names
    // the row now marked.
    const FavoriteRow& now = Favorites()[last - 1];
    ScriptDialog(IDD_FAVORITE_EDIT, [&](CDialog& d) {
      EXPECT_EQ(now.street, ControlText(d.m_hWnd, IDC_STREET));
      FillAndPress({{IDC_STREET, "NEW"}}, IDOK)(d);
    });
    Command(dlg, ID_FAVORITES_EDIT);
    // The checks of the dialog sit inside its script, so an unused script would mean that they
    // never ran.
    EXPECT_EQ(0u, PendingDialogScripts());
    EXPECT_TRUE(boxes.Boxes().empty());
  });
  std::vector<FavoriteRow> want = Favorites();
  want.pop_back();
  want.back().street = "NEW";
  ExpectFavoritesFileHolds(want);
}

TEST_F(FavoritesTest, SearchesAndSortsOfTheFavourites) {
  struct Case {
    const char* what;
    std::vector<std::string> typed;
  };
  const Case cases[] = {
      {"telephone", {"25", "", "", "", ""}},
      {"name", {"", Cp1251("ов"), "", "", ""}},
      {"street with a wildcard character", {"", "", "a*b", "", ""}},
      {"house", {"", "", "", "5a", ""}},
      {"apartment", {"", "", "", "", "1"}},
      {"all five", {"2", Cp1251("ов"), Cp1251("ленина"), "4", "1"}},
      {"all empty", {"", "", "", "", ""}},
  };
  CMessageBoxRecorder boxes;
  RunMainWindow([&](CDirectoryDlg& dlg) {
    Click(dlg, IDC_SHOW_FAVORITES);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      boxes.Clear();
      TypeSearchFields(dlg, c.typed);
      PressKey(dlg, IDC_PHONE, VK_RETURN);
      std::vector<int> hits = ModelHits(AsCityRows(Favorites()), c.typed);
      ExpectFavoritesListShows(dlg, Pick(Favorites(), hits));
      // A search without hits shows one box and a search with hits shows none.
      EXPECT_EQ(hits.empty() ? 1u : 0u, boxes.Boxes().size());
      // The filter that the view remembers and the one its result set runs with have to be the
      // same text.
      EXPECT_EQ(dlg.ViewOf(kFavoritesView).Filter(), dlg.ViewOf(kFavoritesView).Table().ResultSet()->m_strFilter);
    }

    // Each header twice: the same ascending order both times, and the filter stays.
    std::vector<std::string> typed = {"", "", "", "", ""};
    // The last case searched with all fields empty, so the sorts start from the rows of that
    // search.
    std::vector<int> all = ModelHits(AsCityRows(Favorites()), typed);
    HWND header = ::GetDlgItem(dlg.ViewOf(kFavoritesView).List().m_hWnd, 0);
    // Columns 1 and 2 come twice in a row, so an order that turned to descending on the second
    // click would fail.
    for (int column : {1, 1, 2, 2, 0, 4, 3}) {
      SCOPED_TRACE(column);
      RECT rect;
      ASSERT_TRUE(Header_GetItemRect(header, column, &rect));
      // The middle of the caption is well away from the dividers, where a press would start
      // resizing a column.
      LPARAM at = MAKELPARAM((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
      SendMessageA(header, WM_LBUTTONDOWN, MK_LBUTTON, at);
      SendMessageA(header, WM_LBUTTONUP, 0, at);
      Pump(dlg.m_hWnd);
      ExpectFavoritesListShows(
          dlg, Pick(Favorites(), ModelSorted(AsCityRows(Favorites()), all, column)));
    }

    // "Info" only repaints.
    const std::string sort = dlg.ViewOf(kFavoritesView).Table().ResultSet()->m_strSort;
    ValidateWindow(dlg);
    NMLISTVIEW click = {};
    click.hdr = {dlg.ViewOf(kFavoritesView).List().m_hWnd, IDC_FAVORITES_LIST,
                 static_cast<UINT>(LVN_COLUMNCLICK)};
    // Column 5 is the note, after the five searched fields 0 to 4. The sort left by the last
    // click, on column 3, has to stay.
    click.iSubItem = 5;
    dlg.SendMessage(WM_NOTIFY, IDC_FAVORITES_LIST, reinterpret_cast<LPARAM>(&click));
    EXPECT_EQ(sort, dlg.ViewOf(kFavoritesView).Table().ResultSet()->m_strSort);
    EXPECT_TRUE(WholeWindowInvalid(dlg, dlg.ViewOf(kFavoritesView).List().m_hWnd));
  });
}

TEST_F(FavoritesTest, EachViewRemembersItsCriteriaAsTyped) {
  CMessageBoxRecorder boxes;
  RunMainWindow([&](CDirectoryDlg& dlg) {
    TypeSearchFields(dlg, {"234", Cp1251("иван"), "", "", ""});
    Click(dlg, IDC_SEARCH);
    Click(dlg, IDC_SHOW_FAVORITES);
    std::vector<std::string> typed = {"", Cp1251("ов"), Cp1251("ленина"), "", ""};
    TypeSearchFields(dlg, typed);
    Click(dlg, IDC_SEARCH);
    // A field left empty keeps the text of the earlier search.
    TypeSearchFields(dlg, {"", "", Cp1251("ленина"), "", ""});
    Click(dlg, IDC_SEARCH);
    Click(dlg, IDC_SHOW_CITY);
    EXPECT_EQ("234", ControlText(dlg.m_hWnd, IDC_PHONE));
    // The remembered text comes back in capitals although it was typed in small letters.
    EXPECT_EQ(Cp1251("ИВАН"), ControlText(dlg.m_hWnd, IDC_NAME));
    Click(dlg, IDC_SHOW_FAVORITES);
    // The latest search had the name empty, so this text can only come from the search before it.
    EXPECT_EQ(Cp1251("ОВ"), ControlText(dlg.m_hWnd, IDC_NAME));
    EXPECT_EQ(Cp1251("ЛЕНИНА"), ControlText(dlg.m_hWnd, IDC_STREET));
    // Searching again with them finds the same rows.
    Click(dlg, IDC_SEARCH);
    // The fields now hold both the name and the street, so the expectation uses the criteria of
    // the first favourites search: rows 0 and 3.
    ExpectFavoritesListShows(dlg, Pick(Favorites(), ModelHits(AsCityRows(Favorites()), typed)));
  });
}

TEST_F(FavoritesTest, ADoubleClickBelowTheLastItemEditsTheMarkedRow) {
  RunMainWindow([&](CDirectoryDlg& dlg) {
    HWND list = dlg.ViewOf(kFavoritesView).List().m_hWnd;
    Click(dlg, IDC_SHOW_FAVORITES);
    MarkRow(list, 3);
    // The script sets this flag, because without it the test would also pass if no dialog opened.
    bool opened = false;
    ScriptDialog(IDD_FAVORITE_EDIT, [&](CDialog& d) {
      opened = true;
      EXPECT_EQ(Favorites()[3].phones, ControlText(d.m_hWnd, IDC_PHONE));
      PressDialogButton(d, IDCANCEL);
    });
    RECT client;
    ::GetClientRect(list, &client);
    // A point near the lower edge of the list, under its five rows, so the double-click hits no
    // item and the mark on row 3 has to decide.
    LPARAM below = MAKELPARAM(20, client.bottom - 5);
    SendMessageA(list, WM_LBUTTONDBLCLK, MK_LBUTTON, below);
    SendMessageA(list, WM_LBUTTONUP, 0, below);
    Pump(dlg.m_hWnd);
    EXPECT_TRUE(opened);
  });
}

// Not a check of pixels: the picture is for a person to look at (favorites_view.bmp beside the
// test program).
TEST_F(FavoritesTest, ScreenshotOfTheFavouritesView) {
  RunMainWindow([&](CDirectoryDlg& dlg) {
    Click(dlg, IDC_SHOW_FAVORITES);
    MarkRow(dlg.ViewOf(kFavoritesView).List().m_hWnd, 1);
    // The test fails only if the picture cannot be saved, whatever it shows.
    EXPECT_TRUE(SaveScreenshot(dlg, "favorites_view.bmp"));
  });
}

}  // namespace
