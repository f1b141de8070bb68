// The regex engine: DFA line selection, library match positions (see RegexMatcher.h).
#include "RegexMatcher.h"

#include <climits>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include <gnu_dfa.h>

#include "ErrorReport.h"

namespace {
// A slice of start positions for one library call aims at this time, and starts from an
// estimate of kSliceWork bytes stepped (each start position may run to the text's end).
constexpr std::chrono::milliseconds kSliceTime(8);
constexpr long long kSliceWork = 1 << 22;
constexpr regoff_t kMaxSlice = 1 << 28;
constexpr regoff_t kNoMatch = -1, kSearchFailed = -2, kSearchStopped = -3;
// A must of one byte is found faster by the DFA itself where the DFA can scan a block.
constexpr size_t kMinBlockMust = 2;
// The first stretch of a block an anchored pattern's candidate search looks at (see Candidate):
// about a line or two, where matching lines lie close together.
constexpr size_t kFirstWindow = 256;

// Where the DFA's error handler returns to while a pattern is being built (the build runs on
// one thread at a time: the user-interface thread).
std::jmp_buf* g_dfaFailed = nullptr;

// The locale the DFA reads a pattern in: single bytes, as the library reads it, whatever the
// process's locale (a UTF-8 file's pattern is turned into byte sequences before it gets here).
void ByteLocale(localeinfo* li) {
  std::memset(li, 0, sizeof *li);
  li->multibyte = false;
  li->simple = true;
  li->using_utf8 = false;
  for (int b = 0; b <= UCHAR_MAX; ++b) {
    li->sbclen[b] = 1;
    li->sbctowc[b] = static_cast<wint_t>(b);
  }
}
}  // namespace

extern "C" void dfaerror(const char* message) {
  if (g_dfaFailed) std::longjmp(*g_dfaFailed, 1);
  ReportError("%s", message);
  std::abort();
}

extern "C" void dfawarn(const char*) {}

TRegexMatcher::~TRegexMatcher() { Release(); }

void TRegexMatcher::Release() {
  ReleaseRegExpr(&Pattern_, &Regs_);
  for (dfa* d : {Dfa_, CrDfa_}) {
    if (d) {
      dfafree(d);  // frees the superset too
      std::free(d);
    }
  }
  Dfa_ = Superset_ = CrDfa_ = nullptr;
  CrWindows_ = false;
  OddEnd_ = nullptr;
  DfaDecides_ = false;
  Must_.clear();
  MustLit_.Set(Must_.data(), 0, false);
  LineNeedle_.clear();
  LineLit_.Set(LineNeedle_.data(), 0, false);
  Anchors_ = 0;
  DotStar_ = false;
  Before_.clear();
  After_.clear();
  Compiled_ = false;
}

const char* TRegexMatcher::Compile(const char* pattern, size_t length, bool fold, char* error,
                                   size_t errorSize) {
  Release();
  if (const char* failed = CompileRegExpr(&Pattern_, pattern, length, fold, error, errorSize)) return failed;
  Compiled_ = true;
  const std::string compiled = CollapseRepeatRuns(pattern, length);
  Anchors_ = RegExprAnchored(compiled.data(), compiled.size()) ? kAnchored : 0;
  // A leading ^ with no alternation anywhere: only the line's start can begin a match.
  if (!compiled.empty() && compiled[0] == '^' && compiled.find("\\|") == std::string::npos) Anchors_ |= kAtStart;
  // Where the DFA would misbuild the pattern it gets it without its word assertions: a looser
  // DFA that only lets lines through to the library, as for back-references.
  const bool noAssertions = RegExprRepeatsWordAssertion(compiled.data(), compiled.size());
  std::string dfaPattern = noAssertions ? WithoutWordAssertions(compiled) : compiled;
  // Back-references: the DFA's own looser form lets through every line where the text before
  // the reference matches; copies of the groups let through far fewer.
  std::string refsCopied = WithGroupsForBackReferences(dfaPattern);
  const bool loose = noAssertions || refsCopied != dfaPattern;
  dfaPattern.swap(refsCopied);
  if (!BuildDfa(dfaPattern.data(), dfaPattern.size(), fold, loose)) {
    Must_.clear();
    Anchors_ &= kAnchored | kAtStart;
  }
  // Lines with carriage returns at their ends (CR LF files): a second DFA lets them stand
  // there, so that such lines are found over a block instead of each being decided alone.
  if (Dfa_ && (Anchors_ & kAnchored)) {
    const std::string crPattern = WithCarriageReturnsAtLineEnds(dfaPattern);
    if (!crPattern.empty()) CrDfa_ = NewDfa(crPattern.data(), crPattern.size(), fold, false, true);
  }
  if (Pattern_.re_nsub > 0) Anchors_ &= ~(kLiteral | kLiteralStart | kLiteralEnd);  // groups: the library fills them
  if (!fold) TakeDotStar(compiled);
  MustLit_.Set(Must_.data(), Must_.size(), fold);
  if ((Anchors_ & kLiteral) && (Anchors_ & (kLiteralStart | kLiteralEnd))) {
    LineNeedle_ = (Anchors_ & kLiteralStart ? "\n" : "") + Must_ + (Anchors_ & kLiteralEnd ? "\n" : "");
    LineLit_.Set(LineNeedle_.data(), LineNeedle_.size(), fold);
  }
  return nullptr;
}

