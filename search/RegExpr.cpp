// Regular-expression adapter: compile, release, and the anchor test. The engine that uses it
// lives in RegexMatcher.cpp.
#include "RegExpr.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

static const char kCompileFailed[] =
    "RegEx function %s() could not compile the %s needed for the regular expression search "
    "mechanisms:\n%s";

namespace {

bool IsRepeatOp(char c) { return c == '*' || c == '+' || c == '?'; }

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
  buffer->fastmap = static_cast<char*>(std::malloc(256));
  if (!buffer->fastmap) {
    std::snprintf(error, errorSize, kCompileFailed, "re_compile_pattern", "pattern buffer",
                  "Memory exhausted");
    return error;
  }
  if (ignoreCase) {
    auto* table = static_cast<unsigned char*>(std::malloc(256));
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
    std::free(regs->start);
    std::free(regs->end);
    regs->start = nullptr;
    regs->end = nullptr;
    regs->num_regs = 0;
  }
}

bool RegExprAnchored(const char* pattern, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    char c = pattern[i];
    if (c == '^' || c == '$' || c == '\n' || c == '\r' || c == '\0') return true;
    if (c == '\\' && i + 1 < length && (pattern[i + 1] == '`' || pattern[i + 1] == '\'')) return true;
    if (c == '\\') ++i;
  }
  return false;
}
