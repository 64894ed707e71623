/*
 * Runs dialogs made from template resources and moves data between their controls and members.
 * DoModal and Create pass the object through the creation parameter to DialogProc, which routes
 * the window to it at WM_INITDIALOG; from then on OnWndMsg sees the messages. UpdateData builds a
 * CDataExchange and runs DoDataExchange, whose DDX_ and DDV_ calls share the last control's id
 * through it. A failed check unwinds to UpdateData as a CUserException.
 */
#include "framework/dialog.h"

#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/exception.h"
#include "framework/internal.h"
#include "framework/module.h"
#include "framework/msgbox.h"
#include "framework/texts.h"

IMPLEMENT_DYNAMIC(CDialog, CWnd)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
ON_WM_CTLCOLOR()
ON_COMMAND(IDOK, OnOK)
ON_COMMAND(IDCANCEL, OnCancel)
END_MESSAGE_MAP()

struct DialogInternals {
  // The dialog procedure only hands the window over: at WM_INITDIALOG the window is routed to
  // its CDialog (the system's dialog procedure becomes the previous procedure), and from then on
  // every message reaches the object through FrameworkWindowProc first. All other calls answer
  // "not handled" so that the system's dialog procedure does its default work.
  static INT_PTR CALLBACK DialogProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Messages such as WM_SETFONT can arrive before WM_INITDIALOG, when no object is known yet.
    // Once the window is routed, calls that reach this procedure again must not route it twice.
    if (message != WM_INITDIALOG || CWnd::FromHandlePermanent(hWnd)) return FALSE;
    auto* dialog = reinterpret_cast<CDialog*>(lParam);
    fw_internal::RouteWindow(*dialog, hWnd);
    // This first message came straight from the system, so it is passed on by hand to reach the
    // object.
    return FrameworkWindowProc(hWnd, message, wParam, lParam);
  }

  static BOOL HandleInitDialog(CDialog& dialog) {
    BOOL focusDefault = FALSE;
    std::exception_ptr error;
    // Only the top left corner is compared later: a dialog that merely resized itself is still
    // centred, one that moved from (100,100) to (120,100) stays there.
    RECT before = {};
    ::GetWindowRect(dialog.m_hWnd, &before);
    try {
      focusDefault = dialog.OnInitDialog();
      // Centred once its initialisation has given it its size, unless it placed itself.
      RECT after = {};
      ::GetWindowRect(dialog.m_hWnd, &after);
      if (after.left == before.left && after.top == before.top) dialog.CenterWindow();
    } catch (...) {
      error = std::current_exception();
    }
    if (error) {
      // A dialog that could not initialise would show half its state: it ends here.
      HWND owner = ::GetWindow(dialog.m_hWnd, GW_OWNER);
      // The owner is fetched before this, since ending a modeless dialog destroys its window. The
      // -1 stored in m_nResult also tells DoModal that the failure is already being reported.
      dialog.EndDialog(-1);
      ReportException(error, owner);
      return FALSE;
    }
    fw_internal::ArmDialogScript(dialog);
    // TRUE lets the system set the focus to the default control; FALSE keeps the focus
    // OnInitDialog has set.
    return focusDefault;
  }

  static void ReportCreateFailure(UINT templateId, DWORD error, HWND owner) {
    std::string text = fw_text::kDialogFailed + std::to_string(templateId);
    std::string reason = fw_internal::SystemErrorText(error);
    if (!reason.empty()) text += ".\r\n" + reason;
    ShowMessageBox(owner, text.c_str(), AfxGetAppName(), MB_OK | MB_ICONERROR);
  }
};

CDialog::CDialog() : CDialog(0, nullptr) {}

CDialog::CDialog(UINT templateId, CWnd* parent)
    : m_nIDTemplate(templateId), m_pParentWnd(parent), m_bModal(false), m_nResult(0) {}

CDialog::~CDialog() {
  // A modeless dialog still open goes with its object.
  if (m_hWnd && !m_bModal && ::IsWindow(m_hWnd)) ::DestroyWindow(m_hWnd);
}

