// Text encodings in the seeker: how a file's encoding is found, the UTF-16 reader, the search
// text's form per encoding, Latin-1 ignore case and UTF-8 whole words, and the converters.
#include <windows.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "FileUtil.h"
#include "SeekTestUtil.h"
#include "TextEncoding.h"
#include "TextForms.h"

namespace {

// Writes byte strings in a known encoding to temporary files, runs the seeker over them, and
// compares the reported lines, marks and encodings with tables of expected results. Data goes from
// a TempFile through SeekFile into EncSeek's LineFound, which stores each line before handing it
// to the base recorder. Read size, long-line cap and UTF-16 mode are set on the seeker before
// SeekFile, since they steer that run. Other tests leave the seeker out and call the text check,
// the converters, the classifier and the pattern folding directly. Tests whose expected bytes hold
// just in code page 1252 skip themselves elsewhere.
struct Line {
  int matches, lineNo;
  std::string text;
  TTextEncoding enc;
  bool operator==(const Line& o) const {
    return matches == o.matches && lineNo == o.lineNo && text == o.text && enc == o.enc;
  }
};
// Shows match marks as brackets, because MATCH_BEGIN and MATCH_END are hard to read in a failure
// message. The encoding comes out as its number.
std::ostream& operator<<(std::ostream& os, const Line& l) {
  std::string shown;
  for (char c : l.text) shown += c == MATCH_BEGIN ? '[' : c == MATCH_END ? ']' : c;
  return os << "{" << l.matches << ", line " << l.lineNo << ", \"" << shown << "\", enc " << int(l.enc) << "}";
}
using Lines = std::vector<Line>;

// Adds the encoding and offset of a line to what RecordingSeek keeps, and offers setters for the
// engine's tuning members so that tests can force awkward read sizes and code paths.
class EncSeek : public RecordingSeek {
 public:
  using RecordingSeek::RecordingSeek;
  // Runs parallel to offsets: LineFound appends to both in the same call, so index i means the
  // same reported line in each.
  Lines got;
  void SetReadSize(size_t n) { ReadBlockSize = n; }
  void SetLongLineCap(size_t n) { LongLineCap = n; }
  void SetUtf16Bytes(bool on) { SearchUtf16Bytes = on; }
  std::vector<long long> offsets;
  // Takes the text up to its NUL, and an empty string for a null Text. The base call then records
  // the line again by its Length, checks the terminator, and decides through stopAfter whether the
  // search goes on.
  bool LineFound(TSeekLine& l) override {
    got.push_back({l.Matches, l.LineNo, l.Text ? std::string(l.Text) : "", l.Encoding});
    offsets.push_back(l.Offset);
    return RecordingSeek::LineFound(l);
  }
};

// Searches one temporary file with a fresh seeker. A readSize of 0 leaves the engine's own block
// size in place. A null from SetSearchText means the text was refused, which fails the test but
// still runs the search, since ASSERT cannot be used in a function that returns a value.
Lines SeekEnc(const std::string& bytes, const char* text, uint32_t options, size_t readSize = 0) {
  TempFile f(bytes);
  EncSeek s(nullptr, nullptr, options);
  if (readSize) s.SetReadSize(readSize);
  EXPECT_NE(nullptr, s.SetSearchText(text));
  s.SeekFile(f.path.c_str());
  return s.got;
}

// Expected bytes such as E9 for é and 80 for the euro sign are those of code page 1252; under
// another legacy page the same search texts would have other forms or none.
bool Legacy1252() { return LegacyCodePage() == 1252; }

// The bytes are the raw file contents, while the search text is UTF-8 whatever the file's
// encoding. An empty expect means that no line may be reported.
struct EncCase {
  const char* what;
  std::string bytes;
  const char* text;
  uint32_t options;
  Lines expect;
};

const char kCafe[] = "caf\xC3\xA9";                   // café
const char kOmega[] = "\xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1";  // Ωμέγα
const char kMir[] = "\xD0\xBC\xD0\xB8\xD1\x80";        // мир

TEST(Encodings, SearchTextTakesTheFilesForm) {
  if (!Legacy1252()) GTEST_SKIP() << "the cases are written for the legacy code page 1252";
  // Has no line feed, so a case that appends to it gets one line whose first non-ASCII byte comes
  // after more than 300,000 plain bytes.
  const std::string ascii(300000, 'x');
  const std::string asciiLines = [] {
    std::string s;
    while (s.size() < 300000) s += std::string(99, 'a') + "\n";
    return s;
  }();
  // Lines of legacy files are expected as their raw bytes with teLegacy, lines of UTF-16 files as
  // UTF-8 with teUtf8, and pure ASCII counts as teUtf8. The excerpt of the long legacy line keeps
  // 60 bytes before the match: 59 x's and the space, behind "...".
  const std::vector<EncCase> cases = {
      {"legacy file, accented text", "un caf\xE9 na\xEFve\n", kCafe, 0, {{1, 1, M("un [caf\xE9] na\xEFve"), teLegacy}}},
      {"UTF-8 file", std::string("un ") + kCafe + "\n", kCafe, 0, {{1, 1, M(std::string("un [") + kCafe + "]"), teUtf8}}},
      {"UTF-8 with BOM", std::string("\xEF\xBB\xBFx\n") + kCafe + "\n", kCafe, 0, {{1, 2, M(std::string("[") + kCafe + "]"), teUtf8}}},
      {"UTF-16 LE, line numbers kept", Utf16(std::string("one\r\n\r\ntwo ") + kOmega + "\r\n", false), kOmega, 0,
       {{1, 3, M(std::string("two [") + kOmega + "]"), teUtf8}}},
      {"UTF-16 BE", Utf16(std::string(kMir) + " " + kMir + "\n", true), kMir, 0,
       {{2, 1, M(std::string("[") + kMir + "] [" + kMir + "]"), teUtf8}}},
      {"UTF-16 surrogate pair", Utf16("a \xF0\x9F\x98\x80 b\n", false), "\xF0\x9F\x98\x80", 0,
       {{1, 1, M("a [\xF0\x9F\x98\x80] b"), teUtf8}}},
      {"a text without a legacy form cannot match a legacy file", std::string("\xE9 ") + kOmega + "\n", kOmega, 0, {}},
      {"the UTF-8 bytes of a text are not looked for in a legacy file", "caf\xC3\xA9 \xE9\xFF\n", kCafe, 0, {}},
      {"ASCII text in a legacy file", "caf\xE9 foo\n", "foo", 0, {{1, 1, M("caf\xE9 [foo]"), teLegacy}}},
      {"ASCII first block, UTF-8 later", asciiLines + kCafe + "\n", kCafe, 0,
       {{1, 3001, M(std::string("[") + kCafe + "]"), teUtf8}}},
      {"ASCII first block, legacy later", asciiLines + "caf\xE9\n", kCafe, 0, {{1, 3001, M("[caf\xE9]"), teLegacy}}},
      {"legacy on a long line after ASCII", ascii + " caf\xE9\n", kCafe, 0, {{1, 1, M("..." + std::string(59, 'x') + " [caf\xE9]"), teLegacy}}},
      {"ASCII alone", "x foo\n", "foo", 0, {{1, 1, M("x [foo]"), teUtf8}}},
      {"regex in a legacy file", "na\xEFve\n", "na\xC3\xAFv[a-z]", soRegExpr, {{1, 1, M("[na\xEFve]"), teLegacy}}},
      {"regex in a UTF-16 file", Utf16(std::string("x ") + kCafe + "s\n", false), "caf\xC3\xA9[a-z]*", soRegExpr,
       {{1, 1, M(std::string("x [") + kCafe + "s]"), teUtf8}}},
  };
  for (const EncCase& c : cases) {
    SCOPED_TRACE(c.what);
    // soNoTextCheck keeps the text check from deciding the outcome: CheckTextFile rejects a short
    // legacy file such as "caf\xE9\n", and these cases are about the search alone.
    EXPECT_EQ(c.expect, SeekEnc(c.bytes, c.text, c.options | soNoTextCheck));
  }
}

// Case pairs in UTF-8 differ by 20 hex in their second byte: É is C3 89, é is C3 A9. The signs ×
// (C3 97) and ÷ (C3 B7) are the same distance apart without being a pair, so folding by that bit
// alone would fail their case.
TEST(Encodings, IgnoreCaseAndWholeWordPerEncoding) {
  if (!Legacy1252()) GTEST_SKIP() << "the cases are written for the legacy code page 1252";
  // Literals are split after a hex escape where the next letter is a hex digit: in "\xA9foo" the
  // compiler would read the f as part of the escape. Keep the split when adding cases.
  const std::vector<EncCase> cases = {
      {"Latin-1 letters pair up in UTF-8", "CAF\xC3\x89 Caf\xC3\xA9 \xC3\x80\xC3\xA0\n", "caf\xC3\xA9", soIgnoreCase,
       {{2, 1, M("[CAF\xC3\x89] [Caf\xC3\xA9] \xC3\x80\xC3\xA0"), teUtf8}}},
      {"both ends Latin-1", "\xC3\x89t\xC3\xA9 x\n", "\xC3\xA9T\xC3\x89", soIgnoreCase, {{1, 1, M("[\xC3\x89t\xC3\xA9] x"), teUtf8}}},
      {"multiplication and division signs stay apart", "\xC3\x97 \xC3\xB7\n", "\xC3\x97", soIgnoreCase,
       {{1, 1, M("[\xC3\x97] \xC3\xB7"), teUtf8}}},
      {"legacy files fold ASCII alone", "CAF\xC9 caf\xE9\n", "caf\xC3\xA9", soIgnoreCase, {{1, 1, M("CAF\xC9 [caf\xE9]"), teLegacy}}},
      {"UTF-8 letters are word characters", "\xC3\xA9" "foo foo\xC3\xA9 foo\n", "foo", soWholeWord,
       {{1, 1, M("\xC3\xA9" "foo foo\xC3\xA9 [foo]"), teUtf8}}},
      {"UTF-8 punctuation and spaces are not", "\xE2\x80\x94" "foo\xC2\xA0" "foo\xC3\x97\n", "foo", soWholeWord,
       {{2, 1, M("\xE2\x80\x94[foo]\xC2\xA0[foo]\xC3\x97"), teUtf8}}},
      {"Cyrillic whole words", std::string(kMir) + " " + kMir + "\xD1\x83\n", kMir, soWholeWord,
       {{1, 1, M(std::string("[") + kMir + "] " + kMir + "\xD1\x83"), teUtf8}}},
      {"legacy bytes stay boundaries", "\xE9" "foo\xE9\n", "foo", soWholeWord, {{1, 1, M("\xE9[foo]\xE9"), teLegacy}}},
      {"byte-order mark is no word character", "\xEF\xBB\xBF" "foo\n", "foo", soWholeWord, {{1, 1, M("\xEF\xBB\xBF[foo]"), teUtf8}}},
      {"UTF-16 whole words", Utf16("\xC3\xA9" "foo foo\n", true), "foo", soWholeWord, {{1, 1, M("\xC3\xA9" "foo [foo]"), teUtf8}}},
      {"regex whole word in UTF-8", "\xC3\xA9" "foo foo\n", "fo+", soWholeWord | soRegExpr, {{1, 1, M("\xC3\xA9" "foo [foo]"), teUtf8}}},
      {"regex pairs Latin-1 letters in UTF-8", "CAF\xC3\x89 caf\xC3\xA9s\n", "caf\xC3\xA9s?", soIgnoreCase | soRegExpr,
       {{2, 1, M("[CAF\xC3\x89] [caf\xC3\xA9s]"), teUtf8}}},
      {"regex in legacy folds ASCII alone", "CAF\xC9 caf\xE9\n", "caf\xC3\xA9", soIgnoreCase | soRegExpr,
       {{1, 1, M("CAF\xC9 [caf\xE9]"), teLegacy}}},
  };
  for (const EncCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.expect, SeekEnc(c.bytes, c.text, c.options | soNoTextCheck));
  }
}

