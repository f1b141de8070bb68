// Regular-expression adapter: compile, release, and the anchor test. The engine that uses it
// lives in RegexMatcher.cpp.
#include "RegExpr.h"
#include "RegexHeap.h"

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

static const char kCompileFailed[] =
    "RegEx function %s() could not compile the %s needed for the regular expression search "
    "mechanisms:\n%s";

namespace {

bool IsRepeatOp(char c) { return c == '*' || c == '+' || c == '?'; }
bool IsWordAssertion(char c) { return c == '<' || c == '>' || c == 'b' || c == 'B'; }

// Index just past a bracket expression that starts at pattern[i] == '[' (or length when it is
// not closed, which the compiler then reports).
size_t SkipBracket(const char* pattern, size_t length, size_t i) {
  ++i;
  if (i < length && pattern[i] == '^') ++i;
  if (i < length && pattern[i] == ']') ++i;  // a leading ] is a member
  while (i < length) {
    if (pattern[i] == '[' && i + 1 < length &&
        (pattern[i + 1] == ':' || pattern[i + 1] == '.' || pattern[i + 1] == '=')) {
      char kind = pattern[i + 1];
      size_t j = i + 2;
      while (j + 1 < length && !(pattern[j] == kind && pattern[j + 1] == ']')) ++j;
      if (j + 1 >= length) return length;
      i = j + 2;
    } else if (pattern[i] == ']') {
      return i + 1;
    } else {
      ++i;
    }
  }
  return length;
}

}  // namespace

std::string CollapseRepeatRuns(const char* pattern, size_t length) {
  // The compiler copies the operand of every + once more, so a stack such as "x*++++++..."
  // doubles its work with each operator and a short pattern can hang the program. A stack of
  // repetition operators on one operand means the same as a single one: all + is +, all ? is
  // ?, any other mix is *. The first operator of a run is kept as it stands (where * is a
  // literal, at the start or after \( or \|, it stays one); the rest become one operator.
  std::string out;
  out.reserve(length);
  size_t i = 0;
  while (i < length) {
    char c = pattern[i];
    if (c == '\\') {
      out.append(pattern + i, i + 1 < length ? 2 : 1);
      i += 2;
    } else if (c == '[') {
      size_t end = SkipBracket(pattern, length, i);
      out.append(pattern + i, end - i);
      i = end;
    } else if (IsRepeatOp(c)) {
      out += c;
      size_t j = ++i;
      bool allPlus = true, allQuery = true;
      while (j < length && IsRepeatOp(pattern[j])) {
        allPlus = allPlus && pattern[j] == '+';
        allQuery = allQuery && pattern[j] == '?';
        ++j;
      }
      if (j > i) out += allPlus ? '+' : allQuery ? '?' : '*';
      i = j;
    } else {
      out += c;
      ++i;
    }
  }
  return out;
}

const char* CompileRegExpr(re_pattern_buffer* buffer, const char* pattern, size_t length,
                           bool ignoreCase, char* error, size_t errorSize) {
  std::memset(buffer, 0, sizeof *buffer);
  buffer->fastmap = static_cast<char*>(VxRegexMalloc(256));  // the library frees it
  if (!buffer->fastmap) {
    std::snprintf(error, errorSize, kCompileFailed, "re_compile_pattern", "pattern buffer",
                  "Memory exhausted");
    return error;
  }
  if (ignoreCase) {
    auto* table = static_cast<unsigned char*>(VxRegexMalloc(256));
    if (!table) {
      ReleaseRegExpr(buffer, nullptr);
      std::snprintf(error, errorSize, kCompileFailed, "re_compile_pattern", "pattern buffer",
                    "Memory exhausted");
      return error;
    }
    for (int i = 0; i < 256; ++i) table[i] = static_cast<unsigned char>(i >= 'A' && i <= 'Z' ? i + 32 : i);
    buffer->translate = table;
  }
  buffer->regs_allocated = REGS_UNALLOCATED;
  std::string collapsed = CollapseRepeatRuns(pattern, length);
  if (const char* msg = re_compile_pattern(collapsed.data(), collapsed.size(), buffer)) {
    std::snprintf(error, errorSize, kCompileFailed, "re_compile_pattern", "pattern buffer", msg);
    ReleaseRegExpr(buffer, nullptr);
    return error;
  }
  if (re_compile_fastmap(buffer) != 0) {
    std::snprintf(error, errorSize, kCompileFailed, "re_compile_fastmap", "fastmap", "Internal error");
    ReleaseRegExpr(buffer, nullptr);
    return error;
  }
  return nullptr;
}

