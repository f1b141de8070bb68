// The text seeker: searches one file at a time for a plain text or a pattern, encloses every
// match in MATCH_BEGIN/MATCH_END and hands each matching line to LineFound.
//
// Which lines match and where their matches lie is the engines' answer (LineMatcher.h): the
// plain-text one in LiteralMatcher.h, the regex one in RegexMatcher.*. The seeker keeps the read
// loop, encodings, whole word, empty matches and reporting.
//
// Subclasses decide what a found line becomes (LineFound) and how a run's summary reads
// (Summary). The engine has no window code: pumping goes through PumpMessages and failures
// through the error reports.
//
// Lines. A line feed ends a line; carriage returns right before it are dropped and those right
// after it are skipped (the line reader's rules). Line numbers are the file's own line numbers
// whatever the length of a line, and matches anywhere in it are found. A NUL byte ends a line's
// text as far as matching and showing go. A plain search that may show a line in excerpts
// searches a line longer than LongLineCap in windows of the read block, keeping only what its
// excerpts need, so memory does not grow with the line; LineFound gets exactly the calls a
// search of the whole line would give. Every other search holds the whole line.
//
// How a matching line reaches LineFound:
//  - with soAllLines, or when a subclass sets WholeLines (the replace engine), always whole,
//    with all its markers, in LineBuf (grown as needed; at least two spare bytes behind the
//    terminator), with its file Offset and the Spans of its matches;
//  - otherwise whole when the marked line fits kShownLineMax bytes. A longer marked line is
//    shown in excerpts: each call carries a run of matches with up to kExcerptContext bytes
//    of context on each side, "..." where bytes were left out, at most kShownLineMax bytes,
//    the same LineNo and Matches = the matches in that excerpt (so the counts add up to the
//    line's). A single match too long for an excerpt is shown cut, followed by "...". In UTF-8
//    text no cut splits a character.
//
// Encodings. A file's encoding is found as it is read (see TextEncoding.h): a byte-order mark;
// else, at the first byte 0x80-0xFF, UTF-8 when the bytes from there on are well-formed UTF-8,
// else the legacy code page. Until that byte the file holds ASCII alone, which every form of
// the search text and every rule reads alike, so nothing found before it changes. A UTF-16 file
// is read through a converter: the engine sees its text as UTF-8, with the same lines (its
// offsets then count UTF-8 bytes from behind the byte-order mark). A plain search that hands
// on matching lines only looks for the text's UTF-16 form in the file's own bytes and converts
// only the lines that hold it; the others are only counted, so lines, offsets and matches are
// those of the whole conversion. A plain search for ASCII
// text without whole word finds the same in every encoding and does not look for that first
// byte; its lines are then taken to be in the encoding the first of them that holds such a
// byte shows. The search text (in
// TextCodePage) is looked for in the file's own form: in the legacy code page in a legacy file
// (a text without a form there cannot match), as UTF-8 otherwise. In UTF-8 and UTF-16 files,
// ignore case also pairs the Latin-1 letters (outside brackets of a pattern) and whole word takes UTF-8
// letters as word characters; in legacy files both keep their ASCII rules. Every line handed
// to LineFound says in Encoding what its bytes are.
//
// Pumping. The registered windows are pumped before the first line and every 128 lines, and
// at least every 40 ms while a long line is read or a pattern searched (pattern searches go in
// slices of start positions), so Abort set by a handler ends the file within that time.
#pragma once
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>
#include "FileUtil.h"
#include "LineMatcher.h"
#include "LiteralMatcher.h"
#include "RegexMatcher.h"
#include "ScanSse.h"
#include "TextEncoding.h"
#include "Utf16Scan.h"

// A pattern for UTF-8 text with both cases of its Latin-1 letters (outside brackets).
std::string FoldLatin1Letters(const std::string& pattern);

// Option bits of OptionBits.
enum : uint32_t {
  soIgnoreCase = 0x001,
  soWholeWord = 0x002,
  soNoTextCheck = 0x004,
  soNamesOnly = 0x008,
  soRegExpr = 0x010,
  soAllLines = 0x020,
  soConfirmSwap = 0x040,
  soUseEditor = 0x080,
  soShowSwaps = 0x100,
  soKeepBackups = 0x200,
};

// Options argument of Prepare/SeekFile that keeps the current OptionBits.
constexpr uint32_t kKeepOptions = 0xFFFFFFFFu;

