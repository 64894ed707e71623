#include "engine/src/key_packing.h"

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tarvik {
namespace {

TEST(KeyPackingTest, TrimmedValueDropsOnlyTrailingBlanks) {
  FieldDesc f;
  f.offset = 1;
  f.length = 6;
  const struct {
    const char* record;
    const char* value;
  } cases[] = {{"*A B   ", "A B"}, {"*      ", ""}, {"* ABCDE", " ABCDE"}, {"*ABCDEF", "ABCDEF"}};
  for (const auto& c : cases) {
    size_t len;
    const unsigned char* p = TrimmedValue(c.record, f, &len);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(p), len), c.value) << c.record;
  }
}

TEST(KeyPackingTest, AKeyHoldsTheMostCharactersThatFitItsBits) {
  const struct {
    uint64_t base;
    uint32_t row_bits;
    size_t available;
    size_t chars;
  } cases[] = {
      {11, 20, 100, 12},  // ten digits: 11^12 < 2^44 < 11^13
      {11, 20, 7, 7},     // no more than the values have
      {11, 20, 0, 0},
      {257, 32, 100, 3},  // every byte: 257^3 < 2^32 < 257^4
      {257, 1, 100, 7},   // two rows: 257^7 < 2^63 < 257^8
      {2, 32, 100, 32},   // one byte value and the end: a bit each
  };
  for (const auto& c : cases) {
    uint64_t span = 0;
    EXPECT_EQ(CharsThatFit(c.base, c.row_bits, c.available, &span), c.chars)
        << c.base << " " << c.row_bits;
    uint64_t power = 1;
    for (size_t i = 0; i < c.chars; ++i) power *= c.base;
    EXPECT_EQ(span, power);
    // The highest key, span - 1, fits above the record number.
    EXPECT_LE(span - 1, (uint64_t{1} << (64 - c.row_bits)) - 1);
  }
}

// -1, 0, 1 as a before, equal to or after b, by bytes, the shorter first on a common prefix.
int Order(const std::string& a, const std::string& b) {
  const int c = a.compare(b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

int Order(uint64_t a, uint64_t b) { return a < b ? -1 : (a > b ? 1 : 0); }

TEST(KeyPackingTest, KeysOrderAsTheirCharactersDo) {
  // Values over bytes that include a zero, a blank inside and both halves of the code page, and
  // share long prefixes; keys of characters [offset, offset + chars) of them must order as
  // those characters do (a value that ends first before one that goes on), and the other way
  // round when descending.
  const char kBytes[] = {'\0', ' ', '0', '9', 'A', '\x7F', '\x80', '\xC0', '\xFF'};
  std::mt19937 rng(11);
  std::vector<std::string> values;
  for (int i = 0; i < 400; ++i) {
    std::string v = i % 2 ? "AAAA" : "";
    const size_t len = rng() % 10;
    for (size_t c = 0; c < len; ++c) v += kBytes[rng() % sizeof kBytes];
    while (!v.empty() && v.back() == ' ') v.pop_back();
    values.push_back(v);
  }
  for (size_t offset : {0, 2, 5}) {
    std::array<bool, 256> seen{};
    for (const std::string& v : values) {
      for (size_t b = offset; b < v.size(); ++b) seen[static_cast<unsigned char>(v[b])] = true;
    }
    const ByteCodes codes = ByteCodes::Of(seen);
    ASSERT_EQ(codes.base, 1u + sizeof kBytes);
    for (uint32_t row_bits : {32u, 50u, 58u}) {  // 3, 1 and no characters of 10 codes
      uint64_t span;
      const size_t chars = CharsThatFit(codes.base, row_bits, 20, &span);
      for (bool desc : {false, true}) {
        std::vector<uint64_t> keys;
        for (const std::string& v : values) {
          const auto* p = reinterpret_cast<const unsigned char*>(v.data());
          keys.push_back(PackChars(p, v.size(), offset, chars, codes, desc, span));
          ASSERT_LT(keys.back(), span);
          ASSERT_LT(keys.back(), uint64_t{1} << (64 - row_bits));
        }
        for (size_t i = 0; i < values.size(); ++i) {
          for (size_t j = 0; j < values.size(); ++j) {
            const std::string a = values[i].size() > offset ? values[i].substr(offset, chars) : "";
            const std::string b = values[j].size() > offset ? values[j].substr(offset, chars) : "";
            ASSERT_EQ(Order(keys[i], keys[j]), desc ? -Order(a, b) : Order(a, b))
                << "offset " << offset << ", " << chars << " characters, " << i << " " << j;
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace tarvik
