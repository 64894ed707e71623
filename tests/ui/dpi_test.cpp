// The main window and its dialogs as they are laid out at the resolution of the test's prefix
// (the ctest entries run it at 144 dpi in a prefix of its own, and at 96 dpi): nothing they show
// is cut. The widths of the lists' columns against their header captions and the widest texts
// of a city, the header's height against its font, every label's, field's and button's text
// against its control, and each window's caption against its title bar.
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include "city_fixture.h"
#include "framework/app.h"
#include "framework/dialog_script.h"
#include "framework/dpi.h"
#include "framework/msgbox.h"
#include "main_window_util.h"
#include "res/resource.h"
#include "ui/dialogs/about_dlg.h"
#include "ui/dialogs/password_dlg.h"
#include "ui/dialogs/settings_dlg.h"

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

// Every text of the dialog within its control: a read-only edit's text within its formatting
// rectangle, each word of a multi-line one within a line, a button's caption within its face;
// and the window's caption within its title bar, beside the close box.
void ExpectTextsWhole(HWND dialog) {
  const UINT dpi = GetWindowDpi(dialog);
  for (HWND child = ::GetWindow(dialog, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
    char kind[32] = {};
    ::GetClassNameA(child, kind, sizeof kind);
    const std::string text = WindowText(child);
    if (text.empty()) continue;
    SCOPED_TRACE(std::string(kind) + " " + std::to_string(::GetDlgCtrlID(child)) + " " + text);
    RECT client{};
    ::GetClientRect(child, &client);
    const LONG style = ::GetWindowLongA(child, GWL_STYLE);
    // A field the user types into scrolls what is longer than it; labels and shown values
    // (read-only) do not.
    if (lstrcmpiA(kind, "Edit") == 0 && (style & ES_READONLY)) {
      RECT format{};
      ::SendMessageA(child, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
      std::vector<std::string> pieces;
      if (style & ES_MULTILINE) {
        size_t start = 0;
        while (start < text.size()) {
          size_t end = text.find(' ', start);
          if (end == std::string::npos) end = text.size();
          pieces.push_back(text.substr(start, end - start));
          start = end + 1;
        }
      } else {
        pieces.push_back(text);
      }
      for (const std::string& piece : pieces) {
        const SIZE size = Extent(child, piece);
        EXPECT_LE(size.cx, format.right - format.left) << "cut at the right: " << piece;
        EXPECT_LE(size.cy, client.bottom - client.top) << "cut at the bottom";
      }
    } else if (lstrcmpiA(kind, "Button") == 0) {
      const SIZE size = Extent(child, text);
      EXPECT_LE(size.cx, client.right - client.left) << "caption wider than the button";
      EXPECT_LE(size.cy, client.bottom - client.top) << "caption higher than the button";
    }
  }
  NONCLIENTMETRICSA metrics{};
  metrics.cbSize = sizeof metrics;
  ASSERT_TRUE(::SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0));
  HFONT font = ::CreateFontIndirectA(&metrics.lfCaptionFont);
  HDC dc = ::GetDC(dialog);
  HGDIOBJ old = ::SelectObject(dc, font);
  const std::string caption = WindowText(dialog);
  SIZE size{};
  ::GetTextExtentPoint32A(dc, caption.c_str(), static_cast<int>(caption.size()), &size);
  ::SelectObject(dc, old);
  ::ReleaseDC(dialog, dc);
  ::DeleteObject(font);
  RECT frame{};
  ::GetWindowRect(dialog, &frame);
  EXPECT_LE(size.cx + SystemMetricForDpi(SM_CXSIZE, dpi),
            frame.right - frame.left - 2 * SystemMetricForDpi(SM_CXFIXEDFRAME, dpi))
      << "the title bar cuts the caption: " << caption;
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

    {
      SCOPED_TRACE("main window");
      ExpectTextsWhole(dlg.m_hWnd);
    }
    Click(dlg, IDC_SHOW_CITY);

    // The dialogs, each as the window opens it.
    MarkRow(::GetDlgItem(dlg.m_hWnd, IDC_CITY_LIST), 0);
    ScriptDialog(IDD_CITY_EDIT, [](CDialog& d) {
      SCOPED_TRACE("city record");
      ExpectTextsWhole(d.m_hWnd);
      PressDialogButton(d, IDCANCEL);
    });
    Command(dlg, ID_CITY_EDIT);
    ScriptDialog(IDD_FAVORITE_EDIT, [](CDialog& d) {
      SCOPED_TRACE("favourite record");
      ExpectTextsWhole(d.m_hWnd);
      PressDialogButton(d, IDCANCEL);
    });
    Command(dlg, ID_FAVORITES_NEW);
    ScriptDialog(IDD_SETTINGS, [](CDialog& d) {
      SCOPED_TRACE("settings");
      ExpectTextsWhole(d.m_hWnd);
      PressDialogButton(d, IDCANCEL);
    });
    CSettingsDlg(&dlg).DoModal();
    ScriptDialog(IDD_PASSWORD, [](CDialog& d) {
      SCOPED_TRACE("password prompt");
      ExpectTextsWhole(d.m_hWnd);
      PressDialogButton(d, IDCANCEL);
    });
    CPasswordDlg(&dlg).DoModal();
    ScriptDialog(IDD_ABOUTBOX, [](CDialog& d) {
      SCOPED_TRACE("about box");
      ExpectTextsWhole(d.m_hWnd);
      d.EndDialog(IDCANCEL);
    });
    CAboutDlg().DoModal();
    EXPECT_EQ(PendingDialogScripts(), 0u);
  });
  for (const CMessageBoxRecorder::Box& box : boxes.Boxes()) ADD_FAILURE() << box.text;
  PutCityTableBesideExe(nullptr);
  PutFavoritesTableBesideExe(nullptr);
}

