// The record commands as a person meets them: the edit dialogs' fields take what the open table
// holds, a value that cannot be stored keeps the dialog open, and nothing typed is lost.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include "city_fixture.h"
#include "data/record/record.h"
#include "engine/env.h"
#include "engine/testing/fault_env.h"
#include "framework/dialog.h"
#include "framework/dialog_script.h"
#include "framework/msgbox.h"
#include "main_window_util.h"
#include "res/resource.h"
#include "tests/engine/test_util.h"

namespace {

const std::vector<CityRow>& Rows() {
  static const std::vector<CityRow> rows = {
      {"2345671", Cp1251("ИВАНОВ И.И."), Cp1251("ЛЕНИНА"), "12", "5"},
      {"251100", Cp1251("ПЕТРОВ П.П."), Cp1251("МИРА"), "1", "2"},
  };
  return rows;
}

std::vector<FavoriteRow> Favourites() {
  return {{"100", Cp1251("ДРУГ Д."), Cp1251("САДОВАЯ"), "3", "4", Cp1251("старый друг")}};
}

class RecordCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override { StartWithTablesBesideExe(Rows(), Favourites()); }
  void TearDown() override {
    ClearDialogScripts();
    PutCityTableBesideExe(nullptr);
    PutFavoritesTableBesideExe(nullptr);
  }
};

int LimitOf(CDialog& d, int id) {
  return static_cast<int>(::SendMessageA(::GetDlgItem(d.m_hWnd, id), EM_GETLIMITTEXT, 0, 0));
}

const int kFieldIds[] = {IDC_PHONE, IDC_NAME, IDC_STREET, IDC_HOUSE, IDC_ROOM, IDC_NOTES};

// Each field of both dialogs takes at most its field's width in the table that is open, whatever
// widths that table was made with.
TEST_F(RecordCommandsTest, EditFieldsTakeTheOpenTablesWidths) {
  const std::vector<int> widths = {10, 20, 25, 5, 4};
  WriteCityTable(ExeFolder() + "phones.dbf", Rows(), widths);
  CMessageBoxRecorder boxes;
  RunMainWindow([&](CDirectoryDlg& dlg) {
    MarkRow(dlg.ViewOf(kCityView).List().m_hWnd, 0);
    ScriptDialog(IDD_CITY_EDIT, [&](CDialog& d) {
      for (int f = 0; f < 5; ++f) EXPECT_EQ(LimitOf(d, kFieldIds[f]), widths[f]) << f;
      PressDialogButton(d, IDCANCEL);
    });
    dlg.SendMessage(WM_COMMAND, ID_CITY_EDIT, 0);

    const std::vector<int> favouriteWidths = {8, 14, 30, 7, 6, 254};
    Click(dlg, IDC_SHOW_FAVORITES);
    for (UINT command : {ID_FAVORITES_NEW, ID_FAVORITES_EDIT}) {
      SCOPED_TRACE(command);
      MarkRow(dlg.ViewOf(kFavoritesView).List().m_hWnd, 0);
      ScriptDialog(IDD_FAVORITE_EDIT, [&](CDialog& d) {
        for (int f = 0; f < 6; ++f) EXPECT_EQ(LimitOf(d, kFieldIds[f]), favouriteWidths[f]) << f;
        PressDialogButton(d, IDCANCEL);
      });
      dlg.SendMessage(WM_COMMAND, command, 0);
    }
    EXPECT_EQ(PendingDialogScripts(), 0u);
  });
  EXPECT_TRUE(boxes.Boxes().empty());
}

