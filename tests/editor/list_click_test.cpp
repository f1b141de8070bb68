// Clicks and double-clicks on output list lines: what reaches the clipboard, the remembered line
// number and highlight, and the open request a double-click makes.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "ListClick.h"
#include "MsgBoxRecorder.h"
#include "TextSeek.h"

namespace {

std::string ReadClipboard() {
  std::string text;
  if (!OpenClipboard(nullptr)) return "<no clipboard>";
  if (HANDLE h = GetClipboardData(CF_TEXT)) {
    text = static_cast<const char*>(GlobalLock(h));
    GlobalUnlock(h);
  }
  CloseClipboard();
  return text;
}

struct OpenArgs {
  int calls = 0;
  std::string file, key;
  unsigned options = 0;
  int line = 0, column = -1, length = -1;
};

// A list, the main window's fields and a recorded open request.
struct ListFixture {
  std::vector<std::string> items;
  char lineText[900] = "";
  unsigned lineNo = 0;
  int col = 0, len = 0;
  TListContext c;
  int highlightItem = -1;
  OpenArgs opened;

  explicit ListFixture(std::vector<std::string> lines, bool ownSeeker = true, unsigned options = 0)
      : items(std::move(lines)) {
    c.Item = [this](int i, std::string& t) {
      if (i < 0 || i >= static_cast<int>(items.size())) return false;
      t = items[static_cast<size_t>(i)];
      return true;
    };
    c.LineText = lineText;
    c.LineTextSize = sizeof lineText;
    c.LineNo = &lineNo;
    c.HighlightCol = &col;
    c.HighlightLen = &len;
    c.OwnSeeker = ownSeeker;
    c.Options = options;
    c.KeyText = "the key";
  }
  // Each handler gets a context of its own, as the main window's handlers do: only the main
  // window's fields (and the item the highlight came from) carry over from the click.
  void Click(int index) {
    TListContext k = c;
    k.Selected = index;
    OnLineListClick(k);
    highlightItem = k.HighlightItem;
  }
  void DblClick(int index) {
    Click(index);  // the list reports the click first
    TListContext k = c;
    k.Selected = index;
    k.HighlightItem = highlightItem;
    OnLineListDblClick(k, [this](HWND, const char* f, const char* k, unsigned o, int l, int cl, int ln) {
      ++opened.calls;
      opened.file = f, opened.key = k, opened.options = o, opened.line = l, opened.column = cl, opened.length = ln;
      return true;
    });
  }
};

const char kLoc[] = "\x06" "C:\\d\\a b.txt, Line No 12";

struct ClickCase {
  const char* name;
  std::vector<std::string> items;
  bool ownSeeker;
  int index;
  const char* clip;  // null: clipboard unchanged
  unsigned lineNo;   // expected line number (starts at 99)
  int col, len, beeps;
};

TEST(ListClick, ClickCopiesLineAndRemembersPosition) {
  const ClickCase cases[] = {
      {"location", {kLoc}, true, 0, "C:\\d\\a b.txt", 12, 0, 0, 0},
      {"location without number text", {"\x06" "C:\\x.txt"}, true, 0, "C:\\x.txt", 99, 0, 0, 0},
      {"location with no digits", {"\x06" "C:\\x.txt, Line No "}, true, 0, "C:\\x.txt", 1, 0, 0, 0},
      {"match, accents kept", {kLoc, "\x02" "ab\x03" "cd\x04" " \xe9t\xe9"}, true, 1, "abcd \xe9t\xe9", 99, 2, 2, 0},
      {"match at first character", {kLoc, "\x02\x03" "ab\x04" "cd"}, true, 1, "abcd", 99, 0, 2, 0},
      {"old line of a replace run, highlight from the rewritten line",
       {kLoc, "\x02" "old\x03" "x\x04", "\x03" "new\x03" "yy\x04"}, false, 1, "oldx", 99, 3, 2, 0},
      {"rewritten line", {kLoc, "\x02" "o\x03" "x\x04", "\x03" "ne\x03" "yy\x04"}, false, 2, "neyy", 99, 2, 2, 0},
      {"notice", {"\x04" "----1 match(es) found----"}, true, 0, nullptr, 99, 0, 0, 0},
      {"error", {"\x05" "Cannot open x"}, true, 0, nullptr, 99, 0, 0, 0},
      {"match without markers beeps", {kLoc, "\x02" "plain"}, true, 1, "plain", 99, 0, 0, 1},
      {"match without end marker", {kLoc, "\x02" "ab\x03" "cd"}, true, 1, "abcd", 99, 2, 0, 1},
      {"replace run, rewritten line missing", {kLoc, "\x02" "o\x03" "x\x04", "\x04" "--"}, false, 1, "ox", 99, 0, 0, 1},
  };
  for (const ClickCase& k : cases) {
    SCOPED_TRACE(k.name);
    MsgBoxRecorder rec;
    ASSERT_TRUE(PutClipboardText(nullptr, "unchanged"));
    ListFixture f(k.items, k.ownSeeker);
    f.lineNo = 99;
    f.Click(k.index);
    EXPECT_EQ(ReadClipboard(), k.clip ? k.clip : "unchanged");
    EXPECT_EQ(f.lineNo, k.lineNo);
    EXPECT_EQ(f.col, k.col);
    EXPECT_EQ(f.len, k.len);
    EXPECT_EQ(static_cast<int>(rec.beeps.size()), k.beeps);
    EXPECT_TRUE(rec.boxes.empty());
  }
}

TEST(ListClick, LongLineIsCutInLineTextButCopiedWhole) {
  std::string text(1500, 'q');
  ListFixture f({kLoc, "\x02" + text});
  MsgBoxRecorder rec;
  f.Click(1);
  EXPECT_EQ(ReadClipboard(), text);
  EXPECT_EQ(std::string(f.lineText), text.substr(0, 899));
}

struct DblCase {
  const char* name;
  std::vector<std::string> items;
  bool ownSeeker;
  unsigned options;
  int index;
  int calls;
  const char* file;
  int line, col, len, beeps;
};

TEST(ListClick, DoubleClickOpensFileAtLineWithMatch) {
  const std::string loc5 = "\x06" "C:\\f.txt, Line No 5";
  const DblCase cases[] = {
      {"match line, match at first character", {loc5, "\x02\x03" "ab\x04" "cd"}, true, 0, 1, 1, "C:\\f.txt", 5, 0, 2, 0},
      {"location line of a search", {loc5, "\x02" "xy\x03" "abc\x04"}, true, 0, 0, 1, "C:\\f.txt", 5, 2, 3, 0},
      {"location line of a replace run: rewritten line",
       {loc5, "\x02" "x\x03" "a\x04", "\x03" "xy\x03" "zzz\x04"}, false, 0, 0, 1, "C:\\f.txt", 5, 2, 3, 0},
      {"rewritten line: file from two lines above",
       {"\x06" "C:\\g.txt, Line No 7", "\x02" "a\x03" "b\x04", "\x03" "a\x03" "zz\x04"}, false, 0, 2, 1, "C:\\g.txt",
       7, 1, 2, 0},
      {"names-only location line", {loc5, "\x06" "C:\\h.txt, Line No 1"}, true, soNamesOnly, 1, 1, "C:\\h.txt", 1, 0,
       0, 0},
      {"match line without markers still opens", {loc5, "\x02" "plain"}, true, 0, 1, 1, "C:\\f.txt", 5, 0, 0, 2},
      {"summary line does nothing", {loc5, "\x02\x03" "a\x04", "\x04" "----1 match(es)----"}, true, 0, 2, 0, "", 0,
       -1, -1, 0},
      {"error line does nothing", {"\x05" "Cannot open"}, true, 0, 0, 0, "", 0, -1, -1, 0},
  };
  for (const DblCase& k : cases) {
    SCOPED_TRACE(k.name);
    MsgBoxRecorder rec;
    ASSERT_TRUE(PutClipboardText(nullptr, "unchanged"));
    ListFixture f(k.items, k.ownSeeker, k.options);
    f.DblClick(k.index);
    EXPECT_EQ(f.opened.calls, k.calls);
    if (k.calls) {
      EXPECT_EQ(f.opened.file, k.file);
      EXPECT_EQ(f.opened.key, "the key");
      EXPECT_EQ(f.opened.options, k.options);
      EXPECT_EQ(f.opened.line, k.line);
      EXPECT_EQ(f.opened.column, k.col);
      EXPECT_EQ(f.opened.length, k.len);
      EXPECT_EQ(ReadClipboard(), "the key");  // not the file path
      EXPECT_EQ(f.len, 0);                     // reset for the next double-click
    }
    EXPECT_EQ(static_cast<int>(rec.beeps.size()), k.beeps);
  }
}

TEST(ListClick, NoSelectionDoesNothing) {
  ListFixture f({kLoc});
  ASSERT_TRUE(PutClipboardText(nullptr, "unchanged"));
  f.DblClick(-1);
  EXPECT_EQ(f.opened.calls, 0);
  EXPECT_EQ(ReadClipboard(), "unchanged");
}

// The seeker's own excerpts of a long line, collected as list lines.
class ExcerptSeeker : public TGrepTextSeek {
 public:
  std::vector<std::string> lines;
  bool LineFound(TSeekLine& line) override {
    if (line.LineNo > 0 && line.Text) lines.push_back(std::string("\x02") + line.Text);
    return true;
  }
  int Summary(char*, int) override { return 0; }
};

TEST(ListClick, MatchInExcerptOfLongLineGetsItsRealColumn) {
  char dir[MAX_PATH];
  GetTempPathA(MAX_PATH, dir);
  std::string path = std::string(dir) + "vx_excerpt_test.txt";
  std::string longLine = std::string(2500, 'x') + "needle" + std::string(3000, 'y') + "needle" + "zz";
  {
    std::ofstream out(path, std::ios::binary);
    out << "first\r\n" << longLine << "\r\nneedle short\n";
  }
  ExcerptSeeker seeker;
  ASSERT_EQ(seeker.SeekFile(path.c_str(), "needle", 0), 3);
  seeker.CloseInput();
  // One excerpt for the long line (its first match counts), the short line whole.
  ASSERT_EQ(seeker.lines.size(), 2u);
  ASSERT_EQ(seeker.lines[0].compare(0, 4, "\x02..."), 0);
  const int realCols[] = {2500, 0};
  const unsigned lineNos[] = {2, 3};
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    char loc[400];
    std::snprintf(loc, sizeof loc, "\x06%s, Line No %u", path.c_str(), lineNos[i]);
    ListFixture f({loc, seeker.lines[i]});
    MsgBoxRecorder rec;
    f.DblClick(1);
    EXPECT_EQ(f.opened.line, static_cast<int>(lineNos[i]));
    EXPECT_EQ(f.opened.column, realCols[i]);
    EXPECT_EQ(f.opened.length, 6);
    EXPECT_EQ(longLine.substr(static_cast<size_t>(realCols[0]), 6), "needle");
  }
  DeleteFileA(path.c_str());
}

}  // namespace

