// The search clip: its AVI structure as stored, its frames as the system decodes them, and the
// clip opened and played by a real animation control in the About box.

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <windows.h>
#include <commctrl.h>
#include <vfw.h>

#include <gtest/gtest.h>

#include "res_test_util.h"
#include "resource.h"

namespace {

using restest::Bytes;
using restest::Image;
using restest::Pixel;
using restest::ScopedWindow;

// Size and frame count of the 100 % clip; Expected also centres its picture from these two sizes,
// so they must match the stored clip.
constexpr int kWidth = 48;
constexpr int kHeight = 50;
constexpr int kFrames = 14;

// Packs the first character into the lowest byte, so "RIFF" gives 0x46464952, the value Dword
// reads from those four bytes on a little-endian machine. The cast through uint8_t keeps a char
// above 0x7F from sign-extending over the other bytes.
DWORD FourCC(const char (&s)[5]) {
  return static_cast<DWORD>(static_cast<std::uint8_t>(s[0])) |
         static_cast<DWORD>(static_cast<std::uint8_t>(s[1])) << 8 |
         static_cast<DWORD>(static_cast<std::uint8_t>(s[2])) << 16 |
         static_cast<DWORD>(static_cast<std::uint8_t>(s[3])) << 24;
}

// Copies instead of dereferencing a cast pointer, because RIFF chunks are aligned to two bytes
// only and a DWORD may start at an odd multiple of two.
DWORD Dword(const std::uint8_t* p) {
  DWORD v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// One parsed chunk header. data points into the resource bytes and owns nothing. For a RIFF or
// LIST chunk, size is the stored size less the 4 bytes of the list type, so data and size delimit
// just the children.
struct Chunk {
  DWORD id = 0;
  DWORD listType = 0;                  // for RIFF and LIST chunks
  const std::uint8_t* data = nullptr;  // after the list type, for lists
  DWORD size = 0;
  std::size_t offset = 0;  // of the chunk header within the file
};

// The chunks directly inside [begin, end); false when one runs past the end.
bool Chunks(const Bytes& file, std::size_t begin, std::size_t end, std::vector<Chunk>* out) {
  // Walks one level only: to descend, a caller passes the range of a list found here. An empty
  // range gives no chunks and succeeds. On failure, out keeps the chunks read before the fault.
  out->clear();
  std::size_t p = begin;
  while (p + 8 <= end) {
    Chunk c;
    c.offset = p;
    c.id = Dword(file.data + p);
    c.size = Dword(file.data + p + 4);
    if (p + 8 + c.size > end) return false;
    c.data = file.data + p + 8;
    if (c.id == FourCC("RIFF") || c.id == FourCC("LIST")) {
      // A list must at least hold its type; without this check the subtraction below would wrap
      // size around to a huge value.
      if (c.size < 4) return false;
      c.listType = Dword(c.data);
      c.data += 4;
      c.size -= 4;
    }
    out->push_back(c);
    // The 4 bytes taken off a list's size are added back, and an odd size is followed by one pad
    // byte. A LIST stored with size 16 has c.size 12 and advances 8 + 4 + 12 = 24; a plain chunk
    // of size 5 advances 8 + 5 + 1 = 14.
    p += 8 + (c.id == FourCC("RIFF") || c.id == FourCC("LIST") ? 4 : 0) + c.size + (c.size & 1);
  }
  // One to seven leftover bytes cannot hold a header and count as a fault, as does a pad byte that
  // would lie past the end.
  return p == end;
}

// Returns the first match or null; a listType of 0 matches any chunk with the id. The pointer
// refers to an element of the vector, so it is valid only while that vector stays unchanged.
const Chunk* Find(const std::vector<Chunk>& chunks, DWORD id, DWORD listType = 0) {
  for (const Chunk& c : chunks) {
    if (c.id == id && (listType == 0 || c.listType == listType)) return &c;
  }
  return nullptr;
}

// File offset of the chunk's payload. For a list this is the first child's header, so Begin to
// Begin + size is the range to hand back to Chunks.
std::size_t Begin(const Bytes& file, const Chunk& c) {
  return static_cast<std::size_t>(c.data - file.data);
}

// The stream header as AVI files store it: the frame rectangle is four 16-bit values.
#pragma pack(push, 2)
struct StreamHeader {
  DWORD fccType;
  DWORD fccHandler;
  DWORD dwFlags;
  WORD wPriority;
  WORD wLanguage;
  DWORD dwInitialFrames;
  DWORD dwScale;
  DWORD dwRate;
  DWORD dwStart;
  DWORD dwLength;
  DWORD dwSuggestedBufferSize;
  DWORD dwQuality;
  DWORD dwSampleSize;
  short rcFrame[4];
};
#pragma pack(pop)
// 12 bytes of codes and flags, 4 of priority and language, eight DWORDs (32) and four shorts (8)
// make 56. A frame rectangle of four LONGs would make it 64 and the copy in ReadClip would no
// longer fit the stored layout.
static_assert(sizeof(StreamHeader) == 56, "AVI stream header");
static_assert(sizeof(MainAVIHeader) == 56, "AVI main header");

// The clip as read from the resource: header fields, the format, and every frame decoded by GDI.
struct Clip {
  MainAVIHeader main = {};
  StreamHeader stream = {};
  std::vector<std::uint8_t> format;               // BITMAPINFOHEADER and palette
  // One element for each chunk of the movie list, in file order.
  std::vector<std::vector<std::uint8_t>> frames;  // encoded
  // Runs parallel to frames; a frame that GDI could not decode leaves an empty Image in its place.
  std::vector<Image> decoded;
};

// Returns a copy, all zero when the format is too short, so that comparisons with it fail instead
// of reading past the vector.
BITMAPINFOHEADER FormatHeader(const Clip& clip) {
  BITMAPINFOHEADER h = {};
  if (clip.format.size() >= sizeof h) std::memcpy(&h, clip.format.data(), sizeof h);
  return h;
}

// Decodes one frame with the system's RLE8 decoder. Every pixel starts out as a colour that no
// palette entry has, so a frame that leaves pixels unpainted shows them.
constexpr std::uint32_t kUnpainted = Pixel(255, 0, 254);

Image Decode(const Clip& clip, const std::vector<std::uint8_t>& frame) {
  Image image;
  // Works on a copy, because the frame's own length is written into the header below. The format
  // must hold at least a BITMAPINFOHEADER, which ReadClip checks before it calls this.
  std::vector<std::uint8_t> info = clip.format;
  BITMAPINFOHEADER* h = reinterpret_cast<BITMAPINFOHEADER*>(info.data());
  // For compressed bitmaps GDI takes the length of the data from biSizeImage, and RLE frames
  // differ in length, so it is set anew for each frame.
  h->biSizeImage = static_cast<DWORD>(frame.size());
  const int width = h->biWidth, height = h->biHeight;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO target = {};
  // The negative height makes the target top-down, matching the row order of Image; 32 bits
  // without compression give one 0x00RRGGBB value per pixel.
  target.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(memory, &target, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (bitmap) {
    HGDIOBJ old = SelectObject(memory, bitmap);
    std::uint32_t* px = static_cast<std::uint32_t*>(bits);
    std::fill(px, px + width * height, kUnpainted);
    // Decodes straight into the section behind px. The result is the number of scan lines set, so
    // 0 means failure and the returned image stays empty with width 0.
    int lines = SetDIBitsToDevice(memory, 0, 0, width, height, 0, 0, 0, height, frame.data(),
                                  reinterpret_cast<BITMAPINFO*>(info.data()), DIB_RGB_COLORS);
    // GDI may batch drawing calls; the flush makes sure they are carried out before the bits are
    // read through the pointer.
    GdiFlush();
    if (lines > 0) {
      image.width = width;
      image.height = height;
      image.pixels.assign(px, px + width * height);
      // The top byte of a 32-bit BI_RGB pixel carries no colour, so it is cleared to make pixels
      // comparable with Pixel values.
      for (std::uint32_t& p : image.pixels) p &= 0xFFFFFF;
    }
    // A bitmap cannot be deleted while it is selected into a device context, so the old one goes
    // back first.
    SelectObject(memory, old);
    DeleteObject(bitmap);
  }
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return image;
}

// Reads clip `id`; on a structural fault records a failure and returns false.
bool ReadClip(Clip* clip, UINT id = IDR_SEARCH_CLIP) {
  Bytes file = restest::ResourceBytes("AVI", id);
  // gtest's ASSERT macros only work in functions returning void. Here an EXPECT records the
  // failure, and a separate test returns false where going on would use missing data. Other
  // mismatches are only recorded, so a true result means the parts were found, not that each check
  // passed.
  EXPECT_GE(file.size, 12u) << "no AVI resource " << id;
  if (file.size < 12) return false;
  std::vector<Chunk> top, header, streamList, movie;
  EXPECT_TRUE(Chunks(file, 0, 8 + Dword(file.data + 4), &top)) << "RIFF runs past the resource";
  // The resource section may pad the file, by less than its alignment.
  EXPECT_LE(8 + Dword(file.data + 4), file.size);
  // Together with the line above, this allows 0 to 7 bytes of padding. With a RIFF size of 1000
  // the file ends at 1008, and the resource may have 1008 to 1015 bytes.
  EXPECT_GT(8 + Dword(file.data + 4) + 8, file.size);
  const Chunk* riff = Find(top, FourCC("RIFF"), FourCC("AVI "));
  EXPECT_NE(nullptr, riff) << "not a RIFF AVI file";
  if (!riff) return false;
  std::vector<Chunk> body;
  EXPECT_TRUE(Chunks(file, Begin(file, *riff), Begin(file, *riff) + riff->size, &body));
  const Chunk* hdrl = Find(body, FourCC("LIST"), FourCC("hdrl"));
  const Chunk* movi = Find(body, FourCC("LIST"), FourCC("movi"));
  const Chunk* idx1 = Find(body, FourCC("idx1"));
  EXPECT_TRUE(hdrl && movi && idx1) << "hdrl, movi and idx1 are all required";
  if (!hdrl || !movi || !idx1) return false;

  EXPECT_TRUE(Chunks(file, Begin(file, *hdrl), Begin(file, *hdrl) + hdrl->size, &header));
  const Chunk* avih = Find(header, FourCC("avih"));
  const Chunk* strl = Find(header, FourCC("LIST"), FourCC("strl"));
  EXPECT_TRUE(avih && avih->size >= sizeof(MainAVIHeader));
  EXPECT_NE(nullptr, strl);
  if (!avih || avih->size < sizeof(MainAVIHeader) || !strl) return false;
  std::memcpy(&clip->main, avih->data, sizeof clip->main);
  // Find returned only the first strl list, so further streams would go unnoticed without this
  // count.
  EXPECT_EQ(1, static_cast<int>(
                   std::count_if(header.begin(), header.end(),
                                 [](const Chunk& c) { return c.listType == FourCC("strl"); })))
      << "one stream";

  EXPECT_TRUE(Chunks(file, Begin(file, *strl), Begin(file, *strl) + strl->size, &streamList));
  const Chunk* strh = Find(streamList, FourCC("strh"));
  const Chunk* strf = Find(streamList, FourCC("strf"));
  EXPECT_TRUE(strh && strh->size >= sizeof(StreamHeader));
  EXPECT_TRUE(strf && strf->size >= sizeof(BITMAPINFOHEADER));
  if (!strh || strh->size < sizeof(StreamHeader) || !strf ||
      strf->size < sizeof(BITMAPINFOHEADER)) {
    return false;
  }
  // Copies just the 56 bytes of the struct; a longer strh chunk is accepted and its remainder
  // ignored.
  std::memcpy(&clip->stream, strh->data, sizeof clip->stream);
  clip->format.assign(strf->data, strf->data + strf->size);

  EXPECT_TRUE(Chunks(file, Begin(file, *movi), Begin(file, *movi) + movi->size, &movie));
  for (const Chunk& c : movie) {
    EXPECT_EQ(FourCC("00dc"), c.id) << "only compressed video frames in the movie list";
    clip->frames.emplace_back(c.data, c.data + c.size);
  }

  // The index names every frame where it lies; offsets count from the movie list's type.
  const std::size_t entries = idx1->size / sizeof(AVIINDEXENTRY);
  // An index entry is four DWORDs, 16 bytes, so an index for 14 frames takes 224 bytes.
  EXPECT_EQ(0u, idx1->size % sizeof(AVIINDEXENTRY));
  EXPECT_EQ(movie.size(), entries);
  // Begin points just past the "movi" type, so the type itself lies 4 bytes earlier. The first
  // frame's header follows the type directly, which gives it an index offset of 4.
  const std::size_t moviType = Begin(file, *movi) - 4;
  // Both bounds are needed, because a count mismatch was only recorded above and did not end the
  // function.
  for (std::size_t i = 0; i < entries && i < movie.size(); ++i) {
    AVIINDEXENTRY e;
    std::memcpy(&e, idx1->data + i * sizeof e, sizeof e);
    EXPECT_EQ(FourCC("00dc"), e.ckid);
    EXPECT_TRUE(e.dwFlags & AVIIF_KEYFRAME) << "frame " << i << " must be a key frame";
    EXPECT_EQ(movie[i].offset, moviType + e.dwChunkOffset) << "frame " << i;
    EXPECT_EQ(movie[i].size, e.dwChunkLength) << "frame " << i;
  }

  for (const std::vector<std::uint8_t>& frame : clip->frames) {
    clip->decoded.push_back(Decode(*clip, frame));
  }
  return true;
}

// The clip of 48 by 50 pixels, and the same frames drawn for 150 % and 200 % displays.
void ExpectFourteenRle8FramesAt15PerSecond(UINT id, int width, int height) {
  // An ASSERT in this helper leaves the helper only; the calling test carries on with its next
  // statement.
  Clip clip;
  ASSERT_TRUE(ReadClip(&clip, id));

  // 1,000,000 / 15 is 66,666.67 microseconds, rounded up to 66667.
  EXPECT_EQ(66667u, clip.main.dwMicroSecPerFrame);
  EXPECT_EQ(static_cast<DWORD>(kFrames), clip.main.dwTotalFrames);
  EXPECT_EQ(1u, clip.main.dwStreams);
  EXPECT_EQ(static_cast<DWORD>(width), clip.main.dwWidth);
  EXPECT_EQ(static_cast<DWORD>(height), clip.main.dwHeight);
  EXPECT_TRUE(clip.main.dwFlags & AVIF_HASINDEX);

  EXPECT_EQ(FourCC("vids"), clip.stream.fccType);
  EXPECT_EQ(FourCC("mrle"), clip.stream.fccHandler) << "the Microsoft RLE codec";
  EXPECT_EQ(static_cast<DWORD>(kFrames), clip.stream.dwLength);
  ASSERT_NE(0u, clip.stream.dwRate);
  // The division truncates, so the rate must be stored finely enough: scale 66667 with rate
  // 1000000 gives 66667, but scale 1 with rate 15 gives 66666 and fails. The ull constant does the
  // product in 64 bits.
  EXPECT_EQ(66667u, static_cast<DWORD>(1000000ull * clip.stream.dwScale / clip.stream.dwRate));

  BITMAPINFOHEADER format = FormatHeader(clip);
  EXPECT_EQ(width, format.biWidth);
  EXPECT_EQ(height, format.biHeight) << "a bottom-up bitmap, as RLE requires";
  EXPECT_EQ(8, format.biBitCount);
  EXPECT_EQ(static_cast<DWORD>(BI_RLE8), format.biCompression);
  // A biClrUsed of 0 stands for the full palette of an 8-bit bitmap, 256 entries; the format then
  // measures 40 + 256 * 4 = 1064 bytes.
  const DWORD colours = format.biClrUsed ? format.biClrUsed : 256;
  EXPECT_LE(colours, 256u);
  EXPECT_EQ(sizeof(BITMAPINFOHEADER) + colours * sizeof(RGBQUAD), clip.format.size());

  ASSERT_EQ(static_cast<std::size_t>(kFrames), clip.frames.size());
  ASSERT_EQ(static_cast<std::size_t>(kFrames), clip.decoded.size());
  std::set<Image> distinct;
  // An undecoded first frame has no pixel to read. The 0 used then does no harm, since the width
  // check in the loop stops at that frame.
  const std::uint32_t background = clip.decoded[0].pixels.empty() ? 0 : clip.decoded[0].at(0, 0);
  for (int f = 0; f < kFrames; ++f) {
    SCOPED_TRACE("frame " + std::to_string(f));
    const Image& image = clip.decoded[f];
    ASSERT_EQ(width, image.width) << "the system cannot decode the frame";
    EXPECT_EQ(0, std::count(image.pixels.begin(), image.pixels.end(), kUnpainted))
        << "a key frame paints every pixel";
    // The background of the first frame's top-left pixel frames every picture, so the
    // transparent animation control can key on it.
    for (int corner = 0; corner < 4; ++corner) {
      // Corners 0 to 3 are top left, top right, bottom left and bottom right: the low bit of the
      // number picks the column, the high bit the row.
      EXPECT_EQ(background, image.at(corner % 2 ? width - 1 : 0, corner / 2 ? height - 1 : 0));
    }
    // More than a tenth of the picture must differ from the background; at 48 by 50 that is more
    // than 240 pixels.
    EXPECT_GT(std::count_if(image.pixels.begin(), image.pixels.end(),
                            [&](std::uint32_t p) { return p != background; }),
              width * height / 10)
        << "the motif shows";
    // Image orders by its pixels, so the set drops any frame that equals an earlier one,
    // neighbouring or not.
    distinct.insert(image);
  }
  EXPECT_EQ(static_cast<std::size_t>(kFrames), distinct.size()) << "every frame moves";
}

TEST(SearchClip, IsFourteenRle8FramesOf48By50At15PerSecond) {
  ExpectFourteenRle8FramesAt15PerSecond(IDR_SEARCH_CLIP, kWidth, kHeight);
}

TEST(SearchClip, ComesAt150And200PercentWithTheSameFrames) {
  const struct {
    UINT id;
    int width, height;
  } steps[] = {{IDR_SEARCH_CLIP_150, 72, 75}, {IDR_SEARCH_CLIP_200, 96, 100}};
  EXPECT_EQ(kWidth, SEARCH_CLIP_WIDTH);
  EXPECT_EQ(kHeight, SEARCH_CLIP_HEIGHT);
  Clip base;
  ASSERT_TRUE(ReadClip(&base));
  for (const auto& step : steps) {
    SCOPED_TRACE("clip " + std::to_string(step.id));
    ExpectFourteenRle8FramesAt15PerSecond(step.id, step.width, step.height);
    Clip clip;
    ASSERT_TRUE(ReadClip(&clip, step.id));
    ASSERT_EQ(base.decoded.size(), clip.decoded.size());
    // Each frame is the 100 % frame's picture, larger: the motif covers the same share.
    for (std::size_t f = 0; f < clip.decoded.size(); ++f) {
      // Fraction of pixels that differ from the frame's own top-left pixel. Being relative, it
      // compares across sizes: 600 of 2400 pixels is 0.25, and the 9600 pixels of the 200 % frame
      // may then have a share from 0.19 to 0.31.
      auto share = [](const Image& image) {
        const std::uint32_t back = image.pixels.empty() ? 0 : image.at(0, 0);
        const auto n = std::count_if(image.pixels.begin(), image.pixels.end(),
                                     [&](std::uint32_t p) { return p != back; });
        return image.pixels.empty() ? 0.0 : static_cast<double>(n) / image.pixels.size();
      };
      EXPECT_NEAR(share(base.decoded[f]), share(clip.decoded[f]), 0.06) << "frame " << f;
    }
  }
}

// State shared between a test and ClipDialogProc, which holds a plain pointer to it. It must be
// declared before the dialog's ScopedWindow, so that the window is destroyed first and the brush
// after it.
struct Notifications {
  HBRUSH brush = nullptr;
  int starts = 0;
  int stops = 0;
  ~Notifications() {
    if (brush) DeleteObject(brush);
  }
};

INT_PTR CALLBACK ClipDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    // lParam is the Notifications pointer given to CreateDialogParamA. Messages that arrive before
    // this one find 0 in the slot and take the FALSE exit below.
    SetWindowLongPtrA(dialog, DWLP_USER, lParam);
    return TRUE;
  }
  Notifications* n = reinterpret_cast<Notifications*>(GetWindowLongPtrA(dialog, DWLP_USER));
  if (!n) return FALSE;
  // This message is one of those whose result a dialog procedure returns directly. A null brush
  // reads as FALSE and leaves the default colours.
  if (message == WM_CTLCOLORSTATIC) return reinterpret_cast<INT_PTR>(n->brush);
  if (message == WM_COMMAND && LOWORD(wParam) == IDC_ANIMATE) {
    if (HIWORD(wParam) == ACN_START) ++n->starts;
    if (HIWORD(wParam) == ACN_STOP) ++n->stops;
  }
  return FALSE;
}

// What the transparent, centring control shows for a frame: the clip's background replaced by
// the parent's brush, around and inside the picture.
Image Expected(const Image& frame, std::uint32_t background, const Image& control,
               std::uint32_t brush) {
  // The copy supplies the size only; each pixel is overwritten below. The control must be at least
  // as large as the clip, as the caller asserts.
  Image out = control;
  const int left = (control.width - kWidth) / 2, top = (control.height - kHeight) / 2;
  for (int y = 0; y < control.height; ++y) {
    for (int x = 0; x < control.width; ++x) {
      const int fx = x - left, fy = y - top;
      std::uint32_t p = brush;
      // The range tests come first so that at is called only with coordinates inside the frame.
      if (fx >= 0 && fy >= 0 && fx < kWidth && fy < kHeight && frame.at(fx, fy) != background) {
        p = frame.at(fx, fy);
      }
      out.pixels[static_cast<std::size_t>(y) * control.width + x] = p;
    }
  }
  return out;
}

int Differences(const Image& a, const Image& b) {
  // Returning -1 keeps images of different pixel counts from passing as equal, as callers compare
  // the result with 0.
  if (a.pixels.size() != b.pixels.size()) return -1;
  int n = 0;
  for (std::size_t i = 0; i < a.pixels.size(); ++i) n += a.pixels[i] != b.pixels[i];
  return n;
}

TEST(SearchClip, OpensInBothTemplatesAnimationControls) {
  restest::InitControls();
  for (int dialogId : {IDD_ABOUTBOX, IDD_TARVIK_DIALOG}) {
    SCOPED_TRACE("dialog " + std::to_string(dialogId));
    Notifications n;
    ScopedWindow dialog(CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(dialogId),
                                           nullptr, ClipDialogProc, reinterpret_cast<LPARAM>(&n)));
    ASSERT_NE(nullptr, dialog.get());
    HWND animate = GetDlgItem(dialog.get(), IDC_ANIMATE);
    ASSERT_NE(nullptr, animate);
    // No module handle: the control looks in the module that created it.
    EXPECT_TRUE(SendMessageA(animate, ACM_OPENA, 0,
                             reinterpret_cast<LPARAM>(MAKEINTRESOURCEA(IDR_SEARCH_CLIP))));
    EXPECT_FALSE(SendMessageA(animate, ACM_OPENA, 0,
                              reinterpret_cast<LPARAM>(MAKEINTRESOURCEA(IDR_SEARCH_CLIP + 1000))))
        << "a missing clip must fail, or the check above proves nothing";
  }
}