void ReleaseRegExpr(re_pattern_buffer* buffer, re_registers* regs) {
  if (buffer) {
    // regfree frees the compiled pattern, the fastmap and the translate table and nulls them.
    regfree(buffer);
    buffer->allocated = 0;
    buffer->used = 0;
    buffer->fastmap_accurate = 0;
    buffer->regs_allocated = REGS_UNALLOCATED;
  }
  if (regs) {
    VxRegexFree(regs->start);  // the library allocated them
    VxRegexFree(regs->end);
    regs->start = nullptr;
    regs->end = nullptr;
    regs->num_regs = 0;
  }
}

bool RegExprAnchored(const char* pattern, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    char c = pattern[i];
    if (c == '[') {
      // A bracket expression holds no anchor, and the bytes it names only add matches in a scan
      // over many lines (the [^\n] that stands for '.' among them).
      size_t j = i + 1;
      if (j < length && pattern[j] == '^') ++j;
      if (j < length && pattern[j] == ']') ++j;
      while (j < length && pattern[j] != ']') ++j;
      if (j >= length) return true;  // not closed: the library reports it
      i = j;
      continue;
    }
    if (c == '^' || c == '$' || c == '\n' || c == '\r' || c == '\0') return true;
    if (c == '\\' && i + 1 < length && (pattern[i + 1] == '`' || pattern[i + 1] == '\'')) return true;
    if (c == '\\') ++i;
  }
  return false;
}

std::string WithCarriageReturnsAtLineEnds(const std::string& pattern) {
  const size_t n = pattern.size();
  // An operator right behind a '^' would take the carriage returns put there instead of what it
  // took before (a literal '*' behind a leading '^').
  auto operatorAt = [&](size_t j) {
    if (j >= n) return false;
    if (pattern[j] == '*' || pattern[j] == '+' || pattern[j] == '?') return true;
    return pattern[j] == '\\' && j + 1 < n && (pattern[j + 1] == '{' || pattern[j + 1] == '+' || pattern[j + 1] == '?');
  };
  std::string out;
  out.reserve(n + 8);
  bool changed = false;
  for (size_t i = 0; i < n;) {
    const char c = pattern[i];
    if (c == '[') {
      const size_t j = SkipBracket(pattern.data(), n, i);
      out.append(pattern, i, j - i);
      i = j;
    } else if (c == '\\') {
      if (i + 1 < n && (pattern[i + 1] == '`' || pattern[i + 1] == '\'')) return {};
      out.append(pattern, i, i + 1 < n ? 2 : 1);
      i += 2;
    } else if (c == '\n' || c == '\r' || c == '\0') {
      return {};
    } else if (c == '^') {
      if (operatorAt(i + 1)) return {};
      out += "^\r*";
      changed = true;
      ++i;
    } else if (c == '$') {
      out += "\r*$";
      changed = true;
      ++i;
    } else {
      out += c;
      ++i;
    }
  }
  if (!changed) return {};
  return out;
}

bool RegExprRepeatsWordAssertion(const char* pattern, size_t length) {
  std::vector<bool> outer;  // per open group: whether what encloses it holds an assertion so far
  bool holds = false;       // the innermost open group (or the pattern) holds one so far
  bool last = false;        // the unit just read is an assertion or a group holding one
  for (size_t i = 0; i < length;) {
    const char c = pattern[i];
    if (c == '[') {
      i = SkipBracket(pattern, length, i);
      last = false;
    } else if (c == '\\' && i + 1 < length) {
      const char n = pattern[i + 1];
      i += 2;
      if (n == '(') {
        outer.push_back(holds);
        holds = last = false;
      } else if (n == ')' && !outer.empty()) {
        last = holds;
        holds = outer.back() || holds;
        outer.pop_back();
      } else {
        last = IsWordAssertion(n);
        holds = holds || last;
      }
    } else {
      if ((c == '*' || c == '+') && last) return true;
      if (!IsRepeatOp(c)) last = false;
      ++i;
    }
  }
  return false;
}

std::string WithoutWordAssertions(const std::string& pattern) {
  std::string out;
  out.reserve(pattern.size() + 8);
  for (size_t i = 0; i < pattern.size();) {
    if (pattern[i] == '[') {
      const size_t end = SkipBracket(pattern.data(), pattern.size(), i);
      out.append(pattern, i, end - i);
      i = end;
    } else if (pattern[i] == '\\' && i + 1 < pattern.size()) {
      if (IsWordAssertion(pattern[i + 1]))
        out += "\\(\\)";
      else
        out.append(pattern, i, 2);
      i += 2;
    } else {
      out += pattern[i++];
    }
  }
  return out;
}

