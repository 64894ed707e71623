#include "dialog_test_util.h"

#include <algorithm>
#include <fstream>
#include <random>
#include <sstream>

#include "gtest/gtest.h"

#include "controls/theme.h"
#include "framework/app.h"
#include "sha256.h"
#include "admin_secret/admin_secret.h"
#include "ui/dialogs/settings_dlg.h"

namespace {

class CDialogTestApp : public CWinApp {
 public:
  CDialogTestApp() { SetRegistryKey("MIRAD LTD"); }
};
CDialogTestApp theApp;

// The middle part must stay equal to the string given to SetRegistryKey above, or ReadSetting and
// ClearSettings would look at a different key from the one WriteSetting fills.
std::string SectionPath() {
  return "Software\\MIRAD LTD\\" + AfxGetApp()->m_strProfileName + "\\" + kSettingsSection;
}

}  // namespace

CRecordingOwner::CRecordingOwner() {
  CreateEx(0, nullptr, "Owner", WS_POPUP | WS_CAPTION | WS_VISIBLE, CRect(0, 0, 300, 200), nullptr,
           0);
  ::SetActiveWindow(m_hWnd);
  AfxGetApp()->m_pMainWnd = this;
}

CRecordingOwner::~CRecordingOwner() {
  // Cleared before the window goes, so nothing handled during destruction finds a dying main
  // window through the application.
  AfxGetApp()->m_pMainWnd = nullptr;
  DestroyWindow();
}

LRESULT CRecordingOwner::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Both ends are included, and a recorded message is answered with 0 without reaching CWnd.
  if (message >= WM_USER + 101 && message <= WM_USER + 104) {
    m_received.push_back({message, wParam, lParam, ::GetActiveWindow()});
    return 0;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

void ScriptChecked(UINT templateId, DialogScript script) {
  // The script is moved into the closure because it runs later, inside the dialog's modal loop,
  // after this function has returned.
  ScriptDialog(templateId, [script = std::move(script)](CDialog& d) {
    script(d);
    // What the script set going (a close box posts its cancel command) ends first.
    PumpMessages(::IsWindow(d.m_hWnd) ? d.m_hWnd : nullptr);
    // A window that still exists but is hidden counts as closed; only a visible one is a failure.
    if (::IsWindow(d.m_hWnd) && ::IsWindowVisible(d.m_hWnd)) {
      ADD_FAILURE() << "the script of dialog " << d.GetTemplateId() << " left it open";
      d.EndDialog(IDABORT);
    }
  });
}

void DialogTest::TearDown() {
  // Counted before clearing, since clearing first would hide a script that no dialog ran.
  EXPECT_EQ(PendingDialogScripts(), 0u);
  ClearDialogScripts();
}

void PumpMessages(HWND dialog) {
  MSG msg;
  while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    // True means the dialog manager has already processed the message, so dispatching it again
    // would handle it twice.
    if (dialog && ::IsDialogMessageA(dialog, &msg)) continue;
    ::TranslateMessage(&msg);
    ::DispatchMessageA(&msg);
  }
}

void PressKey(CDialog& dialog, UINT vk) {
  // Taken once, so the key-up goes to the control that got the key-down even when the key, such as
  // Tab, moved the focus.
  HWND focus = ::GetFocus();
  MSG down = {focus, WM_KEYDOWN, vk, 1, 0, {0, 0}};
  if (!::IsDialogMessageA(dialog.m_hWnd, &down)) {
    ::TranslateMessage(&down);
    ::DispatchMessageA(&down);
  }
  // The key-down may already have destroyed the dialog, as Escape can.
  if (::IsWindow(dialog.m_hWnd)) {
    // Repeat count 1 with the two top bits set: the key was down before and is now being released.
    MSG up = {focus, WM_KEYUP, vk, static_cast<LPARAM>(0xC0000001), 0, {0, 0}};
    if (!::IsDialogMessageA(dialog.m_hWnd, &up)) {
      ::TranslateMessage(&up);
      ::DispatchMessageA(&up);
    }
  }
  PumpMessages(::IsWindow(dialog.m_hWnd) ? dialog.m_hWnd : nullptr);
}

