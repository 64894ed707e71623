/*
 * Drives real windows from a test and reads back what they draw. Pump is the base of the waiting
 * helpers: PumpUntil, MoveMouse and CaptureWindow run the thread's queue, so that waiting messages
 * are handled before the test looks. Pixels travel from a window or the screen through a DibCanvas
 * into an Image, which answers colour questions and can be stored with WritePng. CTestDialog logs
 * a command before passing it to the base class, but logs notifications and colour queries
 * afterwards, when the control's answer is known.
 */
#include "controls_test_util.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>

#include <windows.h>
#include <commctrl.h>

#include "controls/theme.h"

namespace ctltest {

void Pump() {
  MSG msg;
  // A null window handle takes messages for all windows of the calling thread, so child controls
  // are served too. PeekMessage does not block, and the loop ends once the queue is empty.
  while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    ::TranslateMessage(&msg);
    ::DispatchMessageA(&msg);
  }
}

bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs) {
  const DWORD start = ::GetTickCount();
  for (;;) {
    Pump();
    // Tested before the clock, so the condition gets at least one chance even with a timeout of 0.
    if (done()) return true;
    // Unsigned subtraction stays right when the tick counter wraps: a start of 0xFFFFFFF0 and a
    // current value of 0x10 give 0x20, that is 32 ms.
    if (::GetTickCount() - start > timeoutMs) return false;
    ::Sleep(10);
  }
}

bool Activate(HWND dialog) {
  ::SetForegroundWindow(dialog);
  ::SetActiveWindow(dialog);
  return PumpUntil([dialog] { return ::GetActiveWindow() == dialog; });
}

void MoveMouse(HWND wnd, CPoint client, UINT keys) {
  // ClientToScreen overwrites its argument, and the client coordinates are still needed for the
  // message below.
  CPoint screen = client;
  ::ClientToScreen(wnd, &screen);
  ::SetCursorPos(screen.x, screen.y);
  Pump();
  ::SendMessageA(wnd, WM_MOUSEMOVE, keys, MAKELPARAM(client.x, client.y));
}

CPoint ClientCentre(HWND wnd) {
  RECT rc;
  ::GetClientRect(wnd, &rc);
  return CPoint(rc.right / 2, rc.bottom / 2);
}

int Image::Count(COLORREF color) const {
  int n = 0;
  for (COLORREF c : pixels) n += c == color ? 1 : 0;
  return n;
}

CRect Image::Bounds(const std::function<bool(COLORREF)>& match) const {
  // Starts inside out, so the first match sets all four sides: a single match at (3, 5) gives left
  // 3, top 5, right 4, bottom 6.
  CRect box(width, height, 0, 0);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if (!match(At(x, y))) continue;
      box.left = std::min<LONG>(box.left, x);
      box.top = std::min<LONG>(box.top, y);
      // Right and bottom are exclusive, hence the + 1; a box one pixel wide then has width 1.
      box.right = std::max<LONG>(box.right, x + 1);
      box.bottom = std::max<LONG>(box.bottom, y + 1);
    }
  }
  // Without a match the box is still inside out (left = width, right = 0) and is turned into the
  // empty rectangle.
  if (box.left >= box.right) box.SetRectEmpty();
  return box;
}

CRect Image::BoundsOf(COLORREF color) const {
  return Bounds([color](COLORREF c) { return c == color; });
}

CRect Image::BoundsNot(COLORREF color) const {
  return Bounds([color](COLORREF c) { return c != color; });
}

namespace {

// A 32-bit top-down DIB selected into a memory DC for as long as the object lives.
class DibCanvas {
 public:
  DibCanvas(int width, int height) : m_width(width), m_height(height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    // A negative height makes the first row in memory the top one, which is the order Read copies
    // and Image::At expects.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    HDC screen = ::GetDC(nullptr);
    m_dc = ::CreateCompatibleDC(screen);
    // The section owns the pixel memory, so m_bits is valid only until the bitmap is deleted. Rows
    // of 32-bit pixels need no padding, which lets Read treat them as one run.
    m_bitmap = ::CreateDIBSection(screen, &info, DIB_RGB_COLORS, &m_bits, nullptr, 0);
    ::ReleaseDC(nullptr, screen);
    m_old = ::SelectObject(m_dc, m_bitmap);
  }
  ~DibCanvas() {
    ::SelectObject(m_dc, m_old);
    ::DeleteObject(m_bitmap);
    ::DeleteDC(m_dc);
  }
  // Two copies would release the same DC and bitmap twice.
  DibCanvas(const DibCanvas&) = delete;
  DibCanvas& operator=(const DibCanvas&) = delete;

