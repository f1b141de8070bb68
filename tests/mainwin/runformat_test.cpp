// Line formats, status texts, summaries and option words of a search run.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "RunFormat.h"

namespace {

TEST(RunFormat, LocationLine) {
  struct Case {
    const char* name;
    int line;
    const char* expect;
  } cases[] = {
      {"C:\\src\\main.c", 42, "C:\\src\\main.c, Line No 42"},
      {nullptr, 7, "<UNKNOWN FILE NAME>, Line No 7"},
      {"a b\\c d.txt", 1, "a b\\c d.txt, Line No 1"},
      {"x", 2147483647, "x, Line No 2147483647"},
  };
  for (const Case& c : cases) {
    char buf[900];
    int n = FormatLocationLine(buf, sizeof buf, c.name, c.line);
    EXPECT_STREQ(c.expect, buf);
    EXPECT_EQ(static_cast<int>(std::strlen(c.expect)), n);
  }
}

TEST(RunFormat, StatusTextsAndSummary) {
  char buf[900];
  FormatProgressText(buf, sizeof buf, 3, "C:\\a\\b.txt");
  EXPECT_STREQ("3 match(es) so far. Searching C:\\a\\b.txt", buf);
  FormatProgressText(buf, sizeof buf, 0, nullptr);
  EXPECT_STREQ("0 match(es) so far. Searching ", buf);
  FormatSearchSummary(buf, sizeof buf, 12, 3, 40);
  EXPECT_STREQ("----12 match(es) found in 3 file(s). 40 file(s) searched----", buf);
  FormatSearchSummary(buf, sizeof buf, 0, 0, 0);
  EXPECT_STREQ("----0 match(es) found in 0 file(s). 0 file(s) searched----", buf);
  FormatLeftOutLine(buf, sizeof buf, 2, 1);
  EXPECT_STREQ("----2 file(s) and 1 folder(s) left out----", buf);
  EXPECT_STREQ("*********** USER ABORTED SEARCH ! ***********", kAbortText);
}

// A text longer than the buffer is cut, never written past it.
TEST(RunFormat, LongTextsStayInTheirBuffer) {
  std::string name(2000, 'n');
  char buf[64 + 8];
  std::memset(buf, 'Z', sizeof buf);
  int n = FormatLocationLine(buf, 64, name.c_str(), 5);
  EXPECT_EQ(63, n);
  EXPECT_EQ('\0', buf[63]);
  for (int i = 64; i < 72; ++i) EXPECT_EQ('Z', buf[i]);
  n = FormatProgressText(buf, 64, 1, name.c_str());
  EXPECT_EQ(63, n);
  EXPECT_EQ('Z', buf[64]);
}

TEST(RunFormat, OptionBitsRoundTrip) {
  // 0x5F ticks all six boxes; bit 5 (0x20) is ignored on load and never set on save.
  TOptionBoxes all = OptionBoxesFromBits(0x5F);
  EXPECT_TRUE(all.ignoreCase && all.wholeWord && all.noTextCheck && all.filenameOnly && all.regExpr &&
              all.subDirs);
  EXPECT_EQ(0x5Fu, OptionBoxesToBits(all));
  EXPECT_EQ(0x5Fu, OptionBoxesToBits(OptionBoxesFromBits(0xFF)));
  EXPECT_EQ(0u, OptionBoxesToBits(OptionBoxesFromBits(0x20)));
  struct Bit {
    unsigned mask;
    bool TOptionBoxes::*box;
  } bits[] = {{0x01, &TOptionBoxes::ignoreCase},   {0x02, &TOptionBoxes::wholeWord},
              {0x04, &TOptionBoxes::noTextCheck},  {0x08, &TOptionBoxes::filenameOnly},
              {0x10, &TOptionBoxes::regExpr},      {0x40, &TOptionBoxes::subDirs}};
  for (const Bit& b : bits) {
    TOptionBoxes one = OptionBoxesFromBits(b.mask);
    EXPECT_TRUE(one.*(b.box)) << b.mask;
    EXPECT_EQ(b.mask, OptionBoxesToBits(one));
  }
}

TEST(RunFormat, SeekerAndFinderOptions) {
  TOptionBoxes none;
  // The run checks text files itself: the seeker never does.
  EXPECT_EQ(0x004u, SeekerOptionsFor(0, none));
  TOptionBoxes b = OptionBoxesFromBits(0x5F);
  // Ignore case, whole word, names only, regex, no text check; the sub-directory box is the finder's.
  EXPECT_EQ(0x01Fu, SeekerOptionsFor(0, b));
  EXPECT_EQ(0x3C4u, SeekerOptionsFor(0x040 | 0x080 | 0x200 | 0x100, none));
  EXPECT_EQ(0x310u, FinderOptionsFor(none));  // report no match, hidden files, long paths as notices
  EXPECT_EQ(0x301u, FinderOptionsFor(b));     // sub-directories, hidden files, long paths as notices
}

TEST(RunFormat, ShortVersion) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {{"2.7.0.5", "2.7"}, {"3", "3"}, {"1.0", "1.0"}, {"", ""}, {"10.22.333.4", "10.22"}, {".5.6", ".5"}};
  for (const Case& c : cases) {
    char buf[32];
    ShortVersion(c.in, buf, sizeof buf);
    EXPECT_STREQ(c.out, buf) << c.in;
  }
  char small[3];
  ShortVersion("12.34.5", small, sizeof small);
  EXPECT_STREQ("12", small);
}

TEST(RunFormat, DirectoryOfExecutable) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {{"C:\\Program Files\\Vextrace\\Vextrace.exe", "C:\\Program Files\\Vextrace"},
               {"C:\\Vextrace.exe", "C:\\"},
               {"\\\\server\\share\\v.exe", "\\\\server\\share"},
               {"Z:/build/bin/Vextrace.exe", "Z:/build/bin"}};
  for (const Case& c : cases) {
    char buf[260];
    DirectoryOf(c.in, buf, sizeof buf);
    EXPECT_STREQ(c.out, buf) << c.in;
  }
}

}  // namespace