std::string Cp1251(const std::string& utf8) {
  // MultiByteToWideChar fails on a zero length, so empty text is answered here and not reported as
  // bad UTF-8.
  if (utf8.empty()) return std::string();
  const int n = static_cast<int>(utf8.size());
  // n units are enough, as UTF-8 never decodes to more UTF-16 units than it has bytes: a two-byte
  // Cyrillic letter gives one, a four-byte character two.
  std::wstring wide(static_cast<size_t>(n), L'\0');
  int w = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), n, &wide[0], n);
  if (w <= 0) {
    ADD_FAILURE() << "not UTF-8: " << utf8;
    return std::string();
  }
  std::string out(static_cast<size_t>(w) * 2, '\0');
  BOOL lossy = FALSE;
  // Without best-fit mapping, a character missing from the code page sets `lossy` instead of
  // quietly turning into a lookalike.
  int m = ::WideCharToMultiByte(1251, WC_NO_BEST_FIT_CHARS, wide.data(), w, &out[0],
                                static_cast<int>(out.size()), nullptr, &lossy);
  if (m <= 0 || lossy) ADD_FAILURE() << "not in Windows-1251: " << utf8;
  out.resize(m > 0 ? static_cast<size_t>(m) : 0);
  return out;
}

void ClearSettings() { ::RegDeleteKeyA(HKEY_CURRENT_USER, SectionPath().c_str()); }

