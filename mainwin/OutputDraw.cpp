#include "OutputDraw.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <utility>

#include "Dpi.h"
#include "ProcText.h"
#include "ScriptText.h"
#include "TextSeek.h"

namespace {

// The seeker's markers around every match (and the replace engine's around every replacement).
constexpr unsigned char kSpanBegin = static_cast<unsigned char>(MATCH_BEGIN);
constexpr unsigned char kSpanEnd = static_cast<unsigned char>(MATCH_END);

constexpr int kDefaultTabWidth = 45;

// A face name into the LOGFONTA's 32 bytes, cut between characters (a UTF-8 name may not fit).
void PutFaceName(LOGFONTA& log, const char* name) {
  if (!name) name = "";
  const size_t n = ProcFitBytes(name, std::strlen(name), LF_FACESIZE - 1);
  std::memcpy(log.lfFaceName, name, n);
  log.lfFaceName[n] = '\0';
}

void InitLog(LOGFONTA& log, const char* name, int height) {
  std::memset(&log, 0, sizeof log);
  log.lfHeight = height;
  log.lfWeight = FW_NORMAL;
  log.lfCharSet = DEFAULT_CHARSET;
  log.lfOutPrecision = OUT_DEFAULT_PRECIS;
  log.lfClipPrecision = CLIP_DEFAULT_PRECIS;
  log.lfQuality = DEFAULT_QUALITY;
  log.lfPitchAndFamily = DEFAULT_PITCH | FF_DONTCARE;
  PutFaceName(log, name);
}

int Ascent(HDC dc, HFONT font) {
  HGDIOBJ old = SelectObject(dc, font);
  TEXTMETRICA tm;
  int ascent = GetTextMetricsA(dc, &tm) ? tm.tmAscent : 0;
  SelectObject(dc, old);
  return ascent;
}

int Clamp(size_t n) { return n > static_cast<size_t>(INT_MAX) ? INT_MAX : static_cast<int>(n); }

// Draws text pieces one after another along a baseline, stopping at the right edge. A piece is
// process text (UTF-8 under the program's manifest) and is drawn through its UTF-16 form: the A
// calls of GDI read bytes in the code page of the font's character set, not the process's. Each
// character the font lacks comes from a font that has it (Uniscribe's font fallback).
// Pieces are cut at control bytes only, which never lie inside a character.
struct PieceWriter {
  HDC dc;
  int x;
  int baseline;
  int right;
  std::wstring wide;

  bool Full() const { return x >= right; }