// Small reads put every carried unit, pair and line end of the converter at a read's end.
TEST(Encodings, Utf16ReadInPiecesOfAnySize) {
  // One line holds one-byte characters, a four-byte one that becomes a surrogate pair, two-byte
  // Greek letters and a CR LF, so that a read can end inside or between units of different kinds.
  std::string text;
  for (int i = 0; i < 40; ++i) text += std::string("l") + std::to_string(i) + " \xF0\x9F\x98\x80 " + kOmega + "\r\n";
  for (bool be : {false, true}) {
    const std::string bytes = Utf16(text, be);
    // The run with the default read size is the reference; the small reads below must give equal
    // lines, numbers and encodings.
    const Lines whole = SeekEnc(bytes, kOmega, soNoTextCheck);
    // Stops here on a wrong count, because back() on an empty vector is undefined.
    ASSERT_EQ(40u, whole.size());
    EXPECT_EQ(40, whole.back().lineNo);
    // A read of 1 byte halves each unit, 2 bytes can part the two halves of a surrogate pair or a
    // CR from its LF, and the odd sizes move the cut from one read to the next.
    for (size_t size : {1u, 2u, 3u, 5u, 7u, 64u}) {
      SCOPED_TRACE(size);
      EXPECT_EQ(whole, SeekEnc(bytes, kOmega, soNoTextCheck, size));
    }
  }
}

