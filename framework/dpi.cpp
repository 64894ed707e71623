#include "framework/dpi.h"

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
    if (dpi != 0) return dpi;
  }
  return DeviceDpi(window);
}

int ScaleByDpi(int pixels, UINT dpi) {
  if (dpi == 0 || dpi == kReferenceDpi) return pixels;
  return ::MulDiv(pixels, static_cast<int>(dpi), static_cast<int>(kReferenceDpi));
}

int ArtPercentForDpi(UINT dpi) {
  if (dpi >= 2 * kReferenceDpi) return 200;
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
