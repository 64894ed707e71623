// Helpers of the control tests: a modeless test dialog that records what reaches it, message
// pumping, real mouse placement, pixel captures and a PNG writer for looking at them.
#ifndef TARVIK_TESTS_CONTROLS_UTIL_H
#define TARVIK_TESTS_CONTROLS_UTIL_H

#include <functional>
#include <string>
#include <vector>

#include <windows.h>
#include <commctrl.h>

#include "framework/dialog.h"
#include "framework/gdi.h"
#include "framework/listctrl.h"
#include "framework/types.h"

namespace ctltest {

// Runs every message waiting for this thread.
void Pump();
// Pumps (sleeping a little between rounds) until `done` holds or `timeoutMs` has passed.
bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs = 3000);

// Makes the dialog the foreground and active window and waits until the system agrees.
bool Activate(HWND dialog);

// Puts the real cursor on `client` (client coordinates of `wnd`), lets the system deliver what
// that causes, and then sends the WM_MOUSEMOVE a person's move would bring, with `keys`.
void MoveMouse(HWND wnd, CPoint client, UINT keys = 0);
// The centre of a window's client area.
CPoint ClientCentre(HWND wnd);

// A captured picture, one COLORREF per pixel, row by row from the top.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<COLORREF> pixels;

  COLORREF At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
  int Count(COLORREF color) const;
  // Smallest rectangle holding every pixel that `match` accepts; empty when there is none.
  CRect Bounds(const std::function<bool(COLORREF)>& match) const;
  CRect BoundsOf(COLORREF color) const;
  CRect BoundsNot(COLORREF color) const;
};

// What the window paints into a memory DC for WM_PRINTCLIENT, the DC pre-filled with `fill`.
Image PrintClient(HWND wnd, COLORREF fill, UINT flags = PRF_CLIENT | PRF_ERASEBKGND);
// What the screen shows in this rectangle (screen coordinates).
Image CaptureScreen(const RECT& screen);
// Repaints the window and its children, lets the system put the result on the screen, and
// captures the window's rectangle from the screen.
Image CaptureWindow(HWND wnd);
// Writes the image as a PNG (8-bit RGB). False when the file cannot be written.
bool WritePng(const Image& image, const std::string& path);
// Folder of the running test executable, with a trailing backslash.
std::string ExeFolder();

// Sets a report list up as the main window sets up its result lists (the extended styles, the
// columns "Phone" and "Name", THEME_BACK behind the rows) and attaches its header, the list's
// child with id 0, to `header`. False when there is no header to attach.
bool SetUpResultList(CListCtrl& list, CWnd& header);

// One WM_CTLCOLOR* query as the dialog saw it after the control had answered.
struct CtlColorCall {
  UINT kind;  // CTLCOLOR_EDIT, CTLCOLOR_STATIC, ...
  HWND control;
  HBRUSH brush;  // the control's answer (null: it did not answer)
  COLORREF text;
  COLORREF back;
};

// One NM_CUSTOMDRAW from a list view as the dialog saw it after the list had answered.
struct CustomDrawCall {
  DWORD stage;
  DWORD_PTR item;
  int subItem;
  UINT itemState;
  COLORREF clrText;
  COLORREF clrTextBk;
  LRESULT result;
  bool handled;
};

// A modeless dialog from one of the test templates. OK and Cancel do not close it. It records
// every WM_COMMAND, colour query and list custom-draw notification, after the framework's
// reflection has let the child answer, and passes the child's answers on unchanged.
class CTestDialog : public CDialog {
 public:
  explicit CTestDialog(UINT templateId) : CDialog(templateId) {}
  ~CTestDialog() override;

  // Creates the window; false when the template cannot be made into one.
  bool Open();

  struct Command {
    UINT id;
    UINT code;
  };
  std::vector<Command> commands;
  std::vector<CtlColorCall> ctlColors;
  std::vector<CustomDrawCall> customDraws;

  int Count(UINT id, UINT code) const;

  void OnOK() override {}
  void OnCancel() override {}

 protected:
  bool OnCommand(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  bool OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);

  DECLARE_MESSAGE_MAP()
};

}  // namespace ctltest

#endif