// A plain search of a UTF-16 file looks for the text's UTF-16 form in the file's bytes and
// converts only the lines that hold it: the same lines and matches as the search of the whole
// conversion, in both byte orders and with reads of any size. Lines behind lines passed over
// have no known offset (only the replace engine needs one, and it converts every line).
TEST(Encodings, Utf16SearchedInItsOwnBytes) {
  const size_t units = kSeekReadSize / 2;  // a read's end falls behind this many characters
  // Filled with whole lines of 100 bytes, so that size() / 100 + 1 is the number of the line that
  // follows.
  std::string lines;
  while (lines.size() < units - 100) lines += std::string(99, 'x') + "\n";
  // Brings the text before "needle" to units - 3 characters, so the word starts three units before
  // the end of a kSeekReadSize block. A leading byte-order mark moves the cut by one unit, which
  // still falls inside the word. The subtraction is unsigned: lines has to end at least three
  // characters below units.
  const std::string before(units - 3 - lines.size(), 'y');  // "needle" straddles the end
  const std::string pair = "\xF0\x9F\x98\x80";             // outside the BMP
  // The letters of the low-byte case are š (U+0161) and Ł (U+0141), whose low bytes 61 and 41 are
  // the codes of a and A; a search by single bytes would report them. In the odd-length case the
  // leftover byte appears as the replacement character EF BF BD after the last match.
  const struct {
    const char* what;
    std::string text;  // UTF-8, made UTF-16 per byte order
    const char* key;
    uint32_t options;
    Lines expect;
    // Appended after the conversion, so it stays a single byte and can make the file's length odd.
    // Cases that leave it out get an empty string.
    const char* tail = "";  // bytes behind the UTF-16 text
  } cases[] = {
      {"ignore case, ASCII and Latin-1", "x CAF\xC3\x89 caf\xC3\xA9\r\nnone\r\n\xC3\x80 Caf\xC3\xA9\n", kCafe, soIgnoreCase,
       {{2, 1, M("x [CAF\xC3\x89] [caf\xC3\xA9]"), teUtf8}, {1, 3, M("\xC3\x80 [Caf\xC3\xA9]"), teUtf8}}},
      {"a unit's low byte alone is no letter", "\xC5\xA1\xC5\x81 b\n", "a", soIgnoreCase, {}},
      {"whole word", "\xC3\xA9" "foo foo_ (foo)\n", "foo", soWholeWord, {{1, 1, M("\xC3\xA9" "foo foo_ ([foo])"), teUtf8}}},
      {"ignore case and whole word", "FOO\xC3\xA9 Foo\n", "foo", soIgnoreCase | soWholeWord, {{1, 1, M("FOO\xC3\xA9 [Foo]"), teUtf8}}},
      {"outside the BMP", "a " + pair + " b\n" + pair + pair + "\n", pair.c_str(), 0,
       {{1, 1, M("a [" + pair + "] b"), teUtf8}, {2, 2, M("[" + pair + "][" + pair + "]"), teUtf8}}},
      {"a match across a read's end", lines + before + "needle z\n", "needle", 0,
       {{1, static_cast<int>(lines.size() / 100) + 1, M(before + "[needle] z"), teUtf8}}},
      {"odd length", "a needle\nneedle", "needle", 0,
       {{1, 1, M("a [needle]"), teUtf8}, {1, 2, M("[needle]\xEF\xBF\xBD"), teUtf8}}, "x"},
  };
  for (const auto& c : cases) {
    for (bool be : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (be ? ", big-endian" : ", little-endian"));
      TempFile f(Utf16(c.text, be) + c.tail);
      // Runs the case once with a new seeker. With direct set the engine may search the UTF-16
      // bytes themselves, otherwise it searches the converted text. Returns the lines with their
      // offsets so that two runs can be compared.
      auto run = [&](bool direct, size_t readSize) {
        EncSeek s(nullptr, nullptr, c.options | soNoTextCheck);
        s.SetUtf16Bytes(direct);
        if (readSize) s.SetReadSize(readSize);
        EXPECT_NE(nullptr, s.SetSearchText(c.key));
        s.SeekFile(f.path.c_str());
        return std::make_pair(s.got, s.offsets);
      };
      // The converting run is checked against the table first and then serves as the reference for
      // the direct runs, including their offsets, which the table does not list.
      const auto converted = run(false, 0);
      EXPECT_EQ(c.expect, converted.first);
      for (size_t readSize : {size_t(0), size_t(1), size_t(3), size_t(7), size_t(64)}) {
        // Drops sizes 1 and 3 for the long text; it still runs with the default size, 7 and 64.
        if (readSize && readSize < 7 && c.text.size() > 1000) continue;  // too slow to be worth it
        SCOPED_TRACE(readSize);
        const auto direct = run(true, readSize);
        EXPECT_EQ(converted.first, direct.first);
        // Stops on unequal counts, because the loop below indexes both vectors with the same i.
        ASSERT_EQ(converted.second.size(), direct.second.size());
        // An offset of -1 means unknown and is accepted. A direct run that does give an offset
        // must give the same one as the conversion.
        for (size_t i = 0; i < direct.second.size(); ++i)
          if (direct.second[i] != -1) EXPECT_EQ(converted.second[i], direct.second[i]) << "line " << i;
      }
    }
  }
}

