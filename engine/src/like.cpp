/*
 * Turns a LIKE pattern into elements that take one byte each, plus stars, and matches whole values
 * against them. Compile makes two passes: the first parses the text into elements_ and sets_ and
 * keeps the longest run in required_, the second looks at where the stars stand and chooses a
 * shape. The four simple shapes let Match compare or search body_; for the rest MatchGeneral walks
 * elements_. Match needs a Compile that returned true: a failed one leaves new elements half built
 * beside the old shape_ and body_.
 */
#include "engine/src/like.h"

#include <cstring>

#include "engine/messages.h"

namespace tarvik {

namespace {

// The bytes a list accepts.
std::string Members(const std::bitset<256>& set) {
  std::string out;
  for (unsigned v = 0; v < 256; ++v) {
    if (set.test(v)) out += static_cast<char>(v);
  }
  return out;
}

}  // namespace

bool LikePattern::Compile(const std::string& pattern, std::string* why) {
  elements_.clear();
  sets_.clear();
  Needle run;
  required_ = Needle();
  auto end_run = [&] {
    // Strictly longer, so the first of equal runs stays: ab*cd keeps ab, while ab*cde keeps cde.
    if (run.size() > required_.size()) required_ = run;
    run = Needle();
  };
  for (size_t i = 0; i < pattern.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(pattern[i]);
    if (c == '*') {
      end_run();
      // Stars in a row become one, which the tests for a lone star (n == 1) below rely on: ** is
      // the same as *.
      if (elements_.empty() || elements_.back().kind != kStar) elements_.push_back({kStar, 0, 0});
    } else if (c == '?') {
      end_run();
      elements_.push_back({kAny, 0, 0});
    } else if (c == '#') {
      end_run();
      elements_.push_back({kDigit, 0, 0});
    } else if (c == '[') {
      size_t close = pattern.find(']', i + 1);
      // "[]]" is not a list of ']': the first ']' closes it, as in the
      // original engine.
      if (close == std::string::npos) {
        *why = msg::Format(msg::kWhyPatternBracket, {pattern});
        return false;
      }
      std::string body = pattern.substr(i + 1, close - i - 1);
      i = close;
      // A lone ! is a member, not a negation: [!] accepts '!', [!a] every byte but 'a'. So only []
      // reaches the empty-list error.
      bool negate = body.size() > 1 && body[0] == '!';
      if (negate) body.erase(0, 1);
      if (body.empty()) {
        *why = msg::Format(msg::kWhyPatternEmptyList, {pattern});
        return false;
      }
      std::bitset<256> set;
      for (size_t j = 0; j < body.size(); ++j) {
        unsigned char lo = static_cast<unsigned char>(body[j]);
        // A hyphen makes a range only with a byte on both sides of it: [a-c-e] is a to c, then '-'
        // and 'e'; [a-] is 'a' and '-'.
        if (j + 2 < body.size() && body[j + 1] == '-') {
          unsigned char hi = static_cast<unsigned char>(body[j + 2]);
          if (hi < lo) {
            *why = msg::Format(msg::kWhyPatternRange, {pattern, body.substr(j, 3)});
            return false;
          }
          for (unsigned v = lo; v <= hi; ++v) set.set(v);
          j += 2;
        } else {
          set.set(lo);
        }
      }
      if (negate) set.flip();
      if (set.none()) {
        // [!\x00-\xFF]: no byte at all, so nothing matches; kept as a list.
        end_run();
        sets_.push_back(set);
        elements_.push_back({kSet, 0, static_cast<int>(sets_.size() - 1)});
      } else if (set.count() == 1) {
        unsigned char only = 0;
        while (!set.test(only)) ++only;
        run.Add(std::string(1, static_cast<char>(only)));
        elements_.push_back({kByte, only, 0});
      } else {
        // A short list, such as the two forms of a letter, still narrows a
        // scan as well as a plain byte does.
        if (set.count() <= Needle::kMaxChoices) {
          run.Add(Members(set));
        } else {
          end_run();
        }
        sets_.push_back(set);
        elements_.push_back({kSet, 0, static_cast<int>(sets_.size() - 1)});
      }
    } else {
      run.Add(std::string(1, static_cast<char>(c)));
      elements_.push_back({kByte, c, 0});
    }
  }
  end_run();

  // The common shapes, so that a search for *text* is a substring search:
  // every element between a leading and a trailing star takes one byte.
  size_t n = elements_.size();
  // [first, last) leaves out the end stars: *ab? has n = 4 and gives [1, 4), a suffix of three
  // positions. A lone star counts as lead only, or last would fall below first.
  size_t first = 0, last = n;
  bool lead = n > 0 && elements_[0].kind == kStar;
  bool trail = n > 0 && elements_[n - 1].kind == kStar && !(lead && n == 1);
  if (lead) first = 1;
  if (trail) last = n - 1;
  bool plain = true;
  Needle body;
  for (size_t k = first; k < last && plain; ++k) {
    const Element& e = elements_[k];
    switch (e.kind) {
      case kByte:
        body.Add(std::string(1, static_cast<char>(e.byte)));
        break;
      case kAny:
        body.Add(Members(std::bitset<256>().set()));
        break;
      case kDigit:
        body.Add("0123456789");
        break;
      case kSet:
        if (sets_[e.set].none()) {
          plain = false;
        } else {
          body.Add(Members(sets_[e.set]));
        }
        break;
      case kStar:
        plain = false;
        break;
    }
  }
  if (!plain) {
    shape_ = kGeneral;
    body = Needle();
  } else if (lead && trail) {
    shape_ = kContains;
  } else if (lead) {
    shape_ = kSuffix;
  } else if (trail) {
    shape_ = kPrefix;
  } else {
    shape_ = kExact;
  }
  if (lead && n == 1) {
    shape_ = kContains;  // "*" alone: any value
    body = Needle();
  }
  // *5?* fails here, as its ? takes a blank; a blank inside, as in *a b*, does no harm. The test
  // for empty comes before size() - 1, which would wrap at 0.
  stored_ = shape_ == kContains && !body.empty() && !body.Accepts(0, ' ') &&
            !body.Accepts(body.size() - 1, ' ');
  body_ = NeedleSearch(body);
  return true;
}

bool LikePattern::ElementMatches(const Element& e, unsigned char c) const {
  switch (e.kind) {
    case kByte:
      return c == e.byte;
    case kAny:
      return true;
    case kDigit:
      return c >= '0' && c <= '9';
    case kSet:
      return sets_[e.set].test(c);
    case kStar:
      break;
  }
  return false;
}

// The classic one-star backtracking walk: every element but * takes exactly
// one byte, so returning to the latest * is enough.
bool LikePattern::MatchGeneral(const unsigned char* s, size_t n) const {
  size_t si = 0, pi = 0;
  size_t star = SIZE_MAX, resume = 0;
  const size_t pn = elements_.size();
  while (si < n) {
    if (pi < pn && elements_[pi].kind == kStar) {
      star = pi++;
      resume = si;
    } else if (pi < pn && ElementMatches(elements_[pi], s[si])) {
      ++pi;
      ++si;
    } else if (star != SIZE_MAX) {
      // Lets the latest star take one byte more and starts again after it. With a*bc on abbc the
      // star first takes nothing, c fails at the second b, resume goes from 1 to 2, and bc then
      // fits.
      pi = star + 1;
      si = ++resume;
    } else {
      return false;
    }
  }
  while (pi < pn && elements_[pi].kind == kStar) ++pi;
  return pi == pn;
}

bool LikePattern::Match(const char* s, size_t n) const {
  const Needle& body = body_.needle();
  const size_t m = body.size();
  switch (shape_) {
    case kExact:
      return n == m && body.MatchesAt(s);
    case kPrefix:
      return n >= m && body.MatchesAt(s);
    case kSuffix:
      // n >= m is tested first: for a value shorter than the body, s + n - m would point before
      // the value.
      return n >= m && body.MatchesAt(s + n - m);
    case kContains:
      return body_.Find(s, n) != nullptr;
    case kGeneral:
      break;
  }
  return MatchGeneral(reinterpret_cast<const unsigned char*>(s), n);
}

}  // namespace tarvik
