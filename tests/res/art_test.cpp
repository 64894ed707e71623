// The program icon and the hover cursor as the resource section holds them and as the system
// loads them.

#include <cstring>
#include <set>
#include <utility>

#include <windows.h>

#include <gtest/gtest.h>

#include "res_test_util.h"
#include "resource.h"

namespace {

using restest::Bytes;

#pragma pack(push, 2)
// Two-byte packing matters for the entries rather than this header: both entry types end in a lone
// WORD after a DWORD, so natural alignment would pad them from 14 to 16 bytes and every entry
// after the first would be read from the wrong place.
struct GroupHeader {
  WORD reserved;
  WORD type;  // 1 icon, 2 cursor
  WORD count;
};
struct GroupIconEntry {
  BYTE width, height, colours, reserved;
  WORD planes, bitCount;
  DWORD bytes;
  WORD id;
};
struct GroupCursorEntry {
  WORD width, height;  // the height counts the XOR and the AND bitmap
  WORD planes, bitCount;
  DWORD bytes;
  WORD id;
};
#pragma pack(pop)

// Checks the length twice, first for the header and then for the entries that its count promises:
// six icon entries need 6 + 6 * 14 = 90 bytes. On success entries points into the resource bytes
// themselves, not at a copy. On failure it is left untouched, though header may already be filled.
template <typename Entry>
bool ReadGroup(const Bytes& bytes, WORD type, GroupHeader* header, const Entry** entries) {
  if (bytes.size < sizeof(GroupHeader)) return false;
  std::memcpy(header, bytes.data, sizeof *header);
  if (header->type != type) return false;
  if (bytes.size < sizeof(GroupHeader) + header->count * sizeof(Entry)) return false;
  *entries = reinterpret_cast<const Entry*>(bytes.data + sizeof(GroupHeader));
  return true;
}

// Returns an all-zero header when the bytes are too short, so the callers' field checks fail
// instead of reading past the end. Copying also avoids relying on the alignment of the offset.
BITMAPINFOHEADER HeaderAt(const Bytes& bytes, std::size_t offset) {
  BITMAPINFOHEADER h = {};
  if (bytes.size >= offset + sizeof h) std::memcpy(&h, bytes.data + offset, sizeof h);
  return h;
}

// After Examine the bitmap handles in info are already deleted; they may be compared with null but
// not used. The sizes stay valid in colour and mask.
struct IconBitmaps {
  BITMAP colour = {};
  BITMAP mask = {};
  ICONINFO info = {};
  bool ok = false;
};

// GetIconInfo creates new bitmaps that its caller must delete, hence the DeleteObject calls. The
// icon itself stays with the caller. Cursors work too, as an HCURSOR is an HICON.
IconBitmaps Examine(HICON icon) {
  IconBitmaps out;
  if (!icon || !GetIconInfo(icon, &out.info)) return out;
  if (out.info.hbmColor) GetObjectA(out.info.hbmColor, sizeof out.colour, &out.colour);
  if (out.info.hbmMask) GetObjectA(out.info.hbmMask, sizeof out.mask, &out.mask);
  if (out.info.hbmColor) DeleteObject(out.info.hbmColor);
  if (out.info.hbmMask) DeleteObject(out.info.hbmMask);
  out.ok = true;
  return out;
}

TEST(ProgramIcon, HoldsThreeSizesInEightBitAndTrueColour) {
  Bytes group = restest::ResourceBytes(RT_GROUP_ICON, IDR_MAINFRAME);
  GroupHeader header;
  const GroupIconEntry* entries = nullptr;
  ASSERT_TRUE(ReadGroup(group, 1, &header, &entries)) << "icon group 128 missing or malformed";

  std::set<std::pair<int, int>> found;
  for (WORD i = 0; i < header.count; ++i) {
    const GroupIconEntry& e = entries[i];
    // The width is one byte, so the format writes 256 pixels as 0.
    const int size = e.width == 0 ? 256 : e.width;
    SCOPED_TRACE("image " + std::to_string(size) + "px " + std::to_string(e.bitCount) + "bpp");
    EXPECT_EQ(e.width, e.height);
    EXPECT_EQ(1, e.planes);
    // A set swallows repeated images, which is why the header's count is compared with the wanted
    // size after the loop.
    found.insert({size, e.bitCount});

    Bytes image = restest::ResourceBytes(RT_ICON, e.id);
    ASSERT_FALSE(image.empty());
    EXPECT_EQ(e.bytes, image.size);
    BITMAPINFOHEADER bih = HeaderAt(image, 0);
    EXPECT_EQ(sizeof(BITMAPINFOHEADER), bih.biSize);
    EXPECT_EQ(size, bih.biWidth);
    // The height covers the colour rows and the AND mask stacked together, so a 48-pixel image
    // says 96.
    EXPECT_EQ(2 * size, bih.biHeight);
    EXPECT_EQ(e.bitCount, bih.biBitCount);
    EXPECT_EQ(static_cast<DWORD>(BI_RGB), bih.biCompression);

    HICON icon = CreateIconFromResourceEx(const_cast<BYTE*>(image.data), image.size, TRUE,
                                          0x00030000, size, size, LR_DEFAULTCOLOR);
    ASSERT_NE(nullptr, icon) << "the system refuses the image";
    IconBitmaps bitmaps = Examine(icon);
    EXPECT_TRUE(bitmaps.ok);
    EXPECT_EQ(size, bitmaps.colour.bmWidth);
    EXPECT_EQ(size, bitmaps.colour.bmHeight);
    DestroyIcon(icon);
  }
  const std::set<std::pair<int, int>> want = {{48, 8},  {48, 32}, {32, 8},
                                              {32, 32}, {16, 8},  {16, 32}};
  EXPECT_EQ(want, found);
  EXPECT_EQ(want.size(), static_cast<std::size_t>(header.count)) << "no duplicate images";

  // The system picks an image of each size from the group and loads it at that size.
  for (int size : {16, 32, 48}) {
    SCOPED_TRACE("LoadImage " + std::to_string(size));
    HICON icon =
        static_cast<HICON>(LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDR_MAINFRAME),
                                      IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
    ASSERT_NE(nullptr, icon);
    IconBitmaps bitmaps = Examine(icon);
    EXPECT_TRUE(bitmaps.info.fIcon);
    EXPECT_EQ(size, bitmaps.colour.bmWidth);
    DestroyIcon(icon);
  }
}

TEST(HoverCursor, IsAMonochromeHandWithItsHotSpotAtTheFingertip) {
  Bytes group = restest::ResourceBytes(RT_GROUP_CURSOR, IDC_HAND_CURSOR);
  GroupHeader header;
  const GroupCursorEntry* entries = nullptr;
  ASSERT_TRUE(ReadGroup(group, 2, &header, &entries)) << "cursor group 135 missing or malformed";
  ASSERT_EQ(1, header.count);
  EXPECT_EQ(32, entries[0].width);
  EXPECT_EQ(64, entries[0].height);
  EXPECT_EQ(1, entries[0].planes);
  EXPECT_EQ(1, entries[0].bitCount);

  // A cursor image starts with its hot spot, then the bitmap: XOR rows, then AND rows, each
  // 32 pixels in 4 bytes, bottom row first.
  Bytes image = restest::ResourceBytes(RT_CURSOR, entries[0].id);
  // Hot spot 4, header 40 and two palette entries 8 put the pixel bits at offset 52; with two
  // planes of 128 bytes the image is 308 bytes.
  const std::size_t kBits = 4 + sizeof(BITMAPINFOHEADER) + 2 * sizeof(RGBQUAD);
  ASSERT_EQ(kBits + 2 * 32 * 4, image.size);
  WORD hot[2];
  std::memcpy(hot, image.data, sizeof hot);
  EXPECT_EQ(5, hot[0]);
  EXPECT_EQ(0, hot[1]);
  BITMAPINFOHEADER bih = HeaderAt(image, 4);
  EXPECT_EQ(32, bih.biWidth);
  EXPECT_EQ(64, bih.biHeight);
  EXPECT_EQ(1, bih.biBitCount);
  RGBQUAD palette[2];
  std::memcpy(palette, image.data + 4 + sizeof bih, sizeof palette);
  // The OR is zero only if all three channels are zero, and the AND below is 255 only if all three
  // are 255.
  EXPECT_EQ(0u, palette[0].rgbRed | palette[0].rgbGreen | palette[0].rgbBlue);
  EXPECT_EQ(255, palette[1].rgbRed & palette[1].rgbGreen & palette[1].rgbBlue);

  // Plane 0 is XOR and plane 1 is AND. Pixel (5, 0) lies in the last stored row, at byte 31 * 4 +
  // 0 = 124, shifted right by 2. Coordinates are not checked here; kind does that first.
  auto bit = [&](std::size_t plane, int x, int y) {
    const std::uint8_t* rows = image.data + kBits + plane * 32 * 4;
    return (rows[(31 - y) * 4 + x / 8] >> (7 - x % 8)) & 1;
  };
  enum Kind { kTransparent, kBlack, kWhite, kInverted };
  // An AND bit of 1 keeps the screen, which the XOR bit then leaves or inverts; an AND bit of 0
  // blanks it, so XOR alone gives black or white. Points outside the image count as transparent,
  // so a white pixel on the border fails the outline check.
  auto kind = [&](int x, int y) {
    if (x < 0 || y < 0 || x > 31 || y > 31) return kTransparent;
    const int xorBit = bit(0, x, y), andBit = bit(1, x, y);
    return andBit ? (xorBit ? kInverted : kTransparent) : (xorBit ? kWhite : kBlack);
  };
  EXPECT_EQ(kBlack, kind(5, 0)) << "the hot spot is the outline at the fingertip";
  int white = 0, black = 0;
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      SCOPED_TRACE("pixel " + std::to_string(x) + "," + std::to_string(y));
      const Kind k = kind(x, y);
      EXPECT_NE(kInverted, k);
      if (k == kBlack) ++black;
      if (k != kWhite) continue;
      ++white;
      // The outline is closed: white never touches the screen behind the cursor.
      EXPECT_NE(kTransparent, kind(x - 1, y));
      EXPECT_NE(kTransparent, kind(x + 1, y));
      EXPECT_NE(kTransparent, kind(x, y - 1));
      EXPECT_NE(kTransparent, kind(x, y + 1));
    }
  }
  // The loop's checks would also pass with hardly any pixels drawn, so these minimums demand a
  // real shape.
  EXPECT_GT(white, 50);
  EXPECT_GT(black, 30);

  // Loaded the way the tab buttons load it: at its own size, default colours.
  HCURSOR cursor =
      static_cast<HCURSOR>(LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDC_HAND_CURSOR),
                                      IMAGE_CURSOR, 0, 0, LR_DEFAULTCOLOR));
  ASSERT_NE(nullptr, cursor);
  IconBitmaps bitmaps = Examine(cursor);
  ASSERT_TRUE(bitmaps.ok);
  EXPECT_FALSE(bitmaps.info.fIcon);
  EXPECT_EQ(5u, bitmaps.info.xHotspot);
  EXPECT_EQ(0u, bitmaps.info.yHotspot);
  EXPECT_EQ(nullptr, bitmaps.info.hbmColor) << "a monochrome cursor has no colour bitmap";
  EXPECT_EQ(32, bitmaps.mask.bmWidth);
  // Without a colour bitmap, the mask holds the AND and XOR planes one above the other, hence
  // twice 32 rows.
  EXPECT_EQ(64, bitmaps.mask.bmHeight);
  DestroyCursor(cursor);
}

}  // namespace
