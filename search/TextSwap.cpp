// The replace engine (see TextSwap.h).
//
// How a file is rewritten. The seeker hands over each matching line whole, with the file
// offset of its first byte and the exact spans of its matches. The engine never rebuilds the
// file from lines: it copies the original's bytes from a second descriptor, in large blocks,
// up to each accepted match, writes the replacement instead of the match, and after the last
// line copies the rest of the file. Line ends, NULs, any byte value and a missing final line
// break are therefore kept by construction, and lines of any length need no special case.
// Nothing is created before the first accepted replacement, so a file without one is never
// touched and its folder never sees a temporary file.
#include "TextSwap.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "ErrorReport.h"
#include "ScanSse.h"
#include "SwapIo.h"

namespace {

constexpr size_t kCopyBlock = 1 << 18;  // bytes per read of the original and per write
constexpr int kTempNames = 100;         // _MF__vv_._0_ ... _MF__vv_._99_
constexpr const char kTempStem[] = "_MF__vv_._";

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// A notice naming a file (format holds one %s), whole however long the path is.
std::string WithPath(const char* format, const std::string& path) {
  std::string text(std::strlen(format) + path.size(), '\0');
  const int n = std::snprintf(&text[0], text.size() + 1, format, path.c_str());
  text.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return text;
}

const char* BaseName(const char* path) {
  const char* name = path;
  for (const char* p = path; *p; ++p)
    if (IsSeparator(*p) || *p == ':') name = p + 1;
  return name;
}

// "_MF__vv_._" followed by digits and "_": one of the engine's temporary files.
bool IsTempName(const char* name) {
  const size_t stem = sizeof kTempStem - 1;
  if (std::strncmp(name, kTempStem, stem) != 0) return false;
  const char* p = name + stem;
  if (*p < '0' || *p > '9') return false;
  while (*p >= '0' && *p <= '9') ++p;
  return p[0] == '_' && p[1] == '\0';
}

bool SameAsciiFold(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b) {
    char x = (*a >= 'a' && *a <= 'z') ? *a - 32 : *a;
    char y = (*b >= 'a' && *b <= 'z') ? *b - 32 : *b;
    if (x != y) return false;
  }
  return *a == *b;
}

// Attributes the rewritten file takes over from the original (read-only, hidden, system,
// archive, temporary, not indexed); it is always marked for archiving.
constexpr unsigned long kKeptAttributes = 0x1 | 0x2 | 0x4 | 0x20 | 0x100 | 0x2000;
constexpr unsigned long kArchive = 0x20;

}  // namespace

// The state of the file being rewritten.
struct TTextSwap::Work {
  std::string path;
  int src = -1;            // the original, read a second time for copying
  long long srcPos = 0;    // next byte of the original to take
  char* in = nullptr;      // window of the original: [inStart, inStart + inLen)
  long long inStart = 0;
  size_t inLen = 0;
  char* out = nullptr;     // bytes waiting to be written to the temporary file
  size_t outLen = 0;
  bool started = false;    // the temporary file exists
  bool failed = false;     // a read or write failed: the file's changes are dropped
  bool aborted = false;    // saAbort
  bool writable = false;   // the file may be written (checked at its first match)
  bool formReady = false;  // SwapForm_ holds the replacement's form for the file
  bool utf16 = false;      // the file is UTF-16: copied through dec, written through enc
  bool changed = false;    // the file is no longer what was read: its changes are dropped
  bool noticed = false;    // a notice already said why the file is left as it is
  bool stamped = false;    // size0 and time0 hold the file's size and last-write time
  long long size0 = 0, time0 = 0;
  TUtf16Decoder dec;
  TUtf16Encoder enc;
  unsigned char* bytes16 = nullptr;  // UTF-16 bytes read, and UTF-16 bytes to write
  unsigned char* encoded = nullptr;
  long long decodedEnd = 0;      // UTF-8 bytes decoded from the original so far
  int swapCap = 0;         // capacity of SwapLine
  std::vector<char> accept;
  std::string raw, build;  // the line without markers; the new line being built

