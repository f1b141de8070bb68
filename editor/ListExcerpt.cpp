// Column of a match listed in an excerpt of a long line, in the real line of the file.
#include <windows.h>

#include <cstring>
#include <string>

#include "ListClick.h"
#include "TextSeek.h"

namespace {

// Reads line lineNo (1-based, without its line end) of file. False when the file cannot be
// read or has fewer lines.
bool ReadFileLine(const char* file, unsigned lineNo, std::string& line) {
  HANDLE h = CreateFileA(file, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                         FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  static char block[65536];
  unsigned current = 1;
  bool found = false, done = false;
  DWORD got = 0;
  while (!done && ReadFile(h, block, sizeof block, &got, nullptr) && got > 0) {
    const char* p = block;
    const char* end = block + got;
    while (p < end) {
      const char* nl = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
      const char* stop = nl ? nl : end;
      if (current == lineNo) {
        line.append(p, static_cast<size_t>(stop - p));
        found = true;
      }
      if (!nl) break;
      if (current == lineNo) {
        done = true;
        break;
      }
      ++current;
      p = nl + 1;
    }
  }
  CloseHandle(h);
  while (!line.empty() && line.back() == '\r') line.pop_back();
  return found;
}

}  // namespace

void MapExcerptColumn(const char* file, unsigned lineNo, const std::string& listed, int& column, int& length) {
  size_t begin = listed.find(MATCH_BEGIN, 1);
  if (begin == std::string::npos || length <= 0) return;
  // Only a line longer than a list line is listed in excerpts.
  std::string real;
  if (!ReadFileLine(file, lineNo, real) || real.size() <= static_cast<size_t>(kShownLineMax)) return;
  size_t from = 1;
  size_t gap = listed.rfind("...", begin);
  if (gap != std::string::npos && gap >= 1) from = gap + 3;
  std::string prefix = listed.substr(from, begin - from);
  std::string piece = prefix + listed.substr(begin + 1, static_cast<size_t>(length));
  size_t at = real.find(piece);
  if (at == std::string::npos) return;
  column = static_cast<int>(at + prefix.size());
}
