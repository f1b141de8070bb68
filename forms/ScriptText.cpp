/*
 * Draws and measures UTF-16 text so that characters missing from the selected font still appear.
 * Both text calls first look for a glyph for every character: if all are there, plain GDI does the
 * work, otherwise a Uniscribe analysis is built, used and freed within the call, with plain GDI
 * again when that fails. The two redraw calls fetch a control's text and font and paint over its
 * area only when a glyph is missing. Everything depends on the font selected in the DC at that
 * moment, so it must be selected before measuring or drawing.
 */
#include "ScriptText.h"
#include <commctrl.h>
#include <usp10.h>
#include <vector>

namespace vx {

std::wstring ToWide(const std::string& text) {
  if (text.empty()) return std::wstring();
  std::wstring w(text.size(), L'\0');
  // One unit per byte is always room enough: three UTF-8 bytes give one unit, four give two. The
  // resize below trims the rest, and a failed conversion yields an empty string.
  const int n = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), &w[0],
                                    static_cast<int>(w.size()));
  w.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return w;
}

namespace {

// Shaped text; null when Uniscribe refused it (the plain W calls are used then).
class TShaped {
 public:
  TShaped(HDC dc, const wchar_t* text, int length) {
    // Uniscribe takes no empty string, so ssa_ stays null for one. Ten characters get room for 10
    // * 3 / 2 + 16 = 31 glyphs; -1 marks the text as Unicode.
    if (length > 0)
      ScriptStringAnalyse(dc, text, length, length * 3 / 2 + 16, -1, SSA_GLYPHS | SSA_FALLBACK, 0, nullptr, nullptr,
                          nullptr, nullptr, nullptr, &ssa_);
  }
  ~TShaped() {
    if (ssa_) ScriptStringFree(&ssa_);
  }
  // A copy would free the same analysis twice.
  TShaped(const TShaped&) = delete;
  TShaped& operator=(const TShaped&) = delete;
  SCRIPT_STRING_ANALYSIS Get() const { return ssa_; }
  int Width() const {
    // The SIZE belongs to the analysis, so its value is read while the analysis is still alive.
    const SIZE* size = ssa_ ? ScriptString_pSize(ssa_) : nullptr;
    return size ? size->cx : 0;
  }

 private:
  SCRIPT_STRING_ANALYSIS ssa_ = nullptr;
};

// True when the DC's font has a glyph for every character: then the text is drawn as text and
// Uniscribe is not needed. A metafile keeps the text as text, for whoever plays it to render.
bool FontHasAll(HDC dc, const wchar_t* text, int length) {
  const DWORD type = GetObjectType(dc);
  if (type == OBJ_ENHMETADC || type == OBJ_METADC) return true;
  std::vector<WORD> glyphs(static_cast<size_t>(length));
  // A failed lookup counts as a lacking font, which sends the text to Uniscribe.
  if (GetGlyphIndicesW(dc, text, length, glyphs.data(), GGI_MARK_NONEXISTING_GLYPHS) == GDI_ERROR) return false;
  for (WORD g : glyphs)
    if (g == 0xFFFF) return false;
  return true;
}

int PlainWidth(HDC dc, const wchar_t* text, int length) {
  SIZE size{};
  return length > 0 && GetTextExtentPoint32W(dc, text, length, &size) ? size.cx : 0;
}

}  // namespace

int DrawScriptText(HDC dc, int x, int y, const wchar_t* text, int length, const RECT* clip) {
  if (length <= 0) return 0;
  if (FontHasAll(dc, text, length)) {
    ExtTextOutW(dc, x, y, clip ? ETO_CLIPPED : 0, clip, text, static_cast<UINT>(length), nullptr);
    return PlainWidth(dc, text, length);
  }
  TShaped shaped(dc, text, length);
  // When shaping or output fails the text is still drawn plainly, and the width returned is then
  // the plain one to match.
  if (!shaped.Get() || FAILED(ScriptStringOut(shaped.Get(), x, y, clip ? ETO_CLIPPED : 0, clip, 0, 0, FALSE))) {
    ExtTextOutW(dc, x, y, clip ? ETO_CLIPPED : 0, clip, text, static_cast<UINT>(length), nullptr);
    return PlainWidth(dc, text, length);
  }
  return shaped.Width();
}

int ScriptTextWidth(HDC dc, const wchar_t* text, int length) {
  // A length of zero or less must stop here, before FontHasAll sizes a vector with it; PlainWidth
  // answers 0.
  if (length <= 0 || FontHasAll(dc, text, length)) return PlainWidth(dc, text, length);
  TShaped shaped(dc, text, length);
  return shaped.Get() ? shaped.Width() : PlainWidth(dc, text, length);
}