  ~Work() {
    std::free(in);
    std::free(out);
    std::free(bytes16);
    std::free(encoded);
  }
  void Reset(const char* name) {
    path = name;
    src = -1;
    srcPos = inStart = 0;
    inLen = outLen = 0;
    started = failed = aborted = writable = formReady = utf16 = changed = noticed = false;
    dec = TUtf16Decoder{};
    enc = TUtf16Encoder{};
    decodedEnd = 0;
  }
};

TTextSwap::TTextSwap(const char* searchText, const char* swapText, const char* fileName,
                     uint32_t options, const char* backupExt)
    : TGrepTextSeek(searchText, fileName, options), BackupExt(backupExt ? backupExt : kBackupExt) {
  WholeLines = true;
  ExactSpans = true;
  Work_ = new (std::nothrow) Work;
  SetSwapString(swapText ? swapText : "");
  EnsureSwapLine(kLineBufSize);
}

TTextSwap::~TTextSwap() {
  if (Work_ && Work_->started) DropTemp();
  std::free(SwapLine);
  std::free(SwapText);
  delete Work_;
}

const char* TTextSwap::SetSwapString(const char* text) {
  if (!text) return SwapText;
  size_t len = std::strlen(text);
  if (SwapText && len < SwapCap) {
    std::memmove(SwapText, text, len + 1);
  } else {
    char* copy = static_cast<char*>(std::malloc(len + 1));
    if (!copy) {
      ReportNoMemory();
      return nullptr;
    }
    std::memcpy(copy, text, len + 1);
    std::free(SwapText);
    SwapText = copy;
    SwapCap = static_cast<unsigned>(len + 1);
  }
  SwapLen = static_cast<unsigned>(len);
  SwapFormsCp_ = 0;
  return SwapText;
}

TSwapAnswer TTextSwap::ConfirmSwap(TSeekLine&, char*, char*) { return saReplace; }
void TTextSwap::ReportSwap(TSeekLine&) {}

std::string TTextSwap::BackupName(const char* path) const {
  std::string name(path);
  if (BackupExt[0] != '.') name += '.';
  return name + BackupExt;
}

// Backups and the engine's own temporary files are never input.
bool TTextSwap::SkipAsInput(const char* path) const {
  const char* name = BaseName(path);
  if (IsTempName(name)) return true;
  const char* dot = std::strrchr(name, '.');
  const char* ext = BackupExt[0] == '.' ? BackupExt + 1 : BackupExt;
  return dot && SameAsciiFold(dot + 1, ext);
}

bool TTextSwap::EnsureSwapLine(long long size) {
  if (!Work_) return false;
  if (SwapLine && Work_->swapCap >= size) return true;
  long long cap = Work_->swapCap ? Work_->swapCap : kLineBufSize;
  while (cap < size) cap *= 2;
  if (cap > 0x7FFFFFFF) return false;
  char* grown = static_cast<char*>(std::realloc(SwapLine, static_cast<size_t>(cap)));
  if (!grown) return false;
  SwapLine = grown;
  Work_->swapCap = static_cast<int>(cap);
  return true;
}

// Puts text into SwapLine, terminated, with two spare bytes behind it.
bool TTextSwap::SetSwapLine(const std::string& text) {
  if (!EnsureSwapLine(static_cast<long long>(text.size()) + 3)) {
    ReportNoMemory();
    return false;
  }
  std::memcpy(SwapLine, text.data(), text.size());
  SwapLine[text.size()] = '\0';
  SwapLength = static_cast<int>(text.size());
  return true;
}

