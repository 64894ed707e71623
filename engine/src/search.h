// Substring search over bytes, for a run of positions each of which may be
// one of a few bytes: "ab", and "[Aa]b" alike.
//
// The vector scans filter 32 positions at a time, comparing the bytes at the
// needle's first and last positions, and confirm each candidate. Three
// methods give the same results: a plain loop, SSE2 (16-byte vectors; every
// x64 processor has it, on 32-bit x86 it is checked at run time) and AVX2
// (32-byte vectors, where cpuid says the processor has it and the system
// saves its registers). kBest takes the widest this processor runs; a method
// it lacks falls back to the next narrower one.

#ifndef TARVIK_ENGINE_SRC_SEARCH_H_
#define TARVIK_ENGINE_SRC_SEARCH_H_

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tarvik {

class Needle {
 public:
  // The most bytes the first and the last position may choose between for
  // the vector filter; needles with more there are scanned by the plain loop.
  static constexpr size_t kMaxChoices = 4;

  Needle() = default;
  explicit Needle(const std::string& literal);

  // Appends a position matching any byte of choices (at least one byte;
  // repeats count once).
  void Add(const std::string& choices);

  size_t size() const { return choices_.size(); }
  bool empty() const { return choices_.empty(); }
  // The distinct bytes position i accepts, ascending.
  const std::string& choices(size_t i) const { return choices_[i]; }
  // Whether position i accepts byte c.
  bool Accepts(size_t i, char c) const { return sets_[i].test(static_cast<unsigned char>(c)); }
  // True when every position is one byte.
  bool literal() const { return literal_; }
  // The bytes of a literal needle.
  const std::string& bytes() const { return bytes_; }

  // Whether the size() bytes at p match.
  bool MatchesAt(const char* p) const;

  // The needle written as a LIKE pattern body, a list for each position of
  // several bytes: "a[Bb]c".
  std::string Describe() const;

 private:
  std::vector<std::string> choices_;
  std::vector<std::bitset<256>> sets_;
  std::string bytes_;
  bool literal_ = true;
};

enum class ScanMethod { kBest, kPlain, kSse2, kAvx2 };

// Whether the SSE2 scan can run on this CPU.
bool HaveSse2();
// Whether the AVX2 scan can run: the CPU has it and the system keeps its
// registers.
bool HaveAvx2();
// The method that method runs here: kBest and any method the CPU lacks
// become the widest it has at or below it.
ScanMethod ResolveMethod(ScanMethod method);

// A needle with its filter built once, for many searches by one method.
class NeedleSearch {
 public:
  // The least room Collect needs in out: a vector block's candidates.
  static constexpr size_t kMinRoom = 64;

  NeedleSearch() : NeedleSearch(Needle(), ScanMethod::kPlain) {}
  explicit NeedleSearch(const Needle& needle, ScanMethod method = ScanMethod::kBest);

  const Needle& needle() const { return needle_; }
  ScanMethod method() const { return method_; }

  // The first occurrence in h[0, n), or nullptr; an empty needle is found at
  // the start.
  const char* Find(const char* h, size_t n) const;

  // Whether h[0, n) holds the needle. Reads bytes up to end (end >= h + n),
  // none past it: the bytes after a field in its record and the records after
  // it serve the vector loads.
  bool Within(const char* h, size_t n, const char* end) const;

  // Writes to out, ascending, every start p in [from, to) where the needle
  // matches h + p, reading no byte at or past h + avail (avail >= to +
  // size() - 1). Stops early when fewer than kMinRoom of room entries
  // are left (room >= kMinRoom); returns how many it wrote and sets *next to
  // where to go on from (to once done). Starts are below 2^32. A needle
  // must not be empty.
  size_t Collect(const char* h, size_t from, size_t to, size_t avail, uint32_t* out, size_t room,
                 size_t* next) const;

  // The filter's constants for the vector methods (which of them is used
  // depends on the needle's end positions).
  struct Filter {
    int kind = 0;  // 0 one byte each, 1 a byte under a mask, 2 lists
    unsigned char first_value = 0, first_mask = 0, last_value = 0, last_mask = 0;
    unsigned char first_list[Needle::kMaxChoices] = {}, last_list[Needle::kMaxChoices] = {};
  };

 private:
  using FindFn = const char* (*)(const Needle&, const Filter&, const char*, size_t, size_t);
  using CollectFn = size_t (*)(const Needle&, const Filter&, const char*, size_t, size_t, size_t,
                               uint32_t*, size_t, size_t*);

  Needle needle_;
  ScanMethod method_ = ScanMethod::kPlain;
  Filter filter_;
  FindFn find_ = nullptr;
  CollectFn collect_ = nullptr;
};

// The first occurrence of needle in haystack, or nullptr; an empty needle is
// found at the start. For one search; a NeedleSearch serves many.
const char* FindNeedle(const char* haystack, size_t n, const Needle& needle,
                       ScanMethod method = ScanMethod::kBest);

}  // namespace tarvik

#endif  // TARVIK_ENGINE_SRC_SEARCH_H_
