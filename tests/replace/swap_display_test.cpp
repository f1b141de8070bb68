// What a confirmation box shows of a line, and the replace dialog's fixed texts and bits.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "SwapDisplay.h"
#include "TextSeek.h"

namespace {

// One-byte strings, so the tables below can join the markers to text with +, where a bare
// character constant next to a literal would not concatenate.
const std::string B(1, MATCH_BEGIN), E(1, MATCH_END);

// The display of line with the span at the n-th MATCH_BEGIN (0-based).
TSwapDisplay Show(const std::string& line, int n = 0) {
  // When the line has fewer markers than asked for, the search ends at npos and a null span is
  // passed. Otherwise the pointer aims at the marker byte itself, inside the buffer of the same
  // line.
  size_t at = line.find(MATCH_BEGIN);
  while (n-- > 0 && at != std::string::npos) at = line.find(MATCH_BEGIN, at + 1);
  return MakeSwapDisplay(line.data(), static_cast<int>(line.size()),
                         at == std::string::npos ? nullptr : line.data() + at);
}

// Tabs advance to the next multiple of four columns. In "a\tfoo" the tab stands at column 1 and
// gives three blanks, so the match starts at 4; the second foo follows "a   foo bar " and starts
// at 12. Markers take no column. A tab within the span counts towards the selection: in "ab" plus
// "c\td" it stands at column 3, adds one blank, and "c d" gives length 3.
TEST(SwapDisplay, MarkersGoTabsExpandAndTheSpanIsSelected) {
  struct {
    const char* what;
    std::string line;
    int span;
    std::string text;
    // Both count in the displayed text, after markers are gone and tabs are expanded, not in bytes
    // of the line.
    int selStart, selLength;
  } cases[] = {
      {"first match of the source line", "a\t" + B + "foo" + E + " bar " + B + "foo" + E, 0, "a   foo bar foo", 4, 3},
      {"its second match", "a\t" + B + "foo" + E + " bar " + B + "foo" + E, 1, "a   foo bar foo", 12, 3},
      {"the replaced line", "a\t" + B + "xx" + E + " bar foo", 0, "a   xx bar foo", 4, 2},
      {"a tab at column 3 adds one blank", "abc\t" + B + "x" + E, 0, "abc x", 4, 1},
      {"a tab at column 4 adds four", "abcd\t" + B + "x" + E, 0, "abcd    x", 8, 1},
      {"a tab inside the span lengthens it", "ab" + B + "c\td" + E + "\te", 0, "abc d   e", 2, 3},
      {"tabs behind the span", B + "x" + E + "\t\ty", 0, "x       y", 0, 1},
      {"an empty replacement", "ab" + B + E + "cd", 0, "abcd", 2, 0},
      {"line kind bytes go too", std::string("\x02") + "ab" + B + "c" + E, 0, "abc", 2, 1},
      {"line end dropped, NUL and lone CR as blanks", std::string("a\0b\rc", 5) + B + "x" + E + "\r\n", 0,
       "a b cx", 5, 1},
      {"no span: nothing selected", "plain", -1, "plain", 5, 0},
  };
  for (auto& c : cases) {
    // A negative span stands for no match: the selection is then empty and sits at the end of the
    // text.
    TSwapDisplay d = c.span < 0 ? MakeSwapDisplay(c.line.data(), static_cast<int>(c.line.size()), nullptr)
                                : Show(c.line, c.span);
    EXPECT_EQ(c.text, d.Text) << c.what;
    EXPECT_EQ(c.selStart, d.SelStart) << c.what;
    EXPECT_EQ(c.selLength, d.SelLength) << c.what;
  }
}

// A line of any length is shown cut around the pending match, which stays whole and selected.
TEST(SwapDisplay, LongLinesAreCutAroundTheSpan) {
  std::string filler(3 * 1024 * 1024, 'q');
  struct {
    const char* what;
    std::string line;
    bool dotsBefore, dotsAfter;
    // The text expected under the selection. A match longer than the box is itself cut, so only
    // its first kSwapShownMax characters remain.
    std::string selected;
  } cases[] = {
      {"match in the middle of 3 MB", filler + B + "needle" + E + filler, true, true, "needle"},
      {"match at the start", B + "needle" + E + filler, false, true, "needle"},
      {"match at the end", filler + B + "needle" + E, true, false, "needle"},
      {"tabs before it still count", std::string(5000, '\t') + "z" + B + "needle" + E, true, false, "needle"},
      {"a match longer than the box", "ab" + B + filler + E + "cd", false, true, filler.substr(0, kSwapShownMax)},
  };
  for (auto& c : cases) {
    TSwapDisplay d = Show(c.line);
    // The six extra characters are room for "..." on both sides.
    EXPECT_LE(d.Text.size(), static_cast<size_t>(kSwapShownMax + 6)) << c.what;
    EXPECT_EQ(c.dotsBefore, d.Text.compare(0, 3, "...") == 0) << c.what;
    // Needs a text of at least three characters, which these long lines give; a shorter one would
    // wrap the unsigned subtraction.
    EXPECT_EQ(c.dotsAfter, d.Text.compare(d.Text.size() - 3, 3, "...") == 0) << c.what;
    // Fatal on failure, because substr below throws when its start lies past the end.
    ASSERT_LE(static_cast<size_t>(d.SelStart + d.SelLength), d.Text.size()) << c.what;
    EXPECT_EQ(c.selected, d.Text.substr(d.SelStart, d.SelLength)) << c.what;
    if (c.dotsBefore) {
      // The kept context is counted after tab expansion, so the row with 5000 tabs has the same
      // start as the one with plain letters.
      EXPECT_EQ(3 + kSwapShownBefore, d.SelStart) << c.what;
    }
  }
  // Short lines are never cut.
  std::string fits = std::string(kSwapShownMax - 1, 'w') + B + "x" + E;
  // The upper limit exactly: kSwapShownMax - 1 letters plus the one-letter match, with the markers
  // not counted.
  EXPECT_EQ(static_cast<size_t>(kSwapShownMax), Show(fits).Text.size());
}

// The list gets long changed lines as excerpts around their first change, markers balanced.
TEST(SwapTexts, ListExcerptsOfLongLines) {
  // Unlike the box's text, an excerpt keeps its marker bytes, so a short line comes back
  // unchanged.
  std::string shortLine = "ab" + B + "x" + E;
  EXPECT_EQ(shortLine, ListExcerpt(shortLine.c_str()));
  std::string q(100000, 'q');
  struct {
    const char* what;
    std::string line;
    bool dotsBefore;
  } cases[] = {
      {"change in the middle", q + B + "new" + E + q, true},
      {"change at the start", B + "new" + E + q, false},
      {"change cut at the end", q.substr(0, 10) + B + q + E, false},
  };
  for (auto& c : cases) {
    std::string got = ListExcerpt(c.line.c_str());
    // The limit covers the dots and the markers too, unlike the box, which adds its dots on top.
    EXPECT_LE(got.size(), static_cast<size_t>(kListExcerptMax)) << c.what;
    EXPECT_EQ(c.dotsBefore, got.compare(0, 3, "...") == 0) << c.what;
    EXPECT_EQ(0, got.compare(got.size() - 3, 3, "...")) << c.what;
    size_t b = got.find(MATCH_BEGIN), e = got.find(MATCH_END);
    ASSERT_NE(std::string::npos, b) << c.what;
    EXPECT_GT(e, b) << c.what << ": the span is closed";
    if (c.dotsBefore) {
      // Three dots, then kExcerptContext bytes of context, then the marker.
      EXPECT_EQ(3u + kExcerptContext, b) << c.what;
    }
  }
}

TEST(SwapTexts, SummaryOutcomeAndFailureLines) {
  char buf[200];
  // The extra parentheses keep the comma expression one macro argument: the call fills buf first,
  // then buf is compared. The numbers go in as matches, files with matches, substitutions, files
  // searched.
  EXPECT_EQ(std::string("----7 match(es) found in 2 file(s), and 5 substitutions made. 9 file(s) searched----"),
            (FormatSwapSummary(buf, sizeof buf, 7, 2, 5, 9), buf));
  // A size of 11 holds ten characters and the terminating NUL; the result is the length after the
  // cut.
  EXPECT_EQ(10, FormatSwapSummary(buf, 11, 7, 2, 5, 9)) << "cut to the buffer";
  EXPECT_EQ("***** CHANGES COMMITTED! *****", ChangesLine(true));
  EXPECT_EQ("***** CHANGES ROLLED BACK! *****", ChangesLine(false));
  // The flag is true for a commit, which deletes backups, and false for a rollback, which restores
  // them.
  EXPECT_EQ("2 backup file(s) could not be deleted", BackupFailureLine(true, 2));
  EXPECT_EQ("1 backup file(s) could not be restored", BackupFailureLine(false, 1));
}

TEST(SwapTexts, OptionBitsOfTheThreeBoxes) {
  struct {
    bool confirm, editor, rollback;
    uint32_t bits;
  } cases[] = {
      {false, false, false, 0}, {true, false, false, 0x040}, {false, true, false, 0x080},
      {false, false, true, 0x200}, {true, true, true, 0x2C0},
  };
  for (auto& c : cases) {
    TSwapBoxes b;
    b.confirm = c.confirm;
    b.useEditor = c.editor;
    b.rollback = c.rollback;
    EXPECT_EQ(c.bits, SwapBoxesToBits(b));
    // The reverse direction runs with foreign bits set, since the boxes share one option word with
    // other settings.
    TSwapBoxes back = SwapBoxesFromBits(c.bits | soShowSwaps | soIgnoreCase);  // other bits ignored
    EXPECT_EQ(c.confirm, back.confirm);
    EXPECT_EQ(c.editor, back.useEditor);
    EXPECT_EQ(c.rollback, back.rollback);
  }
}

}  // namespace

