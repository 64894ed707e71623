#include "ui/dao_report.h"

#include <exception>
#include <memory>

#include "engine/dao.h"
#include "framework/app.h"
#include "framework/exception.h"
#include "framework/msgbox.h"
#include "framework/wnd.h"

namespace {

int ShowDaoError(const std::string& text, HWND owner, UINT type) {
  if ((type & MB_ICONMASK) == 0) type |= MB_ICONEXCLAMATION;
  return ShowMessageBox(owner, text.c_str(), AfxGetAppName(), type);
}

}  // namespace

void ShowEngineError(HWND owner, const std::string& text) { ShowDaoError(text, owner, MB_OK); }

void CDaoException::ReportError(unsigned int nType) const {
  ShowDaoError(m_strDescription, CWnd::GetSafeOwner(nullptr), nType);
}

void InstallDaoErrorReporter() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  auto previous = std::make_shared<ExceptionReporter>();
  *previous = SetExceptionReporter([previous](std::exception_ptr error, HWND owner) -> bool {
    try {
      std::rethrow_exception(error);
    } catch (const CDaoException& e) {
      ShowEngineError(owner, e.m_strDescription);
      return true;
    } catch (...) {
      return *previous ? (*previous)(error, owner) : false;
    }
  });
}
