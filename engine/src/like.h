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

  // Whether the pattern is *body*, body of one byte each position (lists and
  // ? included), whose first and last positions take no blank: then a value
  // matches exactly when the stored bytes of its field hold body anywhere,
  // since the blanks a value loses at either end cannot be part of it. A
  // field of only blanks (Null) holds no such body.
  bool SearchesStoredBytes() const { return stored_; }
  // Whether, for such a pattern, the required run is the whole body.
  bool RequiredIsBody() const { return stored_ && body_.needle().size() == required_.size(); }
  // For such a pattern: whether the n stored bytes at p hold body. Reads
  // below end (end >= p + n), and no further.
  bool FoundIn(const char* p, size_t n, const char* end) const { return body_.Within(p, n, end); }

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
  // For the four simple shapes: the elements between the stars.
  NeedleSearch body_;
  Needle required_;
  bool stored_ = false;
};

}  // namespace tarvik

#endif  // TARVIK_ENGINE_SRC_LIKE_H_
