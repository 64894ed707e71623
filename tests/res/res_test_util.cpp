/*
 * Reads resources of the running executable and captures live windows for the tests. ResourceBytes
 * yields a view of the raw data, and ParseDialogTemplate walks it with a Reader whose failure flag
 * stays set, so the outcome is checked once at the end. Strings pass through ToCp1251 on the way
 * into the result. For live windows, InitControls comes before dialogs that use common controls,
 * and PumpMessages lets them paint before CaptureClient copies their pixels.
 */
#include "res_test_util.h"

#include <cstring>

#include <commctrl.h>

#include "tools/cp1251/cp1251.h"

namespace restest {

Bytes ResourceBytes(const char* type, int id) {
  Bytes out;
  HMODULE module = GetModuleHandleA(nullptr);
  HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(id), type);
  if (!found) return out;
  HGLOBAL loaded = LoadResource(module, found);
  if (!loaded) return out;
  // The pointer leads into the loaded module itself: nothing has to be freed, and it stays valid
  // as long as the module is loaded.
  out.data = static_cast<const std::uint8_t*>(LockResource(loaded));
  out.size = out.data ? SizeofResource(module, found) : 0;
  return out;
}

std::string ToCp1251(const wchar_t* text, std::size_t length) {
  static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows text is UTF-16");
  std::string out, error;
  if (!cp1251::FromUtf16(reinterpret_cast<const char16_t*>(text), length, &out, &error)) {
    return "<not Windows-1251: " + error + ">";
  }
  return out;
}

namespace {

// Walks a template; every read checks the remaining length, so a truncated resource is reported
// instead of read past its end.
class Reader {
 public:
  explicit Reader(const Bytes& bytes) : p_(bytes.data), end_(bytes.data + bytes.size) {}

  bool ok() const { return ok_; }

  template <typename T>
  T Read() {
    T value{};
    if (static_cast<std::size_t>(end_ - p_) < sizeof(T)) {
      ok_ = false;
      // Moving to the end makes later reads fail as well and return zeros, so callers need not
      // test ok after each read.
      p_ = end_;
      return value;
    }
    std::memcpy(&value, p_, sizeof(T));
    p_ += sizeof(T);
    return value;
  }

  std::string ReadString() {
    std::wstring text;
    // Ends at the terminator or at the end of the data, so an unterminated string stops the loop
    // too.
    for (wchar_t c = Read<wchar_t>(); ok_ && c != 0; c = Read<wchar_t>()) text += c;
    return ToCp1251(text.data(), text.size());
  }

  // A name or ordinal: nothing, 0xFFFF and a number, or a string.
  std::string ReadNameOrOrdinal(bool isClass) {
    WORD first = Read<WORD>();
    if (first == 0) return std::string();
    if (first == 0xFFFF) {
      WORD ordinal = Read<WORD>();
      if (isClass) {
        static const char* const kAtoms[] = {"Button",  "Edit",      "Static",
                                             "ListBox", "ScrollBar", "ComboBox"};
        // Predefined window classes are stored as atoms 0x80 to 0x85; 0x82 gives index 2,
        // "Static". Other ordinals come back as a number, for instance "#5".
        if (ordinal >= 0x80 && ordinal <= 0x85) return kAtoms[ordinal - 0x80];
      }
      return "#" + std::to_string(ordinal);
    }
    // The word was neither marker, so it is the string's first character and has to be read again.
    p_ -= sizeof(WORD);
    return ReadString();
  }

  void Skip(std::size_t n) {
    if (static_cast<std::size_t>(end_ - p_) < n) {
      ok_ = false;
      p_ = end_;
    } else {
      p_ += n;
    }
  }

  void AlignTo(std::size_t base, const std::uint8_t* origin) {
    std::size_t offset = static_cast<std::size_t>(p_ - origin);
    // The outer remainder turns a full step into none: with base 4, offset 30 skips 2 bytes and
    // offset 32 skips (4 - 0) % 4 = 0.
    Skip((base - offset % base) % base);
  }

 private:
  const std::uint8_t* p_;
  const std::uint8_t* end_;
  bool ok_ = true;
};

}  // namespace