int TTextSwap::SeekFile(const char* fileName, const char* searchText, uint32_t options) {
  const char* path = fileName ? fileName : FileName;
  if (!Work_ || !path || !*path) {
    CloseInput();
    if (Work_) ReportError("No 'grep' %s has been specified", "file path");
    else ReportNoMemory();
    return 0;
  }
  if (SkipAsInput(path)) {
    CloseInput();
    return 0;
  }
  FileSwaps = 0;
  // File names only would hide the matches the engine has to replace.
  uint32_t opt = (options == kKeepOptions ? OptionBits : options) & ~static_cast<uint32_t>(soNamesOnly);
  if (options == kKeepOptions) OptionBits = opt;
  Work_->Reset(path);
  Work& w = *Work_;
  w.stamped = SwapIo.Stamp(path, &w.size0, &w.time0);
  int found = TGrepTextSeek::SeekFile(w.path.c_str(), searchText, opt);
  const int accepted = FileSwaps;
  int swaps = 0;
  if (w.started) {
    if (found >= 0 && !Abort && !w.failed && !w.aborted && FileSwaps > 0 && FinishTemp() && !ChangedOnDisk())
      swaps = SwapIn(w.path.c_str());
    else
      DropTemp();
  }
  FileSwaps = swaps;
  RunSwaps += swaps;
  if (swaps == 0 && (accepted > 0 || w.aborted)) ReportDropped();
  return swaps;
}

// The file's size or last-write time is no longer what they were when its scan began.
bool TTextSwap::ChangedOnDisk() {
  Work& w = *Work_;
  long long size = 0, time = 0;
  if (w.stamped && (!SwapIo.Stamp(w.path.c_str(), &size, &time) || size != w.size0 || time != w.time0))
    w.changed = true;
  return w.changed;
}

// The line after a file's changed lines that says its changes were not made, and why.
void TTextSwap::ReportDropped() {
  Work& w = *Work_;
  if (w.noticed) return;
  const char* why = w.changed   ? "it was changed by another program during the run"
                    : w.aborted ? "aborted"
                    : Abort     ? "the run was stopped"
                                : "it could not be rewritten";
  Notice("*** The changes to \"" + w.path + "\" were dropped (" + why + "); the file was left as it is ***");
}

bool TTextSwap::LineFound(TSeekLine& line) {
  if (line.LineNo == 0) {
    ReportSwap(line);
    return true;
  }
  if (line.Matches <= 0 || !Work_) return true;
  Work& w = *Work_;
  if (!w.writable && !CheckWritable()) return false;
  if (!w.formReady && !ChooseSwapForm()) return false;
  if (!line.Spans || line.Offset < 0 || !line.Text) {
    w.failed = true;  // a line in excerpts cannot be rewritten
    return false;
  }
  const int count = line.Matches;
  if (Expands_) ExpandLine(line);
  w.accept.assign(static_cast<size_t>(count), 1);
  line.NewText = nullptr;
  const bool marked = (OptionBits & (soShowSwaps | soConfirmSwap)) != 0;
  if (marked && !BuildLine(line)) return false;
  int accepted = 0;
  for (char a : w.accept) accepted += a;
  FileSwaps += accepted;
  if (marked && line.Matches > 0) {
    ReportSwap(line);
    PumpWindows();
  }
  if (!WriteLine(line, count)) {
    w.failed = true;
    return false;
  }
  return true;
}

// A file that may not be written gets a notice before anything is asked about it, and its scan
// stops. Asked only when a file has a match, so searching costs no extra call per file.
bool TTextSwap::CheckWritable() {
  Work& w = *Work_;
  if (SwapIo.CanWrite(w.path.c_str())) {
    if (!SwapIo.Findable(BackupName(w.path.c_str()).c_str())) {
      Refuse("*** The backup of \"%s\" would have a path over the system's limit; the file was left unchanged ***");
      return false;
    }
    w.writable = true;
    return true;
  }
  if (SetSwapLine(WithPath("File \"%s\" does not have write permission", w.path))) {
    TSeekLine line{0, 0, SwapLine, nullptr, SwapLength};
    line.Encoding = ProcessTextEncoding();
    ReportSwap(line);
  }
  return false;
}

