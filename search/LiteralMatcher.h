// The plain-text engine: a line is listed when it holds the text, and its matches are the
// text's occurrences, found by the vector scan (ScanSse.h), each byte or its other case with
// ignore case. Whole word is the seeker's check, the same for both engines.
#pragma once
#include "LineMatcher.h"
#include "ScanSse.h"

class TLiteralMatcher final : public TLineMatcher {
 public:
  // The text to find (held by the caller, which keeps it alive); latin1: with ignore case, the
  // Latin-1 letters of UTF-8 text fold too.
  void Set(const char* text, size_t length, bool fold, bool latin1) { Lit_.Set(text, length, fold, latin1); }
  size_t Length() const { return Lit_.len; }

  // Over many lines the candidate is the match itself.
  const char* Candidate(char* from, char* end) override { return Lit_.Find(from, end); }
  TMatchResult Selects(char* text, int len) override {
    return Lit_.Find(text, text + len) ? TMatchResult::kFound : TMatchResult::kNone;
  }
  // The first occurrence inside text[start, len); plain text has no markers to see.
  TMatchResult Find(char* text, int len, int start, int, TMatchSpan* span) override {
    const char* hit = Lit_.Find(text + start, text + len);
    if (!hit) return TMatchResult::kNone;
    span->b = static_cast<int>(hit - text);
    span->e = span->b + static_cast<int>(Lit_.len);
    return TMatchResult::kFound;
  }

 private:
  scan::Literal Lit_;
};
