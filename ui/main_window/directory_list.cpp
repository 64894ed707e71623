#include "ui/main_window/directory_list.h"

#include <cstring>
#include <vector>

#include "controls/theme.h"
#include "framework/dpi.h"

void SetUpDirectoryList(CListCtrl& list, CHeaderCtrl& header, const directory::Schema& fields) {
  list.SetExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_HEADERDRAGDROP | LVS_EX_FULLROWSELECT |
                        LVS_EX_INFOTIP);
  // The widths are written for 96 dpi; the list shows them at its own resolution.
  const CDpiScale scale = CDpiScale::Of(list.m_hWnd);
  std::vector<int> widths;
  int total = 0;
  for (int column = 0; column < fields.count; ++column) {
    widths.push_back(scale(fields[column].width));
    total += widths.back();
  }
  // At 96 dpi the columns fill the list beside its scroll bar. The list grows with the
  // dialog's font, which may grow less than the resolution (a font without a face of that
  // size): then the columns share out the list's width as they did at 96 dpi, so none is pushed
  // out of sight.
  CRect client;
  list.GetClientRect(&client);
  const int room = client.Width() - SystemMetricForDpi(SM_CXVSCROLL, scale.Dpi());
  if (scale.Dpi() > kReferenceDpi && total > room && room > 0) {
    // Rounded down, so that together they still fit.
    for (int& width : widths) width = static_cast<int>(static_cast<long long>(width) * room / total);
  }
  for (int column = 0; column < fields.count; ++column) {
    list.InsertColumn(column, fields[column].header, LVCFMT_LEFT, widths[column], column);
  }
  list.SetBkColor(THEME_BACK);
  header.SubclassWindow(::GetDlgItem(list.m_hWnd, 0));
  // The list lays its header out only when its own size changes: once more now, through the
  // attached header, by a size one pixel taller and back.
  CRect window;
  list.GetWindowRect(&window);
  const UINT flags = SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE;
  list.SetWindowPos(nullptr, 0, 0, window.Width(), window.Height() + 1, flags);
  list.SetWindowPos(nullptr, 0, 0, window.Width(), window.Height(), flags);
}

directory::Outcome AnswerCellRequest(directory::DirectoryTable& table, NMHDR* request) {
  LVITEMA& item = reinterpret_cast<NMLVDISPINFOA*>(request)->item;
  if (!(item.mask & LVIF_TEXT)) return directory::Outcome();
  std::string text;
  bool shown = false;
  const directory::Outcome read = table.ReadCell(item.iItem, item.iSubItem, &text, &shown);
  if (shown) CopyCellText(text, item.pszText, item.cchTextMax);
  return read;
}

void CopyCellText(const std::string& text, char* buffer, int capacity) {
  if (buffer == nullptr || capacity <= 0) return;
  size_t room = static_cast<size_t>(capacity) - 1;
  size_t n = text.size() < room ? text.size() : room;
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
}