  void Put(const char* text, size_t length) {
    if (length == 0 || Full()) return;
    wide = ProcToWide(text, length);
    // What lies beyond the right edge is not shaped: a character is at least one pixel wide.
    size_t n = std::min(wide.size(), static_cast<size_t>(right - x) + 1);
    if (n < wide.size() && IS_HIGH_SURROGATE(wide[n - 1])) ++n;
    x += vx::DrawScriptText(dc, x, baseline, wide.data(), Clamp(n));
  }
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// TListFont

// 12 pixels at 96 dpi, as many points at the screen's.
TListFont::TListFont() { InitLog(log_, "MS Sans Serif", -MulDiv(12, ScreenPixelsPerInch(), 96)); }

TListFont::TListFont(const char* name, int height, COLORREF colour) : colour_(colour) {
  InitLog(log_, name, height);
}

TListFont::TListFont(const TListFont& other) : log_(other.log_), colour_(other.colour_) {}

TListFont& TListFont::operator=(const TListFont& other) {
  if (this != &other) {
    Drop();
    log_ = other.log_;
    colour_ = other.colour_;
  }
  return *this;
}

TListFont::~TListFont() { Drop(); }

void TListFont::Swap(TListFont& other) noexcept {
  std::swap(log_, other.log_);
  std::swap(colour_, other.colour_);
  std::swap(handle_, other.handle_);
}

TListFont TListFont::FromHandle(HFONT font, COLORREF colour) {
  TListFont result;
  LOGFONTA log;
  if (!font) font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  if (font && GetObjectA(font, sizeof log, &log) == static_cast<int>(sizeof log)) result.log_ = log;
  result.colour_ = colour;
  return result;
}

void TListFont::Drop() {
  if (handle_) {
    DeleteObject(handle_);
    handle_ = nullptr;
  }
}

void TListFont::SetName(const char* name) {
  Drop();
  PutFaceName(log_, name);
}

void TListFont::SetHeight(int height) {
  Drop();
  log_.lfHeight = height;
}

int TListFont::Size() const { return -MulDiv(log_.lfHeight, 72, ScreenPixelsPerInch()); }

void TListFont::SetSize(int points) { SetHeight(-MulDiv(points, ScreenPixelsPerInch(), 72)); }

void TListFont::SetCharset(BYTE charset) {
  Drop();
  log_.lfCharSet = charset;
}

int TListFont::Pitch() const {
  switch (log_.lfPitchAndFamily & 0x03) {
    case FIXED_PITCH: return fpFixed;
    case VARIABLE_PITCH: return fpVariable;
    default: return fpDefault;
  }
}

void TListFont::SetPitch(int pitch) {
  Drop();
  BYTE bits = pitch == fpFixed ? FIXED_PITCH : pitch == fpVariable ? VARIABLE_PITCH : DEFAULT_PITCH;
  log_.lfPitchAndFamily = static_cast<BYTE>((log_.lfPitchAndFamily & ~0x03) | bits);
}

void TListFont::SetBold(bool bold) {
  Drop();
  log_.lfWeight = bold ? FW_BOLD : FW_NORMAL;
}

void TListFont::SetItalic(bool italic) {
  Drop();
  log_.lfItalic = italic ? TRUE : FALSE;
}

void TListFont::SetLog(const LOGFONTA& log) {
  Drop();
  log_ = log;
  log_.lfFaceName[LF_FACESIZE - 1] = '\0';
}

HFONT TListFont::Handle() const {
  // Away from 96 dpi a bitmap face is drawn in its outline twin, sharp at any size.
  if (!handle_) {
    const LOGFONTA made = ScreenPixelsPerInch() == 96 ? log_ : vx::OutlineTwin(log_);
    handle_ = CreateFontIndirectA(&made);
  }
  if (!handle_) return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  return handle_;
}

TListFont FontAtDpi(const TListFont& font, int fromDpi, int toDpi) {
  TListFont scaled(font);
  if (fromDpi > 0 && toDpi > 0 && fromDpi != toDpi) scaled.SetHeight(MulDiv(font.Height(), toDpi, fromDpi));
  return scaled;
}

int ScreenPixelsPerInch() {
  static int ppi = 0;
  if (!ppi) {
    HDC dc = GetDC(nullptr);
    ppi = dc ? GetDeviceCaps(dc, LOGPIXELSY) : 96;
    if (dc) ReleaseDC(nullptr, dc);
    if (ppi <= 0) ppi = 96;
  }
  return ppi;
}

// ---------------------------------------------------------------------------------------------
// TOutputListStyle

TOutputListStyle::TOutputListStyle() = default;

TOutputListStyle::~TOutputListStyle() {
  if (brush_) DeleteObject(brush_);
}

void TOutputListStyle::ResetToDefaults() {
  Colours = TListColours();
  BaseFont = TListFont();
  BaseFont.SetColour(Colours.NormalText);
}

HBRUSH TOutputListStyle::BackgroundBrush() {
  if (brush_ && brushColour_ != Colours.Background) {
    DeleteObject(brush_);
    brush_ = nullptr;
  }
  if (!brush_) {
    brush_ = CreateSolidBrush(Colours.Background);
    brushColour_ = Colours.Background;
  }
  return brush_;
}

int ListItemHeight(const TListFont& base) {
  const long long h = base.Height();
  // Tenths and hundredths in integers, so that x.5 always rounds up.
  if (h >= 0) return static_cast<int>((h * 105 + 50) / 100);
  const long long a = -h;
  return static_cast<int>(base.Bold() ? (a * 13 + 5) / 10 : (a * 12 + 5) / 10);
}

int ListTabWidth(const TListFont& font, int chars) {
  int width = kDefaultTabWidth;
  HDC dc = GetDC(nullptr);
  if (!dc) return width;
  HGDIOBJ old = SelectObject(dc, font.Handle());
  TEXTMETRICA tm;
  if (GetTextMetricsA(dc, &tm) && tm.tmAveCharWidth > 0) width = tm.tmAveCharWidth * chars;
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return width;
}

void ApplyListConfig(HWND list, TOutputListStyle& style) {
  const COLORREF highlightText = GetSysColor(COLOR_HIGHLIGHTTEXT);
  style.HighlightFont = style.BaseFont;
  style.SelectedFont = style.BaseFont;
  style.SelectedFont.SetColour(highlightText);
  style.SelectedHighlightFont = style.BaseFont;
  style.SelectedHighlightFont.SetBold(true);
  style.SelectedHighlightFont.SetColour(highlightText);
  style.ItemHeight = ListItemHeight(style.BaseFont);
  style.TabWidth = ListTabWidth(style.BaseFont);

  // The list keeps using its old font until it has the new one; only then is the old one freed.
  TListFont listFont(style.BaseFont);
  HFONT handle = listFont.Handle();
  if (list) SendMessageA(list, WM_SETFONT, reinterpret_cast<WPARAM>(handle), FALSE);
  style.listFont_.Swap(listFont);
  style.BackgroundBrush();
  if (list) {
    SendMessageA(list, LB_SETITEMHEIGHT, 0, MAKELPARAM(style.ItemHeight, 0));
    InvalidateRect(list, nullptr, TRUE);
  }
}

TLineDrawStyle MakeLineDrawStyle(const TOutputListStyle& style) {
  TLineDrawStyle s;
  s.Normal = &style.BaseFont;
  s.Highlight = &style.HighlightFont;
  s.Selected = &style.SelectedFont;
  s.SelectedHighlight = &style.SelectedHighlightFont;
  s.SearchColour = style.Colours.SearchText;
  s.ReplColour = style.Colours.ReplText;
  s.LocationColour = style.Colours.LocationLine;
  s.ErrorColour = style.Colours.ErrorLine;
  s.Background = style.Colours.Background;
  s.SelectedBack = GetSysColor(COLOR_HIGHLIGHT);
  s.SelectedText = GetSysColor(COLOR_HIGHLIGHTTEXT);
  s.TabWidth = style.TabWidth;
  return s;
}

// ---------------------------------------------------------------------------------------------
// Drawing

void DrawOutputLine(HDC dc, const RECT& rect, bool selected, const char* item, size_t length,
                    const TLineDrawStyle& s) {
  static const TListFont fallback;
  const TListFont* normal = s.Normal ? s.Normal : &fallback;
  const TListFont* span = s.Highlight ? s.Highlight : normal;
  if (selected) {
    normal = s.Selected ? s.Selected : normal;
    span = s.SelectedHighlight ? s.SelectedHighlight : span;
  }
  if (!item) length = 0;
  const unsigned char kind = length ? static_cast<unsigned char>(item[0]) : static_cast<unsigned char>(lkNotice);
  const char* text = length ? item + 1 : "";
  const size_t n = length ? length - 1 : 0;

  const int saved = SaveDC(dc);
  if (selected || s.Background != CLR_INVALID) {
    SetBkColor(dc, selected ? s.SelectedBack : s.Background);
    ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &rect, "", 0, nullptr);
  }
  SetBkMode(dc, TRANSPARENT);
  SetTextAlign(dc, TA_LEFT | TA_BASELINE | TA_NOUPDATECP);

