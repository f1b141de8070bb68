// What the seeker asks of a matcher: does this line match, and where are its matches.
#pragma once

// Marker bytes the seeker puts around every counted match of a line it hands on.
constexpr char MATCH_BEGIN = 0x03;
constexpr char MATCH_END = 0x04;

// A match's bytes [b, e) in a line as it was read (without markers); b == e for an empty match.
struct TMatchSpan {
  int b, e;
};

enum class TMatchResult { kFound, kNone, kStopped, kFailed };

class TLineMatcher {
 public:
  virtual ~TLineMatcher() = default;
  // A byte of [from, end) (whole lines; the buffer is padded and end writable) in whose line a
  // match may lie, or null when no line of the range holds one. A matcher that cannot tell
  // without looking at each line returns from.
  virtual const char* Candidate(char* from, char* end) = 0;
  // Whether the line text[0, len) is listed (text[len] is writable and restored).
  virtual TMatchResult Selects(char* text, int len) = 0;
  // The first match of text[0, len) starting at start or behind it, into *span. markedEnd is
  // the end of the match marked last (-1: none): the search sees a marker right before it.
  virtual TMatchResult Find(char* text, int len, int start, int markedEnd, TMatchSpan* span) = 0;
};
