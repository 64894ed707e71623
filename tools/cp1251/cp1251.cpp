/*
 * Converts text between Windows-1251 and Unicode in both directions, using one 64-entry table plus
 * two ranges that are computed. CodePoint and Byte are inverse lookups for a single character, and
 * the string converters loop over them. On the way to Windows-1251, each character is first
 * decoded to a code point, then goes through Put, which appends its byte or ends the conversion
 * with a message. No state is kept between calls.
 */
#include "tools/cp1251/cp1251.h"

#include <cstdio>

namespace cp1251 {

namespace {

// Characters of bytes 0x80 to 0xBF; 0 marks 0x98, which has none. 0xC0 to 0xFF are
// U+0410 to U+044F in order.
const uint16_t kUpperHalf[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 0x80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 0x88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 0x90
    0x0000, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 0x98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // 0xA0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // 0xA8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // 0xB0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // 0xB8
};

std::string Describe(uint32_t cp) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(cp));
  return text;
}

// One character from s[*pos], advancing *pos; false for a malformed, overlong or surrogate
// sequence.
bool DecodeUtf8(const std::string& s, size_t* pos, uint32_t* cp) {
  const uint8_t lead = static_cast<uint8_t>(s[*pos]);
  size_t length;
  uint32_t value;
  if (lead < 0x80) {
    length = 1;
    value = lead;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2;
    value = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    value = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    value = lead & 0x07;
  } else {
    return false;
  }
  // The caller keeps *pos below s.size(), so the subtraction cannot wrap. This check must precede
  // the loop, which reads length - 1 further bytes.
  if (length > s.size() - *pos) return false;
  for (size_t i = 1; i < length; ++i) {
    const uint8_t next = static_cast<uint8_t>(s[*pos + i]);
    if ((next & 0xC0) != 0x80) return false;
    // Each continuation byte adds six low bits: E2 82 AC starts as 0x2, becomes 0x82, then 0x20AC.
    value = (value << 6) | (next & 0x3F);
  }
  // Indexed by sequence length: the smallest value that needs that many bytes. C0 80 decodes to 0
  // in two bytes, below 0x80, and is refused as overlong.
  static const uint32_t kSmallest[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (value < kSmallest[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    return false;
  }
  *pos += length;
  *cp = value;
  return true;
}

bool Put(uint32_t cp, std::string* out, std::string* error) {
  const int b = Byte(cp);
  if (b < 0) {
    *error = "the character " + Describe(cp) + " has no place in Windows-1251";
    return false;
  }
  *out += static_cast<char>(b);
  return true;
}

}  // namespace

int32_t CodePoint(unsigned char b) {
  if (b < 0x80) return b;
  // 0xFF gives 0x0410 + 0x3F = U+044F.
  if (b >= 0xC0) return 0x0410 + (b - 0xC0);
  const uint16_t cp = kUpperHalf[b - 0x80];
  return cp != 0 ? cp : -1;
}

int Byte(uint32_t cp) {
  if (cp < 0x80) return static_cast<int>(cp);
  if (cp >= 0x0410 && cp <= 0x044F) return static_cast<int>(cp - 0x0410 + 0xC0);
  // The table is in byte order, not code point order, hence the linear scan. U+20AC is found at
  // index 8 and gives 0x88.
  for (int i = 0; i < 64; ++i) {
    if (kUpperHalf[i] != 0 && kUpperHalf[i] == cp) return 0x80 + i;
  }
  return -1;
}

void AppendUtf8(uint32_t cp, std::string* out) {
  if (cp < 0x80) {
    *out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    *out += static_cast<char>(0xC0 | (cp >> 6));
    *out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    *out += static_cast<char>(0xE0 | (cp >> 12));
    *out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    *out += static_cast<char>(0xF0 | (cp >> 18));
    *out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    *out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::string ToUtf8(const std::string& bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (unsigned char b : bytes) {
    const int32_t cp = CodePoint(b);
    AppendUtf8(cp >= 0 ? static_cast<uint32_t>(cp) : 0xFFFD, &out);
  }
  return out;
}

bool FromUtf8(const std::string& utf8, std::string* out, std::string* error) {
  out->clear();
  size_t pos = 0;
  while (pos < utf8.size()) {
    // DecodeUtf8 moves pos only on success, so the reported offset is where the bad sequence
    // starts, not the byte inside it that broke it.
    const size_t at = pos;
    uint32_t cp;
    if (!DecodeUtf8(utf8, &pos, &cp)) {
      *error = "the text is not valid UTF-8 (at byte " + std::to_string(at) + ")";
      return false;
    }
    if (!Put(cp, out, error)) return false;
  }
  return true;
}

bool FromUtf16(const char16_t* text, size_t length, std::string* out, std::string* error) {
  out->clear();
  for (size_t i = 0; i < length; ++i) {
    uint32_t cp = text[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < length && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600. The table has no character above
      // U+FFFF, so Put refuses every joined pair; joining lets the message name the whole
      // character.
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[++i] - 0xDC00);
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      *error = "a lone surrogate " + Describe(cp) + " (at unit " + std::to_string(i) + ")";
      return false;
    }
    if (!Put(cp, out, error)) return false;
  }
  return true;
}

}  // namespace cp1251
