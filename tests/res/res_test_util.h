// Helpers of the resource tests: raw resource bytes of this executable, the dialog template
// reader, a window that is destroyed on scope exit, and a capture of a window's pixels.
//
// Texts read from templates are converted from UTF-16 with code page 1251 explicitly, so a test
// can compare them with Windows-1251 bytes whatever the process's ANSI code page is; texts read
// from live windows go through the ANSI API and so depend on it being 1251.
#ifndef TARVIK_TESTS_RES_RES_TEST_UTIL_H
#define TARVIK_TESTS_RES_RES_TEST_UTIL_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <windows.h>

namespace restest {

// The bytes of resource (type, id) in this executable; empty when there is none.
struct Bytes {
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;
  bool empty() const { return size == 0; }
};
Bytes ResourceBytes(const char* type, int id);

// UTF-16 to Windows-1251, never through the ANSI code page; a text that Windows-1251 cannot
// hold comes back as a description of why, which no expected text equals.
std::string ToCp1251(const wchar_t* text, std::size_t length);

struct ControlTemplate {
  DWORD style = 0;
  DWORD exStyle = 0;
  int id = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
  std::string className;  // predefined classes given by atom come back as their names
  std::string text;
};

struct DialogTemplate {
  bool extended = false;
  DWORD style = 0;
  DWORD exStyle = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
  std::string menu;
  std::string windowClass;
  std::string caption;
  int pointSize = 0;
  int weight = 0;
  int italic = 0;
  int charSet = 0;
  std::string face;
  std::vector<ControlTemplate> controls;
};

// Reads a DLGTEMPLATE or DLGTEMPLATEEX. Returns false (and leaves *out partly filled) when the
// bytes end before the template does.
bool ParseDialogTemplate(const Bytes& bytes, DialogTemplate* out);

// Destroys its window when it goes out of scope.
class ScopedWindow {
 public:
  explicit ScopedWindow(HWND hwnd) : hwnd_(hwnd) {}
  ~ScopedWindow() {
    if (hwnd_) DestroyWindow(hwnd_);
  }
  ScopedWindow(const ScopedWindow&) = delete;
  ScopedWindow& operator=(const ScopedWindow&) = delete;
  HWND get() const { return hwnd_; }

 private:
  HWND hwnd_;
};

// Pixels of a window's client area as 0x00RRGGBB, rows top first.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
  std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
  bool operator<(const Image& other) const { return pixels < other.pixels; }
};
Image CaptureClient(HWND hwnd);

// An RGB value as it appears in Image::pixels.
constexpr std::uint32_t Pixel(int r, int g, int b) {
  return static_cast<std::uint32_t>(r) << 16 | static_cast<std::uint32_t>(g) << 8 |
         static_cast<std::uint32_t>(b);
}

// Registers the common control classes (animation, list view) once.
void InitControls();

// Dispatches every message waiting for this thread.
void PumpMessages();

}  // namespace restest

#endif  // TARVIK_TESTS_RES_RES_TEST_UTIL_H