INT_PTR CDialog::DoModal() {
  HWND owner = GetSafeOwner(m_pParentWnd);
  m_bModal = true;
  // Cleared so that a -1 left by an earlier run cannot suppress the box for a failed creation
  // below.
  m_nResult = 0;
  const char* name = MAKEINTRESOURCEA(m_nIDTemplate);
  ::SetLastError(0);
  INT_PTR result = ::DialogBoxParamA(AfxFindResourceHandle(name, RT_DIALOG), name, owner,
                                     DialogInternals::DialogProc, reinterpret_cast<LPARAM>(this));
  // Read at once, before another call can overwrite the error.
  DWORD error = ::GetLastError();
  m_bModal = false;
  if (result == -1 && m_nResult != -1) {
    // The window was never made (no template, a control class missing): say why.
    DialogInternals::ReportCreateFailure(m_nIDTemplate, error, owner);
  }
  return result;
}

BOOL CDialog::Create(UINT templateId, CWnd* parent) {
  // One object holds one window at a time, so a second Create is refused and the first dialog's
  // state stays untouched.
  if (m_hWnd) return FALSE;
  m_nIDTemplate = templateId;
  m_pParentWnd = parent;
  m_bModal = false;
  m_nResult = 0;
  const char* name = MAKEINTRESOURCEA(templateId);
  // Without a parent the dialog has no owner; unlike DoModal, this does not fall back on
  // GetSafeOwner.
  HWND h = ::CreateDialogParamA(AfxFindResourceHandle(name, RT_DIALOG), name,
                                parent ? parent->m_hWnd : nullptr, DialogInternals::DialogProc,
                                reinterpret_cast<LPARAM>(this));
  return h != nullptr;
}

// The result is kept even when there is no window. For a modal dialog the system only marks the
// loop to end and destroys the window afterwards; a modeless one is destroyed before this returns.
void CDialog::EndDialog(int result) {
  m_nResult = result;
  if (!m_hWnd) return;
  if (m_bModal) {
    ::EndDialog(m_hWnd, result);
  } else {
    ::DestroyWindow(m_hWnd);
  }
}

bool CDialog::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  // Taken before the message map is searched, so a map entry for WM_INITDIALOG is not reached from
  // here.
  if (message == WM_INITDIALOG) {
    *result = DialogInternals::HandleInitDialog(*this);
    return true;
  }
  if (fw_internal::IsDialogScriptMessage(message)) {
    fw_internal::RunDialogScript(*this);
    *result = 0;
    return true;
  }
  return CWnd::OnWndMsg(message, wParam, lParam, result);
}

BOOL CDialog::OnInitDialog() {
  UpdateData(FALSE);
  return TRUE;
}

void CDialog::OnOK() {
  // A refused field leaves the dialog open for correction.
  if (!UpdateData(TRUE)) return;
  EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

void CDialog::DoDataExchange(CDataExchange*) {}

BOOL CDialog::SetBackgroundColor(COLORREF color) {
  CBrush brush;
  // The new brush is made before the old one is deleted, so a failure leaves the current
  // background in place.
  if (!brush.CreateSolidBrush(color)) return FALSE;
  m_brBackground.DeleteObject();
  // Detach releases the handle from the local brush, leaving the member as its holder.
  m_brBackground.Attach(brush.Detach());
  if (m_hWnd) ::InvalidateRect(m_hWnd, nullptr, TRUE);
  return TRUE;
}

HBRUSH CDialog::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
  // The default first: it keeps what a self-colouring control put on the device context.
  HBRUSH answer = CWnd::OnCtlColor(pDC, pWnd, nCtlColor);
  return m_brBackground.m_hObject ? static_cast<HBRUSH>(m_brBackground.m_hObject) : answer;
}

// Only CUserException becomes FALSE. Other exceptions, such as the std::runtime_error for a
// missing control, pass on to the caller.
BOOL CDialog::UpdateData(BOOL saveAndValidate) {
  CDataExchange dx(this, saveAndValidate);
  try {
    DoDataExchange(&dx);
  } catch (const CUserException&) {
    return FALSE;
  }
  return TRUE;
}

void CDialog::MapDialogRect(RECT* rect) const { ::MapDialogRect(m_hWnd, rect); }

void CDialog::GotoDlgCtrl(CWnd* control) {
  if (control)
    ::SendMessageA(m_hWnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control->m_hWnd), TRUE);
}

// With FALSE as the last argument, WM_NEXTDLGCTL takes a direction instead of a window: 0 is the
// next control, nonzero the previous.
void CDialog::NextDlgCtrl() const { ::SendMessageA(m_hWnd, WM_NEXTDLGCTL, 0, FALSE); }