// Excerpts of long UTF-8 lines begin and end on whole characters, with the long line held
// whole or searched in windows alike; a legacy line's bytes are cut where they fall.
TEST(Encodings, ExcerptsCutWholeCharacters) {
  if (!Legacy1252()) GTEST_SKIP() << "the cases are written for the legacy code page 1252";
  std::string utf8;  // two-byte characters, with "x" on either side of the match so that the
  for (int k = 0; k < 1000; ++k) utf8 += "\xC3\xA9";  // context's 60 bytes end inside one
  // Of the 60 context bytes on either side one is the x, which leaves 59 for two-byte characters:
  // 29 whole ones and half of another. A cut by bytes alone would leave that half in the excerpt
  // and fail the UTF-8 check.
  const std::string line = utf8 + "xfoox" + utf8 + "\n";
  // The line is 4,005 bytes long, far above a cap of 64, so the second pass exercises the handling
  // of lines over the cap.
  for (size_t cap : {size_t(0), size_t(64)}) {
    TempFile f(line);
    EncSeek s(nullptr, nullptr, soNoTextCheck);
    s.SetLongLineCap(cap);
    s.SetSearchText("foo");
    s.SeekFile(f.path.c_str());
    ASSERT_EQ(1u, s.got.size());
    const std::string& t = s.got[0].text;
    EXPECT_TRUE(IsValidUtf8(t.data(), t.size())) << "cap " << cap;
    // Searching backwards from position 0 can match just at the start, so 0 means the excerpt
    // begins with the dots. The next check wants the last dots exactly at the end.
    EXPECT_EQ(0u, t.rfind("...", 0));
    EXPECT_EQ(t.size() - 3, t.rfind("..."));
  }
  // In the legacy file é is the single byte E9, so 60 context bytes are 60 letters and the excerpt
  // can be compared exactly.
  const Lines legacy = SeekEnc(std::string(2000, '\xE9') + "caf\xE9" + std::string(2000, '\xE9') + "\n", kCafe, soNoTextCheck);
  ASSERT_EQ(1u, legacy.size());
  EXPECT_EQ(M("..." + std::string(60, '\xE9') + "[caf\xE9]" + std::string(60, '\xE9') + "..."), legacy[0].text);
}

