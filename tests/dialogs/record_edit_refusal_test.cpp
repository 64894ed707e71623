// The record edit dialogs and what the table can hold: a field takes no more characters than
// the caller allows, and a value the caller refuses on OK keeps the dialog open with every text
// as typed, says which field by its label, and puts the caret there.
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <windows.h>

#include "gtest/gtest.h"

#include "dialog_test_util.h"
#include "framework/dialog_script.h"
#include "framework/msgbox.h"
#include "res/resource.h"
#include "ui/dialogs/record_edit_dlg.h"

namespace {

// Runs the city and favourites edit dialogs by script and checks the length limits on their
// fields, the commit callback that may refuse an OK, and the ways out that skip it. A test sets
// limits or a commit on the dialog object, hands a script to ScriptChecked and then calls DoModal,
// during which the script types, presses buttons and checks the open window. Counters, flags and
// the message box recorder are captured by reference, so they are declared outside the script and
// read again once DoModal returns. Tests that apply to both dialogs loop over the same table of
// flavours.
struct Flavour {
  const char* name;
  UINT templateId;
  std::function<std::unique_ptr<CRecordEditDlg>()> make;
  std::vector<int> ids;  // the fields' controls, in the order of CRecordEditDlg::Field
};

// Holds a factory rather than a dialog, so a test can make a fresh object for each case. A
// control's position in ids doubles as its field number for SetFieldLimit and as its index into
// kWidths; the notes control therefore has to stay sixth.
std::vector<Flavour> Flavours() {
  return {
      {"city", IDD_CITY_EDIT, [] { return std::make_unique<CCityEditDlg>(); },
       {IDC_PHONE, IDC_NAME, IDC_STREET, IDC_HOUSE, IDC_ROOM}},
      {"favourite", IDD_FAVORITE_EDIT, [] { return std::make_unique<CFavoriteEditDlg>(); },
       {IDC_PHONE, IDC_NAME, IDC_STREET, IDC_HOUSE, IDC_ROOM, IDC_NOTES}},
  };
}

// The favourites table's widths as a caller would read them.
const int kWidths[] = {10, 14, 20, 5, 4, 60};

std::string Text(CDialog& d, int id) {
  std::string text;
  d.GetDlgItemText(id, text);
  return text;
}

// Types `count` characters into the focused control, one key at a time.
void Type(CDialog& d, int id, char c, int count) {
  // Keys go in as WM_CHAR because an edit control applies its limit to typed input but not to text
  // set by a program. SetDialogField would not exercise the limit in this way.
  HWND edit = ::GetDlgItem(d.m_hWnd, id);
  ::SetFocus(edit);
  for (int i = 0; i < count; ++i) ::SendMessageA(edit, WM_CHAR, static_cast<WPARAM>(c), 1);
}

// fields may not exceed the six entries of kWidths. The city dialog passes 5, which leaves the
// notes width of 60 unused.
void SetLimits(CRecordEditDlg& dlg, size_t fields) {
  for (size_t i = 0; i < fields; ++i) dlg.SetFieldLimit(static_cast<int>(i), kWidths[i]);
}

using RecordEditLimitTest = DialogTest;

TEST_F(RecordEditLimitTest, EachFieldTakesAtMostItsWidth) {
  for (const Flavour& f : Flavours()) {
    auto dlg = f.make();
    SetLimits(*dlg, f.ids.size());
    ScriptChecked(f.templateId, [&](CDialog& d) {
      for (size_t i = 0; i < f.ids.size(); ++i) {
        EXPECT_EQ(d.SendDlgItemMessage(f.ids[i], EM_GETLIMITTEXT), kWidths[i]) << f.name << i;
        // Three keys more than fit: the phone field gets 13 and must keep the first 10.
        Type(d, f.ids[i], 'x', kWidths[i] + 3);
        EXPECT_EQ(Text(d, f.ids[i]), std::string(kWidths[i], 'x')) << f.name << " field " << i;
      }
      PressDialogButton(d, IDOK);
    });
    ASSERT_EQ(dlg->DoModal(), IDOK) << f.name;
    // The texts are read from the object after the window is gone, so this checks what OK copied
    // out: 14 characters of name and 4 of room.
    EXPECT_EQ(dlg->m_texts[directory::kFieldName], std::string(kWidths[1], 'x')) << f.name;
    EXPECT_EQ(dlg->m_texts[directory::kFieldRoom], std::string(kWidths[4], 'x')) << f.name;
  }
}

TEST_F(RecordEditLimitTest, WithoutALimitAFieldTakesLongTexts) {
  CCityEditDlg dlg;
  // A limit of 0 stands for no limit. The 300 characters typed below are well past the widest
  // entry of kWidths, 60.
  dlg.SetFieldLimit(directory::kFieldName, 0);
  ScriptChecked(IDD_CITY_EDIT, [&](CDialog& d) {
    Type(d, IDC_NAME, 'y', 300);
    EXPECT_EQ(Text(d, IDC_NAME).size(), 300u);
    PressDialogButton(d, IDOK);
  });
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(dlg.m_texts[directory::kFieldName].size(), 300u);
}

// The box the dialog shows for a refused field.
void ExpectRefusalBox(const CMessageBoxRecorder& boxes, HWND dialog, const std::string& text) {
  // Exactly one box is expected, so the recorder must be new for the case. The assertion also
  // guards the indexing below, but on failure it leaves just this helper and the calling script
  // goes on.
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].text, text);
  EXPECT_EQ(boxes.Boxes()[0].owner, dialog);
  EXPECT_EQ(boxes.Boxes()[0].type, static_cast<UINT>(MB_OK | MB_ICONEXCLAMATION));
  EXPECT_EQ(boxes.Boxes()[0].caption, Cp1251("Информация"));
}

