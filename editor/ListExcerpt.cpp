// Column of a match listed in an excerpt of a long line, in the real line of the file.
#include <windows.h>

#include <cstring>
#include <string>

#include "ListClick.h"
#include "ProcText.h"
#include "TextEncoding.h"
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

// The line in the process code page, as the list shows it: a line that is valid UTF-8 is UTF-8
// (a UTF-8 file, or ASCII alone), any other is in the legacy code page. A line of a UTF-16 file
// cannot be read this way: false.
bool InProcessText(std::string& line) {
  if (line.size() >= 2 && ((line[0] == '\xFF' && line[1] == '\xFE') || (line[0] == '\xFE' && line[1] == '\xFF')))
    return false;
  if (line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
  const bool utf8 = line.empty() ||
                    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, line.data(), static_cast<int>(line.size()), nullptr, 0) > 0;
  line = ConvertCodePage(line.data(), line.size(), utf8 ? kCpUtf8 : LegacyCodePage(), GetACP());
  return true;
}

}  // namespace

void HandOffColumn(const char* file, unsigned lineNo, const std::string& listed, int& column, int& length) {
  size_t begin = listed.find(MATCH_BEGIN, 1);
  if (begin == std::string::npos || length <= 0 || column < 0 || begin + 1 + length > listed.size()) return;
  const int shownColumn = ProcWideUnits(listed.data() + 1, static_cast<size_t>(column));
  length = ProcWideUnits(listed.data() + begin + 1, static_cast<size_t>(length));
  column = shownColumn;
  // Only a line longer than a list line is listed in excerpts.
  std::string real;
  if (!ReadFileLine(file, lineNo, real) || real.size() <= static_cast<size_t>(kShownLineMax)) return;
  if (!InProcessText(real)) return;
  size_t from = 1;
  size_t gap = listed.rfind("...", begin);
  if (gap != std::string::npos && gap >= 1) from = gap + 3;
  std::string prefix = listed.substr(from, begin - from);
  size_t end = listed.find(MATCH_END, begin + 1);
  std::string piece = prefix + listed.substr(begin + 1, end == std::string::npos ? std::string::npos : end - begin - 1);
  size_t at = real.find(piece);
  if (at == std::string::npos) return;
  column = ProcWideUnits(real.data(), at + prefix.size());
}
