// Reads the facts every match of a pattern must satisfy from the pattern's text.
#include "RegexPrefilter.h"

#include <cstring>

#include "ScanSse.h"

namespace {

constexpr size_t kUnsure = static_cast<size_t>(-1);

bool IsRepeatOp(char c) { return c == '*' || c == '+' || c == '?'; }

// An escaped byte without a meaning of its own stands for itself, but the library compares it
// untranslated with the translated text: under ignore case an escaped capital such as "\A"
// matches no byte at all, so the analysis may not rely on it as a byte.
bool IsAsciiUpper(char c) { return c >= 'A' && c <= 'Z'; }

// Index just past the bracket expression that starts at p[i] == '[', or kUnsure. Without
// character classes in this syntax "[:" is two plain members; collating elements and
// equivalence classes ("[." and "[=") are left alone.
size_t BracketEnd(const char* p, size_t n, size_t i) {
  size_t j = i + 1;
  if (j < n && p[j] == '^') ++j;
  if (j < n && p[j] == ']') ++j;  // a leading ] is a member
  for (; j < n; ++j) {
    if (p[j] == '[' && j + 1 < n && (p[j + 1] == '.' || p[j + 1] == '=')) return kUnsure;
    if (p[j] == ']') return j + 1;
  }
  return kUnsure;
}

// Index just past the group that opens with "\(" at p[i], or kUnsure.
size_t GroupEnd(const char* p, size_t n, size_t i) {
  int depth = 0;
  size_t j = i;
  while (j < n) {
    if (p[j] == '\\') {
      if (j + 1 >= n) return kUnsure;
      if (p[j + 1] == '(') ++depth;
      if (p[j + 1] == ')' && --depth == 0) return j + 2;
      j += 2;
    } else if (p[j] == '[') {
      j = BracketEnd(p, n, j);
      if (j == kUnsure) return kUnsure;
    } else {
      ++j;
    }
  }
  return kUnsure;
}

// One piece of the pattern's top level.
enum class Kind { Byte, Other, Assertion, End, Unsure };
struct Piece {
  Kind kind;
  char byte;
  size_t next;
};

Piece ReadPiece(const char* p, size_t n, size_t i) {
  const char c = p[i];
  if (c == '\\') {
    if (i + 1 >= n) return {Kind::Unsure, 0, n};
    const char d = p[i + 1];
    if (d == '(') {
      size_t e = GroupEnd(p, n, i);
      return {e == kUnsure ? Kind::Unsure : Kind::Other, 0, e};
    }
    if (d == ')' || d == '|') return {Kind::Unsure, 0, n};
    if ((d >= '1' && d <= '9') || std::strchr("wWsS", d)) return {Kind::Other, 0, i + 2};
    if (std::strchr("bB<>`'", d)) return {Kind::Assertion, 0, i + 2};
    if (IsAsciiUpper(d)) return {Kind::Other, 0, i + 2};
    return {Kind::Byte, d, i + 2};  // any other escaped byte stands for itself
  }
  if (c == '[') {
    size_t e = BracketEnd(p, n, i);
    return {e == kUnsure ? Kind::Unsure : Kind::Other, 0, e};
  }
  if (c == '.') return {Kind::Other, 0, i + 1};
  if (c == '$' && i + 1 == n) return {Kind::End, 0, n};
  // ^ and $ inside the pattern and an operator without an operand depend on their context.
  if (c == '^' || c == '$' || IsRepeatOp(c)) return {Kind::Unsure, 0, n};
  return {Kind::Byte, c, i + 1};
}

}  // namespace

TRegexFacts AnalyzeRegex(const char* p, size_t n) {
  TRegexFacts facts;
  size_t i = 0;
  if (n > 0 && p[0] == '^') {
    facts.AtLineStart = true;
    i = 1;
  }
  std::string run, best;
  bool literal = true;
  auto closeRun = [&] {
    if (run.size() > best.size()) best = run;
    run.clear();
  };
  while (i < n) {
    Piece piece = ReadPiece(p, n, i);
    if (piece.kind == Kind::Unsure) return TRegexFacts{};
    if (piece.kind == Kind::End) {
      facts.AtLineEnd = true;
      break;
    }
    i = piece.next;
    bool optional = false, repeated = false;
    for (; i < n && IsRepeatOp(p[i]); ++i) {
      if (piece.kind == Kind::Assertion) return TRegexFacts{};  // the operator would be a byte
      (p[i] == '+' ? repeated : optional) = true;
    }
    if (piece.kind == Kind::Assertion) {
      literal = false;  // zero width: the bytes on both sides still touch
    } else if (piece.kind == Kind::Other || optional) {
      literal = false;
      closeRun();
    } else {
      run += piece.byte;
      if (repeated) {  // the last repetition touches what follows
        literal = false;
        closeRun();
        run = piece.byte;
      }
    }
  }
  closeRun();
  facts.Required = best;
  facts.IsLiteral = literal && !best.empty();
  if (!facts.IsLiteral) facts.AtLineEnd = false;
  return facts;
}

