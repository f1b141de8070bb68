// Regular-expression adapter: compile, release, and the block-search suitability test.
// The seeker's line loop that uses it lives in TextSeek.cpp.
#include "RegExpr.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

static const char kCompileFailed[] =
    "RegEx function %s() could not compile the %s needed for the regular expression search "
    "mechanisms:\n%s";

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
  if (const char* msg = re_compile_pattern(pattern, length, buffer)) {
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

bool RegExprBlockSearchable(const char* pattern, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    char c = pattern[i];
    if (c == '^' || c == '$' || c == '\n' || c == '\r' || c == '\0') return false;
    if (c == '[' && i + 1 < length && pattern[i + 1] == '^') return false;
    if (c == '\\' && i + 1 < length) {
      char n = pattern[++i];
      // \W, \s and \S match a line feed; \` and \' anchor at the searched string's ends.
      if (n == 'W' || n == 's' || n == 'S' || n == '`' || n == '\'') return false;
    }
  }
  return true;
}