// A file that cannot be opened gives -1 from SeekFile, yet one line still arrives through
// LineFound. That line is a message and no file content, so its encoding is the process's own.
TEST(Encodings, NoticesAreInTheProcessCodePage) {
  EncSeek s(nullptr, nullptr, 0);
  s.SetSearchText("x");
  EXPECT_EQ(-1, s.SeekFile("no such file.txt"));
  ASSERT_EQ(1u, s.got.size());
  EXPECT_EQ(ProcessTextEncoding(), s.got[0].enc);
}

// The text check reads UTF-16 files by their units.
TEST(Encodings, TextCheckReadsUtf16Units) {
  // Byte strings with NULs inside need an explicit length, or they would end at the first one. The
  // lone surrogate here is D800, stored low byte first as 00 D8 and followed by an ordinary a. A
  // byte-order mark with nothing behind it still counts as text.
  struct {
    std::string bytes;
    bool text;
  } cases[] = {
      {Utf16(std::string("plain ") + kOmega + "\r\n", false), true},
      {Utf16(std::string("plain ") + kOmega + "\r\n", true), true},
      {Utf16("a\x01z", false), false},
      {std::string("\xFF\xFE\x00\xD8" "a\x00", 6), false},  // a high surrogate without its partner
      {std::string(kCafe) + "\n", true},
      {"\xFF\xFE", true},
  };
  for (const auto& c : cases) {
    TempFile f(c.bytes);
    // Starts empty because it is streamed into the failure output whether or not the call has
    // filled it.
    char message[kNotTextMessageSize] = "";
    EXPECT_EQ(c.text, OpenIfText(f.path.c_str(), message)) << message;
  }
}