// Builds the DFA with the library's syntax; false (and no DFA) when it rejects the pattern.
dfa* TRegexMatcher::NewDfa(const char* pattern, size_t length, bool fold, bool takeMust, bool loose) {
  localeinfo li;
  ByteLocale(&li);
  dfa* d = dfaalloc();
  std::jmp_buf failed;
  if (setjmp(failed)) {
    // What the DFA built so far is left as it is: freeing a half-built one is not safe.
    g_dfaFailed = nullptr;
    return nullptr;
  }
  g_dfaFailed = &failed;
  dfasyntax(d, &li, re_syntax_options | (fold ? RE_ICASE : 0), 0);
  dfaparse(pattern, static_cast<idx_t>(length), d);
  if (takeMust) {
    if (struct dfamust* must = ::dfamust(d)) {
      Must_ = must->must;
      if (must->exact && !loose && !Must_.empty())
        Anchors_ |= kLiteral | (must->begline ? kLiteralStart : 0) | (must->endline ? kLiteralEnd : 0);
      dfamustfree(must);
    }
  }
  dfacomp(nullptr, 0, d, true);
  g_dfaFailed = nullptr;
  return d;
}

bool TRegexMatcher::BuildDfa(const char* pattern, size_t length, bool fold, bool loose) {
  dfa* d = NewDfa(pattern, length, fold, true, loose);
  if (!d) return false;
  Dfa_ = d;
  Superset_ = loose ? d : dfasuperset(d);
  DfaDecides_ = !loose && dfasupported(d);
  return true;
}

