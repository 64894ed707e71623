#include "controls/colorheaderctrl.h"
#include "controls/colorlistctrl.h"

#include <algorithm>
#include <set>
#include <utility>
#include <string>

#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include "controls/theme.h"
#include "controls_test_ids.h"
#include "controls_test_util.h"

using namespace ctltest;

namespace {

// One drawing stage: the answer expected, and whether the theme colours are set.
struct StageCase {
  DWORD stage;
  LRESULT result;
  bool colours;
};

constexpr COLORREF kUnpainted = RGB(1, 2, 3);
constexpr COLORREF kDcText = RGB(11, 12, 13);
constexpr COLORREF kDcBack = RGB(21, 22, 23);
constexpr COLORREF kRecordText = RGB(31, 32, 33);
constexpr COLORREF kRecordBack = RGB(41, 42, 43);

class ListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dialog.Open());
    ASSERT_TRUE(Activate(dialog));
    ASSERT_TRUE(list.SubclassDlgItem(IDC_TEST_LIST, &dialog));
    ASSERT_TRUE(SetUpResultList(list, header));
  }

  // Sends the notification the way the header or the list would, with a DC whose colours are
  // known, and returns the answer; `dc` gets the colours the answer left on the DC.
  LRESULT SendDraw(HWND from, HWND to, DWORD stage, NMLVCUSTOMDRAW& draw, COLORREF& dcText,
                   COLORREF& dcBack) {
    HDC dc = ::CreateCompatibleDC(nullptr);
    ::SetTextColor(dc, kDcText);
    ::SetBkColor(dc, kDcBack);
    draw.nmcd.hdr.hwndFrom = from;
    draw.nmcd.hdr.idFrom = static_cast<UINT_PTR>(::GetDlgCtrlID(from));
    draw.nmcd.hdr.code = NM_CUSTOMDRAW;
    draw.nmcd.dwDrawStage = stage;
    draw.nmcd.hdc = dc;
    const LRESULT result =
        ::SendMessageA(to, WM_NOTIFY, draw.nmcd.hdr.idFrom, reinterpret_cast<LPARAM>(&draw));
    dcText = ::GetTextColor(dc);
    dcBack = ::GetBkColor(dc);
    ::DeleteDC(dc);
    return result;
  }

  CTestDialog dialog{IDD_TEST_THEMED};
  CColorListCtrl list;
  CColorHeaderCtrl header;
};

TEST_F(ListTest, HeaderStagesGiveTheirResults) {
  const StageCase cases[] = {
      {CDDS_PREPAINT, CDRF_NOTIFYITEMDRAW, false},
      {CDDS_ITEMPREPAINT, CDRF_NEWFONT, true},
      {CDDS_POSTPAINT, CDRF_DODEFAULT, false},
      {CDDS_PREERASE, CDRF_DODEFAULT, false},
      {CDDS_ITEMPOSTPAINT, CDRF_DODEFAULT, false},
      {CDDS_ITEMPREPAINT | CDDS_SUBITEM, CDRF_DODEFAULT, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stage);
    NMLVCUSTOMDRAW draw{};
    COLORREF text = 0, back = 0;
    // The header notifies the list, which hands the notification back to the header object.
    EXPECT_EQ(SendDraw(header, list, c.stage, draw, text, back), c.result);
    EXPECT_EQ(text, c.colours ? THEME_TEXT : kDcText);
    EXPECT_EQ(back, c.colours ? THEME_BACK : kDcBack);
  }
}

// The colours come from the list's own selection, not from the record's state flags, and the
// selected flag is taken off the record so that the platform does not paint a bar of its own.
TEST_F(ListTest, ListStagesGiveTheirResultsWhateverTheRecordSays) {
  const StageCase cases[] = {
      {CDDS_PREPAINT, CDRF_NOTIFYITEMDRAW, false},
      {CDDS_ITEMPREPAINT, CDRF_NOTIFYSUBITEMDRAW, false},
      {CDDS_ITEMPREPAINT | CDDS_SUBITEM, CDRF_NEWFONT, true},
      {CDDS_POSTPAINT, CDRF_DODEFAULT, false},
      {CDDS_PREERASE, CDRF_DODEFAULT, false},
      {CDDS_ITEMPOSTPAINT, CDRF_DODEFAULT, false},
      {CDDS_ITEMPOSTPAINT | CDDS_SUBITEM, CDRF_DODEFAULT, false},
  };
  const UINT states[] = {0, CDIS_SELECTED, CDIS_SELECTED | CDIS_FOCUS, CDIS_HOT};
  for (const auto& c : cases) {
    for (UINT state : states) {
      for (int row : {0, 7}) {
        SCOPED_TRACE(::testing::Message()
                     << "stage " << c.stage << " state " << state << " row " << row);
        NMLVCUSTOMDRAW draw{};
        draw.nmcd.uItemState = state;
        draw.nmcd.dwItemSpec = static_cast<DWORD_PTR>(row);
        draw.iSubItem = row % 2;
        draw.clrText = kRecordText;
        draw.clrTextBk = kRecordBack;
        COLORREF text = 0, back = 0;
        EXPECT_EQ(SendDraw(list, dialog, c.stage, draw, text, back), c.result);
        EXPECT_EQ(draw.clrText, c.colours ? THEME_TEXT : kRecordText);
        EXPECT_EQ(draw.clrTextBk, c.colours ? THEME_BACK : kRecordBack);
        const bool item = (c.stage & CDDS_ITEMPREPAINT) == CDDS_ITEMPREPAINT;
        EXPECT_EQ(draw.nmcd.uItemState, item ? state & ~CDIS_SELECTED : state);
        EXPECT_EQ(text, kDcText);
        EXPECT_EQ(back, kDcBack);
      }
    }
  }
}