TEST(SearchClip, PlaysInTheAboutBoxOnTheParentsBackground) {
  Clip clip;
  ASSERT_TRUE(ReadClip(&clip));
  ASSERT_EQ(static_cast<std::size_t>(kFrames), clip.decoded.size());
  for (const Image& frame : clip.decoded) ASSERT_EQ(kWidth, frame.width);
  const std::uint32_t background = clip.decoded[0].at(0, 0);

  restest::InitControls();
  // The same colour as the brush below in another byte order: Pixel puts red in the high byte
  // (0x0080FF), RGB puts it in the low byte (0xFF8000).
  const std::uint32_t kBrush = Pixel(0, 128, 255);  // far from every colour of the clip
  Notifications n;                                  // outlives the dialog that uses its brush
  n.brush = CreateSolidBrush(RGB(0, 128, 255));
  ScopedWindow dialog(CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_ABOUTBOX),
                                         nullptr, ClipDialogProc, reinterpret_cast<LPARAM>(&n)));
  ASSERT_NE(nullptr, dialog.get());
  // CaptureClient copies from the window's own device context, so the dialog has to be visible and
  // not covered by other windows.
  SetWindowPos(dialog.get(), HWND_TOPMOST, 20, 20, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
  UpdateWindow(dialog.get());
  HWND animate = GetDlgItem(dialog.get(), IDC_ANIMATE);
  ASSERT_TRUE(SendMessageA(animate, ACM_OPENA, 0,
                           reinterpret_cast<LPARAM>(MAKEINTRESOURCEA(IDR_SEARCH_CLIP))));
  restest::PumpMessages();

  Image control = restest::CaptureClient(animate);
  ASSERT_GE(control.width, kWidth);
  ASSERT_GE(control.height, kHeight);
  std::vector<Image> shown;
  for (const Image& frame : clip.decoded) {
    shown.push_back(Expected(frame, background, control, kBrush));
  }

  // Seeking shows exactly the decoded frame, centred, its background in the parent's colour.
  for (int f = 0; f < kFrames; ++f) {
    SCOPED_TRACE("frame " + std::to_string(f));
    // Playing once from frame f to frame f is how the control seeks to a single frame.
    ASSERT_TRUE(SendMessageA(animate, ACM_PLAY, 1, MAKELONG(f, f)));
    restest::PumpMessages();
    EXPECT_EQ(0, Differences(shown[f], restest::CaptureClient(animate)));
  }

  // Endless play from the first to the last frame, as the About box starts it.
  n.starts = n.stops = 0;
  // A repeat count of -1 plays without end, and a last frame of 0xFFFF means the end of the clip.
  ASSERT_TRUE(SendMessageA(animate, ACM_PLAY, static_cast<WPARAM>(-1), MAKELONG(0, 0xFFFF)));
  std::set<int> seen;
  const DWORD begun = GetTickCount();
  // The unsigned difference stays right when the tick count wraps. The loop ends at four different
  // frames or after five seconds.
  while (seen.size() < 4 && GetTickCount() - begun < 5000) {
    restest::PumpMessages();
    Image now = restest::CaptureClient(animate);
    for (int f = 0; f < kFrames; ++f) {
      // A capture that matches no frame is simply not counted. The 15 ms pause below is well under
      // the 67 ms a frame lasts, so frames are unlikely to be missed.
      if (Differences(shown[f], now) == 0) seen.insert(f);
    }
    Sleep(15);
  }
  EXPECT_GE(seen.size(), 4u) << "the picture must move through the clip's frames";
  EXPECT_TRUE(SendMessageA(animate, ACM_STOP, 0, 0));
  restest::PumpMessages();
  EXPECT_EQ(1, n.starts);
  EXPECT_EQ(1, n.stops);
}

}  // namespace