// A move to a monitor of twice the resolution, as the system announces it (WM_DPICHANGED with
// the new resolution and the suggested rectangle): the window takes the rectangle, each column
// keeps its share, and the window's icons are those of the new resolution.
TEST(Resolution, AMoveToAnotherMonitorRescalesTheWindow) {
  StartWithTablesBesideExe(WideRows(), {});
  CMessageBoxRecorder boxes;
  RunMainWindow([](CDirectoryDlg& dlg) {
    HWND list = ::GetDlgItem(dlg.m_hWnd, IDC_CITY_LIST);
    const UINT from = GetWindowDpi(dlg.m_hWnd);
    const UINT to = 2 * from;
    std::vector<int> before;
    for (int column = 0; column < directory::kDirectoryFieldCount; ++column) {
      before.push_back(static_cast<int>(::SendMessageA(list, LVM_GETCOLUMNWIDTH, column, 0)));
    }
    RECT frame{};
    ::GetWindowRect(dlg.m_hWnd, &frame);
    RECT suggested = {frame.left, frame.top, frame.left + 2 * (frame.right - frame.left),
                      frame.top + 2 * (frame.bottom - frame.top)};
    ::SendMessageA(dlg.m_hWnd, WM_DPICHANGED, MAKEWPARAM(to, to),
                   reinterpret_cast<LPARAM>(&suggested));

    RECT now{};
    ::GetWindowRect(dlg.m_hWnd, &now);
    EXPECT_EQ(suggested.right - suggested.left, now.right - now.left);
    EXPECT_EQ(suggested.bottom - suggested.top, now.bottom - now.top);
    for (int column = 0; column < directory::kDirectoryFieldCount; ++column) {
      EXPECT_EQ(2 * before[column],
                static_cast<int>(::SendMessageA(list, LVM_GETCOLUMNWIDTH, column, 0)))
          << "column " << column;
    }
    HICON large = reinterpret_cast<HICON>(::SendMessageA(dlg.m_hWnd, WM_GETICON, ICON_BIG, 0));
    ICONINFO info{};
    ASSERT_TRUE(large && ::GetIconInfo(large, &info));
    BITMAP bitmap{};
    ::GetObjectA(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof bitmap, &bitmap);
    if (info.hbmColor) ::DeleteObject(info.hbmColor);
    if (info.hbmMask) ::DeleteObject(info.hbmMask);
    EXPECT_EQ(SystemMetricForDpi(SM_CXICON, to), bitmap.bmWidth) << "the large icon's size";
  });
  for (const CMessageBoxRecorder::Box& box : boxes.Boxes()) ADD_FAILURE() << box.text;
  PutCityTableBesideExe(nullptr);
  PutFavoritesTableBesideExe(nullptr);
}

}  // namespace