// Capacity of LineBuf for ordinary lines; a shown line never exceeds kShownLineMax bytes, so
// LineFound may lengthen it by one byte.
constexpr int kLineBufSize = 2048;
constexpr int kShownLineMax = kLineBufSize - 2;
constexpr int kExcerptContext = 60;

// Bytes the seeker asks for in one read.
constexpr size_t kSeekReadSize = 1 << 18;
// A plain search holds at most this much of a line before searching it in windows.
constexpr size_t kLongLineCap = 1 << 20;

// The line handed to LineFound.
struct TSeekLine {
  int Matches;      // counted matches on the line (0: no match, or a notice)
  int LineNo;       // 1-based line number; 0 marks a notice
  char* Text;       // the line with its markers; null for a match with soNamesOnly
  char* NewText;    // null from the seeker; the replace engine fills it
  int Length = -1;  // bytes in Text (markers included); -1 when unknown (use strlen)
  long long Offset = -1;              // file offset of the line's first byte; -1 when unknown
  const TMatchSpan* Spans = nullptr;  // a whole line's Matches spans; null for an excerpt
  // What Text and NewText hold: teLegacy (the legacy code page) or teUtf8 (UTF-8 and UTF-16
  // files); a notice is in the process code page.
  TTextEncoding Encoding = teLegacy;
};

class TGrepTextSeek {
 public:
  TGrepTextSeek(const char* searchText = nullptr, const char* fileName = nullptr, uint32_t options = 0);

  // Checks and takes text, name and options (kKeepOptions keeps them), zeroes FileMatches and
  // opens the file unless Input already holds a descriptor.
  virtual bool Prepare(const char* fileName, const char* searchText, uint32_t options = kKeepOptions);
  // Gets every matching line (and every line with soAllLines, and notices with LineNo 0).
  // Returning false stops the current file; that line's matches are then not counted.
  virtual bool LineFound(TSeekLine& line) = 0;
  virtual ~TGrepTextSeek();
  // Searches one file; returns its match count, 0 for a skipped (not text) file, -1 on failure.
  virtual int SeekFile(const char* fileName = nullptr, const char* searchText = nullptr,
                       uint32_t options = kKeepOptions);
  virtual const char* KeyText();
  // Writes the run's summary line into buffer; returns its length.
  virtual int Summary(char* buffer, int filesSearched) = 0;

  // OptionBits must already hold the final soIgnoreCase and soRegExpr bits.
  char* SetSearchText(const char* text);
  char* SetFileName(const char* name);
  bool CloseInput();
  void SetPumpWindows(HWND__* wnd1, HWND__* wnd2 = nullptr);

  // Owner access.
  int TotalMatches = 0;
  int FileMatches = 0;
  int FilesMatched = 0;
  char* LineBuf = nullptr;
  char* SearchText = nullptr;
  char* FileName = nullptr;
  bool Abort = false;
  uint32_t OptionBits = 0;
  int Input = -1;
  // Code page of the search text (and of a replacement); 0: the process code page.
  unsigned TextCodePage = 0;
  // The current (or last) file's encoding; teLegacy also while it has shown ASCII alone.
  TTextEncoding FileEncoding() const { return FileEnc_; }
  // The file has shown no byte 0x80-0xFF yet (and no byte-order mark).
  bool EncodingPending() const { return Pending_; }

 protected:
  unsigned char FirstChar = 0, LastChar = 0;
  HWND__* PumpWnd[3] = {nullptr, nullptr, nullptr};
  int SearchLen = 0;
  unsigned SearchCap = 0;
  TRegexMatcher Regex;  // the compiled pattern: the library's and the DFA's
  bool PatternCompiled = false;
  int LineBufCap = 0;
  bool WholeLines = false;  // matching lines always reach LineFound whole, never in excerpts
  size_t ReadBlockSize = kSeekReadSize;  // bytes per read; tests make it small to reach block ends
  // Start positions per library call: 0 sized by time (the default); tests fix it (> 0) or ask
  // for one call over the whole range (< 0).
  regoff_t FixedSlice = 0;
  // Tests turn this off to have every line decided on its own, no candidate line found over a
  // block first.
  bool UseCandidates = true;
  // Bytes of a line held before a plain search goes on in windows; 0 holds every line whole.
  size_t LongLineCap = kLongLineCap;
  // Matches keep their true spans (the replace engine): an empty match stays empty wherever
  // it is and none is taken right behind another match; the scan then goes on behind the next
  // whole character, and each search sees the line's own bytes before its start. Off: an
  // empty match is stretched over the byte it stands before so that the list can mark it.
  bool ExactSpans = false;
  // The longest line held whole, markers included: longer ones fail the file with a notice
  // (lengths of lines and spans are ints). Tests make it small.
  long long LineLimit = 0x7FFFFFFF - 4;
  // The spans of groups 0-9, as the pattern is written, of the match that starts at byte start
  // of line lineNo, text[0, size) as read ({-1, -1}: the group took no part); false when no
  // match starts there.
  bool MatchGroups(const char* text, int size, int start, int lineNo, TMatchSpan groups[10]);
  // Off: a UTF-16 file is always converted whole, never searched in its own bytes (tests
  // compare the two).
  bool SearchUtf16Bytes = true;
  // Off: every file is searched as bytes, the search text as given (the engine as it was
  // before encodings; the benchmark's reference).
  bool DetectEncoding = true;