std::string WithGroupsForBackReferences(const std::string& pattern) {
  constexpr size_t kMaxSize = 4096;
  // Each group's inside, [open, close) in the pattern, by its number.
  struct Span {
    size_t open = 0, close = 0;
    bool closed = false;
  };
  std::vector<Span> groups(1);
  std::vector<size_t> open;
  bool refs = false;
  for (size_t i = 0; i < pattern.size();) {
    if (pattern[i] == '[') {
      i = SkipBracket(pattern.data(), pattern.size(), i);
    } else if (pattern[i] == '\\' && i + 1 < pattern.size()) {
      const char c = pattern[i + 1];
      if (c == '(') {
        open.push_back(groups.size());
        groups.push_back({i + 2, 0, false});
      } else if (c == ')' && !open.empty()) {
        groups[open.back()].close = i;
        groups[open.back()].closed = true;
        open.pop_back();
      } else if (c >= '1' && c <= '9') {
        refs = true;
      }
      i += 2;
    } else {
      ++i;
    }
  }
  if (!refs) return pattern;
  // Copies [from, to) with its back-references replaced; false when one cannot be.
  std::function<bool(size_t, size_t, std::string&)> copy = [&](size_t from, size_t to, std::string& out) {
    for (size_t i = from; i < to;) {
      if (out.size() > kMaxSize) return false;
      if (pattern[i] == '[') {
        const size_t end = SkipBracket(pattern.data(), pattern.size(), i);
        out.append(pattern, i, end - i);
        i = end;
      } else if (pattern[i] == '\\' && i + 1 < to) {
        const char c = pattern[i + 1];
        if (c >= '1' && c <= '9') {
          const size_t n = static_cast<size_t>(c - '0');
          if (n >= groups.size() || !groups[n].closed || groups[n].close > i) return false;
          out += "\\(";
          if (!copy(groups[n].open, groups[n].close, out)) return false;
          out += "\\)";
        } else {
          out.append(pattern, i, 2);
        }
        i += 2;
      } else {
        out += pattern[i++];
      }
    }
    return true;
  };
  std::string out;
  return copy(0, pattern.size(), out) ? out : pattern;
}

