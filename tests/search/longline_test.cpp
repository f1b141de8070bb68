// A plain search holds a long line only in windows of its read block. LineFound must get the very
// calls a search of the whole line gives: texts, excerpts, counts, line numbers, offsets and
// spans, also when it answers false. Files put matches at window ends, across them, next to word
// bytes, before and behind NULs and carriage returns, densely and sparsely, on lines shorter and
// longer than what can be shown whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SeekTestUtil.h"

namespace {

class WindowSeek : public RecordingSeek {
 public:
  using RecordingSeek::RecordingSeek;
  void SetReadSize(size_t n) { ReadBlockSize = n; }
  void SetLongLineCap(size_t n) { LongLineCap = n; }
  void SetWholeLines(bool on) { WholeLines = on; }
  std::vector<std::string> calls;
  bool LineFound(TSeekLine& l) override {
    std::string call = "line " + std::to_string(l.LineNo) + ", " + std::to_string(l.Matches) + " matches, offset " +
                       std::to_string(l.Offset) + ", length " + std::to_string(l.Length) + ", spans";
    for (int i = 0; l.Spans && i < l.Matches; ++i)
      call += " " + std::to_string(l.Spans[i].b) + "-" + std::to_string(l.Spans[i].e);
    std::string text = l.Text ? std::string(l.Text, l.Length >= 0 ? static_cast<size_t>(l.Length) : std::strlen(l.Text))
                              : "(null)";
    for (char& c : text) c = c == MATCH_BEGIN ? '[' : c == MATCH_END ? ']' : c == '\r' ? '~' : c == '\0' ? '@' : c;
    calls.push_back(call + ": " + text);
    return RecordingSeek::LineFound(l);
  }
};

struct SeekRun {
  std::vector<std::string> calls;
  int result;
  int total;
};

struct Setting {
  const char* what;
  uint32_t options;
  bool wholeLines;
};

// cap 0: every line held whole.
SeekRun SeekWith(const std::string& path, const std::string& text, const Setting& set, size_t readSize, size_t cap,
             int stopAfter) {
  WindowSeek s(nullptr, nullptr, set.options | soNoTextCheck);
  EXPECT_NE(nullptr, s.SetSearchText(text.c_str()));
  s.SetReadSize(readSize);
  s.SetLongLineCap(cap);
  s.SetWholeLines(set.wholeLines);
  s.stopAfter = stopAfter;
  int r = s.SeekFile(path.c_str());
  return {s.calls, r, s.TotalMatches};
}

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// "foo" after gaps of every length from 0 to 40: matches at every offset of small windows.
std::string EveryOffset(int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += "foo" + std::string(static_cast<size_t>(i % 41), i % 3 ? '.' : 'x');
  return out;
}

// foo among word bytes and separators, in varying spacing.
std::string WordMix(int n) {
  const char* const tokens[] = {"foo", "xfoo", "foox", "foo_", "(foo)", "foofoo", "FOO", "_foo", "2foo", "foo."};
  const char* const seps[] = {" ", "", ".", "  ", "-", "\t"};
  std::string out;
  for (int i = 0; i < n; ++i) out += std::string(tokens[i % 10]) + seps[i % 6] + std::string(static_cast<size_t>(i % 13), ' ');
  return out;
}

struct LongCase {
  const char* what;
  std::string bytes;
  std::string text;
};

std::vector<LongCase> Cases() {
  const std::string nul(1, '\0');
  const std::string sparse = Repeat(std::string(487, 'y') + "foo", 300);
  return {
      {"match-free long line", "a\n" + std::string(50000, 'x') + "\nfoo\n", "foo"},
      {"matches at every window offset", "foo\n" + EveryOffset(3000) + "\nfoo x\n", "foo"},
      {"a long text across windows", "\n" + Repeat(std::string(977, 'y') + "needle-of-20-chars-y", 40) + "\n", "needle-of-20-chars-y"},
      {"whole words at window ends", WordMix(4000) + "\n" + WordMix(30) + "\n", "foo"},
      {"a match behind a marked match", Repeat("-a-a x-a -ab ", 3000) + "\n", "-a"},
      {"mixed case", Repeat("FoO fOo foo bar ", 3000) + "\n", "FOO"},
      {"NUL early in a long line", "x\nfoo" + nul + std::string(40000, 'f') + "foo\nfoo\n", "foo"},
      {"NUL behind many matches", Repeat("foo..", 300) + nul + Repeat("foo..", 8000) + "\n", "foo"},
      {"NUL deep in a long line", EveryOffset(2000) + nul + EveryOffset(500) + "\nfoo\n", "foo"},
      {"carriage returns ending a long line", EveryOffset(2000) + "foo\r\r\r\nfoo\r\r\n", "o\r"},
      {"carriage returns inside a long line", Repeat("foo\r\r\r\rfoo" + std::string(300, 'z'), 200) + "\r\n", "o\r\r"},
      {"carriage returns leading a long line", "a\n" + std::string(3000, '\r') + EveryOffset(1000) + "\n", "foo"},
      {"a line of carriage returns", "a\n" + std::string(5000, '\r') + "\nfoo\n\r\r", "foo"},
      {"a final long line keeps its carriage returns", "foo\n" + EveryOffset(1000) + "foo\r\r", "o\r"},
      {"dense matches in many excerpts", Repeat("ab-", 20000) + "\nab\n", "ab"},
      {"sparse matches", sparse + "\n" + sparse, "foo"},
      {"clusters of matches", Repeat(Repeat("foo ", 60) + std::string(3000, 'w'), 20) + "\n", "foo"},
      {"just short enough to be shown whole", std::string(kShownLineMax - 9, 'q') + "foo\n" +
                                                  std::string(kShownLineMax - 8, 'q') + "foo\n", "foo"},
      {"a match too long for an excerpt", Repeat(std::string(3000, 'x') + std::string(2100, 'q'), 3) + "\n",
       std::string(2100, 'q')},
      {"long and short lines", EveryOffset(800) + "\nfoo\n\n" + Repeat("yfoo", 5000) + "\nxfoo\n" + EveryOffset(700), "foo"},
  };
}

// Every case with every setting gives the same calls with windows of several sizes as with the
// whole line, also when LineFound stops the file on its second call.
TEST(LongLineWindows, SameCallsAsTheWholeLine) {
  const Setting settings[] = {
      {"plain", 0, false},
      {"ignore case, whole word", soIgnoreCase | soWholeWord, false},
      {"whole word", soWholeWord, false},
      {"names only", soNamesOnly, false},
      {"all lines", soAllLines, false},
      {"whole lines", 0, true},
  };
  struct Window {
    size_t readSize, cap;
  };
  const Window windows[] = {{16, 1}, {17, 40}, {64, 100}, {1000, 3000}};
  for (const LongCase& c : Cases()) {
    TempFile f(c.bytes);
    for (const Setting& set : settings) {
      for (int stopAfter : {-1, 1}) {
        SeekRun whole = SeekWith(f.path, c.text, set, kSeekReadSize, 0, stopAfter);
        for (const Window& w : windows) {
          SeekRun win = SeekWith(f.path, c.text, set, w.readSize, w.cap, stopAfter);
          SCOPED_TRACE(std::string(c.what) + ", " + set.what + ", read " + std::to_string(w.readSize) + ", cap " +
                       std::to_string(w.cap) + ", stop after " + std::to_string(stopAfter));
          EXPECT_EQ(whole.result, win.result);
          EXPECT_EQ(whole.total, win.total);
          ASSERT_EQ(whole.calls.size(), win.calls.size());
          for (size_t i = 0; i < whole.calls.size(); ++i) ASSERT_EQ(whole.calls[i], win.calls[i]) << "call " << i;
        }
      }
    }
  }
}

// The comparison above is only worth something if the cases reach excerpts and lines shown
// whole.
TEST(LongLineWindows, CasesShowExcerptsAndWholeLines) {
  bool excerpt = false, whole = false;
  for (const LongCase& c : Cases()) {
    TempFile f(c.bytes);
    SeekRun r = SeekWith(f.path, c.text, {"plain", 0, false}, 64, 100, -1);
    for (const std::string& call : r.calls) {
      excerpt |= call.find("spans:") != std::string::npos && call.find("...") != std::string::npos;
      whole |= call.find(", spans ") != std::string::npos;
    }
  }
  EXPECT_TRUE(excerpt);
  EXPECT_TRUE(whole);
}

}  // namespace
