// The default handler: an exception thrown by a handler ends that command with a message box
// (the program's own reporter first, then the framework's plain messages), never unwinds through
// the system, and the next message is handled as usual.
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/app.h"
#include "framework/dialog.h"
#include "framework/dialog_script.h"
#include "framework/exception.h"
#include "framework/msgbox.h"
#include "test_ids.h"
#include "test_window.h"

namespace {

// Private messages drive a window whose handlers throw, while a message box recorder collects what
// the user would have been shown. A further message, kCount, then checks that the window still
// answers. Some tests install a reporter that runs ahead of the framework's own texts; it is
// shared state, which the fixture clears after a test. The dialog tests repeat the check inside
// DoModal, during a command and during initialisation.
constexpr UINT kThrowStd = WM_APP + 1;
constexpr UINT kThrowInt = WM_APP + 2;
constexpr UINT kThrowEngine = WM_APP + 3;
constexpr UINT kCount = WM_APP + 4;
constexpr UINT kThrowUser = WM_APP + 5;
constexpr UINT kThrowMemory = WM_APP + 6;

// cp1251 "Ошибка: ", "Операция прервана.", "Непредвиденная ошибка. Операция прервана."
const std::string kErrorPrefix = "\xCE\xF8\xE8\xE1\xEA\xE0: ";
// Stays above the two texts below, which append it while they are being initialised; objects at
// this level are built in the order written.
const std::string kCommandEnded =
    "\xCE\xEF\xE5\xF0\xE0\xF6\xE8\xFF \xEF\xF0\xE5\xF0\xE2\xE0\xED\xE0.";
const std::string kUnknown =
    "\xCD\xE5\xEF\xF0\xE5\xE4\xE2\xE8\xE4\xE5\xED\xED\xE0\xFF \xEE\xF8\xE8\xE1\xEA\xE0. " +
    kCommandEnded;
// cp1251 "Недостаточно памяти. "
const std::string kOutOfMemory =
    "\xCD\xE5\xE4\xEE\xF1\xF2\xE0\xF2\xEE\xF7\xED\xEE \xEF\xE0\xEC\xFF\xF2\xE8. " + kCommandEnded;

// Not derived from std::exception, so a catch of that type misses it, and its text reaches the
// user just through a reporter that knows the type.
struct CEngineError {
  std::string text;
};

class CThrower : public CTestFrame {
 public:
  int m_count = 0;
  bool m_throwOnPaint = false;
  int m_paints = 0;

 protected:
  LRESULT OnThrowStd(WPARAM, LPARAM) { throw std::runtime_error("\xD2\xE0\xE1\xEB\xE8\xF6\xE0"); }
  LRESULT OnThrowInt(WPARAM, LPARAM) { throw 7; }
  LRESULT OnThrowEngine(WPARAM, LPARAM) { throw CEngineError{"engine text"}; }
  LRESULT OnThrowUser(WPARAM, LPARAM) { throw CUserException(); }
  // std::bad_alloc is itself a std::exception, so its separate text appears only if it is told
  // apart before the general case.
  LRESULT OnThrowMemory(WPARAM, LPARAM) { throw std::bad_alloc(); }
  LRESULT OnCount(WPARAM, LPARAM) { return ++m_count; }
  void OnPaint() {
    // Counted before the throw, so a paint that fails is counted too. The throw comes before the
    // base call, and while the update region stays non-empty the system keeps producing WM_PAINT.
    ++m_paints;
    if (m_throwOnPaint) throw std::runtime_error("paint");
    CTestFrame::OnPaint();
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CThrower, CTestFrame)
ON_MESSAGE(kThrowStd, OnThrowStd)
ON_MESSAGE(kThrowInt, OnThrowInt)
ON_MESSAGE(kThrowEngine, OnThrowEngine)
ON_MESSAGE(kThrowUser, OnThrowUser)
ON_MESSAGE(kThrowMemory, OnThrowMemory)
ON_MESSAGE(kCount, OnCount)
ON_WM_PAINT()
END_MESSAGE_MAP()

struct ReportCase {
  const char* name;
  UINT message;
  std::vector<std::string> texts;  // boxes shown, in order
};

class ExceptionTest : public ::testing::Test {
 protected:
  // The test bodies install lambdas, one of which captures a local vector by reference; it must
  // not be called once that body has ended.
  void TearDown() override { SetExceptionReporter(nullptr); }
  CThrower window;
};

TEST_F(ExceptionTest, EachKindEndsInItsBoxAndTheNextMessageIsHandled) {
  const ReportCase cases[] = {
      {"standard exception shows its text",
       kThrowStd,
       {kErrorPrefix + "\xD2\xE0\xE1\xEB\xE8\xF6\xE0\r\n" + kCommandEnded}},
      {"anything else gets a plain message", kThrowInt, {kUnknown}},
      {"a type nobody registered is unknown", kThrowEngine, {kUnknown}},
      {"out of memory", kThrowMemory, {kOutOfMemory}},
      {"already reported: nothing more", kThrowUser, {}},
  };
  for (const ReportCase& c : cases) {
    CMessageBoxRecorder boxes;
    EXPECT_EQ(window.SendMessage(c.message), 0) << c.name;
    std::vector<std::string> texts;
    for (const auto& box : boxes.Boxes()) {
      texts.push_back(box.text);
      EXPECT_EQ(box.caption, AfxGetAppName()) << c.name;
      EXPECT_EQ(box.type, static_cast<UINT>(MB_OK | MB_ICONERROR)) << c.name;
      EXPECT_EQ(box.owner, window.m_hWnd) << c.name;
    }
    EXPECT_EQ(texts, c.texts) << c.name;
    const int before = window.m_count;
    // OnCount returns the raised counter: 1 in the first case, 2 in the second.
    EXPECT_EQ(window.SendMessage(kCount), before + 1) << c.name;
  }
}

TEST_F(ExceptionTest, TheProgramsReporterComesFirst) {
  std::vector<std::string> reported;
  SetExceptionReporter([&reported](std::exception_ptr error, HWND) {
    try {
      // An exception_ptr hides its type; rethrowing it inside the reporter lets the catch clauses
      // look at it. True means reported, false hands the exception on.
      std::rethrow_exception(error);
    } catch (const CEngineError& e) {
      reported.push_back(e.text);
      return true;
    } catch (...) {
      return false;
    }
  });
  CMessageBoxRecorder boxes;
  window.SendMessage(kThrowEngine);
  EXPECT_EQ(reported, std::vector<std::string>{"engine text"});
  EXPECT_TRUE(boxes.Boxes().empty());
  // What the program's reporter leaves, the framework reports.
  window.SendMessage(kThrowInt);
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].text, kUnknown);
}

