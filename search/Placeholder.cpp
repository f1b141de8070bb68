/*
 * Compiles a pattern and searches one text for its first match.
 */
#include <gnu_regex.h>
#include <cstring>
int vx_regex_probe(const char* pat, const char* text) {
  re_pattern_buffer buf{};
  if (re_compile_pattern(pat, std::strlen(pat), &buf)) return -2;
  // Yields the match's byte offset, -1 for none, -2 on a matcher error.
  int r = re_search(&buf, text, (int)std::strlen(text), 0, (int)std::strlen(text), nullptr);
  regfree(&buf);
  return r;
}
