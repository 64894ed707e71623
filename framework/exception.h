// The default handler for exceptions that reach a window procedure, and its reporter hook.
//
// Every window, dialog and subclass procedure of the framework (and WinMain) catches at its
// edge and calls ReportException. The exception is offered first to the reporter the program
// registered with SetExceptionReporter; when that one does not report it (or none is set):
//   - CUserException: nothing more is shown (it means "already reported to the user");
//   - std::bad_alloc: a box "Недостаточно памяти. Операция прервана.";
//   - any other std::exception: a box "Ошибка: <what()>" then "Операция прервана.";
//   - anything else: a box "Непредвиденная ошибка. Операция прервана.".
// Boxes go through ShowMessageBox (msgbox.h) with the application name as caption and
// MB_OK | MB_ICONERROR. The command that threw ends there; the program goes on.
#pragma once

#include <exception>
#include <functional>

#include <windows.h>

// Thrown to end a command whose failure the user has already been told about (data exchange
// validation). Reported as nothing.
class CUserException {};

// Reports the exception if it knows its type; returns true when it did. Called on the thread
// that caught the exception, inside the catch block; `owner` is the window the box should be
// owned by (may be null). A reporter that throws is treated as one that did not report.
using ExceptionReporter = std::function<bool(std::exception_ptr error, HWND owner)>;

// Installs the program's reporter; returns the previous one, which a reporter may call for the
// types it does not know.
ExceptionReporter SetExceptionReporter(ExceptionReporter reporter);

// Shows the exception as described above. Never throws.
void ReportException(std::exception_ptr error, HWND owner) noexcept;
// ReportException(std::current_exception(), owner); call inside a catch block.
void ReportCurrentException(HWND owner) noexcept;
