/*
 * Turns the text of a row filter into a tree of nodes and tests table records against it, in place
 * and without copying them. A recursive-descent parser builds the tree bottom-up from one token at
 * a time and binds names to field positions. Evaluation has three values: a blank field makes a
 * comparison Unknown, and a row passes only on True. For scans over many rows the tree also gives
 * a plan: a byte string that every passing row must hold, to be searched for first, and the nodes
 * still to be checked on the rows where it is found.
 */
#include "engine/src/condition.h"

#include <cstring>

#include "engine/dao_errors.h"
#include "engine/messages.h"
#include "engine/src/lexer.h"
#include "engine/src/like.h"
#include "engine/table.h"

namespace tarvik {

namespace {

using Truth = Condition::Truth;
using Node = Condition::Node;

// A field of the record or a text literal.
struct Operand {
  // Chooses which members count: field and index when true, literal when false. The field pointer
  // leads into the vector given to Condition::Parse, so that vector must outlive the condition and
  // stay unchanged.
  bool is_field = false;
  const FieldDesc* field = nullptr;
  int index = -1;
  std::string literal;

  // False for Null: an all-blank field.
  bool Get(const char* record, const char** p, size_t* n) const {
    if (!is_field) {
      *p = literal.data();
      *n = literal.size();
      // An empty literal is a value, not Null. So [name] = '' is False for a filled field and
      // Unknown for a blank one, and selects no row; IS NULL is the way to find blanks.
      return true;
    }
    *p = FieldText(record, *field, n);
    return *n > 0;
  }
};

// Compares the shared length as unsigned bytes, then puts the shorter first: 'ab' comes before
// 'abc', and '10' before '9', because digits are compared as text too. Cyrillic letters in cp1251
// lie above 0x7F and so follow all ASCII.
int CompareBytes(const char* a, size_t an, const char* b, size_t bn) {
  int c = std::memcmp(a, b, an < bn ? an : bn);
  if (c != 0) return c;
  return an < bn ? -1 : (an > bn ? 1 : 0);
}

class CompareNode : public Node {
 public:
  enum Op { kEq, kNe, kLt, kGt, kLe, kGe };
  CompareNode(Operand l, Op op, Operand r) : l_(std::move(l)), op_(op), r_(std::move(r)) {}

  Truth Eval(const char* record) const override {
    const char *a, *b;
    size_t an, bn;
    // A blank on either side gives Unknown whatever the operator, so [name] <> 'x' does not select
    // rows with a blank name.
    if (!l_.Get(record, &a, &an) || !r_.Get(record, &b, &bn)) return Condition::kUnknown;
    int c = CompareBytes(a, an, b, bn);
    bool v = false;
    switch (op_) {
      case kEq:
        v = c == 0;
        break;
      case kNe:
        v = c != 0;
        break;
      case kLt:
        v = c < 0;
        break;
      case kGt:
        v = c > 0;
        break;
      case kLe:
        v = c <= 0;
        break;
      case kGe:
        v = c >= 0;
        break;
    }
    return v ? Condition::kTrue : Condition::kFalse;
  }

  // Only equality promises that certain bytes are present. Finding them does not prove the match,
  // since 'abc' also occurs within 'xabcx', so decides stays false and the comparison is run
  // again.
  bool Required(int* field, Needle* needle, bool* decides) const override {
    if (op_ != kEq) return false;
    *decides = false;
    const Operand* f = l_.is_field ? &l_ : &r_;
    const Operand* lit = l_.is_field ? &r_ : &l_;
    // Exactly one side must be a field. With two fields lit is a field; with two literals f is not
    // one; both are refused. An empty literal leaves nothing to search for.
    if (!f->is_field || lit->is_field || lit->literal.empty()) return false;
    *field = f->index;
    *needle = Needle(lit->literal);
    return true;
  }

 private:
  Operand l_;
  Op op_;
  Operand r_;
};

class LikeNode : public Node {
 public:
  LikeNode(Operand value, LikePattern pattern, bool negated)
      : value_(std::move(value)), pattern_(std::move(pattern)), negated_(negated) {}