namespace {

// Every match gets its own real column: each excerpt of a line with a repeated text, a replace
// run's line cut to a list excerpt although shorter than a search's long line, and a long line
// of a UTF-16 file.
TEST(ListClick, EveryListedMatchGetsItsOwnRealColumn) {
  char dir[MAX_PATH];
  GetTempPathA(MAX_PATH, dir);
  const std::string path = std::string(dir) + "vx_columns_test.txt";
  // 40 matches with the same text around each: too many for one excerpt.
  std::string repeated;
  for (int i = 0; i < 40; ++i) repeated += std::string(200, 'x') + "needle";

  // The seeker's excerpts, each under a location line of its own, in a UTF-8 and a UTF-16 file.
  for (bool utf16 : {false, true}) {
    SCOPED_TRACE(utf16 ? "UTF-16" : "UTF-8");
    {
      std::ofstream out(path, std::ios::binary);
      std::string text = "first\r\n" + repeated + "\r\n";
      if (!utf16) {
        out << text;
      } else {
        out << "\xFF\xFE";
        for (char ch : text) out << ch << '\0';
      }
    }
    ExcerptSeeker seeker;
    ASSERT_EQ(seeker.SeekFile(path.c_str(), "needle", 0), 40);
    seeker.CloseInput();
    ASSERT_GE(seeker.lines.size(), 3u);
    char loc[400];
    std::snprintf(loc, sizeof loc, "\x06%s, Line No 2", path.c_str());
    std::vector<std::string> items;
    for (const std::string& l : seeker.lines) items.push_back(loc), items.push_back(l);
    int before = 0;  // matches listed in the excerpts before
    for (size_t i = 0; i < seeker.lines.size(); ++i) {
      SCOPED_TRACE(i);
      ListFixture f(items);
      MsgBoxRecorder rec;
      f.DblClick(static_cast<int>(2 * i + 1));
      EXPECT_EQ(f.opened.line, 2);
      EXPECT_EQ(f.opened.column, 200 + before * 206);
      EXPECT_EQ(f.opened.length, 6);
      before += static_cast<int>(std::count(seeker.lines[i].begin(), seeker.lines[i].end(), MATCH_BEGIN));
    }
  }

  // A replace run lists the rewritten line cut to an excerpt around its first replacement.
  {
    std::ofstream out(path, std::ios::binary);
    out << "first\n" << std::string(900, 'a') << "new" << std::string(100, 'b') << "\n";
  }
  char loc[400];
  std::snprintf(loc, sizeof loc, "\x06%s, Line No 2", path.c_str());
  const std::string swapped = "\x03..." + std::string(300, 'a') + "\x03new\x04" + std::string(100, 'b');
  ListFixture f({loc, "\x02...aaa\x03old\x04", swapped}, false);
  MsgBoxRecorder rec;
  f.DblClick(1);
  EXPECT_EQ(f.opened.column, 900);
  EXPECT_EQ(f.opened.length, 3);
  DeleteFileA(path.c_str());
}

}  // namespace