// ---- the line filter ---------------------------------------------------------------------

namespace {

constexpr int kMaxFilterStates = 2048;
constexpr uint8_t kAccepting = 1, kDead = 2;

struct ByteSet {
  uint64_t bits[4] = {};
  void Add(unsigned c) { bits[c >> 6] |= uint64_t{1} << (c & 63); }
  bool Has(unsigned c) const { return (bits[c >> 6] >> (c & 63)) & 1; }
  void AddRange(unsigned lo, unsigned hi) {
    for (unsigned c = lo; c <= hi; ++c) Add(c);
  }
  void Fold() {
    for (unsigned c = 'a'; c <= 'z'; ++c)
      if (Has(c) || Has(c - 32)) {
        Add(c);
        Add(c - 32);
      }
  }
  void Invert() {
    for (auto& b : bits) b = ~b;
  }
};

bool HasLetter(const ByteSet& s) {
  for (unsigned c = 'A'; c <= 'Z'; ++c)
    if (s.Has(c) || s.Has(c + 32)) return true;
  return false;
}

// The set of a bracket expression at p[i] == '['; false when unsure. Ranges are taken between
// ASCII bytes only.
bool ParseBracket(const char* p, size_t n, size_t* i, bool fold, ByteSet* set) {
  size_t j = *i + 1;
  bool negate = j < n && p[j] == '^';
  if (negate) ++j;
  bool first = true;
  for (;;) {
    if (j >= n) return false;
    unsigned char c = static_cast<unsigned char>(p[j]);
    if (c == ']' && !first) break;
    first = false;
    if (c == '[' && j + 1 < n && (p[j + 1] == '.' || p[j + 1] == '=')) return false;
    if (j + 2 < n && p[j + 1] == '-' && p[j + 2] != ']') {
      unsigned char hi = static_cast<unsigned char>(p[j + 2]);
      if (c >= 0x80 || hi >= 0x80 || hi < c || hi == '[') return false;
      set->AddRange(c, hi);
      j += 3;
      if (j + 1 < n && p[j] == '-' && p[j + 1] != ']') return false;  // a range behind a range
    } else {
      set->Add(c);
      ++j;
    }
  }
  *i = j + 1;
  if (fold) {
    if (negate && HasLetter(*set)) return false;
    set->Fold();
  }
  if (negate) set->Invert();
  return true;
}

// One piece's set, or false when the piece is not a single byte's worth.
bool ParseSet(const char* p, size_t n, size_t* i, bool fold, ByteSet* set, bool* assertion) {
  *assertion = false;
  unsigned char c = static_cast<unsigned char>(p[*i]);
  if (c == '[') return ParseBracket(p, n, i, fold, set);
  if (c == '.') {
    set->Invert();
    ++*i;
    return true;
  }
  if (c == '^' || c == '$' || c == '*' || c == '+' || c == '?') return false;
  if (c == '\\') {
    if (*i + 1 >= n) return false;
    unsigned char d = static_cast<unsigned char>(p[*i + 1]);
    *i += 2;
    if (std::strchr("bB<>`'", d)) {
      *assertion = true;
      return true;
    }
    if (d == 'w') {
      set->AddRange('0', '9');
      set->AddRange('A', 'Z');
      set->AddRange('a', 'z');
      set->Add('_');
      set->AddRange(0x80, 0xFF);
      return true;
    }
    if (d == 'W' || d == 's' || d == 'S') {
      set->Invert();
      return true;
    }
    if (d == '(' || d == ')' || d == '|' || (d >= '1' && d <= '9')) return false;
    c = d;
  } else {
    ++*i;
  }
  set->Add(c);
  if (fold) set->Fold();
  return true;
}

}  // namespace

void TLineFilter::Clear() {
  Pieces_ = 0;
  Masks_.clear();
  Trans_.clear();
  Flags_.clear();
  Ids_.clear();
  FirstRanges_ = 0;
}