  HDC dc() const { return m_dc; }

  Image Read() const {
    ::GdiFlush();
    Image image;
    image.width = m_width;
    image.height = m_height;
    image.pixels.resize(static_cast<size_t>(m_width) * m_height);
    const auto* src = static_cast<const std::uint32_t*>(m_bits);
    for (size_t i = 0; i < image.pixels.size(); ++i) {
      const std::uint32_t p = src[i];
      // The DIB holds 0x00RRGGBB while COLORREF is 0x00BBGGRR, so the bytes are swapped:
      // 0x00140A05 becomes RGB(0x14, 0x0A, 0x05). The top byte is dropped.
      image.pixels[i] = RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    }
    return image;
  }

 private:
  int m_width;
  int m_height;
  HDC m_dc = nullptr;
  HBITMAP m_bitmap = nullptr;
  HGDIOBJ m_old = nullptr;
  void* m_bits = nullptr;
};

}  // namespace

Image PrintClient(HWND wnd, COLORREF fill, UINT flags) {
  RECT rc;
  ::GetClientRect(wnd, &rc);
  DibCanvas canvas(rc.right, rc.bottom);
  HBRUSH brush = ::CreateSolidBrush(fill);
  ::FillRect(canvas.dc(), &rc, brush);
  ::DeleteObject(brush);
  ::SendMessageA(wnd, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(canvas.dc()), flags);
  return canvas.Read();
}

Image CaptureScreen(const RECT& screen) {
  const int width = screen.right - screen.left;
  const int height = screen.bottom - screen.top;
  DibCanvas canvas(width, height);
  HDC desktop = ::GetDC(nullptr);
  ::BitBlt(canvas.dc(), 0, 0, width, height, desktop, screen.left, screen.top, SRCCOPY);
  ::ReleaseDC(nullptr, desktop);
  return canvas.Read();
}

