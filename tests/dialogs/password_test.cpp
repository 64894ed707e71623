// The administrator password: the system's PBKDF2 against the deployment tool's, the record
// beside the program, the prompt, and the four whole-table buttons of the settings dialog that
// it guards (sent to a stand-in main window that records what it gets).
#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <windows.h>

#include "gtest/gtest.h"

#include "controls/editex.h"
#include "controls/hoverbutton.h"
#include "controls/theme.h"
#include "dialog_test_util.h"
#include "fixtures/admin_fixture.h"
#include "framework/dialog_script.h"
#include "framework/msgbox.h"
#include "res/resource.h"
#include "sha256.h"
#include "ui/dialogs/admin_password.h"
#include "admin_secret/admin_secret.h"
#include "ui/dialogs/password_dlg.h"
#include "ui/dialogs/settings_dlg.h"

namespace {

// Reads the record from the folder of the running executable, so fixture.admin has to lie there
// before these tests start.
std::string FixtureRecord() { return ReadWholeFile(ExeFolder() + "fixture.admin"); }

// The fixture password with one change, and other near misses.
struct NearMiss {
  const char* name;
  std::string text;
};
// TheDeployedRecordOpensForItsPasswordOnly takes entry 0 by index, so the other-case variant has
// to stay first.
std::vector<NearMiss> NearMisses() {
  const std::string right = kFixturePassword;
  std::string otherCase = right;
  // In Windows-1251 the two cases of this letter lie 0x20 apart, C6 against E6, so the text
  // differs from the right one in a single bit.
  otherCase[0] = '\xE6';  // ж for Ж
  return {
      {"one letter in the other case", otherCase},
      {"a leading blank", " " + right},
      {"a trailing blank", right + " "},
      {"one character less", right.substr(0, right.size() - 1)},
      {"the same text in UTF-8", kFixturePasswordUtf8},
      {"empty", ""},
  };
}

// Agreement of the two implementations shows only that they match; the fixed vector at the end
// ties DeriveAdminKey to a value from outside.
TEST(AdminPasswordCng, DerivesWhatTheToolsPbkdf2Derives) {
  AdminSecret rfc;
  rfc.iterations = 1000;
  rfc.salt.assign({'s', 'a', 'l', 't', 's', 'a', 'l', 't'});
  std::array<uint8_t, kAdminSecretKeySize> key{};
  // A password longer than the hash's block, bytes of the upper half, a lone byte.
  const std::string passwords[] = {"password", std::string(100, '\xFF'),
                                   "\xC6\xE8\xE3 \xA8\xB8\x98\x80", "x", kFixturePassword};
  // HMAC-SHA-256 hashes a key longer than 64 bytes before using it, so the 100-byte password takes
  // a path that "x" does not.
  for (const std::string& password : passwords) {
    ASSERT_TRUE(DeriveAdminKey(password, rfc, &key)) << "CNG refused";
    std::vector<uint8_t> expected = Pbkdf2HmacSha256(
        password.data(), password.size(), rfc.salt.data(), rfc.salt.size(), rfc.iterations, 32);
    EXPECT_EQ(ToHex(key.data(), key.size()), ToHex(expected.data(), expected.size())) << password;
  }
  // A published vector (RFC 7914): "passwd", "salt", one iteration, the first 32 bytes.
  rfc.iterations = 1;
  rfc.salt.assign({'s', 'a', 'l', 't'});
  ASSERT_TRUE(DeriveAdminKey("passwd", rfc, &key));
  // PBKDF2 computes its output in independent blocks of the hash's size, 32 bytes here, so the
  // first half of the 64-byte vector is exactly what a 32-byte request gives.
  EXPECT_EQ(ToHex(key.data(), key.size()),
            "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc");
}

// The record the host tool wrote, checked here by the system's PBKDF2.
TEST(AdminPasswordCng, AcceptsTheToolsRecordForExactlyItsPassword) {
  AdminSecret secret;
  ASSERT_TRUE(ParseAdminSecret(FixtureRecord(), &secret));
  EXPECT_TRUE(MatchesAdminSecret(kFixturePassword, secret));
  for (const NearMiss& miss : NearMisses()) {
    EXPECT_FALSE(MatchesAdminSecret(miss.text, secret)) << miss.name;
  }
}

TEST(AdminPasswordFile, HoldsNoClearText) {
  const std::string record = FixtureRecord();
  ASSERT_FALSE(record.empty());
  const std::string password = kFixturePassword, utf8 = kFixturePasswordUtf8;
  // Slides a three-byte window over the password: ten bytes would give i from 0 to 7. Adding to i,
  // not subtracting from size(), keeps the unsigned arithmetic from wrapping when the text is
  // shorter than three.
  for (size_t i = 0; i + 3 <= password.size(); ++i) {
    EXPECT_EQ(record.find(password.substr(i, 3)), std::string::npos) << i;
  }
  EXPECT_EQ(record.find(utf8.substr(0, 6)), std::string::npos);
  EXPECT_EQ(record.rfind("pbkdf2-sha256$200000$", 0), 0u);
  // The argument is a set of allowed characters, not a sequence. One capital letter, blank or byte
  // above 0x7F anywhere in the record fails it.
  EXPECT_EQ(record.find_first_not_of("pbkdf2-sha256$0123456789abcdef\n"), std::string::npos);
}

TEST(AdminPasswordFile, LivesBesideTheProgramAndRefusesAllWhenMissingOrDamaged) {
  EXPECT_EQ(AdminSecretPath(), ExeFolder() + "tarvik.admin");
  // An intact record is accepted first, so the refusals further down can be put down to what each
  // setting does to the file.
  const std::string good = MakeAdminRecord("open", kAdminSecretMinIterations);
  WriteAdminFile(good);
  EXPECT_TRUE(IsAdminPassword("open"));
  EXPECT_FALSE(IsAdminPassword("Open"));

  struct Setting {
    const char* name;
    std::function<void()> make;
  } settings[] = {
      {"no file", [] { RemoveAdminFile(); }},
      {"an empty file", [] { WriteAdminFile(""); }},
      {"the password in the clear", [] { WriteAdminFile("open\n"); }},
      {"a cut record", [&] { WriteAdminFile(good.substr(0, good.size() - 5)); }},
      {"a damaged key",
       [&] {
         std::string bad = good;
         // The test for '0' makes sure that the character really changes: '0' becomes '1' and
         // anything else, '7' for example, becomes '0'. The length stays the same, unlike in the
         // cut record.
         bad[bad.size() - 2] = bad[bad.size() - 2] == '0' ? '1' : '0';
         WriteAdminFile(bad);
       }},
      {"a record and more", [&] { WriteAdminFile(good + std::string(2000, ' ')); }},
      {"fewer iterations than the tool writes",
       [] { WriteAdminFile(MakeAdminRecord("open", kAdminSecretMinIterations - 1)); }},
      {"a folder of that name",
       [] {
         // CreateDirectory fails while a file of that name exists, so the file has to go first.
         RemoveAdminFile();
         ::CreateDirectoryA(AdminFilePath().c_str(), nullptr);
       }},
  };
  for (const Setting& setting : settings) {
    setting.make();
    // "open" is the password the records were made from, so here it is the state of the file that
    // must refuse it. The empty text would match the empty file if contents were simply compared.
    for (const char* text : {"open", "", "\n", "pbkdf2-sha256"}) {
      EXPECT_FALSE(IsAdminPassword(text)) << setting.name << ", typed " << text;
    }
    ::RemoveDirectoryA(AdminFilePath().c_str());
  }
  RemoveAdminFile();
}

TEST(AdminPasswordFile, WipesTheTextItWasGiven) {
  // In the common Windows standard libraries a std::string keeps up to 15 characters inside the
  // object and moves to the heap from 16 on, so the lengths cover both kinds of storage.
  for (size_t length : {5, 15, 16, 300}) {
    std::string text(length, 'p');
    // Pointer and capacity are noted before the wipe, since the loop inspects the old bytes. That
    // relies on the string keeping its buffer, which the comparison of data() with storage checks.
    const char* storage = text.data();
    size_t capacity = text.capacity();
    WipeSecretText(text);
    EXPECT_TRUE(text.empty());
    EXPECT_EQ(text.data(), storage);
    // Runs to the capacity, not the length: a 5-character text with room for 15 has 15 bytes
    // checked, so leftovers behind the end count too.
    for (size_t i = 0; i < capacity; ++i) ASSERT_EQ(storage[i], '\0') << length << " at " << i;
  }
}

// The prompt alone.
using PasswordDlgTest = DialogTest;

TEST_F(PasswordDlgTest, MasksWhatIsTypedAndOpensWithTheCaretInTheField) {
  CPasswordDlg dlg;
  // The script is handed over before DoModal, which returns only once the dialog has ended; the
  // body therefore runs inside that call and has to close the dialog itself.
  ScriptChecked(IDD_PASSWORD, [](CDialog& d) {
    HWND edit = d.GetDlgItem(IDC_PASSWORD)->m_hWnd;
    EXPECT_TRUE(::GetWindowLongA(edit, GWL_STYLE) & ES_PASSWORD);
    EXPECT_NE(::SendMessageA(edit, EM_GETPASSWORDCHAR, 0, 0), 0);
    EXPECT_EQ(::GetFocus(), edit);
    // OK stays the default button: Enter in the field presses it.
    EXPECT_EQ(LOWORD(d.SendMessage(DM_GETDEFID)), IDOK);
    CWnd* object = CWnd::FromHandlePermanent(edit);
    ASSERT_TRUE(object && object->IsKindOf(RUNTIME_CLASS(CEditEx)));
    EXPECT_EQ(static_cast<CEditEx*>(object)->GetBackColor(), THEME_BACK);
    EXPECT_EQ(static_cast<CEditEx*>(object)->GetForeColor(), THEME_TEXT);
    for (int id : {IDOK, IDCANCEL}) {
      CWnd* button = CWnd::FromHandlePermanent(d.GetDlgItem(id)->m_hWnd);
      ASSERT_TRUE(button && button->IsKindOf(RUNTIME_CLASS(CHoverButton))) << id;
    }
    ExpectDarkAnswer(d.m_hWnd, WM_CTLCOLOREDIT, edit);
    EXPECT_EQ(AskColour(d.m_hWnd, WM_CTLCOLORDLG, d.m_hWnd).brushColour, THEME_BACK);
    SetDialogField(d, IDC_PASSWORD, "secret");
    Pixels pixels = CaptureClient(d.m_hWnd);
    EXPECT_EQ(pixels.At(2, 2), THEME_BACK);
    EXPECT_GT(pixels.Count(THEME_TEXT), 20u);
    SaveScreenshot(d.m_hWnd, "password");
    PressDialogButton(d, IDCANCEL);
  });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  // "secret" was in the field when Cancel was pressed, so an empty member shows that the text was
  // not copied out.
  EXPECT_EQ(dlg.m_strPassword, "");
}

TEST_F(PasswordDlgTest, HandsOverTheTextExactlyOnlyOnOk) {
  struct Way {
    const char* name;
    std::function<void(CDialog&)> end;
    INT_PTR result;
    std::string password;
  } ways[] = {
      {"OK", [](CDialog& d) { PressDialogButton(d, IDOK); }, IDOK, "  Pi vo\t "},
      {"Enter in the field",
       [](CDialog& d) {
         ::SetFocus(d.GetDlgItem(IDC_PASSWORD)->m_hWnd);
         PressKey(d, VK_RETURN);
       },
       IDOK, "  Pi vo\t "},
      {"Cancel", [](CDialog& d) { PressDialogButton(d, IDCANCEL); }, IDCANCEL, ""},
      {"Escape", [](CDialog& d) { PressKey(d, VK_ESCAPE); }, IDCANCEL, ""},
      {"close box", [](CDialog& d) { CloseDialog(d); }, IDCANCEL, ""},
  };
  for (const Way& way : ways) {
    CPasswordDlg dlg;
    ScriptChecked(IDD_PASSWORD, [&](CDialog& d) {
      SetDialogField(d, IDC_PASSWORD, "  Pi vo\t ");
      way.end(d);
    });
    EXPECT_EQ(dlg.DoModal(), way.result) << way.name;
    EXPECT_EQ(dlg.m_strPassword, way.password) << way.name;
  }
  CPasswordDlg atOnce;
  ScriptChecked(IDD_PASSWORD, [](CDialog& d) { PressKey(d, VK_RETURN); });
  // The prompt itself accepts an empty text with IDOK; refusing it is left to the settings dialog,
  // as the "empty text" case further down shows.
  EXPECT_EQ(atOnce.DoModal(), IDOK);
  EXPECT_EQ(atOnce.m_strPassword, "");
  // Keys typed as soon as the prompt shows land in the field.
  CPasswordDlg typed;
  ScriptChecked(IDD_PASSWORD, [](CDialog& d) {
    for (char c : std::string("Pivo 9")) {
      ::SendMessageA(::GetFocus(), WM_CHAR, static_cast<WPARAM>(static_cast<unsigned char>(c)), 1);
    }
    PressKey(d, VK_RETURN);
  });
  EXPECT_EQ(typed.DoModal(), IDOK);
  EXPECT_EQ(typed.m_strPassword, "Pivo 9");
}

// The four buttons of the settings dialog.
struct Button {
  int id;
  UINT message;
};
// Written as plain numbers, these fail the tests if the program's message values move. WM_USER +
// 104 is repeated in TheDeployedRecordOpensForItsPasswordOnly.
const Button kButtons[] = {{IDC_DECRYPT_PHONES, WM_USER + 101},
                           {IDC_ENCRYPT_PHONES, WM_USER + 102},
                           {IDC_DECRYPT_FAVORITES, WM_USER + 103},
                           {IDC_ENCRYPT_FAVORITES, WM_USER + 104}};

// Works on the settings dialog with a quick record: SetUp writes one for kRight at the minimum
// iteration count, and tests that need another state overwrite or remove the file. A test queues
// its reply with Answer or ScriptChecked before the click, because the click runs the prompt to
// its end.
class WholeTableButtonsTest : public DialogTest {
 protected:
  void SetUp() override {
    ClearSettings();
    WriteAdminFile(MakeAdminRecord(kRight, kAdminSecretMinIterations));
  }
  void TearDown() override {
    DialogTest::TearDown();
    RemoveAdminFile();
  }
  // Runs the settings dialog with the script.
  void Run(DialogScript script) { RunScripted<CSettingsDlg>(IDD_SETTINGS, std::move(script)); }
  // Answers the next prompt: types `text` and presses OK, after checking that it opened empty
  // and is owned by the settings dialog.
  void Answer(const std::string& text, HWND settings) {
    // The text and the window handle are captured by value: the script runs only when a prompt
    // opens, after Answer has returned and the string behind the reference may be gone.
    ScriptChecked(IDD_PASSWORD, [this, text, settings](CDialog& d) {
      ++m_prompts;
      EXPECT_EQ(::GetWindow(d.m_hWnd, GW_OWNER), settings);
      std::string shown;
      d.GetDlgItemText(IDC_PASSWORD, shown);
      EXPECT_EQ(shown, "") << "a prompt opened with text in it";
      SetDialogField(d, IDC_PASSWORD, text);
      PressDialogButton(d, IDOK);
    });
  }

