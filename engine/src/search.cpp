/*
 * Searches bytes for a needle whose positions may each accept several bytes. A NeedleSearch
 * settles its method once, when it is built: the request is narrowed to what the CPU can run, the
 * needle's end positions are turned into filter constants, and two function pointers are set to
 * the matching kernels. Find, Within and Collect then only work out ranges and call through those
 * pointers. The plain loops share the signatures of the vector kernels, so they can stand in
 * wherever vectors cannot be used.
 */
#include "engine/src/search.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <immintrin.h>
#define TARVIK_VECTOR_CODE 1
// force_align_arg_pointer: 32-bit Windows keeps the stack only 4-byte
// aligned, and the vectors these functions keep on it need more.
#define TARVIK_SSE2 __attribute__((target("sse2"), force_align_arg_pointer))
#define TARVIK_AVX2 __attribute__((target("avx2"), force_align_arg_pointer))
#endif

namespace tarvik {

Needle::Needle(const std::string& literal) {
  for (char c : literal) Add(std::string(1, c));
}

// The bitset drops repeats and yields the bytes in ascending order, so "bab" is stored as "ab".
// bytes_ grows by one byte even for a position with several choices, which keeps its length equal
// to size(); it spells the needle only while literal_ holds.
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

// Checks no length: the caller must know that size() bytes can be read at p.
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

// The plain loop: the first start below ends that matches.
const char* FindPlain(const Needle& needle, const NeedleSearch::Filter&, const char* h, size_t ends,
                      size_t) {
  if (ends == 0) return nullptr;
  // The last permitted start, not the last byte of the haystack. The test for zero above keeps
  // ends - 1 from wrapping.
  const char* last = h + (ends - 1);
  if (needle.literal()) {
    // memchr for the first byte is vectorised by every C library we meet.
    const char first = needle.bytes()[0];
    for (const char* p = h; p <= last; ++p) {
      // Looks for the first byte among the permitted starts only; the rest of a match may lie
      // beyond last.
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

size_t CollectPlain(const Needle& needle, const NeedleSearch::Filter& filter, const char* h,
                    size_t from, size_t to, size_t avail, uint32_t* out, size_t room,
                    size_t* next) {
  size_t k = 0, p = from;
  while (p < to && k < room) {
    const char* hit = FindPlain(needle, filter, h + p, to - p, avail - p);
    if (hit == nullptr) {
      p = to;
      break;
    }
    p = static_cast<size_t>(hit - h);
    // Going on one byte past the hit, not past the whole match, reports overlapping matches: "aa"
    // in "aaaa" gives 0, 1 and 2. It also means that a call resumed from *next after out filled up
    // neither repeats nor skips a start.
    out[k++] = static_cast<uint32_t>(p++);
  }
  *next = p;
  return k;
}

#ifdef TARVIK_VECTOR_CODE

// Whether choices are one byte, or two bytes that differ in one bit (the
// two forms of a letter, mostly): then a byte v is one of them exactly when
// (v | mask) == value, one comparison as for a plain byte.
bool OneComparison(const std::string& choices, unsigned char* value, unsigned char* mask) {
  if (choices.size() == 1) {
    *value = static_cast<unsigned char>(choices[0]);
    *mask = 0;
    return true;
  }
  if (choices.size() != 2) return false;
  const unsigned char d = static_cast<unsigned char>(choices[0] ^ choices[1]);
  // Clearing the lowest set bit leaves zero only if the two bytes differ in a single bit. For 'A'
  // (0x41) and 'a' (0x61) the mask is 0x20 and the value 0x61, and no third byte gives 0x61 once
  // that bit is set.
  if ((d & (d - 1)) != 0) return false;
  *mask = d;
  *value = static_cast<unsigned char>(choices[0] | d);
  return true;
}

NeedleSearch::Filter MakeFilter(const Needle& needle) {
  NeedleSearch::Filter f;
  const std::string& fc = needle.choices(0);
  const std::string& lc = needle.choices(needle.size() - 1);
  if (OneComparison(fc, &f.first_value, &f.first_mask) &&
      OneComparison(lc, &f.last_value, &f.last_mask)) {
    // One end under a mask puts both ends in kind 1; the other's zero mask leaves its comparison
    // exact.
    f.kind = f.first_mask == 0 && f.last_mask == 0 ? 0 : 1;
    return f;
  }
  // A shorter list repeats its last byte.
  f.kind = 2;
  // The choices "ab" fill the list as a, b, b, b, so comparing with all four entries accepts
  // nothing extra.
  for (size_t k = 0; k < Needle::kMaxChoices; ++k) {
    f.first_list[k] = static_cast<unsigned char>(fc[std::min(k, fc.size() - 1)]);
    f.last_list[k] = static_cast<unsigned char>(lc[std::min(k, lc.size() - 1)]);
  }
  return f;
}

namespace sse2 {
struct V {
  using T = __m128i;
  static constexpr size_t kWidth = 16;
  TARVIK_SSE2 static T Load(const char* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  }
  TARVIK_SSE2 static T Set1(char c) { return _mm_set1_epi8(c); }
  TARVIK_SSE2 static T Eq(T a, T b) { return _mm_cmpeq_epi8(a, b); }
  TARVIK_SSE2 static T Or(T a, T b) { return _mm_or_si128(a, b); }
  TARVIK_SSE2 static T And(T a, T b) { return _mm_and_si128(a, b); }
  // A comparison leaves 0xFF or 0 in each byte, so bit i of the result tells whether byte i
  // matched.
  TARVIK_SSE2 static uint32_t Mask(T a) { return static_cast<uint32_t>(_mm_movemask_epi8(a)); }
};
// The same scan source is included twice, each time with the V of the enclosing namespace and that
// instruction set's attribute. The namespaces keep the two sets of functions apart.
#define TARVIK_SCAN_FN TARVIK_SSE2
#include "engine/src/search.inc"
#undef TARVIK_SCAN_FN
}  // namespace sse2

namespace avx2 {
struct V {
  using T = __m256i;
  static constexpr size_t kWidth = 32;
  TARVIK_AVX2 static T Load(const char* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  }
  TARVIK_AVX2 static T Set1(char c) { return _mm256_set1_epi8(c); }
  TARVIK_AVX2 static T Eq(T a, T b) { return _mm256_cmpeq_epi8(a, b); }
  TARVIK_AVX2 static T Or(T a, T b) { return _mm256_or_si256(a, b); }
  TARVIK_AVX2 static T And(T a, T b) { return _mm256_and_si256(a, b); }
  TARVIK_AVX2 static uint32_t Mask(T a) { return static_cast<uint32_t>(_mm256_movemask_epi8(a)); }
};
#define TARVIK_SCAN_FN TARVIK_AVX2
#include "engine/src/search.inc"
#undef TARVIK_SCAN_FN
}  // namespace avx2

struct Cpu {
  bool sse2 = false;
  bool avx2 = false;
};

Cpu DetectCpu() {
  Cpu cpu;
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (__get_cpuid(1, &a, &b, &c, &d) == 0) return cpu;
  cpu.sse2 = (d & bit_SSE2) != 0;
  // AVX2 wants the instructions (leaf 7) and a system that saves the 32-byte
  // registers on a switch (OSXSAVE, and XCR0 with the SSE and AVX states).
  const bool os_saves = (c & bit_OSXSAVE) != 0 && (c & bit_AVX) != 0;
  // This must come before the read of XCR0 below, as that instruction faults when the system has
  // not enabled OSXSAVE.
  if (!cpu.sse2 || !os_saves || __get_cpuid_max(0, nullptr) < 7) return cpu;
  unsigned xcr0 = 0, xcr0_high = 0;
  __asm__ volatile(".byte 0x0f, 0x01, 0xd0" : "=a"(xcr0), "=d"(xcr0_high) : "c"(0));
  // Bits 1 and 2 are the SSE and AVX states; both must be set.
  if ((xcr0 & 6) != 6) return cpu;
  __cpuid_count(7, 0, a, b, c, d);
  cpu.avx2 = (b & bit_AVX2) != 0;
  return cpu;
}

const Cpu& TheCpu() {
  // Detection runs once, on first use, and C++ makes that initialisation safe between threads.
  static const Cpu cpu = DetectCpu();
  return cpu;
}

#endif  // TARVIK_VECTOR_CODE

}  // namespace

bool HaveSse2() {
#ifdef TARVIK_VECTOR_CODE
  return TheCpu().sse2;
#else
  return false;
#endif
}

bool HaveAvx2() {
#ifdef TARVIK_VECTOR_CODE
  return TheCpu().avx2;
#else
  return false;
#endif
}

ScanMethod ResolveMethod(ScanMethod method) {
  // The order of these tests lets a request fall more than one step: kBest becomes kAvx2, then
  // kSse2, then kPlain on a CPU with neither.
  if (method == ScanMethod::kBest) method = ScanMethod::kAvx2;
  if (method == ScanMethod::kAvx2 && !HaveAvx2()) method = ScanMethod::kSse2;
  if (method == ScanMethod::kSse2 && !HaveSse2()) method = ScanMethod::kPlain;
  return method;
}

// Both pointers start at the plain loops, so the early returns below leave an object that can
// search.
NeedleSearch::NeedleSearch(const Needle& needle, ScanMethod method)
    : needle_(needle), method_(ResolveMethod(method)), find_(&FindPlain), collect_(&CollectPlain) {
  if (needle_.empty()) {
    method_ = ScanMethod::kPlain;
    return;
  }
  // Only the two end positions count here, since the filter is built from them alone; a long list
  // in the middle does not rule out vectors.
  const size_t k = std::max(needle_.choices(0).size(), needle_.choices(needle_.size() - 1).size());
  if (k > Needle::kMaxChoices) method_ = ScanMethod::kPlain;
#ifdef TARVIK_VECTOR_CODE
  if (method_ == ScanMethod::kPlain) return;
  filter_ = MakeFilter(needle_);
  if (method_ == ScanMethod::kAvx2) {
    avx2::Kernels(filter_.kind, &find_, &collect_);
  } else {
    sse2::Kernels(filter_.kind, &find_, &collect_);
  }
#endif
}

const char* NeedleSearch::Find(const char* h, size_t n) const {
  const size_t m = needle_.size();
  if (m == 0) return h;
  if (m > n) return nullptr;
  // The count of starts, not of bytes: 10 bytes and a needle of 3 give 8 starts, 0 to 7. The test
  // of m > n above keeps the subtraction from wrapping.
  return find_(needle_, filter_, h, n - m + 1, n);
}

bool NeedleSearch::Within(const char* h, size_t n, const char* end) const {
  const size_t m = needle_.size();
  if (m == 0) return true;
  if (m > n) return false;
  // Starts are limited by n exactly as in Find; end only widens what may be loaded, so a match
  // reaching past h + n is not reported.
  return find_(needle_, filter_, h, n - m + 1, static_cast<size_t>(end - h)) != nullptr;
}

size_t NeedleSearch::Collect(const char* h, size_t from, size_t to, size_t avail, uint32_t* out,
                             size_t room, size_t* next) const {
  return collect_(needle_, filter_, h, from, to, avail, out, room, next);
}

const char* FindNeedle(const char* haystack, size_t n, const Needle& needle, ScanMethod method) {
  return NeedleSearch(needle, method).Find(haystack, n);
}

}  // namespace tarvik
