// Patterns read characters in UTF-8 and UTF-16 files and bytes in legacy ones: what a
// replacement writes, byte for byte. No match starts or ends inside a character.
#include <windows.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SwapTestUtil.h"
#include "TextEncoding.h"
#include "TextForms.h"

namespace {

const std::string kText = "caf\xE9 cr\xE8me\n";  // Latin-1: each form of the file holds it

struct CharCase {
  const char* pattern;  // UTF-8
  std::string result;   // Latin-1, the file after replacing every match with X
  int swaps;
};

TEST(CharRegex, ReplacementsTakeWholeCharacters) {
  if (LegacyCodePage() != 1252) GTEST_SKIP() << "the cases are written for the legacy code page 1252";
  const std::vector<CharCase> cases = {
      {"caf.", "X cr\xE8me\n", 1},
      {".", "XXXXXXXXXX\n", 10},
      {"[^ ]", "XXXX XXXXX\n", 9},
      {"[\xC3\xA9\xC3\xA8]", "cafX crXme\n", 2},
      {"r[^a-z]m", "caf\xE9 cXe\n", 1},
      {"\xC3\xA8+m", "caf\xE9 crXe\n", 1},
      {"[\xC3\xA0-\xC3\xBF]\\W", "cafXcr\xE8me\n", 1},
      {"\\(.\\)\\(.\\)\\1", "caf\xE9 cr\xE8me\n", 0},
  };
  for (TFileForm form : kFileForms) {
    for (const CharCase& c : cases) {
      SCOPED_TRACE(std::string(FileFormName(form)) + ": " + c.pattern);
      ScratchDir dir;
      const std::string path = dir / "f.txt";
      WriteBytes(path, InFileForm(form, kText));
      RecordingSwap swap(c.pattern, "X", soRegExpr);
      EXPECT_EQ(c.swaps, swap.SeekFile(path.c_str()));
      EXPECT_TRUE(InFileForm(form, c.result) == ReadBytes(path)) << Shown(ReadBytes(path).c_str());
    }
  }
}

// A replacement refers to the groups as the pattern is written, however the reading of
// characters regroups it; a UTF-8 file's byte-order mark is no part of its first line.
TEST(CharRegex, ReplacementGroupsAreTheWrittenOnes) {
  if (LegacyCodePage() != 1252) GTEST_SKIP() << "the cases are written for the legacy code page 1252";
  struct GroupCase {
    const char* pattern;  // UTF-8
    const char* swap;
    std::string result;   // Latin-1
  };
  const std::vector<GroupCase> cases = {
      {"\\([^ ]*\\) \\(cr.me\\)", "\\2 \\1", "cr\xE8me caf\xE9\n"},
      {"caf\\(.\\)", "<\\1>", "<\xE9> cr\xE8me\n"},
      {"^\\(.\\)\\(.\\)", "\\2\\1", "acf\xE9 cr\xE8me\n"},
      {"\\([\xC3\xA8\xC3\xA9]\\)+\\( \\|m\\)", "[\\2\\1]", "caf[ \xE9]cr[m\xE8]e\n"},
  };
  for (TFileForm form : kFileForms) {
    for (const GroupCase& c : cases) {
      SCOPED_TRACE(std::string(FileFormName(form)) + ": " + c.pattern);
      ScratchDir dir;
      const std::string path = dir / "f.txt";
      WriteBytes(path, InFileForm(form, kText));
      RecordingSwap swap(c.pattern, c.swap, soRegExpr);
      EXPECT_LT(0, swap.SeekFile(path.c_str()));
      EXPECT_TRUE(InFileForm(form, c.result) == ReadBytes(path)) << Shown(ReadBytes(path).c_str());
    }
  }
}

}  // namespace