// A telephone or name that would not come back as typed (a byte stored as 0 cuts it short; a
// last byte stored as a blank is dropped) is refused on OK, naming the field: the dialog stays
// open with every text, and the corrected row is saved.
TEST_F(RecordCommandsTest, AValueThatCannotBeStoredKeepsTheDialogOpen) {
  const std::string lostLast(1, static_cast<char>(0x20 + SCRAMBLE_SHIFT));
  const std::string cut(1, static_cast<char>(SCRAMBLE_SHIFT));
  struct Case {
    const char* what;
    bool favourites;
    int id;
    std::string bad;
    const char* label;
  } const cases[] = {
      {"name ending in the byte stored as a blank", false, IDC_NAME, Cp1251("ИВАНОВ") + lostLast,
       "Поле 'Имя': "},
      {"telephone ending in it", true, IDC_PHONE, "12" + lostLast, "Поле 'Телефон': "},
      {"telephone holding the byte stored as 0", false, IDC_PHONE, "12" + cut + "3",
       "Поле 'Телефон': "},
      {"new favourite's name", true, IDC_NAME, "A" + lostLast, "Поле 'Имя': "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartWithTablesBesideExe(Rows(), Favourites());
    CMessageBoxRecorder boxes;
    const bool adding = c.favourites && c.id == IDC_NAME;
    RunMainWindow([&](CDirectoryDlg& dlg) {
      if (c.favourites) Click(dlg, IDC_SHOW_FAVORITES);
      MarkRow(c.favourites ? dlg.ViewOf(kFavoritesView).List().m_hWnd
                           : dlg.ViewOf(kCityView).List().m_hWnd,
              0);
      ScriptDialog(c.favourites ? IDD_FAVORITE_EDIT : IDD_CITY_EDIT, [&](CDialog& d) {
        SetDialogField(d, IDC_STREET, Cp1251("НОВАЯ"));
        SetDialogField(d, c.id, c.bad);
        PressDialogButton(d, IDOK);
        EXPECT_EQ(d.GetResult(), 0) << "still open";
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.Boxes()[0].text.rfind(Cp1251(c.label), 0), 0u) << boxes.Boxes()[0].text;
        EXPECT_EQ(boxes.Boxes()[0].caption, Cp1251("Информация"));
        EXPECT_EQ(boxes.Boxes()[0].owner, d.m_hWnd);
        EXPECT_EQ(ControlText(d.m_hWnd, c.id), c.bad) << "nothing typed is lost";
        EXPECT_EQ(ControlText(d.m_hWnd, IDC_STREET), Cp1251("НОВАЯ"));
        EXPECT_EQ(::GetFocus(), ::GetDlgItem(d.m_hWnd, c.id));
        // Corrected, it is saved.
        SetDialogField(d, c.id, "77");
        PressDialogButton(d, IDOK);
        EXPECT_EQ(d.GetResult(), IDOK);
      });
      dlg.SendMessage(WM_COMMAND,
                      adding         ? ID_FAVORITES_NEW
                      : c.favourites ? ID_FAVORITES_EDIT
                                     : ID_CITY_EDIT,
                      0);
      EXPECT_EQ(PendingDialogScripts(), 0u);
    });
    EXPECT_EQ(boxes.Boxes().size(), 1u);
    // The file holds the corrected row.
    const std::string file = ExeFolder() + (c.favourites ? "users.dbf" : "phones.dbf");
    std::vector<StoredRow> stored = ReadStoredRows(file);
    const StoredRow& row = stored[adding ? stored.size() - 1 : 0];
    EXPECT_EQ(row.values[c.id - IDC_PHONE], Stored("77"));
    EXPECT_EQ(row.values[2], Cp1251("НОВАЯ"));
  }
}

