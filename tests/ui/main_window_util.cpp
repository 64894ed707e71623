/*
 * Sets up, drives and inspects a real modal main dialog for UI tests. Table files beside the
 * executable and profile entries are put in place first, RunMainWindow then opens the dialog, and
 * the test's callback runs while the modal loop is active. Inside that callback the input helpers
 * send or post messages, mostly followed by Pump so that their effects have landed, and the
 * checking helpers read back cells, control text, update regions or screen pixels. The table
 * files, the profile entries, MFC's main window pointer and the list of dialog scripts are shared
 * by the whole process, so what one test leaves there is seen by the next.
 */
#include "main_window_util.h"

#include <cstdio>
#include <set>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "engine/dao.h"
#include "framework/app.h"
#include "framework/dialog_script.h"
#include "res/resource.h"

std::string ExeFolder() {
  char path[MAX_PATH * 4] = {};
  GetModuleFileNameA(nullptr, path, sizeof(path));
  std::string folder = path;
  // Keeps the backslash itself. Without one, find_last_of gives npos, npos + 1 wraps to 0 and the
  // result is empty.
  return folder.substr(0, folder.find_last_of('\\') + 1);
}

std::string FixtureFolder(const char* name) {
  std::string folder = ExeFolder() + name;
  // The result is ignored because the call also fails when the folder is already there, which is
  // fine here.
  CreateDirectoryA(folder.c_str(), nullptr);
  return folder + "\\";
}

void PutCityTableBesideExe(const std::vector<CityRow>* rows) {
  std::string path = ExeFolder() + "phones.dbf";
  // Null and an empty vector differ: only null deletes the file, an empty vector still goes to
  // WriteCityTable.
  if (rows == nullptr) {
    DeleteFileA(path.c_str());
  } else {
    WriteCityTable(path, *rows);
  }
}

std::string FavoritesBesideExe() { return ExeFolder() + "users.dbf"; }

void PutFavoritesTableBesideExe(const std::vector<FavoriteRow>* rows) {
  if (rows == nullptr) {
    DeleteFileA(FavoritesBesideExe().c_str());
  } else {
    WriteFavoritesTable(FavoritesBesideExe(), *rows);
  }
}

void SetPhonesPath(const std::string& folder) {
  // A null value deletes the profile entry, whereas an empty string would leave an entry with
  // empty text behind.
  AfxGetApp()->WriteProfileString("SysOptions", "PhonesPath",
                                  folder.empty() ? nullptr : folder.c_str());
}

void SetFavoritPath(const std::string& folder) {
  AfxGetApp()->WriteProfileString("SysOptions", "FavoritPath",
                                  folder.empty() ? nullptr : folder.c_str());
}

void StartWithTablesBesideExe(const std::vector<CityRow>& city,
                              const std::vector<FavoriteRow>& favorites) {
  AfxInitCommonControls();
  PutCityTableBesideExe(&city);
  PutFavoritesTableBesideExe(&favorites);
  SetPhonesPath("");
  SetFavoritPath("");
}

INT_PTR RunMainWindow(const std::function<void(CDirectoryDlg&)>& body, tarvik::Env* env) {
  // The script has to be registered before DoModal, which blocks until the dialog ends. Capturing
  // `body` by reference is sound because DoModal returns before RunMainWindow does.
  ScriptDialog(IDD_TARVIK_DIALOG, [&body](CDialog& d) {
    auto& dlg = static_cast<CDirectoryDlg&>(d);
    body(dlg);
    // A result of 0 means the body has not ended the dialog; without this Cancel the modal loop
    // would wait for input that never comes.
    if (dlg.GetResult() == 0) dlg.EndDialog(IDCANCEL);
  });
  CDirectoryDlg dlg;
  // Set before DoModal, since the tables are opened while the dialog initialises.
  if (env != nullptr) dlg.SetTableEnv(env);
  AfxGetApp()->m_pMainWnd = &dlg;
  INT_PTR result = dlg.DoModal();
  // `dlg` is a local object, so the application must not keep pointing at it after the return.
  AfxGetApp()->m_pMainWnd = nullptr;
  // Drops scripts that no dialog used up, so they cannot answer a dialog of a later run.
  ClearDialogScripts();
  return result;
}