bool ParseDialogTemplate(const Bytes& bytes, DialogTemplate* out) {
  Reader r(bytes);
  *out = DialogTemplate();
  WORD count = 0;
  WORD version = r.Read<WORD>();
  WORD signature = r.Read<WORD>();
  // An extended template opens with these two words; in a plain one they are the low and high half
  // of the style. Style 0x80C800C0 is stored as 0x00C0, then 0x80C8.
  out->extended = version == 1 && signature == 0xFFFF;
  if (out->extended) {
    r.Read<DWORD>();  // help id
    out->exStyle = r.Read<DWORD>();
    out->style = r.Read<DWORD>();
  } else {
    out->style = static_cast<DWORD>(signature) << 16 | version;
    out->exStyle = r.Read<DWORD>();
  }
  count = r.Read<WORD>();
  out->x = r.Read<short>();
  out->y = r.Read<short>();
  out->cx = r.Read<short>();
  out->cy = r.Read<short>();
  out->menu = r.ReadNameOrOrdinal(false);
  out->windowClass = r.ReadNameOrOrdinal(false);
  out->caption = r.ReadString();
  // Without one of these bits no font is read, and the controls follow the caption directly.
  if (out->style & (DS_SETFONT | DS_FIXEDSYS)) {
    out->pointSize = r.Read<WORD>();
    if (out->extended) {
      out->weight = r.Read<WORD>();
      out->italic = r.Read<BYTE>();
      out->charSet = r.Read<BYTE>();
    }
    out->face = r.ReadString();
  }
  for (WORD i = 0; i < count && r.ok(); ++i) {
    // Each control starts on a DWORD boundary, counted here from the start of the template.
    r.AlignTo(4, bytes.data);
    ControlTemplate c;
    if (out->extended) {
      r.Read<DWORD>();  // help id
      c.exStyle = r.Read<DWORD>();
      c.style = r.Read<DWORD>();
    } else {
      c.style = r.Read<DWORD>();
      // Plain templates store the style before the extended style, extended ones the other way
      // round.
      c.exStyle = r.Read<DWORD>();
    }
    c.x = r.Read<short>();
    c.y = r.Read<short>();
    c.cx = r.Read<short>();
    c.cy = r.Read<short>();
    c.id = out->extended ? static_cast<int>(r.Read<DWORD>()) : r.Read<WORD>();
    c.className = r.ReadNameOrOrdinal(true);
    c.text = r.ReadNameOrOrdinal(false);
    r.Skip(r.Read<WORD>());  // creation data
    out->controls.push_back(c);
  }
  return r.ok();
}

Image CaptureClient(HWND hwnd) {
  Image image;
  RECT rc;
  GetClientRect(hwnd, &rc);
  // A client rectangle starts at 0, 0, so right and bottom are its width and height.
  image.width = rc.right;
  image.height = rc.bottom;
  HDC window = GetDC(hwnd);
  HDC memory = CreateCompatibleDC(window);
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = image.width;
  info.bmiHeader.biHeight = -image.height;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (bitmap) {
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, image.width, image.height, window, 0, 0, SRCCOPY);
    GdiFlush();
    const std::uint32_t* first = static_cast<const std::uint32_t*>(bits);
    image.pixels.assign(first, first + image.width * image.height);
    for (std::uint32_t& p : image.pixels) p &= 0xFFFFFF;
    SelectObject(memory, old);
    DeleteObject(bitmap);
  } else {
    // Keeps the size consistent with the empty pixel vector.
    image.width = image.height = 0;
  }
  DeleteDC(memory);
  ReleaseDC(hwnd, window);
  return image;
}

void InitControls() {
  // The static initialiser runs on the first call only.
  static const bool done = [] {
    INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_WIN95_CLASSES};
    return InitCommonControlsEx(&icc) != FALSE;
  }();
  (void)done;
}

void PumpMessages() {
  MSG msg;
  // Returns as soon as the queue is empty and does not wait for messages still to come, so tests
  // that need time to pass call it repeatedly.
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

}  // namespace restest