TEST_F(ExceptionTest, AFailingReporterStillLeavesABox) {
  // The return type is written out because a body that just throws would deduce void, not bool.
  SetExceptionReporter([](std::exception_ptr, HWND) -> bool { throw std::logic_error("broken"); });
  CMessageBoxRecorder boxes;
  window.SendMessage(kThrowInt);
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  // The box speaks of the thrown int, not of the "broken" error that the reporter threw on top of
  // it.
  EXPECT_EQ(boxes.Boxes()[0].text, kUnknown);
}

TEST_F(ExceptionTest, APaintThatThrowsIsNotRepeatedForever) {
  CMessageBoxRecorder boxes;
  window.m_throwOnPaint = true;
  window.ShowWindow(SW_SHOW);
  window.Invalidate();
  window.UpdateWindow();
  // Repeated paints would show up here, because the message loop hands out WM_PAINT as long as
  // part of the window needs painting.
  PumpMessages();
  EXPECT_EQ(window.m_paints, 1);
  EXPECT_EQ(boxes.Boxes().size(), 1u);
  RECT update;
  EXPECT_FALSE(::GetUpdateRect(window.m_hWnd, &update, FALSE));
}

class CFailingDialog : public CDialog {
 public:
  explicit CFailingDialog(bool failInit) : CDialog(IDD_EXCHANGE), m_failInit(failInit) {}
  // Runs of OnNote, raised before it throws: one for each EN_CHANGE.
  int m_clicks = 0;

 protected:
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    if (m_failInit) throw std::runtime_error("init");
    return TRUE;
  }
  void OnNote() {
    ++m_clicks;
    throw std::runtime_error("note");
  }
  bool m_failInit;
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CFailingDialog, CDialog)
ON_EN_CHANGE(IDC_NOTE, OnNote)
END_MESSAGE_MAP()

TEST_F(ExceptionTest, ACommandThatThrowsLeavesTheDialogRunning) {
  CMessageBoxRecorder boxes;
  ScriptDialog(IDD_EXCHANGE, [](CDialog& d) {
    SetDialogField(d, IDC_NOTE, "a");  // EN_CHANGE: the handler throws
    SetDialogField(d, IDC_NOTE, "b");  // and runs again for the next change
    PressOk()(d);
  });
  CFailingDialog dialog(false);
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(dialog.m_clicks, 2);
  ASSERT_EQ(boxes.Boxes().size(), 2u);
  EXPECT_EQ(boxes.Boxes()[0].text, kErrorPrefix + "note\r\n" + kCommandEnded);
}

TEST_F(ExceptionTest, AnInitialisationThatThrowsEndsTheDialog) {
  CMessageBoxRecorder boxes;
  CFailingDialog dialog(true);
  // No script presses a button here; the throw by itself must end the dialog, with -1 in place of
  // a button id.
  EXPECT_EQ(dialog.DoModal(), -1);
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].text, kErrorPrefix + "init\r\n" + kCommandEnded);
}

}  // namespace
