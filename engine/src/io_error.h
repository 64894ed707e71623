// Builds the engine error for a failed file operation from the platform's
// error code. Each platform's file layer defines OsError once, in the file
// that includes the platform headers.

#ifndef TARVIK_ENGINE_SRC_IO_ERROR_H_
#define TARVIK_ENGINE_SRC_IO_ERROR_H_

#include <string>

#include "engine/status.h"

namespace tarvik {

enum class IoOp { kOpen, kCreate, kRead, kWrite, kFlush, kList, kRemove, kRename };

// The error for op on path when the operation failed for reason (a text from
// messages.h) with the given engine code.
Status IoError(IoOp op, const std::string& path, long code, const std::string& reason);

// Maps a platform error number (errno, or GetLastError on Windows).
Status OsError(IoOp op, const std::string& path, unsigned long os_code);

}  // namespace tarvik

#endif  // TARVIK_ENGINE_SRC_IO_ERROR_H_
