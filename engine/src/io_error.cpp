#include "engine/src/io_error.h"

#include "engine/dao_errors.h"
#include "engine/messages.h"

namespace tarvik {

Status IoError(IoOp op, const std::string& path, long code, const std::string& reason) {
  const char* tmpl = msg::kReadFailed;
  switch (op) {
    case IoOp::kOpen:
      tmpl = msg::kOpenFailed;
      break;
    case IoOp::kCreate:
      tmpl = msg::kCreateFailed;
      break;
    case IoOp::kRead:
      tmpl = msg::kReadFailed;
      break;
    case IoOp::kWrite:
      tmpl = msg::kWriteFailed;
      break;
    case IoOp::kFlush:
      tmpl = msg::kFlushFailed;
      break;
    case IoOp::kList:
      tmpl = msg::kListFailed;
      break;
  }
  return Status::Error(code, msg::Format(tmpl, {path, reason}));
}

}  // namespace tarvik