TEST(Encodings, Utf16ConvertersRoundTripOrSayLossy) {
  // Mixes UTF-8 sequences of one, two, three and four bytes: 32 bytes of UTF-8 and 18 UTF-16
  // units, hence 36 bytes.
  const std::string text = std::string("a\r\n") + kOmega + kMir + "\xE4\xB8\xAD\xE6\x96\x87 \xF0\x9F\x98\x80 z";
  for (bool be : {false, true}) {
    const std::string bytes = Utf16(text, be, false);
    // Size 1 splits units, 2 splits the surrogate pair, the other small sizes cut at changing
    // places, and 1000 takes the whole text in one call.
    for (size_t piece : {1u, 2u, 3u, 4u, 5u, 17u, 1000u}) {
      // Made anew for each piece size, because a converter carries an unfinished unit or pair from
      // one call to the next and keeps its Lossy flag.
      TUtf16Decoder dec;
      dec.BigEndian = be;
      TUtf16Encoder enc;
      enc.BigEndian = be;
      std::string utf8, back;
      // Running to i <= size() gives exactly one final call, the one where i + piece passes the
      // end. With 36 bytes and pieces of 2 that call comes at i = 36 and is empty; it tells the
      // decoder that nothing follows.
      for (size_t i = 0; i <= bytes.size(); i += piece) {
        size_t n = std::min(piece, bytes.size() - std::min(i, bytes.size()));
        std::string out(TUtf16Decoder::OutSize(n), '\0');
        // OutSize gives the room to reserve for n input bytes; the returned count is what was
        // really written, and the string is cut to it.
        out.resize(dec.Decode(reinterpret_cast<const unsigned char*>(bytes.data() + i), n, &out[0], i + piece > bytes.size()));
        utf8 += out;
      }
      // The same walk back through the encoder. Its pieces cut UTF-8 sequences instead of units,
      // so a lead byte may arrive one call before its continuation.
      for (size_t i = 0; i <= utf8.size(); i += piece) {
        size_t n = std::min(piece, utf8.size() - std::min(i, utf8.size()));
        std::string out(TUtf16Encoder::OutSize(n), '\0');
        out.resize(enc.Encode(utf8.data() + i, n, reinterpret_cast<unsigned char*>(&out[0]), i + piece > utf8.size()));
        back += out;
      }
      EXPECT_EQ(text, utf8);
      EXPECT_EQ(bytes, back);
      EXPECT_FALSE(dec.Lossy || enc.Lossy);
    }
  }
  // A broken surrogate becomes one replacement character and the unit after it survives: 61 00 00
  // D8 62 00 gives a, EF BF BD, b. In 61 00 62 the last byte has no partner and is replaced as
  // well.
  struct {
    std::string bytes;
    std::string utf8;
  } lossy[] = {
      {std::string("a\x00\x00\xD8" "b\x00", 6), "a\xEF\xBF\xBD" "b"},  // high surrogate alone
      {std::string("\x00\xDC", 2), "\xEF\xBF\xBD"},                  // low surrogate alone
      {std::string("a\x00" "b", 3), "a\xEF\xBF\xBD"},                // odd length
      {std::string("\x00\xD8", 2), "\xEF\xBF\xBD"},                  // high surrogate at the end
  };
  for (const auto& c : lossy) {
    TUtf16Decoder dec;
    std::string out(TUtf16Decoder::OutSize(c.bytes.size()), '\0');
    // The final flag is set on this single call, so a high surrogate or odd byte still waiting for
    // its partner must be settled now.
    out.resize(dec.Decode(reinterpret_cast<const unsigned char*>(c.bytes.data()), c.bytes.size(), &out[0], true));
    EXPECT_EQ(c.utf8, out);
    EXPECT_TRUE(dec.Lossy);
  }
  TUtf16Encoder enc;
  unsigned char out[64];
  // C3 announces a two-byte character, and the final flag says that its second byte will not come.
  // Just the Lossy flag is checked, not the bytes written.
  enc.Encode("a\xC3", 2, out, true);  // cut sequence
  EXPECT_TRUE(enc.Lossy);
}

