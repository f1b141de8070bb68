// libFuzzer target over the portable search engine: text check, line reader and writer,
// tokenizer, both line loops of the seeker and the regex engine (on bytes and on UTF-8 text). Plain searches are checked
// against a simple line-by-line reference (bytes, without encodings) and, with long lines
// searched in small windows and the encodings found (UTF-16 converted), against themselves
// with whole lines; the input's bytes as a UTF-16 file, searched in its own bytes, against
// their whole conversion; a pattern's block search, with read blocks as small
// as the input asks, against the walk over every line.
//
// Input: byte 0 options, byte 1 reader capacity, then the search text up to the first 0x0A,
// then the file's bytes.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "FileUtil.h"
#include "TextEncoding.h"
#include "TextSeek.h"
#include "Token.h"

void PumpMessages(HWND__*) {}
void DiscardMessages(HWND__*) {}

namespace {

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::abort();
}

int TempFd(const char* tag) {
  char path[64];
  std::snprintf(path, sizeof path, "/tmp/vx_fuzz_%s_%d", tag, static_cast<int>(getpid()));
  int fd = open(path, O_RDWR | O_CREAT | O_TRUNC, 0600);
  unlink(path);
  return fd;
}

int g_in = -1, g_out = -1;

void Load(const std::string& bytes) {
  if (ftruncate(g_in, 0) != 0) Fail("truncate");
  if (pwrite(g_in, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) Fail("write");
  lseek(g_in, 0, SEEK_SET);
}

// The lines of the bytes under the reader's rules.
std::vector<std::string> RefLines(const std::string& s) {
  std::vector<std::string> lines;
  size_t p = 0;
  bool afterLF = false;
  while (p < s.size()) {
    if (afterLF)
      while (p < s.size() && s[p] == '\r') ++p;
    if (p >= s.size()) break;
    size_t nl = s.find('\n', p);
    size_t e = nl == std::string::npos ? s.size() : nl;
    size_t end = e;
    if (nl != std::string::npos)
      while (end > p && s[end - 1] == '\r') --end;
    lines.push_back(s.substr(p, end - p));
    afterLF = true;
    p = e + 1;
  }
  return lines;
}

bool Word(unsigned char c) { return std::isalnum(c) || c == '_'; }
unsigned char Up(unsigned char c) { return (c >= 'a' && c <= 'z') ? c - 32 : c; }

int RefCount(std::string line, const std::string& key, uint32_t opt) {
  line = line.substr(0, line.find('\0'));
  int n = 0, prevEnd = -1;
  for (size_t p = 0; p + key.size() <= line.size();) {
    bool eq = true;
    for (size_t i = 0; i < key.size() && eq; ++i)
      eq = (opt & soIgnoreCase) ? Up(line[p + i]) == Up(key[i]) : line[p + i] == key[i];
    if (eq && (opt & soWholeWord)) {
      int b = static_cast<int>(p), e = b + static_cast<int>(key.size());
      if ((b > 0 && b != prevEnd && Word(line[b - 1])) || (e < static_cast<int>(line.size()) && Word(line[e]))) eq = false;
    }
    if (!eq) {
      ++p;
      continue;
    }
    ++n;
    prevEnd = static_cast<int>(p + key.size());
    p += key.size();
  }
  return n;
}

class Seek : public TGrepTextSeek {
 public:
  // The references work on bytes: files are taken as bytes unless a check turns the
  // encodings on (it then compares the engine with itself).
  Seek(const char* text, const char* name, uint32_t opt) : TGrepTextSeek(text, name, opt) { DetectEncoding = false; }
  void SetDetect(bool on) { DetectEncoding = on; }
  std::set<int> lineNos;
  std::map<int, int> matchesByLine;
  int calls = 0;
  void SetReadSize(size_t n) { ReadBlockSize = n; }
  void SetSlice(regoff_t n) { FixedSlice = n; }
  void SetCandidates(bool on) { UseCandidates = on; }
  void SetLongLineCap(size_t n) { LongLineCap = n; }
  void SetUtf16Bytes(bool on) { SearchUtf16Bytes = on; }
  bool checkMarkers = true;  // off when the file holds marker bytes of its own
  bool checkChars = false;   // on: no mark may begin or end inside a UTF-8 character
  std::vector<std::string> log;  // every call as it came
  bool logOffsets = true;        // off: each call's offset goes to offsets, not into the log
  std::vector<long long> offsets;
  bool LineFound(TSeekLine& l) override {
    ++calls;
    Log(l);
    if (l.LineNo <= 0) return true;
    lineNos.insert(l.LineNo);
    if (l.Matches > 0) matchesByLine[l.LineNo] += l.Matches;
    if (l.Text && checkMarkers) {
      size_t len = l.Length >= 0 ? static_cast<size_t>(l.Length) : std::strlen(l.Text);
      if (l.Matches > 0 && !(OptionBits & soAllLines) && len > static_cast<size_t>(kShownLineMax))
        Fail("shown line too long");
      size_t marks = 0;
      for (size_t i = 0; i < len; ++i) marks += l.Text[i] == MATCH_BEGIN;
      if (marks != static_cast<size_t>(l.Matches)) Fail("markers differ from the count");
      for (size_t i = 0; checkChars && l.Encoding == teUtf8 && i + 1 < len; ++i)
        if ((l.Text[i] == MATCH_BEGIN || l.Text[i] == MATCH_END) && (static_cast<unsigned char>(l.Text[i + 1]) & 0xC0) == 0x80)
          Fail("a mark inside a UTF-8 character");
    }
    return true;
  }
  int Summary(char* b, int) override {
    b[0] = 0;
    return 0;
  }
  void Log(const TSeekLine& l) {
    std::string call = std::to_string(l.LineNo) + " " + std::to_string(l.Matches) + " " +
                       (logOffsets ? std::to_string(l.Offset) : "?") + " " + std::to_string(l.Length) +
                       (l.Spans ? " spans" : " -");
    offsets.push_back(l.Offset);
    for (int i = 0; l.Spans && i < l.Matches; ++i)
      call += " " + std::to_string(l.Spans[i].b) + "-" + std::to_string(l.Spans[i].e);
    if (l.Text) call += ":" + std::string(l.Text, l.Length >= 0 ? static_cast<size_t>(l.Length) : std::strlen(l.Text));
    log.push_back(call);
  }
};

// A search's calls without their offsets, and the offsets.
using Calls = std::pair<std::vector<std::string>, std::vector<long long>>;

// The same calls, with the same offsets where both searches know them: a UTF-16 file searched
// in its own bytes gives none (-1) behind lines it passed over.
bool SameCalls(const Calls& a, const Calls& b) {
  if (a.first != b.first || a.second.size() != b.second.size()) return false;
  for (size_t i = 0; i < a.second.size(); ++i)
    if (a.second[i] != -1 && b.second[i] != -1 && a.second[i] != b.second[i]) return false;
  return true;
}

// The calls of a plain search with the given read size and long-line cap (0: whole lines).
Calls PlainCalls(const std::string& key, const std::string& content, uint32_t opt, size_t readSize, size_t cap,
                 bool checkMarkers, int* result) {
  Seek s(nullptr, nullptr, opt | soNoTextCheck);
  s.logOffsets = false;
  if (!s.SetSearchText(key.c_str())) Fail("text taken once only");
  s.checkMarkers = checkMarkers;
  s.SetReadSize(readSize);
  s.SetLongLineCap(cap);
  s.SetDetect(true);  // encodings found, UTF-16 converted: with any read size, the same calls
  Load(content);
  s.Input = dup(g_in);
  *result = s.SeekFile("fuzz.txt");
  return {s.log, s.offsets};
}

// A plain search with long lines held in small windows against the whole lines, on the input
// and on the input repeated into lines long enough to be shown in excerpts.
void CheckWindows(const std::string& key, const std::string& content, uint32_t opt, int readSize, bool checkMarkers) {
  std::string longer = content;
  while (!content.empty() && longer.size() < static_cast<size_t>(3 * kLineBufSize)) longer += content;
  const size_t cap = static_cast<size_t>(1 + readSize % 7);
  const std::string* texts[] = {&content, &longer};
  for (const std::string* text : texts) {
    // Reads of a few bytes over the longer text would slow the whole target down.
    const size_t readSizeHere = static_cast<size_t>(text == &content ? readSize : 8 * readSize + 1);
    int rWhole = 0, rWin = 0;
    auto whole = PlainCalls(key, *text, opt, kSeekReadSize, 0, checkMarkers, &rWhole);
    auto win = PlainCalls(key, *text, opt, readSizeHere, cap, checkMarkers, &rWin);
    if (rWhole != rWin || !SameCalls(whole, win)) Fail("windows over long lines change the calls");
  }
}

// A plain search of the input's bytes as a UTF-16 file of either byte order (broken units and
// an odd last byte included): searched in the file's own bytes, with tiny read blocks and long
// lines in windows, it makes the calls of the search of the whole conversion, with the same
// offsets where it knows them (behind lines it passed over, it gives none: -1).
void CheckUtf16Bytes(const std::string& key, const std::string& content, uint32_t opt, int readSize) {
  for (const char* bom : {"\xFF\xFE", "\xFE\xFF"}) {
    const std::string file = bom + content;
    auto calls = [&](bool direct, size_t readSizeHere, size_t cap, int* result) {
      Seek s(nullptr, nullptr, opt | soNoTextCheck);
      s.TextCodePage = kCpUtf8;
      if (!s.SetSearchText(key.c_str())) Fail("text taken once only");
      s.SetDetect(true);
      s.SetUtf16Bytes(direct);
      s.checkMarkers = false;
      s.SetReadSize(readSizeHere);
      s.SetLongLineCap(cap);
      Load(file);
      s.Input = dup(g_in);
      s.logOffsets = false;
      *result = s.SeekFile("fuzz.txt");
      return Calls{s.log, s.offsets};
    };
    int rConv = 0, rDirect = 0, rSmall = 0;
    auto converted = calls(false, kSeekReadSize, 0, &rConv);
    auto direct = calls(true, kSeekReadSize, 0, &rDirect);
    auto small = calls(true, static_cast<size_t>(readSize), static_cast<size_t>(1 + readSize % 7), &rSmall);
    if (rConv != rDirect || !SameCalls(converted, direct))
      Fail("a UTF-16 file searched in its bytes differs from its conversion");
    if (rConv != rSmall || !SameCalls(converted, small))
      Fail("small reads of a UTF-16 file searched in its bytes change the calls");
  }
}

// The same pattern with tiny read blocks, sliced searches and candidate lines found from the
// pattern's facts, against the walk over every line (soAllLines) with one library call each.
void CheckAgainstWalk(const Seek& block, const std::string& key, const std::string& content, uint32_t opt,
                      int readSize) {
  Seek small(nullptr, nullptr, opt | soNoTextCheck);
  Seek walk(nullptr, nullptr, opt | soAllLines | soNoTextCheck);
  if (!small.SetSearchText(key.c_str()) || !walk.SetSearchText(key.c_str())) Fail("pattern compiled once only");
  small.checkMarkers = walk.checkMarkers = block.checkMarkers;
  small.SetReadSize(static_cast<size_t>(readSize));
  small.SetSlice(1 + readSize % 5);  // searches cut into slices of a few start positions
  walk.SetSlice(-1);                 // against one library call over each whole line,
  walk.SetCandidates(false);          // which sees every line
  Load(content);
  small.Input = dup(g_in);
  int rs = small.SeekFile("fuzz.txt");
  Load(content);
  walk.Input = dup(g_in);
  walk.SeekFile("fuzz.txt");
  std::map<int, int> want = walk.matchesByLine;
  if ((opt & soNamesOnly) && !want.empty()) want = {{want.begin()->first, 1}};
  if (block.matchesByLine != want) Fail("block search and walk find different lines");
  if (small.matchesByLine != want || rs != block.FileMatches) Fail("small read blocks change the result");
}

// A pattern in UTF-8 text (both well-formed): its marks hold whole characters.
void CheckWholeCharacters(const std::string& key, const std::string& content, uint32_t opt) {
  if (!IsValidUtf8(key.data(), key.size()) || !IsValidUtf8(content.data(), content.size())) return;
  if (content.find(MATCH_BEGIN) != std::string::npos || content.find(MATCH_END) != std::string::npos) return;
  Seek s(nullptr, nullptr, opt | soNoTextCheck);
  s.TextCodePage = kCpUtf8;
  if (!s.SetSearchText(key.c_str())) return;
  s.SetDetect(true);
  s.checkChars = true;
  Load("\xEF\xBB\xBF" + content);  // a byte-order mark: UTF-8 from the first line on
  s.Input = dup(g_in);
  s.SeekFile("fuzz.txt");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  if (g_in < 0) {
    g_in = TempFd("in");
    g_out = TempFd("out");
  }
  const uint32_t opt = data[0] & (soIgnoreCase | soWholeWord | soNamesOnly | soRegExpr | soAllLines);
  const int capacity = 2 + data[1] % 64;
  const char* rest = reinterpret_cast<const char*>(data + 2);
  size_t restLen = size - 2;
  const char* sep = static_cast<const char*>(std::memchr(rest, '\n', restLen));
  if (!sep) return 0;
  std::string key(rest, static_cast<size_t>(sep - rest));
  std::string content(sep + 1, restLen - key.size() - 1);
  if (key.find('\0') != std::string::npos || key.size() > 24) return 0;

  // Text check.
  Load(content);
  char msg[kNotTextMessageSize];
  CheckTextFile(g_in, "f", msg);

  // Line reader: pieces and line ends give back the normalised bytes.
  {
    std::vector<std::string> ref = RefLines(content);
    std::string want, got;
    for (auto& l : ref) want += l + "\n";
    std::vector<char> buf(static_cast<size_t>(capacity));
    lseek(g_in, 0, SEEK_SET);
    bool ended;
    int len;
    while (char* l = ReadLine(buf.data(), capacity, g_in, &ended, &len)) {
      if (len > capacity - 1) Fail("reader piece too long");
      got.append(l, static_cast<size_t>(len));
      if (ended) got += '\n';
    }
    if (got != want) Fail("reader lost or changed bytes");
  }

  // Line writer round trip.
  {
    if (ftruncate(g_out, 0) != 0) Fail("truncate");
    lseek(g_out, 0, SEEK_SET);
    std::string want;
    for (auto& l : RefLines(content)) {
      std::string line = l.substr(0, l.find('\0'));
      qputs(line.c_str(), g_out);
      want += line + "\n";
    }
    FlushLines();
    std::string got(want.size() + 1, '\0');
    got.resize(static_cast<size_t>(pread(g_out, &got[0], got.size(), 0)));
    if (got != want) Fail("writer changed bytes");
  }

  // Tokenizer over the search text.
  {
    TToken tok(key.empty() ? ';' : key[0], '"', true);
    std::string src = content.substr(0, 256);
    src = src.substr(0, src.find('\0'));
    tok.SetSource(src.c_str(), true);
    for (int i = 0; i < 64 && tok.getToken(); ++i) {
    }
  }

  // Seeker.
  if (!key.empty()) {
    Seek s(nullptr, nullptr, opt | soNoTextCheck);
    if (s.SetSearchText(key.c_str())) {
      Load(content);
      s.checkMarkers = content.find(MATCH_BEGIN) == std::string::npos;
      s.Input = dup(g_in);
      int r = s.SeekFile("fuzz.txt");
      if (!(opt & soRegExpr) && r >= 0) {
        std::vector<std::string> lines = RefLines(content);
        int total = 0;
        std::set<int> nos;
        for (size_t i = 0; i < lines.size(); ++i) {
          int n = RefCount(lines[i], key, opt);
          if (n > 0) {
            nos.insert(static_cast<int>(i) + 1);
            total += n;
            if (opt & soNamesOnly) {
              total = 1;
              break;
            }
          }
        }
        if (r != total) Fail("plain match count differs from the reference");
        if (!(opt & soAllLines) && s.lineNos != nos) Fail("matching line numbers differ");
        CheckWindows(key, content, opt, capacity, s.checkMarkers);
        CheckUtf16Bytes(key, content, opt, capacity);
      }
      if ((opt & soRegExpr) && !(opt & soAllLines) && r >= 0) CheckAgainstWalk(s, key, content, opt, capacity);
      if (opt & soRegExpr) CheckWholeCharacters(key, content, opt);
    }
  }
  ReleaseLineBuffers();
  return 0;
}
