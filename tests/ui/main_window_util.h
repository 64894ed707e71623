// Driving the real main window (template 102) in the Windows tests: the test application,
// fixture folders, running the window modally with a script, keys, list cells and the screen.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <windows.h>

#include "city_fixture.h"
#include "tests/framework/win_test_util.h"
#include "ui/main_window/directory_dlg.h"

// The folder of the test executable, with a trailing backslash.
std::string ExeFolder();
// A folder beside the test executable (made when missing), with a trailing backslash.
std::string FixtureFolder(const char* name);
// Writes the city table beside the test executable, or removes it (rows == nullptr).
void PutCityTableBesideExe(const std::vector<CityRow>* rows);
// Writes the favourites table beside the test executable, or removes it (rows == nullptr).
void PutFavoritesTableBesideExe(const std::vector<FavoriteRow>* rows);
std::string FavoritesBesideExe();
// The whole file; empty when it cannot be read.
std::string ReadFileBytes(const std::string& path);
// Both tables beside the test executable and no folder in the profile; the common controls
// registered.
void StartWithTablesBesideExe(const std::vector<CityRow>& city,
                              const std::vector<FavoriteRow>& favorites);
// Row i of a generated city: telephone 1000000 + i (going round after 9999999), one name, and
// the streets АРБАТ, БЕРЕГОВАЯ, ВОКЗАЛЬНАЯ, ГОРЬКОГО, ЛЕНИНА, МИРА, ПАРКОВАЯ, СОВЕТСКАЯ in turn.
CityRow GeneratedCityRow(int i);
// Writes a generated city of `rows` rows into folder `name` beside the test program (once per run
// and folder) and returns the folder, with a trailing backslash. Throws std::runtime_error when
// it cannot.
std::string GeneratedCityFolder(const char* name, int rows);
// The PhonesPath and FavoritPath profile values of the test application (empty text removes
// it).
void SetPhonesPath(const std::string& folder);
void SetFavoritPath(const std::string& folder);

namespace tarvik {
class Env;
}

// Runs CDirectoryDlg modally, as the application's main window; `body` runs inside its modal
// loop once it is initialised. The window is closed with Cancel afterwards unless the body
// ended it. With `env`, both tables are opened through it. Returns DoModal's result.
INT_PTR RunMainWindow(const std::function<void(CDirectoryDlg&)>& body, tarvik::Env* env = nullptr);

// Handles every message waiting for this thread, dialog keys included.
void Pump(HWND dialog);
// Puts the focus on control `id` and presses `key` there, as the keyboard does.
void PressKey(CDirectoryDlg& dlg, int id, WPARAM key);
// Types the five search fields (telephone to apartment).
void TypeSearchFields(CDirectoryDlg& dlg, const std::vector<std::string>& texts);
// Clicks a button of the window (BM_CLICK), then handles what that posted.
void Click(CDirectoryDlg& dlg, int id);

// A menu command reaching the window (WM_COMMAND from a menu). Nothing else is handled, so a
// repaint it asks for is still pending afterwards.
void Command(CDirectoryDlg& dlg, UINT id);
// Clicks the list's header item of column `column` where it is on the screen now, then handles
// what that caused.
void ClickHeader(HWND dialog, HWND list, int column);
// Selects item `item` of the list and makes it the selection mark, as clicking it does.
void MarkRow(HWND list, int item);
// The engine's own text for opening `table` (SQL name) in `folder`; empty when it opens.
std::string EngineOpenError(const std::string& folder, const char* table);

std::string ControlText(HWND dialog, int id);
// Marks the whole window and its lists painted, so that WholeWindowInvalid tells whether a
// command asked for a repaint.
void ValidateWindow(CDirectoryDlg& dlg);
// Whether the window's whole client area, and the list `list`, wait to be painted again.
bool WholeWindowInvalid(CDirectoryDlg& dlg, HWND list);
int ItemCount(HWND list);

// Checks that the favourites list shows exactly these rows, in this order (five columns, the
// sixth always empty), and that its count and the view's Count() are their number.
void ExpectFavoritesListShows(CDirectoryDlg& dlg, const std::vector<FavoriteRow>& rows);

// Checks that the city list shows exactly these fixture rows, in this order, and the count field
// shows their number.
void ExpectCityListShows(CDirectoryDlg& dlg, const std::vector<CityRow>& rows,
                         const std::vector<int>& hits);

// The window as it is on the screen, frame included: bottom-up rows of 24-bit pixels, each row
// padded to four bytes; its size into *width and *height. Empty when it cannot be taken.
std::string ScreenPixels(HWND window, int* width, int* height);
// Saves the window as it is on the screen into a 24-bit BMP file. False when it cannot.
bool SaveWindowBitmap(HWND window, const std::string& path);
// Paints the whole window afresh, lets the animation settle, and saves it beside the test
// program under `file`.
bool SaveScreenshot(CDirectoryDlg& dlg, const std::string& file);
