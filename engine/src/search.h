// Substring search over bytes, for a run of positions each of which may be
// one of a few bytes: "ab", and "[Aa]b" alike.
//
// The scan filters 16 positions at a time with SSE2, comparing the bytes at
// the needle's first and last positions, and confirms each candidate. CPUs
// without SSE2 (checked at run time on 32-bit x86) and other architectures
// use a plain loop with the same results.

#ifndef TARVIK_ENGINE_SRC_SEARCH_H_
#define TARVIK_ENGINE_SRC_SEARCH_H_

#include <bitset>
#include <cstddef>
#include <string>
#include <vector>

namespace tarvik {

class Needle {
 public:
  // The most bytes the first and the last position may choose between for
  // the SSE2 filter; needles with more there are scanned by the plain loop.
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

enum class ScanMethod { kBest, kPlain, kSse2 };

// Whether the SSE2 scan can run on this CPU.
bool HaveSse2();

// The first occurrence of needle in haystack, or nullptr; an empty needle is
// found at the start. kSse2 on a CPU without it runs the plain loop.
const char* FindNeedle(const char* haystack, size_t n, const Needle& needle,
                       ScanMethod method = ScanMethod::kBest);

}  // namespace tarvik

#endif  // TARVIK_ENGINE_SRC_SEARCH_H_
