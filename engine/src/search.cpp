#include "engine/src/search.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <emmintrin.h>
#define TARVIK_SSE2_CODE 1
// force_align_arg_pointer: 32-bit Windows keeps the stack only 4-byte
// aligned, and the vectors this function keeps on it need 16.
#define TARVIK_SSE2 __attribute__((target("sse2"), force_align_arg_pointer))
#endif

namespace tarvik {

Needle::Needle(const std::string& literal) {
  for (char c : literal) Add(std::string(1, c));
}

void Needle::Add(const std::string& choices) {
  std::bitset<256> set;
  for (char c : choices) set.set(static_cast<unsigned char>(c));
  std::string distinct;
  for (unsigned v = 0; v < 256; ++v) {
    if (set.test(v)) distinct += static_cast<char>(v);
  }
  choices_.push_back(distinct);
  sets_.push_back(set);
  if (distinct.size() != 1) literal_ = false;
  bytes_ += distinct.empty() ? '\0' : distinct[0];
}

bool Needle::MatchesAt(const char* p) const {
  if (literal_) return std::memcmp(p, bytes_.data(), bytes_.size()) == 0;
  const size_t m = sets_.size();
  for (size_t i = 0; i < m; ++i) {
    if (!sets_[i].test(static_cast<unsigned char>(p[i]))) return false;
  }
  return true;
}

std::string Needle::Describe() const {
  std::string out;
  for (const std::string& c : choices_) out += c.size() == 1 ? c : "[" + c + "]";
  return out;
}

namespace {

const char* FindPlain(const char* h, size_t n, const Needle& needle) {
  const size_t m = needle.size();
  if (m > n) return nullptr;
  const char* last = h + (n - m);
  if (needle.literal()) {
    // memchr for the first byte is vectorised by every C library we meet.
    const char first = needle.bytes()[0];
    for (const char* p = h; p <= last; ++p) {
      p = static_cast<const char*>(std::memchr(p, first, static_cast<size_t>(last - p) + 1));
      if (p == nullptr) return nullptr;
      if (needle.MatchesAt(p)) return p;
    }
    return nullptr;
  }
  for (const char* p = h; p <= last; ++p) {
    if (needle.MatchesAt(p)) return p;
  }
  return nullptr;
}

#ifdef TARVIK_SSE2_CODE

// Whether choices are one byte, or two bytes that differ in one bit (the
// two forms of a letter, mostly): then a byte v is one of them exactly when
// (v | *mask) == *value, one comparison as for a plain byte.
bool OneComparison(const std::string& choices, char* value, char* mask) {
  if (choices.size() == 1) {
    *value = choices[0];
    *mask = 0;
    return true;
  }
  if (choices.size() != 2) return false;
  const unsigned char d = static_cast<unsigned char>(choices[0] ^ choices[1]);
  if ((d & (d - 1)) != 0) return false;
  *mask = static_cast<char>(d);
  *value = static_cast<char>(choices[0] | d);
  return true;
}

// The filter for 16 positions at a time: which of them may start a match,
// judged by the first and the last position.
struct MaskedFilter {
  __m128i first_value, first_mask, last_value, last_mask;
  TARVIK_SSE2 unsigned Candidates(__m128i a, __m128i b) const {
    const __m128i ea = _mm_cmpeq_epi8(_mm_or_si128(a, first_mask), first_value);
    const __m128i eb = _mm_cmpeq_epi8(_mm_or_si128(b, last_mask), last_value);
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(ea, eb)));
  }
};

// K: how many bytes the first and the last position choose between (a
// shorter list repeats its last byte).
template <int K>
struct ListFilter {
  __m128i first[K], last[K];
  TARVIK_SSE2 unsigned Candidates(__m128i a, __m128i b) const {
    __m128i ea = _mm_cmpeq_epi8(a, first[0]);
    __m128i eb = _mm_cmpeq_epi8(b, last[0]);
    for (int k = 1; k < K; ++k) {
      ea = _mm_or_si128(ea, _mm_cmpeq_epi8(a, first[k]));
      eb = _mm_or_si128(eb, _mm_cmpeq_epi8(b, last[k]));
    }
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(ea, eb)));
  }
};

template <typename Filter>
TARVIK_SSE2 const char* FindSse2(const char* h, size_t n, const Needle& needle,
                                 const Filter& filter) {
  const size_t m = needle.size();
  if (m > n) return nullptr;
  // With two positions or fewer the filter has checked every byte.
  const bool covered = m <= 2;
  size_t i = 0;
  if (n >= m + 15) {
    const size_t end = n - m - 15;  // the last block's start
    for (; i <= end; i += 16) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(h + i));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(h + i + m - 1));
      unsigned mask = filter.Candidates(a, b);
      while (mask != 0) {
        const unsigned bit = static_cast<unsigned>(__builtin_ctz(mask));
        if (covered || needle.MatchesAt(h + i + bit)) return h + i + bit;
        mask &= mask - 1;
      }
    }
  }
  for (; i + m <= n; ++i) {
    if (needle.MatchesAt(h + i)) return h + i;
  }
  return nullptr;
}

template <int K>
TARVIK_SSE2 const char* FindWithLists(const char* h, size_t n, const Needle& needle) {
  const std::string& fc = needle.choices(0);
  const std::string& lc = needle.choices(needle.size() - 1);
  ListFilter<K> filter;
  for (int k = 0; k < K; ++k) {
    filter.first[k] = _mm_set1_epi8(fc[std::min<size_t>(k, fc.size() - 1)]);
    filter.last[k] = _mm_set1_epi8(lc[std::min<size_t>(k, lc.size() - 1)]);
  }
  return FindSse2(h, n, needle, filter);
}

// k: how many bytes the first and the last position choose between, the
// larger count.
TARVIK_SSE2 const char* FindWithSse2(const char* h, size_t n, const Needle& needle, size_t k) {
  char fv, fm, lv, lm;
  if (OneComparison(needle.choices(0), &fv, &fm) &&
      OneComparison(needle.choices(needle.size() - 1), &lv, &lm)) {
    MaskedFilter filter;
    filter.first_value = _mm_set1_epi8(fv);
    filter.first_mask = _mm_set1_epi8(fm);
    filter.last_value = _mm_set1_epi8(lv);
    filter.last_mask = _mm_set1_epi8(lm);
    return FindSse2(h, n, needle, filter);
  }
  if (k <= 2) return FindWithLists<2>(h, n, needle);
  return FindWithLists<4>(h, n, needle);
}

bool DetectSse2() {
#if defined(__x86_64__)
  return true;
#else
  __builtin_cpu_init();
  return __builtin_cpu_supports("sse2");
#endif
}

#endif  // TARVIK_SSE2_CODE

}  // namespace

bool HaveSse2() {
#ifdef TARVIK_SSE2_CODE
  static const bool have = DetectSse2();
  return have;
#else
  return false;
#endif
}

const char* FindNeedle(const char* haystack, size_t n, const Needle& needle, ScanMethod method) {
  if (needle.empty()) return haystack;
#ifdef TARVIK_SSE2_CODE
  const size_t k = std::max(needle.choices(0).size(), needle.choices(needle.size() - 1).size());
  if (method != ScanMethod::kPlain && k <= Needle::kMaxChoices && HaveSse2()) {
    return FindWithSse2(haystack, n, needle, k);
  }
#else
  (void)method;
#endif
  return FindPlain(haystack, n, needle);
}

}  // namespace tarvik