void CDialog::PrevDlgCtrl() const { ::SendMessageA(m_hWnd, WM_NEXTDLGCTL, 1, FALSE); }

void CDialog::SetDefID(UINT id) { ::SendMessageA(m_hWnd, DM_SETDEFID, id, 0); }

// The answer is returned whole: DC_HASDEFID in the high word and the id in the low word, or 0 when
// there is no default button.
DWORD CDialog::GetDefID() const {
  return static_cast<DWORD>(::SendMessageA(m_hWnd, DM_GETDEFID, 0, 0));
}

// Data exchange.

CDataExchange::CDataExchange(CDialog* dialog, BOOL saveAndValidate)
    : m_bSaveAndValidate(saveAndValidate),
      m_pDlgWnd(dialog),
      m_idLastControl(0),
      m_bEditLastControl(false) {}

HWND CDataExchange::PrepareCtrl(int id) {
  HWND h = ::GetDlgItem(m_pDlgWnd->m_hWnd, id);
  if (!h) throw std::runtime_error(fw_text::kNoControl + std::to_string(id));
  m_idLastControl = id;
  // Reset for each control, so that an edit exchanged earlier does not make Fail select text in a
  // control of another kind.
  m_bEditLastControl = false;
  return h;
}

HWND CDataExchange::PrepareEditCtrl(int id) {
  HWND h = PrepareCtrl(id);
  m_bEditLastControl = true;
  return h;
}

void CDataExchange::Fail() {
  // With no control exchanged yet the id is 0, and the focus stays where it is.
  HWND h = m_idLastControl ? ::GetDlgItem(m_pDlgWnd->m_hWnd, m_idLastControl) : nullptr;
  if (h) {
    // Through the dialog manager, so that the default button follows the focus.
    ::SendMessageA(m_pDlgWnd->m_hWnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(h), TRUE);
    if (m_bEditLastControl) ::SendMessageA(h, EM_SETSEL, 0, -1);
  }
  throw CUserException();
}

void DDX_Text(CDataExchange* pDX, int id, std::string& value) {
  HWND h = pDX->PrepareEditCtrl(id);
  if (pDX->m_bSaveAndValidate) {
    int length = ::GetWindowTextLengthA(h);
    // One byte more for the terminator: a text of 5 bytes needs a buffer of 6. The reported length
    // may exceed the real one, so the value is cut to the count actually copied.
    std::vector<char> buffer(static_cast<size_t>(length) + 1, '\0');
    int got = ::GetWindowTextA(h, buffer.data(), length + 1);
    value.assign(buffer.data(), got > 0 ? static_cast<size_t>(got) : 0);
  } else {
    ::SetWindowTextA(h, value.c_str());
  }
}

void DDX_Control(CDataExchange* pDX, int id, CWnd& control) {
  // DoDataExchange runs on every UpdateData, but a control is attached only once. This early
  // return also leaves m_idLastControl at the previous control.
  if (control.m_hWnd) return;
  HWND h = pDX->PrepareCtrl(id);
  if (!control.SubclassWindow(h)) {
    throw std::runtime_error(fw_text::kControlNotAttached + std::to_string(id));
  }
}

// Call it right after the DDX_Text of the same field, because both the limit and the focus go to
// the last exchanged control.
void DDV_MaxChars(CDataExchange* pDX, const std::string& value, int maxChars) {
  if (pDX->m_bSaveAndValidate) {
    // A value of exactly maxChars bytes passes: with a limit of 20, 20 is accepted and 21 refused.
    if (static_cast<long long>(value.size()) > maxChars) {
      std::string text =
          fw_text::kMaxCharsBefore + std::to_string(maxChars) + fw_text::kMaxCharsAfter;
      ShowMessageBox(pDX->m_pDlgWnd->m_hWnd, text.c_str(), AfxGetAppName(),
                     MB_OK | MB_ICONEXCLAMATION);
      pDX->Fail();
    }
  } else if (pDX->m_idLastControl != 0 && pDX->m_bEditLastControl) {
    ::SendDlgItemMessageA(pDX->m_pDlgWnd->m_hWnd, pDX->m_idLastControl, EM_LIMITTEXT,
                          static_cast<WPARAM>(maxChars), 0);
  }
}
