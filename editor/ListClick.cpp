// Output list clicks and double-clicks.
#include "ListClick.h"

#include <cstring>

#include "EditorOpen.h"
#include "MainForm.h"
#include "MsgBox.h"
#include "OutputDraw.h"
#include "ProcText.h"
#include "TextSeek.h"

namespace {

constexpr char kLineNoText[] = ", Line No";

void SetLineText(TListContext& c, const std::string& text) {
  c.ClipText = text;
  if (!c.LineText || c.LineTextSize <= 0) return;
  // Cut between characters: a UTF-8 name may not fit whole.
  size_t n = ProcFitBytes(text.data(), text.size(), static_cast<size_t>(c.LineTextSize - 1));
  std::memcpy(c.LineText, text.data(), n);
  c.LineText[n] = '\0';
}

void Beep() { VxMessageBeep(MB_OK); }

// The location item above item index, and its text; -1 when there is none.
int LocationAbove(const TListContext& c, int index, std::string& text) {
  for (int i = index - 1; i >= 0; --i)
    if (c.Item(i, text) && !text.empty() && text[0] == lkLocation) return i;
  return -1;
}

// Items of the same kind as item index listed before it under the same location (the other
// excerpts of its line), in list order.
std::vector<std::string> EarlierExcerpts(const TListContext& c, int index, char kind) {
  // Steps back from location to location while their whole text, line number included, is the
  // same. With equal locations at 0 and 2, index 3 yields item 1 if it has the kind; items between
  // the nearest location and index are not collected.
  std::vector<std::string> out;
  std::string location, other, item;
  int at = LocationAbove(c, index, location);
  for (int prev; at >= 0 && (prev = LocationAbove(c, at, other)) >= 0 && other == location; at = prev)
    for (int i = at - 1; i > prev; --i)
      if (c.Item(i, item) && !item.empty() && item[0] == kind) out.insert(out.begin(), item);
  return out;
}

}  // namespace

void FindMarkedText(TListContext& c, int index, const char* text) {
  // A length already set is kept; OnLineListClick clears it first so that the new line is
  // searched.
  if (*c.HighlightLen != 0) return;
  std::string own;
  char kind = text ? text[0] : 0;
  if (!text && c.Item(index, own)) kind = own.empty() ? 0 : own[0];
  char expected = lkSwap;
  if (kind == lkMatch) {
    if (c.OwnSeeker) {
      expected = lkMatch;
    } else {
      // In a replace run the marks are taken from the item after the match, which must be of kind
      // lkSwap.
      ++index;
      text = nullptr;
    }
  }
  if (!text) {
    // A copy of its own: the text being parsed for the clipboard stays as it is.
    if (!c.Item(index, own) || own.empty() || own[0] != expected) return Beep();
    text = own.c_str();
  }
  // Offsets count from behind the kind byte: kind, "ab", MATCH_BEGIN, "cd", MATCH_END has begin at
  // 3 and end at 6, giving column 2 and length 2. Without an end mark the length stays 0, which
  // counts as not found.
  const char* begin = std::strchr(text + (*text ? 1 : 0), MATCH_BEGIN);
  if (!begin) return Beep();
  *c.HighlightCol = static_cast<int>(begin - text - 1);
  c.HighlightItem = index;
  const char* end = std::strchr(begin + 1, MATCH_END);
  if (!end) return Beep();
  *c.HighlightLen = static_cast<int>(end - begin - 1);
}

void ParseListLine(TListContext& c, int index) {
  std::string item;
  if (!c.Item(index, item) || item.empty()) return;
  char kind = item[0];
  std::string text;
  if (kind == lkLocation) {
    text = item.substr(1);
    // The suffix is cut off the path and its digits become LineNo; with no digit after it the line
    // is 1. A location without the suffix leaves LineNo as it was.
    size_t at = text.find(kLineNoText);
    if (at != std::string::npos) {
      const char* p = text.c_str() + at;
      while (*p && (*p < '0' || *p > '9')) ++p;
      unsigned n = 0;
      if (!*p) n = 1;
      for (; *p >= '0' && *p <= '9'; ++p) n = n * 10 + static_cast<unsigned>(*p - '0');
      *c.LineNo = n;
      text.resize(at);
    }
  } else if (kind != lkNotice && kind != lkError) {
    if (!(c.Options & soNamesOnly)) FindMarkedText(c, index, item.c_str());
    for (char ch : item)
      if (ch < 1 || ch > 4) text.push_back(ch);
  }
  SetLineText(c, text);
  // Notices and errors arrive here with an empty text: LineText is cleared but the clipboard keeps
  // its content.
  if (!text.empty()) PutClipboardText(c.Owner, text);
}

void OnLineListClick(TListContext& c) {
  *c.HighlightLen = 0;
  *c.HighlightCol = 0;
  c.HighlightItem = -1;
  if (c.Selected >= 0) ParseListLine(c, c.Selected);
}

void OnLineListDblClick(TListContext& c, const TOpenRequest& open) {
  std::string item;
  if (c.Selected < 0 || !c.Item(c.Selected, item) || item.empty()) return;
  switch (item[0]) {
    // The location line is expected one item above a match and two above an lkSwap item; parsing
    // it sets ClipText to the path and LineNo.
    case lkMatch: ParseListLine(c, c.Selected - 1); break;
    case lkSwap: ParseListLine(c, c.Selected - 2); break;
    case lkLocation: ParseListLine(c, c.Selected); break;
    default: return;
  }
  std::string key = c.KeyText;
  std::string file = c.ClipText;  // the path parsed now, whole (LineText may hold it cut)
  if (*c.HighlightLen == 0 && !(c.Options & soNamesOnly)) FindMarkedText(c, c.Selected + 1, nullptr);
  int column = *c.HighlightCol, length = *c.HighlightLen;
  std::string listed;
  if (length > 0 && c.HighlightItem >= 0 && c.Item(c.HighlightItem, listed))
    HandOffColumn(file.c_str(), *c.LineNo, listed, column, length, EarlierExcerpts(c, c.HighlightItem, listed[0]));
  // Parsing the location put the path on the clipboard, so the key text has to follow it to be
  // what stays there.
  PutClipboardText(c.Owner, key);
  if (open) open(c.Owner, file.c_str(), key.c_str(), c.Options, static_cast<int>(*c.LineNo), column, length);
  *c.HighlightLen = 0;
  *c.HighlightCol = 0;
  c.HighlightItem = -1;
}
