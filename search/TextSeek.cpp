// The text seeker.
//
// The plain search and patterns look for candidates over a whole block of complete lines first
// (the text itself, or what the regex engine finds over many lines), and only for a hit find
// its line's bounds and number (line feeds are counted with vector loops); each such line is
// then searched exactly as a line on its own. soAllLines walks the block line by line.
#include "TextSeek.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ErrorReport.h"

#include "LongPath.h"
#include "LowIo.h"

namespace {
constexpr int kPumpLines = 128;
// Long searches and reads pump at least this often, so the window repaints and Stop works.
constexpr std::chrono::milliseconds kPumpInterval(40);
// A UTF-16 file searched in its own bytes: lines with hits less than this many bytes apart are
// converted and searched as one block.
constexpr size_t kDirect16Gap = 8192;
// Bytes a window of a long line keeps in front of where its search goes on, and needs behind a
// match, for the whole word check (a UTF-8 character has up to four bytes).
constexpr int kWordReach = 4;

inline bool IsWord(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
inline bool IsBlank(unsigned char c) { return c == ' ' || (c >= 0x09 && c <= 0x0D); }
}  // namespace

TGrepTextSeek::TGrepTextSeek(const char* searchText, const char* fileName, uint32_t options) {
  if (options) OptionBits = options;
  if (searchText && !SetSearchText(searchText)) return;
  if (fileName) SetFileName(fileName);
}

TGrepTextSeek::~TGrepTextSeek() {
  std::free(SearchText);
  std::free(FileName);
  std::free(LineBuf);
  std::free(Block_);
  std::free(Spans_);
  std::free(Raw_);
  CloseInput();
}

char* TGrepTextSeek::SetSearchText(const char* text) {
  if (!text || !*text) {
    std::free(SearchText);
    SearchText = nullptr;
    FirstChar = LastChar = 0;
    SearchLen = 0;
    SearchCap = 0;
    ReportError("A null search string has been specified");
    return nullptr;
  }
  size_t len = std::strlen(text);
  if (!SearchText || len > SearchCap) {
    char* copy = AssignCopy(text, nullptr);
    if (!copy) return nullptr;
    std::free(SearchText);
    SearchText = copy;
    SearchCap = static_cast<unsigned>(len);
  } else {
    std::memmove(SearchText, text, len + 1);
  }
  SearchLen = static_cast<int>(len);
  if (!MakeForms()) return nullptr;
  if (OptionBits & soRegExpr) {
    if (!CompileText(SearchText, len, (OptionBits & soIgnoreCase) != 0)) return nullptr;
    return SearchText;
  }
  FirstChar = static_cast<unsigned char>(SearchText[0]);
  LastChar = static_cast<unsigned char>(SearchText[len - 1]);
  if (OptionBits & soIgnoreCase) {
    FirstChar = scan::Upper(FirstChar);
    LastChar = scan::Upper(LastChar);
  }
  return SearchText;
}

// Compiles a pattern (the search text or one of its forms); a pattern that does not compile is
// reported.
bool TGrepTextSeek::CompileText(const char* text, size_t len, bool fold) {
  PatternCompiled = false;
  CompiledText_.clear();
  char error[kRegExprErrorSize];
  if (Regex.Compile(text, len, fold, error, sizeof error)) {
    ReportError("%s", error);
    return false;
  }
  PatternCompiled = true;
  PatternFold_ = fold;
  CompiledText_.assign(text, len);
  return true;
}

bool TGrepTextSeek::FormOf(const char* text, size_t length, TTextEncoding enc, std::string* out) const {
  const unsigned from = TextCodePage ? TextCodePage : ProcessCodePage();
  const unsigned to = enc == teLegacy ? LegacyCodePage() : kCpUtf8;
  const std::string given(text, length);
  if (TextInCodePage(given, from, to, out)) return true;
  // Bytes that are no text in their own code page are looked for as they are.
  if (from != kCpUtf8 || IsValidUtf8(text, length)) return false;
  *out = given;
  return true;
}

// The search text's forms: as given, in UTF-8 and in the legacy code page (when it has one).
bool TGrepTextSeek::MakeForms() {
  FormsCp_ = TextCodePage ? TextCodePage : ProcessCodePage();
  RawForm_.assign(SearchText, static_cast<size_t>(SearchLen));
  if (!FormOf(SearchText, RawForm_.size(), teUtf8, &Utf8Form_)) Utf8Form_ = RawForm_;
  HasLegacyForm_ = FormOf(SearchText, RawForm_.size(), teLegacy, &LegacyForm_);
  Form_ = &RawForm_;
  FormLen_ = SearchLen;
  return true;
}

// The first byte 0x80-0xFF of [p, end), or end (no padding needed).
static const char* FirstHighByte(const char* p, const char* end) {
  while (p < end && static_cast<unsigned char>(*p) < 0x80) ++p;
  return p;
}

// What a line's own bytes hold, read from its first byte 0x80-0xFF (an excerpt may begin
// inside a character). text is padded (LineBuf or the block).
static TTextEncoding OwnEncoding(const char* text, int length) {
  const char* end = text + length;
  const char* high = scan::FindHighByte(text, end);
  if (high == end) return teUtf8;
  for (int k = 0; k < 3 && high < end && (static_cast<unsigned char>(*high) & 0xC0) == 0x80; ++k) ++high;
  return ClassifyFromHighByte(reinterpret_cast<const unsigned char*>(high), static_cast<size_t>(end - high), false);
}

// The encoding of a line of a file whose first byte 0x80-0xFF nobody looks for: the first
// reported line that holds such a byte decides for the file's later lines.
TTextEncoding TGrepTextSeek::GuessedEncoding(const char* text, int length) {
  if (!Guessed_) {
    if (length < 0) length = static_cast<int>(std::strlen(text));
    if (scan::FindHighByte(text, text + length) == text + length) return teUtf8;
    Guess_ = OwnEncoding(text, length);
    Guessed_ = true;
  }
  return Guess_;
}

bool TGrepTextSeek::CutsWholeCharacters() const {
  return LineEncoding() == teUtf8 && !(Pending_ && !Watching_ && Guessed_ && Guess_ == teLegacy);
}

TTextEncoding TGrepTextSeek::LineEncoding() const {
  return DetectEncoding && (Pending_ || FileEnc_ != teLegacy) ? teUtf8 : teLegacy;
}

// A pattern for UTF-8 text that ignores the case of Latin-1 letters too: outside bracket
// expressions, the second byte of each Latin-1 letter (C3 xx) becomes a bracket of both its
// cases, so "\xC3\xA9" matches both é and É. Everything else stays as it is.
std::string FoldLatin1Letters(const std::string& p) {
  std::string out;
  const size_t n = p.size();
  for (size_t i = 0; i < n; ++i) {
    const unsigned char c = static_cast<unsigned char>(p[i]);
    if (c == '\\' && i + 1 < n) {
      out.append(p, i, 2);
      ++i;
    } else if (c == '[') {
      // A bracket expression: "]" right behind "[" or "[^" is a member; so is "[:class:]".
      size_t j = i + 1;
      if (j < n && p[j] == '^') ++j;
      if (j < n && p[j] == ']') ++j;
      while (j < n && p[j] != ']') {
        size_t cls = p[j] == '[' && j + 1 < n && p[j + 1] == ':' ? p.find(":]", j + 2) : std::string::npos;
        j = cls != std::string::npos ? cls + 2 : j + 1;
      }
      if (j >= n) {  // not closed: the library reports it
        out.append(p, i, std::string::npos);
        break;
      }
      out.append(p, i, j + 1 - i);
      i = j;
    } else if (c == 0xC3 && i + 1 < n && scan::Latin1OtherCase(static_cast<unsigned char>(p[i + 1])) != static_cast<unsigned char>(p[i + 1])) {
      out += p[i];
      out += '[';
      out += p[i + 1];
      out += static_cast<char>(scan::Latin1OtherCase(static_cast<unsigned char>(p[i + 1])));
      out += ']';
      ++i;
    } else {
      out += p[i];
    }
  }
  return out;
}

// Takes the search text's form for the file's encoding as it is known now.
bool TGrepTextSeek::ApplyForm() {
  const bool fold = (OptionBits & soIgnoreCase) != 0;
  const bool utf8 = LineEncoding() == teUtf8;
  Utf8Rules_ = utf8 && !Pending_;
  Form_ = !DetectEncoding ? &RawForm_ : utf8 ? &Utf8Form_ : &LegacyForm_;
  NoForm_ = DetectEncoding && !utf8 && !HasLegacyForm_;
  FormLen_ = static_cast<int>(Form_->size());
  if (NoForm_ || FormLen_ == 0) {
    NoForm_ = true;
    return true;
  }
  if (!(OptionBits & soRegExpr)) {
    FirstChar = static_cast<unsigned char>((*Form_)[0]);
    LastChar = static_cast<unsigned char>(Form_->back());
    if (fold) {
      FirstChar = scan::Upper(FirstChar);
      LastChar = scan::Upper(LastChar);
    }
    Literal_.Set(Form_->data(), Form_->size(), fold, Utf8Rules_);
    return true;
  }
  // In UTF-8 text a pattern reads characters, in a legacy file bytes. What the library gets is
  // bytes either way: the '.' left in a UTF-8 pattern (of '.*', any run of bytes) as well.
  GroupNumbers_.clear();
  std::string pattern =
      BytePeriodPattern(utf8 ? Utf8CharPattern(Form_->data(), Form_->size(), &GroupNumbers_) : *Form_);
  if (fold && Utf8Rules_) pattern = FoldLatin1Letters(pattern);
  if (!PatternCompiled || PatternFold_ != fold || CompiledText_ != pattern) {
    if (!CompileText(pattern.data(), pattern.size(), fold)) return false;
  }
  return true;
}

// Whether the encoding of a file without a byte-order mark changes what is found: it does not
// for a plain text of ASCII bytes alone without whole word, which finds the same bytes with the
// same rules in either encoding. Such a search never looks for the file's first byte
// 0x80-0xFF, so it costs nothing over the bytes themselves.
bool TGrepTextSeek::MustWatch() const {
  if (OptionBits & (soRegExpr | soWholeWord)) return true;
  for (const std::string* form : {&RawForm_, &Utf8Form_, &LegacyForm_})
    if (FirstHighByte(form->data(), form->data() + form->size()) != form->data() + form->size()) return true;
  return false;
}

bool TGrepTextSeek::SettleEncoding(TTextEncoding enc) {
  if (!Pending_) return true;
  Pending_ = false;
  FileEnc_ = enc == teLegacy ? teLegacy : teUtf8;
  return ApplyForm();
}

char* TGrepTextSeek::SetFileName(const char* name) { return AssignCopy(name, &FileName); }

const char* TGrepTextSeek::KeyText() { return SearchText; }

void TGrepTextSeek::SetPumpWindows(HWND__* wnd1, HWND__* wnd2) {
  PumpWnd[0] = wnd1;
  PumpWnd[1] = wnd2;
  PumpWnd[2] = nullptr;
}

void TGrepTextSeek::PumpWindows() {
  for (int i = 0; i < 3 && PumpWnd[i]; ++i) PumpMessages(PumpWnd[i]);
}

bool TGrepTextSeek::CloseInput() {
  if (Input == -1) return true;
  bool ok = close(Input) == 0;
  if (!ok) ReportSysError("Could not close \"%s\"", FileName ? FileName : "");
  Input = -1;
  return ok;
}

bool TGrepTextSeek::Prepare(const char* fileName, const char* searchText, uint32_t options) {
  bool changed = false;
  if (options != kKeepOptions && options != OptionBits) {
    OptionBits = options;
    changed = true;
  }
  if (searchText && (!SearchText || std::strcmp(searchText, SearchText) != 0)) {
    if (!SetSearchText(searchText)) return false;
  } else if (changed && SearchText && *SearchText) {
    char* copy = AssignCopy(SearchText, nullptr);
    if (!copy) return false;
    char* ok = SetSearchText(copy);
    std::free(copy);
    if (!ok) return false;
  }
  if (!SearchText || !*SearchText) {
    ReportError("No 'grep' %s has been specified", "search string");
    return false;
  }
  if (fileName && (!FileName || std::strcmp(fileName, FileName) != 0)) {
    if (!SetFileName(fileName)) return false;
  }
  if (!FileName || !*FileName) {
    ReportError("No 'grep' %s has been specified", "file path");
    return false;
  }
  FileMatches = 0;
  if (Input == -1) {
    Input = OpenFileRead(FileName);
    if (Input < 0) {
      Input = -1;
      CSysException failure("*** Could not open input file \"%s\" ***", FileName);
      TSeekLine notice{0, 0, const_cast<char*>(failure.text() ? failure.text() : ""), nullptr};
      notice.Encoding = ProcessTextEncoding();
      LineFound(notice);
      return false;
    }
  }
  return true;
}

// The compiled pattern must follow the current options, which the owner may have changed
// directly; likewise the first and last bytes of a plain text.
// The forms follow the text code page, which the owner may set after the text. The form for
// the file itself is taken once its encoding is known (ApplyForm).
bool TGrepTextSeek::PatternReady() {
  const unsigned cp = TextCodePage ? TextCodePage : ProcessCodePage();
  return cp == FormsCp_ || MakeForms();
}

int TGrepTextSeek::SeekFile(const char* fileName, const char* searchText, uint32_t options) {
  if (!Prepare(fileName, searchText, options)) {
    if (Input != -1) {
      close(Input);
      Input = -1;
    }
    FileMatches = -1;
    return -1;
  }
  if (!(OptionBits & soNoTextCheck) && !CheckTextFile(Input, FileName, nullptr)) {
    FileMatches = 0;
  } else {
    Abort = false;
    if (!EnsureLineBuf(kLineBufSize)) {
      CloseInput();
      ReportNoMemory();
      FileMatches = -1;
      return -1;
    }
    if (!PatternReady()) {
      CloseInput();
      FileMatches = -1;
      return -1;
    }
    int result = (OptionBits & soRegExpr) ? ScanRegExpr() : ScanPlain();
    if (result < 0) {
      CloseInput();
      FileMatches = -1;
      return -1;
    }
    if (FileMatches > 0) {
      FilesMatched += 1;
      TotalMatches += FileMatches;
    }
  }
  if (!CloseInput()) FileMatches = -1;
  return FileMatches;
}

int TGrepTextSeek::ScanPlain() { return Scan(false); }
int TGrepTextSeek::ScanRegExpr() { return Scan(true); }

bool TGrepTextSeek::EnsureLineBuf(int size) {
  if (LineBuf && LineBufCap >= size) return true;
  int cap = LineBufCap ? LineBufCap : kLineBufSize;
  while (cap < size) cap *= 2;
  // Padded, so that a line in it can be scanned with vector loads.
  char* grown = static_cast<char*>(std::realloc(LineBuf, static_cast<size_t>(cap) + kScanPad));
  if (!grown) return false;
  LineBuf = grown;
  LineBufCap = cap;
  return true;
}

bool TGrepTextSeek::EnsureBlock(size_t size) {
  if (Block_ && BlockCap_ >= size) return true;
  size_t cap = BlockCap_ ? BlockCap_ : 2 * ReadBlockSize;
  while (cap < size) cap *= 2;
  char* grown = static_cast<char*>(std::realloc(Block_, cap + kScanPad));
  if (!grown) return false;
  Block_ = grown;
  BlockCap_ = cap;
  return true;
}

bool TGrepTextSeek::ReportLine(int lineNo, int count, char* text, int length,
                               const TMatchSpan* spans) {
  TSeekLine line{count, lineNo, text, nullptr, length, OffsetKnown_ ? LineOffset_ : -1, spans};
  line.Encoding = LineEncoding();
  if (Pending_ && !Watching_ && text) line.Encoding = GuessedEncoding(text, length);
  if (!LineFound(line)) return false;
  FileMatches += count;
  return !(count > 0 && (OptionBits & soNamesOnly));
}

bool TGrepTextSeek::AddSpan(int b, int e) {
  if (SpanCount_ == SpanCap_) {
    int cap = SpanCap_ ? SpanCap_ * 2 : 64;
    Span* grown = static_cast<Span*>(std::realloc(Spans_, sizeof(Span) * static_cast<size_t>(cap)));
    if (!grown) {
      ReportNoMemory();
      return false;
    }
    Spans_ = grown;
    SpanCap_ = cap;
  }
  Spans_[SpanCount_++] = Span{b, e};
  return true;
}

// With soWholeWord: a word character touches the match (in UTF-8 text a UTF-8 letter, else a
// word byte). A match that starts right behind an accepted one follows its MATCH_END marker,
// which is not a word byte.
bool TGrepTextSeek::Separated(const char* text, int len, int b, int e, int prevEnd) const {
  const auto* t = reinterpret_cast<const unsigned char*>(text);
  if (Utf8Rules_) return !((b > 0 && b != prevEnd && Utf8WordBefore(t, b)) || Utf8WordAt(t, len, e));
  bool before = b > 0 && b != prevEnd && IsWord(t[b - 1]);
  bool after = e < len && IsWord(t[e]);
  return !(before || after);
}

TGrepTextSeek::Step TGrepTextSeek::LineMatches(char* text, int len, bool regex, bool firstOnly, bool decided) {
  SpanCount_ = 0;
  if (NoForm_) return kGoOn;
  return regex ? RegexLineMatches(text, len, firstOnly, decided) : PlainLineMatches(text, len, firstOnly);
}

TGrepTextSeek::Step TGrepTextSeek::PlainLineMatches(const char* text, int len, bool firstOnly) {
  int prevEnd = -1, next = 0;
  return PlainMatchesFrom(text, 0, len, len, &prevEnd, firstOnly, &next);
}

// The accepted matches of text that start at or behind from and end by findEnd, into Spans_;
// text[len] ends the text (len > findEnd when more bytes follow, for the whole word check), and
// *prevEnd is the end of the last accepted match. *next: where a later search goes on, every
// match starting before it being known.
TGrepTextSeek::Step TGrepTextSeek::PlainMatchesFrom(const char* text, int from, int findEnd, int len,
                                                    int* prevEnd, bool firstOnly, int* next) {
  const bool whole = (OptionBits & soWholeWord) != 0;
  int p = NoForm_ ? findEnd : from;
  TMatchSpan m{};
  while (Literal_.Find(const_cast<char*>(text), findEnd, p, -1, &m) == TMatchResult::kFound) {
    if (whole && !Separated(text, len, m.b, m.e, *prevEnd)) {
      p = m.b + 1;
      continue;
    }
    if (!AddSpan(m.b, m.e)) return kFail;
    *prevEnd = m.e;
    p = m.e;
    if (firstOnly) break;
  }
  const int rest = findEnd - FormLen_ + 1;
  *next = p > rest ? p : rest;
  return kGoOn;
}

// decided: the line is known to be selected (see TRegexMatcher::CandidateDecides).
TGrepTextSeek::Step TGrepTextSeek::RegexLineMatches(char* text, int len, bool firstOnly, bool decided) {
  TMatchResult selected = decided ? TMatchResult::kFound : Regex.Selects(text, len);
  if (selected == TMatchResult::kNone) return kGoOn;
  if (selected != TMatchResult::kFound) return selected == TMatchResult::kStopped ? kStop : kFail;
  Listed_ = true;
  const bool whole = (OptionBits & soWholeWord) != 0;
  int prevEnd = -1;
  int start = 0;
  while (start < len || (start == 0 && len == 0) || (ExactSpans && start == len)) {
    TMatchSpan m{};
    // The searches behind a marked match see its MATCH_END just before their start (exact
    // spans: the line's own bytes, as the replacement will).
    TMatchResult r = Regex.Find(text, len, start, ExactSpans ? -1 : prevEnd, &m);
    if (r == TMatchResult::kNone) break;
    if (r != TMatchResult::kFound) return r == TMatchResult::kStopped ? kStop : kFail;
    int b = m.b, e = m.e;
    if (whole && !Separated(text, len, b, e, prevEnd)) {
      start = e > b ? e : b + 1;
      continue;
    }
    if (b == e && b < len && CutsWholeCharacters() && (static_cast<unsigned char>(text[b]) & 0xC0) == 0x80) {
      start = b + 1;  // an empty match between the bytes of one character is none
      continue;
    }
    if (b == e && ExactSpans) {
      // Taken where it is, unless right behind the previous match; the next search starts
      // behind the next whole character.
      if (b != prevEnd && !AddSpan(b, b)) return kFail;
      if (b >= len || (firstOnly && SpanCount_ > 0)) break;
      start = NextCharacterAt(text, len, b);
      continue;
    }
    if (b == e) {
      // An empty match at the line's end has no byte to mark: it counts, with an empty pair
      // of markers at the end (so ^$ finds empty lines). Elsewhere it takes the byte at b,
      // unless that is white space, which is skipped.
      if (b >= len) {
        if (!AddSpan(b, b)) return kFail;
        break;
      }
      if (IsBlank(static_cast<unsigned char>(text[b]))) {
        start = b + 1;
        continue;
      }
      e = b + 1;  // the character at b, whole in UTF-8 text
      if (CutsWholeCharacters())
        while (e < len && (static_cast<unsigned char>(text[e]) & 0xC0) == 0x80) ++e;
    }
    if (!AddSpan(b, e)) return kFail;
    if (firstOnly) break;
    prevEnd = e;
    start = e;
  }
  // With whole word the matches decide; otherwise the selection does, marks or none.
  if (whole) Listed_ = SpanCount_ > 0;
  return kGoOn;
}

// The start of the character behind the one at b (whole characters in UTF-8 text).
int TGrepTextSeek::NextCharacterAt(const char* text, int len, int b) const {
  int next = b + 1;
  if (!CutsWholeCharacters()) return next;
  for (int k = 0; k < 3 && next < len && (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80; ++k) ++next;
  return next;
}

bool TGrepTextSeek::MatchGroups(const char* text, int size, int start, int lineNo, TMatchSpan groups[10]) {
  // A UTF-8 file's byte-order mark is no text of its first line: the pattern never saw it.
  const int skip = lineNo == 1 && BomEnd_ > 0 && start >= BomEnd_ && size >= BomEnd_ ? BomEnd_ : 0;
  const re_registers* regs = Regex.MatchAt(text + skip, size - skip, start - skip);
  if (!regs) return false;
  for (int k = 0; k < 10; ++k) {
    const int n = GroupNumbers_.empty() ? k : k < static_cast<int>(GroupNumbers_.size()) ? GroupNumbers_[k] : -1;
    const bool took = n >= 0 && static_cast<size_t>(n) < regs->num_regs && regs->start[n] >= 0;
    groups[k] = took ? TMatchSpan{static_cast<int>(regs->start[n]) + skip, static_cast<int>(regs->end[n]) + skip}
                     : TMatchSpan{-1, -1};
  }
  return true;
}

bool TGrepTextSeek::PumpIfDue(SeekClock::time_point now) {
  if (now - LastPump_ < kPumpInterval) return true;
  PumpWindows();
  LastPump_ = SeekClock::now();
  return !Abort;
}

bool TGrepTextSeek::EmitLine(int lineNo, char* text, int matchLen, int fullLen) {
  const int count = SpanCount_;
  const uint32_t opt = OptionBits;
  LineOffset_ = BlockOffset_ + (text - Block_);
  if (count == 0) {
    if (Listed_ && !(opt & soAllLines) && !WholeLines) return EmitUnmarked(lineNo, text, matchLen);
    text[fullLen] = '\0';  // in place: the byte there is the line end or padding
    return ReportLine(lineNo, 0, text, fullLen);
  }
  const bool all = (opt & soAllLines) != 0 || WholeLines;
  return EmitMatches(lineNo, text, all ? fullLen : matchLen, all);
}

// A line the pattern selects in which the library finds no match to mark: listed as it is,
// cut behind whole characters with "..." when it is longer than a shown line.
bool TGrepTextSeek::EmitUnmarked(int lineNo, const char* text, int len) {
  if (OptionBits & soNamesOnly) return ReportLine(lineNo, 1, nullptr);
  int n = len;
  const bool cut = n > kShownLineMax;
  if (cut) {
    n = kShownLineMax - 3;
    if (CutsWholeCharacters())
      for (int k = 0; k < 3 && n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80; ++k) --n;
  }
  std::memcpy(LineBuf, text, static_cast<size_t>(n));
  if (cut) {
    std::memcpy(LineBuf + n, "...", 3);
    n += 3;
  }
  LineBuf[n] = '\0';
  return ReportLine(lineNo, 0, LineBuf, n);
}

// Reports a line's matches: whole with its markers when it fits (or all is set), else in
// excerpts.
bool TGrepTextSeek::EmitMatches(int lineNo, const char* text, int len, bool all) {
  const int count = SpanCount_;
  if (OptionBits & soNamesOnly) return ReportLine(lineNo, 1, nullptr);
  const long long marked = static_cast<long long>(len) + 2LL * count;
  if (!all && marked > kShownLineMax) return EmitExcerpts(lineNo, text, len);
  if (!EnsureLineBuf(static_cast<int>(marked) + 2)) {
    ReportNoMemory();
    return false;
  }
  char* out = LineBuf;
  int from = 0;
  for (int i = 0; i < count; ++i) {
    const Span& s = Spans_[i];
    std::memcpy(out, text + from, static_cast<size_t>(s.b - from));
    out += s.b - from;
    *out++ = MATCH_BEGIN;
    std::memcpy(out, text + s.b, static_cast<size_t>(s.e - s.b));
    out += s.e - s.b;
    *out++ = MATCH_END;
    from = s.e;
  }
  std::memcpy(out, text + from, static_cast<size_t>(len - from));
  out += len - from;
  *out = '\0';
  return ReportLine(lineNo, count, LineBuf, static_cast<int>(out - LineBuf), Spans_);
}

// A line too long to show whole goes out in excerpts of at most kShownLineMax bytes, each a
// run of its matches with context, "..." marking what was left out.
bool TGrepTextSeek::EmitExcerpts(int lineNo, const char* text, int len) {
  int i = 0;
  while (i < SpanCount_) {
    int size = 0;
    int next = BuildExcerpt(text, len, i, &size);
    if (!ReportLine(lineNo, next - i, LineBuf, size)) return false;
    i = next;
  }
  return true;
}

// Builds in LineBuf the excerpt that begins with match i; returns the first match left for the
// next excerpt, *size the excerpt's length.
int TGrepTextSeek::BuildExcerpt(const char* text, int len, int i, int* size) {
  const int C = kExcerptContext;
  const int budget = kShownLineMax;
  const int count = SpanCount_;
  char* out = LineBuf;
  int o = 0;
  auto put = [&](const char* src, int n) {
    std::memcpy(out + o, src, static_cast<size_t>(n));
    o += n;
  };
  // In UTF-8 text a cut never splits a character: the bytes shown end before a character
  // that does not fit and begin behind one that was cut (up to three bytes fewer).
  const bool chars = CutsWholeCharacters();
  auto inside = [&](int at) { return chars && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80; };
  auto shortened = [&](int from, int n) {  // n bytes from `from`, less a character cut at the end
    for (int k = 0; k < 3 && n > 0 && inside(from + n); ++k) --n;
    return n;
  };
  auto later = [&](int from, int limit) {  // `from`, moved behind a character cut at the start
    for (int k = 0; k < 3 && from < limit && inside(from); ++k) ++from;
    return from;
  };
  int cursor = Spans_[i].b - C < 0 ? 0 : Spans_[i].b - C;
  if (cursor > 0) {
    put("...", 3);
    cursor = later(cursor, Spans_[i].b);
  }
  int inPiece = 0;
  while (i < count) {
    const Span& s = Spans_[i];
    // Bytes between the cursor and the match: all of them, or C on each side and "...".
    int gap = s.b - cursor;
    int gapShown = gap <= 2 * C + 3 ? gap : 2 * C + 3;
    int tail = len - s.e < C ? len - s.e : C;
    int need = gapShown + (s.e - s.b) + 2 + tail + 3;
    if (o + need > budget) {
      if (inPiece > 0) break;
      // One match too long for an excerpt: show its beginning, cut.
      put(text + cursor, gap <= C ? gap : shortened(cursor, C));
      if (gap > C) {
        put("...", 3);
      }
      int keep = budget - o - 2 - 3;
      if (keep < 1) keep = 1;
      if (keep < s.e - s.b && shortened(s.b, keep) > 0) keep = shortened(s.b, keep);
      out[o++] = MATCH_BEGIN;
      put(text + s.b, keep < s.e - s.b ? keep : s.e - s.b);
      out[o++] = MATCH_END;
      if (s.e < len || keep < s.e - s.b) put("...", 3);
      cursor = len;
      ++i;
      inPiece = 1;
      break;
    }
    if (gap == gapShown) {
      put(text + cursor, gap);
    } else {
      put(text + cursor, shortened(cursor, C));
      put("...", 3);
      const int from = later(s.b - C, s.b);
      put(text + from, s.b - from);
    }
    out[o++] = MATCH_BEGIN;
    put(text + s.b, s.e - s.b);
    out[o++] = MATCH_END;
    cursor = s.e;
    ++i;
    ++inPiece;
  }
  if (cursor < len) {
    int tail = len - cursor < C ? len - cursor : shortened(cursor, C);
    put(text + cursor, tail);
    if (cursor + tail < len) put("...", 3);
  }
  out[o] = '\0';
  *size = o;
  return i;
}

// Reads on behind the bytes held (a UTF-16 file through its converter), watches a pending
// file's encoding, and pumps when a long line keeps the scan reading.
TGrepTextSeek::Step TGrepTextSeek::ReadMore(ScanState& st) {
  const size_t from = st.dataLen;
  Step read = IsUtf16() ? Read16(st) : ReadRaw(st);
  if (read != kGoOn) return read;
  if (Pending_ && Watching_ && WatchPending(st, from) != kGoOn) return kFail;
  return PumpIfDue(SeekClock::now()) ? kGoOn : kStop;
}

TGrepTextSeek::Step TGrepTextSeek::ReadRaw(ScanState& st) {
  if (BlockCap_ - st.dataLen < ReadBlockSize && !EnsureBlock(st.dataLen + ReadBlockSize)) {
    ReportNoMemory();
    return kFail;
  }
  int got = static_cast<int>(read(Input, Block_ + st.dataLen, static_cast<unsigned>(ReadBlockSize)));
  if (got < 0) {
    ReportSysError("Could not %s \"%s\"", "read", FileName);
    return kFail;
  }
  if (got == 0) st.eof = true;
  st.dataLen += static_cast<size_t>(got);
  std::memset(Block_ + st.dataLen, 0, kScanPad);
  return kGoOn;
}

bool TGrepTextSeek::IsUtf16() const { return DetectEncoding && (FileEnc_ == teUtf16LE || FileEnc_ == teUtf16BE); }

bool TGrepTextSeek::EnsureRaw(size_t size) {
  if (Raw_ && RawCap_ >= size) return true;
  size_t cap = RawCap_ ? RawCap_ : ReadBlockSize;
  while (cap < size) cap *= 2;
  // Padded, so that the bytes can be scanned with vector loads.
  auto* grown = static_cast<unsigned char*>(std::realloc(Raw_, cap + kScanPad));
  if (!grown) return false;
  Raw_ = grown;
  RawCap_ = cap;
  return true;
}

// Converts n bytes of a UTF-16 file (final: the last) onto the end of the block.
bool TGrepTextSeek::Convert16(ScanState& st, const unsigned char* bytes, size_t n, bool final) {
  const size_t room = TUtf16Decoder::OutSize(n);
  if (BlockCap_ - st.dataLen < room && !EnsureBlock(st.dataLen + room)) return false;
  st.dataLen += Decoder_.Decode(bytes, n, Block_ + st.dataLen, final);
  std::memset(Block_ + st.dataLen, 0, kScanPad);
  return true;
}

// Reads the next piece of a UTF-16 file behind the bytes held in Raw_; at the file's end sets
// RawEof_.
TGrepTextSeek::Step TGrepTextSeek::ReadRaw16() {
  if (!EnsureRaw(RawLen_ + ReadBlockSize)) {
    ReportNoMemory();
    return kFail;
  }
  int got = static_cast<int>(read(Input, Raw_ + RawLen_, static_cast<unsigned>(ReadBlockSize)));
  if (got < 0) {
    ReportSysError("Could not %s \"%s\"", "read", FileName);
    return kFail;
  }
  if (got == 0) RawEof_ = true;
  RawLen_ += static_cast<size_t>(got);
  std::memset(Raw_ + RawLen_, 0, kScanPad);
  return kGoOn;
}

// Reads the next piece of a UTF-16 file: searched in its own bytes, or converted to UTF-8 onto
// the end of the block.
TGrepTextSeek::Step TGrepTextSeek::Read16(ScanState& st) {
  if (Direct16_) return ReadDirect16(st);
  RawLen_ = 0;
  if (ReadRaw16() != kGoOn) return kFail;
  st.eof = RawEof_;
  if (!Convert16(st, Raw_, RawLen_, RawEof_)) {
    ReportNoMemory();
    return kFail;
  }
  RawLen_ = 0;
  return kGoOn;
}

// The other case of a UTF-16 unit under the rules of UTF-8 text: ASCII and Latin-1 letters.
static unsigned OtherCase16(unsigned u) {
  if (u < 0x80) return scan::OtherCase(static_cast<unsigned char>(u));
  if (u >= 0xC0 && u <= 0xDE && u != 0xD7) return u + 0x20;
  if (u >= 0xE0 && u <= 0xFE && u != 0xF7) return u - 0x20;
  return u;
}

// Whether a UTF-16 file can be searched in its own bytes, and the text's form there: a plain
// search that hands on the lines that hold a match (neither every line nor whole lines for the
// replace engine), for a text with an exact UTF-16 form without U+FFFD (which the converter
// also makes of broken units).
bool TGrepTextSeek::PrepareDirect16() {
  if (!SearchUtf16Bytes || (OptionBits & (soRegExpr | soAllLines)) || WholeLines || NoForm_) return false;
  const std::string& form = *Form_;
  if (form.find("\xEF\xBF\xBD") != std::string::npos) return false;
  const bool be = FileEnc_ == teUtf16BE;
  TUtf16Encoder encoder;
  encoder.BigEndian = be;
  Form16_.assign(TUtf16Encoder::OutSize(form.size()), '\0');
  auto* units = reinterpret_cast<unsigned char*>(&Form16_[0]);
  Form16_.resize(encoder.Encode(form.data(), form.size(), units, true));
  if (encoder.Lossy || Form16_.empty()) return false;
  const bool fold = (OptionBits & soIgnoreCase) != 0;
  std::string other = Form16_;
  for (size_t k = 0; fold && k + 1 < Form16_.size(); k += 2) {
    const unsigned u = scan::UnitAt(units + k, be);
    if (u < 0x100) other[be ? k + 1 : k] = static_cast<char>(OtherCase16(u));
  }
  Literal16_.SetWithAlt(Form16_.data(), Form16_.size(), fold, other, true);
  return true;
}

// Reads on in a UTF-16 file searched in its own bytes: behind a line's start held in the
// block, converts on to its line feed; else hands on the lines with a hit among the whole
// lines held.
TGrepTextSeek::Step TGrepTextSeek::ReadDirect16(ScanState& st) {
  if (!RawEof_ && ReadRaw16() != kGoOn) return kFail;
  Step step = MidLine16_ ? ConvertTo16LineEnd(st) : SearchDirect16(st);
  st.eof = RawEof_ && RawLen_ == 0;
  return step;
}

// Converts the bytes held up to the first line feed (all of them when there is none) onto the
// end of the block; until the line feed is converted, later reads go on converting.
TGrepTextSeek::Step TGrepTextSeek::ConvertTo16LineEnd(ScanState& st) {
  const size_t whole = RawLen_ & ~size_t(1);
  const size_t lf = scan::FindUnit(Raw_, RawLen_, '\n', FileEnc_ == teUtf16BE);
  const size_t n = lf < whole ? lf + 2 : RawEof_ ? RawLen_ : whole;
  if (!MidLine16_) StartDirect16Line(st);
  MidLine16_ = lf == whole;
  if (!Convert16(st, Raw_, n, RawEof_ && n == RawLen_)) {
    ReportNoMemory();
    return kFail;
  }
  DropRaw(n);
  return kGoOn;
}

// Goes over the whole lines held (everything at the file's end): lines without a hit are only
// counted, each line with one is converted and searched. A line still growing past the
// long-line cap is converted and left to the block, to be searched in windows.
TGrepTextSeek::Step TGrepTextSeek::SearchDirect16(ScanState& st) {
  const bool be = FileEnc_ == teUtf16BE;
  size_t end = RawLen_;
  if (!RawEof_) {
    const size_t last = scan::FindUnitBack(Raw_, RawLen_, '\n', be);
    if (last == (RawLen_ & ~size_t(1))) return LongLineCap > 0 && RawLen_ > LongLineCap ? ConvertTo16LineEnd(st) : kGoOn;
    end = last + 2;
  }
  size_t p = 0, converted = 0;
  while (p < end) {
    const size_t hit = Direct16Hit(p, end);
    if (hit == end) {
      SkipDirect16(st, p, end);
      break;
    }
    const size_t lf = scan::FindUnitBack(Raw_ + p, hit - p, '\n', be);
    const size_t from = lf == hit - p ? p : p + lf + 2;
    SkipDirect16(st, p, from);
    auto lineEnd = [&](size_t at) {
      const size_t e = at + scan::FindUnit(Raw_ + at, end - at, '\n', be) + 2;
      return e < end ? e : end;
    };
    // Lines with hits close together are converted and searched together.
    size_t to = lineEnd(hit);
    for (size_t near = std::min(end, to + kDirect16Gap), next; to < end && (next = Direct16Hit(to, near)) < near;
         near = std::min(end, to + kDirect16Gap))
      to = lineEnd(next);
    Step step = HandleDirect16Lines(st, from, to);
    if (step != kGoOn) return step;
    converted += to - from;
    p = to;
  }
  DropRaw(end);
  // Where most lines hold a hit, looking for them first only costs: the rest of the file is
  // converted as it is read.
  if (!RawEof_ && 2 * converted > end) {
    Direct16_ = false;
    StartDirect16Line(st);
    if (!Convert16(st, Raw_, RawLen_, false)) {
      ReportNoMemory();
      return kFail;
    }
    RawLen_ = 0;
  }
  return PumpAtLine(st, st.lineNo) ? kGoOn : kStop;
}

// The first match of the text's UTF-16 form in Raw_[from, to) on a unit's start, or to.
size_t TGrepTextSeek::Direct16Hit(size_t from, size_t to) const {
  const char* base = reinterpret_cast<const char*>(Raw_);
  for (const char* p = base + from; const char* hit = Literal16_.Find(p, base + to); p = hit + 1)
    if (((hit - base) & 1) == 0) return static_cast<size_t>(hit - base);
  return to;
}

// Passes over whole lines without a hit: only their line feeds are counted. Their length in
// UTF-8 is not (it cost a third of the search), so the lines reported from here on have no
// known offset: this path only serves searches, never the replace engine.
void TGrepTextSeek::SkipDirect16(ScanState& st, size_t from, size_t to) {
  if (to <= from) return;
  st.lineNo += static_cast<int>(scan::CountUnit(Raw_ + from, to - from, '\n', FileEnc_ == teUtf16BE));
  BlockOffset_ += static_cast<long long>(to - from);  // still past the file's start
  OffsetKnown_ = false;
}

// Converts the lines Raw_[from, to) into the block, alone, and searches them as a region.
TGrepTextSeek::Step TGrepTextSeek::HandleDirect16Lines(ScanState& st, size_t from, size_t to) {
  st.dataLen = 0;
  if (!Convert16(st, Raw_ + from, to - from, RawEof_ && to == RawLen_)) {
    ReportNoMemory();
    return kFail;
  }
  StartDirect16Line(st);
  st.regionEnd = st.dataLen;
  Step step = SearchRegion(st, false, (OptionBits & soNamesOnly) != 0);
  BlockOffset_ += static_cast<long long>(st.dataLen);
  st.dataLen = 0;
  return step;
}

// The block begins a line of a UTF-16 file searched in its own bytes.
void TGrepTextSeek::StartDirect16Line(ScanState& st) {
  st.pos = st.noLF = st.countPos = 0;
  st.afterLF = BlockOffset_ > 0;  // a line behind the file's first follows a line feed
}

void TGrepTextSeek::DropRaw(size_t n) {
  std::memmove(Raw_, Raw_ + n, RawLen_ - n);
  RawLen_ -= n;
}

// A pending file's bytes from `from` on: at its first byte 0x80-0xFF the encoding is settled
// from the kDetectWindow bytes there (read on until they are held, or the file ends).
TGrepTextSeek::Step TGrepTextSeek::WatchPending(ScanState& st, size_t from) {
  const char* high = scan::FindHighByte(Block_ + from, Block_ + st.dataLen);
  if (high == Block_ + st.dataLen) return kGoOn;
  const size_t at = static_cast<size_t>(high - Block_);
  while (!st.eof && st.dataLen - at < kDetectWindow)
    if (ReadRaw(st) != kGoOn) return kFail;
  const auto* p = reinterpret_cast<const unsigned char*>(Block_ + at);
  return SettleEncoding(ClassifyFromHighByte(p, st.dataLen - at, st.eof)) ? kGoOn : kFail;
}

// The file's encoding from its first block: a byte-order mark (a UTF-16 file's bytes are then
// converted), or its first byte 0x80-0xFF, or pending while it has none.
TGrepTextSeek::Step TGrepTextSeek::StartEncoding(ScanState& st) {
  FileEnc_ = teLegacy;
  Pending_ = false;
  Decoder_ = TUtf16Decoder{};
  BomEnd_ = 0;
  Direct16_ = RawEof_ = MidLine16_ = false;
  OffsetKnown_ = true;
  RawLen_ = 0;
  if (DetectEncoding) {
    while (st.dataLen < 3 && !st.eof)  // a byte-order mark is read whole
      if (ReadRaw(st) != kGoOn) return kFail;
    TTextEncoding bom = teLegacy;
    size_t bomLength = 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(Block_);
    if (BlockOffset_ == 0 && BomEncoding(bytes, st.dataLen, &bom, &bomLength)) {
      FileEnc_ = bom;
      if (bom == teUtf8) BomEnd_ = static_cast<int>(bomLength);
      if (IsUtf16()) {
        Decoder_.BigEndian = bom == teUtf16BE;
        // The bytes behind the mark: searched as they are, or converted.
        RawLen_ = 0;
        if (!EnsureRaw(st.dataLen + ReadBlockSize)) {
          ReportNoMemory();
          return kFail;
        }
        std::memcpy(Raw_, Block_ + bomLength, st.dataLen - bomLength);
        RawLen_ = st.dataLen - bomLength;
        std::memset(Raw_ + RawLen_, 0, kScanPad);
        RawEof_ = st.eof;
        st.dataLen = 0;
        if (!ApplyForm()) return kFail;
        Direct16_ = PrepareDirect16();
        if (Direct16_) {
          st.eof = false;  // the bytes held are still to be searched
          return kGoOn;
        }
        if (!Convert16(st, Raw_, RawLen_, st.eof)) {
          ReportNoMemory();
          return kFail;
        }
        RawLen_ = 0;
        return kGoOn;
      }
    } else {
      Pending_ = true;
      FileEnc_ = teLegacy;
      Watching_ = MustWatch();
      Guessed_ = false;
      if (Watching_ && WatchPending(st, 0) != kGoOn) return kFail;
    }
  }
  return ApplyForm() ? kGoOn : kFail;
}

// The region of whole lines to search: up to the last line feed held, or everything at the
// end of the file. False while a line is still growing.
bool TGrepTextSeek::FindRegion(ScanState& st) {
  st.regionEnd = st.dataLen;
  if (st.eof) return true;
  const char* lastLF = scan::FindByteBack(Block_ + (st.noLF > st.pos ? st.noLF : st.pos), Block_ + st.dataLen, '\n');
  if (!lastLF) {
    st.noLF = st.dataLen;
    return false;
  }
  st.regionEnd = static_cast<size_t>(lastLF - Block_) + 1;
  return true;
}

// Keeps the unfinished line at the start of the block and reads on behind it.
void TGrepTextSeek::KeepUnfinishedLine(ScanState& st) {
  size_t rest = st.dataLen - st.regionEnd;
  std::memmove(Block_, Block_ + st.regionEnd, rest);
  BlockOffset_ += static_cast<long long>(st.regionEnd);
  st.dataLen = rest;
  st.pos = st.noLF = st.countPos = 0;
  st.afterLF = true;
}

// Pumps before the first line and then whenever another 128 lines have begun.
bool TGrepTextSeek::PumpAtLine(ScanState& st, int line) {
  int bucket = line / kPumpLines;
  if (bucket != st.pumpedBucket) {
    st.pumpedBucket = bucket;
    PumpWindows();
    LastPump_ = SeekClock::now();
  }
  return !Abort;
}

// The first place in [from, end) where a match may lie, or null; for a plain text the match
// itself.
const char* TGrepTextSeek::FindCandidate(char* from, char* end, bool regex) {
  if (NoForm_) return nullptr;
  return regex ? Regex.Candidate(from, end) : Literal_.Candidate(from, end);
}

// Searches the region for hits and handles only the lines that hold one.
TGrepTextSeek::Step TGrepTextSeek::SearchRegion(ScanState& st, bool regex, bool firstOnly) {
  char* const base = Block_;
  const size_t regionEnd = st.regionEnd;
  size_t p = st.pos;
  if (regex) Regex.NewRegion();
  // A file's first line behind a byte-order mark is handed on as it is: the mark is no text of
  // the line, but a candidate search would read it as the line's first bytes (and miss what a
  // pattern anchored at the line's start matches there).
  bool bomLine = BomEnd_ > 0 && BlockOffset_ == 0 && p == 0;
  while (p < regionEnd) {
    const char* hit = bomLine ? base + p : FindCandidate(base + p, base + regionEnd, regex);
    if (!hit) break;
    const char* lf = scan::FindByteBack(base + p, hit, '\n');
    size_t ls = lf ? static_cast<size_t>(lf - base) + 1 : p;
    bool skip = lf ? true : st.afterLF;
    st.lineNo += static_cast<int>(scan::CountByte(base + st.countPos, base + ls, '\n'));
    st.countPos = ls;
    size_t s = ls;
    if (skip)
      while (s < regionEnd && base[s] == '\r') ++s;
    size_t le = static_cast<size_t>(scan::FindByte(hit, base + regionEnd, '\n') - base);
    if (s > le) s = le;
    size_t e = le;
    if (le < regionEnd)  // a final line without a line feed keeps its carriage returns
      while (e > s && base[e - 1] == '\r') --e;
    if (!PumpAtLine(st, st.lineNo)) return kStop;
    // A hit behind the region's last line feed (an empty match at its end) lies in no line
    // of this region: the line there is still being read, or the file ended.
    if (s < e || le < regionEnd) {
      // A line the block's hit decides, when the line is what the hit was found in (the seeker
      // leaves carriage returns and the text behind a NUL out of a line).
      const bool decided =
          regex && !bomLine && Regex.CandidateDecides() && Regex.HoldsNoOddByte(base + ls, base + le, base + regionEnd);
      Step found = HandleLine(st.lineNo + 1, base + s, e - s, regex, firstOnly, false, decided);
      if (found != kGoOn) return found;
    }
    p = le + 1;
    st.afterLF = true;
    bomLine = false;
  }
  st.lineNo += static_cast<int>(scan::CountByte(base + st.countPos, base + regionEnd, '\n'));
  st.countPos = regionEnd;
  return PumpAtLine(st, st.lineNo) ? kGoOn : kStop;
}

// Handles every line of the region in turn.
TGrepTextSeek::Step TGrepTextSeek::WalkRegion(ScanState& st, bool regex, bool firstOnly, bool allLines) {
  char* const base = Block_;
  const size_t regionEnd = st.regionEnd;
  size_t p = st.pos;
  while (p < regionEnd) {
    if (st.afterLF)
      while (p < regionEnd && base[p] == '\r') ++p;
    if (p >= regionEnd) break;  // carriage returns behind the last line feed
    size_t le = static_cast<size_t>(scan::FindByte(base + p, base + regionEnd, '\n') - base);
    size_t e = le;
    if (le < regionEnd)
      while (e > p && base[e - 1] == '\r') --e;
    st.afterLF = true;
    if (st.lineNo % kPumpLines == 0) {
      PumpWindows();
      LastPump_ = SeekClock::now();
    }
    if (Abort) return kStop;
    ++st.lineNo;
    Step found = HandleLine(st.lineNo, base + p, e - p, regex, firstOnly, allLines);
    if (found != kGoOn) return found;
    p = le + 1;
  }
  return kGoOn;
}

// Finds the matches of one line (NUL ends its text for matching) and reports it.
TGrepTextSeek::Step TGrepTextSeek::HandleLine(int lineNo, char* text, size_t whole, bool regex, bool firstOnly,
                                              bool allLines, bool decided) {
  if (static_cast<long long>(whole) > LineLimit) return LineTooLong(lineNo, static_cast<long long>(whole));
  const int full = static_cast<int>(whole);
  // A decided line was looked at for NULs already, and holds none.
  int len = decided ? full : static_cast<int>(scan::FindByte(text, text + full, '\0') - text);
  // A UTF-8 file's byte-order mark stays in its first line but is no text to match.
  const int skip = BomEnd_ > 0 && BlockOffset_ + (text - Block_) == 0 && len >= BomEnd_ ? BomEnd_ : 0;
  Listed_ = false;
  Step found = LineMatches(text + skip, len - skip, regex, firstOnly, decided && skip == 0);
  if (found != kGoOn) return found;
  if (SpanCount_ > 0 && static_cast<long long>(len) + 2LL * SpanCount_ > LineLimit)
    return LineTooLong(lineNo, static_cast<long long>(len) + 2LL * SpanCount_);
  for (int i = 0; i < SpanCount_; ++i) {
    Spans_[i].b += skip;
    Spans_[i].e += skip;
  }
  if ((SpanCount_ > 0 || Listed_ || allLines) && !EmitLine(lineNo, text, len, full)) return kStop;
  return kGoOn;
}

// A line held whole whose text (with its markers) would not fit the lengths lines are
// handled with: a notice, and the file fails rather than being passed over in silence.
TGrepTextSeek::Step TGrepTextSeek::LineTooLong(int lineNo, long long bytes) {
  char text[900];
  std::snprintf(text, sizeof text, "*** Line %d of \"%s\" is too long to be handled whole (%lld bytes); the file was skipped ***",
                lineNo, FileName ? FileName : "", bytes);
  TSeekLine notice{0, 0, text, nullptr};
  notice.Encoding = ProcessTextEncoding();
  LineFound(notice);
  return kFail;
}

// A long line searched in windows. Text positions count from the line's first byte behind the
// carriage returns that follow the previous line feed. The block keeps the text from
// kWordReach bytes before where the search goes on (for the whole word check); the line's kept text holds what
// its excerpts can show: every match, gaps between matches up to 2 * kExcerptContext + 4 bytes,
// and of a longer gap its first kExcerptContext + 1 and last kExcerptContext bytes around three
// bytes that are never shown. Excerpts built from it read exactly as from the whole line. Kept
// text stays raw while it could still be shown whole.
struct TGrepTextSeek::LongLine {
  int lineNo = 0;
  long long offset = 0;      // file offset of the text
  long long blockAt = 0;     // text position of Block_[0]
  long long next = 0;        // the search goes on here: every match starting before it is known
  long long settled = 0;     // the text up to here is known (behind it: carriage returns only)
  long long keptTo = 0;      // kept holds the text up to here
  long long prevEnd = -1;    // end of the last accepted match
  long long keptRaw = 0;     // text bytes taken into kept, those left out of long gaps included
  bool leading = false;      // carriage returns at the line's start are still being skipped
  bool ended = false;        // the text's end is known (a NUL or the line's end)
  size_t lfFrom = 0;         // the block holds no line feed before this
  std::string kept;
  size_t gapAt = 0;          // start of the gap behind the last kept match
  size_t flushAt = kLineBufSize;  // kept size that triggers reporting finished excerpts
};

bool TGrepTextSeek::LongLineDue(const ScanState& st, bool regex) const {
  return !regex && LongLineCap > 0 && !(OptionBits & soAllLines) && !WholeLines &&
         st.dataLen - st.pos > LongLineCap;
}

// Searches the line at the block's start, window by window, and reports it; leaves the block
// and the state just behind its line feed.
TGrepTextSeek::Step TGrepTextSeek::SeekLongLine(ScanState& st) {
  LongLine L;
  L.lineNo = st.lineNo + 1;
  L.leading = st.afterLF;
  SpanCount_ = 0;
  if (!PumpAtLine(st, st.lineNo)) return kStop;
  for (;;) {
    size_t lf = static_cast<size_t>(scan::FindByte(Block_ + L.lfFrom, Block_ + st.dataLen, '\n') - Block_);
    L.lfFrom = lf;
    if (!L.leading || SkipLeadingCRs(st, L, lf)) {
      Step step = SearchWindow(st, L, lf);
      if (step != kGoOn) return step;
      if (L.ended) return FinishLongLine(st, L, lf);
      if (L.keptRaw > kShownLineMax && L.kept.size() > L.flushAt && !FlushExcerpts(L)) return kStop;
      DropSearched(st, L);
    }
    Step read = ReadMore(st);
    if (read != kGoOn) return read;
  }
}

// Skips the carriage returns that begin the line; false (the block emptied) while nothing else
// has come.
bool TGrepTextSeek::SkipLeadingCRs(ScanState& st, LongLine& L, size_t lf) {
  size_t t = 0;
  while (t < lf && Block_[t] == '\r') ++t;
  if (t == lf && lf == st.dataLen && !st.eof) {
    BlockOffset_ += static_cast<long long>(st.dataLen);
    st.dataLen = L.lfFrom = 0;
    return false;
  }
  L.leading = false;
  L.blockAt = -static_cast<long long>(t);
  L.offset = BlockOffset_ + static_cast<long long>(t);
  return true;
}

// Searches the text known so far, keeps what its excerpts need and, for a names-only search,
// reports the first match.
TGrepTextSeek::Step TGrepTextSeek::SearchWindow(ScanState& st, LongLine& L, size_t lf) {
  SettleText(st, L, lf);
  const long long wAt = L.next > kWordReach ? L.next - kWordReach : 0;
  const char* w = Block_ + (wAt - L.blockAt);
  const int from = static_cast<int>(L.next - wAt);
  const int len = static_cast<int>(L.settled - wAt);
  // A match needs the character behind it, unless the text ends.
  const int findEnd = L.ended ? len : len - kWordReach;
  int prevEnd = L.prevEnd >= wAt ? static_cast<int>(L.prevEnd - wAt) : -1;
  int next = from;
  const int first = SpanCount_;
  const bool firstOnly = (OptionBits & soNamesOnly) != 0;
  if (findEnd > from && PlainMatchesFrom(w, from, findEnd, len, &prevEnd, firstOnly, &next) == kFail) return kFail;
  if (L.ended) next = len;  // all of the text is kept
  KeepFound(L, w, wAt, first, next);
  if (firstOnly && SpanCount_ > 0) {
    EmitKept(L);
    return kStop;
  }
  return kGoOn;
}

// Moves the known end of the text on: up to the carriage returns that end the bytes held (they
// belong to the text only if more follows), to the line's end, or to a NUL.
void TGrepTextSeek::SettleText(ScanState& st, LongLine& L, size_t lf) {
  const size_t known = static_cast<size_t>(L.settled - L.blockAt);
  size_t end = lf;
  if (lf < st.dataLen || !st.eof)  // a final line without a line feed keeps its carriage returns
    while (end > known && Block_[end - 1] == '\r') --end;
  const char* nul = scan::FindByte(Block_ + known, Block_ + end, '\0');
  L.ended = lf < st.dataLen || st.eof || nul < Block_ + end;
  L.settled = (nul - Block_) + L.blockAt;
}

// Adds the window's new matches (Spans_ from first, window positions) to the kept text, with
// the text up to next; Spans_ then holds kept positions.
void TGrepTextSeek::KeepFound(LongLine& L, const char* w, long long wAt, int first, int next) {
  for (int i = first; i < SpanCount_; ++i) {
    const Span s = Spans_[i];
    KeepGap(L, w + (L.keptTo - wAt), static_cast<size_t>(wAt + s.b - L.keptTo));
    const int b = static_cast<int>(L.kept.size());
    L.kept.append(w + s.b, static_cast<size_t>(s.e - s.b));
    L.keptRaw += s.e - s.b;
    Spans_[i] = Span{b, b + (s.e - s.b)};
    L.gapAt = L.kept.size();
    L.keptTo = L.prevEnd = wAt + s.e;
  }
  KeepGap(L, w + (L.keptTo - wAt), static_cast<size_t>(wAt + next - L.keptTo));
  L.keptTo = L.next = wAt + next;
}

// Adds n text bytes to the gap behind the last match; once the line is too long to be shown
// whole, a gap too long to be shown whole keeps only its ends.
void TGrepTextSeek::KeepGap(LongLine& L, const char* p, size_t n) {
  const size_t C = kExcerptContext, full = 2 * C + 4;
  L.keptRaw += static_cast<long long>(n);
  std::string& k = L.kept;
  const size_t had = k.size() - L.gapAt;
  if (L.keptRaw <= kShownLineMax || had + n <= full) {
    k.append(p, n);
    return;
  }
  char tail[kExcerptContext];
  const size_t fromP = n < C ? n : C, fromK = C - fromP;  // had > C + 4 when n < C
  std::memcpy(tail, k.data() + k.size() - fromK, fromK);
  std::memcpy(tail + fromK, p + n - fromP, fromP);
  if (had < C + 1) k.append(p, C + 1 - had);
  k.resize(L.gapAt + C + 1);
  k.append(3, '.');
  k.append(tail, C);
}

// Reports the excerpts that later text can no longer change: each one that stopped before a
// known match with kExcerptContext + 1 known bytes behind it. Then drops the kept text they
// used, keeping the context of the next match.
bool TGrepTextSeek::FlushExcerpts(LongLine& L) {
  const int len = static_cast<int>(L.kept.size());
  const int C = kExcerptContext;
  LineOffset_ = L.offset;
  int i = 0;
  while (i < SpanCount_) {
    int size = 0;
    int next = BuildExcerpt(L.kept.data(), len, i, &size);
    if (next >= SpanCount_ || len < Spans_[next].e + C + 1) break;
    if (!ReportLine(L.lineNo, next - i, LineBuf, size)) return false;
    i = next;
  }
  if (i > 0) {
    const int cut = Spans_[i].b > C + 1 ? Spans_[i].b - (C + 1) : 0;
    L.kept.erase(0, static_cast<size_t>(cut));
    L.gapAt -= static_cast<size_t>(cut);
    for (int j = i; j < SpanCount_; ++j) Spans_[j - i] = Span{Spans_[j].b - cut, Spans_[j].e - cut};
    SpanCount_ -= i;
  }
  L.flushAt = 2 * L.kept.size() > kLineBufSize ? 2 * L.kept.size() : kLineBufSize;
  return true;
}

// Reports the matches not yet reported, as the whole line would report them.
bool TGrepTextSeek::EmitKept(LongLine& L) {
  LineOffset_ = L.offset;
  const int len = static_cast<int>(L.kept.size());
  if (L.keptRaw > kShownLineMax && !(OptionBits & soNamesOnly)) return EmitExcerpts(L.lineNo, L.kept.data(), len);
  return EmitMatches(L.lineNo, L.kept.data(), len, false);
}

// Drops the block's bytes before the one in front of where the search goes on.
void TGrepTextSeek::DropSearched(ScanState& st, LongLine& L) {
  const long long keepFrom = L.next > kWordReach ? L.next - kWordReach : 0;
  const size_t cut = static_cast<size_t>(keepFrom - L.blockAt);
  std::memmove(Block_, Block_ + cut, st.dataLen - cut);
  st.dataLen -= cut;
  L.lfFrom -= cut;
  BlockOffset_ += static_cast<long long>(cut);
  L.blockAt += static_cast<long long>(cut);
}

// Reports the line, reads on to its line feed and leaves the bytes behind it at the block's
// start.
TGrepTextSeek::Step TGrepTextSeek::FinishLongLine(ScanState& st, LongLine& L, size_t lf) {
  if (SpanCount_ > 0 && !EmitKept(L)) return kStop;
  SpanCount_ = 0;
  while (lf == st.dataLen && !st.eof) {
    BlockOffset_ += static_cast<long long>(st.dataLen);
    st.dataLen = 0;
    Step read = ReadMore(st);
    if (read != kGoOn) return read;
    lf = static_cast<size_t>(scan::FindByte(Block_, Block_ + st.dataLen, '\n') - Block_);
  }
  st.regionEnd = lf < st.dataLen ? lf + 1 : st.dataLen;
  KeepUnfinishedLine(st);
  st.lineNo += 1;
  return kGoOn;
}

int TGrepTextSeek::Scan(bool regex) {
  const uint32_t opt = OptionBits;
  const bool allLines = (opt & soAllLines) != 0;
  const bool firstOnly = (opt & soNamesOnly) != 0;
  if (!EnsureBlock(2 * ReadBlockSize)) {
    ReportNoMemory();
    return -1;
  }
#if defined(_WIN32)
  BlockOffset_ = _lseeki64(Input, 0, SEEK_CUR);
#else
  BlockOffset_ = lseek(Input, 0, SEEK_CUR);
#endif
  if (BlockOffset_ < 0) BlockOffset_ = 0;
  ScanState st;
  LastPump_ = SeekClock::now();
  Regex.FixedSlice = FixedSlice;
  Regex.UseCandidates = UseCandidates;
  Regex.Pump = [this] { return PumpIfDue(SeekClock::now()); };
  Pending_ = false;
  Step first = ReadRaw(st);
  if (first == kGoOn) first = StartEncoding(st);
  if (first != kGoOn) return -1;
  if (NoForm_ && !Pending_ && !allLines) return FileMatches;  // the text cannot occur in this file
  for (bool held = true;; held = false) {
    if (!st.eof && !held) {
      Step read = ReadMore(st);
      if (read != kGoOn) return read == kFail ? -1 : FileMatches;
    }
    if (!FindRegion(st)) {  // a line still growing: read on, or search a long one in windows
      if (!LongLineDue(st, regex)) continue;
      Step step = SeekLongLine(st);
      if (step == kFail) return -1;
      if (step == kStop) break;
      continue;
    }
    // The pattern may change with the form when a pending file's encoding is settled.
    const bool fast = !allLines && (!regex || UseCandidates);
    Step step = fast ? SearchRegion(st, regex, firstOnly) : WalkRegion(st, regex, firstOnly, allLines);
    if (step == kFail) return -1;
    if (step == kStop || st.eof) break;
    KeepUnfinishedLine(st);
  }
  return FileMatches;
}
