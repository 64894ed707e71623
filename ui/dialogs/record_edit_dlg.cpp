#include "ui/dialogs/record_edit_dlg.h"

#include <iterator>
#include <string>

#include "controls/theme.h"
#include "framework/exception.h"
#include "framework/msgbox.h"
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
  for (int i = 0; i < m_fieldCount; ++i) {
    if (m_limits[i] > 0) {
      SendDlgItemMessage(kFieldIds[i], EM_LIMITTEXT, static_cast<WPARAM>(m_limits[i]));
    }
  }
  return TRUE;
}

void CRecordEditDlg::SetFieldLimit(int field, int maxChars) {
  if (field < 0 || field >= m_fieldCount) return;
  m_limits[field] = maxChars > 0 ? maxChars : 0;
  if (m_hWnd) {
    // 0 gives the edit back its own limit.
    SendDlgItemMessage(kFieldIds[field], EM_LIMITTEXT, static_cast<WPARAM>(m_limits[field]));
  }
}

std::string CRecordEditDlg::FieldLabel(int field) const {
  const std::string* labels[kMaxFields] = {&m_strLabelPhone, &m_strLabelName, &m_strLabelStreet,
                                           &m_strLabelHouse, &m_strLabelRoom, &m_strLabelInfo};
  return field >= 0 && field < m_fieldCount ? *labels[field] : std::string();
}

void CRecordEditDlg::OnOK() {
  if (!UpdateData(TRUE)) return;
  Refusal refusal = CheckLimits();
  if (refusal.field < 0 && m_commit) {
    try {
      refusal = m_commit(*this);
    } catch (...) {
      // Reported like any failed command; the dialog and its texts stay for another try.
      ReportCurrentException(m_hWnd);
      return;
    }
  }
  if (refusal.field >= 0) {
    Refuse(refusal);
    return;
  }
  EndDialog(IDOK);
}

CRecordEditDlg::Refusal CRecordEditDlg::CheckLimits() const {
  const std::string* values[kMaxFields] = {&m_strPhone, &m_strName, &m_strStreet, &m_strHouse,
                                           &m_strRoom, nullptr};
  if (m_fieldCount > kFieldNotes) values[kFieldNotes] = Notes();
  for (int i = 0; i < m_fieldCount; ++i) {
    if (m_limits[i] > 0 && values[i] && values[i]->size() > static_cast<size_t>(m_limits[i])) {
      return Refusal{i, dlg_text::kAtMostBefore + std::to_string(m_limits[i]) +
                            dlg_text::kAtMostAfter};
    }
  }
  return Refusal{};
}

void CRecordEditDlg::Refuse(const Refusal& refusal) {
  const std::string label = FieldLabel(refusal.field);
  const std::string text = label.empty() || refusal.whole
                               ? refusal.reason
                               : dlg_text::kFieldQuoteOpen + label + dlg_text::kFieldQuoteClose +
                                     refusal.reason;
  ShowMessageBox(m_hWnd, text.c_str(), dlg_text::kInfoCaption, MB_OK | MB_ICONEXCLAMATION);
  if (refusal.field < 0 || refusal.field >= m_fieldCount) return;
  HWND field = ::GetDlgItem(m_hWnd, static_cast<int>(kFieldIds[refusal.field]));
  if (!field) return;
  // Through the dialog manager, so that the default button follows the focus.
  ::SendMessageA(m_hWnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(field), TRUE);
  ::SendMessageA(field, EM_SETSEL, 0, -1);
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