const char* TRegexMatcher::Candidate(char* from, char* end) {
  LastHitDecides_ = false;
  if (!UseCandidates || !Dfa_) return from;
  const bool lineLiteral = !LineNeedle_.empty();
  if (!lineLiteral && Must_.size() >= kMinBlockMust) return MustLit_.Find(from, end);
  dfa* d = DfaDecides_ ? Dfa_ : Superset_;
  if (!d) return Must_.empty() ? from : MustLit_.Find(from, end);
  bool backref = false;
  // Whether a hit of the anchored scans below decides its line (after the scan that set backref).
  auto hitDecides = [&] { return lineLiteral || (DfaDecides_ && !backref); };
  // The DFA stops right behind the first match: in the line of the match (at its line feed
  // when the match ends the line), or at the start of a line an empty match begins.
  if (!(Anchors_ & kAnchored)) {
    char* hit = dfaexec(d, from, end, false, nullptr, &backref);
    LastHitDecides_ = hit && DfaDecides_ && !backref;
    return hit;
  }
  // A scan over many lines finds every line a scan of each line alone would, unless an anchor
  // meets what the seeker leaves out of a line: carriage returns at its ends, the text behind
  // a NUL. Up to the line of the region's next such byte, one scan finds the candidate.
  char* p = from;
  if (const char* odd = NextOdd(from, end); odd > from) {
    char* clear = end;
    if (odd < end) {
      const char* lf = scan::FindByteBack(from, odd, '\n');
      clear = lf ? const_cast<char*>(lf) + 1 : from;
    }
    if (clear > from) {
      char* hit = lineLiteral ? LineLiteralHit(from, clear) : dfaexec(d, from, clear, false, nullptr, &backref);
      if (hit) {
        LastHitDecides_ = hitDecides();
        return hit;
      }
      p = clear;
    }
  }
  // From there the first line holding such a byte is handed on to be decided on its own, unless
  // a hit lies before it. The block is looked at in windows of whole lines that double in size
  // from kFirstWindow, and such bytes are looked for only up to the end of the first hit's
  // line, so that a call costs in the bytes it passes over: a block of many matching lines, or
  // a CR LF file, was otherwise quadratic or slow.
  // Where the window holds a carriage return before any NUL and the pattern has a DFA that lets
  // them stand at the lines' ends, that DFA finds the candidate lines of the window up to the
  // first line with a NUL; its hits are not decided (it may match more than the pattern). It is
  // tried first while windows keep holding carriage returns (CrWindows_), last otherwise.
  for (size_t window = kFirstWindow; p < end; window *= 2) {
    char* w = static_cast<size_t>(end - p) > window ? const_cast<char*>(scan::FindByte(p + window, end, '\n')) : end;
    if (w < end) ++w;  // behind the line feed: the next window starts a line
    char* hit = nullptr;
    const char* upTo = w;
    const bool crFirst = CrDfa_ && CrWindows_;
    const char* odd = crFirst ? scan::FindEitherByte(p, w, '\r', '\0') : w;
    if (!(crFirst && odd < w && *odd == '\r')) {
      hit = lineLiteral ? LineLiteralHit(p, w) : dfaexec(d, p, w, false, nullptr, &backref);
      if (hit) upTo = scan::FindByte(hit, w, '\n');
      if (!crFirst) odd = scan::FindEitherByte(p, upTo, '\r', '\0');
    }
    CrWindows_ = CrDfa_ && odd < upTo && *odd == '\r';
    if (CrWindows_) {
      const char* nul = scan::FindByte(odd, w, '\0');
      char* stop = w;
      if (nul < w) {
        const char* lf = scan::FindByteBack(p, nul, '\n');
        stop = lf ? const_cast<char*>(lf) + 1 : p;
      }
      if (char* crHit = stop > p ? dfaexec(CrDfa_, p, stop, false, nullptr, &backref) : nullptr) return crHit;
      if (nul < w) return nul;
      p = w;
      continue;
    }
    // Lines before odd's hold no hit; a hit before odd lies in odd's line.
    if (odd < upTo) return hit && hit < odd ? hit : odd;
    if (hit) {
      LastHitDecides_ = hitDecides();
      return hit;
    }
    p = w;
  }
  return nullptr;
}

const char* TRegexMatcher::NextOdd(const char* from, const char* end) {
  if (OddEnd_ != end || from < OddFrom_ || from > Odd_) {
    Odd_ = scan::FindEitherByte(from, end, '\r', '\0');
    OddFrom_ = from;
    OddEnd_ = end;
  }
  return Odd_;
}

char* TRegexMatcher::LineLiteralHit(char* p, char* end) {
  const size_t n = Must_.size();
  // The block's first line has no line feed before it in the block: it is looked at alone.
  if ((Anchors_ & kLiteralStart) && static_cast<size_t>(end - p) >= n && MustLit_.Find(p, p + n) &&
      (!(Anchors_ & kLiteralEnd) || p + n == end || p[n] == '\n'))
    return p;
  // A line feed written behind the block lets the needle find a last line that has none.
  const char saved = *end;
  *end = '\n';
  const char* hit = LineLit_.Find(p, end + 1);
  *end = saved;
  if (!hit) return nullptr;
  return const_cast<char*>(Anchors_ & kLiteralStart ? hit + 1 : hit);
}

TMatchResult TRegexMatcher::Selects(char* text, int len) {
  // A literal pattern is decided as Find finds it.
  if (Anchors_ & kLiteral) {
    TMatchSpan span;
    return FindLiteral(text, len, 0, &span);
  }
  char* end = text + len;
  bool backref = false;
  if (Dfa_) {
    if (Superset_ && !dfaexec(Superset_, text, end, false, nullptr, &backref)) return TMatchResult::kNone;
    if (DfaDecides_) {
      char* hit = dfaexec(Dfa_, text, end, false, nullptr, &backref);
      if (!hit) return TMatchResult::kNone;
      if (!backref) return TMatchResult::kFound;
    }
  }
  // Back-references: the library decides, as grep does.
  regoff_t r = SearchSliced(text, len, 0, len);
  if (r == kSearchStopped) return TMatchResult::kStopped;
  if (r == kSearchFailed) return TMatchResult::kFailed;
  return r >= 0 ? TMatchResult::kFound : TMatchResult::kNone;
}