void Pump(HWND dialog) {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    // IsDialogMessage translates and dispatches what it handles (Tab, Enter, arrows and so on), so
    // only the messages it declines go through the normal pair of calls; doing both would deliver
    // a message twice.
    if (!IsDialogMessageA(dialog, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
}

void PressKey(CDirectoryDlg& dlg, int id, WPARAM key) {
  HWND control = ::GetDlgItem(dlg.m_hWnd, id);
  ::SetFocus(control);
  UINT scan = MapVirtualKeyA(static_cast<UINT>(key), 0);
  // Posted rather than sent, so that the key passes through Pump and IsDialogMessage like real
  // input. The low word is the repeat count and the scan code starts at bit 16: Enter, scan code
  // 0x1C, gives 0x001C0001 here. The key-up adds bits 30 and 31 (was down, now released), giving
  // 0xC01C0001.
  PostMessageA(control, WM_KEYDOWN, key, 1 | (scan << 16));
  PostMessageA(control, WM_KEYUP, key, 1 | (scan << 16) | 0xC0000000u);
  Pump(dlg.m_hWnd);
}

void TypeSearchFields(CDirectoryDlg& dlg, const std::vector<std::string>& texts) {
  const int ids[5] = {IDC_PHONE, IDC_NAME, IDC_STREET, IDC_HOUSE, IDC_ROOM};
  // `texts` needs at least five entries, in the order of `ids`; an empty string clears its field.
  for (int i = 0; i < 5; ++i) SetDialogField(dlg, ids[i], texts[i]);
}

void Click(CDirectoryDlg& dlg, int id) {
  ::SendMessageA(::GetDlgItem(dlg.m_hWnd, id), BM_CLICK, 0, 0);
  Pump(dlg.m_hWnd);
}

void Command(CDirectoryDlg& dlg, UINT id) { dlg.SendMessage(WM_COMMAND, MAKEWPARAM(id, 0), 0); }

void ClickHeader(HWND dialog, HWND list, int column) {
  HWND header = ::GetDlgItem(list, 0);
  RECT rect;
  // A failed assertion leaves only this helper; the calling test goes on.
  ASSERT_TRUE(Header_GetItemRect(header, column, &rect));
  // Item rectangles are in the header's client coordinates, as the mouse messages expect. Aiming
  // at the middle keeps the click off the dividers, where it would start a resize.
  LPARAM at = MAKELPARAM((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
  SendMessageA(header, WM_LBUTTONDOWN, MK_LBUTTON, at);
  SendMessageA(header, WM_LBUTTONUP, 0, at);
  Pump(dialog);
}

void MarkRow(HWND list, int item) {
  ListView_SetItemState(list, item, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  // The selection mark is kept apart from the item states, so it needs a call of its own.
  ListView_SetSelectionMark(list, item);
}

std::string EngineOpenError(const std::string& folder, const char* table) {
  // The database and the query share one try block, so the text comes from whichever fails first.
  // Both objects are destroyed on leaving it, which leaves nothing open for the caller.
  try {
    CDaoDatabase db;
    db.Open(folder.c_str(), true, false, "FoxPro 2.6;");
    CDaoRecordset set(&db);
    set.Open(dbOpenDynaset, (std::string("SELECT * FROM ") + table).c_str(), 0);
  } catch (const CDaoException& e) {
    return e.m_strDescription;
  }
  return std::string();
}

std::string ControlText(HWND dialog, int id) {
  // Zeroed, so a missing control reads as empty text; anything beyond 511 bytes is cut off.
  char buffer[512] = {};
  GetDlgItemTextA(dialog, id, buffer, sizeof(buffer));
  return buffer;
}

void ValidateWindow(CDirectoryDlg& dlg) {
  // Pending messages go first, because handling them later could invalidate the window again and
  // look like the effect of the command under test.
  Pump(dlg.m_hWnd);
  ::RedrawWindow(dlg.m_hWnd, nullptr, nullptr, RDW_VALIDATE | RDW_ALLCHILDREN);
}

bool WholeWindowInvalid(CDirectoryDlg& dlg, HWND list) {
  RECT update, client;
  if (!::GetUpdateRect(dlg.m_hWnd, &update, FALSE)) return false;
  ::GetClientRect(dlg.m_hWnd, &client);
  // GetUpdateRect gives the bounding rectangle of the invalid region, and that must equal the
  // client area; for the list, any invalid part is enough. Passing FALSE keeps the query from
  // erasing the background.
  return ::EqualRect(&update, &client) && ::GetUpdateRect(list, nullptr, FALSE);
}

int ItemCount(HWND list) { return static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0)); }

// `hits` holds indexes into `rows` in display order: {2, 0} expects rows[2] as item 0 and rows[0]
// as item 1. A wrong item count stops the check before any cell is read.
void ExpectCityListShows(CDirectoryDlg& dlg, const std::vector<CityRow>& rows,
                         const std::vector<int>& hits) {
  HWND list = dlg.ViewOf(kCityView).List().m_hWnd;
  ASSERT_EQ(static_cast<int>(hits.size()), ItemCount(list));
  EXPECT_EQ(std::to_string(hits.size()), ControlText(dlg.m_hWnd, IDC_TOTAL));
  EXPECT_EQ(static_cast<int>(hits.size()), dlg.ViewOf(kCityView).Count());
  for (size_t i = 0; i < hits.size(); ++i) {
    for (int column = 0; column < 5; ++column) {
      EXPECT_EQ(ShownValue(rows[hits[i]], column), CellText(list, static_cast<int>(i), column))
          << "item " << i << " column " << column;
    }
  }
}

void ExpectFavoritesListShows(CDirectoryDlg& dlg, const std::vector<FavoriteRow>& rows) {
  HWND list = dlg.ViewOf(kFavoritesView).List().m_hWnd;
  ASSERT_EQ(static_cast<int>(rows.size()), ItemCount(list));
  EXPECT_EQ(static_cast<int>(rows.size()), dlg.ViewOf(kFavoritesView).Count());
  // The window has one total field, so it is compared with this list only while this list is the
  // visible one.
  if (dlg.ViewOf(kFavoritesView).List().GetStyle() & WS_VISIBLE) {
    EXPECT_EQ(std::to_string(rows.size()), ControlText(dlg.m_hWnd, IDC_TOTAL));
  }
  for (size_t i = 0; i < rows.size(); ++i) {
    const FavoriteRow& r = rows[i];
    // Repacked as a CityRow so that ShownValue serves both tables for the five fields they share.
    CityRow five{r.phones, r.users, r.street, r.house, r.room};
    for (int column = 0; column < 5; ++column) {
      EXPECT_EQ(ShownValue(five, column), CellText(list, static_cast<int>(i), column))
          << "item " << i << " column " << column;
    }
    EXPECT_EQ("", CellText(list, static_cast<int>(i), 5))
        << "item " << i << ": Info is never filled";
  }
}

std::string ScreenPixels(HWND window, int* width, int* height) {
  RECT rect;
  GetWindowRect(window, &rect);
  *width = rect.right - rect.left;
  *height = rect.bottom - rect.top;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = *width;
  // A positive height makes the section bottom-up, the row order that SaveWindowBitmap writes out
  // unchanged.
  info.bmiHeader.biHeight = *height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  std::string pixels;
  if (bitmap != nullptr) {
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, *width, *height, screen, rect.left, rect.top, SRCCOPY);
    // GDI may batch drawing calls; the flush makes sure the copy has reached `bits` before they
    // are read directly.
    GdiFlush();
    // Rows are padded to a multiple of four bytes: a width of 101 takes 303 bytes and gets a
    // stride of 304.
    const size_t stride = ((static_cast<size_t>(*width) * 3 + 3) / 4) * 4;
    pixels.assign(static_cast<const char*>(bits), stride * static_cast<size_t>(*height));
    // A bitmap cannot be deleted while it is selected into a device context, so the old one goes
    // back first.
    SelectObject(memory, old);
    DeleteObject(bitmap);
  }
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return pixels;
}

bool SaveWindowBitmap(HWND window, const std::string& path) {
  int width = 0, height = 0;
  const std::string pixels = ScreenPixels(window, &width, &height);
  if (pixels.empty()) return false;
  BITMAPINFOHEADER info = {};
  info.biSize = sizeof(BITMAPINFOHEADER);
  info.biWidth = width;
  info.biHeight = height;
  info.biPlanes = 1;
  info.biBitCount = 24;
  BITMAPFILEHEADER file = {};
  file.bfType = 0x4D42;
  // 24-bit pixels need no colour table, so they follow the two headers directly, at 14 + 40 = 54.
  file.bfOffBits = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER);
  file.bfSize = static_cast<DWORD>(file.bfOffBits + pixels.size());
  bool ok = false;
  if (FILE* out = std::fopen(path.c_str(), "wb")) {
    ok = std::fwrite(&file, sizeof(file), 1, out) == 1 &&
         std::fwrite(&info, sizeof(info), 1, out) == 1 &&
         std::fwrite(pixels.data(), 1, pixels.size(), out) == pixels.size();
    // fclose stands first in the condition so that the file is closed even after a failed write,
    // and a failure while flushing still counts.
    ok = std::fclose(out) == 0 && ok;
  }
  return ok;
}

bool SaveScreenshot(CDirectoryDlg& dlg, const std::string& file) {
  ::RedrawWindow(dlg.m_hWnd, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  Pump(dlg.m_hWnd);
  Sleep(300);
  // Sleep blocks this thread, so timer and paint messages that fell due meanwhile are handled only
  // now, before the picture is taken.
  Pump(dlg.m_hWnd);
  return SaveWindowBitmap(dlg.m_hWnd, ExeFolder() + file);
}

namespace {
const char* const kGeneratedStreets[] = {"АРБАТ", "БЕРЕГОВАЯ", "ВОКЗАЛЬНАЯ", "ГОРЬКОГО",
                                         "ЛЕНИНА", "МИРА", "ПАРКОВАЯ", "СОВЕТСКАЯ"};
}  // namespace

// Depends on `i` alone, so tests can work out the expected row. For i = 205: telephone 1000205,
// street 205 % 8 = 5 (МИРА), house 5, room 25. `i` must not be negative, as it also indexes the
// street table.
CityRow GeneratedCityRow(int i) {
  char phone[16];
  std::snprintf(phone, sizeof(phone), "%07d", 1000000 + i % 9000000);
  return {phone, Cp1251("ИВАНОВ И.И."), Cp1251(kGeneratedStreets[i % 8]), std::to_string(i % 200),
          std::to_string(i % 90)};
}

std::string GeneratedCityFolder(const char* name, int rows) {
  // Keyed by folder only: a second call with the same name but another `rows` returns the table
  // written first.
  static std::set<std::string> written;
  const std::string folder = FixtureFolder(name);
  if (written.count(folder)) return folder;
  const std::string path = folder + "phones.dbf";
  // A table of one row gives the header; every row is then written in its record layout.
  WriteCityTable(path, {GeneratedCityRow(0)});
  std::string one;
  {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) throw std::runtime_error("cannot read " + path);
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof(buffer), f)) > 0) one.append(buffer, n);
    std::fclose(f);
  }
  // Lengths are stored low byte first, so C1 00 reads as 193. The casts keep bytes from 0x80 up
  // from being sign-extended.
  const size_t headerLength = static_cast<unsigned char>(one[8]) |
                              (static_cast<unsigned char>(one[9]) << 8);
  const size_t recordLength = static_cast<unsigned char>(one[10]) |
                              (static_cast<unsigned char>(one[11]) << 8);
  std::string header = one.substr(0, headerLength);
  // The record count sits in bytes 4 to 7, low byte first: 100000 becomes A0 86 01 00.
  for (int b = 0; b < 4; ++b) header[4 + b] = static_cast<char>((rows >> (8 * b)) & 0xFF);
  const std::string record = one.substr(headerLength, recordLength);
  // Offsets of the fields in a record, from the header's field descriptors.
  std::vector<size_t> offsets, widths;
  // Byte 0 of a record is its deletion mark, so fields start at 1; widths 10, 20 and 25 would give
  // offsets 1, 11 and 31.
  size_t at = 1;
  // Descriptors are 32 bytes each, starting after the 32-byte file header and ending at the 0x0D
  // mark; byte 16 of each is the field width.
  for (size_t d = 32; d + 32 <= headerLength && header[d] != 0x0D; d += 32) {
    offsets.push_back(at);
    widths.push_back(static_cast<unsigned char>(header[d + 16]));
    at += widths.back();
  }
  if (offsets.size() != 5u) throw std::runtime_error("not a city table: " + path);
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) throw std::runtime_error("cannot write " + path);
  std::fwrite(header.data(), 1, header.size(), f);
  std::string block;
  for (int i = 0; i < rows; ++i) {
    CityRow row = GeneratedCityRow(i);
    // Only the telephone and the name go through Stored; the other three fields are written as
    // they are.
    const std::string values[5] = {Stored(row.phones), Stored(row.users), row.street, row.house,
                                   row.room};
    // Starting from blanks marks the record as not deleted and pads short values.
    std::string r(recordLength, ' ');
    // Replaces as many bytes as it inserts, so the record keeps its length. Each value must fit
    // its field, or it would run into the next one.
    for (int k = 0; k < 5; ++k) r.replace(offsets[k], values[k].size(), values[k]);
    block += r;
    // Writing in blocks of about 1 MiB keeps memory bounded for large tables; the remainder goes
    // out after the loop with the end-of-file mark.
    if (block.size() > (1 << 20)) {
      std::fwrite(block.data(), 1, block.size(), f);
      block.clear();
    }
  }
  block += '\x1A';
  std::fwrite(block.data(), 1, block.size(), f);
  if (std::fclose(f) != 0) throw std::runtime_error("cannot write " + path);
  // Noted only after the file has closed successfully, so a call that threw is tried afresh next
  // time.
  written.insert(folder);
  return folder;
}

std::string ReadFileBytes(const std::string& path) {
  std::string data;
  // Binary mode keeps line ends and 0x1A bytes as they are. A file of no bytes gives the same
  // empty result as one that cannot be opened.
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof(buffer), f)) > 0) data.append(buffer, n);
    std::fclose(f);
  }
  return data;
}