  Truth Eval(const char* record) const override {
    const char* p;
    size_t n;
    if (!value_.Get(record, &p, &n)) return Condition::kUnknown;
    // The negation is applied only to a real match result; a blank field has already returned
    // Unknown, so it passes neither LIKE nor NOT LIKE.
    return pattern_.Match(p, n) != negated_ ? Condition::kTrue : Condition::kFalse;
  }

  bool Required(int* field, Needle* needle, bool* decides) const override {
    // A negated pattern is met by rows that lack the bytes, so it can demand none.
    if (negated_ || !value_.is_field || pattern_.required().empty()) return false;
    *field = value_.index;
    *needle = pattern_.required();
    *decides = pattern_.RequiredIsBody();
    return true;
  }

  size_t Keep(const RecordArea& area, uint32_t* rows, size_t n) const override {
    // The direct search below skips the Null test and the trimming of blanks, so it is used only
    // when the pattern says it can work on the stored bytes; otherwise each row goes through Eval.
    if (negated_ || !value_.is_field || !pattern_.SearchesStoredBytes()) {
      return Node::Keep(area, rows, n);
    }
    const size_t offset = value_.field->offset, length = value_.field->length;
    size_t kept = 0;
    for (size_t i = 0; i < n; ++i) {
      // The row number is widened before the multiplication: with a 64-bit size_t, row 50,000,000
      // of 100-byte records lies at 5,000,000,000, which 32-bit arithmetic would wrap.
      const char* p = area.base + size_t{rows[i]} * area.length + offset;
      // Survivors are packed to the front of the same array. kept never exceeds i, so no row
      // number is overwritten before it is read, and the order is preserved.
      if (pattern_.FoundIn(p, length, area.end)) rows[kept++] = rows[i];
    }
    return kept;
  }

 private:
  Operand value_;
  LikePattern pattern_;
  bool negated_;
};

// Gives True or False and never Unknown, which makes it the one test that can select blank fields.
// A literal operand is never Null, even when empty.
class IsNullNode : public Node {
 public:
  IsNullNode(Operand value, bool negated) : value_(std::move(value)), negated_(negated) {}
  Truth Eval(const char* record) const override {
    const char* p;
    size_t n;
    bool is_null = !value_.Get(record, &p, &n);
    return is_null != negated_ ? Condition::kTrue : Condition::kFalse;
  }

 private:
  Operand value_;
  bool negated_;
};

class NotNode : public Node {
 public:
  explicit NotNode(std::unique_ptr<Node> inner) : inner_(std::move(inner)) {}
  Truth Eval(const char* record) const override {
    Truth t = inner_->Eval(record);
    // Unknown stays Unknown: NOT [name] = 'x' leaves out blank names just as [name] = 'x' does.
    return t == Condition::kUnknown
               ? t
               : (t == Condition::kTrue ? Condition::kFalse : Condition::kTrue);
  }

 private:
  std::unique_ptr<Node> inner_;
};

// AND and OR hold all the terms of a chain side by side, so that a long
// chain costs no depth when it is evaluated or destroyed. The first term that
// is kDecides settles the chain; otherwise any Unknown term makes it Unknown.
template <Truth kDecides>
class ChainNode : public Node {
 public:
  explicit ChainNode(std::vector<std::unique_ptr<Node>> terms) : terms_(std::move(terms)) {}
  Truth Eval(const char* record) const override {
    Truth rest = kDecides == Condition::kFalse ? Condition::kTrue : Condition::kFalse;
    for (const auto& t : terms_) {
      Truth v = t->Eval(record);
      if (v == kDecides) return v;
      // Unknown is remembered but the loop goes on, because a later term can still settle the
      // chain: for AND, the terms True, Unknown, False give False, while True, Unknown, True give
      // Unknown.
      if (v == Condition::kUnknown) rest = v;
    }
    return rest;
  }

 protected:
  std::vector<std::unique_ptr<Node>> terms_;
};

class AndNode : public ChainNode<Condition::kFalse> {
 public:
  using ChainNode::ChainNode;
  bool Required(int* field, Needle* needle, bool* decides) const override {
    if (Longest(field, needle, decides) == terms_.size()) return false;
    *decides = false;  // the other terms are still to hold
    return true;
  }

