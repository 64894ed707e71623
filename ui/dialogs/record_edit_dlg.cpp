#include "ui/dialogs/record_edit_dlg.h"

#include <iterator>
#include <string>

#include "controls/theme.h"
#include "framework/exception.h"
#include "framework/msgbox.h"
#include "res/resource.h"
#include "ui/dialogs/dialog_texts.h"

BEGIN_MESSAGE_MAP(CRecordEditDlg, CDialog)
END_MESSAGE_MAP()

CRecordEditDlg::CRecordEditDlg(UINT templateId, CWnd* pParent, const directory::Schema& fields)
    : CDialog(templateId, pParent), m_texts(fields.count), m_fields(fields) {
  // The arrays indexed by field have kFieldCount places, so a schema must not list more fields
  // than that.
  for (int i = 0; i < m_fields.count; ++i) m_labels[i] = m_fields[i].label;
}

void CRecordEditDlg::DoDataExchange(CDataExchange* pDX) {
  ExchangeValues(pDX);
  ExchangeLabels(pDX);
}

void CRecordEditDlg::ExchangeValues(CDataExchange* pDX) {
  // m_texts is public and may have been given another length; without this the loop could index
  // past its end. Missing texts become empty and surplus ones are dropped.
  m_texts.resize(m_fields.count);
  for (int i = 0; i < m_fields.count; ++i) DDX_Text(pDX, m_fields[i].control, m_texts[i]);
}

void CRecordEditDlg::ExchangeLabels(CDataExchange* pDX) {
  for (int i = 0; i < m_fields.count; ++i) DDX_Text(pDX, m_fields[i].labelControl, m_labels[i]);
}

BOOL CRecordEditDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  SetBackgroundColor(THEME_BACK);
  for (int i = 0; i < m_fields.count; ++i) {
    AttachDarkEdit(this, &m_editFields[i], m_fields[i].control);
  }
  for (int i = 0; i < m_fields.count; ++i) {
    AttachDarkEdit(this, &m_editLabels[i], m_fields[i].labelControl);
  }
  AttachDarkButton(this, &m_btnOk, IDOK, THEME_TEXT);
  AttachDarkButton(this, &m_btnCancel, IDCANCEL, THEME_TEXT);
  for (int i = 0; i < m_fields.count; ++i) {
    // Limits set before DoModal had no window to go to and reach the edits here; a 0 is skipped,
    // which leaves the edit's own limit.
    if (m_limits[i] > 0) {
      SendDlgItemMessage(m_fields[i].control, EM_LIMITTEXT, static_cast<WPARAM>(m_limits[i]));
    }
  }
  return TRUE;
}

void CRecordEditDlg::SetFieldLimit(int field, int maxChars) {
  if (field < 0 || field >= m_fields.count) return;
  m_limits[field] = maxChars > 0 ? maxChars : 0;
  if (m_hWnd) {
    // 0 gives the edit back its own limit.
    SendDlgItemMessage(m_fields[field].control, EM_LIMITTEXT, static_cast<WPARAM>(m_limits[field]));
  }
}

std::string CRecordEditDlg::FieldLabel(int field) const {
  return field >= 0 && field < m_fields.count ? m_labels[field] : std::string();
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
  if (refusal.told) return;
  if (refusal.field >= 0) {
    Refuse(refusal);
    return;
  }
  EndDialog(IDOK);
}

CRecordEditDlg::Refusal CRecordEditDlg::CheckLimits() const {
  for (int i = 0; i < m_fields.count; ++i) {
    // EM_LIMITTEXT does not bind text set by the program, so an overlong text from the caller can
    // get this far. With a limit of 30, 30 bytes pass and 31 are refused; the first such field in
    // schema order is reported.
    if (m_limits[i] > 0 &&
        directory::TextAt(m_texts, i).size() > static_cast<size_t>(m_limits[i])) {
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
  // A field number beyond the schema has an empty label, so its reason was shown alone, and the
  // focus stays where it is.
  if (refusal.field < 0 || refusal.field >= m_fields.count) return;
  HWND field = ::GetDlgItem(m_hWnd, m_fields[refusal.field].control);
  if (!field) return;
  // Through the dialog manager, so that the default button follows the focus.
  ::SendMessageA(m_hWnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(field), TRUE);
  ::SendMessageA(field, EM_SETSEL, 0, -1);
}

CCityEditDlg::CCityEditDlg(CWnd* pParent)
    : CRecordEditDlg(IDD_CITY_EDIT, pParent, directory::kCityFields) {}

CFavoriteEditDlg::CFavoriteEditDlg(CWnd* pParent)
    : CRecordEditDlg(IDD_FAVORITE_EDIT, pParent, directory::kFavoritesFields) {}

void CFavoriteEditDlg::DoDataExchange(CDataExchange* pDX) {
  // The notes are the last field: the limit applies to the edit exchanged last.
  ExchangeValues(pDX);
  // 254 characters pass and 255 are refused. As part of the exchange, this stops OnOK at
  // UpdateData, before CheckLimits and the commit.
  DDV_MaxChars(pDX, m_texts[directory::kFieldInfo], kMaxInfo);
  ExchangeLabels(pDX);
}
