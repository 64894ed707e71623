// A parsed filter of a result set, evaluated against raw records. Logic is
// three-valued: a Null operand makes a comparison or LIKE unknown, NOT of
// unknown stays unknown, and a row is chosen only when the whole condition
// is true.

#ifndef TARVIK_ENGINE_SRC_CONDITION_H_
#define TARVIK_ENGINE_SRC_CONDITION_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/dbf_format.h"
#include "engine/src/search.h"
#include "engine/status.h"

namespace tarvik {

// Records one after another: record r at base + r * length. Bytes may be
// read up to end, not past it.
struct RecordArea {
  const char* base;
  size_t length;
  const char* end;
};

class Condition {
 public:
  enum Truth { kFalse, kTrue, kUnknown };

  class Node;

  // How a scan finds the rows: the records that hold needle inside field's
  // stored bytes (every live record when there is no needle), of which those
  // that pass each of checks in turn.
  struct ScanPlan {
    bool has_needle = false;
    int field = -1;
    Needle needle;
    std::vector<const Node*> checks;
  };

  class Node {
   public:
    virtual ~Node() = default;
    virtual Truth Eval(const char* record) const = 0;
    // A field and a needle that every record making this node true holds
    // inside that field's value; false when there is no such pair. *decides:
    // whether a record holding the needle inside the field's stored bytes
    // makes the node true by that alone.
    virtual bool Required(int* field, Needle* needle, bool* decides) const;
    // Keeps, in their order, the n rows whose record makes this node true;
    // returns how many.
    virtual size_t Keep(const RecordArea& area, uint32_t* rows, size_t n) const;
    // Fills plan for this node as the whole condition.
    virtual void Plan(ScanPlan* plan) const;
  };

  // Parses text against fields. Blank text holds for every row. Errors:
  // dao_error::kSyntaxInQuery, the text naming the problem and its 1-based
  // position.
  static Status Parse(const std::string& text, const std::vector<FieldDesc>& fields,
                      std::unique_ptr<Condition>* condition);

  bool always() const { return root_ == nullptr; }
  // Whether a live record's fields satisfy the condition (the deletion flag
  // is not looked at).
  bool Matches(const char* record) const {
    return root_ == nullptr || root_->Eval(record) == kTrue;
  }
  // The longest (field, needle) pair any matching record holds, for a
  // substring prefilter; false when there is none.
  bool Required(int* field, Needle* needle) const;
  // The plan of a scan for the rows that satisfy the condition.
  ScanPlan Plan() const;

 private:
  std::unique_ptr<Node> root_;
};

}  // namespace tarvik

#endif  // TARVIK_ENGINE_SRC_CONDITION_H_