  // A row passes a chain of AND exactly when it passes every term.
  size_t Keep(const RecordArea& area, uint32_t* rows, size_t n) const override {
    // Each term sees only the rows that the terms before it kept. Unknown is dropped like False,
    // which agrees with Eval because the whole chain is True only when every term is.
    for (const auto& t : terms_) {
      if (n == 0) break;
      n = t->Keep(area, rows, n);
    }
    return n;
  }

  // The scan looks for the longest needle; its term is checked again only
  // when finding the needle does not settle it.
  void Plan(Condition::ScanPlan* plan) const override {
    bool decides = false;
    // With no needle in any term, chosen equals terms_.size(), which no index matches, so every
    // term becomes a check. With needles of 3 and 5 bytes in terms 0 and 1, term 1 is chosen, and
    // if its needle decides, only term 0 is left to check.
    const size_t chosen = Longest(&plan->field, &plan->needle, &decides);
    plan->has_needle = chosen != terms_.size();
    for (size_t i = 0; i < terms_.size(); ++i) {
      // The plan holds plain pointers to nodes owned by this tree and must not be used after the
      // condition is destroyed.
      if (i != chosen || !decides) plan->checks.push_back(terms_[i].get());
    }
  }

 private:
  // The index of the first term with the longest needle, or terms_.size().
  size_t Longest(int* field, Needle* needle, bool* decides) const {
    size_t chosen = terms_.size();
    for (size_t i = 0; i < terms_.size(); ++i) {
      int f;
      Needle b;
      bool d = false;
      // The size of *needle is read only after an earlier term has filled it. The strict
      // comparison keeps the first of several equally long needles.
      if (terms_[i]->Required(&f, &b, &d) &&
          (chosen == terms_.size() || b.size() > needle->size())) {
        *field = f;
        *needle = std::move(b);
        *decides = d;
        chosen = i;
      }
    }
    return chosen;
  }
};

using OrNode = ChainNode<Condition::kTrue>;

// Bounds the recursion of the parser, and with it the depth to which Eval and the destructors
// nest. The outermost level is 0, so 200 nested parentheses parse and the 201st is refused.
constexpr int kMaxDepth = 200;

// Precedence comes from the call order: OR over AND over NOT over a single predicate. tok_ is the
// one token of lookahead, and each parse method returns with it on the first token it did not
// consume.
class Parser {
 public:
  Parser(const std::string& text, const std::vector<FieldDesc>& fields)
      : lexer_(text), fields_(fields) {}

  Status Run(std::unique_ptr<Node>* root) {
    if (!Advance()) return error_;
    // Text without tokens is valid and leaves the root null, a condition that sets no demands.
    if (tok_.kind == Token::kEnd) return Status();
    if (!ParseOr(root, 0)) return error_;
    // A complete condition can end early, as in a = 'x' b = 'y' where no keyword joins the two;
    // the rest must be refused rather than ignored.
    if (tok_.kind != Token::kEnd) {
      Fail(tok_.pos, msg::Format(msg::kWhyTrailing,
                                 {tok_.kind == Token::kText ? "'" + tok_.text + "'" : tok_.text}));
      return error_;
    }
    return Status();
  }

 private:
  bool Advance() {
    std::string why;
    size_t pos = 0;
    Token next;
    if (!lexer_.Next(&next, &why)) {
      pos = next.pos;
      return Fail(pos, why);
    }
    tok_ = next;
    return true;
  }

  // Keeps the first error only, the one nearest the cause. It returns false so that a parse method
  // can report and give up in one statement.
  bool Fail(size_t pos, const std::string& why) {
    if (error_.ok()) {
      error_ = Status::Error(dao_error::kSyntaxInQuery,
                             msg::Format(msg::kBadFilter, {std::to_string(pos), why}));
    }
    return false;
  }

