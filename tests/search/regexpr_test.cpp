// Regular-expression matching through the seeker, and the adapter's compile and release.
#include <windows.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

#include <cstring>
#include <string>
#include <vector>

#include "MsgBoxRecorder.h"
#include "RegExpr.h"
#include "SeekTestUtil.h"

namespace {

using Lines = std::vector<Found>;

Lines SeekRe(const std::string& bytes, const char* pattern, uint32_t options, int* result = nullptr) {
  TempFile f(bytes);
  RecordingSeek s(nullptr, nullptr, options | soRegExpr);
  EXPECT_NE(nullptr, s.SetSearchText(pattern)) << pattern;
  int r = s.SeekFile(f.path.c_str());
  if (result) *result = r;
  return s.lines;
}

struct ReCase {
  const char* pattern;
  std::string bytes;
  uint32_t options;
  Lines expect;
};

TEST(RegExpr, LineLoop) {
  const std::vector<ReCase> cases = {
      {"fo\\(o\\|x\\)", "foo fox fob\n", 0, {{2, 1, M("[foo] [fox] fob"), false}}},
      {"a+", "baaab\n", 0, {{1, 1, M("b[aaa]b"), false}}},
      {"a+", "baaab\nb aaa\n", soWholeWord, {{1, 2, M("b [aaa]"), false}}},
      {"x*", "abc\n", 0, {{3, 1, M("[a][b][c]"), false}}},
      {"x*", "a c\n", 0, {{2, 1, M("[a] [c]"), false}}},
      {"x*", "ab\n", soWholeWord, {}},  // empty matches beside word bytes: rejected, no hang
      {"ABC", "abc aBc ABD\n", soIgnoreCase, {{2, 1, M("[abc] [aBc] ABD"), false}}},
      {"\xc9t", "\xe9t \xc9t\n", soIgnoreCase | soNoTextCheck, {{1, 1, M("\xe9t [\xc9t]"), false}}},
      {"^foo", "foo foo\nxfoo\n", 0, {{1, 1, M("[foo] foo"), false}}},
      {"^f", "ff\n", 0, {{1, 1, M("[f]f"), false}}},  // a marked match leaves no line start behind it
      {"o$", "foo\r\nboo\n", 0, {{1, 1, M("fo[o]"), false}, {1, 2, M("bo[o]"), false}}},
      {"^$", "a\n\nb\n", 0, {{1, 2, M("[]"), false}}},
      {"c$", "abc\n", 0, {{1, 1, M("ab[c]"), false}}},
      {"\\<b", "ab b\n", 0, {{1, 1, M("ab [b]"), false}}},
      {"[0-9]+", "x\r\n\r12 y 345\n", 0, {{2, 2, M("[12] y [345]"), false}}},
      {"q[^z]*q", "q\nq qq\n", 0, {{1, 2, M("[q qq]"), false}}},
  };
  for (const auto& c : cases) EXPECT_EQ(c.expect, SeekRe(c.bytes, c.pattern, c.options)) << c.pattern;
}

// Lines are selected by the DFA, whose answer stands where the library's differs (inside
// repeated groups); back-references are decided by the library, as grep does.
TEST(RegExpr, TheDfaSelectsLines) {
  const std::vector<ReCase> cases = {
      // grep lists no line here; the library alone would find c-x_Ax
      {"\\(\\w\\>[^ ]\\)+Ax", "c-x_Ax\nb-Ax\n", 0, {{1, 2, M("[b-Ax]"), false}}},
      {"\\(ab\\)\\1", "abab\nabba\nxababx\n", 0, {{1, 1, M("[abab]"), false}, {1, 3, M("x[abab]x"), false}}},
      {"\\(a\\)x\\1", "AXa\naxA\nbxb\n", soIgnoreCase, {{1, 1, M("[AXa]"), false}, {1, 2, M("[axA]"), false}}},
      {"b\\|^a", "xa\nab\n", 0, {{2, 2, M("[a][b]"), false}}},
  };
  for (const auto& c : cases) EXPECT_EQ(c.expect, SeekRe(c.bytes, c.pattern, c.options)) << c.pattern;
}

// A pattern with a leading .* on long lines costs time in the length of the lines, not in its
// square: a file of 20 KB lines (10 MB with the library at every start position would not
// finish in the test's time) is searched and its ending lines marked whole.
TEST(RegExpr, LeadingDotStarOnLongLines) {
  std::string bytes;
  std::string words;
  for (int i = 0; i < 10000; ++i) words += "ae";  // an e everywhere, as in real text
  for (int i = 0; i < 100; ++i) bytes += words + (i % 10 == 0 ? "e\n" : "b\n");
  for (const char* pattern : {".*e$", ".+e\\b"}) {
    Lines got = SeekRe(bytes, pattern, soNoTextCheck);
    ASSERT_EQ(10u, got.size()) << pattern;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(static_cast<int>(10 * i + 1), got[i].lineNo);
      EXPECT_EQ(1, got[i].matches);
    }
  }
}