namespace {

// Code point ranges [lo, hi] of a bracket expression's non-ASCII members.
using CpRanges = std::vector<std::pair<uint32_t, uint32_t>>;

// Decodes the UTF-8 character at p[i]; its length in *n, 0 when malformed.
uint32_t DecodeUtf8(const unsigned char* p, size_t length, size_t i, size_t* n) {
  const unsigned char c = p[i];
  size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
  *n = 0;
  if (!len || i + len > length) return 0;
  uint32_t cp = len == 1 ? c : c & (0xFF >> (len + 1));
  for (size_t k = 1; k < len; ++k) {
    if ((p[i + k] & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (p[i + k] & 0x3F);
  }
  static const uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  *n = len;
  return cp;
}

std::string EncodeUtf8(uint32_t cp) {
  std::string s;
  if (cp < 0x80) {
    s += static_cast<char>(cp);
  } else if (cp < 0x800) {
    s += static_cast<char>(0xC0 | (cp >> 6));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    s += static_cast<char>(0xE0 | (cp >> 12));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | (cp >> 18));
    s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return s;
}

// A bracket expression of the bytes lo to hi (two bytes: a range).
std::string ByteRange(unsigned char lo, unsigned char hi) {
  std::string s = "[";
  s += static_cast<char>(lo);
  if (hi != lo) {
    s += '-';
    s += static_cast<char>(hi);
  }
  return s + "]";
}

// Byte sequences matching the UTF-8 form of every code point in [lo, hi] (all of one length
// once split), appended to alts.
void Utf8Sequences(uint32_t lo, uint32_t hi, std::vector<std::string>& alts) {
  if (lo > hi) return;
  for (uint32_t edge : {0x7Fu, 0x7FFu, 0xFFFFu}) {
    if (lo <= edge && edge < hi) {
      Utf8Sequences(lo, edge, alts);
      Utf8Sequences(edge + 1, hi, alts);
      return;
    }
  }
  const std::string a = EncodeUtf8(lo), b = EncodeUtf8(hi);
  for (size_t i = 1; i < a.size(); ++i) {
    const uint32_t m = (1u << (6 * i)) - 1;  // the code point bits of the last i bytes
    if ((lo & ~m) == (hi & ~m)) continue;
    if (lo & m) {
      Utf8Sequences(lo, lo | m, alts);
      Utf8Sequences((lo | m) + 1, hi, alts);
      return;
    }
    if ((hi & m) != m) {
      Utf8Sequences(lo, (hi & ~m) - 1, alts);
      Utf8Sequences(hi & ~m, hi, alts);
      return;
    }
  }
  std::string seq;
  for (size_t i = 0; i < a.size(); ++i)
    seq += a[i] == b[i] ? std::string(1, a[i]) : ByteRange(static_cast<unsigned char>(a[i]), static_cast<unsigned char>(b[i]));
  alts.push_back(seq);
}

// A bracket expression of the ASCII bytes in set (never NUL or a line feed), or "" when empty;
// negated: of every byte that is neither in set nor above 0x7F (written as a negated list, so
// that case folding reads it as it reads the pattern's own).
std::string AsciiBracket(const std::vector<bool>& set, bool negated) {
  std::string members;
  bool close = false, dash = false, caret = false;
  for (int c = 1; c < 0x80; ++c) {
    if (!set[c] || c == '\n') continue;
    if (c == ']') close = true;
    else if (c == '-') dash = true;
    else if (c == '^') caret = true;
    else {
      int e = c;
      while (e + 1 < 0x80 && set[e + 1] && e + 1 != '\n' && e + 1 != ']' && e + 1 != '-' && e + 1 != '^') ++e;
      members += static_cast<char>(c);
      if (e > c + 1) members += '-';
      if (e > c) members += static_cast<char>(e);
      c = e;
    }
  }
  if (negated)
    return "[^" + std::string(close ? "]" : "") + members + (caret ? "^" : "") + "\x80-\xff" + (dash ? "-" : "") + "]";
  if (members.empty() && !close && !dash) return caret ? "\\^" : "";
  return "[" + std::string(close ? "]" : "") + members + (caret ? "^" : "") + (dash ? "-" : "") + "]";
}

struct Unit {
  std::string text;
  bool single;  // one piece: an operator behind it needs no group
};

// Reads the bracket expression at p[i] == '[' into its ASCII set and non-ASCII ranges; the
// index behind it, or 0 when it cannot be read as characters.
size_t ReadBracket(const unsigned char* p, size_t length, size_t i, bool* negated, std::vector<bool>& ascii,
                   CpRanges& wide) {
  ++i;
  *negated = i < length && p[i] == '^';
  if (*negated) ++i;
  for (bool first = true; i < length; first = false) {
    if (p[i] == ']' && !first) return i + 1;
    if (p[i] == '[' && i + 1 < length && (p[i + 1] == '.' || p[i + 1] == '=')) return 0;
    size_t n = 0;
    uint32_t lo = DecodeUtf8(p, length, i, &n), hi = lo;
    if (!n) return 0;
    i += n;
    if (i + 1 < length && p[i] == '-' && p[i + 1] != ']') {
      hi = DecodeUtf8(p, length, i + 1, &n);
      if (!n) return 0;
      i += 1 + n;
    }
    for (uint32_t c = lo; c <= hi && c < 0x80; ++c) ascii[c] = true;
    if (hi >= 0x80) wide.emplace_back(lo < 0x80 ? 0x80 : lo, hi);
  }
  return 0;  // not closed: the library reports it
}

// The characters of a bracket expression as byte sequences.
Unit BracketUnit(bool negated, std::vector<bool> ascii, CpRanges wide) {
  if (negated) {
    std::sort(wide.begin(), wide.end());
    CpRanges rest;
    uint32_t next = 0x80;
    for (const auto& r : wide) {
      if (r.first > next) rest.emplace_back(next, r.first - 1);
      if (r.second + 1 > next) next = r.second + 1;
    }
    if (next <= 0x10FFFF) rest.emplace_back(next, 0x10FFFF);
    wide.clear();
    for (const auto& r : rest) {  // no surrogates
      if (r.first < 0xD800 && r.second >= 0xD800) {
        wide.emplace_back(r.first, 0xD7FF);
        if (r.second > 0xDFFF) wide.emplace_back(0xE000, r.second);
      } else if (!(r.first >= 0xD800 && r.second <= 0xDFFF)) {
        wide.emplace_back(r.first < 0xD800 || r.first > 0xDFFF ? r.first : 0xE000, r.second);
      }
    }
  }
  std::vector<std::string> alts;
  const std::string a = AsciiBracket(ascii, negated);
  if (!a.empty()) alts.push_back(a);
  for (const auto& r : wide) Utf8Sequences(r.first, r.second, alts);
  if (alts.empty()) return {"[^\x01-\xff]", true};  // matches nothing in a line
  if (alts.size() == 1) return {alts[0], alts[0].size() == a.size()};
  std::string text = "\\(";
  for (size_t k = 0; k < alts.size(); ++k) text += (k ? "\\|" : "") + alts[k];
  return {text + "\\)", true};
}

}  // namespace

std::string BytePeriodPattern(const std::string& pattern) {
  std::string out;
  out.reserve(pattern.size());
  for (size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    if (c == '\\' && i + 1 < pattern.size()) {
      out.append(pattern, i, 2);
      ++i;
    } else if (c == '[') {
      // A bracket expression as the library reads it: '^' and a leading ']' belong to it, a
      // backslash inside is an ordinary byte; copied as it is.
      size_t j = i + 1;
      if (j < pattern.size() && pattern[j] == '^') ++j;
      if (j < pattern.size() && pattern[j] == ']') ++j;
      while (j < pattern.size() && pattern[j] != ']') ++j;
      if (j >= pattern.size()) return pattern;  // not closed: the library reports it
      out.append(pattern, i, j + 1 - i);
      i = j;
    } else if (c == '.') {
      out += kBytePeriod;
    } else {
      out += c;
    }
  }
  return out;
}

std::string Utf8CharPattern(const char* pattern, size_t length, std::vector<int>* groupNumbers) {
  if (groupNumbers) groupNumbers->clear();
  const auto* p = reinterpret_cast<const unsigned char*>(pattern);
  // Any character: a byte that begins one, and the bytes that continue it.
  static const std::string kAny = "[^\x80-\xbf][\x80-\xbf]*";
  std::string out;
  int groups = 0;                  // groups of the output so far
  std::vector<int> number(1, 0);   // the output's number of each group of the pattern
  bool changed = false;
  size_t i = 0;
  while (i < length) {
    Unit u{"", true};
    const unsigned char c = p[i];
    if (c == '\\' && i + 1 < length && p[i + 1] >= 0x80) {
      ++i;  // an escaped character is the character
      continue;
    }
    if (c == '\\' && i + 1 < length) {
      const unsigned char n = p[i + 1];
      i += 2;
      if (n >= '1' && n <= '9') {
        if (static_cast<size_t>(n - '0') >= number.size() || number[n - '0'] > 9) return std::string(pattern, length);
        out += '\\';
        out += static_cast<char>('0' + number[n - '0']);
        continue;
      }
      if (n == '(') number.push_back(++groups);
      if (n == 'W' || n == 'S') {
        u = {std::string(n == 'W' ? "[^0-9A-Za-z_\x80-\xbf]" : "[^ \t\n\v\f\r\x80-\xbf]") + "[\x80-\xbf]*", false};
      } else {
        out.append(pattern + i - 2, 2);
        continue;
      }
    } else if (c == '.' && i + 1 < length && (p[i + 1] == '*' || p[i + 1] == '+')) {
      // Any run of characters is any run of bytes here: what follows it begins a character
      // and a match is as long as it can be. A group would cost the library dearly.
      out += p[i + 1] == '*' ? ".*" : "[^\x80-\xbf].*";
      changed = changed || p[i + 1] == '+';
      i += 2;
      continue;
    } else if (c == '.') {
      u = {kAny, false};
      ++i;
    } else if (c == '[') {
      bool negated = false;
      std::vector<bool> ascii(0x80, false);
      CpRanges wide;
      const size_t end = ReadBracket(p, length, i, &negated, ascii, wide);
      if (!end) return std::string(pattern, length);
      if (!negated && wide.empty()) {
        out.append(pattern + i, end - i);
        i = end;
        continue;
      }
      u = BracketUnit(negated, ascii, wide);
      if (u.text.compare(0, 2, "\\(") == 0) ++groups;
      i = end;
    } else if (c >= 0x80) {
      size_t n = 0;
      DecodeUtf8(p, length, i, &n);
      if (!n) return std::string(pattern, length);
      u = {std::string(pattern + i, n), false};
      i += n;
      if (!(i < length && (p[i] == '*' || p[i] == '+' || p[i] == '?'))) {
        out += u.text;  // a character on its own is its bytes
        continue;
      }
    } else {
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    changed = true;
    if (!u.single && i < length && (p[i] == '*' || p[i] == '+' || p[i] == '?')) {
      u.text = "\\(" + u.text + "\\)";
      ++groups;
    }
    out += u.text;
  }
  if (!changed) return std::string(pattern, length);
  if (groupNumbers && groups + 1 != static_cast<int>(number.size())) *groupNumbers = number;
  return out;
}