// An error line for the file (format holds one %s, the file's name); the file stays as it is.
void TTextSwap::Refuse(const char* format) { Notice(WithPath(format, Work_->path)); }

// A notice line about the current file (in the process code page).
void TTextSwap::Notice(const std::string& text) {
  Work_->noticed = true;
  if (SetSwapLine(text)) {
    TSeekLine line{0, 0, SwapLine, nullptr, SwapLength};
    line.Encoding = ProcessTextEncoding();
    ReportSwap(line);
  }
}

// Takes the replacement's form for the file at its first match: the file's encoding must be
// known by then. A legacy file the replacement cannot be written in is refused.
bool TTextSwap::ChooseSwapForm() {
  Work& w = *Work_;
  const unsigned cp = TextCodePage ? TextCodePage : ProcessCodePage();
  if (SwapFormsCp_ != cp) {
    SwapFormsCp_ = cp;
    if (!FormOf(SwapText, SwapLen, teUtf8, &SwapUtf8_)) SwapUtf8_.assign(SwapText, SwapLen);
    SwapHasLegacy_ = FormOf(SwapText, SwapLen, teLegacy, &SwapLegacy_);
  }
  SwapForm_ = SwapText;
  SwapFormLen_ = SwapLen;
  if (DetectEncoding) {
    if (EncodingPending() && !(SwapHasLegacy_ && SwapLegacy_ == SwapUtf8_) && !SettleEncoding(LookAhead()))
      return false;
    const bool legacy = LineEncoding() == teLegacy;
    if (legacy && !SwapHasLegacy_) {
      Refuse("*** The replacement text cannot be written in the code page of \"%s\"; the file was left unchanged ***");
      return false;
    }
    const std::string& form = legacy ? SwapLegacy_ : SwapUtf8_;
    SwapForm_ = form.data();
    SwapFormLen_ = form.size();
    w.utf16 = FileEncoding() == teUtf16LE || FileEncoding() == teUtf16BE;
    w.dec.BigEndian = w.enc.BigEndian = FileEncoding() == teUtf16BE;
  }
  SplitReferences();
  w.formReady = true;
  return true;
}

// Pieces_ of the form in regex mode (see TextSwap.h); Expands_ when a pair was read.
void TTextSwap::SplitReferences() {
  Pieces_.clear();
  Expands_ = false;
  if (!(OptionBits & soRegExpr)) return;
  const char* f = SwapForm_;
  size_t from = 0;
  for (size_t i = 0; i + 1 < SwapFormLen_; ++i) {
    if (f[i] != '\\') continue;
    const char c = f[i + 1];
    const bool group = c == '&' || (c >= '1' && c <= '9');
    if (!group && c != '\\') {
      ++i;  // kept as written
      continue;
    }
    Pieces_.push_back({-1, from, i - from});
    Pieces_.push_back(group ? SwapPiece{c == '&' ? 0 : c - '0', 0, 0} : SwapPiece{-1, i + 1, 1});
    Expands_ = true;
    from = i + 2;
    ++i;
  }
  Pieces_.push_back({-1, from, SwapFormLen_ - from});
}

// w.raw: the line as read, without the markers the seeker put around each span.
void TTextSwap::RawLine(const TSeekLine& line) {
  Work& w = *Work_;
  const TMatchSpan* sp = line.Spans;
  const int count = line.Matches;
  const char* text = line.Text;
  const size_t textLen = line.Length >= 0 ? static_cast<size_t>(line.Length) : std::strlen(text);
  w.raw.clear();
  size_t t = 0;
  for (int i = 0; i < count; ++i) {
    size_t mb = static_cast<size_t>(sp[i].b) + 2 * i, me = static_cast<size_t>(sp[i].e) + 2 * i + 1;
    w.raw.append(text + t, mb - t);
    w.raw.append(text + mb + 1, me - mb - 1);
    t = me + 1;
  }
  w.raw.append(text + t, textLen - t);
}

