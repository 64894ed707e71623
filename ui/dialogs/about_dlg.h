// CAboutDlg: the About box (template 100), opened from the main window's system menu.
//
// It shows the program's title line in a text box that takes neither the focus nor input, and
// plays the program's clip (resource 130) endlessly from its first frame each time it opens,
// all on THEME_BACK with THEME_TEXT whatever the system colours. It closes with the close box,
// Escape or Enter; its result means nothing.
#pragma once

#include <string>

#include <windows.h>

#include "controls/editex.h"
#include "controls/exanimate.h"
#include "framework/dialog.h"
#include "controls/labeleditex.h"

class CAboutDlg : public CDialog {
 public:
  CAboutDlg();
  ~CAboutDlg() override;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;

  DECLARE_MESSAGE_MAP()

  CExAnimate m_animate;
  CLabelEditEx m_info;
  std::string m_strInfoText;
};
