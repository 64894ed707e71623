// Every dialog template against its table: the stored template bit for bit, then the dialog the
// system creates from it (classes, ids, texts through the ANSI API, styles, rectangles mapped
// from dialog units, and the tab order).

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include <windows.h>

#include <gtest/gtest.h>

#include "res_test_util.h"
#include "resource.h"

namespace {

using restest::Bytes;
using restest::ControlTemplate;
using restest::DialogTemplate;
using restest::ScopedWindow;

// One expected control. Position and size are in dialog units, and the style is the one stored in
// the template, before the system changes any bits.
struct ControlCase {
  int id;
  const char* className;
  const char* text;  // Windows-1251
  short x, y, cx, cy;
  DWORD style;
};

struct DialogCase {
  const char* name;
  int id;
  bool extended;
  const char* caption;  // Windows-1251
  short cx, cy;
  DWORD style;
  DWORD exStyle;
  int firstTabStop;  // where the focus lands when the dialog opens
  // Order matters: it is compared with the template's order, the z-order and the tab order.
  std::vector<ControlCase> controls;
};

// Styles of the record edit dialogs, named in the window tables rather than given as numbers.
constexpr DWORD kEditDialog = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
constexpr DWORD kField = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;
constexpr DWORD kNotes = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_TABSTOP |
                         ES_MULTILINE | ES_AUTOHSCROLL | ES_WANTRETURN;
// Captions are read-only edit controls. They carry WS_TABSTOP but are disabled, so Tab passes over
// them and the expected tab cycle leaves them out.
constexpr DWORD kLabel =
    WS_CHILD | WS_VISIBLE | WS_DISABLED | WS_TABSTOP | ES_READONLY | ES_AUTOHSCROLL;
constexpr DWORD kDefault = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON;
constexpr DWORD kPush = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;

// Tie the named styles to the numbers they must add up to, so a wrong flag in a combination stops
// the build instead of failing a test.
static_assert(kEditDialog == 0x80C800C0, "record edit dialog style");
static_assert(kField == 0x50810080 && kLabel == 0x58010880, "field and label styles");
static_assert(kNotes == 0x50A11084, "notes style");
static_assert(kDefault == 0x50010001 && kPush == 0x50010000, "button styles");

// Builds the controls that the two record edit dialogs share. The favourite variant has one more
// field for notes and one more label; the rest keeps its position.
std::vector<ControlCase> RecordEditControls(bool favourite) {
  std::vector<ControlCase> c = {
      {IDC_PHONE, "EDIT", "", 53, 7, 79, 14, kField},
      {IDC_NAME, "EDIT", "", 53, 23, 79, 14, kField},
      {IDC_STREET, "EDIT", "", 53, 39, 79, 14, kField},
      {IDC_HOUSE, "EDIT", "", 53, 55, 79, 14, kField},
      {IDC_ROOM, "EDIT", "", 53, 71, 79, 14, kField},
  };
  // The notes field has to come between the last field and the buttons, because the list order is
  // the expected tab order.
  if (favourite) c.push_back({IDC_NOTES, "EDIT", "", 53, 87, 144, 43, kNotes});
  c.push_back({IDOK, "BUTTON", "OK", 147, 7, 50, 14, kDefault});
  c.push_back({IDCANCEL, "BUTTON", "Cancel", 147, 24, 50, 14, kPush});
  const int labels = favourite ? 6 : 5;
  // Relies on the label ids being consecutive from IDC_LABEL_PHONE. Labels sit 16 units apart and
  // one unit below the top of their field: k = 0 gives y = 8 beside the field at 7, k = 5 gives 88
  // beside the notes at 87.
  for (int k = 0; k < labels; ++k) {
    c.push_back(
        {IDC_LABEL_PHONE + k, "EDIT", "", 7, static_cast<short>(8 + 16 * k), 33, 12, kLabel});
  }
  return c;
}

// The texts are written as escaped bytes so that they stay Windows-1251 whatever encoding the
// compiler assumes for the source.
const char kSearch[] = "\xCF\xEE\xE8\xF1\xEA";                    // Поиск
const char kSettings[] = "\xCD\xE0\xF1\xF2\xF0\xEE\xE9\xEA\xE8";  // Настройки
const char kCityPhones[] =
    "\xC3\xEE\xF0\xE4\xF1\xEA\xE8\xE5 \xF2\xE5\xEB\xE5\xF4\xEE\xED\xFB";  // Гордские телефоны
const char kFavorites[] = "\xC8\xE7\xE1\xF0\xE0\xED\xED\xEE\xE5";  // Избранное
const char kEditing[] =
    "\xD0\xE5\xE4\xE0\xEA\xF2\xE8\xF0\xEE\xE2\xE0\xED\xE8\xE5";  // Редактирование
const char kBeer[] =
    "\xCA\xE0\xEA\xEE\xE5 \xEF\xE8\xE2\xEE \xC2\xE0\xEC \xE1\xEE\xEB\xFC\xF8\xE5 "
    "\xED\xF0\xE0\xE2\xE8\xF2\xF1\xFF?";  // Какое пиво Вам больше нравится?

// The expected tables from which the parameterised tests are instantiated. A function-local static
// is built on the first call, so it is ready when the test registration asks for it during static
// initialisation.
const std::vector<DialogCase>& Dialogs() {
  static const std::vector<DialogCase> dialogs = {
      {"About",
       IDD_ABOUTBOX,
       false,
       "About Tarvik",
       210,
       63,
       0x80C800C0,
       0,
       IDC_ANIMATE,
       {
           {IDC_ANIMATE, "SysAnimate32", "", 8, 10, 53, 36, 0x50010003},
           {IDC_INFO, "EDIT", "", 69, 5, 130, 44, 0x58013884},
       }},
      {"Main",
       IDD_TARVIK_DIALOG,
       true,
       "Tarvik",
       469,
       199,
       0x90CA00C0,
       0x00040000,
       IDC_PHONE,
       {
           {IDC_PHONE, "EDIT", "", 53, 7, 79, 14, 0x50810080},
           {IDC_NAME, "EDIT", "", 53, 23, 79, 14, 0x50810080},
           {IDC_STREET, "EDIT", "", 53, 39, 79, 14, 0x50810080},
           {IDC_HOUSE, "EDIT", "", 53, 55, 79, 14, 0x50810080},
           {IDC_ROOM, "EDIT", "", 53, 71, 79, 14, 0x50810080},
           {IDC_SEARCH, "BUTTON", kSearch, 73, 110, 59, 14, 0x50010000},
           {IDC_TOTAL, "EDIT", "", 53, 94, 79, 12, 0x50810880},
           {IDC_SETTINGS, "BUTTON", kSettings, 73, 129, 59, 14, 0x50010000},
           {IDC_ANIMATE, "SysAnimate32", "", 7, 111, 53, 36, 0x50010003},
           {IDC_LABEL_PHONE, "EDIT", "", 7, 8, 33, 12, 0x58010880},
           {IDC_LABEL_NAME, "EDIT", "", 7, 24, 33, 12, 0x58010880},
           {IDC_LABEL_STREET, "EDIT", "", 7, 40, 33, 12, 0x58010880},
           {IDC_LABEL_HOUSE, "EDIT", "", 7, 56, 33, 12, 0x58010880},
           {IDC_LABEL_ROOM, "EDIT", "", 7, 72, 33, 12, 0x58010880},
           {IDC_LABEL_TOTAL, "EDIT", "", 7, 95, 33, 12, 0x58010880},
           {IDC_INFO, "EDIT", "", 7, 148, 130, 44, 0x58013884},
           {IDC_SHOW_CITY, "BUTTON", kCityPhones, 139, 8, 81, 14, 0x50010000},
           {IDC_SHOW_FAVORITES, "BUTTON", kFavorites, 223, 8, 81, 14, 0x50010000},
           {IDC_CITY_LIST, "SysListView32", "", 139, 24, 323, 169, 0x5081100D},
           {IDC_FAVORITES_LIST, "SysListView32", "", 139, 24, 323, 169, 0x5081100D},
       }},
      {"CityEdit", IDD_CITY_EDIT, false, kEditing, 204, 98, kEditDialog, 0, IDC_PHONE,
       RecordEditControls(false)},
      {"Settings",
       IDD_SETTINGS,
       false,
       kSettings,
       321,
       89,
       0x80C800C0,
       0,
       IDC_BROWSE_PHONES,
       {
           {IDC_BROWSE_PHONES, "BUTTON", "...", 186, 24, 19, 14, 0x50010000},
           {IDC_BROWSE_FAVORITES, "BUTTON", "...", 186, 59, 19, 14, 0x50010000},
           {IDC_PHONES_FOLDER, "EDIT", "", 14, 24, 172, 14, 0x50810880},
           {IDC_FAVORITES_FOLDER, "EDIT", "", 14, 59, 172, 14, 0x50810880},
           {IDC_PHONES_CAPTION, "EDIT", "", 14, 9, 111, 14, 0x58010880},
           {IDC_FAVORITES_CAPTION, "EDIT", "", 14, 44, 111, 14, 0x58010880},
           {IDC_DECRYPT_PHONES, "BUTTON", "DECRYPT", 208, 24, 50, 14, 0x50010000},
           {IDC_ENCRYPT_PHONES, "BUTTON", "ENCRYPT", 260, 24, 50, 14, 0x50010000},
           {IDC_DECRYPT_FAVORITES, "BUTTON", "DECRYPT", 208, 59, 50, 14, 0x50010000},
           {IDC_ENCRYPT_FAVORITES, "BUTTON", "ENCRYPT", 260, 59, 50, 14, 0x50010000},
       }},
      {"FavoriteEdit", IDD_FAVORITE_EDIT, false, kEditing, 204, 138, kEditDialog, 0, IDC_PHONE,
       RecordEditControls(true)},
      {"Password",
       IDD_PASSWORD,
       false,
       kBeer,
       186,
       66,
       0x80C800C0,
       0,
       IDOK,
       {
           {IDOK, "BUTTON", "OK", 40, 38, 50, 14, 0x50010001},
           {IDCANCEL, "BUTTON", "Cancel", 95, 38, 50, 14, 0x50010000},
           {IDC_PASSWORD, "EDIT", "", 25, 18, 135, 14, 0x508100A0},
       }},
  };
  return dialogs;
}

// Case must not count: the tables say "BUTTON" and "EDIT", while the template reader returns
// "Button" and "Edit" for the predefined atoms.
bool SameClass(const std::string& actual, const char* expected) {
  return lstrcmpiA(actual.c_str(), expected) == 0;
}

std::string WindowText(HWND hwnd) {
  // Zeroed first, so a window without text gives an empty string. Texts longer than 511 bytes
  // would be cut.
  char buffer[512] = {};
  GetWindowTextA(hwnd, buffer, sizeof buffer);
  return buffer;
}

std::string ClassOf(HWND hwnd) {
  char buffer[64] = {};
  GetClassNameA(hwnd, buffer, sizeof buffer);
  return buffer;
}

INT_PTR CALLBACK PlainDialogProc(HWND, UINT message, WPARAM, LPARAM) {
  // TRUE for WM_INITDIALOG lets the system put the focus on the first tab stop; FALSE for the rest
  // leaves the message to the default handling.
  return message == WM_INITDIALOG;
}

// Where a rectangle in dialog units lands in the dialog's client area. The dialog manager maps
// the position and the size each on its own, so the far edge is the mapped position plus the
// mapped size, not the mapped far edge.
RECT Mapped(HWND dialog, short x, short y, short cx, short cy) {
  // The size goes into right and bottom on purpose: MapDialogRect scales each field on its own, so
  // those two come back as the mapped width and height.
  RECT rc = {x, y, cx, cy};
  MapDialogRect(dialog, &rc);
  // With a horizontal base unit of 6, x = 53 maps to 80 and cx = 79 to 119, so the right edge is
  // 199. Mapping the far edge 132 directly would give 198.
  return RECT{rc.left, rc.top, rc.left + rc.right, rc.top + rc.bottom};
}

RECT ClientRectOfChild(HWND dialog, HWND child) {
  RECT rc;
  GetWindowRect(child, &rc);
  // Converts from screen to client coordinates of the dialog. The rectangle is passed as two
  // points, its top-left and bottom-right corners.
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rc), 2);
  return rc;
}