TEST(RegExpr, NamesOnlyAndAllLines) {
  int r = 0;
  EXPECT_EQ((Lines{{1, 2, "", true}}), SeekRe("x\nab ab ab\nab\n", "a.", soNamesOnly, &r));
  EXPECT_EQ(1, r);
  EXPECT_EQ((Lines{{0, 1, "x", false}, {1, 2, M("[ab]"), false}}), SeekRe("x\nab\n", "a.", soAllLines));
}

TEST(RegExpr, CompileErrorsAreReported) {
  for (uint32_t opt : {0u, uint32_t{soIgnoreCase}, uint32_t{soWholeWord}}) {
    MsgBoxRecorder rec;
    RecordingSeek s(nullptr, nullptr, opt | soRegExpr);
    EXPECT_EQ(nullptr, s.SetSearchText("\\(ab"));
    ASSERT_EQ(1u, rec.boxes.size());
    EXPECT_EQ("RegEx function re_compile_pattern() could not compile the pattern buffer needed for the "
              "regular expression search mechanisms:\nUnmatched ( or \\(",
              rec.boxes[0].text);
  }
  MsgBoxRecorder rec;
  RecordingSeek s(nullptr, nullptr, soRegExpr);
  EXPECT_EQ(nullptr, s.SetSearchText("ab\\"));
  ASSERT_EQ(1u, rec.boxes.size());
  EXPECT_NE(std::string::npos, rec.boxes[0].text.find("\nTrailing backslash"));
}

TEST(RegExpr, PatternFollowsOptionChanges) {
  TempFile f("ABC\n");
  RecordingSeek s("abc", nullptr, soRegExpr);
  EXPECT_EQ(0, s.SeekFile(f.path.c_str()));
  EXPECT_EQ(1, s.SeekFile(f.path.c_str(), nullptr, soRegExpr | soIgnoreCase));
  s.OptionBits = soRegExpr;  // changed directly: recompiled before the scan
  EXPECT_EQ(0, s.SeekFile(f.path.c_str()));
  s.OptionBits = 0;  // now plain
  EXPECT_EQ(0, s.SeekFile(f.path.c_str()));
  EXPECT_EQ(1, s.SeekFile(f.path.c_str(), "ABC"));
}

TEST(RegExpr, ReleaseIsSafeTwice) {
  re_pattern_buffer buf{};
  re_registers regs{};
  char err[kRegExprErrorSize];
  ASSERT_EQ(nullptr, CompileRegExpr(&buf, "a\\(b\\)", 6, true, err));
  ASSERT_NE(nullptr, buf.translate);
  EXPECT_EQ(2, re_search(&buf, "xxab", 4, 0, 4, &regs));
  ReleaseRegExpr(&buf, &regs);
  EXPECT_EQ(nullptr, buf.fastmap);
  EXPECT_EQ(nullptr, regs.start);
  ReleaseRegExpr(&buf, &regs);
}

