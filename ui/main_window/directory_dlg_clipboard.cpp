// Ctrl+C in either list: the selected row's five fields onto the clipboard, plain (telephone and
// name unscrambled), separated by tabs, as ANSI text and as Unicode text.
#include "ui/main_window/directory_dlg.h"

#include <cstring>
#include <string>

#include <windows.h>

#include "framework/syserror.h"

namespace {

constexpr char kClipboardInfo[] = "Clipboard";

// The row as one line of text, the fields both tables have in their order, a tab between each
// two.
std::string RowLine(const directory::RowTexts& texts) {
  std::string line;
  for (int field = 0; field < directory::kDirectoryFieldCount; ++field) {
    if (field > 0) line += '\t';
    line += directory::TextAt(texts, field);
  }
  return line;
}

// A movable global block holding `bytes` bytes copied from `data`; null when none can be had.
HGLOBAL BlockOf(const void* data, size_t bytes) {
  HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE, bytes);
  if (block == nullptr) return nullptr;
  void* target = ::GlobalLock(block);
  if (target == nullptr) {
    ::GlobalFree(block);
    return nullptr;
  }
  std::memcpy(target, data, bytes);
  ::GlobalUnlock(block);
  return block;
}

// Hands the block to the clipboard as `format`; the clipboard owns it from then on. On failure
// the block is freed and false returned, the cause in the thread's last error.
bool Put(UINT format, HGLOBAL block) {
  if (block == nullptr) return false;
  if (::SetClipboardData(format, block) != nullptr) return true;
  const DWORD code = ::GetLastError();
  ::GlobalFree(block);
  ::SetLastError(code);
  return false;
}

// The Windows-1251 text as UTF-16, terminator included.
std::wstring Wide(const std::string& text) {
  const int n = ::MultiByteToWideChar(1251, 0, text.c_str(), -1, nullptr, 0);
  std::wstring wide(n > 0 ? static_cast<size_t>(n) : 1, L'\0');
  if (n > 0) ::MultiByteToWideChar(1251, 0, text.c_str(), -1, &wide[0], n);
  return wide;
}

}  // namespace

void CDirectoryDlg::OnCityKeyDown(NMHDR* pNMHDR, LRESULT* pResult) {
  *pResult = 0;
  CopyOnKey(m_city, pNMHDR);
}

void CDirectoryDlg::OnFavoritesKeyDown(NMHDR* pNMHDR, LRESULT* pResult) {
  *pResult = 0;
  CopyOnKey(m_favorites, pNMHDR);
}

void CDirectoryDlg::CopyOnKey(DirectoryView& view, NMHDR* pNMHDR) {
  const WORD key = reinterpret_cast<NMLVKEYDOWN*>(pNMHDR)->wVKey;
  const bool control = (::GetKeyState(VK_CONTROL) & 0x8000) != 0;
  if (!control || (key != 'C' && key != VK_INSERT) || !view.IsBaseOpen()) return;
  const int row = view.List().SelectedRow();
  if (row < 0) return;
  // The five fields both tables have, and only those: a favourites table without the notes
  // copies as well as any.
  directory::RowTexts texts;
  if (view.ShowFailure(view.Table().ReadRow(row, directory::kCityFields, &texts))) return;
  CopyRowToClipboard(texts);
}

void CDirectoryDlg::CopyRowToClipboard(const directory::RowTexts& texts) {
  const std::string line = RowLine(texts);
  const std::wstring wide = Wide(line);
  if (!::OpenClipboard(m_hWnd)) {
    const DWORD code = ::GetLastError();
    ReportSystemError(code != ERROR_SUCCESS ? code : ERROR_GEN_FAILURE, kClipboardInfo);
    return;
  }
  bool done = ::EmptyClipboard() && Put(CF_TEXT, BlockOf(line.c_str(), line.size() + 1)) &&
              Put(CF_UNICODETEXT, BlockOf(wide.c_str(), wide.size() * sizeof(wchar_t)));
  const DWORD code = done ? ERROR_SUCCESS : ::GetLastError();
  ::CloseClipboard();
  if (!done)
    ReportSystemError(code != ERROR_SUCCESS ? code : ERROR_NOT_ENOUGH_MEMORY, kClipboardInfo);
}
