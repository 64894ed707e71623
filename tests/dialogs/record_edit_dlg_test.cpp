// The record edit dialogs on their real templates: what goes in comes back only on OK, the notes
// limit, the keys, the labels and the dark theme.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <windows.h>

#include "gtest/gtest.h"

#include "controls/editex.h"
#include "controls/hoverbutton.h"
#include "controls/theme.h"
#include "dialog_test_util.h"
#include "framework/dialog_script.h"
#include "framework/msgbox.h"
#include "res/resource.h"
#include "ui/dialogs/record_edit_dlg.h"

namespace {

// The two dialogs through one interface, so that every case runs on both.
struct Flavour {
  const char* name;
  UINT templateId;
  std::function<std::unique_ptr<CRecordEditDlg>()> make;
  std::vector<int> fields;  // in tab order
  std::vector<std::pair<int, std::string>> labels;
};

std::vector<Flavour> Flavours() {
  std::vector<std::pair<int, std::string>> labels = {
      {IDC_LABEL_PHONE, "\xD2\xE5\xEB\xE5\xF4\xEE\xED"},
      {IDC_LABEL_NAME, "\xC8\xEC\xFF"},
      {IDC_LABEL_STREET, "\xD3\xEB\xE8\xF6\xE0"},
      {IDC_LABEL_HOUSE, "\xC4\xEE\xEC"},
      {IDC_LABEL_ROOM, "\xCA\xE2\xE0\xF0\xF2\xE8\xF0\xE0"}};
  auto favoriteLabels = labels;
  favoriteLabels.push_back({IDC_LABEL_NOTES, "\xC4\xF0\xF3\xE3\xEE\xE5"});
  return {
      {"city",
       IDD_CITY_EDIT,
       [] { return std::make_unique<CCityEditDlg>(); },
       {IDC_PHONE, IDC_NAME, IDC_STREET, IDC_HOUSE, IDC_ROOM},
       labels},
      {"favourite",
       IDD_FAVORITE_EDIT,
       [] { return std::make_unique<CFavoriteEditDlg>(); },
       {IDC_PHONE, IDC_NAME, IDC_STREET, IDC_HOUSE, IDC_ROOM, IDC_NOTES},
       favoriteLabels},
  };
}

std::string FieldText(CDialog& d, int id) {
  std::string text;
  d.GetDlgItemText(id, text);
  return text;
}

void Fill(CRecordEditDlg& dlg) {
  dlg.m_texts[directory::kFieldPhone] = "  223-322 ";
  dlg.m_texts[directory::kFieldName] = "\xC8\xE2\xE0\xED\xEE\xE2 \xC8.\xC8.";  // Иванов И.И.
  dlg.m_texts[directory::kFieldStreet] = "\xCB\xE5\xED\xE8\xED\xE0";           // Ленина
  dlg.m_texts[directory::kFieldHouse] = "12/3";
  dlg.m_texts[directory::kFieldRoom] = "";
}

using RecordEditDlgTest = DialogTest;

TEST_F(RecordEditDlgTest, OpensWithTheMembersAndTheFocusOnTheTelephone) {
  for (const Flavour& f : Flavours()) {
    auto dlg = f.make();
    Fill(*dlg);
    bool ran = false;
    ScriptChecked(f.templateId, [&](CDialog& d) {
      ran = true;
      EXPECT_EQ(FieldText(d, IDC_PHONE), "  223-322 ") << f.name;
      EXPECT_EQ(FieldText(d, IDC_NAME), "\xC8\xE2\xE0\xED\xEE\xE2 \xC8.\xC8.") << f.name;
      EXPECT_EQ(FieldText(d, IDC_STREET), "\xCB\xE5\xED\xE8\xED\xE0") << f.name;
      EXPECT_EQ(FieldText(d, IDC_HOUSE), "12/3") << f.name;
      // A Null value reaches the dialog as an empty member and opens empty.
      EXPECT_EQ(FieldText(d, IDC_ROOM), "") << f.name;
      if (f.templateId == IDD_FAVORITE_EDIT) {
        EXPECT_EQ(FieldText(d, IDC_NOTES), "");
      }
      EXPECT_EQ(::GetDlgCtrlID(::GetFocus()), IDC_PHONE) << f.name;
      PressDialogButton(d, IDCANCEL);
    });
    EXPECT_EQ(dlg->DoModal(), IDCANCEL);
    EXPECT_TRUE(ran);
  }
}

// Every way out but OK ends with IDCANCEL and leaves the members as the caller set them.
TEST_F(RecordEditDlgTest, CancelEscapeAndTheCloseBoxHandNothingBack) {
  struct Way {
    const char* name;
    std::function<void(CDialog&)> leave;
  } ways[] = {
      {"Cancel", [](CDialog& d) { PressDialogButton(d, IDCANCEL); }},
      {"Escape", [](CDialog& d) { PressKey(d, VK_ESCAPE); }},
      {"close box", [](CDialog& d) { CloseDialog(d); }},
  };
  for (const Flavour& f : Flavours()) {
    for (const Way& way : ways) {
      auto dlg = f.make();
      Fill(*dlg);
      ScriptChecked(f.templateId, [&](CDialog& d) {
        for (int id : f.fields) SetDialogField(d, id, "changed");
        way.leave(d);
      });
      EXPECT_EQ(dlg->DoModal(), IDCANCEL) << f.name << ", " << way.name;
      EXPECT_EQ(dlg->m_texts[directory::kFieldPhone], "  223-322 ") << f.name << ", " << way.name;
      EXPECT_EQ(dlg->m_texts[directory::kFieldRoom], "") << f.name << ", " << way.name;
    }
  }
}

// OK, and Enter in any single-line field, hand back every field exactly as it stands.
TEST_F(RecordEditDlgTest, OkAndEnterHandBackWhatWasTypedUnchanged) {
  for (const Flavour& f : Flavours()) {
    for (int enterIn : {0, IDC_PHONE, IDC_NAME, IDC_ROOM}) {
      auto dlg = f.make();
      Fill(*dlg);
      ScriptChecked(f.templateId, [&](CDialog& d) {
        SetDialogField(d, IDC_NAME, " \xEF\xE5\xF2\xF0\xEE\xE2  ");  // " петров  "
        SetDialogField(d, IDC_ROOM, "7a");
        if (enterIn == 0) {
          PressDialogButton(d, IDOK);
        } else {
          ::SetFocus(d.GetDlgItem(enterIn)->m_hWnd);
          PressKey(d, VK_RETURN);
        }
      });
      ASSERT_EQ(dlg->DoModal(), IDOK) << f.name << ", Enter in " << enterIn;
      EXPECT_EQ(dlg->m_texts[directory::kFieldPhone], "  223-322 ");
      EXPECT_EQ(dlg->m_texts[directory::kFieldName], " \xEF\xE5\xF2\xF0\xEE\xE2  ");
      EXPECT_EQ(dlg->m_texts[directory::kFieldStreet], "\xCB\xE5\xED\xE8\xED\xE0");
      EXPECT_EQ(dlg->m_texts[directory::kFieldHouse], "12/3");
      EXPECT_EQ(dlg->m_texts[directory::kFieldRoom], "7a");
    }
  }
}

TEST_F(RecordEditDlgTest, EnterInTheNotesStartsANewLine) {
  CFavoriteEditDlg dlg;
  dlg.m_texts[directory::kFieldInfo] = "first";
  ScriptChecked(IDD_FAVORITE_EDIT, [&](CDialog& d) {
    HWND notes = d.GetDlgItem(IDC_NOTES)->m_hWnd;
    ::SetFocus(notes);
    ::SendMessageA(notes, EM_SETSEL, 5, 5);
    PressKey(d, VK_RETURN);
    ASSERT_TRUE(::IsWindow(d.m_hWnd)) << "Enter in the notes closed the dialog";
    ::SendMessageA(notes, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>("second"));
    EXPECT_EQ(FieldText(d, IDC_NOTES), "first\r\nsecond");
    PressDialogButton(d, IDOK);
  });
  ASSERT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(dlg.m_texts[directory::kFieldInfo], "first\r\nsecond");
}

TEST_F(RecordEditDlgTest, NotesTakeAtMost254Characters) {
  const std::string at254(254, 'n'), at255(255, 'n');
  CMessageBoxRecorder boxes;
  CFavoriteEditDlg dlg;
  ScriptChecked(IDD_FAVORITE_EDIT, [&](CDialog& d) {
    HWND notes = d.GetDlgItem(IDC_NOTES)->m_hWnd;
    EXPECT_EQ(::SendMessageA(notes, EM_GETLIMITTEXT, 0, 0), 254);
    // Typing and pasting stop at the limit.
    std::string typed(300, 't');
    ::SendMessageA(notes, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(typed.c_str()));
    EXPECT_EQ(FieldText(d, IDC_NOTES), std::string(254, 't'));
    // A longer text that got in all the same is refused on OK, and the dialog stays.
    SetDialogField(d, IDC_NOTES, at255);
    PressDialogButton(d, IDOK);
    ASSERT_TRUE(::IsWindow(d.m_hWnd));
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text,
              "\xC2\xE2\xE5\xE4\xE8\xF2\xE5 \xED\xE5 \xE1\xEE\xEB\xE5\xE5 254 "
              "\xF1\xE8\xEC\xE2\xEE\xEB\xEE\xE2.");  // Введите не более 254 символов.
    EXPECT_EQ(boxes.Boxes()[0].type, static_cast<UINT>(MB_OK | MB_ICONEXCLAMATION));
    EXPECT_EQ(boxes.Boxes()[0].owner, d.m_hWnd);
    EXPECT_EQ(::GetFocus(), notes);
    SetDialogField(d, IDC_NOTES, at254);
    PressDialogButton(d, IDOK);
  });
  ASSERT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(dlg.m_texts[directory::kFieldInfo], at254);
  EXPECT_EQ(boxes.Boxes().size(), 1u);
}