TEST(RegExpr, LongLinesAndBlocks) {
  std::string big(kSeekReadSize + 1000, 'x');
  big.replace(kSeekReadSize - 2 - 4, 10, "abc123defg");  // across the end of the first read
  std::string bytes = "1\n" + big + "\n3 abc9\n";
  int r = 0;
  Lines got = SeekRe(bytes, "abc[0-9]+", 0, &r);
  EXPECT_EQ(2, r);
  ASSERT_EQ(2u, got.size());
  EXPECT_EQ(2, got[0].lineNo);
  EXPECT_NE(std::string::npos, got[0].text.find(M("[abc123]")));
  EXPECT_EQ((Found{1, 3, M("3 [abc9]"), false}), got[1]);
}

}  // namespace

namespace {

TEST(RegExpr, StackedRepeatsAreCutToOneOperator) {
  struct Case {
    const char* pattern;
    const char* compiled;
  } cases[] = {
      {"x*++++", "x*+"},        // at most two levels are left to compile
      {"x++++", "x++"},         // all + stays +
      {"x???", "x??"},          // all ? stays ?
      {"x?+", "x?+"},           // two operators are left as they are
      {"**+?", "**"},           // a leading * is a literal; the rest is one operator on it
      {"\\(*+*\\)", "\\(**\\)"},
      {"a\\*+++", "a\\*++"},    // an escaped * is an operand, not an operator
      {"[*+?]+++", "[*+?]++"},  // operators inside a bracket expression are members
      {"[]*+]**", "[]*+]**"},
      {"[[:alpha:]*+]+?+", "[[:alpha:]*+]+*"},
      {"[*+", "[*+"},           // unclosed: left for the compiler to report
      {"ab\\", "ab\\"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.compiled, CollapseRepeatRuns(c.pattern, std::strlen(c.pattern))) << c.pattern;
}

TEST(RegExpr, LongOperatorStackCompilesAndMeansTheSame) {
  // Without cutting the stack, each + doubles the compiler's work: this would not finish.
  std::string pattern = "x*" + std::string(60, '+') + "p";
  Lines got = SeekRe("p\nxxp\nq\n", pattern.c_str(), 0);
  ASSERT_EQ(2u, got.size());
  EXPECT_EQ(M("[p]"), got[0].text);
  EXPECT_EQ(M("[xxp]"), got[1].text);
}

}  // namespace

namespace {

// A line the pattern selects, on which the library takes time in the square of the line's
// length to find the match near its end (every q starts an attempt that runs to the line's
// end): one call over the whole line takes seconds. A
// timer set to fire mid-line must be pumped, and its Abort honoured, during that line.
RecordingSeek* g_stopTarget = nullptr;
std::chrono::steady_clock::time_point g_stopAt;
bool g_stopped = false;
LRESULT CALLBACK StopProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_TIMER && g_stopTarget) {
    KillTimer(w, wp);
    g_stopTarget->Abort = true;
    g_stopAt = std::chrono::steady_clock::now();
    g_stopped = true;
    return 0;
  }
  return DefWindowProcA(w, m, wp, lp);
}

TEST(RegExpr, StopDuringALongLine) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = StopProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "SeekStopTest";
  RegisterClassA(&wc);
  HWND wnd = CreateWindowA("SeekStopTest", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
  ASSERT_NE(nullptr, wnd);
  TempFile f("x\n" + std::string(30000, 'q') + "Zq\nZq\n");
  for (uint32_t opt : {0u, uint32_t{soAllLines}}) {
    RecordingSeek s("q.*Y\\|Zq", nullptr, opt | soRegExpr);
    s.SetPumpWindows(wnd);
    g_stopTarget = &s;
    g_stopped = false;
    auto due = std::chrono::steady_clock::now() + std::chrono::milliseconds(150);
    SetTimer(wnd, 1, 150, nullptr);
    int r = s.SeekFile(f.path.c_str());
    auto back = std::chrono::steady_clock::now();
    ASSERT_TRUE(g_stopped) << "the timer was not pumped during the long line";
    EXPECT_EQ(0, r);
    for (const Found& l : s.lines) EXPECT_EQ(0, l.matches) << l;  // the line after it is not reached
    // From the timer's due time to the seeker's return: the wait for the next pump, and then
    // for the search to notice Abort.
    double ms = std::chrono::duration<double, std::milli>(back - due).count();
    double afterAbort = std::chrono::duration<double, std::milli>(back - g_stopAt).count();
    std::printf("stop during a long line (options %u): returned %.1f ms after the timer was due, %.1f ms after Abort\n",
                opt, ms, afterAbort);
    RecordProperty(opt ? "StopLatencyAllLinesMs" : "StopLatencyMs", static_cast<int>(ms + 0.5));
  }
  g_stopTarget = nullptr;
  DestroyWindow(wnd);
}