// The replacement of each match of the line, from the groups the pattern gives at its start.
void TTextSwap::ExpandLine(const TSeekLine& line) {
  Work& w = *Work_;
  RawLine(line);
  Expanded_.assign(static_cast<size_t>(line.Matches), std::string());
  const regoff_t size = static_cast<regoff_t>(w.raw.size());
  for (int i = 0; i < line.Matches; ++i) {
    const TMatchSpan& sp = line.Spans[i];
    TMatchSpan groups[10];
    const bool found = MatchGroups(w.raw.data(), static_cast<int>(size), sp.b, line.LineNo, groups);
    std::string& out = Expanded_[static_cast<size_t>(i)];
    for (const SwapPiece& p : Pieces_) {
      if (p.group < 0) {
        out.append(SwapForm_ + p.from, p.length);
      } else if (p.group == 0) {
        out.append(w.raw, static_cast<size_t>(sp.b), static_cast<size_t>(sp.e - sp.b));
      } else if (found && groups[p.group].b >= 0) {
        const TMatchSpan& g = groups[p.group];
        out.append(w.raw, static_cast<size_t>(g.b), static_cast<size_t>(g.e - g.b));
      }
    }
  }
}

// The replacement of the line's match i.
std::string TTextSwap::SwapFor(int match) const {
  return Expands_ ? Expanded_[static_cast<size_t>(match)] : std::string(SwapForm_, SwapFormLen_);
}

// The encoding of a file that has shown ASCII alone so far, from its first byte 0x80-0xFF on
// (the seeker's own rule); a file of ASCII alone takes the process's encoding.
TTextEncoding TTextSwap::LookAhead() {
  Work& w = *Work_;
  int fd = SwapIo.OpenRead(w.path.c_str());
  if (fd < 0) return ProcessTextEncoding();
  char* chunk = static_cast<char*>(std::calloc(kCopyBlock + kScanPad, 1));
  std::string held;
  long long got = 0;
  bool found = false;
  while (chunk && (got = SwapIo.Read(fd, chunk, kCopyBlock)) > 0) {
    const char* from = chunk;
    if (!found) {
      from = scan::FindHighByte(chunk, chunk + got);
      if (from == chunk + got) continue;
      found = true;
    }
    held.append(from, static_cast<size_t>(chunk + got - from));
    if (held.size() >= kDetectWindow) break;
  }
  std::free(chunk);
  SwapIo.Close(fd);
  if (!found) return ProcessTextEncoding();
  return ClassifyFromHighByte(reinterpret_cast<const unsigned char*>(held.data()), held.size(), got == 0);
}

// Builds NewText (replacements marked) and asks about each match while soConfirmSwap is set.
// False for saAbort or a lack of memory.
bool TTextSwap::BuildLine(TSeekLine& line) {
  Work& w = *Work_;
  const TMatchSpan* sp = line.Spans;
  const int count = line.Matches;
  if (!Expands_) RawLine(line);

  std::string& b = w.build;
  b.clear();
  size_t from = 0;
  for (int i = 0; i < count; ++i) {
    const size_t mb = static_cast<size_t>(sp[i].b), me = static_cast<size_t>(sp[i].e);
    b.append(w.raw, from, mb - from);
    const size_t swapPos = b.size();
    b += MATCH_BEGIN;
    b += SwapFor(i);
    b += MATCH_END;
    from = me;
    if (!(OptionBits & soConfirmSwap)) continue;
    if (!SetSwapLine(b + w.raw.substr(me))) return false;
    line.NewText = SwapLine;
    TSwapAnswer answer = ConfirmSwap(line, line.Text + mb + 2 * i, SwapLine + swapPos);
    if (answer == saSkip) {
      w.accept[static_cast<size_t>(i)] = 0;
      line.Matches -= 1;
      b.resize(swapPos);
      b.append(w.raw, mb, me - mb);
    } else if (answer == saContinue) {
      OptionBits &= ~static_cast<uint32_t>(soConfirmSwap);
    } else if (answer != saReplace) {
      w.aborted = true;
      return false;
    }
  }
  b.append(w.raw, from, std::string::npos);
  if (!SetSwapLine(b)) return false;
  line.NewText = SwapLine;
  return true;
}

