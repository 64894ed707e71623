// CDialog and dialog data exchange.
//
// A CDialog is made from a dialog template resource (found with AfxFindResourceHandle). DoModal
// runs it in the system's modal loop and returns the value given to EndDialog (-1 when the
// dialog could not be made: the reason is shown in a message box). A dialog constructed with no
// parent is owned by CWnd::GetSafeOwner(nullptr): the last active pop-up of the application's
// main window, or the thread's active window. Create makes a modeless dialog (the object does
// not own it; EndDialog destroys it).
//
// The dialog window is subclassed as soon as it exists, so it routes like any CWnd: the
// message map first, then the system's dialog procedure. WM_INITDIALOG runs OnInitDialog; the
// standard OnInitDialog transfers the members to the controls (UpdateData(FALSE)). IDOK runs
// OnOK (UpdateData(TRUE), then EndDialog(IDOK) when it succeeded); IDCANCEL, Escape and the
// close box run OnCancel (EndDialog(IDCANCEL), no transfer). An exception out of OnInitDialog is
// reported and ends the dialog with -1.
//
// Data exchange. DoDataExchange lists DDX_/DDV_ calls; UpdateData(FALSE) runs them towards the
// controls, UpdateData(TRUE) from the controls with validation. A failed validation shows its
// message, puts the focus on the field (the text selected) and makes UpdateData return FALSE;
// members already read keep their new values.
//
// Placement. A dialog opens centred on its owner (a dialog without one on the work area of the
// screen), kept inside the work area of the owner's monitor, unless OnInitDialog placed it
// itself.
//
// Background. After SetBackgroundColor the dialog answers every colour query, its own and its
// controls', with one solid brush of that colour; a control that colours itself (it answers the
// reflected query) has set its text and background colours on the device context first. A
// derived dialog's own ON_WM_CTLCOLOR handler still comes first, and CDialog::OnCtlColor gives
// it this answer.
//
// Test scripts (dialog_script.h) run right after WM_INITDIALOG has been handled.
#pragma once

#include <string>

#include <windows.h>

#include "framework/gdi.h"
#include "framework/wnd.h"

class CDialog;

class CDataExchange {
 public:
  CDataExchange(CDialog* dialog, BOOL saveAndValidate);

  BOOL m_bSaveAndValidate;
  CDialog* m_pDlgWnd;
  int m_idLastControl;      // the control of the last DDX_ call
  bool m_bEditLastControl;  // it is an edit control

  // The dialog item with this id; throws std::runtime_error naming the id when there is none.
  HWND PrepareCtrl(int id);
  HWND PrepareEditCtrl(int id);
  // Ends the exchange as failed: focus to the last control (text selected when it is an edit),
  // then throws CUserException, which UpdateData turns into FALSE.
  [[noreturn]] void Fail();
};

// Text of edit (or any) control `id` <-> value.
void DDX_Text(CDataExchange* pDX, int id, std::string& value);
// Attaches the control object to item `id` (SubclassDlgItem) if it has no window yet.
void DDX_Control(CDataExchange* pDX, int id, CWnd& control);
// Towards the controls: limits the last exchanged edit to maxChars (EM_LIMITTEXT). From the
// controls: a value longer than maxChars bytes is refused with the box
// "Введите не более <maxChars> символов." (MB_OK | MB_ICONEXCLAMATION, the application name as
// caption, owned by the dialog), and the exchange fails.
void DDV_MaxChars(CDataExchange* pDX, const std::string& value, int maxChars);

class CDialog : public CWnd {
  DECLARE_DYNAMIC(CDialog)

 public:
  CDialog();
  explicit CDialog(UINT templateId, CWnd* parent = nullptr);
  ~CDialog() override;

  virtual INT_PTR DoModal();
  BOOL Create(UINT templateId, CWnd* parent = nullptr);
  void EndDialog(int result);

  BOOL UpdateData(BOOL saveAndValidate = TRUE);
  void MapDialogRect(RECT* rect) const;
  void GotoDlgCtrl(CWnd* control);
  void NextDlgCtrl() const;
  void PrevDlgCtrl() const;
  void SetDefID(UINT id);
  DWORD GetDefID() const;

  // The brush of every colour answer from now on (see Background above). FALSE, with the
  // system's answers kept, when the brush cannot be made.
  BOOL SetBackgroundColor(COLORREF color);

  UINT GetTemplateId() const { return m_nIDTemplate; }
  bool IsModal() const { return m_bModal; }
  // The value EndDialog was given (modeless dialogs too); 0 before.
  INT_PTR GetResult() const { return m_nResult; }

  virtual BOOL OnInitDialog();
  virtual void OnOK();
  virtual void OnCancel();

  bool OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

 protected:
  virtual void DoDataExchange(CDataExchange* pDX);
  // The dialog's colour answer: the control's own (CWnd::OnCtlColor), with the background brush
  // when there is one.
  HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);

  UINT m_nIDTemplate;
  CWnd* m_pParentWnd;

  DECLARE_MESSAGE_MAP()

 private:
  friend struct DialogInternals;
  bool m_bModal;
  INT_PTR m_nResult;
  CBrush m_brBackground;
};