// A character the legacy code page lacks has no form there: never a look-alike of it.
TEST(Encodings, FormsInTheLegacyCodePageAreExact) {
  if (!Legacy1252()) GTEST_SKIP() << "the cases are written for the legacy code page 1252";
  // The euro sign has a place in 1252, at 80. Ā (C4 80) and the full-width A (EF BC A1) have none,
  // though Windows' best-fit conversion would turn them into a plain A.
  const struct {
    const char* utf8;
    bool has;
    const char* legacy;
  } cases[] = {{"caf\xC3\xA9", true, "caf\xE9"}, {"\xE2\x82\xAC", true, "\x80"}, {"\xC4\x80", false, ""},
               {"\xCE\xA9", false, ""}, {"\xEF\xBC\xA1", false, ""}, {"abc", true, "abc"}};
  for (const auto& c : cases) {
    std::string out;
    EXPECT_EQ(c.has, TextInCodePage(c.utf8, kCpUtf8, 1252, &out)) << c.utf8;
    // The output is compared just where a form exists; for the other cases the false result is the
    // whole contract.
    if (c.has) {
      EXPECT_EQ(c.legacy, out);
    }
  }
  // The file holds a plain A and À. Had Ā been converted to its look-alike, the A would have been
  // reported.
  EXPECT_TRUE(SeekEnc("A \xC0\n", "\xC4\x80", soNoTextCheck).empty()) << "no look-alike A";
}

TEST(Encodings, PatternsPairLatin1LettersOutsideBrackets) {
  // The second byte of a letter turns into a bracket of both cases, the written one first: C3 A9
  // becomes C3 [A9 89]. A ] directly after [ is a member of the set, so in the fourth case the set
  // ends at the second ] and just the à behind it is folded. For ß, adding 20 hex would give ÿ,
  // which is not its other case.
  const struct {
    const char* pattern;
    const char* folded;
  } cases[] = {{"caf\xC3\xA9", "caf\xC3[\xA9\x89]"},
               {"\xC3\x89+", "\xC3[\x89\xA9]+"},
               {"[\xC3\xA9]x", "[\xC3\xA9]x"},              // brackets stay as they are
               {"[]\xC3\xA9]\xC3\xA0", "[]\xC3\xA9]\xC3[\xA0\x80]"},
               {"[[:alpha:]\xC3\xA9]", "[[:alpha:]\xC3\xA9]"},
               {"\\\\\xC3\xA9", "\\\\\xC3[\xA9\x89]"},  // an escaped backslash, then é
               {"\\\xC3\xA9", "\\\xC3\xA9"},            // an escaped byte: left alone
               {"\xC3\x97\xC3\x9F", "\xC3\x97\xC3\x9F"},   // ×, ß: no other case
               {"[\xC3\xA9", "[\xC3\xA9"}};                  // not closed
  for (const auto& c : cases) EXPECT_EQ(c.folded, FoldLatin1Letters(c.pattern)) << c.pattern;
}

