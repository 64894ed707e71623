// The labels of the program's own dialog templates hold their whole texts in the dialogs' font
// (MS Sans Serif, which the Wine prefix must provide: a wider stand-in cuts "Квартира").
#include <string>
#include <vector>

#include <windows.h>

#include <gtest/gtest.h>

#include "controls/labeleditex.h"
#include "controls_test_util.h"
#include "resource.h"
#include "tests/engine/test_util.h"

using namespace ctltest;

namespace {

struct Label {
  UINT id;
  const char* text;  // UTF-8
};

struct TemplateCase {
  const char* name;
  UINT templateId;
  std::vector<Label> labels;
};

TEST(LabelFit, EveryLabelTextFitsItsFieldInTheDialogFont) {
  const std::vector<Label> record = {{IDC_LABEL_PHONE, "Телефон"},
                                     {IDC_LABEL_NAME, "Имя"},
                                     {IDC_LABEL_STREET, "Улица"},
                                     {IDC_LABEL_HOUSE, "Дом"},
                                     {IDC_LABEL_ROOM, "Квартира"}};
  std::vector<Label> main = record;
  main.push_back({IDC_LABEL_TOTAL, "Всего"});
  std::vector<Label> favourite = record;
  favourite.push_back({IDC_LABEL_NOTES, "Другое"});
  const TemplateCase cases[] = {{"main window", IDD_TARVIK_DIALOG, main},
                                {"city record", IDD_CITY_EDIT, record},
                                {"favourite record", IDD_FAVORITE_EDIT, favourite}};
  for (const TemplateCase& c : cases) {
    SCOPED_TRACE(c.name);
    CTestDialog dialog(c.templateId);
    ASSERT_TRUE(dialog.Open());
    // A null answer to WM_GETFONT means the window draws with the system font; measuring would
    // then say nothing about the template's font, so the test stops.
    HFONT font = reinterpret_cast<HFONT>(::SendMessageA(dialog, WM_GETFONT, 0, 0));
    ASSERT_NE(font, nullptr);
    HDC dc = ::GetDC(dialog);
    // A fresh device context holds the system font, so the widths below count only with the
    // dialog's font selected.
    HGDIOBJ old = ::SelectObject(dc, font);
    // GetTextFace names the face the font mapper really picked, so a substituted font shows here
    // even when the template asks for the right one.
    char face[LF_FACESIZE] = {};
    ::GetTextFaceA(dc, sizeof face, face);
    EXPECT_STREQ(face, "MS Sans Serif") << "the prefix lacks the dialogs' font";
    for (const Label& label : c.labels) {
      SCOPED_TRACE(label.text);
      CLabelEditEx edit;
      ASSERT_TRUE(edit.SubclassDlgItem(label.id, &dialog));
      const std::string text = tarvik::test::Cp1251(label.text);
      edit.SetWindowText(text.c_str());
      // EM_GETRECT gives the rectangle the text is laid out in, which borders and margins can make
      // narrower than the window. A text 50 pixels wide just passes in a rectangle from 2 to 52.
      RECT format{};
      edit.SendMessage(EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
      SIZE size{};
      ASSERT_TRUE(::GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size));
      EXPECT_LE(size.cx, format.right - format.left);
      // The window outlives this local object, so it is detached before the object goes out of
      // scope.
      edit.UnsubclassWindow();
    }
    ::SelectObject(dc, old);
    ::ReleaseDC(dialog, dc);
  }
}

}  // namespace
