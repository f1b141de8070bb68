// What the pattern analysis reads from a pattern: the bytes every match holds, the line
// anchors, whether the pattern is only bytes; and nothing where the syntax leaves doubt.
#include <gtest/gtest.h>

#include <cstring>

#include "RegexPrefilter.h"

namespace {

struct Case {
  const char* pattern;
  const char* required;
  bool atStart, literal, atEnd;
};

TEST(RegexPrefilter, ReadsWhatEveryMatchHolds) {
  const Case cases[] = {
      {"abc", "abc", false, true, false},
      {"^abc", "abc", true, true, false},
      {"abc$", "abc", false, true, true},
      {"^a$", "a", true, true, true},
      {"a\\+\\.\\{\\n", "a+.{n", false, true, false},  // escaped bytes stand for themselves
      {"a\\Abc", "bc", false, false, false},          // an escaped capital matches nothing under ignore case
      {"uint[0-9]+_t", "uint", false, false, false},
      {"ab*c", "a", false, false, false},               // an optional byte splits the run
      {"ab?cd", "cd", false, false, false},
      {"xab+cd", "xab", false, false, false},           // the last b touches c: "bcd" also holds
      {"ab+cde", "bcde", false, false, false},
      {"x\\bfoo\\>", "xfoo", false, false, false},      // assertions take no bytes
      {"\\(a\\|b\\)cd", "cd", false, false, false},     // a group is one opaque piece
      {"\\(ab\\)*cd\\1", "cd", false, false, false},
      {"[]ab]cd", "cd", false, false, false},
      {"[^]x]yz.", "yz", false, false, false},
      {"[[:alpha:]]x", "]x", false, false, false},      // no character classes in this syntax
      {"\\w+foo\\W", "foo", false, false, false},
      {"^[a-z]+ (", " (", true, false, false},
      {"^", "", true, false, false},
      {"^$", "", true, false, false},
      {"x*", "", false, false, false},
      {"x*+", "", false, false, false},
      {"a.c", "a", false, false, false},
  };
  for (const Case& c : cases) {
    TRegexFacts f = AnalyzeRegex(c.pattern, std::strlen(c.pattern));
    EXPECT_EQ(c.required, f.Required) << c.pattern;
    EXPECT_EQ(c.atStart, f.AtLineStart) << c.pattern;
    EXPECT_EQ(c.literal, f.IsLiteral) << c.pattern;
    EXPECT_EQ(c.atEnd, f.AtLineEnd) << c.pattern;
  }
}

TEST(RegexPrefilter, KnowsNothingWhereTheSyntaxLeavesDoubt) {
  const char* const patterns[] = {
      "abc\\|xyz",    // alternation at the top
      "abc\\|",
      "*abc",         // an operator without an operand is a byte here
      "^*abc",
      "abc\\b*",      // an operator behind an assertion
      "ab^c",         // ^ and $ inside the pattern
      "ab$c",
      "[[.a.]]bc",    // collating elements
      "[[=a=]]bc",
      "[abc",         // unclosed
      "\\(abc",
      "abc\\",
  };
  for (const char* p : patterns) {
    TRegexFacts f = AnalyzeRegex(p, std::strlen(p));
    EXPECT_EQ("", f.Required) << p;
    EXPECT_FALSE(f.AtLineStart || f.IsLiteral || f.AtLineEnd) << p;
  }
}

// The line filter: which lines of a text it lets through to the library.
std::string Passed(TLineFilter& f, const std::string& text) {
  std::string padded = text + std::string(64, '\0');
  const char* p = padded.data();
  const char* end = p + text.size();
  std::string lines;
  int lineNo = 1;
  const char* lineStart = p;
  while (lineStart < end) {
    const char* hit = f.Find(lineStart, end);
    if (!hit) break;
    for (const char* q = lineStart; q < hit; ++q) lineNo += *q == '\n';
    lines += std::to_string(lineNo) + " ";
    const char* lf = static_cast<const char*>(std::memchr(hit, '\n', static_cast<size_t>(end - hit)));
    if (!lf) break;
    lineStart = lf + 1;
    ++lineNo;
  }
  return lines;
}

TEST(LineFilter, PassesTheLinesThatMayMatch) {
  struct FilterCase {
    const char* pattern;
    bool fold;
    const char* text;
    const char* passed;
  } cases[] = {
      {"[A-Z][a-z]+[0-9]", false, "Ab1\nab1\nA1\nxx Abc12\nAB1", "1 4 "},
      {"[A-Z][a-z]+[0-9]", true, "Ab1\nab1\nA1\nxx Abc12\nAB1", "1 2 4 5 "},
      {"^[a-z]+ ", false, "ab c\n ab c\n\r\rab c\nAB c", "1 3 "},  // CRs behind a line feed are no text
      {"x\\>y*", false, "ax\nby\n", "1 "},                      // assertions taken as true
      {"[^a]b", false, "ab\nb\ncb\n", "3 "},
      {"[^0-9]b", true, "1B\nAB\nb\n", "2 "},
      {"a.c", false, "a\nc\nabc\n", "3 "},                        // a line feed is never inside a match
      {"\\w\\sx", false, "a x\n\xe9\tx\n-x\n", "1 2 "},
      {"ab?c*d+", false, "ad\nabd\nac\nabccd\n", "1 2 4 "},
      {"ab\\|c[0-9]", false, "xab\nc\nc1\nb\n", "1 3 "},           // branches of a top-level alternation
      {"^ab\\|x$", false, "ab\ncab\nx\nxy\n", "1 2 3 4 "},        // anchors of one branch taken as true
  };
  for (const auto& c : cases) {
    TLineFilter f;
    ASSERT_TRUE(f.Build(c.pattern, std::strlen(c.pattern), c.fold)) << c.pattern;
    EXPECT_EQ(c.passed, Passed(f, c.text)) << c.pattern << (c.fold ? " folded" : "");
  }
}

TEST(LineFilter, BuildsOnlyForSingleBytePieces) {
  const char* const patterns[] = {
      "a\\(b\\)", "a\\|", "\\|a", "a\\|x*", "a\\|^b", "a\\|*b", "\\(a\\)\\1", "x*", "a?b*", "*a", "a\\b*", "a^b", "a$b", "[[.a.]]",
      "[z-a]", "[a-z-9]", "[\xe0-\xef]",
  };
  for (const char* p : patterns) {
    TLineFilter f;
    EXPECT_FALSE(f.Build(p, std::strlen(p), false)) << p;
  }
  TLineFilter f;
  EXPECT_FALSE(f.Build("[^ab]", 5, true));  // a negated set of letters under case folding
  EXPECT_TRUE(f.Build("[^0-9]", 6, true));
}

}  // namespace
