/*
 * Hands out the entries of a separated line on demand, without splitting it up front. getToken and
 * CopyToken both go through CheckIndex, which may take over a new text and applies the limit, and
 * then FindToken, which walks the source. Count and Pos carry the progress from call to call: a
 * request ahead goes on from Pos, while one for an entry already passed rescans from the start.
 */
#include "Token.h"

#include <cstring>
#include <new>

#include "ErrorReport.h"
#include "FileUtil.h"

namespace {

inline bool IsBlank(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

const char kBeyondTokens[] =
    "The token extraction object was passed a zero-based index of %d by the application. "
    "This is more than the number of tokens in the main source string:-\n\n%s\n";

}  // namespace

TToken::TToken(char separator, char quote, bool strip_quotes, int max_tokens, const char* source,
               bool trim)
    : StripQuotes(strip_quotes),
      Trim(trim),
      OwnsSource(false),
      Count(0),
      MaxIndex(max_tokens - 1),
      Separator(separator),
      Source(nullptr),
      Quote(IsBlank(quote) ? 0 : quote),
      Pos(nullptr) {
  if (max_tokens <= 0) MaxIndex = -1;
  SetSource(source, false);
}

TToken::~TToken() { FreeSource(); }

void TToken::FreeSource() {
  if (OwnsSource) delete[] Source;
  OwnsSource = false;
  Source = nullptr;
}

char* TToken::SetSource(const char* text, bool copy) {
  // A null text or the current pointer keeps the source and its ownership, so the call is then a
  // plain rewind and makes no copy even with copy set.
  if (text && text != Source) {
    if (copy) {
      // Copy first: text may lie inside the copy being replaced.
      size_t n = strlen(text) + 1;
      char* own = new (std::nothrow) char[n];
      if (!own) {
        ReportNoMemory();
        FreeSource();
        Rewind();
        return nullptr;
      }
      memcpy(own, text, n);
      FreeSource();
      Source = own;
      OwnsSource = true;
    } else {
      FreeSource();
      Source = const_cast<char*>(text);
    }
  }
  Rewind();
  return Source;
}

bool TToken::CheckIndex(int index, const char* text) {
  // Compared by address: the same buffer refilled counts as the same source and goes on from Pos
  // until it is rewound.
  if (text && text != Source) SetSource(text, false);
  if (!Source) return false;
  if (index == -1) {
    if (MaxIndex >= 0 && Count > MaxIndex) {
      CException e(
          "Maximum no of tokens expected for the line has been exceeded (max is %d). "
          "Line starts with:\n%s",
          MaxIndex + 1, Source);
      e.Report();
      return false;
    }
  } else if (index >= 0) {
    if (MaxIndex >= 0 && index > MaxIndex) {
      CException e(
          "Token index (%d) supplied to the getToken() method was too big. "
          "Maximum is %d (zero-based)",
          index, MaxIndex);
      e.Report();
      return false;
    }
  }
  return true;
}

char* TToken::FindToken(int index, char** end) {
  if (!Source) return nullptr;
  if (!Pos) Pos = Source;
  const bool indexed = index >= 0;
  char* p;
  int skip;
  if (!indexed) {
    if (*Pos == '\0') return nullptr;  // list exhausted
    p = Pos;
    skip = 0;
  } else if (index < Count) {
    p = Source;
    skip = index;
  } else {
    p = Pos;
    // Pos stands at token number Count: with two taken, index 4 steps over two more separators
    // from there.
    skip = index - Count;
  }

  for (; skip > 0; --skip) {
    bool inside = false;
    while (*p && *p != '\n' && (*p != Separator || inside)) {
      if (Quote && *p == Quote) inside = !inside;
      ++p;
    }
    if (*p == '\0' || *p == '\n') {
      if (indexed) {
        CException e(kBeyondTokens, index, Source);
        e.Report();
      }
      Pos = p;
      return nullptr;
    }
    ++p;  // step over the separator
  }

  if (indexed && (*p == '\0' || *p == '\n')) {
    // Only a separator right before the end leaves an (empty) token here.
    if (p > Source && p[-1] == Separator) {
      Pos = p;
      Count = index + 1;
      if (end) *end = p;
      return p;
    }
    CException e(kBeyondTokens, index, Source);
    e.Report();
    return nullptr;
  }

  if (Trim)
    while (IsBlank(*p)) ++p;

  char* start = p;
  char* e = p;
  // A quote that opens the token protects separators: in "a;b";c the scan passes the first
  // semicolon, closes at the second quote and stops at the next semicolon, which gives a;b with
  // StripQuotes set.
  if (Quote && *p == Quote) {
    if (StripQuotes) ++start;
    bool inside = true;
    for (e = p + 1; *e && (*e != Separator || inside); ++e)
      if (*e == Quote) inside = !inside;
  } else {
    while (*e && *e != Separator) ++e;
  }

  char* stop = e;
  // The line feed goes before the trimming, so that a CR in front of it is then last and can be
  // trimmed as a blank.
  if (stop > start && stop[-1] == '\n') --stop;
  Pos = *e ? e + 1 : e;
  Count = indexed ? index + 1 : Count + 1;

  if (Trim)
    while (stop > start && IsBlank(stop[-1])) --stop;
  if (StripQuotes && Quote && stop > start && stop[-1] == Quote) --stop;

  if (end) *end = stop;
  return start;
}

char* TToken::getToken(int index, const char* text, int max_tokens) {
  if (max_tokens) MaxIndex = max_tokens > 0 ? max_tokens - 1 : -1;
  if (!CheckIndex(index, text)) return nullptr;
  char* end = nullptr;
  char* start = FindToken(index, &end);
  if (!start) return nullptr;
  *end = '\0';
  return start;
}

char* TToken::CopyToken(char* buffer, int index, const char* text, size_t capacity) {
  if (!buffer) return nullptr;
  char* end = nullptr;
  char* start = CheckIndex(index, text) ? FindToken(index, &end) : nullptr;
  // A token of 3 characters needs a capacity of 4. FindToken has already moved past a refused
  // token, so the next request with -1 gives the one after it.
  if (!start || (capacity && static_cast<size_t>(end - start) >= capacity)) {
    *buffer = '\0';
    return nullptr;
  }
  memcpy(buffer, start, end - start);
  buffer[end - start] = '\0';
  return buffer;
}