// Every field still shows what was typed, and the caret is in the refused one, all selected.
void ExpectKeptAndFocused(CDialog& d, const std::vector<std::pair<int, std::string>>& typed,
                          int refusedId) {
  EXPECT_TRUE(::IsWindowVisible(d.m_hWnd)) << "the dialog closed";
  for (const auto& field : typed) EXPECT_EQ(Text(d, field.first), field.second) << field.first;
  EXPECT_EQ(::GetDlgCtrlID(::GetFocus()), refusedId);
  // EM_GETSEL returns the start of the selection in the low word and its end in the high word. A
  // fully selected "7" gives 0 and 1, that is 0x00010000. The texts are in a single-byte code
  // page, so size() equals the number of characters.
  const DWORD all = MAKELONG(0, Text(d, refusedId).size());
  EXPECT_EQ(static_cast<DWORD>(d.SendDlgItemMessage(refusedId, EM_GETSEL)), all);
}

// The order matters to callers: they read the name as typed[1] and the street as typed[2].
std::vector<std::pair<int, std::string>> Typed(const Flavour& f) {
  std::vector<std::pair<int, std::string>> typed = {{IDC_PHONE, "223-322"},
                                                    {IDC_NAME, Cp1251("Иванов Иван Иванович")},
                                                    {IDC_STREET, Cp1251("Ленина")},
                                                    {IDC_HOUSE, "12"},
                                                    {IDC_ROOM, "7"}};
  // Only the favourites flavour has a sixth control; the city template has no notes field to fill.
  if (f.ids.size() > 5) typed.push_back({IDC_NOTES, Cp1251("звонить после шести")});
  return typed;
}

TEST_F(RecordEditLimitTest, ARefusedValueKeepsTheDialogOpenAndNamesTheFieldByItsLabel) {
  struct Case {
    int field;
    int id;
    const char* reason;  // UTF-8
    // When false, the box puts the field's label in front of the reason, as in "Поле 'Имя': ...";
    // when true, the reason is shown unchanged.
    bool whole;
    const char* box;  // UTF-8
  } const cases[] = {
      {directory::kFieldName, IDC_NAME, "не помещается в таблицу", false,
       "Поле 'Имя': не помещается в таблицу"},
      {directory::kFieldPhone, IDC_PHONE, "не помещается в таблицу", false,
       "Поле 'Телефон': не помещается в таблицу"},
      {directory::kFieldRoom, IDC_ROOM, "не помещается в таблицу", false,
       "Поле 'Квартира': не помещается в таблицу"},
      // The engine's own text names the field already: it stands alone.
      {directory::kFieldStreet, IDC_STREET, "Поле 'street' слишком мало.", true,
       "Поле 'street' слишком мало."},
  };
  for (const Flavour& f : Flavours()) {
    // Two flavours by four cases make eight dialogs, each with its own commit counter and
    // recorder, so a box or a commit from one case can't count in the next.
    for (const Case& c : cases) {
      auto dlg = f.make();
      const auto typed = Typed(f);
      int commits = 0;
      std::vector<std::string> seenNames;
      dlg->SetCommit([&](CRecordEditDlg& d) {
        // Recorded inside the callback to show that the dialog has already copied its controls
        // into m_texts when the commit runs, on the refused attempt as well as on the accepted
        // one.
        seenNames.push_back(d.m_texts[directory::kFieldName]);
        // The first OK is refused, the second accepted.
        return ++commits == 1 ? CRecordEditDlg::Refusal{c.field, Cp1251(c.reason), c.whole}
                              : CRecordEditDlg::Refusal{};
      });
      CMessageBoxRecorder boxes;
      ScriptChecked(f.templateId, [&](CDialog& d) {
        for (const auto& field : typed) SetDialogField(d, field.first, field.second);
        PressDialogButton(d, IDOK);
        ExpectRefusalBox(boxes, d.m_hWnd, Cp1251(c.box));
        ExpectKeptAndFocused(d, typed, c.id);
        PressKey(d, VK_RETURN);  // the default button follows the focus back to OK
      });
      ASSERT_EQ(dlg->DoModal(), IDOK) << f.name << " " << c.box;
      // Two commits prove that the Enter key after the refusal went through OK again and did not
      // close the dialog by another route.
      EXPECT_EQ(commits, 2);
      ASSERT_EQ(seenNames.size(), 2u);
      EXPECT_EQ(seenNames[0], typed[1].second) << "the commit sees the texts as typed";
      EXPECT_EQ(dlg->m_texts[directory::kFieldStreet], typed[2].second);
    }
  }
}

