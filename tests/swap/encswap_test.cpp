// The replace engine in every encoding: the replacement's form per file, UTF-16 written back
// in its own byte order, and the files it must refuse (left untouched, with an error line).
#include <windows.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SwapTestUtil.h"
#include "TextEncoding.h"

namespace {

const std::string kOmega = "\xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1";  // Ωμέγα
const std::string kZh = "\xE4\xB8\xAD\xE6\x96\x87";                     // 中文

// Builds 3000 lines of 99 letters and a line feed, exactly 300000 bytes. Placed between the match
// and the first byte that is not ASCII, they push that byte past the first 256 KB of the file, so
// the start alone can't tell the encoding.
std::string AsciiLines() {
  std::string s;
  while (s.size() < 300000) s += std::string(99, 'a') + "\n";
  return s;
}

struct EncSwapCase {
  const char* what;
  std::string bytes;
  const char* key;
  std::string repl;
  uint32_t options;
  std::string expect;  // empty: the file is refused and stays as it was
  int swaps;
};

TEST(EncodedSwap, ReplacementTakesTheFilesEncoding) {
  if (LegacyCodePage() != 1252) GTEST_SKIP() << "the cases are written for the legacy code page 1252";
  const std::string big = AsciiLines();
  // F0 9F 98 80 is one character in UTF-8 and a surrogate pair in UTF-16, so the second match
  // follows a character of two units; the last line has neither a match nor a line end.
  const std::string crlf16 = Utf16("caf\xC3\xA9 foo\r\n\xF0\x9F\x98\x80 foo\r\nend", false);
  // Keys and replacements are UTF-8 whatever the file holds: in the legacy case the key's C3 A9
  // has to find the byte E9, and the replacement's C3 A9 has to be written as E9. The lone
  // surrogate is D800 in little-endian order, given with its length 4 because it contains NUL
  // bytes. The regex key C3 is the first half of é; replacing it would leave A9 alone, which is no
  // valid text to turn back into UTF-16.
  const std::vector<EncSwapCase> cases = {
      {"UTF-8", "caf\xC3\xA9 foo\n", "foo", kOmega, 0, "caf\xC3\xA9 " + kOmega + "\n", 1},
      {"UTF-8 accented key", "caf\xC3\xA9 CAF\xC3\x89\n", "caf\xC3\xA9", "th\xC3\xA9", soIgnoreCase, "th\xC3\xA9 th\xC3\xA9\n", 2},
      {"legacy", "un caf\xE9 \xE0 foo\r\n", "caf\xC3\xA9", "th\xC3\xA9", 0, "un th\xE9 \xE0 foo\r\n", 1},
      {"legacy refuses what 1252 cannot hold", "un caf\xE9 foo\n", "foo", kOmega, 0, "", 0},
      {"legacy: ASCII replacement", "un caf\xE9 foo\n", "foo", "bar", 0, "un caf\xE9 bar\n", 1},
      {"UTF-16 LE", crlf16, "foo", kZh, 0,
       Utf16("caf\xC3\xA9 " + kZh + "\r\n\xF0\x9F\x98\x80 " + kZh + "\r\nend", false), 2},
      {"UTF-16 BE, a pair in the replacement", Utf16(kOmega + " x\n", true), kOmega.c_str(), "\xF0\x9F\x98\x80", 0,
       Utf16("\xF0\x9F\x98\x80 x\n", true), 1},
      {"UTF-16 empty replacement", Utf16("a foo b\n", false), "foo", "", 0, Utf16("a  b\n", false), 1},
      {"UTF-16 odd length is refused", Utf16("foo\n", false) + "x", "foo", "bar", 0, "", 0},
      {"UTF-16 lone surrogate is refused", Utf16("foo\n", false) + std::string("\x00\xD8\n\x00", 4), "foo", "bar", 0, "", 0},
      {"UTF-16 regex cutting a character is refused", Utf16("caf\xC3\xA9\n", false), "\xC3", "x", soRegExpr, "", 0},
      {"ASCII so far, legacy later", "foo\n" + big + "\xE9\n", "foo", "\xC3\xA9", 0, "\xE9\n" + big + "\xE9\n", 1},
      {"ASCII so far, UTF-8 later", "foo\n" + big + "\xC3\xA9\n", "foo", "\xC3\xA9", 0, "\xC3\xA9\n" + big + "\xC3\xA9\n", 1},
      {"ASCII so far, legacy later, refused", "foo\n" + big + "\xE9\n", "foo", kZh, 0, "", 0},
  };
  for (const EncSwapCase& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    const std::string path = dir / "f.txt";
    WriteBytes(path, c.bytes);
    RecordingSwap swap(c.key, c.repl.c_str(), c.options | soShowSwaps);
    EXPECT_EQ(c.swaps, swap.SeekFile(path.c_str()));
    const std::string want = c.expect.empty() ? c.bytes : c.expect;
    const std::string got = ReadBytes(path);
    // EXPECT_TRUE keeps a failure from printing two strings of 300 KB; the offset tells where they
    // part, or the shorter length when one is the start of the other.
    EXPECT_TRUE(want == got) << "first difference at byte "
                             << std::mismatch(want.begin(), want.end(), got.begin(), got.end()).first - want.begin();
    EXPECT_EQ(std::vector<std::string>{"f.txt"}, dir.List()) << "only the file remains";
    if (c.expect.empty()) {
      ASSERT_FALSE(swap.reports.empty());
      // With position 0, rfind can match at the start only, so this is a prefix test.
      EXPECT_EQ(0u, swap.reports.back().rfind("notice: *** ", 0)) << swap.reports.back();
    }
  }
}

// A file of ASCII alone takes the replacement in the process's own encoding.
TEST(EncodedSwap, AsciiFileTakesTheProcessEncoding) {
  ScratchDir dir;
  const std::string path = dir / "a.txt";
  WriteBytes(path, "a foo\n");
  RecordingSwap swap("foo", "caf\xC3\xA9", 0);
  EXPECT_EQ(1, swap.SeekFile(path.c_str()));
  // Nothing in the file's six bytes tells an encoding, so é comes out as C3 A9 in a UTF-8 process
  // and as E9 otherwise.
  EXPECT_EQ(ProcessIsUtf8() ? "a caf\xC3\xA9\n" : "a caf\xE9\n", ReadBytes(path));
}

// The changed lines reach the list in their file's encoding, and say so.
TEST(EncodedSwap, ChangedLinesCarryTheirEncoding) {
  if (LegacyCodePage() != 1252) GTEST_SKIP() << "the cases are written for the legacy code page 1252";
  struct Probe : RecordingSwap {
    using RecordingSwap::RecordingSwap;
    std::vector<TTextEncoding> encs;
    // Notes the encoding, then lets the base class record the text, so encs and reports can be
    // compared position by position.
    void ReportSwap(TSeekLine& line) override {
      encs.push_back(line.Encoding);
      RecordingSwap::ReportSwap(line);
    }
  };
  ScratchDir dir;
  WriteBytes(dir / "l.txt", "caf\xE9 foo\n");
  WriteBytes(dir / "u.txt", Utf16("caf\xC3\xA9 foo\n", true));
  Probe swap("foo", "\xC3\xA0", soShowSwaps);
  swap.SeekFile((dir / "l.txt").c_str());
  swap.SeekFile((dir / "u.txt").c_str());
  // The UTF-16 file's line arrives converted to UTF-8, with é as C3 A9 and teUtf8 as its encoding,
  // while the legacy line keeps E9.
  EXPECT_EQ((std::vector<std::string>{"caf\xE9 [\xE0]", "caf\xC3\xA9 [\xC3\xA0]"}), swap.reports);
  EXPECT_EQ((std::vector<TTextEncoding>{teLegacy, teUtf8}), swap.encs);
}

}  // namespace
