// The replace engine rewrites files byte for byte: every result is compared with the output of
// a separate reference replacement written out plainly below (it never calls the engine).
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <tuple>
#include <vector>

#include "MsgBoxRecorder.h"
#include "SwapTestUtil.h"
#include "TextEncoding.h"

namespace {

bool IsWordByte(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
char Up(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

// One line's searched text (before any NUL) with every match replaced, left to right, matches
// never overlapping. A match right behind an accepted one has a boundary before it.
std::string RefLine(const std::string& line, const std::string& key, const std::string& repl, uint32_t opt) {
  if (opt & soRegExpr) {
    std::string out;
    std::regex re(key, (opt & soIgnoreCase) ? std::regex::icase : std::regex::ECMAScript);
    return std::regex_replace(line, re, repl);
  }
  std::string out;
  size_t i = 0, lastEnd = std::string::npos;
  while (i < line.size()) {
    bool hit = i + key.size() <= line.size();
    for (size_t k = 0; hit && k < key.size(); ++k)
      hit = (opt & soIgnoreCase) ? Up(line[i + k]) == Up(key[k]) : line[i + k] == key[k];
    if (hit && (opt & soWholeWord)) {
      bool before = i > 0 && i != lastEnd && IsWordByte(line[i - 1]);
      bool after = i + key.size() < line.size() && IsWordByte(line[i + key.size()]);
      hit = !before && !after;
    }
    if (hit) {
      out += repl;
      i += key.size();
      lastEnd = i;
    } else {
      out += line[i++];
    }
  }
  return out;
}

// The whole file: a line feed ends a line; carriage returns right before it, and those right
// after it, are line end; bytes after a NUL in a line are never searched. Line ends and
// everything not searched are copied as they are.
std::string RefReplace(const std::string& s, const std::string& key, const std::string& repl, uint32_t opt) {
  std::string out;
  size_t p = 0;
  bool afterLF = false;
  while (p < s.size()) {
    size_t start = p;
    if (afterLF)
      while (p < s.size() && s[p] == '\r') ++p;
    out.append(s, start, p - start);
    if (p >= s.size()) break;
    size_t nl = s.find('\n', p);
    size_t stop = nl == std::string::npos ? s.size() : nl + 1;
    size_t end = nl == std::string::npos ? s.size() : nl;
    if (nl != std::string::npos)
      while (end > p && s[end - 1] == '\r') --end;
    std::string line = s.substr(p, end - p);
    size_t nul = line.find('\0');
    std::string searched = line.substr(0, nul);
    out += RefLine(searched, key, repl, opt);
    if (nul != std::string::npos) out += line.substr(nul);
    out.append(s, end, stop - end);
    p = stop;
    afterLF = true;
  }
  return out;
}

// Lines of 'x' ending in LF, 100 bytes each, with `put` written at each given offset.
std::string Padded(size_t size, const std::vector<std::pair<size_t, std::string>>& puts) {
  std::string s;
  while (s.size() < size) s += std::string(99, 'x') + "\n";
  s.resize(size);
  for (const auto& p : puts) s.replace(p.first, p.second.size(), p.second);
  return s;
}

std::string LongLine() {
  std::string s(3 << 20, 'a');
  for (size_t at : {size_t(0), size_t(16383), size_t(262143), size_t(1 << 20), s.size() - 3}) s.replace(at, 3, "foo");
  return "head foo\n" + s + "\r\ntail foo";
}

struct ExactCase {
  const char* what;
  std::string bytes;
  const char* key;
  const char* repl;
  uint32_t options;
};

std::vector<ExactCase> ExactCases() {
  using namespace std::string_literals;
  return {
      {"CR LF", "foo bar\r\nbar foo\r\n", "foo", "X", 0},
      {"LF", "foo bar\nbar foo\nnone\n", "foo", "X", 0},
      {"lone CR inside lines", "a foo\rb foo\rc\n", "foo", "X", 0},
      {"mixed line ends", "foo\r\nfoo\nfoo\rfoo\r\r\nfoo\n\r\rfoo\n\r", "foo", "Y", 0},
      {"CR CR LF", "foo\r\r\nfoo\r\r\n", "foo", "Z", 0},
      {"no final line break", "x\nfoo", "foo", "bar", 0},
      {"final line of CRs only", "foo\n\r\r", "foo", "bar", 0},
      {"3 MB line", LongLine(), "foo", "<replaced>", 0},
      {"match across the 16 KB and 256 KB reads", Padded(300000, {{16382, "foo"}, {262142, "foo"}}), "foo", "F", 0},
      {"CR LF split by the 256 KB read", Padded(300000, {{262140, "foo\r\n"}, {16383, "\r\n"}}), "foo", "F", 0},
      {"NUL inside a line", "foo\0foo\nfoo\0\nfoo"s, "foo", "N", 0},
      {"UTF-8 with BOM", "\xEF\xBB\xBF" "caf\xC3\xA9 foo\n\xC3\xA9t\xC3\xA9\n", "\xC3\xA9", "e", 0},
      {"UTF-8 without BOM", "na\xC3\xAFve foo\xE2\x82\xAC\n", "foo", "\xE2\x82\xAC", 0},
      {"empty replacement", "afoob foo\nfoofoo\n", "foo", "", 0},
      {"replacement longer than the match", "a.b.c\n..\n", ".", "<dot>", 0},
      {"matches at line start and end", "foo mid foo\r\nfoo\nfoo", "foo", "[]", 0},
      {"ignore case", "FOO Foo fOo foo\xC9\n", "foo", "bar", soIgnoreCase},
      {"whole word", "foo foobar xfoo (foo) foo_ foo.c \xE9" "foo\xE9 -foo-foo\n", "foo", "W", soWholeWord},
      {"whole word behind a match", "-a-a -a\n", "-a", "+", soWholeWord},
      {"regex", "b12x b3x bx\r\nb9x\n", "b[0-9]+x", "R", soRegExpr},
      {"marker bytes in the file", "a\x03" "foo\x04 b\x03\x04" "foo\n", "foo", "M", 0},
      {"empty file", "", "foo", "X", 0},
      {"no match", "bar\r\nbaz", "foo", "X", 0},
  };
}

class ByteExact : public ::testing::TestWithParam<uint32_t> {};

// Every case in plain mode, with changed lines shown, and asking before each replacement.
TEST_P(ByteExact, MatchesTheReference) {
  const uint32_t mode = GetParam();
  for (const ExactCase& c : ExactCases()) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    const std::string path = dir / "f.txt";
    WriteBytes(path, c.bytes);
    RecordingSwap swap(c.key, c.repl, c.options | mode);
    const std::string expect = RefReplace(c.bytes, c.key, c.repl, c.options);
    swap.SeekFile(path.c_str());
    const std::string got = ReadBytes(path);
    EXPECT_EQ(expect.size(), got.size());
    EXPECT_TRUE(expect == got) << "first difference at byte "
                               << std::mismatch(expect.begin(), expect.end(), got.begin(), got.end()).first - expect.begin();
    EXPECT_EQ(std::vector<std::string>{"f.txt"}, dir.List()) << "only the file remains";
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, ByteExact, ::testing::Values(0u, soShowSwaps, soConfirmSwap));

class Utf16ByteExact : public ::testing::TestWithParam<std::tuple<uint32_t, bool>> {};

// The same cases in UTF-16 files of either byte order (those whose bytes are UTF-8 text): the
// file read as UTF-8, replaced as the reference replaces, written back as UTF-16.
TEST_P(Utf16ByteExact, MatchesTheReference) {
  const uint32_t mode = std::get<0>(GetParam());
  const bool be = std::get<1>(GetParam());
  for (const ExactCase& c : ExactCases()) {
    if (!IsValidUtf8(c.bytes.data(), c.bytes.size()) || (c.options & soWholeWord)) continue;
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    const std::string path = dir / "f.txt";
    const std::string bytes = Utf16(c.bytes, be);
    WriteBytes(path, bytes);
    RecordingSwap swap(c.key, c.repl, c.options | mode);
    const std::string expect = Utf16(RefReplace(c.bytes, c.key, c.repl, c.options), be);
    swap.SeekFile(path.c_str());
    const std::string got = ReadBytes(path);
    EXPECT_EQ(expect.size(), got.size());
    EXPECT_TRUE(expect == got) << "first difference at byte "
                               << std::mismatch(expect.begin(), expect.end(), got.begin(), got.end()).first - expect.begin();
    EXPECT_EQ(std::vector<std::string>{"f.txt"}, dir.List()) << "only the file remains";
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, Utf16ByteExact,
                         ::testing::Combine(::testing::Values(0u, soShowSwaps, soConfirmSwap), ::testing::Bool()));

TEST(TextSwap, ShowsChangedLinesMarked) {
  ScratchDir dir;
  WriteBytes(dir / "a.txt", "foo b\xE9 foo\nnone\nxfoo\tfoo\n");
  RecordingSwap swap("foo", "", soShowSwaps);
  EXPECT_EQ(4, swap.SeekFile((dir / "a.txt").c_str()));
  EXPECT_EQ((std::vector<std::string>{"[] b\xE9 []", "x[]\t[]"}), swap.reports);
  EXPECT_TRUE(swap.questions.empty());
}

// Replace, Skip and Continue on one line; Continue holds for the rest of the run.
TEST(TextSwap, ConfirmAnswers) {
  ScratchDir dir;
  WriteBytes(dir / "a.txt", "a\tfoo bar foo foo\nfoo\n");
  WriteBytes(dir / "b.txt", "foo\n");
  RecordingSwap swap("foo", "xx", soConfirmSwap | soShowSwaps);
  swap.answers = {saReplace, saSkip, saContinue};
  EXPECT_EQ(3, swap.SeekFile((dir / "a.txt").c_str()));
  EXPECT_EQ((std::vector<std::string>{
                "line 1: [foo] bar [foo] [foo] | [xx] bar foo foo",
                "line 1: [foo] [foo] | [xx] foo",
                "line 1: [foo] | [xx]",
            }),
            swap.questions);
  EXPECT_EQ((std::vector<std::string>{"a\t[xx] bar foo [xx]", "[xx]"}), swap.reports);
  EXPECT_EQ("a\txx bar foo xx\nxx\n", ReadBytes(dir / "a.txt"));
  EXPECT_EQ(1, swap.SeekFile((dir / "b.txt").c_str()));
  EXPECT_EQ(3u, swap.questions.size()) << "no question after Continue";
  EXPECT_EQ("xx\n", ReadBytes(dir / "b.txt"));
  EXPECT_EQ(4, swap.RunSwaps);
  EXPECT_EQ(5, swap.TotalMatches) << "a skipped match is still found";
}

// Skip everywhere, Abort, or a stop request: the file stays as it was, nothing is left behind,
// files changed earlier in the run stay changed.
TEST(TextSwap, DroppedFilesStayUntouched) {
  struct Case {
    const char* what;
    std::deque<TSwapAnswer> answers;
    bool stop;
  };
  for (const Case& c : std::vector<Case>{{"skip all", {saSkip, saSkip, saSkip}, false},
                                         {"abort", {saReplace, saAbort}, false},
                                         {"unknown answer", {saReplace, static_cast<TSwapAnswer>(7)}, false},
                                         {"stop request", {}, true}}) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    const std::string before = "foo 1\n" + std::string(300000, 'y') + "\nfoo 2\nfoo 3";
    WriteBytes(dir / "done.txt", "foo\n");
    WriteBytes(dir / "b.txt", before);
    RecordingSwap swap("foo", "bar", soConfirmSwap | soKeepBackups);
    EXPECT_EQ(1, swap.SeekFile((dir / "done.txt").c_str()));
    swap.answers = c.answers;
    if (c.stop) swap.onReport = [&] { swap.Abort = true; };
    EXPECT_EQ(0, swap.SeekFile((dir / "b.txt").c_str()));
    EXPECT_EQ(before, ReadBytes(dir / "b.txt"));
    EXPECT_EQ("bar\n", ReadBytes(dir / "done.txt"));
    EXPECT_EQ((std::vector<std::string>{"b.txt", "done.txt", "done.txt.VextraceBak"}), dir.List());
  }
}

FILETIME Stamp(const std::string& path, bool creation = false) {
  WIN32_FILE_ATTRIBUTE_DATA d{};
  GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &d);
  return creation ? d.ftCreationTime : d.ftLastWriteTime;
}
void SetStamp(const std::string& path, WORD year, WORD createdYear = 0) {
  SYSTEMTIME st{year, 3, 0, 4, 5, 6, 7, 0};
  SYSTEMTIME sc{createdYear ? createdYear : year, 3, 0, 4, 5, 6, 7, 0};
  FILETIME ft, fc;
  SystemTimeToFileTime(&st, &ft);
  SystemTimeToFileTime(&sc, &fc);
  HANDLE h = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  SetFileTime(h, &fc, &ft, &ft);
  CloseHandle(h);
}
bool Same(FILETIME a, FILETIME b) { return CompareFileTime(&a, &b) == 0; }

// Files without an accepted replacement keep content and time, and nothing else appears.
TEST(TextSwap, FilesWithoutMatchAreNeverTouched) {
  ScratchDir dir;
  WriteBytes(dir / "none.txt", "bar\r\nbaz\n");
  WriteBytes(dir / "word.txt", "foobar\n");
  SetStamp(dir / "none.txt", 2001);
  SetStamp(dir / "word.txt", 2001);
  FILETIME t1 = Stamp(dir / "none.txt"), t2 = Stamp(dir / "word.txt");
  RecordingSwap swap("foo", "x", soWholeWord | soKeepBackups);
  EXPECT_EQ(0, swap.SeekFile((dir / "none.txt").c_str()));
  EXPECT_EQ(0, swap.SeekFile((dir / "word.txt").c_str()));
  EXPECT_EQ("bar\r\nbaz\n", ReadBytes(dir / "none.txt"));
  EXPECT_TRUE(Same(t1, Stamp(dir / "none.txt")));
  EXPECT_TRUE(Same(t2, Stamp(dir / "word.txt")));
  EXPECT_EQ((std::vector<std::string>{"none.txt", "word.txt"}), dir.List());
}

TEST(TextSwap, BackupKeptOnlyWhenAsked) {
  ScratchDir dir;
  WriteBytes(dir / "a.c", "int foo;\n");
  WriteBytes(dir / "b.c", "int foo;\n");
  RecordingSwap keep("foo", "bar", soKeepBackups);
  EXPECT_EQ(1, keep.SeekFile((dir / "a.c").c_str()));
  RecordingSwap drop("foo", "bar", 0);
  EXPECT_EQ(1, drop.SeekFile((dir / "b.c").c_str()));
  EXPECT_EQ("int bar;\n", ReadBytes(dir / "a.c"));
  EXPECT_EQ("int foo;\n", ReadBytes(dir / "a.c.VextraceBak"));
  EXPECT_EQ("int bar;\n", ReadBytes(dir / "b.c"));
  EXPECT_EQ((std::vector<std::string>{"a.c", "a.c.VextraceBak", "b.c"}), dir.List());
}

// Backups, the engine's temporary files and names-only mode.
TEST(TextSwap, InputRules) {
  ScratchDir dir;
  for (const char* name : {"a.c.VextraceBak", "b.vextracebak", "_MF__vv_._0_", "_MF__vv_._12_"})
    WriteBytes(dir / name, "foo\n");
  WriteBytes(dir / "_MF__vv_._x_", "foo\n");
  RecordingSwap swap("foo", "bar", soKeepBackups | soNamesOnly);
  for (const char* name : {"a.c.VextraceBak", "b.vextracebak", "_MF__vv_._0_", "_MF__vv_._12_"}) {
    EXPECT_EQ(0, swap.SeekFile((dir / name).c_str())) << name;
    EXPECT_EQ("foo\n", ReadBytes(dir / name)) << name;
  }
  WriteBytes(dir / "n.txt", "foo foo\nfoo\n");
  EXPECT_EQ(3, swap.SeekFile((dir / "n.txt").c_str())) << "names only does not reach the engine";
  EXPECT_EQ("bar bar\nbar\n", ReadBytes(dir / "n.txt"));
  EXPECT_EQ(1, swap.SeekFile((dir / "_MF__vv_._x_").c_str())) << "an ordinary name";
}

// A file named like the temporary file is somebody's: it is never overwritten or deleted.
TEST(TextSwap, ExistingTemporaryNameIsLeftAlone) {
  ScratchDir dir;
  WriteBytes(dir / "_MF__vv_._0_", "mine\n");
  WriteBytes(dir / "_MF__vv_._1_", "mine too\n");
  WriteBytes(dir / "a.txt", "foo\n");
  RecordingSwap swap("foo", "bar", 0);
  EXPECT_EQ(1, swap.SeekFile((dir / "a.txt").c_str()));
  EXPECT_EQ("bar\n", ReadBytes(dir / "a.txt"));
  EXPECT_EQ("mine\n", ReadBytes(dir / "_MF__vv_._0_"));
  EXPECT_EQ("mine too\n", ReadBytes(dir / "_MF__vv_._1_"));
  EXPECT_EQ((std::vector<std::string>{"_MF__vv_._0_", "_MF__vv_._1_", "a.txt"}), dir.List());
}

// A read-only file with a match gets the notice before any question; one without a match
// needs none.
TEST(TextSwap, ReadOnlyFileGivesANotice) {
  ScratchDir dir;
  const std::string path = dir / "ro.txt", quiet = dir / "quiet.txt";
  WriteBytes(path, "x\nfoo\n");
  WriteBytes(quiet, "bar\n");
  SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY);
  SetFileAttributesA(quiet.c_str(), FILE_ATTRIBUTE_READONLY);
  RecordingSwap swap("foo", "bar", soKeepBackups | soConfirmSwap);
  EXPECT_EQ(0, swap.SeekFile(path.c_str()));
  EXPECT_EQ(0, swap.SeekFile(quiet.c_str()));
  EXPECT_EQ(std::vector<std::string>{"notice: File \"" + path + "\" does not have write permission"}, swap.reports);
  EXPECT_TRUE(swap.questions.empty());
  EXPECT_EQ("x\nfoo\n", ReadBytes(path));
  EXPECT_EQ((std::vector<std::string>{"quiet.txt", "ro.txt"}), dir.List());
}

// The rewritten file keeps the original's attributes and creation time.
TEST(TextSwap, SwappedFileKeepsAttributes) {
  ScratchDir dir;
  const std::string path = dir / "h.txt";
  WriteBytes(path, "foo\n");
  SetStamp(path, 2005, 2003);
  FILETIME created = Stamp(path, true);
  SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_HIDDEN);
  DWORD before = GetFileAttributesA(path.c_str());
  RecordingSwap swap("foo", "bar", 0);
  EXPECT_EQ(1, swap.SeekFile(path.c_str()));
  EXPECT_EQ("bar\n", ReadBytes(path));
  EXPECT_EQ(before & FILE_ATTRIBUTE_HIDDEN, GetFileAttributesA(path.c_str()) & FILE_ATTRIBUTE_HIDDEN);
  EXPECT_NE(0u, before & FILE_ATTRIBUTE_HIDDEN);
  // Wine keeps no creation time of its own on Linux file systems; check it where it is kept.
  FILETIME wanted = created;
  SYSTEMTIME st;
  FileTimeToSystemTime(&wanted, &st);
  if (st.wYear == 2003) {
    EXPECT_TRUE(Same(created, Stamp(path, true)));
  }
}

