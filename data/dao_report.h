// How engine errors reach the user on Windows.
//
// CDaoException::ReportError (declared with the engine) is defined here: it shows the engine's
// text in a message box (through ShowMessageBox) with an OK button and the warning icon, the
// application's name as caption, owned as AfxMessageBox owns its boxes.
#ifndef TARVIK_DATA_DAO_REPORT_H_
#define TARVIK_DATA_DAO_REPORT_H_

#include <memory>

#include <windows.h>

#include "engine/dao.h"

// Registers, once per process, the exception reporter that shows a CDaoException reaching a
// window procedure's edge with ReportError, its box owned by the window that was handling the
// message. Every other exception goes on to the reporter registered before.
void InstallDaoErrorReporter();

// Closes a table's database (when open), then its result set (when still open), and frees both,
// result set first; both pointers are empty afterwards. Either may be empty already.
void CloseTablePair(std::unique_ptr<CDaoDatabase>& db, std::unique_ptr<CDaoRecordset>& set);

#endif  // TARVIK_DATA_DAO_REPORT_H_
