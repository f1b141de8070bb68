// What a pattern's text tells about every match before the library runs, so that the seeker
// can find candidate lines with its own byte scans and call the library only where a match
// can be.
//
// The reading follows the library's default syntax (re_syntax_options 0): groups \( \),
// alternation \|, back-references \1 to \9, operators * + ?, bracket expressions without
// character classes; ^ is an anchor at the pattern's start, $ at its end. Wherever a
// construct's meaning is less than certain (alternation at the top, an operator right after an
// anchor, ^ or $ inside the pattern, collating elements), the analysis knows nothing: an empty
// result is always correct.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

struct TRegexFacts {
  // Bytes that every match contains in this order, next to each other (empty: none known).
  // With case folding they match as the library's translate table does (ASCII letters).
  std::string Required;
  // The pattern begins with the ^ anchor: a match begins only at a line's start.
  bool AtLineStart = false;
  // The whole pattern is Required between the optional anchors: ^ at its start (AtLineStart),
  // $ at its end (AtLineEnd). Its matches are exactly the occurrences of Required there.
  bool IsLiteral = false;
  bool AtLineEnd = false;
};

// Reads the pattern as compiled (after CollapseRepeatRuns).
TRegexFacts AnalyzeRegex(const char* pattern, size_t length);

// A byte automaton over a pattern made only of single-byte pieces (bytes, bracket expressions,
// '.', \w \W \s \S), each with at most an operator, in one or more branches of a top-level
// alternation, a leading ^ and word assertions aside. It
// accepts every line in which the library could find a match (assertions other than ^ are
// taken as always true, sets are never smaller than the library's), so lines it rejects need
// no library call. Its states are built as the text needs them.
class TLineFilter {
 public:
  // False, and nothing to use, when the pattern is not of that form or matches empty text.
  // With anchor (or a leading ^) a match must begin where Find begins, or at a line's start.
  bool Build(const char* pattern, size_t length, bool fold, bool anchor = false);
  bool Ready() const { return Pieces_ > 0; }
  void Clear();
  // The first byte in [p, end) at which a match may end, read from p, a line's start; a line
  // feed starts the automaton afresh. Null when there is none. Reads up to kScanPad bytes
  // past end.
  const char* Find(const char* p, const char* end);
  // Built with anchor: whether a match may begin at p and end before end (p holds no line feed).
  bool MatchesAt(const char* p, const char* end);
  // The first byte in [p, end) that can begin a match (or an earlier one), or end; reads up
  // to kScanPad bytes past end.
  const char* SkipToFirst(const char* p, const char* end) const;

 private:
  int StateFor(uint64_t mask);
  int32_t Step(int state, unsigned char c);
  bool Link(const std::vector<char>& ops, const std::vector<int>& branchEnds);
  void FindFirstRanges();

  int Pieces_ = 0;
  bool Anchored_ = false;       // the pattern begins with ^
  uint64_t Next_[64] = {};      // after piece j (0: before the first), the pieces that may come next
  uint64_t Accepting_ = 0;      // after these pieces only optional ones remain
  uint64_t ByteMask_[256] = {};  // the pieces whose set holds the byte
  std::vector<uint64_t> Masks_;     // state -> pieces just matched (bit 0: a fresh start)
  std::vector<int32_t> Trans_;      // state * 256 + byte -> next state * 256 + its flags; -1 unknown
  std::vector<uint8_t> Flags_;      // state -> accepting, dead (nothing matched, anchored)
  int FirstRanges_ = 0;             // ranges of the bytes that can begin a match (unanchored)
  unsigned char FirstLo_[3] = {}, FirstHi_[3] = {};
  std::unordered_map<uint64_t, int> Ids_;
};