  bool ParseOr(std::unique_ptr<Node>* out, int depth) {
    if (depth > kMaxDepth) return Fail(tok_.pos, msg::kWhyTooDeep);
    // AND is read inside each OR term and so binds tighter: a OR b AND c means a OR (b AND c).
    // Chains pass depth on unchanged, so their length is not limited by kMaxDepth.
    return ParseChain<OrNode>("OR", out, [&](std::unique_ptr<Node>* term) {
      return ParseChain<AndNode>("AND", term,
                                 [&](std::unique_ptr<Node>* t) { return ParseNot(t, depth); });
    });
  }

  // terms joined by keyword, each read by parse_term; one term stands alone.
  template <typename Chain, typename ParseTerm>
  bool ParseChain(const char* keyword, std::unique_ptr<Node>* out, ParseTerm parse_term) {
    std::vector<std::unique_ptr<Node>> terms(1);
    if (!parse_term(&terms.back())) return false;
    while (tok_.IsKeyword(keyword)) {
      if (!Advance()) return false;
      terms.emplace_back();
      if (!parse_term(&terms.back())) return false;
    }
    // A lone term is handed up without a wrapper, so a condition of a single LIKE has its LikeNode
    // as root and uses that node's own Keep and needle.
    if (terms.size() == 1) {
      *out = std::move(terms[0]);
    } else {
      out->reset(new Chain(std::move(terms)));
    }
    return true;
  }

  bool ParseNot(std::unique_ptr<Node>* out, int depth) {
    if (depth > kMaxDepth) return Fail(tok_.pos, msg::kWhyTooDeep);
    if (tok_.IsKeyword("NOT")) {
      if (!Advance()) return false;
      std::unique_ptr<Node> inner;
      // Recursing here rather than into ParseOr lets NOT cover just the next predicate: in NOT a =
      // 'x' AND b = 'y' only the first comparison is negated. Each further NOT costs a level of
      // depth.
      if (!ParseNot(&inner, depth + 1)) return false;
      out->reset(new NotNode(std::move(inner)));
      return true;
    }
    return ParsePredicate(out, depth);
  }

  bool ParseOperand(Operand* op) {
    if (tok_.kind == Token::kText) {
      op->literal = tok_.text;
      return Advance();
    }
    // Keywords are refused as bare names, but a bracketed name is taken as it is, so a field
    // called LIKE is reachable as [LIKE].
    bool name = tok_.kind == Token::kBracketName ||
                (tok_.kind == Token::kName && !tok_.IsKeyword("AND") && !tok_.IsKeyword("OR") &&
                 !tok_.IsKeyword("NOT") && !tok_.IsKeyword("LIKE") && !tok_.IsKeyword("IS") &&
                 !tok_.IsKeyword("NULL"));
    if (!name) {
      if (tok_.kind == Token::kOther) {
        return Fail(tok_.pos, msg::Format(msg::kWhyUnexpectedChar, {tok_.text}));
      }
      return Fail(tok_.pos, msg::kWhyExpectedOperand);
    }
    if (tok_.text.empty()) return Fail(tok_.pos, msg::kWhyEmptyName);
    int index = FindFieldIndex(fields_, tok_.text.data(), tok_.text.size());
    if (index < 0) return Fail(tok_.pos, msg::Format(msg::kWhyUnknownField, {tok_.text}));
    op->is_field = true;
    op->index = index;
    op->field = &fields_[index];
    return Advance();
  }

