// The seeker's ways through a file must find the same lines: the block search (a whole read
// block searched at once, lines found only for hits), the walk (every line on its own, which
// soAllLines forces), with or without candidate lines found from the pattern's facts first,
// against the walk with the library seeing every whole line. Files put lines, matches and
// carriage returns right at the ends of read blocks, with tiny blocks and with the real one.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "SeekTestUtil.h"

namespace {

class BlockSeek : public RecordingSeek {
 public:
  using RecordingSeek::RecordingSeek;
  void SetReadSize(size_t n) { ReadBlockSize = n; }
  void SetSlice(regoff_t n) { FixedSlice = n; }
  void SetCandidates(bool on) { UseCandidates = on; }
};

// Matching lines, one per text line: "line N: count text" with [ ] for the markers; a text is
// left out when the line is long enough to be shown in excerpts.
// slice: start positions per library call (0 the seeker's own choice, -1 the whole range);
// candidates: candidate lines found over a block first (off: every line is decided on its own).
// unmarked: lines listed without a match to mark are kept too (a walk with soAllLines lists
// every line).
std::string SeekLines(const std::string& path, const char* pattern, uint32_t options, size_t readSize,
                      regoff_t slice = 0, bool candidates = true, bool unmarked = false) {
  BlockSeek s(nullptr, nullptr, options | soRegExpr | soNoTextCheck);
  EXPECT_NE(nullptr, s.SetSearchText(pattern)) << pattern;
  s.SetReadSize(readSize);
  s.SetSlice(slice);
  s.SetCandidates(candidates);
  s.SeekFile(path.c_str());
  std::map<int, std::pair<int, std::string>> byLine;
  for (const Found& f : s.lines) {
    if (f.matches == 0 && !(unmarked && f.lineNo > 0)) continue;
    byLine[f.lineNo].first += f.matches;
    byLine[f.lineNo].second += f.text;
  }
  std::string out;
  for (const auto& [no, l] : byLine) {
    std::string text = l.second;
    if (text.size() > static_cast<size_t>(kShownLineMax) || text.find("...") != std::string::npos) text = "(long)";
    for (char& c : text) c = c == MATCH_BEGIN ? '[' : c == MATCH_END ? ']' : c == '\r' ? '~' : c;
    out += "line " + std::to_string(no) + ": " + std::to_string(l.first) + " " + text + "\n";
  }
  return out;
}

const char* const kPatterns[] = {
    "\\B", "\\b", "\\<", "\\>", "^", "$", "\\`", "\\'", "x*", "\\(ab\\)*", "^a*", "b*$", " *",
    "\\Bx", "x\\B", "\\<x", "x\\>", "^x", "x$", "^$", "abc", "a.c", "[0-9]+", "\\w+", "\\W", "[^a]",
    "x\\|^a", "\\(a\\|b\\)\\1", "\\(a\\)b*\\1$", "^\\(x\\)\\1*", "\\([a-c]\\)\\1 x",
    // with bytes every match holds, anchored, or only bytes
    "ab", "b x", "^ab", "x$", "^x$", "c x$", "ab*c", "a+b", "x\\>", "[a-c]+x", "b.x\\>", "^[0-9a]",
    "^\\(a\\|x\\)", "^ *x", "a\\{", "\\.", "12\\b", "[[:alpha:]]x", "^abc x$",
    "\\Ab", "x\\Ab",  // an escaped capital is the bare letter, but outside case folding
    // of single-byte pieces only
    "[A-C][a-z]?x", "^[ab]+", "x.*a", "[^a-z ]", "\\sx", "b\\w+", "a?b+c*", "^\\<[0-9]", "[^A]b", "^.*", ".*x", "ab\\|x$", "[0-9]+\\|b x", "^a\\|c",
    // where a DFA that lets carriage returns stand at the lines' ends serves, and where it cannot
    "^*x", "a^b", "[$^]x", "\\$\\|^x", "^\\(ab\\)*$", "x$*", "^ab*$", "b\\>$",
};

const char* const kFiles[] = {
    "x\nx abc\r \r",
    "x\nab",
    "ab\n\r",
    "x abc\n\r\rabc x\r\n\r\n\nx\r",
    "xx\n\nx\n x \n",
    "\r\n\r\r\n\n\rx",
    "aab abb x\nxabcx\n",
    "12\n34 x\n",
    "a]x\n:]x ab\nabc x\nABC X\n",
    "\rab|c\x84)\n*!dabcba cdd\nAb xAb\n",
    "*x\r\n$x^b a^b\r\n\r\rab\r\r\nx$$\r\n",
};

TEST(SeekPaths, BlockSearchAgreesWithTheWalkAtBlockEnds) {
  for (const char* bytes : kFiles) {
    TempFile f(bytes);
    for (const char* pattern : kPatterns) {
      for (uint32_t opt : {0u, uint32_t{soIgnoreCase}, uint32_t{soWholeWord}}) {
        std::string walk = SeekLines(f.path, pattern, opt | soAllLines, kSeekReadSize, -1, false);
        for (size_t readSize : {size_t{1}, size_t{2}, size_t{3}, size_t{5}, size_t{8}, kSeekReadSize}) {
          EXPECT_EQ(walk, SeekLines(f.path, pattern, opt, readSize))
              << "pattern " << pattern << " options " << opt << " read size " << readSize << " file "
              << bytes;
        }
      }
    }
  }
}

// Lines that end, begin and match right at the real read size.
TEST(SeekPaths, BlockSearchAgreesWithTheWalkAtTheRealReadSize) {
  const size_t n = kSeekReadSize;
  std::string bytes(n - 4, 'y');
  bytes += " x\n";          // the first read ends right behind this line feed
  bytes += "\rx ab\n";      // the second begins with a carriage return after a line feed
  bytes += std::string(n - 7, 'z');
  bytes += "abc x";         // a match straddling the second read's end; no line feed at the end
  TempFile f(bytes);
  for (const char* pattern : kPatterns) {
    std::string walk = SeekLines(f.path, pattern, soAllLines, n, -1, false);
    EXPECT_EQ(walk, SeekLines(f.path, pattern, 0, n)) << pattern;
  }
}

// An anchored pattern's candidate search looks at a block in growing windows of whole lines:
// many short lines, some ending in CR LF or holding a NUL, put matches, carriage returns and
// NULs on every side of the windows' ends.
TEST(SeekPaths, BlockSearchAgreesWithTheWalkAcrossItsWindows) {
  const std::string kinds[] = {"ab x\n", "x ab\r\n", "zzzz\n", std::string("ab\0x ab\n", 8), "\rab\n", "y\n", "abc x\n"};
  std::string bytes;
  for (unsigned k = 0, seed = 7; bytes.size() < 20000; ++k) {
    seed = seed * 1103515245u + 12345u;
    bytes += kinds[(seed >> 16) % (k % 97 < 90 ? 3 : 7)];  // stretches without CR or NUL, then mixed
  }
  TempFile f(bytes);
  for (const char* pattern : kPatterns)
    EXPECT_EQ(SeekLines(f.path, pattern, 0, kSeekReadSize, 0, false), SeekLines(f.path, pattern, 0, kSeekReadSize)) << pattern;
}

// A line whose block hit decides (the DFA's, an anchored literal's) is listed without being
// selected again only when the line is the bytes the hit was found in: not when the seeker
// leaves a carriage return, the text behind a NUL or a byte-order mark out of it (the library
// would then mark nothing in a line that does not match).
TEST(SeekPaths, LinesABlockHitDecidesAreTheLinesAsRead) {
  const char* const patterns[] = {"[^a-z ]", "\\W", "b[^x]", "b.", "[^a]\\>", "\\(a\\|\\W\\)b",
                                  // anchored literals, whose hits decide as well
                                  "^b", "^ab", "b$", "^zz$", "^ab $", "^[b]", "^b\\>"};
  const char kNuls[] = "a b\nab\0x\nb\0c\n";
  const std::string files[] = {
      "ab\r\nzz\r\nab \r\n",
      std::string(kNuls, sizeof kNuls - 1),
      "\xEF\xBB\xBF" "b\nzz\n",
      "\r\rb\nzz\r\n\rab\n",
  };
  for (const std::string& bytes : files) {
    TempFile f(bytes);
    for (const char* pattern : patterns)
      EXPECT_EQ(SeekLines(f.path, pattern, 0, kSeekReadSize, 0, false, true),
                SeekLines(f.path, pattern, 0, kSeekReadSize, 0, true, true))
          << "pattern " << pattern << " file " << bytes;
  }
}

// Where the carriage returns and NULs of a region lie is known once per region: every read
// brings its own. Reads here end at line ends, so that regions end at the same place in the
// buffer while their CRs and NULs move. Lines decided each on its own are the reference.
TEST(SeekPaths, EveryReadIsLookedAtForCarriageReturnsAnew) {
  const std::string blocks[] = {"xxxxxx\r\n", "a;\r\nbbb\n", "bbb\na;\r\n", std::string("a\0;\nc;\r\n", 8), "a;\nb;\r\n\n",
                                "\r;\nab\r\r\n"};
  std::string bytes;
  for (int round = 0; round < 3; ++round)
    for (const std::string& b : blocks) bytes += b;
  TempFile f(bytes);
  for (const char* pattern : {";$", "^a", "^a;$", "b$", "^\\(a\\|c\\);"}) {
    for (size_t readSize : {size_t{4}, size_t{8}, size_t{16}})
      EXPECT_EQ(SeekLines(f.path, pattern, 0, readSize, 0, false), SeekLines(f.path, pattern, 0, readSize))
          << "pattern " << pattern << " read size " << readSize;
  }
}

// Long searches go in slices of start positions; any slicing finds what one call over each
// whole line finds. Long lines among short ones leave the block search for a search of their own.
TEST(SeekPaths, SlicedSearchesFindWhatWholeOnesDo) {
  std::string longLine;
  for (int i = 0; i < 4000; ++i) longLine += i % 7 ? "ab x12 " : "  xabcx ";
  std::vector<std::string> files(std::begin(kFiles), std::end(kFiles));
  files.push_back("a\n" + longLine + "\nq\n" + longLine);
  files.push_back("abc\n" + std::string(2100, 'x') + "\n\rx\n" + std::string(5000, ' ') + "b\n");
  for (const std::string& bytes : files) {
    TempFile f(bytes);
    for (const char* pattern : kPatterns) {
      std::string whole = SeekLines(f.path, pattern, soAllLines, kSeekReadSize, -1, false);
      for (uint32_t opt : {0u, uint32_t{soAllLines}}) {
        for (regoff_t slice : {regoff_t{-1}, regoff_t{0}, regoff_t{1}, regoff_t{2}, regoff_t{5}}) {
          EXPECT_EQ(whole, SeekLines(f.path, pattern, opt, kSeekReadSize, slice))
              << "pattern " << pattern << " options " << opt << " slice " << slice << " file " << bytes.substr(0, 40);
        }
      }
    }
  }
}

}  // namespace
