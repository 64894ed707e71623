// Tokens of the condition and sort-key languages. Positions are 1-based
// byte offsets into the text, for error messages.

#ifndef TARVIK_ENGINE_SRC_LEXER_H_
#define TARVIK_ENGINE_SRC_LEXER_H_

#include <string>

#include "engine/status.h"

namespace tarvik {

struct Token {
  enum Kind { kEnd, kName, kBracketName, kText, kOp, kLParen, kRParen, kComma, kOther };
  Kind kind = kEnd;
  std::string text;  // name, literal bytes (quotes undone), operator, or the stray byte
  size_t pos = 0;    // 1-based
  bool IsKeyword(const char* word) const;  // kName equal to word, case-insensitively
};

class Lexer {
 public:
  explicit Lexer(const std::string& text) : text_(text) {}
  // The next token; false with *why set for an unclosed quote or bracket.
  bool Next(Token* token, std::string* why);

 private:
  const std::string& text_;
  size_t i_ = 0;
};

}  // namespace tarvik

#endif  // TARVIK_ENGINE_SRC_LEXER_H_
