// Resolution: every size this program gives in pixels is a size at 96 dots per inch (100 %),
// scaled to the resolution of the window it is drawn in. At 96 dpi every size stays as written.
//
// The resolution is asked of the window at the moment of drawing, so a window that moves to a
// monitor of another resolution (per-monitor awareness) draws at the new one from its next
// paint. GetDpiForWindow is used where the system has it (Windows 10 1607 on; it is looked up at
// run time, the program also runs on older systems); elsewhere the window's device context says
// its vertical logical pixels per inch, which is the system's resolution there.
#pragma once

#include <windows.h>

// The resolution that sizes in pixels are written for.
constexpr UINT kReferenceDpi = 96;

// The resolution window `window` is drawn at; the screen's for a null window. Never 0.
UINT GetWindowDpi(HWND window);

// `pixels` at 96 dpi scaled to `dpi`, rounded to the nearest pixel (halves away from zero).
// Unchanged at 96 dpi, and for a dpi of 0.
int ScaleByDpi(int pixels, UINT dpi);

// Artwork comes in three steps: 100, 150 and 200 percent. The step for `dpi` is the largest one
// not above the resolution's scale (125 % draws 100 % art, 175 % draws 150 %), so art is never
// enlarged and never more than a third smaller than the resolution asks.
int ArtPercentForDpi(UINT dpi);

// The size of a system metric (GetSystemMetrics index `index`) at resolution `dpi`:
// GetSystemMetricsForDpi where the system has it, else the system's value scaled from the
// system's own resolution.
int SystemMetricForDpi(int index, UINT dpi);

// The sizes of one drawing at one resolution: CDpiScale::Of(window) at the start of a paint,
// then scale(n) for every size n written at 96 dpi.
class CDpiScale {
 public:
  explicit CDpiScale(UINT dpi) : m_dpi(dpi == 0 ? kReferenceDpi : dpi) {}
  static CDpiScale Of(HWND window) { return CDpiScale(GetWindowDpi(window)); }

  UINT Dpi() const { return m_dpi; }
  int operator()(int pixels) const { return ScaleByDpi(pixels, m_dpi); }

 private:
  UINT m_dpi;
};

// WM_DPICHANGED's last step for a top-level window: moves and sizes `window` to the rectangle
// the message suggests (its lParam; nothing for none).
void MoveToSuggestedRect(HWND window, LPARAM suggestedRect);

// Above 96 dpi: widens top-level window `window` when its title bar has no room for its
// caption in the system's caption font (a dialog laid out in a font that grows less than the
// resolution, while the caption's font grows with it), keeping its centre and moving its
// children by half the growth, so its layout stays centred. At 96 dpi windows are as designed
// and nothing is done.
void WidenToFitCaption(HWND window);

// Messages of per-monitor awareness, which older headers lack.
#ifndef WM_DPICHANGED
#define WM_DPICHANGED 0x02E0
#endif
#ifndef WM_DPICHANGED_BEFOREPARENT
#define WM_DPICHANGED_BEFOREPARENT 0x02E2
#endif
#ifndef WM_DPICHANGED_AFTERPARENT
#define WM_DPICHANGED_AFTERPARENT 0x02E3
#endif
