// File and text helpers: text check, line reader and writer, line-end test, small helpers.
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "FileUtil.h"
#include "MsgBoxRecorder.h"
#include "SeekTestUtil.h"

namespace {

// Exercises the file and text helpers on real descriptors: tests write exact bytes to a temporary
// file, open it in binary mode, call a helper, and compare the data, the messages and often the
// file position left behind. ReadLine, qputs, qwrite and FlushLines work on one shared reader and
// writer whose state lasts between calls, so output must be flushed before its descriptor is
// closed, and several tests end with ReleaseLineBuffers. TLineReader and TLineWriter objects hold
// such state separately. A MsgBoxRecorder has to exist before the failing call whose message box
// it is to catch.
std::string Repeat(char c, size_t n) { return std::string(n, c); }

// Binary mode matters: in text mode the C runtime would turn CR LF into LF and treat Ctrl-Z as the
// end, hiding the bytes under test. The caller closes the descriptor.
int OpenRead(const std::string& path) { return _open(path.c_str(), _O_RDONLY | _O_BINARY); }

// A std::string can hold NUL bytes, but such a case has to pass its length explicitly.
struct TextCase {
  const char* what;
  std::string bytes;
  bool text;
};

TEST(CheckTextFile, ClassifiesFirst128Bytes) {
  // With 127 letters in front, C3 is the last byte of the 128-byte window and A9 lies outside it,
  // so the cut sequence is accepted; the same kind of cut at the end of the file is rejected.
  // After a UTF-8 byte-order mark a stray E9 passes, while a NUL still does not.
  const std::vector<TextCase> cases = {
      {"empty", "", true},
      {"ascii with tabs", "int main()\t{\r\n}\n", true},
      {"escape and copyright", "\x1b[1m bold \xa9 2024\n", true},
      {"lone 0xE9", "caf\xe9\n", false},
      {"0xE9 past the window", Repeat('a', 200) + "\xe9", true},
      {"NUL byte", std::string("ab\0cd", 5), false},
      {"UTF-8 two-byte", "caf\xc3\xa9 na\xc3\xafve\n", true},
      {"UTF-8 three and four byte", "\xe2\x82\xac \xf0\x9f\x98\x80\n", true},
      {"UTF-8 sequence cut at the window end", Repeat('a', 127) + "\xc3\xa9", true},
      {"UTF-8 sequence cut at the file end", "abc\xe2\x82", false},
      {"overlong encoding", "a\xc0\x80", false},
      {"surrogate", "a\xed\xa0\x80", false},
      {"continuation byte alone", "a\x80", false},
      {"BOM then Latin-1", "\xef\xbb\xbf" "caf\xe9\n", true},
      {"BOM then NUL", std::string("\xef\xbb\xbf" "a\0", 5), false},
      {"carriage returns only", "\r\r\r\r", true},
  };
  for (const auto& c : cases) {
    TempFile f(c.bytes);
    int fd = OpenRead(f.path);
    ASSERT_GE(fd, 0);
    char msg[kNotTextMessageSize] = "";
    EXPECT_EQ(c.text, CheckTextFile(fd, "f", msg)) << c.what;
    EXPECT_EQ(0, _lseek(fd, 0, SEEK_CUR)) << c.what;  // back at the start either way
    _close(fd);
  }
}

TEST(CheckTextFile, MessageNamesTheFirstBadByte) {
  // The offset counts from 0, so the bad byte after "abc" is at 3. A NUL is shown as the digit 0,
  // since the raw byte would end the message string.
  struct {
    std::string bytes;
    const char* msg;
  } cases[] = {
      {std::string("\0abc", 4),
       "*** File \"x.bin\" is not text. Character '0' (ascii code 0, hex 0x0) found at file offset 0"},
      {"abc\xe9",
       "*** File \"x.bin\" is not text. Character '\xe9' (ascii code 233, hex 0xE9) found at file offset 3"},
  };
  for (const auto& c : cases) {
    TempFile f(c.bytes);
    int fd = OpenRead(f.path);
    char msg[kNotTextMessageSize] = "";
    EXPECT_FALSE(CheckTextFile(fd, "x.bin", msg));
    EXPECT_STREQ(c.msg, msg);
    _close(fd);
  }
}

TEST(OpenIfText, KeepsTextOpenAndReportsMissingFile) {
  TempFile f("hello\n");
  // Starts at -2, a value neither outcome produces, so an untouched descriptor is noticed: success
  // has to give 0 or more, failure -1.
  int fd = -2;
  char msg[kNotTextMessageSize] = "";
  ASSERT_TRUE(OpenIfText(f.path.c_str(), msg, &fd));
  ASSERT_GE(fd, 0);
  char b[5] = {};
  // Five bytes can be read from a six-byte file just if the descriptor is still open and near the
  // start after the check.
  EXPECT_EQ(5, _read(fd, b, 5));
  _close(fd);

  MsgBoxRecorder rec;
  EXPECT_FALSE(OpenIfText("no_such_file.txt", msg, &fd));
  EXPECT_EQ(-1, fd);
  ASSERT_EQ(1u, rec.boxes.size());
  // Compares the beginning alone, because the rest of the text is the reason for the failure.
  EXPECT_EQ(0u, rec.boxes[0].text.find("Could not open \"no_such_file.txt\"\n***Problem: "));
}

// Reads every line of the bytes through ReadLine.
std::vector<std::string> ReadAll(const std::string& bytes, int capacity = 2048,
                                 std::vector<bool>* ended = nullptr) {
  TempFile f(bytes);
  int fd = OpenRead(f.path);
  std::vector<std::string> lines;
  // Pieces longer than the capacity allows are split by ReadLine, so a small capacity is how
  // callers provoke pieces.
  std::vector<char> buf(static_cast<size_t>(capacity));
  bool end;
  int len;
  // A null result ends the file. Otherwise end tells whether this piece finished its line, and len
  // is its length without the NUL.
  while (char* l = ReadLine(buf.data(), capacity, fd, &end, &len)) {
    // One place in the buffer is reserved for the terminating NUL.
    EXPECT_LE(len, capacity - 1);
    lines.emplace_back(l, static_cast<size_t>(len));
    // Kept in step with lines, so that a caller can tell a piece of a long line from a complete
    // one.
    if (ended) ended->push_back(end);
  }
  _close(fd);
  return lines;
}

TEST(ReadLine, LineEndRules) {
  using V = std::vector<std::string>;
  // A CR before a line feed or straight after one is dropped, while one inside a line stays:
  // "a\rb\n" is the single line "a\rb". CRs left after the last line feed make no line, but a file
  // of nothing but CRs is one. A final line feed adds no empty line.
  struct {
    std::string bytes;
    V lines;
  } cases[] = {
      {"a\r\n\r\nb", V{"a", "", "b"}},
      {"a\n\rb", V{"a", "b"}},
      {"a\rb\n", V{"a\rb"}},
      {"x", V{"x"}},
      {"", V{}},
      {"a\n\r\r", V{"a"}},
      {"\r\r\r", V{"\r\r\r"}},
      {"one\ntwo\n", V{"one", "two"}},
      // A carriage return ending one 16 KB block, its line feed starting the next.
      {Repeat('a', kReadBlockSize - 1) + "\r\nb\n", V{Repeat('a', kReadBlockSize - 1), "b"}},
      // A line crossing the block boundary comes out whole.
      {[] {
         std::string b;
         // Gives 17 lines of 1,000 bytes. The 16 KB block ends at 16,384, inside the last line,
         // which runs from 16,000 to 16,999.
         for (int i = 0; i < 17; ++i) b += Repeat('a', 999) + "\n";
         return b;
       }(),
       V(17, Repeat('a', 999))},
  };
  // A capacity of 20,000 is above the longest line, 16,383 characters, so no line is split here.
  // Failures print the size instead of the long contents.
  for (const auto& c : cases) EXPECT_EQ(c.lines, ReadAll(c.bytes, 20000)) << c.bytes.size();
}

TEST(ReadLine, LongLinesComeInPiecesThatRestoreTheFile) {
  std::string body;
  // The running alphabet makes a lost, repeated or swapped piece show up, which a single repeated
  // letter would not.
  for (int i = 0; i < 30000; ++i) body += static_cast<char>('a' + i % 26);
  // A piece boundary falls inside the carriage returns that precede a line feed.
  std::string crs = Repeat('x', 4093) + "\r\r\r\n";
  // With capacity 2048 a piece holds 2,047 characters, and two make 4,094: the 4,093 x's and the
  // first CR. The two other CRs and the line feed come after that cut, and still none of the three
  // CRs may remain in the result.
  std::string bytes = "short\n" + body + "\n" + crs + "tail\r\n";
  std::vector<bool> ended;
  auto pieces = ReadAll(bytes, 2048, &ended);
  std::string rebuilt;
  // Joins the pieces again, adding a line feed just where a piece finished its line; a wrong end
  // flag would therefore break a line or glue two together.
  for (size_t i = 0; i < pieces.size(); ++i) rebuilt += pieces[i] + (ended[i] ? "\n" : "");
  EXPECT_EQ("short\n" + body + "\n" + Repeat('x', 4093) + "\ntail\n", rebuilt);
}

// Small capacities put piece ends everywhere, also inside runs of carriage returns.
TEST(ReadLine, PiecesAtEveryCapacityRestoreTheLines) {
  // The normal form ends in a line feed even if the file does not, because the last piece is
  // flagged as ended too. In "x\r\r" no line feed follows the CRs, so they are kept.
  struct {
    std::string bytes, normal;
  } cases[] = {
      {"\r\r\na\r\r\na", "\na\na\n"},
      {"ab\r\r\rcd\r\n", "ab\r\r\rcd\n"},
      {"x\r\r", "x\r\r\n"},
      {"abcdef\n\r\rgh", "abcdef\ngh\n"},
  };
  for (const auto& c : cases) {
    // Capacity 2 is one character and its NUL, the smallest that can make progress.
    for (int cap = 2; cap <= 6; ++cap) {
      std::vector<bool> ended;
      auto pieces = ReadAll(c.bytes, cap, &ended);
      std::string rebuilt;
      for (size_t i = 0; i < pieces.size(); ++i) rebuilt += pieces[i] + (ended[i] ? "\n" : "");
      EXPECT_EQ(c.normal, rebuilt) << "capacity " << cap;
    }
  }
}

TEST(ReadLine, StartsAfreshOnANewFile) {
  TempFile a("first\nsecond\n"), b("other\n");
  char buf[2048];
  int fa = OpenRead(a.path);
  EXPECT_STREQ("first", ReadLine(buf, 2048, fa));
  // Closed before b is opened, so the runtime may hand out the same descriptor number again. The
  // reader still has a's second line unread and must not return it for b.
  _close(fa);
  int fb = OpenRead(b.path);
  EXPECT_STREQ("other", ReadLine(buf, 2048, fb));
  EXPECT_EQ(nullptr, ReadLine(buf, 2048, fb));
  _close(fb);
  ReleaseLineBuffers();
}

TEST(LineWriter, BlocksAndDescriptorSwitch) {
  // The process id keeps test processes that run at the same time in one directory from sharing
  // the file.
  std::string name = "seek_qputs_" + std::to_string(_getpid()) + ".txt";
  const char* path = name.c_str();
  int fd = _open(path, _O_CREAT | _O_TRUNC | _O_WRONLY | _O_BINARY, 0666);
  ASSERT_GE(fd, 0);
  std::string expect;
  std::string line = Repeat('q', 99);
  for (int i = 0; i < 400; ++i) {  // 400 lines of 100 bytes with their line feeds
    ASSERT_TRUE(qputs(line.c_str(), fd));
    expect += line + "\n";
  }
  EXPECT_EQ(32768, _lseek(fd, 0, SEEK_END));  // two full blocks so far
  // Writes the remainder: 40,000 - 32,768 = 7,232 bytes that did not fill a third block of 16,384.
  ASSERT_TRUE(FlushLines());
  EXPECT_EQ(40000, _lseek(fd, 0, SEEK_END));
  // Unlike qputs this adds no line feed and goes by the given length, so the NUL in the middle is
  // written too.
  ASSERT_TRUE(qwrite("raw\0bytes", 9, fd));
  ASSERT_TRUE(FlushLines());
  _close(fd);
  expect += std::string("raw\0bytes", 9);
  FILE* f = std::fopen(path, "rb");
  // Larger than the expected 40,009 bytes, so surplus output would be read and make the comparison
  // fail.
  std::string got(50000, '\0');
  got.resize(std::fread(&got[0], 1, got.size(), f));
  std::fclose(f);
  std::remove(path);
  EXPECT_EQ(expect, got);
  ReleaseLineBuffers();
}

TEST(LineWriter, WriteFailureIsReported) {
  MsgBoxRecorder rec;
  TempFile f("x");
  int fd = OpenRead(f.path);  // read-only: writes fail
  // Succeeds although the descriptor cannot be written, because the line is just held in the
  // buffer; the error appears at the flush.
  ASSERT_TRUE(qputs("abc", fd));
  EXPECT_FALSE(FlushLines());
  ASSERT_EQ(1u, rec.boxes.size());
  EXPECT_EQ(0u, rec.boxes[0].text.find("qputs() could not write to disk"));
  _close(fd);
  ReleaseLineBuffers();
}

// Reading and writing state outlives any seeker: a seeker destroyed while the shared reader
// holds a file's unread lines and the shared writer holds unwritten bytes takes neither.
TEST(LineBuffers, SeekerDestroyedMidFileLosesNothing) {
  TempFile in("one\ntwo\r\nthree"), other("foo\n");
  std::string outName = "seek_keep_" + std::to_string(_getpid()) + ".txt";
  int out = _open(outName.c_str(), _O_CREAT | _O_TRUNC | _O_RDWR | _O_BINARY, 0666);
  ASSERT_GE(out, 0);
  int fd = OpenRead(in.path);
  char buf[2048];
  ASSERT_STREQ("one", ReadLine(buf, sizeof buf, fd));  // the whole file now sits in the reader
  ASSERT_TRUE(qputs("one", out));
  {
    // The inner block destroys the seeker before the checks below. Its search uses another file,
    // so it must neither read through nor reset the shared reader.
    RecordingSeek s("foo");
    EXPECT_EQ(1, s.SeekFile(other.path.c_str()));
  }
  EXPECT_EQ(0, _lseek(out, 0, SEEK_END));  // nothing written behind the writer's owner
  std::vector<std::string> rest;
  // Continues on the first file after the seeker is gone. A reader that had been reset would read
  // on from the descriptor's position, which is already at the end, and lose these two lines.
  while (char* l = ReadLine(buf, sizeof buf, fd)) {
    rest.emplace_back(l);
    ASSERT_TRUE(qputs(l, out));
  }
  EXPECT_EQ((std::vector<std::string>{"two", "three"}), rest);
  ASSERT_TRUE(FlushLines());
  std::string got(64, '\0');
  _lseek(out, 0, SEEK_SET);
  got.resize(static_cast<size_t>(_read(out, &got[0], 64)));
  // The line "one", held by the writer since before the search, comes first, and the CR of the
  // second line is gone.
  EXPECT_EQ("one\ntwo\nthree\n", got);
  _close(fd);
  _close(out);
  std::remove(outName.c_str());
  ReleaseLineBuffers();
}

// Readers and writers of their own let one file be read while others are read and written,
// in any interleaving, each keeping exactly its own data.
TEST(LineBuffers, EachReaderAndWriterKeepsItsOwnFile) {
  // Tag and number make each line unique, so a line delivered to the wrong file or in the wrong
  // order is visible in the comparison.
  auto numbered = [](const char* tag, int n) {
    std::string b;
    for (int i = 0; i < n; ++i) b += std::string(tag) + std::to_string(i) + std::string(300, '.') + "\n";
    return b;
  };
  const int n = 200;  // about 60 KB each: several blocks per file
  TempFile a(numbered("a", n)), b(numbered("b", n)), shared(numbered("s", n));
  std::string names[2] = {"seek_wa_" + std::to_string(_getpid()) + ".txt",
                          "seek_wb_" + std::to_string(_getpid()) + ".txt"};
  int outs[2];
  for (int k = 0; k < 2; ++k) {
    outs[k] = _open(names[k].c_str(), _O_CREAT | _O_TRUNC | _O_WRONLY | _O_BINARY, 0666);
    ASSERT_GE(outs[k], 0);
  }
  int ins[3] = {OpenRead(a.path), OpenRead(b.path), OpenRead(shared.path)};
  {
    TLineReader readers[2];
    TLineWriter writers[2];
    // One buffer can serve the three readers because a line is written out before the next call
    // overwrites it.
    char buf[2048];
    for (int i = 0; i < n; ++i) {
      for (int k = 0; k < 2; ++k) {
        // Switches files after each line, so both readers are in the middle of their blocks
        // whenever the other one works.
        char* l = readers[k].ReadLine(buf, sizeof buf, ins[k]);
        ASSERT_NE(nullptr, l) << k << " line " << i;
        ASSERT_TRUE(writers[k].Puts(l, outs[k]));
      }
      ASSERT_NE(nullptr, ReadLine(buf, sizeof buf, ins[2]));  // the shared reader in between
    }
    for (int k = 0; k < 2; ++k) {
      EXPECT_EQ(nullptr, readers[k].ReadLine(buf, sizeof buf, ins[k]));
      // Has to happen inside this block and before the descriptors are closed: a writer that is
      // destroyed does not write what it still holds.
      ASSERT_TRUE(writers[k].Flush());
    }
  }
  for (int fd : ins) _close(fd);
  for (int fd : outs) _close(fd);
  const std::string expect[2] = {numbered("a", n), numbered("b", n)};
  for (int k = 0; k < 2; ++k) {
    FILE* f = std::fopen(names[k].c_str(), "rb");
    std::string got(expect[k].size() + 10, '\0');
    got.resize(std::fread(&got[0], 1, got.size(), f));
    std::fclose(f);
    std::remove(names[k].c_str());
    EXPECT_EQ(expect[k], got) << k;
  }
  ReleaseLineBuffers();
}

// The shared reader starts afresh on another descriptor even when that file is not at its
// start, instead of handing out the last file's data.
TEST(ReadLine, AnotherDescriptorStartsAfresh) {
  // The first line of a is longer than both the buffer and a 16 KB block, so after one call the
  // reader is in the middle of a line.
  TempFile a(std::string(20000, 'a') + "\nsecond a\n"), b("0123\nb line\n");
  char buf[2048];
  int fa = OpenRead(a.path), fb = OpenRead(b.path);
  ASSERT_NE(nullptr, ReadLine(buf, sizeof buf, fa));
  // Moves past "0123\n", which is five bytes. The reader has to begin at the descriptor's current
  // position, not at the start of the file.
  _lseek(fb, 5, SEEK_SET);
  EXPECT_STREQ("b line", ReadLine(buf, sizeof buf, fb));
  _close(fa);
  _close(fb);
  ReleaseLineBuffers();
}

// A writer destroyed with bytes still held writes nothing: its descriptor may be closed by then.
TEST(LineWriter, DestroyedWriterWritesNothing) {
  TempFile f("");
  int fd = _open(f.path.c_str(), _O_WRONLY | _O_BINARY);
  ASSERT_GE(fd, 0);
  {
    // Destroyed at the end of this block while fd is still open, so a write from the destructor
    // would succeed and show in the file size below.
    TLineWriter w;
    ASSERT_TRUE(w.Puts("held", fd));
  }
  EXPECT_EQ(0, _lseek(fd, 0, SEEK_END));
  _close(fd);
}

TEST(HasBareLineFeeds, FirstLineFeedDecides) {
  // A line feed at offset 0 has nothing before it and counts as bare, as does a file without one.
  // The case with 600 letters ends in CR LF yet gives true, so the test does not search far enough
  // to reach it.
  struct {
    std::string bytes;
    bool bare;
  } cases[] = {
      {"a\nb\r\n", true}, {"a\r\nb\n", false}, {"\nx", true}, {Repeat('a', 600) + "\r\n", true}, {"", true},
  };
  for (const auto& c : cases) {
    TempFile f(c.bytes);
    int fd = OpenRead(f.path);
    for (long start : {0L, 1L, 3L}) {  // the test reads from the start and puts the position back
      _lseek(fd, start, SEEK_SET);
      EXPECT_EQ(c.bare, HasBareLineFeeds(fd, "f")) << c.bytes.substr(0, 8) << " from " << start;
      // Position 3 lies behind the end of the empty file, which _lseek permits, and it must be
      // restored just the same.
      EXPECT_EQ(start, _lseek(fd, 0, SEEK_CUR)) << c.bytes.substr(0, 8);
    }
    _close(fd);
    EXPECT_EQ(c.bare, FileHasBareLineFeeds(f.path.c_str()));
  }
}

TEST(TextHelpers, StripInsertPrepend) {
  // Removes the bytes 1 to 4 in place, so it needs a writable array; E9 is kept. The literals are
  // split because a and c would continue the hex escapes before them.
  char s[] = "\x02" "ab\x03" "cd\x04" "e\xe9";
  EXPECT_STREQ("abcde\xe9", StripMarkers(s));
  char dst[16];
  char t[] = "\x01x\x03y\x04";
  EXPECT_STREQ("xy", StripMarkers(t, dst));
  EXPECT_STREQ("\x01x\x03y\x04", t);  // source untouched
  // Both helpers lengthen the text inside this array without knowing its size. The final "pre
  // --abc" needs 10 of the 16 bytes with its NUL.
  char room[16] = "abc";
  EXPECT_STREQ("--abc", InsertChars(room, 2, '-'));
  EXPECT_STREQ("pre --abc", PrependText(room, "pre "));
}

TEST(TextHelpers, AssignCopy) {
  char* slot = nullptr;
  char* a = AssignCopy("hello", &slot);
  EXPECT_STREQ("hello", slot);
  // The same pointer comes back, so other holders of it stay valid when equal text is assigned.
  EXPECT_EQ(a, AssignCopy("hello", &slot));  // equal text: kept
  // The source points into the block being replaced, so the copy has to be made before that block
  // is freed.
  AssignCopy(slot + 2, &slot);               // source inside the old copy
  EXPECT_STREQ("llo", slot);
  EXPECT_EQ(slot, AssignCopy(nullptr, &slot));  // no source, no free flag
  // With the free flag a null source releases the old copy and clears the slot; without it, as in
  // the line before, the slot keeps its text.
  EXPECT_EQ(nullptr, AssignCopy(nullptr, &slot, 0, true));
  EXPECT_EQ(nullptr, slot);
  // Without a slot the caller owns the result and frees it. A requested length of 10 leaves room
  // for ten characters and the NUL, 11 bytes in all, which the strcpy below fills.
  char* own = AssignCopy("x", nullptr, 10);
  std::strcpy(own, "0123456789");  // room for the requested length
  std::free(own);
  EXPECT_EQ(nullptr, AssignCopy(nullptr, nullptr));
}

TEST(TextHelpers, PathKind) {
  TempFile f("x");
  EXPECT_EQ(pkNone, PathKind(nullptr));
  EXPECT_EQ(pkNone, PathKind(""));
  // A wildcard in the path decides before the disk is asked: this directory does not exist, and
  // the answer is still pkWildcard, not pkNone.
  EXPECT_EQ(pkWildcard, PathKind("no\\such\\dir\\*.c"));
  EXPECT_EQ(pkWildcard, PathKind("a?.txt"));
  EXPECT_EQ(pkDirectory, PathKind("."));
  EXPECT_EQ(pkFile, PathKind(f.path.c_str()));
  EXPECT_EQ(pkNone, PathKind("no_such_file.txt"));
}

TEST(ReportNoMemory, ShowsTheMessage) {
  MsgBoxRecorder rec;
  ReportNoMemory();
  ASSERT_EQ(1u, rec.boxes.size());
  EXPECT_EQ("*** Could not allocate memory! ***", rec.boxes[0].text);
}

}  // namespace
