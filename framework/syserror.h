// ReportSystemError: the system error box.
//
// Shows a Windows system error code with the system's own description of it and a short context
// text naming the failed action. The description is looked up in the user's default language,
// in "netmsg.dll" (loaded as a data file, when present) and in the system's messages. The box has
// no owner window, the caption "Tarvik" and the warning icon (MB_ICONWARNING), and goes through
// ShowMessageBox (msgbox.h). It returns when the user has closed it.
//
// The text, cp1251, the code in signed decimal (codes of 2147483648 and more print negative):
//   described:     "Error Description:" CRLF <description as the system gives it> CRLF
//                  "Error Code:    " <code> CRLF "Info:               " <info>
//   not described: "Error code : " <code> CRLF "Info:             " <info>
// The text is at most 259 characters: a longer one is cut there, at its end.
#pragma once

#include <windows.h>

// Shows the box for `code` and `info` (info null: empty).
void ReportSystemError(DWORD code, const char* info);
