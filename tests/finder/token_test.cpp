#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MsgBoxRecorder.h"
#include "Token.h"

namespace {

struct SplitCase {
  const char* name;
  char quote;
  bool strip;
  bool trim;
  const char* text;
  std::vector<std::string> tokens;
};

// Walks the text with getToken(-1) on an owned copy, as the search run does.
std::vector<std::string> SplitAll(TToken& tok, const char* text) {
  std::vector<std::string> out;
  tok.SetSource(text, true);
  for (int guard = 0; guard < 100; ++guard) {
    char* t = tok.getToken(-1);
    if (!t) break;
    out.emplace_back(t);
  }
  return out;
}

}  // namespace

TEST(Token, SplitsNextTokenByTable) {
  const SplitCase cases[] = {
      {"blanks and final separator", 0, false, true, "  C:\\src ; D:\\work;  ", {"C:\\src", "D:\\work", ""}},
      {"final separator alone", 0, false, true, " C:\\src ; D:\\work;", {"C:\\src", "D:\\work"}},
      {"empty middle entry", 0, false, true, "a;;b", {"a", "", "b"}},
      {"empty text", 0, false, true, "", {}},
      {"no trimming keeps blanks", 0, false, false, " a ; b", {" a ", " b"}},
      {"tabs and returns trimmed", 0, false, true, "\ta\r\n;\x0b" "b\x0c", {"a", "b"}},
      {"quoted separator, stripped", '"', true, true, "\"a;b\";c", {"a;b", "c"}},
      {"quoted separator, kept", '"', false, true, "\"a;b\";c", {"\"a;b\"", "c"}},
      {"two quotes only", '"', true, true, "\"\";x", {"", "x"}},
      {"blank before quote", '"', true, true, "  \"a b\" ;c", {"a b", "c"}},
      {"quote in unquoted token", '"', true, true, "a\"b;c", {"a\"b", "c"}},
      {"blank quote means none", ' ', true, true, "a b;c", {"a b", "c"}},
      {"line feed ends no token", 0, false, false, "a\n;b", {"a", "b"}},
  };
  for (const SplitCase& c : cases) {
    MsgBoxRecorder rec;
    TToken tok(';', c.quote, c.strip, 0, nullptr, c.trim);
    EXPECT_EQ(c.tokens, SplitAll(tok, c.text)) << c.name;
    EXPECT_TRUE(rec.boxes.empty()) << c.name;
  }
}

TEST(Token, IndexedAccess) {
  MsgBoxRecorder rec;
  char abc[] = "a;b;c";
  TToken tok(';', 0, false, 0, abc, true);
  EXPECT_STREQ("c", tok.getToken(2));
  EXPECT_EQ(3, tok.Count);
  EXPECT_TRUE(rec.boxes.empty());

  // Going back restarts from the beginning; CopyToken leaves the source whole.
  char buf[16];
  tok.SetSource("a;b;c", true);
  EXPECT_STREQ("b", tok.CopyToken(buf, 1));
  EXPECT_STREQ("a", tok.CopyToken(buf, 0));
  EXPECT_STREQ("c", tok.CopyToken(buf, 2));
  EXPECT_STREQ("a;b;c", tok.Source);

  ASSERT_EQ(nullptr, tok.CopyToken(buf, 3));
  EXPECT_STREQ("", buf);
  ASSERT_EQ(1u, rec.boxes.size());
  EXPECT_EQ(
      "The token extraction object was passed a zero-based index of 3 by the application. "
      "This is more than the number of tokens in the main source string:-\n\na;b;c\n",
      rec.boxes[0].text);
  EXPECT_EQ("Vextrace", rec.boxes[0].title);

  // A final separator leaves an empty last token.
  rec.Clear();
  tok.SetSource("a;b;", true);
  char* t = tok.getToken(2);
  ASSERT_NE(nullptr, t);
  EXPECT_STREQ("", t);
  EXPECT_TRUE(rec.boxes.empty());

  // Skipping honours quotes too.
  TToken quoted(';', '"', true, 0, nullptr, true);
  quoted.SetSource("\"a;b\";c;\"d\"", true);
  EXPECT_STREQ("d", quoted.CopyToken(buf, 2));
  EXPECT_STREQ("c", quoted.CopyToken(buf, 1));
  EXPECT_TRUE(rec.boxes.empty());

  // An index in the middle of what has been taken continues from the position.
  tok.SetSource("a;b;c;d", true);
  EXPECT_STREQ("a", tok.getToken(-1));
  EXPECT_STREQ("c", tok.getToken(2));
  EXPECT_STREQ("d", tok.getToken(-1));
  EXPECT_EQ(nullptr, tok.getToken(-1));
  EXPECT_TRUE(rec.boxes.empty());
}