// Another program rewrites the file while a question waits: the file is left as that program
// wrote it, nothing is counted, and the list says why. Same size with other bytes at a
// match, another size, and the same bytes with a new last-write time.
TEST(TextSwap, FileChangedDuringTheRun) {
  struct Case {
    const char* what;
    std::string now;
    WORD year;  // of the new last-write time (2001: as read)
  };
  const std::string before = "USER FOO\nTHIS FOO NE\n";
  for (const Case& c : std::vector<Case>{{"other bytes at a match, same size and time", "USER FOX\nTHIS FOO NE\n", 2001},
                                         {"other size", "USER FOO\nTHIS FOO NE\nmore\n", 2002},
                                         {"only touched", before, 2002}}) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    const std::string path = dir / "f.txt";
    WriteBytes(path, before);
    SetStamp(path, 2001);
    RecordingSwap swap("FOO", "BAR", soConfirmSwap | soKeepBackups);
    swap.answers = {saReplace, saReplace};
    bool done = false;
    swap.onReport = [&] {
      if (done) return;
      done = true;
      WriteBytes(path, c.now);
      SetStamp(path, c.year);
    };
    EXPECT_EQ(0, swap.SeekFile(path.c_str()));
    EXPECT_EQ(c.now, ReadBytes(path));
    EXPECT_EQ(std::vector<std::string>{"f.txt"}, dir.List());
    EXPECT_EQ(0, swap.RunSwaps);
    ASSERT_FALSE(swap.reports.empty());
    EXPECT_EQ("notice: *** The changes to \"" + path +
                  "\" were dropped (it was changed by another program during the run); the file was left as it is ***",
              swap.reports.back());
  }
}