// Writes the original's bytes up to each accepted match of the line and the replacement in
// its place.
bool TTextSwap::WriteLine(const TSeekLine& line, int count) {
  Work& w = *Work_;
  for (int i = 0; i < count; ++i) {
    if (!w.accept[static_cast<size_t>(i)]) continue;
    if (!w.started && !StartTemp()) return false;
    const TMatchSpan& sp = line.Spans[i];
    const std::string* expanded = Expands_ ? &Expanded_[static_cast<size_t>(i)] : nullptr;
    if (!CopyUpTo(line.Offset + sp.b) || !SkipMatch(line.Text + sp.b + 2 * i + 1, static_cast<size_t>(sp.e - sp.b)) ||
        !(expanded ? Emit(expanded->data(), expanded->size()) : Emit(SwapForm_, SwapFormLen_)))
      return false;
  }
  return true;
}

// Steps over a match in the original, which must still hold the matched bytes.
bool TTextSwap::SkipMatch(const char* match, size_t size) {
  Work& w = *Work_;
  while (size > 0) {
    if (w.srcPos < w.inStart || w.srcPos >= w.inStart + static_cast<long long>(w.inLen)) {
      if (!Fill()) return false;
      if (w.inLen == 0) return !(w.changed = true);
    }
    const size_t at = static_cast<size_t>(w.srcPos - w.inStart);
    const size_t n = w.inLen - at < size ? w.inLen - at : size;
    if (std::memcmp(w.in + at, match, n) != 0) return !(w.changed = true);
    w.srcPos += static_cast<long long>(n);
    match += n;
    size -= n;
  }
  return true;
}

// Creates the temporary file exclusively beside the file ("_MF__vv_._0_" unless that name is
// taken) and opens the original for copying.
bool TTextSwap::StartTemp() {
  Work& w = *Work_;
  const char* name = BaseName(w.path.c_str());
  const std::string folder(w.path.c_str(), static_cast<size_t>(name - w.path.c_str()));
  std::string first;
  for (int n = 0; n < kTempNames; ++n) {
    TempPath = folder + kTempStem + std::to_string(n) + "_";
    if (n == 0) first = TempPath;
    bool exists = false;
    TempFile = SwapIo.CreateNew(TempPath.c_str(), &exists);
    if (TempFile >= 0) break;
    if (!exists || n + 1 == kTempNames) {
      TempFile = -1;
      ReportSysError("Could not %s the temporary output file \"%s\"", "open",
                     exists ? first.c_str() : TempPath.c_str());
      TempPath.clear();
      return false;
    }
  }
  w.started = true;
  if (!w.in) w.in = static_cast<char*>(std::malloc(kCopyBlock));
  if (!w.out) w.out = static_cast<char*>(std::malloc(kCopyBlock));
  if (!w.in || !w.out) {
    ReportNoMemory();
    return false;
  }
  w.src = SwapIo.OpenRead(w.path.c_str());
  if (w.src < 0) {
    ReportSysError("Could not %s \"%s\"", "open", w.path.c_str());
    return false;
  }
  if (!w.utf16) return true;
  // The copy starts behind the byte-order mark, which goes out first as it was.
  if (!w.bytes16) w.bytes16 = static_cast<unsigned char*>(std::malloc(kCopyBlock));
  if (!w.encoded) w.encoded = static_cast<unsigned char*>(std::malloc(TUtf16Encoder::OutSize(kCopyBlock)));
  if (!w.bytes16 || !w.encoded) {
    ReportNoMemory();
    return false;
  }
  const char bom[2] = {static_cast<char>(w.enc.BigEndian ? 0xFE : 0xFF), static_cast<char>(w.enc.BigEndian ? 0xFF : 0xFE)};
  if (!SwapIo.Seek(w.src, 2)) {
    ReportSysError("Could not %s \"%s\"", "read", w.path.c_str());
    return false;
  }
  return WriteRaw(bom, 2);
}

