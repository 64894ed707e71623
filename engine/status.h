// The result of an engine operation: ok, or an error code (the numbers of
// dao_errors.h) with its Russian cp1251 text.

#ifndef TARVIK_ENGINE_STATUS_H_
#define TARVIK_ENGINE_STATUS_H_

#include <string>
#include <utility>

namespace tarvik {

class Status {
 public:
  Status() = default;
  static Status Error(long code, std::string message) { return Status(code, std::move(message)); }

  bool ok() const { return code_ == 0; }
  long code() const { return code_; }
  const std::string& message() const { return message_; }

 private:
  Status(long code, std::string message) : code_(code), message_(std::move(message)) {}

  long code_ = 0;
  std::string message_;
};

#define TARVIK_RETURN_IF_ERROR(expr) \
  do {                               \
    ::tarvik::Status _s = (expr);    \
    if (!_s.ok()) return _s;         \
  } while (0)

}  // namespace tarvik

#endif  // TARVIK_ENGINE_STATUS_H_
