// How engine errors reach the user on Windows.
//
// CDaoException::ReportError (declared with the engine) is defined here: it shows the engine's
// text in a message box (through ShowMessageBox) with an OK button and the warning icon, the
// application's name as caption, owned as AfxMessageBox owns its boxes.
#ifndef TARVIK_UI_DAO_REPORT_H_
#define TARVIK_UI_DAO_REPORT_H_

#include <windows.h>

#include "engine/dao.h"

// Registers, once per process, the exception reporter that shows a CDaoException reaching a
// window procedure's edge with ReportError, its box owned by the window that was handling the
// message. Every other exception goes on to the reporter registered before.
void InstallDaoErrorReporter();

#endif  // TARVIK_UI_DAO_REPORT_H_