TEST_F(RecordEditDlgTest, LabelsCanBeNeitherFocusedNorChanged) {
  for (const Flavour& f : Flavours()) {
    auto dlg = f.make();
    ScriptChecked(f.templateId, [&](CDialog& d) {
      for (const auto& label : f.labels) {
        HWND h = d.GetDlgItem(label.first)->m_hWnd;
        EXPECT_EQ(FieldText(d, label.first), label.second) << f.name << " " << label.first;
        EXPECT_FALSE(::IsWindowEnabled(h)) << label.first;
        EXPECT_TRUE(::GetWindowLongA(h, GWL_STYLE) & ES_READONLY) << label.first;
        ::SendMessageA(h, WM_CHAR, 'x', 1);
        ::SendMessageA(h, WM_PASTE, 0, 0);
        EXPECT_EQ(FieldText(d, label.first), label.second) << label.first;
      }
      // Tab walks the fields and the two buttons, never a label, and comes back round.
      std::vector<int> visited;
      for (size_t i = 0; i < f.fields.size() + 2; ++i) {
        visited.push_back(::GetDlgCtrlID(::GetFocus()));
        PressKey(d, VK_TAB);
      }
      std::vector<int> expected = f.fields;
      expected.push_back(IDOK);
      expected.push_back(IDCANCEL);
      EXPECT_EQ(visited, expected) << f.name;
      EXPECT_EQ(::GetDlgCtrlID(::GetFocus()), IDC_PHONE) << f.name;
      PressDialogButton(d, IDCANCEL);
    });
    dlg->DoModal();
  }
}

