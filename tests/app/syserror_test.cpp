// ReportSystemError: the text of both forms, byte for byte, the sign of the code, the length.

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <windows.h>

#include "framework/msgbox.h"
#include "framework/syserror.h"

namespace {

CMessageBoxRecorder::Box Report(DWORD code, const char* info) {
  CMessageBoxRecorder boxes;
  ReportSystemError(code, info);
  EXPECT_EQ(boxes.Boxes().size(), 1u);
  return boxes.Boxes().empty() ? CMessageBoxRecorder::Box{} : boxes.Boxes()[0];
}

// The system's own description, asked for the way a person's tool would: a caller's buffer.
std::string SystemDescription(DWORD code) {
  char text[2048] = {};
  DWORD n = ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                             code, 0, text, sizeof text, nullptr);
  return std::string(text, n);
}

// A code no message table describes: customer bit set, facility and number unused.
constexpr DWORD kUndescribed = 0xE0FE1234;

TEST(ReportSystemError, DescribedCodeShowsTheFullForm) {
  std::string description = SystemDescription(ERROR_FILE_NOT_FOUND);
  ASSERT_FALSE(description.empty());
  CMessageBoxRecorder::Box box = Report(ERROR_FILE_NOT_FOUND, "OpenBase");
  EXPECT_EQ(box.text, "Error Description:\r\n" + description +
                          "\r\nError Code:    2\r\nInfo:               OpenBase");
  EXPECT_EQ(box.caption, "Tarvik");
  EXPECT_EQ(box.type, static_cast<UINT>(MB_ICONWARNING));
  EXPECT_EQ(box.owner, nullptr);
  // The description's own line break shows as an empty line before the code.
  EXPECT_NE(box.text.find("\r\n\r\nError Code:    2\r\n"), std::string::npos) << box.text;
}

TEST(ReportSystemError, UndescribedCodeShowsTheShortForm) {
  CMessageBoxRecorder::Box box = Report(kUndescribed, "OpenBase");
  EXPECT_EQ(box.text, "Error code : -520220108\r\nInfo:             OpenBase");
  EXPECT_EQ(box.caption, "Tarvik");
  EXPECT_EQ(box.type, static_cast<UINT>(MB_ICONWARNING));
  EXPECT_EQ(box.owner, nullptr);
}

TEST(ReportSystemError, CodesWithTheHighBitPrintNegative) {
  for (DWORD code : {DWORD{2147483648u}, DWORD{0xFFFFFFFFu}}) {
    std::string number = code == 2147483648u ? "-2147483648" : "-1";
    std::string description = SystemDescription(code);
    std::string expected = description.empty()
                               ? "Error code : " + number + "\r\nInfo:             x"
                               : "Error Description:\r\n" + description +
                                     "\r\nError Code:    " + number + "\r\nInfo:               x";
    EXPECT_EQ(Report(code, "x").text, expected);
  }
}

TEST(ReportSystemError, LongTextIsCutAtTheBuffer) {
  const std::string head = "Error code : -520220108\r\nInfo:             ";
  struct Case {
    size_t infoLength;
    size_t shown;
  };
  // The text holds 259 characters: an info that fits exactly is whole, longer ones are cut.
  for (Case c : {Case{259 - head.size(), 259}, Case{260 - head.size(), 259}, Case{2000, 259},
                 Case{10, head.size() + 10}}) {
    std::string info(c.infoLength, 'i');
    info.back() = 'z';
    std::string text = Report(kUndescribed, info.c_str()).text;
    EXPECT_EQ(text.size(), c.shown) << c.infoLength;
    EXPECT_EQ(text, (head + info).substr(0, 259)) << c.infoLength;
  }
  // The full form is cut the same way.
  std::string text = Report(ERROR_FILE_NOT_FOUND, std::string(500, 'w').c_str()).text;
  EXPECT_EQ(text.size(), 259u);
  EXPECT_EQ(text.compare(0, 20, "Error Description:\r\n"), 0);
}

TEST(ReportSystemError, NullInfoIsEmpty) {
  EXPECT_EQ(Report(kUndescribed, nullptr).text, "Error code : -520220108\r\nInfo:             ");
}

}  // namespace