// A file whose backup path is over the old limit of MAX_PATH is swapped like any other: the
// backup is made beside it, and committing the run deletes it.
TEST(TextSwap, BackupPathOverTheOldLimit) {
  ScratchDir dir;
  std::string folder = dir.path;
  while (folder.size() < 200) {
    folder += "\\deep_folder_name";
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
  }
  const std::string name(258 - folder.size(), 'n');
  const std::string path = folder + "\\" + name;  // 258 characters, backup 270
  for (uint32_t keep : {static_cast<uint32_t>(soKeepBackups), 0u}) {
    SCOPED_TRACE(keep ? "backups kept" : "backups deleted");
    WriteBytes(path, "foo\n");
    RecordingSwap swap("foo", "bar", keep | soConfirmSwap);
    EXPECT_EQ(1, swap.SeekFile(path.c_str()));
    EXPECT_EQ(1u, swap.questions.size());
    EXPECT_EQ("bar\n", ReadBytes(path));
    const std::string sub = folder.substr(dir.path.size() + 1);
    const std::vector<std::string> kept{name, name + ".VextraceBak"}, alone{name};
    EXPECT_EQ(keep ? kept : alone, dir.List(sub));
    EXPECT_EQ(0, swap.ProcessBackups(folder.c_str(), true, false));
    EXPECT_EQ(alone, dir.List(sub));
  }
}