// The next window of a UTF-16 original, converted: read on in order until the window holds
// srcPos (or the file ends).
bool TTextSwap::Fill16() {
  Work& w = *Work_;
  for (;;) {
    long long got = SwapIo.Read(w.src, w.bytes16, kCopyBlock / 2);
    if (got < 0) {
      ReportSysError("Could not %s \"%s\"", "read", w.path.c_str());
      return false;
    }
    w.inStart = w.decodedEnd;
    w.inLen = w.dec.Decode(w.bytes16, static_cast<size_t>(got), w.in, got == 0);
    w.decodedEnd += static_cast<long long>(w.inLen);
    if (got == 0 || w.srcPos < w.decodedEnd) {
      if (got == 0 && w.srcPos >= w.decodedEnd) w.inLen = 0;
      return true;
    }
  }
}

// Reads the next window of the original at srcPos; false after a failed read.
bool TTextSwap::Fill() {
  Work& w = *Work_;
  if (w.utf16) return Fill16();
  if (w.srcPos != w.inStart + static_cast<long long>(w.inLen) && !SwapIo.Seek(w.src, w.srcPos)) {
    ReportSysError("Could not %s \"%s\"", "read", w.path.c_str());
    return false;
  }
  long long got = SwapIo.Read(w.src, w.in, kCopyBlock);
  if (got < 0) {
    ReportSysError("Could not %s \"%s\"", "read", w.path.c_str());
    return false;
  }
  w.inStart = w.srcPos;
  w.inLen = static_cast<size_t>(got);
  return true;
}

// Copies the original's bytes from srcPos up to offset (-1: to its end).
bool TTextSwap::CopyUpTo(long long offset) {
  Work& w = *Work_;
  while (offset < 0 || w.srcPos < offset) {
    if (w.srcPos < w.inStart || w.srcPos >= w.inStart + static_cast<long long>(w.inLen)) {
      if (!Fill()) return false;
      if (w.inLen == 0) {
        if (offset < 0) return true;
        return !(w.changed = true);
      }
    }
    size_t at = static_cast<size_t>(w.srcPos - w.inStart);
    size_t n = w.inLen - at;
    if (offset >= 0 && static_cast<long long>(n) > offset - w.srcPos) n = static_cast<size_t>(offset - w.srcPos);
    if (!Emit(w.in + at, n)) return false;
    w.srcPos += static_cast<long long>(n);
  }
  return true;
}

bool TTextSwap::Emit(const char* data, size_t size) {
  Work& w = *Work_;
  if (w.outLen + size > kCopyBlock) {
    if (!FlushOut()) return false;
    if (size >= kCopyBlock) return WriteAll(data, size);
  }
  std::memcpy(w.out + w.outLen, data, size);
  w.outLen += size;
  return true;
}

bool TTextSwap::FlushOut() {
  Work& w = *Work_;
  bool ok = WriteAll(w.out, w.outLen);
  w.outLen = 0;
  return ok;
}

// Writes UTF-8 text: as it is, or encoded for a UTF-16 file.
bool TTextSwap::WriteAll(const char* data, size_t size) {
  Work& w = *Work_;
  if (!w.utf16) return WriteRaw(data, size);
  while (size > 0) {
    const size_t chunk = size < kCopyBlock ? size : kCopyBlock;
    const size_t n = w.enc.Encode(data, chunk, w.encoded, false);
    if (!WriteRaw(reinterpret_cast<const char*>(w.encoded), n)) return false;
    data += chunk;
    size -= chunk;
  }
  return true;
}

bool TTextSwap::WriteRaw(const char* data, size_t size) {
  while (size > 0) {
    size_t chunk = size < kCopyBlock ? size : kCopyBlock;
    long long put = SwapIo.Write(TempFile, data, chunk);
    if (put <= 0) {
      ReportSysError("qputs() could not write to disk");
      Work_->failed = true;
      return false;
    }
    data += put;
    size -= static_cast<size_t>(put);
  }
  return true;
}