namespace {

std::wstring WindowTextW(HWND w) {
  std::wstring text(static_cast<size_t>(GetWindowTextLengthW(w)) + 1, L'\0');
  text.resize(static_cast<size_t>(GetWindowTextW(w, &text[0], static_cast<int>(text.size()))));
  return text;
}

// text cut in its middle to fit width, the end (a path's file name) kept as long as it can be.
std::wstring PathEllipsis(HDC dc, const std::wstring& text, int width) {
  if (ScriptTextWidth(dc, text.data(), static_cast<int>(text.size())) <= width) return text;
  const size_t slash = text.find_last_of(L'\\');
  const std::wstring tail = slash == std::wstring::npos ? text : text.substr(slash);
  // For "C:\dir\file.txt" the tail is "\file.txt", and the tries run "C:\dir...\file.txt",
  // "C:\di...\file.txt" and so on, losing one character before the dots each time. Without a
  // backslash this loop is skipped.
  for (size_t head = slash == std::wstring::npos ? 0 : slash; head > 0; --head) {
    const std::wstring cut = text.substr(0, head) + L"..." + tail;
    if (ScriptTextWidth(dc, cut.data(), static_cast<int>(cut.size())) <= width) return cut;
  }
  // Not even one leading character fits, so the tail now loses characters from its front; its end
  // survives longest.
  for (size_t from = 0; from < tail.size(); ++from) {
    const std::wstring cut = L"..." + tail.substr(from);
    if (ScriptTextWidth(dc, cut.data(), static_cast<int>(cut.size())) <= width) return cut;
  }
  return L"...";
}

// Redraws text in rect over a fill with brush when the font lacks some of its characters.
void RedrawLacking(HWND w, HDC dc, const RECT& rect, HBRUSH brush, const std::wstring& text, int x, bool centreY,
                   bool pathEllipsis, COLORREF colour) {
  // A DC from GetDC starts with the system's default font, so the control's own must be selected
  // before FontHasAll can judge it.
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(w, WM_GETFONT, 0, 0)));
  if (!text.empty() && !FontHasAll(dc, text.data(), static_cast<int>(text.size()))) {
    const std::wstring shown = pathEllipsis ? PathEllipsis(dc, text, rect.right - x) : text;
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    // The fill wipes out the control's own attempt, which would otherwise show through the
    // transparent text drawn next.
    FillRect(dc, &rect, brush);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, colour);
    SetTextAlign(dc, TA_LEFT | TA_TOP);
    // In a rectangle 20 pixels high, a font 13 high starts (20 - 13) / 2 = 3 pixels below the top.
    const int y = centreY ? rect.top + (rect.bottom - rect.top - tm.tmHeight) / 2 : rect.top;
    DrawScriptText(dc, x, y, shown.data(), static_cast<int>(shown.size()), &rect);
  }
  SelectObject(dc, old);
}

}  // namespace

void RedrawStaticText(HWND control) {
  HDC dc = GetDC(control);
  RECT r;
  GetClientRect(control, &r);
  // Asking the parent as the control itself does gives the fill the same background the control
  // was painted with.
  HBRUSH brush = reinterpret_cast<HBRUSH>(
      SendMessageW(GetParent(control), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(control)));
  // The ellipsis styles share bits: SS_WORDELLIPSIS contains the bit of SS_PATHELLIPSIS, so the
  // whole masked field is compared.
  const bool path = (GetWindowLongW(control, GWL_STYLE) & SS_ELLIPSISMASK) == SS_PATHELLIPSIS;
  RedrawLacking(control, dc, r, brush ? brush : GetSysColorBrush(COLOR_BTNFACE), WindowTextW(control), r.left, false,
                path, GetSysColor(IsWindowEnabled(control) ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
  ReleaseDC(control, dc);
}

void RedrawStatusText(HWND bar) {
  const bool simple = SendMessageW(bar, SB_ISSIMPLE, 0, 0) != 0;
  const int parts = simple ? 1 : static_cast<int>(SendMessageW(bar, SB_GETPARTS, 0, 0));
  HDC dc = GetDC(bar);
  for (int i = 0; i < parts; ++i) {
    const WPARAM part = simple ? SB_SIMPLEID : static_cast<WPARAM>(i);
    // The low word holds the length and the high word the drawing style, hence LOWORD here and on
    // the next line; the extra character is for the terminator.
    std::wstring text(LOWORD(SendMessageW(bar, SB_GETTEXTLENGTHW, part, 0)) + 1, L'\0');
    text.resize(LOWORD(SendMessageW(bar, SB_GETTEXTW, part, reinterpret_cast<LPARAM>(&text[0]))));
    RECT r;
    if (simple) GetClientRect(bar, &r);
    else if (!SendMessageW(bar, SB_GETRECT, part, reinterpret_cast<LPARAM>(&r))) continue;
    // Shrinking keeps the fill off the part's border. A part starting at 100 is filled from 102
    // and its text starts at 104.
    InflateRect(&r, -2, -2);
    RedrawLacking(bar, dc, r, GetSysColorBrush(COLOR_BTNFACE), text, r.left + 2, true, false, GetSysColor(COLOR_BTNTEXT));
  }
  ReleaseDC(bar, dc);
}

}  // namespace vx