// The run's count holds only replacements of files that were swapped in: Abort at the first
// question, a stop part way through a file, a refused file and a failed swap count nothing,
// and each says, after the file's changed lines, that its changes were dropped.
TEST(TextSwap, CountsOnlyWhatWasWritten) {
  struct Case {
    const char* what;
    std::deque<TSwapAnswer> answers;
    bool stop, readOnly;
    const char* why;  // null: no notice
  };
  const std::vector<Case> cases = {
      {"abort at the first question", {saAbort}, false, false, "aborted"},
      {"abort later", {saReplace, saReplace, saAbort}, false, false, "aborted"},
      {"stop part way", {}, true, false, "the run was stopped"},
      {"read-only", {}, false, true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    WriteBytes(dir / "done.txt", "foo\n");
    const std::string path = dir / "b.txt", before = "foo 1\nfoo 2\nfoo foo 3\n";
    WriteBytes(path, before);
    if (c.readOnly) SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY);
    RecordingSwap swap("foo", "bar", soConfirmSwap | soShowSwaps);
    EXPECT_EQ(1, swap.SeekFile((dir / "done.txt").c_str()));
    swap.reports.clear();
    swap.answers = c.answers;
    int shown = 0;
    if (c.stop) swap.onReport = [&] { swap.Abort = ++shown == 2; };
    EXPECT_EQ(0, swap.SeekFile(path.c_str()));
    EXPECT_EQ(before, ReadBytes(path));
    EXPECT_EQ(1, swap.RunSwaps);
    if (c.why) {
      ASSERT_FALSE(swap.reports.empty());
      EXPECT_EQ("notice: *** The changes to \"" + path + "\" were dropped (" + c.why + "); the file was left as it is ***",
                swap.reports.back());
    }
  }
}

