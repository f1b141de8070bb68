// Column of a match listed in an excerpt of a long line, in the real line of the file.
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "ListClick.h"
#include "ProcText.h"
#include "TextEncoding.h"
#include "TextSeek.h"

namespace {

constexpr char kGap[] = "...";

// Appends the UTF-8 form of a UTF-16 file's bytes (the mark skipped) to text.
void AppendUtf16(TUtf16Decoder& d, const char* bytes, size_t n, bool final, std::string& text) {
  const size_t at = text.size();
  text.resize(at + TUtf16Decoder::OutSize(n));
  text.resize(at + d.Decode(reinterpret_cast<const unsigned char*>(bytes), n, &text[at], final));
}

// Reads line lineNo (1-based, without its line end) of file as the search reads it: a line
// feed ends a line, the carriage returns around it belong to the line end; a UTF-16 file's text
// as UTF-8. False when the file cannot be read or has fewer lines; *utf16 tells the encoding.
bool ReadFileLine(const char* file, unsigned lineNo, std::string& line, bool* utf16) {
  HANDLE h = CreateFileA(file, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                         FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  std::vector<char> block(1 << 16);
  std::string text;  // what is read and not yet split into lines
  TUtf16Decoder decoder;
  bool first = true, found = false;
  *utf16 = false;
  unsigned current = 1;
  DWORD got = 0;
  for (bool more = true; more && !found;) {
    more = ReadFile(h, block.data(), static_cast<DWORD>(block.size()), &got, nullptr) && got > 0;
    const char* p = block.data();
    size_t n = more ? got : 0;
    if (first && n >= 2 && (p[0] == '\xFF' || p[0] == '\xFE') && p[1] == (p[0] == '\xFF' ? '\xFE' : '\xFF')) {
      *utf16 = true;
      decoder.BigEndian = p[0] == '\xFE';
      p += 2, n -= 2;
    }
    first = false;
    if (*utf16)
      AppendUtf16(decoder, p, n, !more, text);
    else
      text.append(p, n);
    size_t start = 0, lf;
    while ((lf = text.find('\n', start)) != std::string::npos && current < lineNo) {
      start = lf + 1;
      ++current;
    }
    text.erase(0, start);
    if (current == lineNo && ((lf = text.find('\n')) != std::string::npos || !more)) {
      line = text.substr(0, lf);
      found = true;
    }
  }
  CloseHandle(h);
  while (!line.empty() && line.back() == '\r') line.pop_back();
  size_t lead = 0;
  while (lead < line.size() && line[lead] == '\r') ++lead;  // carriage returns after the line feed
  line.erase(0, lead);
  return found;
}

// The line in the process code page, as the list shows it: a line of a UTF-16 file or one that
// is valid UTF-8 is UTF-8 (a UTF-8 file, or ASCII alone), any other is in the legacy code page.
void InProcessText(std::string& line, bool utf16) {
  if (!utf16 && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
  const bool utf8 = utf16 || IsValidUtf8(line.data(), line.size());
  line = ConvertCodePage(line.data(), line.size(), utf8 ? kCpUtf8 : LegacyCodePage(), GetACP());
}

// A listed text (kind byte first) in the pieces of the real line it shows, markers left out;
// *mark: piece and offset of the first match's beginning.
std::vector<std::string> Pieces(const std::string& listed, size_t* markPiece, size_t* markAt) {
  std::vector<std::string> pieces(1);
  *markPiece = std::string::npos;
  for (size_t i = 1; i < listed.size(); ++i) {
    if (listed.compare(i, 3, kGap) == 0) {
      pieces.emplace_back();
      i += 2;
    } else if (listed[i] == MATCH_BEGIN && *markPiece == std::string::npos) {
      *markPiece = pieces.size() - 1;
      *markAt = pieces.back().size();
    } else if (listed[i] < 1 || listed[i] > 4) {
      pieces.back().push_back(listed[i]);
    }
  }
  return pieces;
}

// Finds the pieces of a listed text in order from *cursor on; the byte of its first match.
bool Locate(const std::string& real, const std::string& listed, size_t* cursor, size_t* match) {
  size_t markPiece = 0, markAt = 0;
  std::vector<std::string> pieces = Pieces(listed, &markPiece, &markAt);
  for (size_t i = 0; i < pieces.size(); ++i) {
    if (pieces[i].empty()) continue;
    size_t at = real.find(pieces[i], *cursor);
    if (at == std::string::npos) return false;
    if (i == markPiece) *match = at + markAt;
    *cursor = at + pieces[i].size();
  }
  return markPiece != std::string::npos;
}

}  // namespace

void HandOffColumn(const char* file, unsigned lineNo, const std::string& listed, int& column, int& length,
                   const std::vector<std::string>& earlier) {
  size_t begin = listed.find(MATCH_BEGIN, 1);
  if (begin == std::string::npos || length <= 0 || column < 0 || begin + 1 + length > listed.size()) return;
  const int shownColumn = ProcWideUnits(listed.data() + 1, static_cast<size_t>(column));
  length = ProcWideUnits(listed.data() + begin + 1, static_cast<size_t>(length));
  column = shownColumn;
  // A line listed whole is its own text: only an excerpt, where "..." stands for what was left
  // out, needs the real line.
  if (listed.find(kGap) == std::string::npos) return;
  std::string real;
  bool utf16 = false;
  if (!ReadFileLine(file, lineNo, real, &utf16)) return;
  InProcessText(real, utf16);
  // The excerpts of the line listed before this one come first in it.
  size_t cursor = 0, at = 0;
  for (const std::string& e : earlier)
    if (!Locate(real, e, &cursor, &at)) cursor = 0;
  if (!Locate(real, listed, &cursor, &at)) {
    cursor = 0;
    if (!Locate(real, listed, &cursor, &at)) return;
  }
  column = ProcWideUnits(real.data(), at);
}