// In text read as bytes, '.' is spelled as a bracket of every byte but the line feed; escaped
// dots and bracket expressions stay as written.
TEST(RegExpr, BytePeriodsOutsideBrackets) {
  const std::pair<const char*, const char*> cases[] = {
      {".", "[^\n]"},
      {"a.*e", "a[^\n]*e"},
      {"\\.\\(.\\)", "\\.\\([^\n]\\)"},
      {"[.]", "[.]"},
      {"[].]x.", "[].]x[^\n]"},
      {"[^].]\\{2\\}.", "[^].]\\{2\\}[^\n]"},
      {"[\\.]", "[\\.]"},  // a backslash in a bracket is an ordinary byte
      {"[.", "[."},          // not closed: left for the library to report
      {"abc", "abc"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.second, BytePeriodPattern(c.first)) << c.first;
  // What it is for: in a legacy file '.' takes a byte above 0x7F, as grep's does.
  EXPECT_EQ((Lines{{1, 1, M("[caf\xe9] x"), false}}), SeekRe("caf\xe9 x\n", "caf.", soNoTextCheck));
}

// A word assertion under * or +, itself or in a group they repeat, is found wherever the
// library reads it as one; the looser pattern for the DFA swaps each for an empty group.
TEST(RegExpr, WordAssertionsUnderARepeat) {
  const std::pair<const char*, bool> cases[] = {
      {"\\(b\\>\\)+c", true},
      {"a\\|\\(b\\>\\)+\\(\\<c\\|d\\)+", true},
      {"\\(\\(\\<a\\)b\\)*", true},     // nested: the outer group repeats it
      {"\\(\\<a\\)?*", true},           // a stack of operators
      {"x\\b*", true},
      {"\\<\\(ab\\)+\\>", false},       // the repeated group holds none
      {"\\(\\<a\\)?b", false},          // ? does not repeat
      {"\\(\\<a\\)\\(b\\)+", false},    // the assertion's group is not the repeated one
      {"[\\<]*", false},                // in a bracket: bytes
      {"\\\\b*", false},                // an escaped backslash, then b
      {"\\(^a$\\)+", false},            // anchors are not word assertions
      {"\\(\\Ba", false},               // not closed: the library reports it
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.second, RegExprRepeatsWordAssertion(c.first, std::strlen(c.first))) << c.first;
  EXPECT_EQ("\\(a\\(\\)\\)+[\\<b]\\\\b\\(\\)", WithoutWordAssertions("\\(a\\>\\)+[\\<b]\\\\b\\B"));
}

// Such patterns once made the DFA read memory it never wrote and crash the program as the
// search began; the library now decides their lines, behind a looser DFA.
TEST(RegExpr, RepeatedWordAssertionsSearchWithoutCrashing) {
  const std::vector<ReCase> cases = {
      {"a\\|\\(b\\>\\)+\\(\\<c\\|d\\)+", "a\nb c\nbd\nxa\n", 0, {{1, 1, M("[a]"), false}, {1, 4, M("x[a]"), false}}},
      {"a\\<\\|\\([^x]\\>\\)+\\(\\<\\w\\|.*.\\)+", "abc\na b\nxx y\n-a\n", 0, {{1, 2, M("[a b]"), false}}},
      {"\\>\\(\\B \\|.\\)*\\Bc\\|\\b", "\n  \nx\n", 0, {{1, 3, M("[x]"), false}}},
      {"\\(x*\\>\\(\\B +c\\>\\|a*\\(a[ab]\\)+\\|\\B\\)+\\)*\\<", "  \nab\n", 0, {{2, 2, M("[a][b]"), false}}},
      // the looser DFA lets " xc" through; the library sees no word start before the space
      {"\\(\\(a\\|\\<\\(\\>\\W\\> \\|ax\\w\\|aa?aa\\)* \\)x\\)c", "a xc\nAxz xc\nqaxz xc\naXC\n", soIgnoreCase,
       {{1, 2, M("[Axz xc]"), false}, {1, 4, M("[aXC]"), false}}},
  };
  for (const auto& c : cases) EXPECT_EQ(c.expect, SeekRe(c.bytes, c.pattern, c.options)) << c.pattern;
}

// A back-reference's line is let through by a DFA of the pattern with a copy of the group in
// its place (the copy's own references copied in turn); where no copy can be made, the pattern
// is left as it is and the DFA's own looser form lets lines through.
TEST(RegExpr, BackReferencesBecomeCopiesOfTheirGroups) {
  const std::pair<const char*, const char*> cases[] = {
      {"\\([a-z][a-z]\\)\\1\\1", "\\([a-z][a-z]\\)\\([a-z][a-z]\\)\\([a-z][a-z]\\)"},
      {"\\(a\\)\\(b\\1\\)\\2", "\\(a\\)\\(b\\(a\\)\\)\\(b\\(a\\)\\)"},  // a copy's reference, copied
      {"\\(ab\\)\\1*", "\\(ab\\)\\(ab\\)*"},                                      // the copy is one operand
      {"\\(x\\)\\|\\1y", "\\(x\\)\\|\\(x\\)y"},
      {"[\\1]\\(a\\)\\\\1", "[\\1]\\(a\\)\\\\1"},                            // in a bracket, after \\\\: no reference
      {"\\(a\\1\\)", "\\(a\\1\\)"},                                                // the group is still open
      {"\\(a\\)\\2", "\\(a\\)\\2"},                                                // no such group
      {"\\(\\(\\(\\(a\\)\\1\\)\\2\\)\\3\\)\\4\\4\\4\\4\\4\\4\\4\\4\\4\\4\\4\\4\\4\\4\\4\\4\\4\\4\\4\\4\\4\\4\\4\\4\\4\\4\\4\\4\\4\\4\\4\\4\\4\\4\\4\\4\\4\\4\\4\\4\\4\\4\\4\\4\\4\\4\\4\\4\\4\\4\\4\\4\\4\\4\\4\\4\\4\\4\\4\\4\\4\\4\\4\\4",
       nullptr},  // copies past the limit: left as it is
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.second ? c.second : c.first, WithGroupsForBackReferences(c.first)) << c.first;
}

// The DFA that finds candidate lines among lines with carriage returns lets them stand where
// a line begins or ends, and nowhere else; where it cannot say so there is no such DFA.
TEST(RegExpr, CarriageReturnsAllowedAtLineEnds) {
  const std::pair<const char*, const char*> cases[] = {
      {";$", ";\r*$"},
      {"^#", "^\r*#"},
      {"^a\\|b$", "^\r*a\\|b\r*$"},
      {"\\(^x\\)\\($\\)", "\\(^\r*x\\)\\(\r*$\\)"},
      {"[$^]x\\\\$", "[$^]x\\\\\r*$"},          // a bracket keeps its own; after \\, $ is still one
      {"\\^x\\$\\|^y", "\\^x\\$\\|^\r*y"},        // escaped ones are none
      {"a$*", "a\r*$*"},                        // the $ keeps what follows it
      {"[[:alpha:]$]$", "[[:alpha:]$]\r*$"},
      {"abc", ""},                               // nothing to allow
      {"\\$", ""},
      {"^*x", ""},                               // the * would take the carriage returns
      {"^\\+x", ""},
      {"^a\\'", ""},                             // buffer anchors
      {"\\`a$", ""},
      {"a\r$", ""},                             // a carriage return of the pattern's own
  };
  for (const auto& c : cases) EXPECT_EQ(c.second, WithCarriageReturnsAtLineEnds(c.first)) << c.first;
}

// A pattern of bytes around a run of any bytes ("ab.*cd", anchored or not) has its matches
// found without the library: the same matches as the library's, line by line.
TEST(RegExpr, BytesAroundADotStarMatchAsTheLibraryMatches) {
  const char* const patterns[] = {".*e",     "ab.*",   "ab.*cd", "^ab.*cd", "ab.*cd$", "^a.*$", ".*cd$",
                                  "x.*x",    "aa.*aa", "b.*b",   "\xC3\xA9.*\xC3\xA9", "^.*a",
                                  "ab.**cd", "a.*b.*c", "a\\..*c"};  // the last three: the library's
  const std::string lines[] = {"e", "abcd", "ab cd abcd", "cdab", "abab cdcd", "xax", "x", "aaa", "aaaa",
                               std::string("ab\x01" "cd"), "\xC3\xA9x\xC3\xA9", "cd ab", "abcdcd e", "aaaaaa",
                               "xx", "bab", "a.bc", "abcd abcd cd"};
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\n";
  for (const char* pattern : patterns) {
    const std::string compiled = BytePeriodPattern(pattern);
    re_pattern_buffer buf;
    re_registers regs{};
    char err[kRegExprErrorSize];
    ASSERT_EQ(nullptr, CompileRegExpr(&buf, compiled.data(), compiled.size(), false, err)) << pattern;
    std::string expect;
    int no = 0;
    for (const std::string& line : lines) {
      ++no;
      const int n = static_cast<int>(line.size());
      std::string marked;
      int pos = 0;
      for (regoff_t r; pos <= n && (r = re_search(&buf, line.data(), n, pos, n - pos, &regs)) >= 0;) {
        const int e = static_cast<int>(regs.end[0]);
        marked += line.substr(pos, r - pos) + MATCH_BEGIN + line.substr(r, e - r) + MATCH_END;
        pos = e > r ? e : e + 1;
      }
      if (!marked.empty()) expect += std::to_string(no) + ":" + marked + (pos < n ? line.substr(pos) : "") + "\n";
    }
    ReleaseRegExpr(&buf, &regs);
    std::string got;
    for (const Found& f : SeekRe(bytes, pattern, soNoTextCheck)) got += std::to_string(f.lineNo) + ":" + f.text + "\n";
    EXPECT_EQ(expect, got) << pattern;
  }
}

// Lines with back-references are decided by the library behind the copies' DFA: the same lines
// and marks as ever, with ignore case and in lines where the group's text recurs only in part.
TEST(RegExpr, BackReferencesFindWhatTheLibraryFinds) {
  const std::vector<ReCase> cases = {
      {"\\([a-z][a-z]\\)\\1\\1", "ababab\nababa\nx ccccccy\nabcabc\n", 0,
       {{1, 1, M("[ababab]"), false}, {1, 3, M("x [cccccc]y"), false}}},
      {"\\(ab\\)\\1*x", "abababx\nabx\naabx ab\nbx\n", 0,
       {{1, 1, M("[abababx]"), false}, {1, 2, M("[abx]"), false}, {1, 3, M("a[abx] ab"), false}}},
      {"\\(a\\)\\(b\\1\\)\\2", "ababa\nabab\nxababay\n", 0,
       {{1, 1, M("[ababa]"), false}, {1, 3, M("x[ababa]y"), false}}},
      {"\\(a*\\)b\\1", "aabaa\nab\nb\nc\n", 0,
       {{1, 1, M("[aabaa]"), false}, {1, 2, M("a[b]"), false}, {1, 3, M("[b]"), false}}},
      {"\\(Ab\\)\\1", "abAB\naBab\nabba\n", soIgnoreCase, {{1, 1, M("[abAB]"), false}, {1, 2, M("[aBab]"), false}}},
  };
  for (const auto& c : cases) EXPECT_EQ(c.expect, SeekRe(c.bytes, c.pattern, c.options)) << c.pattern;
}

}  // namespace
