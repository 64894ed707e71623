// How engine errors reach the user on Windows: the one box every engine error is shown in, and
// the reporter that shows a CDaoException reaching a window procedure's edge in it.
//
// The box: the engine's text, an OK button and the warning icon, the application's name as
// caption (ShowMessageBox). CDaoException::ReportError (declared with the engine) is defined
// here and shows it owned as AfxMessageBox owns its boxes.
#ifndef TARVIK_UI_DAO_REPORT_H_
#define TARVIK_UI_DAO_REPORT_H_

#include <string>

#include <windows.h>

// Shows the engine's text `text` in that box, owned by `owner`.
void ShowEngineError(HWND owner, const std::string& text);

// Registers, once per process, the exception reporter that shows a CDaoException reaching a
// window procedure's edge with ShowEngineError, its box owned by the window that was handling
// the message. Every other exception goes on to the reporter registered before.
void InstallDaoErrorReporter();

#endif  // TARVIK_UI_DAO_REPORT_H_
