// The record edit dialogs: CCityEditDlg (template 132) edits the fields of a city row,
// CFavoriteEditDlg (template 134) those of a favourites row, its notes included; each field's
// edit and label are the controls its schema entry names.
//
// Neither knows a table. The caller fills m_texts with the plain texts and runs DoModal; on OK
// the dialog reads them back and hands them to the commit (SetCommit), which writes them while
// the dialog is still open, so that a value the table refuses loses nothing typed. The dialog
// ends with IDOK only once the commit has accepted them; without a commit, OK accepts what the
// limits let through, for the caller to read back. At most 254 characters of notes can be
// typed, and a longer text (a paste) is refused on OK with the framework's standard box while
// the dialog stays open. Everything else typed is handed back unchanged. Enter in the notes
// starts a new line; Enter elsewhere presses OK; Escape, Cancel and the close box end with
// IDCANCEL.
//
// What the table can hold is the caller's to say, before DoModal:
//   - SetFieldLimit: the most characters a field takes (its width in the open table); more
//     cannot be typed or pasted, and a longer text that got there otherwise is refused on OK.
//   - SetCommit: run on OK with the texts read back, before the dialog closes. It answers with
//     a Refusal: a field and why, a failure it has shown itself (Refusal::Told), or nothing, to
//     let the dialog end with IDOK. An exception out of it is reported as the framework reports
//     any other, and counts as a refusal of no particular field.
// A refusal of a field leaves the dialog open with every text as it was typed, shows
// Поле '<label>': <reason>, or a whole text of its own as it stands (MB_OK | MB_ICONEXCLAMATION,
// captioned "Информация" as the program's other refusals are, owned by the dialog), and puts the
// focus on the refused field with its text selected. A told refusal leaves the dialog open and
// shows nothing more.
//
// Labels are disabled read-only edits: they take neither the focus nor input, and Tab skips
// them. Every edit and both buttons wear the dark theme. Texts are cp1251.
#pragma once

#include <functional>
#include <string>
#include <utility>

#include <windows.h>

#include "controls/editex.h"
#include "controls/hoverbutton.h"
#include "controls/labeleditex.h"
#include "data/directory_fields.h"
#include "framework/dialog.h"

// What both dialogs share: the fields of their table, their labels, the buttons and the
// background. Fields are named by their place in the table's schema (directory::kFieldName).
class CRecordEditDlg : public CDialog {
 public:
  struct Refusal {
    int field = -1;      // a field's place; -1: accepted, unless told
    std::string reason;  // cp1251, shown after the field's label
    bool whole = false;  // the reason is a whole text (the engine's), shown without the label
    bool told = false;   // refused at no field, and the user told already

    // The refusal of a failure the commit has shown the user itself.
    static Refusal Told() {
      Refusal refusal;
      refusal.told = true;
      return refusal;
    }
  };
  using Commit = std::function<Refusal(CRecordEditDlg& dialog)>;

  // maxChars 0 or less: no limit but the edit's own. A field the dialog does not have is ignored.
  void SetFieldLimit(int field, int maxChars);
  void SetCommit(Commit commit) { m_commit = std::move(commit); }
  // The label the dialog shows beside `field` (cp1251); empty for a field it does not have.
  std::string FieldLabel(int field) const;

  // The texts, one per field in field order, plain form.
  directory::RowTexts m_texts;

 protected:
  // `fields`: the table's, whose controls and labels the template holds.
  CRecordEditDlg(UINT templateId, CWnd* pParent, const directory::Schema& fields);

  void DoDataExchange(CDataExchange* pDX) override;
  // The value fields, then the labels; a derived dialog puts its own checks between them.
  void ExchangeValues(CDataExchange* pDX);
  void ExchangeLabels(CDataExchange* pDX);

  // Base initialisation, the background brush, every edit (fields, then labels) and both
  // buttons in the dark theme. TRUE: the focus goes to the telephone field.
  BOOL OnInitDialog() override;
  // Reads the fields back, checks the limits, runs the commit; ends with IDOK only when nothing
  // was refused.
  void OnOK() override;

  DECLARE_MESSAGE_MAP()

  const directory::Schema m_fields;
  std::string m_labels[directory::kFieldCount];
  int m_limits[directory::kFieldCount] = {};
  Commit m_commit;
  CEditEx m_editFields[directory::kFieldCount];
  CLabelEditEx m_editLabels[directory::kFieldCount];
  CHoverButton m_btnOk;
  CHoverButton m_btnCancel;

 private:
  Refusal CheckLimits() const;
  void Refuse(const Refusal& refusal);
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

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
};