  // The search text's form for the current file (SearchText itself without DetectEncoding).
  const std::string& TextForm() const { return *Form_; }
  // The form of text (in TextCodePage) in an encoding: true and *out set when it has one.
  bool FormOf(const char* text, size_t length, TTextEncoding enc, std::string* out) const;
  // Settles a pending file's encoding now (a replace engine that must know it before the
  // file's first byte 0x80-0xFF is read); false when the form cannot be prepared.
  bool SettleEncoding(TTextEncoding enc);
  // The encoding lines of the current file are handed in.
  TTextEncoding LineEncoding() const;

  // Hands a line to LineFound and counts its matches.
  bool ReportLine(int lineNo, int count, char* text, int length = -1,
                  const TMatchSpan* spans = nullptr);
  void PumpWindows();
  int ScanPlain();
  int ScanRegExpr();

 private:
  using Span = TMatchSpan;
  using SeekClock = std::chrono::steady_clock;
  // What a step of the scan tells the loop: go on, stop the file (Abort, LineFound's false),
  // or fail it (-1).
  enum Step { kGoOn, kStop, kFail };
  // The read block's bookkeeping over one file.
  struct ScanState {
    size_t dataLen = 0;     // bytes in Block_
    size_t pos = 0;         // start of the next line not yet handled
    size_t noLF = 0;        // [pos, noLF) is known to hold no line feed
    size_t regionEnd = 0;   // end of the whole lines held
    size_t countPos = 0;    // line feeds before it are counted in lineNo (block search)
    bool afterLF = false;   // Block_[pos] follows a line feed (false at the file's start)
    bool eof = false;
    int lineNo = 0;         // lines handled (walk) or line feeds before countPos (block search)
    int pumpedBucket = -1;
  };

  int Scan(bool regex);
  Step ReadMore(ScanState& st);
  Step ReadRaw(ScanState& st);
  bool IsUtf16() const;
  bool EnsureRaw(size_t size);
  bool Convert16(ScanState& st, const unsigned char* bytes, size_t n, bool final);
  Step ReadRaw16();
  bool PrepareDirect16();
  Step ReadDirect16(ScanState& st);
  Step SearchDirect16(ScanState& st);
  Step ConvertTo16LineEnd(ScanState& st);
  Step HandleDirect16Lines(ScanState& st, size_t from, size_t to);
  void SkipDirect16(ScanState& st, size_t from, size_t to);
  size_t Direct16Hit(size_t from, size_t to) const;
  void StartDirect16Line(ScanState& st);
  void DropRaw(size_t n);
  bool FindRegion(ScanState& st);
  void KeepUnfinishedLine(ScanState& st);
  bool PumpAtLine(ScanState& st, int line);
  bool PumpIfDue(SeekClock::time_point now);
  Step SearchRegion(ScanState& st, bool regex, bool firstOnly);
  Step WalkRegion(ScanState& st, bool regex, bool firstOnly, bool allLines);
  const char* FindCandidate(char* from, char* end, bool regex);
  Step HandleLine(int lineNo, char* text, size_t whole, bool regex, bool firstOnly, bool allLines,
                  bool decided = false);
  Step LineTooLong(int lineNo, long long bytes);
  // Finds the accepted matches of one line into Spans_ (text[len] is readable).
  Step LineMatches(char* text, int len, bool regex, bool firstOnly, bool decided = false);
  Step PlainLineMatches(const char* text, int len, bool firstOnly);
  Step PlainMatchesFrom(const char* text, int from, int findEnd, int len, int* prevEnd, bool firstOnly,
                        int* next);
  Step RegexLineMatches(char* text, int len, bool firstOnly, bool decided);
  int NextCharacterAt(const char* text, int len, int b) const;
  std::vector<int> GroupNumbers_;  // each written group's number in the compiled pattern (empty: the same)
  bool AddSpan(int b, int e);
  // Reports one matching or (soAllLines) plain line; false stops the file. matchLen is the
  // part before any NUL, fullLen the whole line.
  bool EmitLine(int lineNo, char* text, int matchLen, int fullLen);
  bool EmitMatches(int lineNo, const char* text, int len, bool all);
  bool EmitUnmarked(int lineNo, const char* text, int len);
  bool EmitExcerpts(int lineNo, const char* text, int len);
  int BuildExcerpt(const char* text, int len, int i, int* size);
  // A long line searched in windows (plain searches only).
  struct LongLine;
  bool LongLineDue(const ScanState& st, bool regex) const;
  Step SeekLongLine(ScanState& st);
  bool SkipLeadingCRs(ScanState& st, LongLine& L, size_t lf);
  Step SearchWindow(ScanState& st, LongLine& L, size_t lf);
  void SettleText(ScanState& st, LongLine& L, size_t lf);
  void KeepFound(LongLine& L, const char* w, long long wAt, int first, int next);
  void KeepGap(LongLine& L, const char* p, size_t n);
  bool FlushExcerpts(LongLine& L);
  bool EmitKept(LongLine& L);
  void DropSearched(ScanState& st, LongLine& L);
  Step FinishLongLine(ScanState& st, LongLine& L, size_t lf);
  bool PatternReady();
  bool CompileText(const char* text, size_t length, bool fold);
  bool MakeForms();
  bool ApplyForm();
  Step StartEncoding(ScanState& st);
  Step WatchPending(ScanState& st, size_t from);
  bool MustWatch() const;
  TTextEncoding GuessedEncoding(const char* text, int length);
  bool CutsWholeCharacters() const;
  Step Read16(ScanState& st);
  bool Separated(const char* text, int len, int b, int e, int prevEnd) const;
  bool EnsureLineBuf(int size);
  bool EnsureBlock(size_t size);