  // The one box a refusal shows, owned by the settings dialog.
  void ExpectOneBox(const std::string& text, const std::string& caption, UINT icon,
                    HWND settings, const char* what) {
    // Asserted because the lines below read element 0. A fatal failure leaves only this helper, so
    // the calling test goes on and must not take a box for granted.
    ASSERT_EQ(m_boxes.Boxes().size(), 1u) << what;
    EXPECT_EQ(m_boxes.Boxes()[0].text, text) << what;
    EXPECT_EQ(m_boxes.Boxes()[0].caption, caption) << what;
    EXPECT_EQ(m_boxes.Boxes()[0].type, MB_OK | icon) << what;
    EXPECT_EQ(m_boxes.Boxes()[0].owner, settings) << what;
  }

  // Several tests spell out variants of this text, such as "baltika No.9", "Baltika No.9\n" and
  // the search for "Baltika"; they have to change together with it.
  static constexpr const char* kRight = "Baltika No.9";
  CMessageBoxRecorder m_boxes;
  int m_prompts = 0;
};

TEST_F(WholeTableButtonsTest, TheRightPasswordSendsEachButtonsMessageAtOnce) {
  Run([&](CDialog& d) {
    for (const Button& button : kButtons) {
      m_owner.m_received.clear();
      Answer(kRight, d.m_hWnd);
      PressDialogButton(d, button.id);
      // Sent, not posted: handled before the click returns, with the settings still open.
      ASSERT_EQ(m_owner.m_received.size(), 1u) << button.id;
      EXPECT_EQ(m_owner.m_received[0].message, button.message);
      EXPECT_EQ(m_owner.m_received[0].wParam, 0u);
      EXPECT_EQ(m_owner.m_received[0].lParam, 0);
      EXPECT_EQ(m_owner.m_received[0].openDialog, d.m_hWnd);
      EXPECT_TRUE(::IsWindowVisible(d.m_hWnd));
    }
    CloseDialog(d);
  });
  EXPECT_EQ(m_prompts, 4) << "four buttons, four prompts";
  EXPECT_TRUE(m_boxes.Boxes().empty());
}

TEST_F(WholeTableButtonsTest, EveryOtherAnswerSendsNothingSaysWhyAndAsksAgainNextTime) {
  const std::string right = kRight;
  struct Refusal {
    const char* name;
    std::function<void(CDialog&)> answer;
    // Stays true where an entry leaves it out. The three entries with false type the right
    // password and then leave, so it is the way out that counts, not the text.
    bool wrong = true;  // else a way out, which shows nothing
  } refusals[] = {
      {"other case",
       [&](CDialog& d) {
         SetDialogField(d, IDC_PASSWORD, "baltika No.9");
         PressDialogButton(d, IDOK);
       }},
      {"leading blank",
       [&](CDialog& d) {
         SetDialogField(d, IDC_PASSWORD, " " + right);
         PressDialogButton(d, IDOK);
       }},
      {"trailing blank",
       [&](CDialog& d) {
         SetDialogField(d, IDC_PASSWORD, right + " ");
         PressDialogButton(d, IDOK);
       }},
      {"empty text", [&](CDialog& d) { PressDialogButton(d, IDOK); }},
      {"Enter at once",
       [&](CDialog& d) {
         EXPECT_EQ(::GetDlgCtrlID(::GetFocus()), IDC_PASSWORD);
         PressKey(d, VK_RETURN);
       }},
      {"Cancel",
       [&](CDialog& d) {
         SetDialogField(d, IDC_PASSWORD, right);
         PressDialogButton(d, IDCANCEL);
       },
       false},
      {"Escape",
       [&](CDialog& d) {
         SetDialogField(d, IDC_PASSWORD, right);
         ::SetFocus(d.GetDlgItem(IDC_PASSWORD)->m_hWnd);
         PressKey(d, VK_ESCAPE);
       },
       false},
      {"close box",
       [&](CDialog& d) {
         SetDialogField(d, IDC_PASSWORD, right);
         CloseDialog(d);
       },
       false},
  };
  for (const Refusal& refusal : refusals) {
    for (const Button& button : kButtons) {
      m_prompts = 0;
      Run([&](CDialog& d) {
        ScriptChecked(IDD_PASSWORD, [&](CDialog& prompt) {
          ++m_prompts;
          refusal.answer(prompt);
        });
        m_boxes.Clear();
        PressDialogButton(d, button.id);
        EXPECT_TRUE(m_owner.m_received.empty()) << refusal.name << ", button " << button.id;
        ASSERT_TRUE(::IsWindowVisible(d.m_hWnd)) << refusal.name;
        if (refusal.wrong) {
          // Under the prompt's own caption, and no word of what was asked.
          ExpectOneBox(Cp1251("Неверный ответ."), Cp1251("Какое пиво Вам больше нравится?"),
                       MB_ICONEXCLAMATION, d.m_hWnd, refusal.name);
        } else {
          EXPECT_TRUE(m_boxes.Boxes().empty()) << refusal.name;
        }
        m_boxes.Clear();
        // The next click asks again, in a new and empty prompt, and the right answer opens.
        Answer(kRight, d.m_hWnd);
        PressDialogButton(d, button.id);
        ASSERT_EQ(m_owner.m_received.size(), 1u) << refusal.name;
        EXPECT_EQ(m_owner.m_received[0].message, button.message);
        // The check for an empty list at the top of the next round relies on this, as nothing else
        // clears the messages there.
        m_owner.m_received.clear();
        EXPECT_TRUE(m_boxes.Boxes().empty()) << "the right password: " << refusal.name;
        CloseDialog(d);
      });
      EXPECT_EQ(m_prompts, 2) << refusal.name;
    }
  }
}

// Without a usable record no text could be accepted: no prompt opens, and a box says only that
// the command is not available. It names no file and no tool, and shows nothing of the record.
TEST_F(WholeTableButtonsTest, WithoutAUsableRecordNoPromptOpensAndTheCommandIsNotAvailable) {
  const std::string good = MakeAdminRecord(kRight, kAdminSecretMinIterations);
  struct Setting {
    const char* name;
    std::function<void()> make;
  } const settings[] = {
      {"no file", [] { RemoveAdminFile(); }},
      {"an empty file", [] { WriteAdminFile(""); }},
      {"the password in the clear", [] { WriteAdminFile("Baltika No.9\n"); }},
      {"a cut record", [&] { WriteAdminFile(good.substr(0, 40)); }},
      {"fewer iterations than the tool writes",
       [&] { WriteAdminFile(MakeAdminRecord(kRight, kAdminSecretMinIterations - 1)); }},
      {"a folder of that name",
       [] {
         RemoveAdminFile();
         ::CreateDirectoryA(AdminFilePath().c_str(), nullptr);
       }},
  };
  int prompts = 0;
  // A prompt that opened here would have no script. The handler counts it and ends it with
  // IDCANCEL, so that the test fails on the count instead of waiting for input.
  DialogScript previous = SetUnscriptedDialogHandler([&](CDialog& d) {
    ++prompts;
    d.EndDialog(IDCANCEL);
  });
  for (const Setting& setting : settings) {
    setting.make();
    Run([&](CDialog& d) {
      for (const Button& button : kButtons) {
        m_boxes.Clear();
        PressDialogButton(d, button.id);
        ExpectOneBox(Cp1251("Команда недоступна."), Cp1251("Информация"), MB_ICONINFORMATION, d.m_hWnd,
                     setting.name);
        // ExpectOneBox may have failed and returned without a box, so the list is checked again
        // before element 0 is read.
        const std::string shown = m_boxes.Boxes().empty() ? "" : m_boxes.Boxes()[0].text;
        for (const char* secret : {"Baltika", "pbkdf2", "tarvik", ".admin", "\\"}) {
          EXPECT_EQ(shown.find(secret), std::string::npos) << setting.name << ": " << secret;
        }
      }
      CloseDialog(d);
    });
    ::RemoveDirectoryA(AdminFilePath().c_str());
  }
  // The handler refers to the local counter, so it has to be taken out before the function ends.
  SetUnscriptedDialogHandler(previous);
  EXPECT_EQ(prompts, 0) << "a prompt opened with no record to check against";
  // The list is not cleared between rounds, so this covers all 24 clicks: six settings by four
  // buttons.
  EXPECT_TRUE(m_owner.m_received.empty());
}

// The check holds up the window's thread for as long as the record's iterations make it: the
// busy cursor shows meanwhile, and the arrow comes back.
TEST_F(WholeTableButtonsTest, TheCheckShowsTheBusyCursor) {
  // Replaces the quick record from SetUp: at 200000 iterations the check lasts long enough for
  // samples taken about 2 ms apart.
  WriteAdminFile(FixtureRecord());
  HCURSOR wait = ::LoadCursorA(nullptr, IDC_WAIT);
  std::atomic<bool> sampling{true};
  std::atomic<bool> sawWait{false};
  Run([&](CDialog& d) {
    ::SetCursor(::LoadCursorA(nullptr, IDC_ARROW));
    // The window's thread is busy in the check, so a second thread has to look. GetCursorInfo
    // reports the cursor on the screen whichever thread set it, which GetCursor does not promise.
    std::thread sampler([&] {
      while (sampling) {
        CURSORINFO info = {};
        info.cbSize = sizeof info;
        if (::GetCursorInfo(&info) && info.hCursor == wait) sawWait = true;
        ::Sleep(2);
      }
    });
    Answer(kFixturePassword, d.m_hWnd);
    PressDialogButton(d, IDC_DECRYPT_PHONES);
    sampling = false;
    // The sampler uses local variables by reference, and destroying a std::thread that is still
    // joinable ends the process, so it is stopped and joined before the lambda returns.
    sampler.join();
    EXPECT_NE(::GetCursor(), wait) << "the busy cursor stayed";
    CloseDialog(d);
  });
  EXPECT_TRUE(sawWait);
  EXPECT_EQ(m_owner.m_received.size(), 1u);
}

// The record as deployed: written by the host tool, 200000 iterations.
TEST_F(WholeTableButtonsTest, TheDeployedRecordOpensForItsPasswordOnly) {
  WriteAdminFile(FixtureRecord());
  Run([&](CDialog& d) {
    Answer(NearMisses()[0].text, d.m_hWnd);
    PressDialogButton(d, IDC_ENCRYPT_FAVORITES);
    EXPECT_TRUE(m_owner.m_received.empty());
    Answer(kFixturePassword, d.m_hWnd);
    PressDialogButton(d, IDC_ENCRYPT_FAVORITES);
    ASSERT_EQ(m_owner.m_received.size(), 1u);
    EXPECT_EQ(m_owner.m_received[0].message, static_cast<UINT>(WM_USER + 104));
    CloseDialog(d);
  });
}

}  // namespace
