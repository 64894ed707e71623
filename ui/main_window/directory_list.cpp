#include "ui/main_window/directory_list.h"

#include <cstring>
#include <vector>

#include "controls/theme.h"
#include "data/directory_rows.h"
#include "data/directory_table.h"
#include "data/record/record.h"
#include "data/search_filter.h"
#include "framework/dpi.h"

namespace {

// The spellings of a typed prefix worth looking for: as typed, in capitals, in small letters and
// with a capital first.
std::vector<std::string> Spellings(const std::string& prefix) {
  std::string capitals = prefix, smalls = prefix, title = prefix;
  for (size_t i = 0; i < prefix.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(prefix[i]);
    capitals[i] = static_cast<char>(directory::CapitalLetter(c));
    smalls[i] = static_cast<char>(directory::SmallLetter(c));
    title[i] = static_cast<char>(i == 0 ? directory::CapitalLetter(c) : directory::SmallLetter(c));
  }
  std::vector<std::string> spellings;
  for (const std::string& s : {prefix, capitals, smalls, title}) {
    bool seen = false;
    for (const std::string& t : spellings) seen = seen || t == s;
    if (!seen) spellings.push_back(s);
  }
  return spellings;
}

// The first row in [0, rows) for which `after` is false, `after` being true on a leading run.
template <typename Pred>
int FirstNot(int rows, Pred after) {
  int lo = 0, hi = rows;
  while (lo < hi) {
    int mid = lo + (hi - lo) / 2;
    if (after(mid)) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return lo;
}

}  // namespace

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

void AnswerCellRequest(CDaoRecordset* set, const directory::Schema& fields, NMHDR* request) {
  LVITEMA& item = reinterpret_cast<NMLVDISPINFOA*>(request)->item;
  if (!(item.mask & LVIF_TEXT) || set == nullptr) return;
  std::string text;
  if (directory::ReadCell(*set, fields, item.iItem, item.iSubItem, &text)) {
    CopyCellText(text, item.pszText, item.cchTextMax);
  }
}

int FindRowByPrefix(CDaoRecordset& set, const directory::Schema& fields, int start,
                    const std::string& prefix) {
  const int column = directory::SortedColumn(set, fields);
  const int rows = static_cast<int>(set.GetRecordCount());
  if (column < 0 || rows <= 0 || prefix.empty()) return -1;
  if (start < 0 || start >= rows) start = 0;
  const directory::Field& field = fields[column];
  // The set is in the order of the stored bytes: a scrambled field is looked for scrambled.
  auto stored = [&](int row) {
    directory::MoveToRow(set, row);
    return directory::FieldText(set, field.name);
  };
  int next = -1, first = -1;
  for (std::string wanted : Spellings(prefix)) {
    if (field.scrambled) ScrambleField(wanted);
    // The rows beginning with `wanted` follow straight on the rows below it.
    const int from = FirstNot(rows, [&](int row) { return stored(row) < wanted; });
    const int to = FirstNot(rows, [&](int row) {
      std::string value = stored(row);
      return value < wanted || value.compare(0, wanted.size(), wanted) == 0;
    });
    if (from >= to) continue;
    if (first < 0 || from < first) first = from;
    if (start < to) {
      int candidate = start > from ? start : from;
      if (next < 0 || candidate < next) next = candidate;
    }
  }
  return next >= 0 ? next : first;
}

void CopyCellText(const std::string& text, char* buffer, int capacity) {
  if (buffer == nullptr || capacity <= 0) return;
  size_t room = static_cast<size_t>(capacity) - 1;
  size_t n = text.size() < room ? text.size() : room;
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
}