  Span* Spans_ = nullptr;
  int SpanCount_ = 0, SpanCap_ = 0;
  char* Block_ = nullptr;  // the seeker's read buffer (padded for vector loads)
  size_t BlockCap_ = 0;
  long long BlockOffset_ = 0;  // file offset of Block_[0]
  long long LineOffset_ = -1;  // file offset of the line being reported
  bool OffsetKnown_ = true;    // BlockOffset_ is exact (see SkipDirect16)
  bool PatternFold_ = false;
  TLiteralMatcher Literal_;  // the plain text
  bool Listed_ = false;     // the line at hand is selected, with or without matches to mark
  SeekClock::time_point LastPump_{};
  // Encodings.
  std::string RawForm_, Utf8Form_, LegacyForm_;  // the search text as given, and its forms
  bool HasLegacyForm_ = false;
  const std::string* Form_ = &RawForm_;  // the form looked for in the current file
  bool NoForm_ = false;       // the text has no form in the current file: nothing matches
  int FormLen_ = 0;
  std::string CompiledText_;  // what Pattern was compiled from
  TTextEncoding FileEnc_ = teLegacy;
  int BomEnd_ = 0;             // a UTF-8 file's text begins behind its byte-order mark here
  bool Pending_ = false;
  bool Watching_ = false;     // a pending file's first byte 0x80-0xFF is looked for
  bool Guessed_ = false;      // else: Guess_ holds what its lines are taken to be
  TTextEncoding Guess_ = teUtf8;
  bool Utf8Rules_ = false;    // UTF-8 word characters and Latin-1 case pairs apply
  TUtf16Decoder Decoder_;
  unsigned char* Raw_ = nullptr;  // a UTF-16 file's bytes before conversion
  size_t RawCap_ = 0;
  // A plain search of a UTF-16 file looks for the text's UTF-16 form in the file's own bytes
  // and converts only the lines that hold it (and a long line's start, searched in windows).
  bool Direct16_ = false;
  size_t RawLen_ = 0;           // bytes held in Raw_; the first begins a line unless MidLine16_
  bool RawEof_ = false;         // the file's last byte is in Raw_
  bool MidLine16_ = false;      // the line being read is converted into the block up to its line feed
  std::string Form16_;          // the search text in the file's UTF-16 form
  scan::Literal Literal16_;
  unsigned FormsCp_ = 0;      // the code page the forms were made from

  TGrepTextSeek(const TGrepTextSeek&) = delete;
  TGrepTextSeek& operator=(const TGrepTextSeek&) = delete;
};