bool TLineFilter::Build(const char* p, size_t n, bool fold, bool anchor) {
  Clear();
  std::vector<ByteSet> sets;
  std::vector<char> ops;         // 0, '?', '*' or '+'
  std::vector<int> branchEnds;   // pieces before each \| at the top, then all of them
  size_t i = 0;
  if (n > 0 && p[0] == '^') i = 1;
  const bool caret = i == 1;
  while (i < n) {
    if (p[i] == '$' && i + 1 == n) break;  // the line's end: taken as always true
    if (p[i] == '\\' && i + 1 < n && p[i + 1] == '|') {
      branchEnds.push_back(static_cast<int>(sets.size()));
      i += 2;
      continue;
    }
    ByteSet set;
    bool assertion;
    if (!ParseSet(p, n, &i, fold, &set, &assertion)) return false;
    // A stack of operators: all + is +, all ? is ?, any other mix is *.
    char op = 0;
    for (; i < n && IsRepeatOp(p[i]); ++i) {
      if (assertion) return false;
      op = op == 0 || op == p[i] ? p[i] : '*';
    }
    if (assertion) continue;
    sets.push_back(set);
    ops.push_back(op);
    if (sets.size() > 63) return false;
  }
  const int m = static_cast<int>(sets.size());
  branchEnds.push_back(m);
  // A leading ^ anchors the first branch only; with others it is taken as always true.
  Anchored_ = anchor || (caret && branchEnds.size() == 1);
  if (!Link(ops, branchEnds)) return false;  // a branch matches empty text: every line would pass
  for (unsigned c = 0; c < 256; ++c) {
    ByteMask_[c] = 0;
    for (int k = 1; k <= m; ++k)
      if (sets[static_cast<size_t>(k - 1)].Has(c)) ByteMask_[c] |= uint64_t{1} << k;
  }
  Pieces_ = m;
  FindFirstRanges();
  StateFor(1);
  return true;
}

// Which pieces may follow which within each branch, and after which a match is complete.
// False when a branch can match empty text.
bool TLineFilter::Link(const std::vector<char>& ops, const std::vector<int>& branchEnds) {
  auto optional = [&](int k) { return ops[static_cast<size_t>(k - 1)] == '?' || ops[static_cast<size_t>(k - 1)] == '*'; };
  // After piece j of a branch ending with piece hi: the pieces up to the first required one.
  auto follow = [&](int j, int hi, bool* restOptional) {
    uint64_t next = 0;
    *restOptional = true;
    for (int k = j + 1; k <= hi; ++k) {
      next |= uint64_t{1} << k;
      if (!optional(k)) {
        *restOptional = false;
        break;
      }
    }
    return next;
  };
  Next_[0] = 0;
  Accepting_ = 0;
  int lo = 0;
  for (int hi : branchEnds) {
    bool empty;
    Next_[0] |= follow(lo, hi, &empty);
    if (empty) return false;
    for (int j = lo + 1; j <= hi; ++j) {
      bool done;
      Next_[j] = follow(j, hi, &done);
      if (ops[static_cast<size_t>(j - 1)] == '*' || ops[static_cast<size_t>(j - 1)] == '+') Next_[j] |= uint64_t{1} << j;
      if (done) Accepting_ |= uint64_t{1} << j;
    }
    lo = hi;
  }
  return true;
}

// The bytes that can begin a match as up to three ranges, for skipping the rest with vector
// compares; more ranges leave FirstRanges_ 0 (no skipping).
void TLineFilter::FindFirstRanges() {
  FirstRanges_ = 0;
  int ranges = 0;
  for (unsigned c = 0; c < 256; ++c) {
    if (!(ByteMask_[c] & Next_[0])) continue;
    if (ranges > 0 && FirstHi_[ranges - 1] + 1u == c) {
      FirstHi_[ranges - 1] = static_cast<unsigned char>(c);
      continue;
    }
    if (ranges == 3) return;
    FirstLo_[ranges] = FirstHi_[ranges] = static_cast<unsigned char>(c);
    ++ranges;
  }
  FirstRanges_ = ranges;
}

int TLineFilter::StateFor(uint64_t mask) {
  auto found = Ids_.find(mask);
  if (found != Ids_.end()) return found->second;
  if (static_cast<int>(Masks_.size()) >= kMaxFilterStates) {  // start over with a fresh table
    Masks_.clear();
    Trans_.clear();
    Flags_.clear();
    Ids_.clear();
    if (mask != 1) StateFor(1);
  }
  int id = static_cast<int>(Masks_.size());
  Masks_.push_back(mask);
  Flags_.push_back(static_cast<uint8_t>(((mask & Accepting_) ? kAccepting : 0) | (mask == 0 ? kDead : 0)));
  Trans_.insert(Trans_.end(), 256, -1);
  Ids_.emplace(mask, id);
  return id;
}

