// The text seeker with plain matching: marking, options, counts, failures, long lines, pumping.
#include <windows.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MsgBoxRecorder.h"
#include "SeekTestUtil.h"

namespace {

using Lines = std::vector<Found>;

// Each call builds its own seeker, so the totals and options of one search never reach the next.
// The lines come back in the order LineFound received them; `result` is optional and takes what
// SeekFile returned.
Lines Seek(const std::string& bytes, const char* text, uint32_t options, int* result = nullptr) {
  TempFile f(bytes);
  RecordingSeek s(nullptr, nullptr, options);
  EXPECT_NE(nullptr, s.SetSearchText(text));
  int r = s.SeekFile(f.path.c_str());
  if (result) *result = r;
  return s.lines;
}

struct PlainCase {
  const char* what;
  std::string bytes;
  const char* text;
  uint32_t options;
  Lines expect;
};

TEST(TextSeek, PlainMatching) {
  const std::vector<PlainCase> cases = {
      {"two adjacent", "abab\n", "ab", 0, {{2, 1, M("[ab][ab]"), false}}},
      {"no overlap", "aaaa\n", "aa", 0, {{2, 1, M("[aa][aa]"), false}}},
      {"line numbers", "x\nfoo\ny\nfoo foo\n", "foo", 0,
       {{1, 2, M("[foo]"), false}, {2, 4, M("[foo] [foo]"), false}}},
      {"case matters", "Foo FOO foo\n", "foo", 0, {{1, 1, M("Foo FOO [foo]"), false}}},
      {"ignore case", "Foo FOO foo\n", "FOO", soIgnoreCase, {{3, 1, M("[Foo] [FOO] [foo]"), false}}},
      {"ignore case leaves 0xC9/0xE9 apart", "\xc9t\xe9t\xe9\n", "\xc9t", soIgnoreCase | soNoTextCheck,
       {{1, 1, M("[\xc9t]\xe9t\xe9"), false}}},
      {"high byte at both ends", "x\xe9zz\xe9y\n", "\xe9zz\xe9", soNoTextCheck, {{1, 1, M("x[\xe9zz\xe9]y"), false}}},
      {"whole word boundaries", "foo.bar\n(foo)\nat foo\nfoobar\nfoo_bar\nxfoo\n2foo\n\xe9" "foo\xe9\n",
       "foo", soWholeWord | soNoTextCheck,
       {{1, 1, M("[foo].bar"), false},
        {1, 2, M("([foo])"), false},
        {1, 3, M("at [foo]"), false},
        {1, 8, M("\xe9[foo]\xe9"), false}}},
      {"whole word after a marked match", "-a-a\n", "-a", soWholeWord, {{2, 1, M("[-a][-a]"), false}}},
      {"text longer than every line", "ab\nabc\n", "abcd", 0, {}},
      {"CRLF line ends", "foo\r\nbar\r\nfoo\r\n", "foo", 0,
       {{1, 1, M("[foo]"), false}, {1, 3, M("[foo]"), false}}},
      {"CR is not part of the line", "foo\r\n", "o\r", 0, {}},
      {"a final line without LF keeps its CR", "ab\nfoo\r", "o\r", 0, {{1, 2, M("fo[o\r]"), false}}},
      {"LF CR counts once", "a\n\r\rfoo\nfoo", "foo", 0, {{1, 2, M("[foo]"), false}, {1, 3, M("[foo]"), false}}},
      {"NUL ends the text", std::string("ab\0foo\nfoo\n", 11), "foo", soNoTextCheck,
       {{1, 2, M("[foo]"), false}}},
      {"text ending the file without LF", "x\nlast foo", "foo", 0, {{1, 2, M("last [foo]"), false}}},
      {"carriage returns only", "\r\r\r\r", "a", 0, {}},
      {"empty file", "", "a", 0, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(c.expect, Seek(c.bytes, c.text, c.options)) << c.what;
}

TEST(TextSeek, NamesOnlyCountsOneMatchPerFile) {
  std::string bytes;
  for (int i = 0; i < 10; ++i) bytes += "x\nhit hit\n";
  TempFile f(bytes);
  RecordingSeek s("hit", nullptr, soNamesOnly);
  EXPECT_EQ(1, s.SeekFile(f.path.c_str()));
  EXPECT_EQ((Lines{{1, 2, "", true}}), s.lines);
  EXPECT_EQ(1, s.TotalMatches);
  EXPECT_EQ(1, s.FilesMatched);
}

// Lines without a match arrive with a count of 0. The CR of "two" is dropped, and "three" is
// passed although no line feed ends it.
TEST(TextSeek, AllLinesPassesEveryLineWhole) {
  EXPECT_EQ((Lines{{0, 1, "one", false}, {0, 2, "two", false}, {0, 3, "three", false}}),
            Seek("one\ntwo\r\nthree", "zz", soAllLines));
  // A long line reaches LineFound whole, with all its markers, in LineBuf.
  std::string big(300000, 'a');
  big[100] = big[70000] = big[299999] = 'Z';
  Lines got = Seek("x\n" + big + "\ny\n", "Z", soAllLines);
  ASSERT_EQ(3u, got.size());
  std::string marked = big;
  // Replaced from the back, because each replacement turns one byte into three and would shift the
  // offsets behind it.
  marked.replace(299999, 1, M("[Z]"));
  marked.replace(70000, 1, M("[Z]"));
  marked.replace(100, 1, M("[Z]"));
  EXPECT_EQ((Found{3, 2, marked, false}), got[1]);
  EXPECT_EQ((Found{0, 3, "y", false}), got[2]);
}

// The totals add up over SeekFile calls: 3 from a, 0 from b and 1 from c make 4. The line whose
// LineFound call returns false is not counted, so c yields 1 rather than 2. Input is back at -1
// even after such an early stop.
TEST(TextSeek, CountsAcrossFilesAndStopOnFalse) {
  TempFile a("foo\nfoo foo\n"), b("none\n"), c("foo\nfoo\nfoo\n");
  RecordingSeek s("foo");
  EXPECT_EQ(3, s.SeekFile(a.path.c_str()));
  EXPECT_EQ(0, s.SeekFile(b.path.c_str()));
  s.stopAfter = 3;  // the fourth call overall: second line of c
  EXPECT_EQ(1, s.SeekFile(c.path.c_str()));
  EXPECT_EQ(4, s.TotalMatches);
  EXPECT_EQ(2, s.FilesMatched);
  EXPECT_EQ(-1, s.Input);
}

TEST(TextSeek, FailuresAndNotices) {
  MsgBoxRecorder rec;
  RecordingSeek s;
  EXPECT_EQ(nullptr, s.SetSearchText(""));
  // The refused empty text leaves the seeker without one, so this call fails over the missing
  // text. The next passes a text with a null path, which leaves only the path to complain about.
  EXPECT_EQ(-1, s.SeekFile("x.txt"));
  EXPECT_EQ(-1, s.SeekFile(nullptr, "abc"));
  std::vector<std::string> texts;
  for (auto& b : rec.boxes) texts.push_back(b.text);
  EXPECT_EQ((std::vector<std::string>{"A null search string has been specified",
                                      "No 'grep' search string has been specified",
                                      "No 'grep' file path has been specified"}),
            texts);
  rec.Clear();
  // A file that cannot be opened (or vanished after being found): a notice, no box.
  s.TotalMatches = s.FilesMatched = 0;
  EXPECT_EQ(-1, s.SeekFile("vanished_file.txt"));
  EXPECT_TRUE(rec.boxes.empty());
  ASSERT_EQ(1u, s.lines.size());
  EXPECT_EQ(0, s.lines[0].lineNo);
  EXPECT_EQ(0u, s.lines[0].text.find("*** Could not open input file \"vanished_file.txt\" ***\n***Problem: "));
  EXPECT_EQ(0, s.TotalMatches);
  EXPECT_EQ(0, s.FilesMatched);
  EXPECT_EQ(-1, s.Input);
}

TEST(TextSeek, BinaryFileSkippedUnlessCheckSuppressed) {
  std::string bytes("abc\0 foo\nfoo\n", 13);
  int r = 7;
  EXPECT_TRUE(Seek(bytes, "foo", 0, &r).empty());
  EXPECT_EQ(0, r);
  EXPECT_EQ(1u, Seek(bytes, "foo", soNoTextCheck, &r).size());
  EXPECT_EQ(1, r);
  EXPECT_EQ(1u, Seek("caf\xc3\xa9 foo\n", "foo", 0).size());  // UTF-8 is text
}

TEST(TextSeek, OptionsChangedLaterAreHonoured) {
  TempFile f("FOO\n");
  RecordingSeek s("foo");
  EXPECT_EQ(0, s.SeekFile(f.path.c_str()));
  // A null text keeps "foo" while the options change. The later write to OptionBits goes through
  // no method, so SeekFile itself has to notice that case matters again.
  EXPECT_EQ(1, s.SeekFile(f.path.c_str(), nullptr, soIgnoreCase));
  s.OptionBits = 0;  // written directly by the owner
  EXPECT_EQ(0, s.SeekFile(f.path.c_str()));
}

// Long lines: matches anywhere, real line numbers, excerpts within bounds.
TEST(TextSeek, LongLines) {
  const int kLen = 10 * 1024 * 1024;
  std::string big(kLen, 'x');
  for (int i = 1; i < kLen / 997; ++i) big[static_cast<size_t>(i) * 997] = ' ';
  // Straddles the end of the first read: the file starts with "a\n", then this line.
  big.replace(kSeekReadSize - 2 - 3, 6, "NEEDLE");
  big.replace(kLen - 6, 6, "NEEDLE");
  std::string bytes = "a\n" + big + "\nNEEDLE\n" + std::string(5000, 'y') + "NEEDLE\n";
  int r = 0;
  Lines got = Seek(bytes, "NEEDLE", 0, &r);
  EXPECT_EQ(4, r);
  int onLine2 = 0;
  for (const auto& l : got) {
    EXPECT_LE(l.text.size(), static_cast<size_t>(kShownLineMax));
    EXPECT_FALSE(l.text.empty());
    if (l.lineNo == 2) onLine2 += l.matches;
  }
  EXPECT_EQ(2, onLine2);
  ASSERT_GE(got.size(), 3u);
  EXPECT_EQ((Found{1, 3, M("[NEEDLE]"), false}), got[got.size() - 2]);
  EXPECT_EQ(4, got.back().lineNo);
  EXPECT_NE(std::string::npos, got.back().text.find(M("[NEEDLE]")));
  EXPECT_EQ(0u, got.back().text.find("..."));
  // The first excerpt shows the match with its context.
  EXPECT_EQ("..." + std::string(kExcerptContext, 'x') + M("[NEEDLE]"), got[0].text.substr(0, 3 + kExcerptContext + 8));
}

TEST(TextSeek, ManyMatchesOnALongLineAreAllShown) {
  std::string line;
  for (int i = 0; i < 3000; ++i) line += "ab-";
  int r = 0;
  Lines got = Seek(line + "\nab\n", "ab", 0, &r);
  EXPECT_EQ(3001, r);
  int total = 0;
  for (const auto& l : got) {
    EXPECT_LE(l.text.size(), static_cast<size_t>(kShownLineMax));
    if (l.lineNo == 1) {
      total += l.matches;
      size_t marks = 0;
      for (char c : l.text) marks += c == MATCH_BEGIN;
      // An excerpt's count must equal the markers it shows; with the sum of 3000 below, no match
      // is dropped or reported twice.
      EXPECT_EQ(static_cast<size_t>(l.matches), marks);
    }
  }
  EXPECT_EQ(3000, total);
  EXPECT_EQ(2, got.back().lineNo);
}

TEST(TextSeek, LineNumbersAcrossReadBlocks) {
  std::string bytes;
  std::vector<int> expect;
  for (int i = 1; i <= 40000; ++i) {
    // Gives 41 hits, the 40 multiples of 997 up to 39880 and the last line, in about 520 KB of
    // mixed CR LF and LF endings.
    bool hit = i % 997 == 0 || i == 40000;
    bytes += hit ? "line with target\r\n" : "nothing here\n";
    if (hit) expect.push_back(i);
  }
  Lines got = Seek(bytes, "TARGET", soIgnoreCase);
  std::vector<int> nos;
  for (const auto& l : got) nos.push_back(l.lineNo);
  EXPECT_EQ(expect, nos);
}

// Pumping: a message posted to a registered window runs before the first line; its handler
// can set Abort, which stops the file before the next line.
RecordingSeek* g_abortTarget = nullptr;
LRESULT CALLBACK AbortProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_APP && g_abortTarget) g_abortTarget->Abort = true;
  return DefWindowProcA(w, m, wp, lp);
}

TEST(TextSeek, AbortFromAPumpedMessage) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = AbortProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "SeekPumpTest";
  RegisterClassA(&wc);
  // A message-only window: it is never shown but can receive posted messages.
  HWND wnd = CreateWindowA("SeekPumpTest", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
  ASSERT_NE(nullptr, wnd);
  std::string bytes;
  for (int i = 0; i < 300; ++i) bytes += "foo\n";
  for (uint32_t opt : {0u, uint32_t{soAllLines}}) {
    TempFile f(bytes);
    RecordingSeek s("foo", nullptr, opt);
    s.SetPumpWindows(wnd);
    g_abortTarget = &s;
    // Posting only queues the message; AbortProc runs once SeekFile pumps, so the target has to be
    // set by then.
    PostMessageA(wnd, WM_APP, 0, 0);
    EXPECT_EQ(0, s.SeekFile(f.path.c_str())) << opt;
    EXPECT_TRUE(s.lines.empty());
    // Abort set during a line stops the file before its next line; what was reported counts.
    s.abortOnCall = true;
    // The handler left Abort set, yet this run reaches its first line: a new SeekFile call does
    // not inherit the flag.
    EXPECT_EQ(1, s.SeekFile(f.path.c_str())) << opt;
    EXPECT_EQ(1, s.TotalMatches);
  }
  // The seekers of the loop are gone by now, so the window procedure must not keep a pointer to
  // one.
  g_abortTarget = nullptr;
  DestroyWindow(wnd);
}

}  // namespace