void ExpectRect(const RECT& expected, const RECT& actual) {
  EXPECT_EQ(expected.left, actual.left);
  EXPECT_EQ(expected.top, actual.top);
  EXPECT_EQ(expected.right, actual.right);
  EXPECT_EQ(expected.bottom, actual.bottom);
}

// gtest finds this overload by argument lookup and uses it to print the parameter; otherwise it
// would dump the struct's bytes.
void PrintTo(const DialogCase& c, std::ostream* os) { *os << c.name << " (" << c.id << ")"; }

class DialogTemplates : public testing::TestWithParam<DialogCase> {};

// Compares the resource itself without creating a window, so neither the system's changes to
// styles nor the ANSI code page play a part.
TEST_P(DialogTemplates, StoredTemplateIsTheTable) {
  const DialogCase& want = GetParam();
  Bytes bytes = restest::ResourceBytes(RT_DIALOG, want.id);
  ASSERT_FALSE(bytes.empty()) << "no dialog resource " << want.id;
  DialogTemplate got;
  ASSERT_TRUE(restest::ParseDialogTemplate(bytes, &got)) << "template runs past its resource";

  EXPECT_EQ(want.extended, got.extended);
  EXPECT_EQ(want.style, got.style) << std::hex << got.style;
  EXPECT_EQ(want.exStyle, got.exStyle) << std::hex << got.exStyle;
  EXPECT_EQ(0, got.x);
  EXPECT_EQ(0, got.y);
  EXPECT_EQ(want.cx, got.cx);
  EXPECT_EQ(want.cy, got.cy);
  // One side is a std::string, so this compares the characters and not the pointers.
  EXPECT_EQ(want.caption, got.caption);
  EXPECT_EQ("", got.menu);
  EXPECT_EQ("", got.windowClass);
  EXPECT_EQ("MS Sans Serif", got.face);
  EXPECT_EQ(8, got.pointSize);
  // Plain templates have no weight, italic or character set fields; the reader leaves them at 0.
  if (got.extended) {
    EXPECT_EQ(FW_DONTCARE, got.weight);
    EXPECT_EQ(0, got.italic);
    EXPECT_EQ(DEFAULT_CHARSET, got.charSet);
  }

  // Must be fatal, because the loop below indexes both lists with the same counter.
  ASSERT_EQ(want.controls.size(), got.controls.size());
  for (std::size_t i = 0; i < want.controls.size(); ++i) {
    const ControlCase& w = want.controls[i];
    const ControlTemplate& g = got.controls[i];
    SCOPED_TRACE("control " + std::to_string(i) + " (" + std::to_string(w.id) + ")");
    EXPECT_EQ(w.id, g.id);
    EXPECT_TRUE(SameClass(g.className, w.className)) << g.className;
    EXPECT_EQ(w.text, g.text);
    EXPECT_EQ(w.x, g.x);
    EXPECT_EQ(w.y, g.y);
    EXPECT_EQ(w.cx, g.cx);
    EXPECT_EQ(w.cy, g.cy);
    EXPECT_EQ(w.style, g.style) << std::hex << g.style;
    EXPECT_EQ(0u, g.exStyle) << std::hex << g.exStyle;
  }
}