TMatchResult TRegexMatcher::Find(char* text, int len, int start, int markedEnd, TMatchSpan* span) {
  if ((Anchors_ & kAtStart) && start > 0) return TMatchResult::kNone;
  if (Anchors_ & kLiteral) return FindLiteral(text, len, start, span);
  if (DotStar_) return FindDotStar(text, len, start, span);
  // The searches behind a marked match see its MATCH_END just before their start.
  char saved = 0;
  const bool patched = start > 0 && start == markedEnd;
  if (patched) {
    saved = text[start - 1];
    text[start - 1] = MATCH_END;
  }
  // Behind a match, the DFA first says whether the rest of the line holds another one (it reads
  // from the byte before start, whose context a match at start needs; a match it reports at
  // that byte is at worst one the library then does not find). Without this, a pattern such as
  // '.+ing\b' had the library try every start position of a long tail, each to the line's end.
  if (start > 0 && Dfa_ && DfaDecides_) {
    bool backref = false;
    if (!dfaexec(Dfa_, text + start - 1, text + len, false, nullptr, &backref)) {
      if (patched) text[start - 1] = saved;
      return TMatchResult::kNone;
    }
  }
  // A pattern without groups has the search fill the whole match's register. With groups (the
  // pattern's, or those a UTF-8 pattern adds for its characters) registers would have the
  // library keep a state for every byte of the line and walk it back, many times slower on long
  // lines: the search then gives the start alone, and the longest match there is its end.
  const bool groups = Pattern_.re_nsub > 0;
  regoff_t r = SearchSliced(text, len, start, (Anchors_ & kAtStart) ? 0 : len, groups ? nullptr : &Regs_);
  regoff_t n = r < 0 ? 0 : groups ? re_match(&Pattern_, text, len, r, nullptr) : Regs_.end[0] - r;
  if (patched) text[start - 1] = saved;
  if (r == kNoMatch) return TMatchResult::kNone;
  if (r == kSearchStopped) return TMatchResult::kStopped;
  if (r < 0 || n < 0) return TMatchResult::kFailed;
  span->b = static_cast<int>(r);
  span->e = static_cast<int>(r + n);
  return TMatchResult::kFound;
}

// The bytes a pattern names literally: none of the library's special characters (with the
// default syntax: \ [ ] . * + ? ^ $), and no line feed.
static bool PlainBytes(const std::string& text) {
  for (char c : text)
    if (std::strchr("\\[].*+?^$\n", c) || c == '\0') return false;
  return true;
}

void TRegexMatcher::TakeDotStar(const std::string& compiled) {
  // The '.' of a pattern reaches the library as kBytePeriod.
  const std::string dotStar = std::string(kBytePeriod) + "*";
  const size_t at = compiled.find(dotStar);
  if (at == std::string::npos || Pattern_.re_nsub > 0) return;
  size_t from = 0, to = compiled.size();
  const bool start = compiled[0] == '^';
  const bool end = to > at + dotStar.size() && compiled[to - 1] == '$' && (to < 2 || compiled[to - 2] != '\\');
  if (start) ++from;
  if (end) --to;
  if (from > at || to < at + dotStar.size()) return;
  std::string before = compiled.substr(from, at - from);
  std::string after = compiled.substr(at + dotStar.size(), to - (at + dotStar.size()));
  if (before.empty() && after.empty()) return;  // matches nothing but empty text: the library's
  if (!PlainBytes(before) || !PlainBytes(after)) return;
  Before_ = std::move(before);
  After_ = std::move(after);
  DotStarStart_ = start;
  DotStarEnd_ = end;
  DotStar_ = true;
}

