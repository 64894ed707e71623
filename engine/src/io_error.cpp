/*
 * Builds the error for a failed file operation: op indexes a table of message templates, and the
 * chosen one is filled with path and reason.
 */
#include "engine/src/io_error.h"

#include "engine/messages.h"

namespace tarvik {

Status IoError(IoOp op, const std::string& path, long code, const std::string& reason) {
  // In the order of IoOp.
  static const char* const kTemplates[] = {msg::kOpenFailed,  msg::kCreateFailed, msg::kReadFailed,
                                           msg::kWriteFailed, msg::kFlushFailed,  msg::kListFailed,
                                           msg::kRemoveFailed, msg::kRenameFailed};
  // kRename is 7, so eight templates; the count holds only while kRename stays last in IoOp.
  static_assert(sizeof kTemplates / sizeof *kTemplates == static_cast<int>(IoOp::kRename) + 1,
                "one template per IoOp");
  return Status::Error(code, msg::Format(kTemplates[static_cast<int>(op)], {path, reason}));
}

}  // namespace tarvik