TEST(Token, LimitsAreReported) {
  MsgBoxRecorder rec;
  TToken tok(';', 0, false, 2, nullptr, true);
  tok.SetSource("x;y;z", true);
  EXPECT_STREQ("x", tok.getToken());
  EXPECT_STREQ("y", tok.getToken());
  EXPECT_EQ(nullptr, tok.getToken());
  ASSERT_EQ(1u, rec.boxes.size());
  EXPECT_EQ("Maximum no of tokens expected for the line has been exceeded (max is 2). "
            "Line starts with:\nx",  // the source has been split in place
            rec.boxes[0].text);

  rec.Clear();
  tok.SetSource("x;y;z", true);
  EXPECT_EQ(nullptr, tok.getToken(5));
  ASSERT_EQ(1u, rec.boxes.size());
  EXPECT_EQ("Token index (5) supplied to the getToken() method was too big. Maximum is 1 (zero-based)",
            rec.boxes[0].text);

  // getToken's own limit argument replaces the limit; -1 indices below are never checked.
  rec.Clear();
  tok.SetSource("x;y;z", true);
  EXPECT_STREQ("z", tok.getToken(2, nullptr, 3));
  EXPECT_TRUE(tok.CheckIndex(-7));
  EXPECT_TRUE(rec.boxes.empty());
}

TEST(Token, SourceOwnershipAndRewalking) {
  MsgBoxRecorder rec;
  TToken tok;
  EXPECT_EQ(nullptr, tok.getToken());  // no source: null, no message
  EXPECT_FALSE(tok.CheckIndex(0));

  // A borrowed text is split in place; a copy leaves the caller's text alone.
  char text[] = "p;q";
  tok.SetSource(text, false);
  EXPECT_FALSE(tok.OwnsSource);
  EXPECT_STREQ("p", tok.getToken());
  EXPECT_STREQ("p", text);  // terminator written into the borrowed text

  char text2[] = "p;q";
  tok.SetSource(text2, true);
  EXPECT_TRUE(tok.OwnsSource);
  EXPECT_STREQ("p", tok.getToken());
  EXPECT_STREQ("q", tok.getToken());
  EXPECT_STREQ("p;q", text2);

  // A text given to getToken becomes the borrowed source; a copy of a token of the
  // current copy may be taken as the new source.
  char other[] = "m;n";
  EXPECT_STREQ("n", tok.getToken(1, other));
  EXPECT_EQ(other, tok.Source);
  tok.SetSource("first;second", true);
  char* second = tok.getToken(1);
  tok.SetSource(second, true);
  EXPECT_STREQ("second", tok.getToken());

  // Rewinding after getToken only walks up to the first terminator written.
  tok.SetSource("u;v", true);
  EXPECT_STREQ("u", tok.getToken());
  tok.Rewind();
  EXPECT_STREQ("u", tok.getToken());
  EXPECT_EQ(nullptr, tok.getToken());
  EXPECT_TRUE(rec.boxes.empty());
}

TEST(Token, CopyTokenRefusesWhatDoesNotFit) {
  MsgBoxRecorder rec;
  TToken tok;
  tok.SetSource("abcdef;g", true);
  char buf[8] = "junk";
  EXPECT_EQ(nullptr, tok.CopyToken(buf, 0, nullptr, 6));
  EXPECT_STREQ("", buf);
  EXPECT_STREQ("abcdef", tok.CopyToken(buf, 0, nullptr, 7));
  EXPECT_TRUE(rec.boxes.empty());
}