// before, a run of any bytes, after: the leftmost match starts at the first before whose end
// leaves room for an after behind it (the first before, when any does: the last after is the
// one to leave room for), and the longest runs to the end of the last after (the line's end
// with '$'). The library finds the same.
TMatchResult TRegexMatcher::FindDotStar(const char* text, int len, int start, TMatchSpan* span) const {
  const int nb = static_cast<int>(Before_.size()), na = static_cast<int>(After_.size());
  if (DotStarStart_ && start > 0) return TMatchResult::kNone;
  int b = start;
  if (nb > 0) {
    if (DotStarStart_) {
      if (len < nb || std::memcmp(text, Before_.data(), nb) != 0) return TMatchResult::kNone;
    } else {
      const size_t hit = std::string_view(text + start, len - start).find(Before_);
      if (hit == std::string_view::npos) return TMatchResult::kNone;
      b = start + static_cast<int>(hit);
    }
  }
  const int room = b + nb;  // the after begins here or behind
  int e;
  if (DotStarEnd_) {
    if (len - room < na || std::memcmp(text + len - na, After_.data(), na) != 0) return TMatchResult::kNone;
    e = len;
  } else if (na == 0) {
    e = len;
  } else {
    // The last after in [room, len): its last byte found from the back, the rest compared.
    const char last = After_[na - 1];
    const char* p = text + len;
    e = -1;
    while (const char* q = scan::FindByteBack(text + room + na - 1, p, last)) {
      if (std::memcmp(q - (na - 1), After_.data(), na) == 0) {
        e = static_cast<int>(q - text) + 1;
        break;
      }
      p = q;
    }
    if (e < 0) return TMatchResult::kNone;
  }
  span->b = b;
  span->e = e;
  return TMatchResult::kFound;
}

const re_registers* TRegexMatcher::MatchAt(const char* text, int size, int start) {
  if (!Compiled_) return nullptr;
  return re_match(&Pattern_, text, size, start, &Regs_) >= 0 ? &Regs_ : nullptr;
}

// A pattern that is a run of bytes, perhaps anchored: its matches as the library finds them.
TMatchResult TRegexMatcher::FindLiteral(const char* text, int len, int start, TMatchSpan* span) const {
  const int n = static_cast<int>(Must_.size());
  int b = -1;
  auto at = [&](int pos) { return pos >= start && pos + n <= len && MustLit_.Find(text + pos, text + pos + n); };
  if (Anchors_ & kLiteralStart) {
    if (at(0) && (!(Anchors_ & kLiteralEnd) || n == len)) b = 0;
  } else if (Anchors_ & kLiteralEnd) {
    if (at(len - n)) b = len - n;
  } else if (const char* hit = MustLit_.Find(text + start, text + len)) {
    b = static_cast<int>(hit - text);
  }
  if (b < 0) return TMatchResult::kNone;
  span->b = b;
  span->e = b + n;
  return TMatchResult::kFound;
}

// One library call may take long on a long text (every start position can run to the text's
// end), and nothing is pumped meanwhile. So the start positions are tried in slices, each
// sized to take a few milliseconds, pumping between slices. A slice finds exactly what the
// whole range would: the first start position with a match, and the same match there.
regoff_t TRegexMatcher::SearchSliced(const char* text, regoff_t size, regoff_t start, regoff_t last,
                                     re_registers* regs) {
  regoff_t slice = FixedSlice ? FixedSlice : kSliceWork / (size + 1) > 64 ? static_cast<regoff_t>(kSliceWork / (size + 1)) : 64;
  regoff_t from = start;
  for (;;) {
    regoff_t range = last - from;
    const bool sliced = FixedSlice >= 0 && range >= slice;
    if (sliced) range = slice - 1;
    const auto t0 = sliced ? Clock::now() : Clock::time_point{};
    const regoff_t r = re_search(&Pattern_, text, size, from, range, regs);
    if (r < -1) {
      ReportError("Failed RegEx function re_search():\n%s", "Internal error");
      return kSearchFailed;
    }
    if (r >= 0 || !sliced) return r;
    from += range + 1;
    const auto took = Clock::now() - t0;
    if (!FixedSlice && took < kSliceTime / 8 && slice <= kMaxSlice / 4) slice *= 4;
    if (!FixedSlice && took > kSliceTime) slice = slice / 4 > 0 ? slice / 4 : 1;
    if (Pump && !Pump()) return kSearchStopped;
  }
}