TEST_F(ListTest, EverySubItemOfEveryRowIsPaintedLightOnDark) {
  for (int i = 0; i < 3; ++i) {
    const std::string phone = "12-34-5" + std::to_string(i);
    list.InsertItem(i, phone.c_str());
    list.SetItemText(i, 1, "IVANOV");
  }
  list.SetItemState(1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  dialog.customDraws.clear();
  const Image image = PrintClient(list, kUnpainted);

  // The list has no focus here: the selected row 1 is THEME_TEXT on THEME_SELECTION.
  int subItemCalls = 0;
  for (const CustomDrawCall& call : dialog.customDraws) {
    if (call.stage != (CDDS_ITEMPREPAINT | CDDS_SUBITEM)) continue;
    SCOPED_TRACE(::testing::Message() << "row " << call.item << " column " << call.subItem);
    ++subItemCalls;
    EXPECT_TRUE(call.handled);
    EXPECT_EQ(call.result, CDRF_NEWFONT);
    EXPECT_EQ(call.clrText, THEME_TEXT);
    EXPECT_EQ(call.clrTextBk, call.item == 1 ? THEME_SELECTION : THEME_BACK);
    EXPECT_EQ(call.itemState & CDIS_SELECTED, 0u) << "the platform is not left to paint it";
  }
  EXPECT_GE(subItemCalls, 6 - 1) << "every cell, column 0 included where the platform asks";

  // The cells of the first row, in pixels: background and text of the theme.
  RECT row0{};
  ASSERT_TRUE(list.GetItemRect(0, &row0, LVIR_BOUNDS));
  int back = 0, text = 0;
  for (int y = row0.top + 1; y < row0.bottom - 1; ++y) {
    for (int x = row0.left + 2; x < std::min<int>(row0.right, image.width) - 2; ++x) {
      back += image.At(x, y) == THEME_BACK ? 1 : 0;
      text += image.At(x, y) == THEME_TEXT ? 1 : 0;
    }
  }
  EXPECT_GT(back, 0);
  EXPECT_GT(text, 0);
}

// A selected row, in pixels: the system highlight while the list has the focus, THEME_TEXT on
// THEME_SELECTION while it has not, and never the platform's light bar; the other rows stay
// THEME_TEXT on THEME_BACK.
TEST_F(ListTest, SelectedRowIsDrawnInTheThemeWithAndWithoutTheFocus) {
  for (int i = 0; i < 3; ++i) {
    list.InsertItem(i, ("12-34-5" + std::to_string(i)).c_str());
    list.SetItemText(i, 1, "IVANOV");
  }
  list.SetItemState(1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  const COLORREF bar = ::GetSysColor(COLOR_BTNFACE);
  const COLORREF highlight = ::GetSysColor(COLOR_HIGHLIGHT);
  ASSERT_NE(bar, THEME_SELECTION);
  struct {
    const char* name;
    bool listFocused;
    COLORREF back;
  } const cases[] = {{"focused", true, highlight}, {"not focused", false, THEME_SELECTION}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ::SetFocus(c.listFocused ? list.GetSafeHwnd() : ::GetDlgItem(dialog, IDC_TEST_EDIT));
    const Image image = PrintClient(list, kUnpainted);
    // Each row's pixels, the grid lines left out.
    const auto countIn = [&](int row, COLORREF color) {
      RECT rc{};
      EXPECT_TRUE(list.GetItemRect(row, &rc, LVIR_BOUNDS));
      int n = 0;
      for (int y = rc.top + 1; y < rc.bottom - 1; ++y) {
        for (int x = rc.left + 2; x < std::min<int>(rc.right, image.width) - 2; ++x) {
          n += image.At(x, y) == color ? 1 : 0;
        }
      }
      return n;
    };
    // The grid lines are drawn in that colour; beyond them the selected row has none of it.
    EXPECT_EQ(countIn(1, bar), countIn(0, bar)) << "no light bar";
    // The platform leaves a few pixels of the row's edge in the list's background.
    EXPECT_GT(countIn(1, c.back), 10 * countIn(1, THEME_BACK));
    if (!c.listFocused) {
      EXPECT_GT(countIn(1, THEME_TEXT), 0);
    }
    for (int row : {0, 2}) {
      SCOPED_TRACE(row);
      EXPECT_GT(countIn(row, THEME_BACK), 0);
      EXPECT_GT(countIn(row, THEME_TEXT), 0);
      EXPECT_EQ(countIn(row, c.back), 0);
    }
  }
}

TEST_F(ListTest, EmptyListPaintsThemeBackAndHeaderCaptionsThemeText) {
  ASSERT_EQ(list.GetItemCount(), 0);
  const Image body = PrintClient(list, kUnpainted);
  // Background everywhere but on the grid lines, which the platform draws in one colour of its
  // own even without rows.
  std::set<COLORREF> others;
  for (COLORREF c : body.pixels) {
    if (c != THEME_BACK) others.insert(c);
  }
  EXPECT_LE(others.size(), 1u) << "at most the grid lines' colour";
  EXPECT_GT(body.Count(THEME_BACK), static_cast<int>(body.pixels.size()) * 3 / 4);

  const Image captions = PrintClient(header, kUnpainted);
  EXPECT_GT(captions.Count(THEME_TEXT), 0);
  EXPECT_EQ(captions.Count(::GetSysColor(COLOR_BTNTEXT)), 0);
  // Behind the captions: the theme background.
  RECT item{};
  ASSERT_TRUE(header.GetItemRect(0, &item));
  EXPECT_EQ(captions.At(item.left + 3, item.top + (item.bottom - item.top) / 2), THEME_BACK);
}

// The sort mark: a triangle of 1, 3, 5 and 7 pixels pointing up, in THEME_TEXT, near the right
// edge of the sorted column's item only; it stays with its column when the columns are
// reordered, and goes when no column is marked.
TEST_F(ListTest, HeaderMarksTheSortColumn) {
  struct {
    const char* name;
    int sortColumn;
    bool swapped;  // the columns dragged into the other order
  } const cases[] = {{"none", -1, false},
                     {"first", 0, false},
                     {"second", 1, false},
                     {"second dragged first", 1, true},
                     {"beyond the columns", 5, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int order[2] = {0, 1};
    if (c.swapped) std::swap(order[0], order[1]);
    ASSERT_TRUE(Header_SetOrderArray(header.GetSafeHwnd(), 2, order));
    header.SetSortColumn(c.sortColumn);
    EXPECT_EQ(header.GetSortColumn(), c.sortColumn);
    const Image image = PrintClient(header, kUnpainted);
    for (int column = 0; column < 2; ++column) {
      SCOPED_TRACE(column);
      RECT item{};
      ASSERT_TRUE(header.GetItemRect(column, &item));
      // The box the mark takes: 7 pixels wide ending 6 left of the edge, 4 high, centred.
      const int right = item.right - 6;
      const int top = item.top + (item.bottom - item.top - 4) / 2;
      int lit = 0;
      for (int y = top; y < top + 4; ++y) {
        for (int x = right - 7; x < right; ++x) lit += image.At(x, y) == THEME_TEXT ? 1 : 0;
      }
      const bool marked = column == c.sortColumn;
      EXPECT_EQ(lit, marked ? 1 + 3 + 5 + 7 : 0);
      if (marked) {
        EXPECT_EQ(image.At(right - 4, top), THEME_TEXT) << "the apex on top";
        EXPECT_NE(image.At(right - 7, top), THEME_TEXT);
        EXPECT_EQ(image.At(right - 7, top + 3), THEME_TEXT) << "the base below";
      }
    }
  }
  header.SetSortColumn(-1);
}

TEST_F(ListTest, HeaderBeyondTheLastColumnIsThemeBack) {
  RECT last{};
  ASSERT_TRUE(header.GetItemRect(header.GetItemCount() - 1, &last));
  RECT client{};
  header.GetClientRect(&client);
  ASSERT_LT(last.right, client.right) << "the columns leave a strip free";
  const struct {
    const char* path;
    Image image;
  } cases[] = {{"WM_PRINTCLIENT", PrintClient(header, kUnpainted)},
               {"screen", CaptureWindow(header)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    int strip = 0;
    for (int y = 0; y < c.image.height; ++y) {
      for (int x = last.right; x < c.image.width; ++x) strip += c.image.At(x, y) == THEME_BACK;
    }
    EXPECT_EQ(strip, (c.image.width - last.right) * c.image.height);
  }
}

}  // namespace