TEST_P(DialogTemplates, CreatedDialogIsTheTable) {
  const DialogCase& want = GetParam();
  // Window texts are fetched through the ANSI API, which converts them to the process's code page;
  // under another one the Cyrillic comparisons would fail without the dialog being at fault.
  ASSERT_EQ(1251u, GetACP()) << "texts are compared in Windows-1251: run with a Russian locale";
  restest::InitControls();
  ScopedWindow dialog(CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(want.id),
                                         nullptr, PlainDialogProc, 0));
  HWND dlg = dialog.get();
  ASSERT_NE(nullptr, dlg) << "CreateDialogParam failed: " << GetLastError();

  EXPECT_EQ(want.caption, WindowText(dlg));
  // The system adds DS_3DLOOK to every dialog of a 4.0 program and WS_CLIPSIBLINGS to every
  // top-level window; nothing else may change.
  DWORD style = static_cast<DWORD>(GetWindowLongA(dlg, GWL_STYLE));
  EXPECT_EQ(want.style, style & ~static_cast<DWORD>(DS_3DLOOK | WS_CLIPSIBLINGS))
      << std::hex << style;
  DWORD exStyle = static_cast<DWORD>(GetWindowLongA(dlg, GWL_EXSTYLE));
  // Only the expected bits are required; extended styles that the system adds on its own are let
  // through.
  EXPECT_EQ(want.exStyle, exStyle & want.exStyle) << std::hex << exStyle;

  RECT client;
  GetClientRect(dlg, &client);
  // Mapped from the origin, right and bottom are the width and height. The template's size
  // describes the client area, so it is compared with that and not with the outer window.
  RECT size = Mapped(dlg, 0, 0, want.cx, want.cy);
  EXPECT_EQ(size.right, client.right);
  EXPECT_EQ(size.bottom, client.bottom);

  LOGFONTA font = {};
  HFONT hfont = reinterpret_cast<HFONT>(SendMessageA(dlg, WM_GETFONT, 0, 0));
  // A null handle means the dialog uses the system font, and there would be nothing to query
  // below.
  ASSERT_NE(nullptr, hfont);
  GetObjectA(hfont, sizeof font, &font);
  EXPECT_STREQ("MS Sans Serif", font.lfFaceName);

  // Children in z-order are the template's controls in template order: that is the tab order.
  std::vector<int> order;
  // GW_CHILD gives the child at the top of the z-order, and each GW_HWNDNEXT goes one further
  // down.
  for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    order.push_back(GetDlgCtrlID(c));
  }
  std::vector<int> wantOrder;
  std::vector<int> wantTabCycle;
  for (const ControlCase& c : want.controls) {
    wantOrder.push_back(c.id);
    // Three bits are masked and two expected, so a control counts only if it is a visible tab stop
    // and not disabled. A label with 0x58010880 has the disabled bit set and drops out.
    if ((c.style & (WS_TABSTOP | WS_VISIBLE | WS_DISABLED)) == (WS_TABSTOP | WS_VISIBLE)) {
      wantTabCycle.push_back(c.id);
    }
  }
  EXPECT_EQ(wantOrder, order);

  // Tab moves through the enabled tab stops in that order, starting where the focus lands.
  HWND first = GetNextDlgTabItem(dlg, nullptr, FALSE);
  ASSERT_NE(nullptr, first);
  EXPECT_EQ(want.firstTabStop, GetDlgCtrlID(first));
  std::vector<int> cycle;
  HWND item = first;
  // GetNextDlgTabItem wraps around at the end, so the walk stops on reaching the first item again.
  // The size limit ends it if the walk never returns there.
  do {
    cycle.push_back(GetDlgCtrlID(item));
    item = GetNextDlgTabItem(dlg, item, FALSE);
  } while (item && item != first && cycle.size() <= want.controls.size());
  auto start = std::find(wantTabCycle.begin(), wantTabCycle.end(), want.firstTabStop);
  ASSERT_NE(wantTabCycle.end(), start) << "the first focus must be an enabled tab stop";
  // Turns the expected list to begin at the first focus, as the observed cycle does: {1, 2, 3}
  // starting at 2 becomes {2, 3, 1}. In the present tables that control already comes first, so
  // nothing moves.
  std::rotate(wantTabCycle.begin(), start, wantTabCycle.end());
  EXPECT_EQ(wantTabCycle, cycle);

  for (const ControlCase& w : want.controls) {
    SCOPED_TRACE("control " + std::to_string(w.id));
    HWND c = GetDlgItem(dlg, w.id);
    ASSERT_NE(nullptr, c);
    EXPECT_TRUE(SameClass(ClassOf(c), w.className)) << ClassOf(c);
    EXPECT_EQ(w.text, WindowText(c));
    // The dialog manager draws bordered controls three-dimensionally: a WS_BORDER in the template
    // becomes WS_EX_CLIENTEDGE on the window. Every other style bit is kept as stored.
    DWORD wantStyle = w.style;
    DWORD got = static_cast<DWORD>(GetWindowLongA(c, GWL_STYLE));
    DWORD gotEx = static_cast<DWORD>(GetWindowLongA(c, GWL_EXSTYLE));
    if (w.style & WS_BORDER) {
      // A field stored as 0x50810080 is therefore expected as 0x50010080 on the window, with the
      // client edge in its extended style instead.
      wantStyle &= ~static_cast<DWORD>(WS_BORDER);
      EXPECT_TRUE(gotEx & WS_EX_CLIENTEDGE) << std::hex << gotEx;
    } else {
      EXPECT_FALSE(gotEx & WS_EX_CLIENTEDGE) << std::hex << gotEx;
    }
    EXPECT_EQ(wantStyle, got) << std::hex << got;
    // Both rectangles are in pixels of the dialog's client area, so the dialog's place on the
    // screen does not matter.
    ExpectRect(Mapped(dlg, w.x, w.y, w.cx, w.cy), ClientRectOfChild(dlg, c));
  }
}

INSTANTIATE_TEST_SUITE_P(AllDialogs, DialogTemplates, testing::ValuesIn(Dialogs()),
                         [](const testing::TestParamInfo<DialogCase>& info) {
                           // gtest requires unique names made of letters, digits and underscores,
                           // so the names in the tables must not contain spaces.
                           return std::string(info.param.name) + "_" +
                                  std::to_string(info.param.id);
                         });

}  // namespace