Image CaptureWindow(HWND wnd) {
  ::RedrawWindow(wnd, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
  // The display is updated from the window's surface asynchronously.
  Pump();
  ::Sleep(100);
  // Handles what arrived during the sleep; the rectangle is read only after that, in case the
  // window moved.
  Pump();
  RECT rc;
  ::GetWindowRect(wnd, &rc);
  return CaptureScreen(rc);
}

namespace {

std::uint32_t Crc32(const std::uint8_t* data, size_t size, std::uint32_t crc = 0) {
  crc = ~crc;
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    // The subtraction gives a mask of all ones when the low bit is set and 0 otherwise, so the
    // polynomial is applied without a branch.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

void PutBe32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

void PutChunk(std::vector<std::uint8_t>& out, const char* type,
              const std::vector<std::uint8_t>& data) {
  PutBe32(out, static_cast<std::uint32_t>(data.size()));
  // The length field counts the data alone, but the checksum covers the type and the data, so it
  // starts here, behind the length.
  const size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  PutBe32(out, Crc32(out.data() + start, out.size() - start));
}

}  // namespace

bool WritePng(const Image& image, const std::string& path) {
  // Raw scanlines (filter 0) wrapped in a zlib stream of stored blocks: no compressor needed.
  std::vector<std::uint8_t> raw;
  raw.reserve(static_cast<size_t>(image.height) * (image.width * 3 + 1));
  for (int y = 0; y < image.height; ++y) {
    raw.push_back(0);
    for (int x = 0; x < image.width; ++x) {
      const COLORREF c = image.At(x, y);
      raw.push_back(GetRValue(c));
      raw.push_back(GetGValue(c));
      raw.push_back(GetBValue(c));
    }
  }
  std::vector<std::uint8_t> z = {0x78, 0x01};
  size_t pos = 0;
  // The body runs once even for an empty image, because the stream needs a final block.
  do {
    // A stored block has a 16-bit length. For 70000 bytes this gives a block of 65535 with flag 0
    // and a last one of 4465 with flag 1.
    const size_t n = std::min<size_t>(65535, raw.size() - pos);
    z.push_back(pos + n == raw.size() ? 1 : 0);
    z.push_back(static_cast<std::uint8_t>(n));
    z.push_back(static_cast<std::uint8_t>(n >> 8));
    // The length is followed by its complement, both low byte first, unlike the big-endian numbers
    // around the stream.
    z.push_back(static_cast<std::uint8_t>(~n));
    z.push_back(static_cast<std::uint8_t>(~n >> 8));
    z.insert(z.end(), raw.begin() + pos, raw.begin() + pos + n);
    pos += n;
  } while (pos < raw.size());
  // Adler-32 of the raw scanlines, not of the block headers in z; the stream ends with it.
  std::uint32_t a = 1, b = 0;
  for (std::uint8_t v : raw) {
    a = (a + v) % 65521;
    b = (b + a) % 65521;
  }
  PutBe32(z, (b << 16) | a);

  std::vector<std::uint8_t> header;
  PutBe32(header, static_cast<std::uint32_t>(image.width));
  PutBe32(header, static_cast<std::uint32_t>(image.height));
  // 8 bits per channel, colour type 2 (RGB), then the standard compression and filter methods and
  // no interlacing.
  header.insert(header.end(), {8, 2, 0, 0, 0});

  std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  PutChunk(png, "IHDR", header);
  PutChunk(png, "IDAT", z);
  PutChunk(png, "IEND", {});

  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
  if (!file) return false;
  return std::fwrite(png.data(), 1, png.size(), file.get()) == png.size();
}

std::string ExeFolder() {
  char path[MAX_PATH];
  const DWORD n = ::GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string folder(path, n);
  // Adding 1 keeps the separator. With no separator, npos + 1 wraps to 0 and the result is empty.
  return folder.substr(0, folder.find_last_of("\\/") + 1);
}

bool SetUpResultList(CListCtrl& list, CWnd& header) {
  list.SetExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_HEADERDRAGDROP | LVS_EX_FULLROWSELECT |
                        LVS_EX_INFOTIP);
  list.InsertColumn(0, "Phone", LVCFMT_LEFT, 90);
  list.InsertColumn(1, "Name", LVCFMT_LEFT, 120);
  list.SetBkColor(THEME_BACK);
  HWND headerWnd = ::GetDlgItem(list, 0);
  return headerWnd != nullptr && header.SubclassWindow(headerWnd);
}

BEGIN_MESSAGE_MAP(CTestDialog, CDialog)
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CTestDialog::~CTestDialog() {
  // Done while this object is still whole: in the base destructor, virtual calls would no longer
  // reach the overrides here.
  if (m_hWnd != nullptr) DestroyWindow();
}

bool CTestDialog::Open() { return Create(GetTemplateId()) != FALSE; }

int CTestDialog::Count(UINT id, UINT code) const {
  int n = 0;
  for (const Command& c : commands) n += c.id == id && c.code == code ? 1 : 0;
  return n;
}

bool CTestDialog::OnCommand(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  commands.push_back({LOWORD(wParam), HIWORD(wParam)});
  return CDialog::OnCommand(wParam, lParam, result);
}

bool CTestDialog::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  // The base call comes first because it fills in the result and the colours that are logged
  // below.
  const bool handled = CDialog::OnNotify(wParam, lParam, result);
  // Other controls send NM_CUSTOMDRAW with other structures, so the sender's class is checked
  // before the cast to NMLVCUSTOMDRAW.
  const auto* header = reinterpret_cast<const NMHDR*>(lParam);
  char className[64] = {};
  if (header != nullptr && header->code == NM_CUSTOMDRAW &&
      ::GetClassNameA(header->hwndFrom, className, sizeof(className)) > 0 &&
      lstrcmpiA(className, WC_LISTVIEWA) == 0) {
    const auto* draw = reinterpret_cast<const NMLVCUSTOMDRAW*>(lParam);
    customDraws.push_back({draw->nmcd.dwDrawStage, draw->nmcd.dwItemSpec, draw->iSubItem,
                           draw->nmcd.uItemState, draw->clrText, draw->clrTextBk,
                           handled ? *result : 0, handled});
  }
  return handled;
}

HBRUSH CTestDialog::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
  HBRUSH brush = CDialog::OnCtlColor(pDC, pWnd, nCtlColor);
  ctlColors.push_back({nCtlColor, pWnd != nullptr ? pWnd->GetSafeHwnd() : nullptr, brush,
                       pDC->GetTextColor(), pDC->GetBkColor()});
  return brush;
}

}  // namespace ctltest
