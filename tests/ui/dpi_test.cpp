// The main window as it is laid out at the resolution of the test's prefix (the ctest entries
// run it at 144 dpi in a prefix of its own, and at 96 dpi): nothing it shows is cut. The
// widths of the lists' columns against their header captions and the widest texts of a city,
// the header's height against its font, and every label's and button's text against its
// control.
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include "city_fixture.h"
#include "framework/app.h"
#include "framework/dpi.h"
#include "framework/msgbox.h"
#include "main_window_util.h"
#include "res/resource.h"

// The program's profile root, as the application object sets it.
class CTestApp : public CWinApp {
 public:
  CTestApp() { SetRegistryKey("MIRAD LTD"); }
};
CTestApp theApp;

namespace {

// The widest texts a city's rows have in each field.
const std::vector<CityRow>& WideRows() {
  static const std::vector<CityRow> rows = {
      {"8597447", Cp1251("АЛЕКСАНДРОВ И."), Cp1251("2-Я ПРОМЫШЛЕННАЯ"), "17К3", "148"},
      {"6382851", Cp1251("ФИЛИППОВА А.Б."), Cp1251("ПЛ.РЕВОЛЮЦИИ"), "117", "142"},
      {"7751535", Cp1251("ЩЕРБАКОВ П.А."), Cp1251("ВЕРЕСКИНСКАЯ"), "17А", "59"},
  };
  return rows;
}

// The text's width and height in the window's font.
SIZE Extent(HWND window, const std::string& text) {
  HDC dc = ::GetDC(window);
  HFONT font = reinterpret_cast<HFONT>(::SendMessageA(window, WM_GETFONT, 0, 0));
  HGDIOBJ old = font ? ::SelectObject(dc, font) : nullptr;
  SIZE size{};
  ::GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
  if (old) ::SelectObject(dc, old);
  ::ReleaseDC(window, dc);
  return size;
}

int FontHeight(HWND window) {
  HDC dc = ::GetDC(window);
  HFONT font = reinterpret_cast<HFONT>(::SendMessageA(window, WM_GETFONT, 0, 0));
  HGDIOBJ old = font ? ::SelectObject(dc, font) : nullptr;
  TEXTMETRICA metrics{};
  ::GetTextMetricsA(dc, &metrics);
  if (old) ::SelectObject(dc, old);
  ::ReleaseDC(window, dc);
  return metrics.tmHeight;
}

std::string WindowText(HWND window) {
  char text[256] = {};
  ::GetWindowTextA(window, text, sizeof text);
  return text;
}

// The list view leaves this much of a column (at 96 dpi) around a cell's or caption's text.
constexpr int kColumnPadding = 12;

void ExpectListWhole(HWND list, const std::vector<std::string> (&cells)[directory::kDirectoryFieldCount],
                     UINT dpi) {
  HWND header = reinterpret_cast<HWND>(::SendMessageA(list, LVM_GETHEADER, 0, 0));
  ASSERT_NE(header, nullptr);
  RECT headerRect{};
  ::GetWindowRect(header, &headerRect);
  const int fontHeight = FontHeight(header);

  EXPECT_GE(headerRect.bottom - headerRect.top, fontHeight + ScaleByDpi(4, dpi))
      << "the header is lower than its captions (font " << fontHeight << " pixels high)";

  for (int column = 0; column < directory::kDirectoryFieldCount; ++column) {
    SCOPED_TRACE("column " + std::to_string(column));
    const int width =
        static_cast<int>(::SendMessageA(list, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(column), 0));
    char caption[64] = {};
    HDITEMA item{};
    item.mask = HDI_TEXT;
    item.pszText = caption;
    item.cchTextMax = sizeof caption;
    ASSERT_TRUE(::SendMessageA(header, HDM_GETITEMA, static_cast<WPARAM>(column),
                               reinterpret_cast<LPARAM>(&item)));
    EXPECT_LE(Extent(header, caption).cx + ScaleByDpi(kColumnPadding, dpi), width)
        << "caption cut: " << caption;
    for (const std::string& text : cells[column]) {
      const int textWidth = static_cast<int>(
          ::SendMessageA(list, LVM_GETSTRINGWIDTHA, 0, reinterpret_cast<LPARAM>(text.c_str())));
      EXPECT_LE(textWidth + ScaleByDpi(kColumnPadding, dpi), width) << "cell cut: " << text;
    }
  }
}

TEST(Resolution, NothingOfTheMainWindowIsCut) {
  StartWithTablesBesideExe(WideRows(), {});
  CMessageBoxRecorder boxes;
  RunMainWindow([](CDirectoryDlg& dlg) {
    const UINT dpi = GetWindowDpi(dlg.m_hWnd);
    // The ctest entry names the resolution its prefix is set to.
    if (const char* want = std::getenv("TARVIK_TEST_DPI")) {
      ASSERT_EQ(dpi, static_cast<UINT>(std::atoi(want))) << "the prefix is at another resolution";
    }
    std::cout << "window resolution " << dpi << " dpi\n";

    std::vector<std::string> cells[directory::kDirectoryFieldCount];
    for (const CityRow& row : WideRows()) {
      const std::string* values[] = {&row.phones, &row.users, &row.street, &row.house,
                                     &row.room};
      for (int f = 0; f < directory::kDirectoryFieldCount; ++f) cells[f].push_back(*values[f]);
    }
    {
      SCOPED_TRACE("city list");
      ExpectListWhole(::GetDlgItem(dlg.m_hWnd, IDC_CITY_LIST), cells, dpi);
    }
    {
      SCOPED_TRACE("favourites list");
      Click(dlg, IDC_SHOW_FAVORITES);
      const std::vector<std::string> none[directory::kDirectoryFieldCount];
      ExpectListWhole(::GetDlgItem(dlg.m_hWnd, IDC_FAVORITES_LIST), none, dpi);
    }

    // Labels and the count field: the text within the edit's formatting rectangle.
    for (int id : {IDC_LABEL_PHONE, IDC_LABEL_NAME, IDC_LABEL_STREET, IDC_LABEL_HOUSE,
                   IDC_LABEL_ROOM, IDC_LABEL_TOTAL, IDC_TOTAL}) {
      HWND label = ::GetDlgItem(dlg.m_hWnd, id);
      const std::string text = WindowText(label);
      SCOPED_TRACE("label " + std::to_string(id) + " " + text);
      RECT format{};
      ::SendMessageA(label, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
      const SIZE size = Extent(label, text);
      EXPECT_LE(size.cx, format.right - format.left) << "cut at the right";
      RECT client{};
      ::GetClientRect(label, &client);
      EXPECT_LE(size.cy, client.bottom - client.top) << "cut at the bottom";
    }
    // The information box wraps its text: every word fits a line.
    {
      HWND info = ::GetDlgItem(dlg.m_hWnd, IDC_INFO);
      RECT format{};
      ::SendMessageA(info, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
      const std::string text = WindowText(info);
      size_t start = 0;
      while (start < text.size()) {
        size_t end = text.find(' ', start);
        if (end == std::string::npos) end = text.size();
        EXPECT_LE(Extent(info, text.substr(start, end - start)).cx, format.right - format.left);
        start = end + 1;
      }
    }
    // Buttons: the caption within the face.
    for (int id : {IDC_SEARCH, IDC_SETTINGS, IDC_SHOW_CITY, IDC_SHOW_FAVORITES}) {
      HWND button = ::GetDlgItem(dlg.m_hWnd, id);
      const std::string text = WindowText(button);
      SCOPED_TRACE("button " + text);
      RECT client{};
      ::GetClientRect(button, &client);
      const SIZE size = Extent(button, text);
      EXPECT_LE(size.cx, client.right - client.left);
      EXPECT_LE(size.cy, client.bottom - client.top);
    }
  });
  for (const CMessageBoxRecorder::Box& box : boxes.Boxes()) ADD_FAILURE() << box.text;
  PutCityTableBesideExe(nullptr);
  PutFavoritesTableBesideExe(nullptr);
}

}  // namespace
