#include "SwapDisplay.h"

#include <windows.h>

#include <cstdio>

#include "TextSeek.h"

namespace {

bool IsMarker(wchar_t c) { return c >= 1 && c <= 4; }

// Appends one character of the line to the shown text; tabs go to the next stop, counted in
// UTF-16 units as the box counts its positions.
void Put(std::wstring& out, wchar_t c) {
  if (c == L'\t') {
    out.append(kSwapTabSize - out.size() % kSwapTabSize, L' ');
    return;
  }
  out += c < 0x20 || c == 0x7F ? L' ' : c;
}

void PutAll(std::wstring& out, const std::wstring& text, size_t from, size_t to) {
  for (size_t i = from; i < to; ++i)
    if (!IsMarker(text[i])) Put(out, text[i]);
}

// A cut at i must not part the two halves of a character outside the basic plane.
size_t AtCharacter(const std::wstring& text, size_t i) {
  return i > 0 && i < text.size() && text[i] >= 0xDC00 && text[i] <= 0xDFFF ? i - 1 : i;
}

// Cuts a long display down to a window around its selection.
void CutAroundSpan(std::wstring& text, TSwapDisplay& d) {
  const std::wstring dots = L"...";
  const int total = static_cast<int>(text.size());
  if (total <= kSwapShownMax) return;
  int from = d.SelStart > kSwapShownBefore ? d.SelStart - kSwapShownBefore : 0;
  from = static_cast<int>(AtCharacter(text, static_cast<size_t>(from)));
  int sel = d.SelLength < kSwapShownMax ? d.SelLength : kSwapShownMax;
  int to = d.SelStart + sel;
  int room = kSwapShownMax - (to - from);
  if (room > 0) to = to + room < total ? to + room : total;
  to = static_cast<int>(AtCharacter(text, static_cast<size_t>(to)));
  if (d.SelStart + sel > to) sel = to - d.SelStart;
  std::wstring cut = (from > 0 ? dots : L"") + text.substr(from, to - from) + (to < total ? dots : L"");
  d.SelStart = d.SelStart - from + (from > 0 ? 3 : 0);
  d.SelLength = sel;
  text.swap(cut);
}

}  // namespace

TSwapDisplay MakeSwapDisplay(const char* line, int length, const char* span, TTextEncoding enc) {
  TSwapDisplay d;
  int end = length;
  while (end > 0 && (line[end - 1] == '\n' || line[end - 1] == '\r')) --end;
  int at = span ? static_cast<int>(span - line) : end;
  if (at < 0 || at > end) at = end;
  // Decoded in two parts at the span's marker, which never lies inside a character.
  const unsigned cp = enc == teLegacy ? LegacyCodePage() : kCpUtf8;
  std::wstring text = ToWide(line, static_cast<size_t>(at), cp);
  const size_t spanAt = text.size();
  text += ToWide(line + at, static_cast<size_t>(end - at), cp);
  std::wstring shown;
  shown.reserve(text.size() + 16);
  PutAll(shown, text, 0, spanAt);
  d.SelStart = static_cast<int>(shown.size());
  size_t i = spanAt;
  if (i < text.size() && text[i] == static_cast<wchar_t>(MATCH_BEGIN)) {
    size_t close = text.find(static_cast<wchar_t>(MATCH_END), i + 1);
    if (close == std::wstring::npos) close = text.size();
    PutAll(shown, text, i + 1, close);
    i = close < text.size() ? close + 1 : close;
  }
  d.SelLength = static_cast<int>(shown.size()) - d.SelStart;
  PutAll(shown, text, i, text.size());
  CutAroundSpan(shown, d);
  d.Text = FromWide(shown.data(), shown.size(), GetACP());
  return d;
}

std::string ListExcerpt(const char* text) {
  std::string line(text ? text : "");
  if (line.size() <= static_cast<size_t>(kListExcerptMax)) return line;
  size_t first = line.find(MATCH_BEGIN);
  if (first == std::string::npos) first = 0;
  size_t from = first > static_cast<size_t>(kExcerptContext) ? first - kExcerptContext : 0;
  // Cuts fall between characters of a UTF-8 line: never before a continuation byte. (In a legacy
  // line that moves a cut by a few bytes at most.)
  auto continues = [&](size_t i) { return i < line.size() && (static_cast<unsigned char>(line[i]) & 0xC0) == 0x80; };
  for (int n = 0; n < 3 && from > 0 && continues(from); ++n) ++from;
  std::string out = from > 0 ? "..." : "";
  size_t take = kListExcerptMax - out.size() - 4;  // room for a closing marker and "..."
  for (int n = 0; n < 3 && take > 0 && continues(from + take); ++n) --take;
  std::string body = line.substr(from, take);
  size_t open = body.rfind(MATCH_BEGIN), close = body.rfind(MATCH_END);
  if (open != std::string::npos && (close == std::string::npos || close < open)) body += MATCH_END;
  out += body;
  if (from + take < line.size()) out += "...";
  return out;
}

int FormatSwapSummary(char* buf, int cap, int matches, int filesMatched, int swaps, int filesSearched) {
  if (cap <= 0) return 0;
  int n = std::snprintf(buf, cap, "----%d match(es) found in %d file(s), and %d substitutions made. %d file(s) searched----",
                        matches, filesMatched, swaps, filesSearched);
  return n < 0 ? 0 : (n < cap ? n : cap - 1);
}

std::string ChangesLine(bool commit) {
  return std::string("***** CHANGES ") + (commit ? "COMMITTED" : "ROLLED BACK") + "! *****";
}

std::string BackupFailureLine(bool commit, int failures) {
  return std::to_string(failures) + " backup file(s) could not be " + (commit ? "deleted" : "restored");
}

uint32_t SwapBoxesToBits(const TSwapBoxes& b) {
  uint32_t bits = 0;
  if (b.confirm) bits |= soConfirmSwap;
  if (b.useEditor) bits |= soUseEditor;
  if (b.rollback) bits |= soKeepBackups;
  return bits;
}

TSwapBoxes SwapBoxesFromBits(uint32_t bits) {
  TSwapBoxes b;
  b.confirm = (bits & soConfirmSwap) != 0;
  b.useEditor = (bits & soUseEditor) != 0;
  b.rollback = (bits & soKeepBackups) != 0;
  return b;
}
