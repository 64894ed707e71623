// The record edit dialogs: CCityEditDlg (template 132) edits the five fields of a city row,
// CFavoriteEditDlg (template 134) the five fields of a favourites row and its notes.
//
// Neither touches a table. The caller fills the value members with the plain texts, runs
// DoModal and, only when it returns IDOK, reads the members back and writes them itself. The
// dialogs check nothing but the length of the notes: at most 254 characters can be typed, and a
// longer text (a paste) is refused on OK with the framework's standard box while the dialog
// stays open. Everything else typed is handed back unchanged. Enter in the notes starts a new
// line; Enter elsewhere presses OK; Escape, Cancel and the close box end with IDCANCEL.
//
// Labels are disabled read-only edits: they take neither the focus nor input, and Tab skips
// them. Every edit and both buttons wear the dark theme. Texts are cp1251.
#pragma once

#include <string>

#include <windows.h>

#include "controls/editex.h"
#include "controls/hoverbutton.h"
#include "controls/labeleditex.h"
#include "framework/dialog.h"

// What both dialogs share: the five fields, their labels, the buttons and the background.
class CRecordEditDlg : public CDialog {
 public:
  // Telephone, name, street, house and apartment, plain form.
  std::string m_strPhone;
  std::string m_strName;
  std::string m_strStreet;
  std::string m_strHouse;
  std::string m_strRoom;

 protected:
  // fieldCount: 5, or 6 with the notes field 1007 and its label 1015.
  CRecordEditDlg(UINT templateId, CWnd* pParent, int fieldCount);

  void DoDataExchange(CDataExchange* pDX) override;
  // The five value fields, then the labels; a derived dialog puts its own between them.
  void ExchangeValues(CDataExchange* pDX);
  void ExchangeLabels(CDataExchange* pDX);

  // Base initialisation, the background brush, every edit (fields, then labels) and both
  // buttons in the dark theme. TRUE: the focus goes to the telephone field.
  BOOL OnInitDialog() override;

  DECLARE_MESSAGE_MAP()

  static constexpr int kMaxFields = 6;

  std::string m_strLabelPhone;
  std::string m_strLabelName;
  std::string m_strLabelStreet;
  std::string m_strLabelHouse;
  std::string m_strLabelRoom;
  std::string m_strLabelInfo;  // the notes' label; unused in the city dialog

  const int m_fieldCount;
  CEditEx m_editFields[kMaxFields];       // 1002 to 1006, then 1007
  CLabelEditEx m_editLabels[kMaxFields];  // 1010 to 1014, then 1015
  CHoverButton m_btnOk;
  CHoverButton m_btnCancel;
};

class CCityEditDlg : public CRecordEditDlg {
 public:
  explicit CCityEditDlg(CWnd* pParent = nullptr);
};

class CFavoriteEditDlg : public CRecordEditDlg {
 public:
  // The most characters the notes take.
  static constexpr int kMaxInfo = 254;

  explicit CFavoriteEditDlg(CWnd* pParent = nullptr);

  // The notes.
  std::string m_strInfo;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
};
