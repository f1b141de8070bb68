/*
 * Checks how formatted error text ends up in a message box, a caller's buffer or an exception.
 * Each test creates a MsgBoxRecorder before it provokes an error, then compares the boxes
 * collected in rec.boxes. Text that comes from Windows is fetched again through SystemText, so the
 * expected strings follow the language of the machine.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <cerrno>
#include <new>
#include <cstring>
#include <string>

#include "ErrorReport.h"
#include "MsgBoxRecorder.h"

namespace {

const unsigned kErrorBoxStyle = MB_OK | MB_ICONEXCLAMATION | MB_TOPMOST;

std::string SystemText(DWORD code) {
  char buf[512] = "";
  // The call passes no arguments for inserts such as %1, so they must be ignored. If no message is
  // found, buf stays empty.
  FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0x400, buf,
                 sizeof buf, nullptr);
  return buf;
}

TEST(ErrorReport, ErrorBoxHasProductTitleAndTopmostExclamationStyle) {
  MsgBoxRecorder rec;
  EXPECT_EQ(0, ReportError("Could not find \"%s\"", "C:\\nowhere"));
  ASSERT_EQ(1u, rec.boxes.size());
  EXPECT_EQ("Could not find \"C:\\nowhere\"", rec.boxes[0].text);
  EXPECT_EQ("Vextrace", rec.boxes[0].title);
  EXPECT_EQ(kErrorBoxStyle, rec.boxes[0].style);
}

TEST(ErrorReport, SysErrorAfterFailedOpenCarriesTheSystemText) {
  MsgBoxRecorder rec;
  HANDLE h = CreateFileA("C:\\vx-no-such-file.txt", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_EQ(INVALID_HANDLE_VALUE, h);
  ASSERT_EQ(DWORD(ERROR_FILE_NOT_FOUND), GetLastError());
  ReportSysError("Could not %s \"%s\"", "open", "C:\\vx-no-such-file.txt");
  ASSERT_EQ(1u, rec.boxes.size());
  std::string expected = "Could not open \"C:\\vx-no-such-file.txt\"\n***Problem: " + SystemText(2);
  EXPECT_EQ(expected, rec.boxes[0].text);
  // Without this check an empty system message would make the comparison above pass with nothing
  // after "Problem: ".
  EXPECT_GT(SystemText(2).size(), 0u);
}

TEST(ErrorReport, CodeZeroWithNoErrnoIsUnknown) {
  MsgBoxRecorder rec;
  // Clears any value left by an earlier call, since the case here is code 0 with no errno either.
  errno = 0;
  ReportSysErrorCode(0, "Could not delete key %s", "X");
  ASSERT_EQ(1u, rec.boxes.size());
  EXPECT_EQ("Could not delete key X\n***Problem: <***Unknown Error***>", rec.boxes[0].text);
}

TEST(ErrorReport, GivenCodeIsUsedNotTheCurrentError) {
  MsgBoxRecorder rec;
  // Differs from the code passed below, so reading the thread's last error instead would give
  // another text.
  SetLastError(ERROR_FILE_NOT_FOUND);
  ReportSysErrorCode(ERROR_ACCESS_DENIED, "x");
  ASSERT_EQ(1u, rec.boxes.size());
  EXPECT_EQ("x\n***Problem: " + SystemText(ERROR_ACCESS_DENIED), rec.boxes[0].text);
}

TEST(ErrorReport, TooLongTextShowsOnlyTheTooBigBox) {
  MsgBoxRecorder rec;
  std::string big(600, 'a');
  // A repeating alphabet exposes a quote that starts at the wrong character, which 600 equal
  // letters would hide.
  for (size_t i = 0; i < big.size(); ++i) big[i] = char('a' + i % 26);
  ReportError("%s", big.c_str());
  ASSERT_EQ(1u, rec.boxes.size());
  EXPECT_EQ("Error message was too big for its buffer (limit is 512)\nMessage was: " + big.substr(0, 400),
            rec.boxes[0].text);
}

TEST(ErrorReport, EmptyReportShowsNothing) {
  MsgBoxRecorder rec;
  ReportError("%s", "");
  CException e("%s", "");
  EXPECT_EQ(0, e.count());
  e.Report();
  EXPECT_TRUE(rec.boxes.empty());
}

TEST(ErrorReport, SuffixThatDoesNotFitIsAnOverflowNotAnOverrun) {
  MsgBoxRecorder rec;
  char buf[32];
  std::memset(buf, 'Z', sizeof buf);
  auto format = [&](const char* fmt, ...) {
    va_list a;
    va_start(a, fmt);
    // The limit given is 24 although buf holds 32, which leaves eight 'Z' bytes as a guard zone.
    int n = FormatSysErrorText(buf, 24, fmt, a, ERROR_ACCESS_DENIED);
    va_end(a);
    return n;
  };
  // The 16 characters fit by themselves; "\n***Problem: " adds 13 and makes 29, past 24 before any
  // system text is added.
  EXPECT_LT(format("%s", "0123456789abcdef"), 0);
  EXPECT_EQ('Z', buf[24]);  // nothing written past the limit
  ASSERT_EQ(1u, rec.boxes.size());
  EXPECT_NE(std::string::npos, rec.boxes[0].text.find("(limit is 24)"));
}

TEST(ErrorReport, ExceptionsKeepTheirTextUntilReported) {
  MsgBoxRecorder rec;
  CException e("bad %s at %d", "token", 7);
  EXPECT_EQ(14, e.count());
  EXPECT_STREQ("bad token at 7", e.text());
  EXPECT_TRUE(rec.boxes.empty());
  e.Report();
  ASSERT_EQ(1u, rec.boxes.size());
  EXPECT_EQ("bad token at 7", rec.boxes[0].text);

  // Must come right before the constructor, which takes its code from the last error.
  SetLastError(ERROR_PATH_NOT_FOUND);
  CSysException s("*** Could not open input file \"%s\" ***", "a.txt");
  EXPECT_EQ(DWORD(ERROR_PATH_NOT_FOUND), s.code());
  EXPECT_EQ("*** Could not open input file \"a.txt\" ***\n***Problem: " + SystemText(ERROR_PATH_NOT_FOUND),
            std::string(s.text()));
}

TEST(ErrorReport, OverflowedExceptionReportsItsCutText) {
  MsgBoxRecorder rec;
  std::string big(700, 'q');
  CException e("%s", big.c_str());
  EXPECT_EQ(-1, e.count());
  ASSERT_EQ(1u, rec.boxes.size());  // the too-big box, at once
  e.Report();
  ASSERT_EQ(2u, rec.boxes.size());
  // 511 characters remain because the terminator takes the last of the 512 places.
  EXPECT_EQ(std::string(511, 'q'), rec.boxes[1].text);
}

TEST(ErrorReport, OutOfMemoryHandlerShowsTheBoxThenThrows) {
  MsgBoxRecorder rec;
  std::new_handler h = std::get_new_handler();
  ASSERT_NE(nullptr, h);
  // Calling the installed handler directly spares the test from having to exhaust memory.
  EXPECT_THROW(h(), std::bad_alloc);
  ASSERT_EQ(1u, rec.boxes.size());
  EXPECT_EQ("Failed to allocate memory", rec.boxes[0].text);
}

}  // namespace
