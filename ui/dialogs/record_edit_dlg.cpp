#include "ui/dialogs/record_edit_dlg.h"

#include <iterator>
#include <string>

#include "controls/theme.h"
#include "data/field_texts.h"
#include "res/resource.h"
#include "ui/dialogs/dialog_texts.h"

namespace {
const UINT kFieldIds[] = {IDC_PHONE, IDC_NAME, IDC_STREET, IDC_HOUSE, IDC_ROOM, IDC_NOTES};
const UINT kLabelIds[] = {IDC_LABEL_PHONE, IDC_LABEL_NAME, IDC_LABEL_STREET,
                          IDC_LABEL_HOUSE, IDC_LABEL_ROOM, IDC_LABEL_NOTES};
}  // namespace

BEGIN_MESSAGE_MAP(CRecordEditDlg, CDialog)
END_MESSAGE_MAP()

CRecordEditDlg::CRecordEditDlg(UINT templateId, CWnd* pParent, int fieldCount)
    : CDialog(templateId, pParent),
      m_strLabelPhone(field_text::kLabelPhone),
      m_strLabelName(field_text::kLabelName),
      m_strLabelStreet(field_text::kLabelStreet),
      m_strLabelHouse(field_text::kLabelHouse),
      m_strLabelRoom(field_text::kLabelRoom),
      m_fieldCount(fieldCount) {}

void CRecordEditDlg::DoDataExchange(CDataExchange* pDX) {
  ExchangeValues(pDX);
  ExchangeLabels(pDX);
}

void CRecordEditDlg::ExchangeValues(CDataExchange* pDX) {
  std::string* values[] = {&m_strPhone, &m_strName, &m_strStreet, &m_strHouse, &m_strRoom};
  for (size_t i = 0; i < std::size(values); ++i) DDX_Text(pDX, kFieldIds[i], *values[i]);
}

void CRecordEditDlg::ExchangeLabels(CDataExchange* pDX) {
  std::string* labels[kMaxFields] = {&m_strLabelPhone, &m_strLabelName, &m_strLabelStreet,
                                     &m_strLabelHouse, &m_strLabelRoom, &m_strLabelInfo};
  for (int i = 0; i < m_fieldCount; ++i) DDX_Text(pDX, kLabelIds[i], *labels[i]);
}

BOOL CRecordEditDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  SetBackgroundColor(THEME_BACK);
  for (int i = 0; i < m_fieldCount; ++i) AttachDarkEdit(this, &m_editFields[i], kFieldIds[i]);
  for (int i = 0; i < m_fieldCount; ++i) AttachDarkEdit(this, &m_editLabels[i], kLabelIds[i]);
  AttachDarkButton(this, &m_btnOk, IDOK, THEME_TEXT);
  AttachDarkButton(this, &m_btnCancel, IDCANCEL, THEME_TEXT);
  return TRUE;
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