TEST(Encodings, ClassifyAndWordCharacters) {
  // The last argument says whether the bytes reach the end of the file; it decides how a sequence
  // cut off at the end is judged.
  auto cls = [](const std::string& s, bool toEnd) {
    return ClassifyFromHighByte(reinterpret_cast<const unsigned char*>(s.data()), s.size(), toEnd);
  };
  EXPECT_EQ(teUtf8, cls("\xC3\xA9t\xC3\xA9", true));
  EXPECT_EQ(teLegacy, cls("\xE9t\xE9", true));
  EXPECT_EQ(teUtf8, cls("\xC3", false));   // cut by the window: well-formed so far
  EXPECT_EQ(teLegacy, cls("\xC3", true));  // cut by the end of the file
  EXPECT_EQ(teLegacy, cls("\xED\xA0\x80", true));  // a surrogate's UTF-8 form
  EXPECT_EQ(teLegacy, cls("\xC0\xAF", true));      // overlong
  EXPECT_EQ(teUtf8, cls("\xC3\xA9" + std::string(kDetectWindow, 'a') + "\xE9", false));  // past the window
  // Punctuation is tested from several blocks, since being outside ASCII does not make a character
  // part of a word: × and the no-break space sit close to Latin-1 letters, yet are none.
  const struct {
    const char* ch;
    bool word;
  } chars[] = {{"a", true}, {"_", true}, {"-", false}, {"\xC3\xA9", true}, {"\xC3\x97", false},
               {"\xC2\xA0", false}, {"\xD0\xBC", true}, {"\xE4\xB8\xAD", true}, {"\xE2\x80\x94", false},
               {"\xE3\x80\x82", false}, {"\xEF\xBB\xBF", false}, {"\xEF\xBC\x8C", false}, {"\xF0\x9F\x98\x80", false}};
  for (const auto& c : chars) {
    const auto* p = reinterpret_cast<const unsigned char*>(c.ch);
    int n = static_cast<int>(std::strlen(c.ch));
    // The same bytes are examined from both sides: forward from offset 0, then backward from n,
    // where the function has to find the start of a character up to four bytes long.
    EXPECT_EQ(c.word, Utf8WordAt(p, n, 0)) << c.ch;
    EXPECT_EQ(c.word, Utf8WordBefore(p, n)) << c.ch;
  }
}

}  // namespace

// In UTF-8 and UTF-16 files a pattern's marks hold whole characters, the one an empty match
// is shown over included, and never a byte-order mark.
TEST(Encodings, RegexMarksHoldWholeCharacters) {
  // Written as Latin-1 and turned into each form by InFileForm, so one source text serves the four
  // passes.
  const std::string latin1 = "caf\xE9 cr\xE8me\n";
  // The pattern x* finds no x, so its matches are empty and each is shown over a whole character,
  // é with both its bytes; the space stays unmarked. The same results hold for the UTF-16 forms,
  // whose lines are reported as UTF-8.
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"caf.", "[caf\xC3\xA9] cr\xC3\xA8me"},
      {"[\xC3\xA9\xC3\xA8]", "caf[\xC3\xA9] cr[\xC3\xA8]me"},
      {"x*", "[c][a][f][\xC3\xA9] [c][r][\xC3\xA8][m][e]"},
      {"[^a-z]", "caf[\xC3\xA9][ ]cr[\xC3\xA8]me"},
  };
  for (TFileForm form : {TFileForm::Utf8, TFileForm::Utf8Bom, TFileForm::Utf16LE, TFileForm::Utf16BE}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(FileFormName(form)) + ": " + c.first);
      TempFile f(InFileForm(form, latin1));
      RecordingSeek s(nullptr, nullptr, soRegExpr | soNoTextCheck);
      ASSERT_NE(nullptr, s.SetSearchText(c.first));
      s.SeekFile(f.path.c_str());
      ASSERT_EQ(1u, s.lines.size());
      std::string shown;
      // Neither the sample text nor its conversions contain brackets, so a bracket in the result
      // can stand for a mark alone.
      for (char ch : s.lines[0].text) shown += ch == MATCH_BEGIN ? '[' : ch == MATCH_END ? ']' : ch;
      // The byte-order mark stays in the first line, never in a match.
      EXPECT_EQ((form == TFileForm::Utf8Bom ? "\xEF\xBB\xBF" : "") + c.second, shown);
    }
  }
}