bool ReadSetting(const char* entry, std::string* value) {
  HKEY key;
  if (::RegOpenKeyExA(HKEY_CURRENT_USER, SectionPath().c_str(), 0, KEY_READ, &key) != 0) {
    return false;
  }
  char buffer[1024];
  DWORD size = sizeof buffer, type = 0;
  LONG rc = ::RegQueryValueExA(key, entry, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
  ::RegCloseKey(key);
  // A value longer than the buffer makes the query fail, so it reads as absent, as does one that
  // isn't a plain string.
  if (rc != 0 || type != REG_SZ) return false;
  // The stored size normally counts the terminating zero: "5" comes back as 2 bytes and is cut to
  // 1. A value stored without the zero is kept whole.
  value->assign(buffer, size > 0 && buffer[size - 1] == '\0' ? size - 1 : size);
  return true;
}

void WriteSetting(const char* entry, const std::string& value) {
  AfxGetApp()->WriteProfileString(kSettingsSection, entry, value.c_str());
}

std::string ExeFolder() {
  char path[MAX_PATH];
  DWORD n = ::GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string s(path, n);
  return s.substr(0, s.find_last_of('\\') + 1);
}

std::string AdminFilePath() { return ExeFolder() + kAdminSecretFileName; }

void WriteAdminFile(const std::string& content) {
  // The temporary stream closes at the end of the statement, so the content is written out before
  // the caller goes on. Binary mode keeps line ends as given.
  std::ofstream(AdminFilePath(), std::ios::binary | std::ios::trunc) << content;
}

void RemoveAdminFile() { ::DeleteFileA(AdminFilePath().c_str()); }

std::string MakeAdminRecord(const std::string& password, uint32_t iterations) {
  AdminSecret secret;
  secret.iterations = iterations;
  std::random_device random;
  for (int i = 0; i < 16; ++i) secret.salt.push_back(static_cast<uint8_t>(random()));
  // Asks for exactly as many bytes as secret.key holds, so the copy below fits it.
  std::vector<uint8_t> key = Pbkdf2HmacSha256(password.data(), password.size(), secret.salt.data(),
                                              secret.salt.size(), iterations, secret.key.size());
  std::copy(key.begin(), key.end(), secret.key.begin());
  return FormatAdminSecret(secret);
}

// A file that can't be opened gives an empty string, the same as an empty file.
std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void ExpectDarkAnswer(HWND dialog, UINT query, HWND control) {
  ColourAnswer answer = AskColour(dialog, query, control);
  EXPECT_EQ(answer.brushColour, THEME_BACK) << "control " << ::GetDlgCtrlID(control);
  EXPECT_EQ(answer.text, THEME_TEXT) << "control " << ::GetDlgCtrlID(control);
  EXPECT_EQ(answer.back, THEME_BACK) << "control " << ::GetDlgCtrlID(control);
}

size_t Pixels::Count(COLORREF color) const {
  size_t n = 0;
  for (COLORREF c : data) n += c == color;
  return n;
}

namespace {

// BGR rows from the bottom, as GetDIBits gives them, of `rect` of the screen.
std::vector<uint8_t> GrabScreen(const RECT& rect, int* width, int* height) {
  *width = rect.right - rect.left;
  *height = rect.bottom - rect.top;
  HDC screen = ::GetDC(nullptr);
  HDC memory = ::CreateCompatibleDC(screen);
  HBITMAP bitmap = ::CreateCompatibleBitmap(screen, *width, *height);
  // The bitmap is selected out again after the copy because GetDIBits requires that it not be
  // selected into a device context.
  HGDIOBJ old = ::SelectObject(memory, bitmap);
  ::BitBlt(memory, 0, 0, *width, *height, screen, rect.left, rect.top, SRCCOPY);
  ::SelectObject(memory, old);
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = *width;
  info.bmiHeader.biHeight = *height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  // Rows are padded to a multiple of 4 bytes: 5 pixels take 15 bytes and a stride of 16, 4 pixels
  // take 12 and need no padding.
  size_t stride = (static_cast<size_t>(*width) * 3 + 3) & ~size_t{3};
  std::vector<uint8_t> rows(stride * *height);
  ::GetDIBits(memory, bitmap, 0, *height, rows.data(), &info, DIB_RGB_COLORS);
  ::DeleteObject(bitmap);
  ::DeleteDC(memory);
  ::ReleaseDC(nullptr, screen);
  return rows;
}

}  // namespace

Pixels CaptureClient(HWND hwnd) {
  ::RedrawWindow(hwnd, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_FRAME);
  PumpMessages();
  // The client rectangle starts at 0,0 and is mapped to screen coordinates as two points, which is
  // what GrabScreen expects.
  RECT rect;
  ::GetClientRect(hwnd, &rect);
  ::MapWindowPoints(hwnd, nullptr, reinterpret_cast<POINT*>(&rect), 2);
  Pixels pixels;
  std::vector<uint8_t> rows = GrabScreen(rect, &pixels.width, &pixels.height);
  // Must match the stride GrabScreen used, or rows would be read skewed.
  size_t stride = (static_cast<size_t>(pixels.width) * 3 + 3) & ~size_t{3};
  for (int y = 0; y < pixels.height; ++y) {
    // Turns the bottom-up rows over: with height 3, y = 0 reads stored row 2.
    const uint8_t* row = rows.data() + stride * (pixels.height - 1 - y);
    for (int x = 0; x < pixels.width; ++x) {
      pixels.data.push_back(RGB(row[3 * x + 2], row[3 * x + 1], row[3 * x]));
    }
  }
  return pixels;
}

std::string SaveScreenshot(HWND hwnd, const std::string& name) {
  ::RedrawWindow(hwnd, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_FRAME);
  PumpMessages();
  RECT rect;
  ::GetWindowRect(hwnd, &rect);
  int width, height;
  std::vector<uint8_t> rows = GrabScreen(rect, &width, &height);
  std::string folder = ExeFolder() + "screenshots";
  ::CreateDirectoryA(folder.c_str(), nullptr);
  std::string path = folder + "\\" + name + ".bmp";
  BITMAPFILEHEADER file = {};
  BITMAPINFOHEADER info = {};
  info.biSize = sizeof info;
  info.biWidth = width;
  // A positive height declares bottom-up rows, so GrabScreen's buffer is written as it is, padding
  // included.
  info.biHeight = height;
  info.biPlanes = 1;
  info.biBitCount = 24;
  info.biCompression = BI_RGB;
  file.bfType = 0x4D42;
  // The pixels follow the two headers directly, at 14 + 40 = 54 bytes; a 5 by 2 image adds 2 rows
  // of 16, making 86 in all.
  file.bfOffBits = sizeof file + sizeof info;
  file.bfSize = static_cast<DWORD>(file.bfOffBits + rows.size());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(&file), sizeof file);
  out.write(reinterpret_cast<const char*>(&info), sizeof info);
  out.write(reinterpret_cast<const char*>(rows.data()), static_cast<std::streamsize>(rows.size()));
  return path;
}