// Lines in any script: a UTF-8 line (a UTF-8 or UTF-16 file's) and a legacy one are shown in the
// process code page (UTF-8 here), tabs and the selection counted in UTF-16 units; cuts fall
// between characters.
TEST(SwapDisplay, LinesInAnyEncodingAreShownByCharacters) {
  // The expected texts are UTF-8 bytes, so under another process code page the comparisons would
  // mean nothing.
  ASSERT_EQ(static_cast<UINT>(CP_UTF8), GetACP());
  const std::string cyr = "\xd0\x9f\xd1\x80\xd0\xb8";  // При
  struct {
    const char* what;
    std::string line;
    TTextEncoding enc;
    std::string text;
    // In UTF-16 units, while the text is compared as bytes: the emoji takes four bytes but two
    // units, so x starts at 2, and the two Chinese letters take six bytes but give length 2.
    int selStart, selLength;
  } cases[] = {
      {"Cyrillic before a tab", cyr + "\t" + B + "\xd0\xbc\xd0\xb8\xd1\x80" + E + "!", teUtf8,
       cyr + " \xd0\xbc\xd0\xb8\xd1\x80!", 4, 3},
      {"Chinese span", "a" + B + "\xe4\xbd\xa0\xe5\xa5\xbd" + E, teUtf8, "a\xe4\xbd\xa0\xe5\xa5\xbd", 1, 2},
      {"outside the basic plane: two units", "\xf0\x9f\x98\x80" + B + "x" + E, teUtf8, "\xf0\x9f\x98\x80x", 2, 1},
      {"legacy line: a tab at column 4 adds four", "caf\xe9\t" + B + "na\xefve" + E, teLegacy,
       "caf\xc3\xa9    na\xc3\xafve", 8, 5},
  };
  for (auto& c : cases) {
    size_t at = c.line.find(MATCH_BEGIN);
    // Called directly because Show passes no encoding.
    TSwapDisplay d = MakeSwapDisplay(c.line.data(), static_cast<int>(c.line.size()), c.line.data() + at, c.enc);
    EXPECT_EQ(c.text, d.Text) << c.what;
    EXPECT_EQ(c.selStart, d.SelStart) << c.what;
    EXPECT_EQ(c.selLength, d.SelLength) << c.what;
  }
  // A long line of two-byte letters is cut by characters around the span.
  std::string filler;
  for (int i = 0; i < 3000; ++i) filler += "\xd0\xb4";
  std::string line = filler + B + "\xd0\xbc" + E + filler;
  // The opening marker directly follows the filler, so the filler's byte length is its offset.
  TSwapDisplay d = MakeSwapDisplay(line.data(), static_cast<int>(line.size()), line.data() + filler.size(), teUtf8);
  // U+FFFD is what a broken byte sequence decodes to, so finding none shows that no letter was
  // split.
  EXPECT_EQ(std::wstring::npos, ToWide(d.Text.data(), d.Text.size(), CP_UTF8).find(L'\xfffd'));
  // Context is counted in characters: a count in bytes would give half as many of these letters.
  EXPECT_EQ(kSwapShownBefore + 3, d.SelStart);
  EXPECT_EQ(1, d.SelLength);
  // The list's excerpt of a long UTF-8 line splits no character either.
  for (size_t shift = 0; shift < 3; ++shift) {
    // Leading one-byte letters shift the two-byte ones between even and odd offsets, so a cut at a
    // fixed byte count would split a letter for some shift.
    std::string longLine = std::string(shift, 'a') + filler + B + "x" + E + filler;
    std::string excerpt = ListExcerpt(longLine.c_str());
    EXPECT_LT(excerpt.size(), static_cast<size_t>(kListExcerptMax) + 1);
    // With MB_ERR_INVALID_CHARS the conversion returns 0 on a malformed sequence instead of
    // replacing it.
    EXPECT_GT(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, excerpt.data(), static_cast<int>(excerpt.size()), nullptr, 0), 0)
        << shift;
  }
}
