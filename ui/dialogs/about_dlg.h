// CAboutDlg: the About box (template 100), opened from the main window's system menu.
//
// It shows the program's title line in a text box that takes neither the focus nor input, and
// plays the program's clip (resource 130) endlessly from its first frame each time it opens,
// all on THEME_BACK with THEME_TEXT whatever the system colours. The clip is the one drawn for
// the box's resolution, and is opened again when the box moves to a monitor of another
// resolution. It closes with the close box,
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
  // The system has rescaled the box for a monitor of another resolution: the clip of that
  // resolution, playing from its first frame.
  LRESULT OnDpiChanged(WPARAM wParam, LPARAM lParam);

  DECLARE_MESSAGE_MAP()

  CExAnimate m_animate;
  CLabelEditEx m_info;
  std::string m_strInfoText;
};
