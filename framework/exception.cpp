#include "framework/exception.h"

#include <new>
#include <string>
#include <utility>

#include "framework/module.h"
#include "framework/msgbox.h"
#include "framework/texts.h"

namespace {
ExceptionReporter& Reporter() {
  static ExceptionReporter reporter;
  return reporter;
}

void ShowError(HWND owner, const std::string& text) {
  ShowMessageBox(owner, text.c_str(), AfxGetAppName(), MB_OK | MB_ICONERROR);
}

void ReportByDefault(std::exception_ptr error, HWND owner) {
  try {
    std::rethrow_exception(error);
  } catch (const CUserException&) {
    // The user has been told already.
  } catch (const std::bad_alloc&) {
    ShowError(owner, fw_text::kOutOfMemory);
  } catch (const std::exception& e) {
    ShowError(owner,
              std::string(fw_text::kErrorPrefix) + e.what() + "\r\n" + fw_text::kCommandEnded);
  } catch (...) {
    ShowError(owner, fw_text::kUnknownError);
  }
}
}  // namespace

ExceptionReporter SetExceptionReporter(ExceptionReporter reporter) {
  return std::exchange(Reporter(), std::move(reporter));
}

void ReportException(std::exception_ptr error, HWND owner) noexcept {
  if (!error) return;
  try {
    if (Reporter()) {
      try {
        if (Reporter()(error, owner)) return;
      } catch (...) {
        // A reporter that fails has not reported: the default below still tells the user.
      }
    }
    ReportByDefault(error, owner);
  } catch (...) {
    // Showing the box itself failed (a hook threw, no memory for the text): there is no one
    // left to tell but the debugger.
    ::OutputDebugStringA("Tarvik: an error could not be reported\n");
  }
}

void ReportCurrentException(HWND owner) noexcept {
  ReportException(std::current_exception(), owner);
}