// Every edit answers the colour query light on dark and the dialog hands out its own dark brush,
// for the dialog itself too; the buttons are the flat owner-drawn ones.
TEST_F(RecordEditDlgTest, WearsTheDarkTheme) {
  for (const Flavour& f : Flavours()) {
    auto dlg = f.make();
    ScriptChecked(f.templateId, [&](CDialog& d) {
      std::vector<int> edits = f.fields;
      for (const auto& label : f.labels) edits.push_back(label.first);
      for (int id : edits) {
        HWND h = d.GetDlgItem(id)->m_hWnd;
        CWnd* object = CWnd::FromHandlePermanent(h);
        ASSERT_TRUE(object && object->IsKindOf(RUNTIME_CLASS(CEditEx))) << f.name << " " << id;
        ExpectDarkAnswer(d.m_hWnd, ::IsWindowEnabled(h) ? WM_CTLCOLOREDIT : WM_CTLCOLORSTATIC, h);
      }
      EXPECT_EQ(AskColour(d.m_hWnd, WM_CTLCOLORDLG, d.m_hWnd).brushColour, THEME_BACK);
      for (int id : {IDOK, IDCANCEL}) {
        HWND h = d.GetDlgItem(id)->m_hWnd;
        CWnd* object = CWnd::FromHandlePermanent(h);
        ASSERT_TRUE(object && object->IsKindOf(RUNTIME_CLASS(CHoverButton))) << id;
        auto* button = static_cast<CHoverButton*>(object);
        EXPECT_EQ(::GetWindowLongA(h, GWL_STYLE) & 0x1F, BS_OWNERDRAW) << id;
        EXPECT_EQ(button->GetStateColor(CHoverButton::FaceNormal), THEME_BACK);
        EXPECT_EQ(button->GetStateColor(CHoverButton::TextNormal), THEME_TEXT);
      }
      EXPECT_TRUE(static_cast<CHoverButton*>(CWnd::FromHandlePermanent(d.GetDlgItem(IDOK)->m_hWnd))
                      ->IsDefault());

      // On the screen: the background is dark and the labels are written in the light text.
      Pixels pixels = CaptureClient(d.m_hWnd);
      EXPECT_EQ(pixels.At(2, 2), THEME_BACK) << f.name;
      EXPECT_EQ(pixels.At(pixels.width - 3, pixels.height - 3), THEME_BACK) << f.name;
      EXPECT_GT(pixels.Count(THEME_TEXT), 20u) << f.name;
      // The labels are disabled edits, which the system would write in its grey.
      for (const auto& label : f.labels) {
        Pixels text = CaptureClient(d.GetDlgItem(label.first)->m_hWnd);
        EXPECT_GT(text.Count(THEME_TEXT), 5u) << f.name << " label " << label.first;
        EXPECT_EQ(text.Count(::GetSysColor(COLOR_GRAYTEXT)), 0u) << label.first;
      }
      SaveScreenshot(d.m_hWnd, std::string("edit_") + f.name);
      PressDialogButton(d, IDCANCEL);
    });
    dlg->DoModal();
  }
}

}  // namespace