  RECT clip;
  const int right = GetClipBox(dc, &clip) == ERROR ? rect.right : clip.right;

  if (kind >= lkNotice) {
    // Location, notice and error lines: one colour, the text as it stands.
    HFONT font = s.Normal ? s.Normal->Handle() : fallback.Handle();
    SetTextColor(dc, selected ? s.SelectedText : kind == lkError ? s.ErrorColour : s.LocationColour);
    SelectObject(dc, font);
    PieceWriter out{dc, static_cast<int>(rect.left), static_cast<int>(rect.top) + Ascent(dc, font), right, {}};
    out.Put(text, n);
    RestoreDC(dc, saved);
    return;
  }

  // Match and rewritten lines. All pieces share the baseline of the taller of the two fonts.
  const HFONT normalFont = normal->Handle();
  const HFONT spanFont = span->Handle();
  const COLORREF normalColour = normal->Colour();
  const COLORREF spanColour = selected ? span->Colour() : kind == lkMatch ? s.SearchColour : s.ReplColour;
  const int tab = s.TabWidth > 0 ? s.TabWidth : kDefaultTabWidth;
  PieceWriter out{dc, static_cast<int>(rect.left),
                  static_cast<int>(rect.top) + std::max(Ascent(dc, normalFont), Ascent(dc, spanFont)), right, {}};
  SelectObject(dc, normalFont);
  SetTextColor(dc, normalColour);

  bool inSpan = false;
  size_t start = 0;
  for (size_t i = 0; i < n && !out.Full(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c != 0x7F) continue;  // characters, including the code page's upper half
    out.Put(text + start, i - start);
    start = i + 1;
    if (c == kSpanBegin && !inSpan) {
      inSpan = true;
      SelectObject(dc, spanFont);
      SetTextColor(dc, spanColour);
    } else if (c == kSpanEnd && inSpan) {
      inSpan = false;
      SelectObject(dc, normalFont);
      SetTextColor(dc, normalColour);
    } else if (c == '\t') {
      // Next stop after x, counted from the line's left edge.
      const int offset = out.x - static_cast<int>(rect.left);
      out.x = static_cast<int>(rect.left) + tab * (offset / tab + 1);
    }
    // Any other control byte (a stray marker too) is left out.
  }
  if (start < n) out.Put(text + start, n - start);
  RestoreDC(dc, saved);
}

void DrawGrepLine(const DRAWITEMSTRUCT& item, TOutputListStyle& style) {
  HDC dc = item.hDC;
  const RECT& rect = item.rcItem;
  if (item.itemID != static_cast<UINT>(-1)) {
    LRESULT length = SendMessageA(item.hwndItem, LB_GETTEXTLEN, item.itemID, 0);
    if (length == LB_ERR || length < 0) length = 0;
    style.Work.assign(static_cast<size_t>(length) + 1, '\0');
    LRESULT got = length ? SendMessageA(item.hwndItem, LB_GETTEXT, item.itemID,
                                        reinterpret_cast<LPARAM>(&style.Work[0]))
                         : 0;
    if (got == LB_ERR || got < 0) got = 0;
    if (got > length) got = length;
    DrawOutputLine(dc, rect, (item.itemState & ODS_SELECTED) != 0, style.Work.data(),
                   static_cast<size_t>(got), MakeLineDrawStyle(style));
  }
  if (item.itemState & ODS_FOCUS) DrawFocusRect(dc, &rect);
}
