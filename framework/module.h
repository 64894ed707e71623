// The program's module: which executable it is, what it is called, where it lives, and which
// window is its main window. One per process, on the user-interface thread.
//
// Nothing here needs the application object. CWinApp names the program and fills in the main
// window and the command target; a test program without a CWinApp still gets the executable's
// own handle, path and base name.
#pragma once

#include <string>

#include <windows.h>

class CCmdTarget;
class CWnd;

// The module of the executable (what WinMain was given, else GetModuleHandle(nullptr)).
HINSTANCE AfxGetInstanceHandle();
void AfxSetInstanceHandle(HINSTANCE instance);

// The module that holds the program's resources: the executable (there are no resource DLLs).
HINSTANCE AfxGetResourceHandle();
// The module that holds resource `name` of `type`: always the resource module.
HINSTANCE AfxFindResourceHandle(const char* name, const char* type);

// The executable's full path as the system reports it, however long; empty if it cannot be had.
std::string AfxGetModulePath();

// The application name: the one set last, else the executable's base name (file name without
// its extension). The pointer stays valid until the next AfxSetAppName.
const char* AfxGetAppName();
// name null or empty: back to the executable's base name.
void AfxSetAppName(const char* name);

// The main window: the object, not necessarily a window yet (a dialog about to run). Null when
// there is none. A CWnd whose window is destroyed, or whose object goes, stops being it.
CWnd* AfxGetMainWnd();
void AfxSetMainWnd(CWnd* wnd);

// Where the top-level windows' unhandled commands go next (the application object), or null.
CCmdTarget* AfxGetCommandTarget();
void AfxSetCommandTarget(CCmdTarget* target);

// The name the application object gives its main window member: it reads and writes the
// module's main window, so that the application object owns no copy of it.
class CMainWndPointer {
 public:
  CMainWndPointer& operator=(CWnd* wnd) {
    AfxSetMainWnd(wnd);
    return *this;
  }
  CMainWndPointer& operator=(const CMainWndPointer&) = delete;
  operator CWnd*() const { return AfxGetMainWnd(); }
  CWnd* operator->() const { return AfxGetMainWnd(); }
};

namespace fw_internal {
// Called when a CWnd's window or object is gone: it is no longer the main window. While a
// message loop waits for the main window (QuitWithMainWindow(true)), this also ends that loop.
void ForgetMainWindow(CWnd* wnd);
void QuitWithMainWindow(bool quit);
}  // namespace fw_internal
