#include "SwapDisplay.h"

#include <cstdio>

#include "TextSeek.h"

namespace {

bool IsMarker(char c) { return c >= 1 && c <= 4; }

// Appends one byte of the line to the shown text; returns the blanks a tab added beyond one.
int Put(std::string& out, char c) {
  if (c == '\t') {
    int blanks = kSwapTabSize - static_cast<int>(out.size() % kSwapTabSize);
    out.append(blanks, ' ');
    return blanks - 1;
  }
  unsigned char u = static_cast<unsigned char>(c);
  out += u < 0x20 || u == 0x7F ? ' ' : c;
  return 0;
}

// Cuts a long display down to a window around its selection.
void CutAroundSpan(TSwapDisplay& d) {
  const std::string dots = "...";
  int total = static_cast<int>(d.Text.size());
  if (total <= kSwapShownMax) return;
  int from = d.SelStart > kSwapShownBefore ? d.SelStart - kSwapShownBefore : 0;
  int sel = d.SelLength < kSwapShownMax ? d.SelLength : kSwapShownMax;
  int to = d.SelStart + sel;
  int room = kSwapShownMax - (to - from);
  if (room > 0) to = to + room < total ? to + room : total;
  std::string cut = (from > 0 ? dots : "") + d.Text.substr(from, to - from) + (to < total ? dots : "");
  d.SelStart = d.SelStart - from + (from > 0 ? 3 : 0);
  d.SelLength = sel;
  d.Text.swap(cut);
}

}  // namespace

TSwapDisplay MakeSwapDisplay(const char* line, int length, const char* span) {
  TSwapDisplay d;
  int end = length;
  while (end > 0 && (line[end - 1] == '\n' || line[end - 1] == '\r')) --end;
  int at = span ? static_cast<int>(span - line) : end;
  if (at < 0 || at > end) at = end;
  d.Text.reserve(end + 16);
  int i = 0;
  for (; i < at; ++i)
    if (!IsMarker(line[i])) Put(d.Text, line[i]);
  d.SelStart = static_cast<int>(d.Text.size());
  if (i < end && line[i] == MATCH_BEGIN) {
    for (++i; i < end && line[i] != MATCH_END; ++i)
      if (!IsMarker(line[i])) Put(d.Text, line[i]);
    if (i < end) ++i;
  }
  d.SelLength = static_cast<int>(d.Text.size()) - d.SelStart;
  for (; i < end; ++i)
    if (!IsMarker(line[i])) Put(d.Text, line[i]);
  CutAroundSpan(d);
  return d;
}

std::string ListExcerpt(const char* text) {
  std::string line(text ? text : "");
  if (line.size() <= static_cast<size_t>(kListExcerptMax)) return line;
  size_t first = line.find(MATCH_BEGIN);
  if (first == std::string::npos) first = 0;
  size_t from = first > static_cast<size_t>(kExcerptContext) ? first - kExcerptContext : 0;
  std::string out = from > 0 ? "..." : "";
  size_t take = kListExcerptMax - out.size() - 4;  // room for a closing marker and "..."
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
