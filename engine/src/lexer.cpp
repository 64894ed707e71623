/*
 * Splits text into tokens, one for each call of Lexer::Next, which keeps its place in i_ between
 * calls. It skips blanks, notes the position and picks the token's kind by the next byte. Keywords
 * come out as plain names, to be tested with Token::IsKeyword, and an unexpected byte becomes
 * kOther for the caller to judge.
 */
#include "engine/src/lexer.h"

#include "engine/messages.h"

namespace tarvik {

namespace {

bool IsNameStart(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
bool IsNameByte(unsigned char c) { return IsNameStart(c) || (c >= '0' && c <= '9'); }
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

bool Token::IsKeyword(const char* word) const {
  if (kind != kName) return false;
  size_t j = 0;
  // Only the token is folded, so word has to be given in upper case.
  for (; word[j] != '\0'; ++j) {
    if (j >= text.size() || Upper(text[j]) != word[j]) return false;
  }
  return j == text.size();
}

bool Lexer::Next(Token* t, std::string* why) {
  const size_t n = text_.size();
  while (i_ < n &&
         (text_[i_] == ' ' || text_[i_] == '\t' || text_[i_] == '\r' || text_[i_] == '\n')) {
    ++i_;
  }
  t->pos = i_ + 1;
  t->text.clear();
  // i_ stays at the end, so a further call gives kEnd again.
  if (i_ >= n) {
    t->kind = Token::kEnd;
    return true;
  }
  const unsigned char c = static_cast<unsigned char>(text_[i_]);
  if (IsNameStart(c)) {
    size_t start = i_;
    while (i_ < n && IsNameByte(static_cast<unsigned char>(text_[i_]))) ++i_;
    t->kind = Token::kName;
    t->text = text_.substr(start, i_ - start);
    return true;
  }
  if (c == '[') {
    // The first ']' closes the name, with no way to escape it; blanks inside are kept and [] gives
    // an empty name.
    size_t close = text_.find(']', i_ + 1);
    if (close == std::string::npos) {
      *why = msg::kWhyUnclosedBracket;
      return false;
    }
    t->kind = Token::kBracketName;
    t->text = text_.substr(i_ + 1, close - i_ - 1);
    i_ = close + 1;
    return true;
  }
  if (c == '\'') {
    ++i_;
    while (true) {
      if (i_ >= n) {
        *why = msg::kWhyUnclosedQuote;
        return false;
      }
      if (text_[i_] == '\'') {
        // A doubled quote stands for one: 'it''s' gives the text it's.
        if (i_ + 1 < n && text_[i_ + 1] == '\'') {
          t->text += '\'';
          i_ += 2;
          continue;
        }
        ++i_;
        break;
      }
      t->text += text_[i_++];
    }
    t->kind = Token::kText;
    return true;
  }
  ++i_;
  switch (c) {
    case '(':
      t->kind = Token::kLParen;
      return true;
    case ')':
      t->kind = Token::kRParen;
      return true;
    case ',':
      t->kind = Token::kComma;
      return true;
    case '=':
      t->kind = Token::kOp;
      t->text = "=";
      return true;
    case '<':
    case '>':
      t->kind = Token::kOp;
      t->text = std::string(1, static_cast<char>(c));
      // <=, >= and <> become one token, while >< stays two.
      if (i_ < n && (text_[i_] == '=' || (c == '<' && text_[i_] == '>'))) t->text += text_[i_++];
      return true;
    default:
      t->kind = Token::kOther;
      t->text = std::string(1, static_cast<char>(c));
      return true;
  }
}

}  // namespace tarvik
