// CPasswordDlg: the administrator password prompt (template 141), one masked edit with OK and
// Cancel in the dark theme.
//
// OK (also Enter, unless Cancel has the focus) takes the edit's text, exactly as typed, into
// m_strPassword and ends with IDOK; Cancel, Escape and the close box end with IDCANCEL and take
// nothing. The prompt opens with the caret in the password field. It checks nothing itself: the
// caller compares the text (see CSettingsDlg::CheckAdminPassword).
//
// What was typed does not outlive the prompt: the edit's own text is overwritten before the
// window goes, the exchange reads it through a buffer that is wiped, and the object wipes
// m_strPassword when it is destroyed.
#pragma once

#include <string>

#include <windows.h>

#include "controls/editex.h"
#include "controls/hoverbutton.h"
#include "framework/dialog.h"

class CPasswordDlg : public CDialog {
 public:
  explicit CPasswordDlg(CWnd* pParent = nullptr);
  ~CPasswordDlg() override;

  // The typed text (cp1251), set when the prompt ends with OK.
  std::string m_strPassword;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnDestroy();

  DECLARE_MESSAGE_MAP()

  CEditEx m_editPassword;
  CHoverButton m_btnCancel;
  CHoverButton m_btnOk;
};