// The transition from a state on a byte, as Trans_ holds it: the next state times 256 plus its
// flags.
int32_t TLineFilter::Step(int state, unsigned char c) {
  const uint64_t from = Masks_[static_cast<size_t>(state)];
  uint64_t reach = 0;
  for (uint64_t bits = from; bits; bits &= bits - 1) reach |= Next_[__builtin_ctzll(bits)];
  // Unanchored, a match may begin anywhere; anchored, only at a line's start, and carriage
  // returns there may be no part of the line's text.
  const bool fresh = !Anchored_ || ((from & 1) && c == '\r');
  const uint64_t to = c == '\n' ? 1 : ((fresh ? 1 : 0) | (reach & ByteMask_[c]));
  const size_t before = Masks_.size();
  int next = StateFor(to);
  int32_t entry = next * 256 + Flags_[static_cast<size_t>(next)];
  if (Masks_.size() >= before) Trans_[static_cast<size_t>(state) * 256 + c] = entry;  // no fresh table
  return entry;
}

// The first byte in [p, end) that can begin a match, or end; p itself when the bytes that
// can begin one are not a few ranges.
const char* TLineFilter::SkipToFirst(const char* p, const char* end) const {
  if (FirstRanges_ == 0) return p;
  const int ranges = FirstRanges_;
  const __m128i lo0 = _mm_set1_epi8(static_cast<char>(FirstLo_[0]));
  const __m128i width0 = _mm_set1_epi8(static_cast<char>(FirstHi_[0] - FirstLo_[0]));
  if (ranges == 1) {  // the common case in a loop of its own
    for (; p < end; p += 16) {
      const __m128i d = _mm_sub_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), lo0);
      if (unsigned m = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(d, width0), d)))) {
        const char* hit = p + scan::Ctz(m);
        return hit < end ? hit : end;
      }
    }
    return end;
  }
  __m128i lo[3] = {lo0, lo0, lo0}, width[3] = {width0, width0, width0};
  for (int r = 1; r < ranges; ++r) {
    lo[r] = _mm_set1_epi8(static_cast<char>(FirstLo_[r]));
    width[r] = _mm_set1_epi8(static_cast<char>(FirstHi_[r] - FirstLo_[r]));
  }
  for (; p < end; p += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i in = _mm_setzero_si128();
    for (int r = 0; r < FirstRanges_; ++r) {
      const __m128i d = _mm_sub_epi8(x, lo[r]);  // in the range when d <= width, unsigned
      in = _mm_or_si128(in, _mm_cmpeq_epi8(_mm_min_epu8(d, width[r]), d));
    }
    if (unsigned m = static_cast<unsigned>(_mm_movemask_epi8(in))) {
      const char* hit = p + scan::Ctz(m);
      return hit < end ? hit : end;
    }
  }
  return end;
}

const char* TLineFilter::Find(const char* p, const char* end) {
  if (!Ready()) return p < end ? p : nullptr;
  const bool skip = FirstRanges_ > 0 && !Anchored_;
  const int32_t* trans = Trans_.data();
  int32_t at = 0;  // the current state times 256; the fresh start is always state 0
  while (p < end) {
    if (at == 0 && skip) {
      p = SkipToFirst(p, end);
      if (p == end) break;
    }
    int32_t entry = trans[at + static_cast<unsigned char>(*p)];
    if (static_cast<uint32_t>(entry) & 0x800000FFu) {  // unknown yet, accepting or dead
      if (entry < 0) {
        entry = Step(at >> 8, static_cast<unsigned char>(*p));
        trans = Trans_.data();
      }
      if (entry & kAccepting) return p;
      if (entry & kDead) {  // nothing can match before the next line
        p = scan::FindByte(p + 1, end, '\n');
        if (p == end) break;
        entry = 0;
      }
    }
    at = entry & ~0xFF;
    ++p;
  }
  return nullptr;
}

bool TLineFilter::MatchesAt(const char* p, const char* end) {
  if (!Ready()) return true;
  int32_t at = 0;
  for (; p < end; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    int32_t entry = Trans_[static_cast<size_t>(at) + c];
    if (entry < 0) entry = Step(at >> 8, c);
    if (entry & kAccepting) return true;
    if (entry & kDead) return false;
    at = entry & ~0xFF;
  }
  return false;
}