// A line too long to be held with its markers (over 2 GiB; here a limit made small) fails the
// file with a notice: never replaced in part, never passed over in silence.
TEST(TextSwap, LineOverTheLimitRefusesTheFile) {
  struct LimitedSwap : RecordingSwap {
    LimitedSwap(const char* key, uint32_t options) : RecordingSwap(key, "X", options) { LineLimit = 50; }
  };
  struct Case {
    const char* what;
    const char* key;
    uint32_t options;
    std::string line;  // line 2
    long long bytes;   // shown in the notice
  };
  const std::vector<Case> cases = {
      {"long line", "foo", 0, std::string(60, 'y') + "foo", 63},
      {"long line, regex", "fo+", soRegExpr, "foo" + std::string(60, 'y'), 63},
      {"markers over the limit", "a", 0, std::string(20, 'a'), 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    const std::string path = dir / "f.txt", before = "foo a\n" + c.line + "\nfoo a\n";
    WriteBytes(path, before);
    LimitedSwap swap(c.key, c.options | soShowSwaps);
    EXPECT_EQ(0, swap.SeekFile(path.c_str()));
    EXPECT_EQ(before, ReadBytes(path));
    EXPECT_EQ(std::vector<std::string>{"f.txt"}, dir.List());
    EXPECT_EQ(0, swap.RunSwaps);
    ASSERT_EQ(3u, swap.reports.size());
    EXPECT_EQ("notice: *** Line 2 of \"" + path + "\" is too long to be handled whole (" + std::to_string(c.bytes) +
                  " bytes); the file was skipped ***",
              swap.reports[1]);
  }
}

// Regex mode: \& is the match, \1-\9 its groups (nothing for a group that did not take part),
// \\ a backslash, other pairs and & stay as written; the question shows the expansion. A plain
// replacement stays literal.
TEST(TextSwap, ReplacementReferringToTheMatch) {
  struct Case {
    const char *key, *repl;
    uint32_t options;
    std::string before, after, firstSwap;  // firstSwap: the first question's new line from its replacement on
  };
  const std::vector<Case> cases = {
      {"\\([a-z]+\\)=\\([0-9]*\\)", "\\2=\\1", soRegExpr, "ab=12 x=\r\n", "12=ab =x\r\n", "[12=ab] x="},
      {"o+", "<\\&>", soRegExpr, "foo\n", "f<oo>\n", "[<oo>]"},
      {"a", "\\\\\\n\\q&", soRegExpr, "a\n", "\\\\n\\q&\n", "[\\\\n\\q&]"},
      {"\\(a\\)\\|b", "[\\1]", soRegExpr, "ab\n", "[a][]\n", "[[a]]b"},
      {"x*", "<\\&>", soRegExpr, "ab", "<>a<>b<>", "[<>]ab"},
      {"a", "\\1\\&\\\\", 0, "a\n", "\\1\\&\\\\\n", "[\\1\\&\\\\]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " -> " + c.repl);
    ScratchDir dir;
    const std::string path = dir / "f.txt";
    WriteBytes(path, c.before);
    RecordingSwap swap(c.key, c.repl, c.options | soConfirmSwap);
    EXPECT_LT(0, swap.SeekFile(path.c_str()));
    EXPECT_EQ(c.after, ReadBytes(path));
    ASSERT_FALSE(swap.questions.empty());
    const std::string& q = swap.questions[0];
    EXPECT_EQ(c.firstSwap, q.substr(q.find(" | ") + 3));
  }
}

TEST(TextSwap, SwapStringIsACopy) {
  RecordingSwap swap("foo", "first", 0);
  char text[] = "second";
  EXPECT_STREQ("second", swap.SetSwapString(text));
  text[0] = 'X';
  EXPECT_STREQ("second", swap.SwapString());
  EXPECT_STREQ("second", swap.SetSwapString(nullptr));
  EXPECT_STREQ("a much longer replacement than before", swap.SetSwapString("a much longer replacement than before"));
  EXPECT_STREQ("", swap.SetSwapString(""));
}

}  // namespace