  bool ParsePredicate(std::unique_ptr<Node>* out, int depth) {
    if (tok_.kind == Token::kLParen) {
      if (!Advance()) return false;
      // The parenthesis restarts at the lowest precedence, one level deeper; this and NOT are the
      // places where depth grows.
      if (!ParseOr(out, depth + 1)) return false;
      if (tok_.kind != Token::kRParen) return Fail(tok_.pos, msg::kWhyExpectedParen);
      return Advance();
    }
    Operand left;
    if (!ParseOperand(&left)) return false;
    if (tok_.kind == Token::kOp) {
      static const struct {
        const char* text;
        CompareNode::Op op;
      } kOps[] = {{"=", CompareNode::kEq}, {"<>", CompareNode::kNe}, {"<", CompareNode::kLt},
                  {">", CompareNode::kGt}, {"<=", CompareNode::kLe}, {">=", CompareNode::kGe}};
      CompareNode::Op op = CompareNode::kEq;
      for (const auto& o : kOps) {
        if (tok_.text == o.text) op = o.op;
      }
      if (!Advance()) return false;
      Operand right;
      if (!ParseOperand(&right)) return false;
      out->reset(new CompareNode(std::move(left), op, std::move(right)));
      return true;
    }
    // This NOT follows the operand, as in a NOT LIKE 'x', and is kept inside the LikeNode. A
    // leading NOT was already taken by ParseNot and becomes a NotNode; for LIKE both give the same
    // truth.
    bool negated = false;
    if (tok_.IsKeyword("NOT")) {
      negated = true;
      if (!Advance()) return false;
      if (!tok_.IsKeyword("LIKE")) return Fail(tok_.pos, msg::kWhyExpectedOperator);
    }
    if (tok_.IsKeyword("LIKE")) {
      if (!Advance()) return false;
      if (tok_.kind != Token::kText) return Fail(tok_.pos, msg::kWhyExpectedPattern);
      LikePattern pattern;
      std::string why;
      // Compiled before Advance, so that an error in the pattern is reported at the position of
      // its literal and not at the token after it.
      if (!pattern.Compile(tok_.text, &why)) return Fail(tok_.pos, why);
      if (!Advance()) return false;
      out->reset(new LikeNode(std::move(left), std::move(pattern), negated));
      return true;
    }
    if (tok_.IsKeyword("IS")) {
      if (!Advance()) return false;
      bool is_not = false;
      if (tok_.IsKeyword("NOT")) {
        is_not = true;
        if (!Advance()) return false;
      }
      if (!tok_.IsKeyword("NULL")) return Fail(tok_.pos, msg::kWhyExpectedNull);
      if (!Advance()) return false;
      out->reset(new IsNullNode(std::move(left), is_not));
      return true;
    }
    return Fail(tok_.pos, msg::kWhyExpectedOperator);
  }

  Lexer lexer_;
  const std::vector<FieldDesc>& fields_;
  Token tok_;
  Status error_;
};

}  // namespace

// The default for nodes that can name no bytes a passing row must hold: IS NULL, NOT, and OR,
// where a row may pass through any one of several terms.
bool Condition::Node::Required(int*, Needle*, bool*) const { return false; }

size_t Condition::Node::Keep(const RecordArea& area, uint32_t* rows, size_t n) const {
  size_t kept = 0;
  for (size_t i = 0; i < n; ++i) {
    // Only True keeps a row; Unknown counts as a miss. Rows are numbered from 0 at area.base, and
    // survivors move to the front in their old order.
    if (Eval(area.base + size_t{rows[i]} * area.length) == kTrue) rows[kept++] = rows[i];
  }
  return kept;
}

void Condition::Node::Plan(ScanPlan* plan) const {
  bool decides = false;
  plan->has_needle = Required(&plan->field, &plan->needle, &decides);
  // This node is its own check unless finding the needle already proves the match, in which case
  // the list of checks stays empty.
  if (!plan->has_needle || !decides) plan->checks.push_back(this);
}

Status Condition::Parse(const std::string& text, const std::vector<FieldDesc>& fields,
                        std::unique_ptr<Condition>* condition) {
  std::unique_ptr<Condition> c(new Condition);
  Parser parser(text, fields);
  // On an error this returns before *condition is assigned, so the caller's earlier condition
  // survives a malformed text.
  TARVIK_RETURN_IF_ERROR(parser.Run(&c->root_));
  *condition = std::move(c);
  return Status();
}

bool Condition::Required(int* field, Needle* needle) const {
  bool decides = false;
  return root_ != nullptr && root_->Required(field, needle, &decides);
}

Condition::ScanPlan Condition::Plan() const {
  ScanPlan plan;
  // With no root the plan has neither needle nor checks, so nothing in it turns a row away.
  if (root_ != nullptr) root_->Plan(&plan);
  return plan;
}

}  // namespace tarvik
