/*
 * Finds the resolution a window is drawn at and scales pixel sizes, system metrics and artwork
 * steps to it. GetWindowDpi asks user32's per-window call, looked up once at run time, and falls
 * back to a device context. The scaling functions take the dpi as an argument, and the two window
 * functions at the end use the results to move and resize real windows.
 */
#include "framework/dpi.h"

#include <string>
#include <vector>

namespace {

using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
using GetSystemMetricsForDpiFn = int(WINAPI*)(int, UINT);

// user32 is loaded in every process with a window; its entry points do not move.
template <typename Fn>
Fn User32Entry(const char* name) {
  HMODULE user32 = ::GetModuleHandleA("user32.dll");
  return user32 ? reinterpret_cast<Fn>(reinterpret_cast<void*>(::GetProcAddress(user32, name)))
                : nullptr;
}

UINT DeviceDpi(HWND window) {
  HDC dc = ::GetDC(window);
  if (!dc) return kReferenceDpi;
  const int dpi = ::GetDeviceCaps(dc, LOGPIXELSY);
  ::ReleaseDC(window, dc);
  return dpi > 0 ? static_cast<UINT>(dpi) : kReferenceDpi;
}

}  // namespace

UINT GetWindowDpi(HWND window) {
  static const GetDpiForWindowFn forWindow = User32Entry<GetDpiForWindowFn>("GetDpiForWindow");
  if (window && forWindow) {
    const UINT dpi = forWindow(window);
    // The per-window call gives 0 for a window it does not accept; the device context then
    // answers, so callers can divide by the result.
    if (dpi != 0) return dpi;
  }
  return DeviceDpi(window);
}

int ScaleByDpi(int pixels, UINT dpi) {
  if (dpi == 0 || dpi == kReferenceDpi) return pixels;
  // MulDiv keeps the product in 64 bits and rounds: 5 pixels at 144 dpi are 720 / 96 = 7.5, which
  // gives 8.
  return ::MulDiv(pixels, static_cast<int>(dpi), static_cast<int>(kReferenceDpi));
}

int ArtPercentForDpi(UINT dpi) {
  if (dpi >= 2 * kReferenceDpi) return 200;
  // Doubling both sides tests for one and a half times in whole numbers: 144 dpi gives 288 against
  // 288, 143 only 286.
  if (2 * dpi >= 3 * kReferenceDpi) return 150;
  return 100;
}

int SystemMetricForDpi(int index, UINT dpi) {
  static const GetSystemMetricsForDpiFn forDpi =
      User32Entry<GetSystemMetricsForDpiFn>("GetSystemMetricsForDpi");
  if (forDpi) return forDpi(index, dpi);
  const UINT system = DeviceDpi(nullptr);
  return ::MulDiv(::GetSystemMetrics(index), static_cast<int>(dpi == 0 ? system : dpi),
                  static_cast<int>(system));
}

void MoveToSuggestedRect(HWND window, LPARAM suggestedRect) {
  const RECT* r = reinterpret_cast<const RECT*>(suggestedRect);
  if (window == nullptr || r == nullptr) return;
  ::SetWindowPos(window, nullptr, r->left, r->top, r->right - r->left, r->bottom - r->top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

void WidenToFitCaption(HWND window) {
  const UINT dpi = GetWindowDpi(window);
  if (window == nullptr || dpi <= kReferenceDpi) return;
  const int length = ::GetWindowTextLengthA(window);
  if (length <= 0) return;
  // One character more for the terminator that GetWindowTextA writes; the resize then cuts the
  // string to the characters copied.
  std::string caption(static_cast<size_t>(length) + 1, '\0');
  caption.resize(static_cast<size_t>(::GetWindowTextA(window, &caption[0], length + 1)));

  NONCLIENTMETRICSA metrics{};
  metrics.cbSize = sizeof metrics;
  if (!::SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) return;
  HFONT font = ::CreateFontIndirectA(&metrics.lfCaptionFont);
  if (font == nullptr) return;
  HDC dc = ::GetDC(window);
  HGDIOBJ old = ::SelectObject(dc, font);
  SIZE text{};
  const BOOL measured =
      ::GetTextExtentPoint32A(dc, caption.c_str(), static_cast<int>(caption.size()), &text);
  ::SelectObject(dc, old);
  ::ReleaseDC(window, dc);
  ::DeleteObject(font);
  // Tested only after the clean-up, so a failed measurement still releases the DC and the font.
  if (!measured) return;

  // The close box, the frame on both sides and a margin on either side of the text.
  const int needed = text.cx + SystemMetricForDpi(SM_CXSIZE, dpi) +
                     2 * SystemMetricForDpi(SM_CXFIXEDFRAME, dpi) + ScaleByDpi(16, dpi);
  RECT frame{};
  ::GetWindowRect(window, &frame);
  // With 420 needed and a frame 380 wide, grow is 40: the frame's left edge goes 20 to the left
  // and the children 20 to the right within it, so they keep their place on the screen.
  const int grow = needed - (frame.right - frame.left);
  if (grow <= 0) return;
  std::vector<HWND> children;
  for (HWND child = ::GetWindow(window, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
    children.push_back(child);
  }
  for (HWND child : children) {
    RECT r{};
    ::GetWindowRect(child, &r);
    POINT at{r.left, r.top};
    ::ScreenToClient(window, &at);
    ::SetWindowPos(child, nullptr, at.x + grow / 2, at.y, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  ::SetWindowPos(window, nullptr, frame.left - grow / 2, frame.top, needed,
                 frame.bottom - frame.top, SWP_NOZORDER | SWP_NOACTIVATE);
}
