#include "ui/dialogs/password_dlg.h"

#include <vector>

#include "controls/theme.h"
#include "framework/dpi.h"
#include "res/resource.h"
#include "ui/dialogs/admin_password.h"

namespace {

// DDX_Text for a secret: the same exchange, through a buffer that is wiped afterwards.
void DDX_SecretText(CDataExchange* pDX, int id, std::string& value) {
  HWND edit = pDX->PrepareEditCtrl(id);
  if (!pDX->m_bSaveAndValidate) {
    ::SetWindowTextA(edit, value.c_str());
    return;
  }
  std::vector<char> buffer(static_cast<size_t>(::GetWindowTextLengthA(edit)) + 1, '\0');
  int got = ::GetWindowTextA(edit, buffer.data(), static_cast<int>(buffer.size()));
  WipeSecretText(value);
  value.assign(buffer.data(), got > 0 ? static_cast<size_t>(got) : 0);
  ::SecureZeroMemory(buffer.data(), buffer.size());
}

}  // namespace

BEGIN_MESSAGE_MAP(CPasswordDlg, CDialog)
ON_WM_DESTROY()
END_MESSAGE_MAP()

CPasswordDlg::CPasswordDlg(CWnd* pParent) : CDialog(IDD_PASSWORD, pParent) {}

CPasswordDlg::~CPasswordDlg() { WipeSecretText(m_strPassword); }

void CPasswordDlg::DoDataExchange(CDataExchange* pDX) {
  DDX_SecretText(pDX, IDC_PASSWORD, m_strPassword);
}

BOOL CPasswordDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  SetBackgroundColor(THEME_BACK);
  m_editPassword.SubclassDlgItem(IDC_PASSWORD, this);
  m_editPassword.SetBackColor(THEME_BACK);
  m_editPassword.SetForeColor(THEME_TEXT);
  AttachDarkButton(this, &m_btnCancel, IDCANCEL, THEME_TEXT);
  AttachDarkButton(this, &m_btnOk, IDOK, THEME_TEXT);
  // The question is the prompt's only text: it stays whole in the title bar.
  WidenToFitCaption(m_hWnd);
  // The caret waits in the field, so that a password typed at once is not lost; OK stays the
  // default button for Enter.
  GotoDlgCtrl(&m_editPassword);
  return FALSE;
}

void CPasswordDlg::OnDestroy() {
  // The edit keeps the typed text in memory of its own until the window is freed: overwrite it
  // in place (same length) first, and drop the undo copy.
  HWND edit = ::GetDlgItem(m_hWnd, IDC_PASSWORD);
  int length = edit ? ::GetWindowTextLengthA(edit) : 0;
  if (length > 0) {
    std::string mask(static_cast<size_t>(length), '*');
    ::SetWindowTextA(edit, mask.c_str());
    ::SetWindowTextA(edit, "");
  }
  if (edit) ::SendMessageA(edit, EM_EMPTYUNDOBUFFER, 0, 0);
  CDialog::OnDestroy();
}
