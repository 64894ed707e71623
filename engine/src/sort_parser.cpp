/*
 * Reads sort text in one left-to-right pass, holding one token at a time. ParseSort resolves each
 * name to a field index, takes an optional direction, then needs either a comma or the end. Keys
 * are appended as they are read, so after an error *keys still holds those completed before it.
 */
#include "engine/src/sort_parser.h"

#include "engine/dao_errors.h"
#include "engine/messages.h"
#include "engine/src/lexer.h"

namespace tarvik {

namespace {

Status SortError(size_t pos, const std::string& why) {
  return Status::Error(dao_error::kBadSort, msg::Format(msg::kBadSort, {std::to_string(pos), why}));
}

}  // namespace

Status ParseSort(const std::string& text, const std::vector<FieldDesc>& fields,
                 std::vector<SortKey>* keys) {
  keys->clear();
  Lexer lexer(text);
  Token tok;
  std::string why;
  if (!lexer.Next(&tok, &why)) return SortError(tok.pos, why);
  if (tok.kind == Token::kEnd) return Status();
  // Each round starts on the token due to be a field name, so a trailing comma, as in "a,", fails
  // here on the end token.
  while (true) {
    if (tok.kind != Token::kName && tok.kind != Token::kBracketName) {
      return SortError(tok.pos, msg::kWhyExpectedField);
    }
    if (tok.text.empty()) return SortError(tok.pos, msg::kWhyEmptyName);
    SortKey key;
    key.field = FindFieldIndex(fields, tok.text.data(), tok.text.size());
    if (key.field < 0) return SortError(tok.pos, msg::Format(msg::kWhyUnknownField, {tok.text}));
    if (!lexer.Next(&tok, &why)) return SortError(tok.pos, why);
    if (tok.IsKeyword("ASC") || tok.IsKeyword("DESC")) {
      key.descending = tok.IsKeyword("DESC");
      if (!lexer.Next(&tok, &why)) return SortError(tok.pos, why);
    }
    keys->push_back(key);
    if (tok.kind == Token::kEnd) return Status();
    if (tok.kind != Token::kComma) return SortError(tok.pos, msg::kWhyExpectedComma);
    if (!lexer.Next(&tok, &why)) return SortError(tok.pos, why);
  }
}

}  // namespace tarvik
