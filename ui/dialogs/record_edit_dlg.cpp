#include "ui/dialogs/record_edit_dlg.h"

#include "controls/theme.h"
#include "data/directory_texts.h"
#include "res/resource.h"
#include "ui/dialogs/dialog_texts.h"

namespace {
const UINT kFieldIds[] = {IDC_PHONE, IDC_NAME, IDC_STREET, IDC_HOUSE, IDC_ROOM, IDC_NOTES};
const UINT kLabelIds[] = {IDC_LABEL_PHONE, IDC_LABEL_NAME, IDC_LABEL_STREET,
                          IDC_LABEL_HOUSE, IDC_LABEL_ROOM, IDC_LABEL_NOTES};
}  // namespace

BEGIN_MESSAGE_MAP(CRecordEditDlg, CDialog)
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CRecordEditDlg::CRecordEditDlg(UINT templateId, CWnd* pParent, int fieldCount)
    : CDialog(templateId, pParent),
      m_strLabelPhone(kLabelPhone),
      m_strLabelName(kLabelName),
      m_strLabelStreet(kLabelStreet),
      m_strLabelHouse(kLabelHouse),
      m_strLabelRoom(kLabelRoom),
      m_fieldCount(fieldCount) {}

void CRecordEditDlg::DoDataExchange(CDataExchange* pDX) {
  ExchangeValues(pDX);
  ExchangeLabels(pDX);
}

void CRecordEditDlg::ExchangeValues(CDataExchange* pDX) {
  DDX_Text(pDX, IDC_PHONE, m_strPhone);
  DDX_Text(pDX, IDC_NAME, m_strName);
  DDX_Text(pDX, IDC_STREET, m_strStreet);
  DDX_Text(pDX, IDC_HOUSE, m_strHouse);
  DDX_Text(pDX, IDC_ROOM, m_strRoom);
}

void CRecordEditDlg::ExchangeLabels(CDataExchange* pDX) {
  DDX_Text(pDX, IDC_LABEL_PHONE, m_strLabelPhone);
  DDX_Text(pDX, IDC_LABEL_NAME, m_strLabelName);
  DDX_Text(pDX, IDC_LABEL_STREET, m_strLabelStreet);
  DDX_Text(pDX, IDC_LABEL_HOUSE, m_strLabelHouse);
  DDX_Text(pDX, IDC_LABEL_ROOM, m_strLabelRoom);
  if (m_fieldCount > 5) DDX_Text(pDX, IDC_LABEL_NOTES, m_strLabelInfo);
}

BOOL CRecordEditDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  m_brBack.CreateSolidBrush(THEME_BACK);
  for (int i = 0; i < m_fieldCount; ++i) AttachDarkEdit(this, &m_editFields[i], kFieldIds[i]);
  for (int i = 0; i < m_fieldCount; ++i) AttachDarkEdit(this, &m_editLabels[i], kLabelIds[i]);
  AttachDarkButton(this, &m_btnOk, IDOK, THEME_TEXT);
  AttachDarkButton(this, &m_btnCancel, IDCANCEL, THEME_TEXT);
  return TRUE;
}

HBRUSH CRecordEditDlg::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
  // The default lets a CEditEx put its colours on the DC; the brush is always ours.
  CDialog::OnCtlColor(pDC, pWnd, nCtlColor);
  return m_brBack;
}

CCityEditDlg::CCityEditDlg(CWnd* pParent) : CRecordEditDlg(IDD_CITY_EDIT, pParent, 5) {}

CFavoriteEditDlg::CFavoriteEditDlg(CWnd* pParent) : CRecordEditDlg(IDD_FAVORITE_EDIT, pParent, 6) {
  m_strLabelInfo = dlg_text::kLabelNotes;
}

void CFavoriteEditDlg::DoDataExchange(CDataExchange* pDX) {
  ExchangeValues(pDX);
  DDX_Text(pDX, IDC_NOTES, m_strInfo);
  DDV_MaxChars(pDX, m_strInfo, kMaxInfo);
  ExchangeLabels(pDX);
}
