// The end-to-end driver says why a program it starts never shows its main window.
#include <gtest/gtest.h>

#include <string>

#include "VxDriver.h"

namespace {

struct FailedStart {
  const char* exe;
  const char* why;  // part of the driver's account
};

const FailedStart kFailedStarts[] = {
    {"vx_needs_absent.exe", "ended before it showed its main window, exit code 0xC0000135 (a DLL it imports was not found)"},
    {"vx_no_such_program.exe", ": error 2, "},
    {"vx_wine_probe.exe", "ended before it showed its main window, exit code 0x00000000"},
};

}  // namespace

TEST(DriverStart, FailureSaysWhy) {
  for (const FailedStart& c : kFailedStarts) {
    SCOPED_TRACE(c.exe);
    VxDriver app(c.exe);
    EXPECT_FALSE(app.Start(std::string(), 10000));
    EXPECT_NE(std::string::npos, app.Failure().find(c.why)) << app.Failure();
  }
}

TEST(DriverStart, SuccessLeavesNoFailure) {
  VxDriver app("vx_wine_probe.exe");
  EXPECT_FALSE(app.Start(std::string(), 10000));
  ASSERT_TRUE(app.Launch(std::string()));
  EXPECT_EQ("", app.Failure());
}
