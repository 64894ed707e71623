// The whole-table commands and the settings on the real main window: what each command leaves in
// the table files, its failures, the way there through the settings dialog and the password, the
// folders chosen there, and the About box from the system menu.
#include <algorithm>
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include "city_fixture.h"
#include "engine/dao.h"
#include "ui/main_window/directory_dlg.h"
#include "data/record/record.h"
#include "engine/env.h"
#include "engine/testing/fault_env.h"
#include "engine/messages.h"
#include "framework/app.h"
#include "framework/dialog_script.h"
#include "framework/msgbox.h"
#include "framework/shell.h"
#include "main_window_util.h"
#include "res/resource.h"
#include "tests/dialogs/fixtures/admin_fixture.h"

namespace {

// Row positions matter: the searches and shifts below name rows by index, so 0, 3 and 5 are the
// ones in street ЛЕНИНА, and row 1 has no name while row 5 has no telephone. The quote in O'HARA
// and the star in A*B put characters with a meaning in filters into the data. The static vector
// lets the fixture hand out its address.
const std::vector<CityRow>& CityRows() {
  static const std::vector<CityRow> rows = {
      {"2345671", Cp1251("ИВАНОВ И.И."), Cp1251("ЛЕНИНА"), "12", "5"},
      {"251100", "", "O'HARA", "1", "2"},
      {"772500", Cp1251("ПЕТРОВ П.П."), "A*B", "3", ""},
      {"123450", Cp1251("СИДОРОВ С.С."), Cp1251("ЛЕНИНА"), "4", "1"},
      {"999990", Cp1251("БЕЛОВ Б."), Cp1251("МИРА"), "5a", "12"},
      {"", Cp1251("КУЗНЕЦОВ К."), Cp1251("ЛЕНИНА"), "7", "3"},
  };
  return rows;
}

// Like the city rows, this has an empty name at index 1, which the test of a null name relies on
// for both tables. Three rows against the city's six make a count taken from the wrong table show
// up in the closing box.
const std::vector<FavoriteRow>& Favorites() {
  static const std::vector<FavoriteRow> rows = {
      {"2345671", Cp1251("Иванов И.И."), Cp1251("Ленина"), "12", "5", Cp1251("друг")},
      {"251100", "", "O'HARA", "1", "2", "note"},
      {"772500", Cp1251("ПЕТРОВ П.П."), "A*B", "3", "", ""},
  };
  return rows;
}

std::string CityFile() { return ExeFolder() + "phones.dbf"; }

// The file's bytes without the header's last-update date, which every write sets.
std::string UndatedBytes(const std::string& path) {
  std::string data = ReadFileBytes(path);
  // Bytes 1 to 3 of a dbf header hold the year, month and day of the last update. They are
  // overwritten with three zero bytes, not erased, so the length and all later offsets stay
  // comparable. A file too short to have them is returned as it is.
  if (data.size() > 4) data.replace(1, 3, 3, '\0');
  return data;
}

// The stored values of every row of a file.
std::vector<std::vector<std::string>> FileValues(const std::string& path) {
  std::vector<std::vector<std::string>> values;
  for (const StoredRow& r : ReadStoredRows(path)) values.push_back(r.values);
  return values;
}

// Works for both row types through StoredValues, giving the form the file holds, so the result can
// be compared directly with FileValues.
template <typename Row>
std::vector<std::vector<std::string>> StoredRows(const std::vector<Row>& rows) {
  std::vector<std::vector<std::string>> values;
  for (const Row& r : rows) values.push_back(StoredValues(r));
  return values;
}

// `values` with telephone and name shifted `times` times by the scramble (negative: the other
// way) in the rows `only` (all when empty), where they have a value.
std::vector<std::vector<std::string>> Shifted(std::vector<std::vector<std::string>> values,
                                              int times, const std::vector<int>& only = {}) {
  // An empty `only` selects all rows, so a call cannot ask for no rows at all. `values` is a copy,
  // and the caller's expectation stays unshifted.
  for (size_t r = 0; r < values.size(); ++r) {
    bool chosen = only.empty();
    for (int i : only) chosen = chosen || static_cast<size_t>(i) == r;
    if (!chosen) continue;
    for (int field = 0; field < 2; ++field) {
      // The sum is taken as an int and cut back to one byte, so it wraps modulo 256 and a shift by
      // -1 exactly reverses a shift by 1. An empty value has no characters to visit and stays
      // empty. Fields 0 and 1 are telephone and name; the others are left as stored.
      for (char& c : values[r][field]) c = static_cast<char>(c + times * SCRAMBLE_SHIFT);
    }
  }
  return values;
}

// The box closing a whole-table command that converted `rows` rows.
std::string ConvertedBox(size_t rows) {
  return Cp1251("Преобразование закончено. Преобразовано строк: ") + std::to_string(rows) + ".";
}

// The boxes shown: their texts, in order.
std::vector<std::string> BoxTexts(const CMessageBoxRecorder& boxes) {
  std::vector<std::string> texts;
  for (const auto& box : boxes.Boxes()) texts.push_back(box.text);
  return texts;
}

class WholeTableTest : public ::testing::Test {
 protected:
  // Both tables are written anew before each test, so a conversion left in the files by one test
  // does not reach the next.
  void SetUp() override { StartWithTablesBesideExe(CityRows(), Favorites()); }
  // The folder browser hook may hold references to a finished test's local variables, so it has to
  // go before another test can open the dialog. The city table is written back because several
  // tests convert, replace or remove it, and the saved folders are cleared so that they do not
  // steer a later start.
  void TearDown() override {
    ClearDialogScripts();
    SetFolderBrowserHook(nullptr);
    PutCityTableBesideExe(&CityRows());
    PutFavoritesTableBesideExe(nullptr);
    SetPhonesPath("");
    SetFavoritPath("");
  }
};

// One table's two commands, and the view in which the other table is shown.
struct TableCase {
  const char* name;
  UINT decrypt, encrypt;
  std::function<std::string()> file;
  std::function<std::vector<std::vector<std::string>>()> stored;
  // Zero means no click is needed, because the window starts with the city list and that is
  // already the other table for the favourites. The tests also use a nonzero value to recognise
  // the city case.
  int showOtherView;  // the tab button that shows the other table's list
};

std::vector<TableCase> Tables() {
  return {
      {"city", WM_DECRYPT_PHONES, WM_ENCRYPT_PHONES, CityFile,
       [] { return StoredRows(CityRows()); }, IDC_SHOW_FAVORITES},
      {"favourites", WM_DECRYPT_FAVORITES, WM_ENCRYPT_FAVORITES, FavoritesBesideExe,
       [] { return StoredRows(Favorites()); }, 0},
  };
}

// ENCRYPT is expected as a shift of -1 on top of the stored values, and DECRYPT in a second window
// has to bring the file back. The two windows share one box recorder, so two closing boxes are
// expected, each with the table's full row count.
TEST_F(WholeTableTest, EncryptThenDecryptGivesBackEveryStoredByte) {
  for (const TableCase& t : Tables()) {
    SCOPED_TRACE(t.name);
    const std::string before = UndatedBytes(t.file());
    CMessageBoxRecorder boxes;
    RunMainWindow([&](CDirectoryDlg& dlg) {
      // The city commands while the favourites are shown, and the other way round.
      if (t.showOtherView) Click(dlg, t.showOtherView);
      // Clears what is still waiting to be painted, so that the invalid area checked after the
      // command can come from the command alone.
      ValidateWindow(dlg);
      EXPECT_EQ(0, dlg.SendMessage(t.encrypt, 0, 0));
      EXPECT_TRUE(WholeWindowInvalid(dlg, t.showOtherView ? dlg.ViewOf(kFavoritesView).List().m_hWnd
                                                          : dlg.ViewOf(kCityView).List().m_hWnd));
    });
    EXPECT_EQ(Shifted(t.stored(), -1), FileValues(t.file()));
    RunMainWindow([&](CDirectoryDlg& dlg) { EXPECT_EQ(0, dlg.SendMessage(t.decrypt, 0, 0)); });
    EXPECT_EQ(before, UndatedBytes(t.file()));
    const std::string done = ConvertedBox(t.stored().size());
    EXPECT_EQ((std::vector<std::string>{done, done}), BoxTexts(boxes));
  }
}

TEST_F(WholeTableTest, DecryptTwiceShiftsTwiceAndANullNameStaysNull) {
  for (const TableCase& t : Tables()) {
    SCOPED_TRACE(t.name);
    CMessageBoxRecorder boxes;
    RunMainWindow([&](CDirectoryDlg& dlg) {
      dlg.SendMessage(t.decrypt, 0, 0);
      dlg.SendMessage(t.decrypt, 0, 0);
      // Here it is the converted table's own list that is counted, whichever view is shown.
      HWND list = t.showOtherView ? dlg.ViewOf(kCityView).List().m_hWnd
                                  : dlg.ViewOf(kFavoritesView).List().m_hWnd;
      EXPECT_EQ(static_cast<int>(t.stored().size()), ItemCount(list)) << "the counts stay";
    });
    std::vector<std::vector<std::string>> stored = FileValues(t.file());
    EXPECT_EQ(Shifted(t.stored(), 2), stored);
    // Row 1 has an empty name in both tables. A conversion that treated the missing value as text
    // would leave something here.
    ASSERT_EQ("", stored[1][1]);
  }
}

// A command works on the rows of the current search, not on the whole file. Row 5 is among the
// hits and has no telephone, so only its name is expected to change.
TEST_F(WholeTableTest, OnlyTheRowsOfTheLastSearchChange) {
  CMessageBoxRecorder boxes;
  RunMainWindow([&](CDirectoryDlg& dlg) {
    std::vector<std::string> typed = {"", "", Cp1251("ленина"), "", ""};
    TypeSearchFields(dlg, typed);
    Click(dlg, IDC_SEARCH);
    // Checks the test's own premise first: the lower-case term has to match ЛЕНИНА in rows 0, 3
    // and 5. Otherwise the shifts expected below would be about the wrong rows.
    ASSERT_EQ((std::vector<int>{0, 3, 5}), ModelHits(CityRows(), typed));
    dlg.SendMessage(WM_DECRYPT_PHONES, 0, 0);
    EXPECT_EQ(3, ItemCount(dlg.ViewOf(kCityView).List().m_hWnd));
  });
  EXPECT_EQ(Shifted(StoredRows(CityRows()), 1, {0, 3, 5}), FileValues(CityFile()));
  EXPECT_EQ(std::vector<std::string>{ConvertedBox(3)}, BoxTexts(boxes));
}

TEST_F(WholeTableTest, AnEmptySetWritesNothingAndStillRepaints) {
  // The raw bytes are kept, date included, because a command over no rows must not even touch the
  // header.
  const std::string before = ReadFileBytes(CityFile());
  CMessageBoxRecorder boxes;
  RunMainWindow([&](CDirectoryDlg& dlg) {
    TypeSearchFields(dlg, {"", "", "NOWHERE", "", ""});
    Click(dlg, IDC_SEARCH);
    ValidateWindow(dlg);
    EXPECT_EQ(0, dlg.SendMessage(WM_ENCRYPT_PHONES, 0, 0));
    EXPECT_TRUE(WholeWindowInvalid(dlg, dlg.ViewOf(kCityView).List().m_hWnd));
  });
  EXPECT_EQ(before, ReadFileBytes(CityFile()));
}

TEST_F(WholeTableTest, AFailingWriteOrFlushUndoesTheWholeCommandAndSaysSo) {
  const struct {
    const char* what;
    tarvik::FaultEnv::Step kind;
    tarvik::FaultEnv::Fault fault;
  } cases[] = {
      {"a write fails", tarvik::FaultEnv::kWriteStep, tarvik::FaultEnv::kFailWrite},
      {"a write is cut short", tarvik::FaultEnv::kWriteStep, tarvik::FaultEnv::kShortWrite},
      {"the flush fails", tarvik::FaultEnv::kSyncStep, tarvik::FaultEnv::kFailSync},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from a newly written table, so a failed undo in one case cannot colour the
    // next.
    PutCityTableBesideExe(&CityRows());
    const std::string before = ReadFileBytes(CityFile());
    tarvik::FaultEnv env(tarvik::Env::Default());
    CMessageBoxRecorder boxes;
    RunMainWindow(
        [&](CDirectoryDlg& dlg) {
          // Armed once the window is up, so the fault hits the command and not the opening of the
          // table. The path test compares the last ten characters, the length of "phones.dbf", and
          // so leaves steps on other files alone.
          env.ArmWhen(
              [&](const tarvik::FaultEnv::StepRecord& r) {
                return r.kind == c.kind && r.path.size() > 10 &&
                       r.path.substr(r.path.size() - 10) == "phones.dbf";
              },
              c.fault);
          dlg.SendMessage(WM_DECRYPT_PHONES, 0, 0);
          // Without this check the case could pass with no fault having happened. The fault is
          // then disarmed so that reading the list and closing the window run on working files.
          EXPECT_TRUE(env.fired());
          env.Disarm();
          // A failed ASSERT leaves only this lambda. The window still closes and the file
          // comparison after RunMainWindow still runs.
          ASSERT_EQ(1u, boxes.Boxes().size());
          const std::string& text = boxes.Boxes()[0].text;
          const std::string lead = Cp1251("Преобразование отменено");
          EXPECT_EQ(lead, text.substr(0, lead.size())) << text;
          EXPECT_NE(std::string::npos, text.find(Cp1251("Таблица оставлена как была."))) << text;
          EXPECT_NE(std::string::npos, text.find("phones.dbf")) << "the engine's text: " << text;
          EXPECT_EQ(static_cast<UINT>(MB_OK), boxes.Boxes()[0].type & MB_TYPEMASK);
          EXPECT_TRUE(dlg.ViewOf(kCityView).IsBaseOpen()) << "the table stays open";
          // The rows the list shows are the table's as it was.
          EXPECT_EQ(CityRows()[0].phones, CellText(dlg.ViewOf(kCityView).List().m_hWnd, 0, 0));
        },
        &env);
    EXPECT_EQ(before, ReadFileBytes(CityFile())) << "byte for byte as before";
  }
}

// The scramble adds 0x81 modulo 256, as the two cases show. "ю" is 0xFE, is stored as 0x7F, and
// scrambled again gives 0x00, a byte the table cannot keep. Plain 0x1E is stored as 0x9F, and
// scrambled again gives 0x20, a blank, which is lost only at the end of a value; that is why the
// second name ends with it.
TEST_F(WholeTableTest, AValueTheConversionWouldSpoilUndoesTheCommandNamingRowAndField) {
  // Stored "ю" scrambled once more is the zero byte.
  const struct {
    const char* what;
    const char* name;
    const char* text;
  } cases[] = {
      {"a zero byte", "Юрий Юдин (юрист)",
       "Преобразование отменено: в строке 2 поле 'Имя' получило бы знак, который таблица не "
       "сохраняет. Таблица оставлена как была."},
      // Stored "џ" (0x9F, the plain byte 0x1E) scrambled once more is a blank: at the end of a
      // value the table would drop it, and the letter would be gone for good.
      {"a letter the table would drop", "Юрий Юдин \x1E",
       "Преобразование отменено: в строке 2 значение поля 'Имя' оканчивается знаком 'џ', он "
       "пропал бы при сохранении. Таблица оставлена как была."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<FavoriteRow> rows = Favorites();
    // Inserted as the second row, which is the "строке 2" of the messages, counted from one. A
    // good row stands before it, so the byte comparison at the end also shows that nothing
    // converted earlier was kept.
    rows.insert(rows.begin() + 1, {"5", Cp1251(c.name), "", "", "", ""});
    PutFavoritesTableBesideExe(&rows);
    CMessageBoxRecorder boxes;
    const std::string before = ReadFileBytes(FavoritesBesideExe());
    RunMainWindow([&](CDirectoryDlg& dlg) {
      ValidateWindow(dlg);
      EXPECT_EQ(0, dlg.SendMessage(WM_ENCRYPT_FAVORITES, 0, 0));
      ASSERT_EQ(1u, boxes.Boxes().size());
      EXPECT_EQ(Cp1251(c.text), boxes.Boxes()[0].text);
      EXPECT_EQ(dlg.m_hWnd, boxes.Boxes()[0].owner);
    });
    EXPECT_EQ(before, ReadFileBytes(FavoritesBesideExe())) << "byte for byte as before";
  }
}

// A blank at the end of a plain value is the field's padding (a name written with one before
// blanks were dropped): DECRYPT goes on, and stores the value without it.
TEST_F(WholeTableTest, ABlankAtTheEndOfAPlainValueIsNoReasonToStop) {
  std::vector<FavoriteRow> rows = Favorites();
  rows.insert(rows.begin() + 1, {"5", Cp1251("Юрий Юдин "), "", "", "", ""});
  PutFavoritesTableBesideExe(&rows);
  CMessageBoxRecorder boxes;
  RunMainWindow([&](CDirectoryDlg& dlg) { dlg.SendMessage(WM_DECRYPT_FAVORITES, 0, 0); });
  EXPECT_EQ(std::vector<std::string>{ConvertedBox(rows.size())}, BoxTexts(boxes));
  std::vector<std::vector<std::string>> want = Shifted(StoredRows(rows), 1);
  // Confirms that the shifted expectation really ends in a blank before it is taken off; the file
  // is expected to hold the name without it. The closing box still counts all four rows.
  ASSERT_EQ(want[1][1].back(), ' ');
  want[1][1].pop_back();
  EXPECT_EQ(want, FileValues(FavoritesBesideExe()));
}

// While a command runs, its progress step lets paints through, and with them the list's cell
// requests; another thread invalidates the list, asks it for cells and scrolls it all the while.
// None of it moves the command's walk: every row is converted exactly once.
TEST_F(WholeTableTest, PaintsAndCellRequestsDuringACommandLeaveEveryRowConvertedOnce) {
  std::vector<CityRow> rows;
  // The number of rows keeps the command busy long enough for the other thread to get in.
  // Telephones and names differ from row to row, so a skipped or doubled row cannot be hidden by a
  // neighbour.
  for (int i = 0; i < 200000; ++i) {
    rows.push_back({std::to_string(1000000 + i), "N" + std::to_string(i), "S", "1", "2"});
  }
  PutCityTableBesideExe(&rows);
  CMessageBoxRecorder boxes;
  int answered = 0;
  RunMainWindow([&](CDirectoryDlg& dlg) {
    HWND list = dlg.ViewOf(kCityView).List().m_hWnd;
    std::atomic<bool> running{true};
    std::atomic<bool> converting{false};
    std::atomic<int> during{0};
    std::thread other([&] {
      for (int n = 0; running; ++n) {
        ::InvalidateRect(list, nullptr, TRUE);
        char buffer[64] = {};
        LVITEMA item = {};
        item.iSubItem = n % 5;
        item.pszText = buffer;
        item.cchTextMax = sizeof buffer;
        DWORD_PTR result = 0;
        // The list belongs to the window's thread, so a request is answered only when that thread
        // lets messages through. The time limit is essential: after the command that thread waits
        // in join() without handling messages, and a plain SendMessage from here could then block
        // both threads for good. Replies count only while `converting` is still set.
        if (::SendMessageTimeoutA(list, LVM_GETITEMTEXTA, static_cast<WPARAM>(n % 20),
                                  reinterpret_cast<LPARAM>(&item), SMTO_NORMAL, 2000, &result) &&
            converting) {
          ++during;
        }
        ::SendMessageTimeoutA(list, LVM_ENSUREVISIBLE, static_cast<WPARAM>((n * 97) % 200000),
                              FALSE, SMTO_NORMAL, 2000, &result);
        ::Sleep(1);
      }
    });
    // The flag is raised right before the command and lowered right after it, so answers given
    // before or after it do not count as given during it. `during` is read once the thread has
    // been joined and can no longer change it.
    converting = true;
    dlg.SendMessage(WM_ENCRYPT_PHONES, 0, 0);
    converting = false;
    running = false;
    other.join();
    answered = during;
  });
  // Guards against an empty success: if no requests got through, correct rows would say nothing
  // about paints during the walk.
  EXPECT_GT(answered, 2) << "too few cell requests were answered while the command ran";
  EXPECT_EQ(std::vector<std::string>{ConvertedBox(rows.size())}, BoxTexts(boxes));
  const auto want = Shifted(StoredRows(rows), -1);
  const auto file = FileValues(CityFile());
  ASSERT_EQ(want.size(), file.size());
  // Mismatches are counted and the first one noted, so a failure prints two numbers and not 200000
  // rows. A row converted twice would be off by another shift, and a skipped one would still have
  // its old value; both are caught here.
  size_t wrong = 0, first = want.size();
  for (size_t r = 0; r < want.size(); ++r) {
    if (want[r] != file[r]) {
      ++wrong;
      first = std::min(first, r);
    }
  }
  EXPECT_EQ(0u, wrong) << "rows not converted exactly once; the first is row " << first;
}

// What was typed or clicked while the command showed the busy cursor is dropped at its end:
// the Escape that was waiting does not close the window afterwards.
TEST_F(WholeTableTest, AnEscapeWaitingDuringACommandDoesNotCloseTheWindowAfterIt) {
  CMessageBoxRecorder boxes;
  RunMainWindow([&](CDirectoryDlg& dlg) {
    HWND field = ::GetDlgItem(dlg.m_hWnd, IDC_PHONE);
    ::SetFocus(field);
    // The lParam is built as the keyboard would build it: repeat count 1, the scan code from bit
    // 16 up, and for the release the two top bits, meaning the key was down and is going up. With
    // scan code 1 for Escape that gives 0x00010001 and 0xC0010001.
    const UINT scan = MapVirtualKeyA(VK_ESCAPE, 0);
    ::PostMessageA(field, WM_KEYDOWN, VK_ESCAPE, 1 | (scan << 16));
    ::PostMessageA(field, WM_KEYUP, VK_ESCAPE, 1 | (scan << 16) | 0xC0000000u);
    // The keys were posted and the command is sent, so it runs while they are still waiting in the
    // queue. Pumping afterwards delivers whatever was left there, and an Escape that survived
    // would end the dialog and change its result.
    dlg.SendMessage(WM_ENCRYPT_PHONES, 0, 0);
    Pump(dlg.m_hWnd);
    EXPECT_EQ(0, dlg.GetResult()) << "the window was closed by input from the busy time";
    EXPECT_TRUE(::IsWindowVisible(dlg.m_hWnd));
  });
  EXPECT_EQ(std::vector<std::string>{ConvertedBox(CityRows().size())}, BoxTexts(boxes));
}

TEST_F(WholeTableTest, ATableThatIsNotOpenIsLeftAlone) {
  PutCityTableBesideExe(nullptr);
  PutFavoritesTableBesideExe(nullptr);
  CMessageBoxRecorder boxes;
  RunMainWindow([&](CDirectoryDlg& dlg) {
    // Drops any boxes shown while the window started without its tables, so the check below is
    // about the four commands alone.
    boxes.Clear();
    for (UINT m :
         {WM_DECRYPT_PHONES, WM_ENCRYPT_PHONES, WM_DECRYPT_FAVORITES, WM_ENCRYPT_FAVORITES}) {
      EXPECT_EQ(0, dlg.SendMessage(m, 0, 0));
    }
    EXPECT_TRUE(boxes.Boxes().empty());
  });
}

// The settings dialog's favourites DECRYPT, behind the administrator password.
TEST_F(WholeTableTest, TheSettingsButtonsReachTheWindowThroughThePassword) {
  CMessageBoxRecorder boxes;
  RunMainWindow([&](CDirectoryDlg& dlg) {
    // The dialogs are modal and Click does not return until the settings close, so the script has
    // to be registered beforehand. The password scripts are registered inside it, each just before
    // the button press that opens its dialog: first a wrong answer, then the right one.
    ScriptDialog(IDD_SETTINGS, [](CDialog& settings) {
      ScriptDialog(IDD_PASSWORD, FillAndPress({{IDC_PASSWORD, "wrong"}}));
      PressDialogButton(settings, IDC_DECRYPT_FAVORITES);
      ScriptDialog(IDD_PASSWORD, FillAndPress({{IDC_PASSWORD, kFixturePassword}}));
      PressDialogButton(settings, IDC_DECRYPT_FAVORITES);
      PressDialogButton(settings, IDCANCEL);
    });
    Click(dlg, IDC_SETTINGS);
    // Scripts left over would mean that a password dialog did not open when its button was
    // pressed.
    EXPECT_EQ(0u, PendingDialogScripts());
  });
  // The wrong answer says so; the right one converts and says how many rows.
  EXPECT_EQ((std::vector<std::string>{Cp1251("Неверный ответ."), ConvertedBox(Favorites().size())}),
            BoxTexts(boxes));
  EXPECT_EQ(Shifted(StoredRows(Favorites()), 1), FileValues(FavoritesBesideExe()));
}

TEST_F(WholeTableTest, AFolderChosenInTheSettingsIsForTheNextStart) {
  std::string phonesFolder = FixtureFolder("chosen_phones");
  std::string favoritesFolder = FixtureFolder("chosen_favorites");
  // One row of its own in each chosen folder makes the source of a list recognisable from its
  // contents, not just from the reported path.
  std::vector<CityRow> otherCity = {{"100", Cp1251("ДАЛЬНИЙ Д."), "", "", ""}};
  std::vector<FavoriteRow> otherFavorites = {{"200", Cp1251("БЛИЖНИЙ Б."), "", "", "", ""}};
  WriteCityTable(phonesFolder + "phones.dbf", otherCity);
  WriteFavoritesTable(favoritesFolder + "users.dbf", otherFavorites);
  SetFolderBrowserHook([&](const BROWSEINFOA& info, std::string* path) {
    // Both browse buttons reach this one hook, and the title of the folder dialog tells them
    // apart.
    bool phones = std::string(info.lpszTitle).find(Cp1251("телефон")) != std::string::npos;
    *path = phones ? phonesFolder : favoritesFolder;
    return FolderChoice::kPath;
  });

  CMessageBoxRecorder boxes;
  RunMainWindow([&](CDirectoryDlg& dlg) {
    // The result sets' addresses are remembered and compared after the dialog closes: the same
    // objects mean that the running window kept its tables. The settings are left with Cancel, yet
    // the chosen folders are expected in the profile, so the choice is saved by the browsing
    // itself.
    CDaoRecordset* city = dlg.ViewOf(kCityView).Table().ResultSet();
    CDaoRecordset* favorites = dlg.ViewOf(kFavoritesView).Table().ResultSet();
    ScriptDialog(IDD_SETTINGS, [](CDialog& settings) {
      PressDialogButton(settings, IDC_BROWSE_PHONES);
      PressDialogButton(settings, IDC_BROWSE_FAVORITES);
      PressDialogButton(settings, IDCANCEL);
    });
    Click(dlg, IDC_SETTINGS);
    EXPECT_EQ(ExeFolder(), dlg.ViewOf(kCityView).Path());
    EXPECT_EQ(ExeFolder(), dlg.ViewOf(kFavoritesView).Path());
    EXPECT_EQ(city, dlg.ViewOf(kCityView).Table().ResultSet()) << "nothing is reopened";
    EXPECT_EQ(favorites, dlg.ViewOf(kFavoritesView).Table().ResultSet());
    ExpectCityListShows(dlg, CityRows(), {0, 1, 2, 3, 4, 5});
    ExpectFavoritesListShows(dlg, Favorites());
  });
  EXPECT_EQ(phonesFolder, AfxGetApp()->GetProfileString("SysOptions", "PhonesPath", ""));
  EXPECT_EQ(favoritesFolder, AfxGetApp()->GetProfileString("SysOptions", "FavoritPath", ""));

  // The tables beside the program still win; without them the chosen folders are used.
  RunMainWindow([&](CDirectoryDlg& dlg) {
    EXPECT_EQ(ExeFolder(), dlg.ViewOf(kCityView).Path());
    EXPECT_EQ(ExeFolder(), dlg.ViewOf(kFavoritesView).Path());
  });
  // With the tables beside the program gone, a third start has to fall back on the saved folders.
  // The recorder spans all three windows, so none of them may show a box.
  PutCityTableBesideExe(nullptr);
  PutFavoritesTableBesideExe(nullptr);
  RunMainWindow([&](CDirectoryDlg& dlg) {
    EXPECT_EQ(phonesFolder, dlg.ViewOf(kCityView).Path());
    EXPECT_EQ(favoritesFolder, dlg.ViewOf(kFavoritesView).Path());
    ExpectCityListShows(dlg, otherCity, {0});
    ExpectFavoritesListShows(dlg, otherFavorites);
  });
  EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(WholeTableTest, TheSystemMenusAboutItemOpensTheAboutBox) {
  RunMainWindow([&](CDirectoryDlg& dlg) {
    int opened = 0;
    // Windows uses the low four bits of a WM_SYSCOMMAND parameter for itself, so the handler has
    // to mask them before comparing. The second value sets three of those bits and must open the
    // box just the same, which makes two openings in all.
    for (WPARAM command : {WPARAM{IDM_ABOUTBOX}, WPARAM{IDM_ABOUTBOX | 0x7}}) {
      ScriptDialog(IDD_ABOUTBOX, [&](CDialog& about) {
        ++opened;
        PressDialogButton(about, IDCANCEL);
      });
      dlg.SendMessage(WM_SYSCOMMAND, command, 0);
    }
    EXPECT_EQ(2, opened);
    EXPECT_EQ(0, dlg.GetResult()) << "the window stays open";
  });
}

}  // namespace
