// The regex engine: which lines a pattern selects, and where its matches lie in them.
//
// Lines are selected by gnulib's DFA matcher built from the pattern with the library's syntax
// (re_syntax_options 0) and case folding, so each byte of a line is read a bounded number of
// times whatever the pattern. Over a block of many lines, the bytes every match holds (when
// the DFA knows some) or the DFA itself find the candidate lines; each is then decided on its
// own. A pattern the DFA cannot decide alone (back-references) is decided by the library on
// the lines a looser DFA lets through, as grep does: the DFA of the pattern with each
// back-reference replaced by a copy of its group. So is one the DFA would misbuild (a word
// assertion under a repeated group), through a DFA of the pattern without its assertions. The
// GNU regex library runs only on selected lines, to find the matches; where it finds none on a
// selected line, the line is still selected (the two disagree in rare corners of repeated
// groups; the DFA decides).
//
// A library call on a long line may take long: its start positions are tried in slices, and
// Pump runs between slices once kPumpInterval has passed; Pump returning false stops the search.
#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "LineMatcher.h"
#include "RegExpr.h"
#include "ScanSse.h"

struct dfa;

class TRegexMatcher final : public TLineMatcher {
 public:
  TRegexMatcher() = default;
  ~TRegexMatcher() override;
  // Compiles pattern for the library and the DFA. Null on success, else error holding the
  // library's message (CompileRegExpr's form).
  const char* Compile(const char* pattern, size_t length, bool fold, char* error, size_t errorSize);
  void Release();
  bool Compiled() const { return Compiled_; }

  const char* Candidate(char* from, char* end) override;
  // The seeker's next Candidate calls look at a region of new bytes.
  void NewRegion() { OddEnd_ = nullptr; }
  // The last Candidate was a hit that decides alone (the DFA's where it decides, or an anchored
  // literal's): the line it lies in matches when the seeker takes that line as the block held
  // it (no carriage return, NUL or byte-order mark left out of it), and need not be selected
  // again.
  bool CandidateDecides() const { return LastHitDecides_; }
  // No carriage return or NUL lies in [from, to) (to at most end, the end of the region the
  // last Candidate call was given): found from what Candidate keeps of the region, when it can.
  bool HoldsNoOddByte(const char* from, const char* to, const char* end) { return NextOdd(from, end) >= to; }
  TMatchResult Selects(char* text, int len) override;
  TMatchResult Find(char* text, int len, int start, int markedEnd, TMatchSpan* span) override;
  // The registers of the match that starts exactly at start in text[0, size) (the groups a
  // replacement refers to), or null when none starts there.
  const re_registers* MatchAt(const char* text, int size, int start);

 private:
  TMatchResult FindLiteral(const char* text, int len, int start, TMatchSpan* span) const;
  TMatchResult FindDotStar(const char* text, int len, int start, TMatchSpan* span) const;

 public:

  // Called between slices of a long library search; false stops it.
  std::function<bool()> Pump;
  // Start positions per library call: 0 sized by time; tests fix it (> 0) or ask for one call
  // over the whole range (< 0).
  regoff_t FixedSlice = 0;
  // Off: no candidate search over many lines (every line is decided on its own).
  bool UseCandidates = true;

 private:
  using Clock = std::chrono::steady_clock;
  // loose: the DFA's pattern matches more than the library's; it only lets lines through.
  bool BuildDfa(const char* pattern, size_t length, bool fold, bool loose);
  // A DFA of the pattern, or null when it rejects it; takeMust: Must_ and the literal anchors
  // are taken from it.
  dfa* NewDfa(const char* pattern, size_t length, bool fold, bool takeMust, bool loose);
  // The first match starting in [start, last] of text[0, size): its start, -1 for none, -2
  // after a reported library failure, -3 when Pump stopped it; regs (when given) filled.
  regoff_t SearchSliced(const char* text, regoff_t size, regoff_t start, regoff_t last,
                        re_registers* regs = nullptr);

  re_pattern_buffer Pattern_{};
  re_registers Regs_{};
  bool Compiled_ = false;
  dfa* Dfa_ = nullptr;       // null when the DFA could not be built: the library decides
  dfa* Superset_ = nullptr;  // a looser DFA (Dfa_ or owned by it) for patterns it cannot decide
  bool DfaDecides_ = false;  // Dfa_ decides every line alone
  // An anchored pattern's DFA with carriage returns allowed at the lines' ends (see
  // WithCarriageReturnsAtLineEnds): finds candidate lines among lines holding them.
  dfa* CrDfa_ = nullptr;
  bool CrWindows_ = false;  // the last window held a carriage return before any NUL
  // The region's first carriage return or NUL at or behind OddFrom_ (region end OddEnd_; none
  // known when OddEnd_ is null), so that the region is looked at for them once.
  const char* OddFrom_ = nullptr;
  const char* Odd_ = nullptr;
  const char* OddEnd_ = nullptr;
  const char* NextOdd(const char* from, const char* end);
  bool LastHitDecides_ = false;  // see CandidateDecides
  // kAnchored: the pattern holds an anchor (a block scan may differ from lines); kAtStart: every
  // match begins at the line's start; kLiteral: the pattern is Must_ alone, at the line's start
  // (kLiteralStart) or end (kLiteralEnd) when they say so: found without the library.
  enum : uint8_t { kAnchored = 1, kAtStart = 2, kLiteral = 4, kLiteralStart = 8, kLiteralEnd = 16 };
  uint8_t Anchors_ = 0;
  // A pattern of bytes, a run of any bytes, and bytes ("ab.*cd", perhaps with '^' and '$', no
  // case folding): its matches are found without the library (see FindDotStar).
  void TakeDotStar(const std::string& compiled);
  bool DotStar_ = false, DotStarStart_ = false, DotStarEnd_ = false;
  std::string Before_, After_;
  std::string Must_;         // bytes every match holds (as folded when fold)
  scan::Literal MustLit_;
  // A literal pattern anchored to the line's start or end: Must_ with the line feeds around it
  // that the anchors ask for, found over a block by the literal scan instead of the DFA.
  std::string LineNeedle_;
  scan::Literal LineLit_;
  // The first line of block [p, end) a literal anchored pattern matches in (the block's end,
  // or a line feed behind it, is writable): a byte of that line, or null.
  char* LineLiteralHit(char* p, char* end);

  TRegexMatcher(const TRegexMatcher&) = delete;
  TRegexMatcher& operator=(const TRegexMatcher&) = delete;
};
