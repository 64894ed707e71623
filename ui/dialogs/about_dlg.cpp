#include "ui/dialogs/about_dlg.h"

#include "controls/theme.h"
#include "ui/main_window/directory_texts.h"
#include "res/resource.h"

BEGIN_MESSAGE_MAP(CAboutDlg, CDialog)
END_MESSAGE_MAP()

CAboutDlg::CAboutDlg() : CDialog(IDD_ABOUTBOX, nullptr), m_strInfoText(window_text::kInfoText) {}

CAboutDlg::~CAboutDlg() = default;

void CAboutDlg::DoDataExchange(CDataExchange* pDX) { DDX_Text(pDX, IDC_INFO, m_strInfoText); }

BOOL CAboutDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  SetBackgroundColor(THEME_BACK);
  m_animate.SubclassDlgItem(IDC_ANIMATE, this);
  m_animate.SetBackColor(THEME_BACK);
  m_info.SubclassDlgItem(IDC_INFO, this);
  m_info.SetBackColor(THEME_BACK);
  m_info.SetForeColor(THEME_TEXT);
  m_animate.Open(IDR_SEARCH_CLIP);
  m_animate.Play(0, 0xFFFF, static_cast<UINT>(-1));
  return TRUE;
}
