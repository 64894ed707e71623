/*
 * Sets the About box up once in OnInitDialog; a change of resolution repeats only the opening and
 * playing of the clip, as the subclassed controls keep their colours.
 */
#include "ui/dialogs/about_dlg.h"

#include "controls/theme.h"
#include "framework/dpi.h"
#include "ui/search_clip.h"
#include "ui/main_window/directory_texts.h"
#include "res/resource.h"

BEGIN_MESSAGE_MAP(CAboutDlg, CDialog)
ON_MESSAGE(WM_DPICHANGED, OnDpiChanged)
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
  m_animate.OpenScaled(kSearchClip);
  // Plays from frame 0 to 0xFFFF, which stands for the last frame, with a repeat count of -1 for
  // no end.
  m_animate.Play(0, 0xFFFF, static_cast<UINT>(-1));
  return TRUE;
}

LRESULT CAboutDlg::OnDpiChanged(WPARAM, LPARAM lParam) {
  // Under per-monitor awareness the dialog manager scales the box and its font; the window
  // goes where the system suggests.
  const LRESULT result = Default();
  MoveToSuggestedRect(m_hWnd, lParam);
  // The clip is reopened only after the default handling and the move, then started again exactly
  // as in OnInitDialog.
  m_animate.OpenScaled(kSearchClip);
  m_animate.Play(0, 0xFFFF, static_cast<UINT>(-1));
  return result;
}
