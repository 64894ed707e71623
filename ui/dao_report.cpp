/*
 * Shows engine exceptions in a message box by two routes, a direct ReportError call and a link in
 * the chain of exception reporters, both ending in ShowDaoError.
 */
#include "ui/dao_report.h"

#include <exception>

#include "framework/app.h"
#include "framework/exception.h"
#include "framework/msgbox.h"
#include "framework/wnd.h"

namespace {

int ShowDaoError(const CDaoException& e, HWND owner, UINT type) {
  // MB_OK carries no icon bits and so gets the exclamation mark; an icon chosen by the caller
  // stays.
  if ((type & MB_ICONMASK) == 0) type |= MB_ICONEXCLAMATION;
  return ShowMessageBox(owner, e.m_strDescription.c_str(), AfxGetAppName(), type);
}

}  // namespace

void CDaoException::ReportError(unsigned int nType) const {
  ShowDaoError(*this, CWnd::GetSafeOwner(nullptr), nType);
}

void InstallDaoErrorReporter() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  // The lambda needs what SetExceptionReporter returns only once it has been given the lambda, so
  // both share this storage, filled by the assignment.
  auto previous = std::make_shared<ExceptionReporter>();
  *previous = SetExceptionReporter([previous](std::exception_ptr error, HWND owner) -> bool {
    try {
      std::rethrow_exception(error);
    } catch (const CDaoException& e) {
      ShowDaoError(e, owner, MB_OK);
      return true;
    } catch (...) {
      return *previous ? (*previous)(error, owner) : false;
    }
  });
}