// Copies the rest of the original, writes what is pending and closes both files.
bool TTextSwap::FinishTemp() {
  Work& w = *Work_;
  if (!CopyUpTo(-1) || !FlushOut()) return false;
  if (w.utf16) {
    w.enc.Encode(nullptr, 0, w.encoded, true);
    if (w.dec.Lossy || w.enc.Lossy) {
      Refuse("*** The file \"%s\" does not convert back to the same UTF-16; it was left unchanged ***");
      return false;
    }
  }
  SwapIo.CopyStamp(w.path.c_str(), TempFile);
  SwapIo.Close(w.src);
  w.src = -1;
  bool closed = SwapIo.Close(TempFile);
  TempFile = -1;
  if (!closed) {
    ReportSysError("Could not %s the temporary output file \"%s\"", "close", TempPath.c_str());
    return false;
  }
  return true;
}

// Closes and deletes the temporary file; the original stays as it is.
void TTextSwap::DropTemp() {
  Work& w = *Work_;
  if (w.src >= 0) SwapIo.Close(w.src);
  w.src = -1;
  if (TempFile >= 0) SwapIo.Close(TempFile);
  TempFile = -1;
  if (w.started && !TempPath.empty()) SwapIo.Delete(TempPath.c_str());
  TempPath.clear();
  w.started = false;
}

// Puts the rewritten file in the original's place; the original stays as the backup. First
// the backup is made a second name of the original and the rewritten file takes the file's
// name in one step, so the name never stands empty: no other file (a name that differs only
// in case, where the file system allows both) can answer for it meanwhile, and a failure
// leaves the original where it was. Where links cannot be made, or the step fails, the
// original is renamed to the backup name and the rewritten file to the file's name, and when
// that second rename fails the original goes back under its own name before the report.
int TTextSwap::SwapIn(const char* path) {
  long attributes = SwapIo.Attributes(path);
  if (attributes != -1)
    SwapIo.SetAttributes(TempPath.c_str(), (static_cast<unsigned long>(attributes) & kKeptAttributes) | kArchive);
  const std::string backup = BackupName(path);
  const bool linked = SwapIo.Link(path, backup.c_str());
  if (!(linked && SwapIo.Replace(TempPath.c_str(), path)) && !RenameIn(path, backup, linked)) {
    DropTemp();
    return 0;
  }
  TempPath.clear();
  Work_->started = false;
  if (!(OptionBits & soKeepBackups) && !SwapIo.Delete(backup.c_str()))
    ReportSysError("Could not %s the backup file \"%s\"", "delete", backup.c_str());
  return FileSwaps;
}

// The swap by two renames (see SwapIn); linked: the backup is a link to the original, which
// goes first. False, reported, when the original is not replaced.
bool TTextSwap::RenameIn(const char* path, const std::string& backup, bool linked) {
  if (linked) SwapIo.Delete(backup.c_str());
  if (!SwapIo.Move(path, backup.c_str())) {
    ReportSysError("Could not create a backup of the file \"%s\".  Tried to create backup file \"%s\"",
                   path, backup.c_str());
    return false;
  }
  if (SwapIo.Move(TempPath.c_str(), path)) return true;
  unsigned long code = LastIoError();
  bool restored = SwapIo.Move(backup.c_str(), path);
  unsigned long restoreCode = LastIoError();
  RestoreIoError(code);
  ReportSysError("Could not rename the temporary file \"%s\" containing the text substitutions to the original filename \"%s\"",
                 TempPath.c_str(), path);
  if (!restored) {
    RestoreIoError(restoreCode);
    ReportSysError("Could not %s the backup file \"%s\"", "rename", backup.c_str());
    Notice("*** The changes to \"" + std::string(path) + "\" were dropped; its content is kept in \"" + backup +
           "\" ***");
  }
  return false;
}