// The engine failing to write the row: its error is shown and the dialog stays open with every
// text; once the table can be written, OK saves what was typed.
TEST_F(RecordCommandsTest, AWriteTheEngineRefusesKeepsTheDialogOpen) {
  tarvik::FaultEnv env(tarvik::Env::Default());
  CMessageBoxRecorder boxes;
  RunMainWindow(
      [&](CDirectoryDlg& dlg) {
        MarkRow(dlg.ViewOf(kCityView).List().m_hWnd, 1);
        ScriptDialog(IDD_CITY_EDIT, [&](CDialog& d) {
          SetDialogField(d, IDC_NAME, Cp1251("СИДОРОВ"));
          env.ArmWhen(
              [](const tarvik::FaultEnv::StepRecord& r) {
                return r.kind == tarvik::FaultEnv::kWriteStep;
              },
              tarvik::FaultEnv::kFailWrite);
          PressDialogButton(d, IDOK);
          EXPECT_TRUE(env.fired());
          EXPECT_EQ(d.GetResult(), 0) << "still open";
          EXPECT_EQ(boxes.Boxes().size(), 1u);
          EXPECT_EQ(ControlText(d.m_hWnd, IDC_NAME), Cp1251("СИДОРОВ"));
          env.Disarm();
          PressDialogButton(d, IDOK);
          EXPECT_EQ(d.GetResult(), IDOK);
        });
        dlg.SendMessage(WM_COMMAND, ID_CITY_EDIT, 0);
        EXPECT_EQ(CellText(dlg.ViewOf(kCityView).List().m_hWnd, 1, 1), Cp1251("СИДОРОВ"));
      },
      &env);
  EXPECT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(ReadStoredRows(ExeFolder() + "phones.dbf")[1].values[1], Stored(Cp1251("СИДОРОВ")));
}

}  // namespace

