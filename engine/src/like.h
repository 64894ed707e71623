// LIKE patterns as the original engine read them for xBase tables: * any run
// of bytes, ? any one byte, # one digit, [list] and [!list] one byte of (or
// not of) a list that may hold ranges such as a-z; [*] [?] [#] [[] stand for
// the byte itself. Matching compares bytes, case-sensitively, against the
// whole value; a pattern written for either case lists both forms of each
// letter, as in [Лл].

#ifndef TARVIK_ENGINE_SRC_LIKE_H_
#define TARVIK_ENGINE_SRC_LIKE_H_

#include <bitset>
#include <cstddef>
#include <string>
#include <vector>

#include "engine/src/search.h"

namespace tarvik {

class LikePattern {
 public:
  // Compiles pattern. On failure returns false and sets *why to a cp1251
  // text naming the problem (an unclosed '[', a reversed range, an empty
  // list).
  bool Compile(const std::string& pattern, std::string* why);

  bool Match(const char* s, size_t n) const;

  // The longest run of positions that every matching value contains, each
  // a plain byte or a list of at most Needle::kMaxChoices bytes; empty when
  // there is none.
  const Needle& required() const { return required_; }

 private:
  enum Kind { kByte, kAny, kDigit, kSet, kStar };
  struct Element {
    Kind kind;
    unsigned char byte;
    int set;
  };
  enum Shape { kExact, kPrefix, kSuffix, kContains, kGeneral };

  bool ElementMatches(const Element& e, unsigned char c) const;
  bool MatchGeneral(const unsigned char* s, size_t n) const;

  std::vector<Element> elements_;
  std::vector<std::bitset<256>> sets_;
  Shape shape_ = kGeneral;
  Needle body_;  // for the four simple shapes: the elements between the stars
  Needle required_;
};

}  // namespace tarvik

#endif  // TARVIK_ENGINE_SRC_LIKE_H_
