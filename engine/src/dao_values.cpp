// COleVariant, CDaoException and the helpers every facade file uses.

#include <utility>

#include "engine/dao.h"
#include "engine/messages.h"
#include "engine/src/dao_impl.h"

COleVariant COleVariant::Null() {
  COleVariant v;
  v.vt = VT_NULL;
  return v;
}

COleVariant COleVariant::Text(std::string bytes) {
  COleVariant v;
  v.vt = VT_TEXT;
  v.text = std::move(bytes);
  return v;
}

// Text of zero length counts as no value, just as VT_NULL does.
bool COleVariant::HasValue() const { return vt == VT_TEXT && !text.empty(); }

CDaoException::CDaoException(long scode, std::string description)
    : m_scode(scode), m_strDescription(std::move(description)) {}

// The pointer refers to the exception's own string, so it is valid only while the exception object
// exists.
const char* CDaoException::what() const noexcept { return m_strDescription.c_str(); }

namespace tarvik {

void Throw(const Status& status) { throw CDaoException(status.code(), status.message()); }

void Throw(long code, const std::string& text) { throw CDaoException(code, text); }

void ThrowNoMemory() {
  // The text is copied into the exception, which is one more allocation: under a real shortage
  // the failed one was almost always large, and if even this fails, std::bad_alloc goes on.
  throw CDaoException(dao_error::kResourceExceeded, msg::kNoMemory);
}

namespace {

// Folds to upper case: 0xE0 to 0xFF move down to 0xC0 to 0xDF, so 0xE5 becomes 0xC5. 0xB8 lies
// outside that run and needs its own case.
unsigned char FoldCase(unsigned char c) {
  if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 'a' + 'A');
  if (c >= 0xE0) return static_cast<unsigned char>(c - 0x20);  // cp1251 а..я
  if (c == 0xB8) return 0xA8;                                  // ё
  return c;
}

}  // namespace

bool EqualNoCase(const std::string& a, const std::string& b) {
  // Folding maps one byte to one byte, so strings of different lengths can never be equal, and the
  // loop may index both by i.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (FoldCase(static_cast<unsigned char>(a[i])) != FoldCase(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

}  // namespace tarvik