namespace {

// The bytes of a table with only some of the fields, one row.
std::string TableWith(const std::vector<std::string>& names) {
  std::vector<tarvik::test::Col> cols;
  std::vector<std::string> row;
  for (const std::string& name : names) {
    cols.push_back({name, 10});
    row.push_back("1");
  }
  return tarvik::test::TableBytes(cols, {row});
}

void PutFile(const std::string& path, const std::string& bytes) {
  HANDLE file = ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  ::CloseHandle(file);
  ASSERT_EQ(written, bytes.size());
}

// A table without one of the expected fields is refused when it opens, with one box naming the
// field; the window then works without it and closes as usual.
TEST_F(RecordCommandsTest, ATableMissingAFieldIsRefusedWithOneBox) {
  struct Case {
    const char* what;
    bool favourites;
    std::vector<std::string> fields;
    const char* missing;
  } const cases[] = {
      {"city table of telephone and name", false, {"PHONES", "USERS"}, "'street'"},
      {"city table without the house", false, {"PHONES", "USERS", "STREET", "ROOM"}, "'house'"},
      {"favourites without the name", true, {"PHONES", "STREET", "HOUSE", "ROOM", "INFO"},
       "'users'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartWithTablesBesideExe(Rows(), Favourites());
    PutFile(ExeFolder() + (c.favourites ? "users.dbf" : "phones.dbf"), TableWith(c.fields));
    CMessageBoxRecorder boxes;
    const INT_PTR result = RunMainWindow([&](CDirectoryDlg& dlg) {
      ASSERT_EQ(boxes.Boxes().size(), 1u);
      EXPECT_NE(boxes.Boxes()[0].text.find(c.missing), std::string::npos) << boxes.Boxes()[0].text;
      EXPECT_EQ(c.favourites ? dlg.ViewOf(kFavoritesView).IsBaseOpen()
                             : dlg.ViewOf(kCityView).IsBaseOpen(),
                false);
      EXPECT_EQ(c.favourites ? dlg.ViewOf(kCityView).IsBaseOpen()
                             : dlg.ViewOf(kFavoritesView).IsBaseOpen(),
                true);
      HWND list = c.favourites ? dlg.ViewOf(kFavoritesView).List().m_hWnd
                               : dlg.ViewOf(kCityView).List().m_hWnd;
      EXPECT_EQ(ItemCount(list), 0);
      // Painting the list asks for nothing more.
      ::RedrawWindow(list, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
      Pump(dlg.m_hWnd);
      EXPECT_EQ(boxes.Boxes().size(), 1u);
    });
    EXPECT_EQ(result, IDCANCEL) << "the window closes";
  }
}

// A favourites table without the notes field opens with no box and is shown, searched, copied
// into and deleted from; only the commands that read or write the notes (new row, edit) end in
// the engine's text for the missing field, and they change nothing.
TEST_F(RecordCommandsTest, FavouritesWithoutNotesWorkButForTheNotes) {
  const std::vector<CityRow> favourites = {
      {"100", Cp1251("ДРУГ Д."), Cp1251("САДОВАЯ"), "3", "4"},
      {"200", Cp1251("СОСЕД С."), Cp1251("МИРА"), "5", "6"},
  };
  WriteCityTable(ExeFolder() + "users.dbf", favourites);
  CMessageBoxRecorder boxes(IDYES);
  RunMainWindow([&](CDirectoryDlg& dlg) {
    EXPECT_TRUE(boxes.Boxes().empty()) << "no box at the open";
    ASSERT_TRUE(dlg.ViewOf(kFavoritesView).IsBaseOpen());
    Click(dlg, IDC_SHOW_FAVORITES);
    HWND list = dlg.ViewOf(kFavoritesView).List().m_hWnd;
    ASSERT_EQ(2, ItemCount(list));
    EXPECT_EQ("200", CellText(list, 1, 0));
    EXPECT_EQ(Cp1251("СОСЕД С."), CellText(list, 1, 1));
    EXPECT_EQ("", CellText(list, 1, 5)) << "the notes column shows nothing";

    // The notes commands say the field is missing; no dialog opens (an unscripted one fails).
    for (UINT id : {ID_FAVORITES_NEW, ID_FAVORITES_EDIT}) {
      boxes.Clear();
      MarkRow(list, 0);
      Command(dlg, id);
      ASSERT_EQ(1u, boxes.Boxes().size()) << id;
      EXPECT_NE(boxes.Boxes()[0].text.find("'info'"), std::string::npos) << boxes.Boxes()[0].text;
    }

    // Search, copy from the city and delete work.
    boxes.Clear();
    TypeSearchFields(dlg, {"", Cp1251("сосед"), "", "", ""});
    Click(dlg, IDC_SEARCH);
    ASSERT_EQ(1, ItemCount(list));
    EXPECT_EQ("200", CellText(list, 0, 0));
    TypeSearchFields(dlg, {"", "", "", "", ""});
    Click(dlg, IDC_SEARCH);
    ASSERT_EQ(2, ItemCount(list));
    Click(dlg, IDC_SHOW_CITY);
    MarkRow(dlg.ViewOf(kCityView).List().m_hWnd, 1);
    Command(dlg, ID_CITY_TO_FAVORITES);
    ASSERT_EQ(3, ItemCount(list));
    Click(dlg, IDC_SHOW_FAVORITES);
    MarkRow(list, 0);
    Command(dlg, ID_FAVORITES_DELETE);
    ASSERT_EQ(2, ItemCount(list));
    ASSERT_EQ(1u, boxes.Boxes().size()) << "the delete question alone";
  });
  std::vector<StoredRow> stored = ReadStoredRows(ExeFolder() + "users.dbf");
  stored.erase(std::remove_if(stored.begin(), stored.end(),
                              [](const StoredRow& row) { return row.deleted; }),
               stored.end());
  ASSERT_EQ(2u, stored.size());
  EXPECT_EQ(StoredValues(favourites[1]), stored[0].values);
  EXPECT_EQ(StoredValues(Rows()[1]), stored[1].values);
}

}  // namespace

namespace {

// Presses Ctrl+C in the list, as the keyboard does: Ctrl held while C goes down and up.
void PressCtrlC(CDirectoryDlg& dlg, HWND list) {
  BYTE keys[256];
  ::GetKeyboardState(keys);
  BYTE held[256];
  std::memcpy(held, keys, sizeof held);
  held[VK_CONTROL] = 0x80;
  ::SetKeyboardState(held);
  ::SetFocus(list);
  ::PostMessageA(list, WM_KEYDOWN, 'C', 1 | (::MapVirtualKeyA('C', 0) << 16));
  ::PostMessageA(list, WM_KEYUP, 'C', 1 | (::MapVirtualKeyA('C', 0) << 16) | 0xC0000000u);
  Pump(dlg.m_hWnd);
  ::SetKeyboardState(keys);
}

std::string ClipboardText() {
  std::string text;
  if (!::OpenClipboard(nullptr)) return "(no clipboard)";
  if (HANDLE data = ::GetClipboardData(CF_TEXT)) {
    text = static_cast<const char*>(::GlobalLock(data));
    ::GlobalUnlock(data);
  }
  ::CloseClipboard();
  return text;
}

std::wstring ClipboardUnicode() {
  std::wstring text;
  if (!::OpenClipboard(nullptr)) return L"(no clipboard)";
  if (HANDLE data = ::GetClipboardData(CF_UNICODETEXT)) {
    text = static_cast<const wchar_t*>(::GlobalLock(data));
    ::GlobalUnlock(data);
  }
  ::CloseClipboard();
  return text;
}

std::wstring Utf16(const char* utf8) {
  const int n = ::MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
  std::wstring wide(n, L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8, -1, &wide[0], n);
  wide.resize(n - 1);
  return wide;
}

void PutClipboardText(const std::string& text) {
  ASSERT_TRUE(::OpenClipboard(nullptr));
  ::EmptyClipboard();
  HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
  std::memcpy(::GlobalLock(block), text.c_str(), text.size() + 1);
  ::GlobalUnlock(block);
  ::SetClipboardData(CF_TEXT, block);
  ::CloseClipboard();
}

// Ctrl+C copies the selected row's five fields, plain and tab-separated, in both text forms;
// the notes stay behind. With no row selected the clipboard keeps what it held.
TEST_F(RecordCommandsTest, CtrlCCopiesTheSelectedRow) {
  CMessageBoxRecorder boxes;
  RunMainWindow([&](CDirectoryDlg& dlg) {
    HWND city = dlg.ViewOf(kCityView).List().m_hWnd;
    PutClipboardText("before");
    PressCtrlC(dlg, city);
    EXPECT_EQ(ClipboardText(), "before") << "no row, nothing copied";

    struct Case {
      bool favourites;
      int row;
      const char* line;  // UTF-8
    } const cases[] = {
        {false, 0, "2345671\tИВАНОВ И.И.\tЛЕНИНА\t12\t5"},
        {false, 1, "251100\tПЕТРОВ П.П.\tМИРА\t1\t2"},
        {true, 0, "100\tДРУГ Д.\tСАДОВАЯ\t3\t4"},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.line);
      if (c.favourites) Click(dlg, IDC_SHOW_FAVORITES);
      HWND list = c.favourites ? dlg.ViewOf(kFavoritesView).List().m_hWnd : city;
      MarkRow(list, c.row);
      PressCtrlC(dlg, list);
      EXPECT_EQ(ClipboardText(), Cp1251(c.line));
      EXPECT_EQ(ClipboardUnicode(), Utf16(c.line));
    }
  });
  EXPECT_TRUE(boxes.Boxes().empty());
}

// A favourites table without the notes field copies its rows as well: the copy asks the table
// for the five fields it puts on the clipboard, and for nothing else.
TEST_F(RecordCommandsTest, CtrlCCopiesFromFavouritesWithoutNotes) {
  WriteCityTable(ExeFolder() + "users.dbf",
                 {{"200", Cp1251("СОСЕД С."), Cp1251("МИРА"), "5", "6"}});
  CMessageBoxRecorder boxes;
  RunMainWindow([&](CDirectoryDlg& dlg) {
    ASSERT_TRUE(dlg.ViewOf(kFavoritesView).IsBaseOpen());
    Click(dlg, IDC_SHOW_FAVORITES);
    HWND list = dlg.ViewOf(kFavoritesView).List().m_hWnd;
    PutClipboardText("before");
    MarkRow(list, 0);
    PressCtrlC(dlg, list);
    EXPECT_EQ(ClipboardText(), Cp1251("200\tСОСЕД С.\tМИРА\t5\t6"));
  });
  for (const auto& box : boxes.Boxes()) ADD_FAILURE() << "a box: " << box.text;
}

}  // namespace