TEST_F(RecordEditLimitTest, AFailingCommitIsReportedAndTheDialogStaysWithItsTexts) {
  for (const Flavour& f : Flavours()) {
    auto dlg = f.make();
    const auto typed = Typed(f);
    bool fail = true;
    // The return type is spelled out because it can't be deduced from a braced return {}.
    dlg->SetCommit([&](CRecordEditDlg&) -> CRecordEditDlg::Refusal {
      if (fail) throw std::runtime_error("disk full");
      return {};
    });
    CMessageBoxRecorder boxes;
    ScriptChecked(f.templateId, [&](CDialog& d) {
      for (const auto& field : typed) SetDialogField(d, field.first, field.second);
      PressDialogButton(d, IDOK);
      ASSERT_EQ(boxes.Boxes().size(), 1u) << f.name;
      // Only the exception's own words are looked for, so the text around them may change freely.
      EXPECT_NE(boxes.Boxes()[0].text.find("disk full"), std::string::npos);
      EXPECT_TRUE(::IsWindowVisible(d.m_hWnd));
      for (const auto& field : typed) EXPECT_EQ(Text(d, field.first), field.second);
      // The commit reads this flag by reference, so the second OK in the same dialog succeeds.
      fail = false;
      PressDialogButton(d, IDOK);
    });
    EXPECT_EQ(dlg->DoModal(), IDOK) << f.name;
    EXPECT_EQ(dlg->m_texts[directory::kFieldName], typed[1].second);
  }
}

TEST_F(RecordEditLimitTest, ATextLongerThanItsLimitIsRefusedBeforeTheCommit) {
  // Typing stops at the limit; a text put there otherwise (by a program) is still refused.
  CFavoriteEditDlg dlg;
  dlg.SetFieldLimit(directory::kFieldStreet, 6);
  int commits = 0;
  dlg.SetCommit([&](CRecordEditDlg&) {
    ++commits;
    return CRecordEditDlg::Refusal{};
  });
  CMessageBoxRecorder boxes;
  ScriptChecked(IDD_FAVORITE_EDIT, [&](CDialog& d) {
    SetDialogField(d, IDC_NAME, "n");
    // 18 characters against a limit of 6. The text is set directly, so the control doesn't cut it
    // and the check on OK has to catch it.
    SetDialogField(d, IDC_STREET, Cp1251("Садовая-Кудринская"));
    PressDialogButton(d, IDOK);
    ExpectRefusalBox(boxes, d.m_hWnd, Cp1251("Поле 'Улица': не более 6 символов."));
    ExpectKeptAndFocused(d, {{IDC_NAME, "n"}, {IDC_STREET, Cp1251("Садовая-Кудринская")}},
                         IDC_STREET);
    // Still zero after the first OK: the length check comes before the callback. The 4 characters
    // set next fit, which brings the count to 1 by the end.
    EXPECT_EQ(commits, 0);
    SetDialogField(d, IDC_STREET, Cp1251("Мира"));
    PressDialogButton(d, IDOK);
  });
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(commits, 1);
  EXPECT_EQ(dlg.m_texts[directory::kFieldStreet], Cp1251("Мира"));
}

TEST_F(RecordEditLimitTest, NoWayOutButOkRunsTheCommit) {
  for (const Flavour& f : Flavours()) {
    // The unary plus turns each lambda into a plain function pointer. Without it the three would
    // have different types and the braced list could not be deduced.
    for (auto leave : {+[](CDialog& d) { PressDialogButton(d, IDCANCEL); },
                       +[](CDialog& d) { PressKey(d, VK_ESCAPE); },
                       +[](CDialog& d) { CloseDialog(d); }}) {
      auto dlg = f.make();
      int commits = 0;
      dlg->SetCommit([&](CRecordEditDlg&) {
        ++commits;
        return CRecordEditDlg::Refusal{};
      });
      ScriptChecked(f.templateId, leave);
      EXPECT_EQ(dlg->DoModal(), IDCANCEL);
      EXPECT_EQ(commits, 0) << f.name;
    }
  }
}

}  // namespace
