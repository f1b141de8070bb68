// Output-list drawing, checked pixel by pixel on a memory device context.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "OutputDraw.h"

namespace {

constexpr COLORREF kGrey = 0xC0C0C0, kBlack = 0x000000, kRed = 0x0000FF, kYellow = 0x00FFFF,
                   kBlue = 0xFF0000, kMaroon = 0x000080;

// A top-down 32-bit DIB section selected into a memory DC.
class Canvas {
 public:
  Canvas(int width, int height) : w_(width), h_(height) {
    dc_ = CreateCompatibleDC(nullptr);
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = width;
    bi.bmiHeader.biHeight = -height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    bmp_ = CreateDIBSection(dc_, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    bits_ = static_cast<uint32_t*>(bits);
    old_ = SelectObject(dc_, bmp_);
    for (int i = 0; i < w_ * h_; ++i) bits_[i] = 0x00FF00FF;  // magenta: "never painted"
  }
  ~Canvas() {
    SelectObject(dc_, old_);
    DeleteObject(bmp_);
    DeleteDC(dc_);
  }
  HDC dc() const { return dc_; }
  int width() const { return w_; }
  int height() const { return h_; }

  COLORREF At(int x, int y) const {
    GdiFlush();
    uint32_t p = bits_[y * w_ + x];
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
  }
  // Columns holding at least one pixel of the colour, within rows [top, bottom).
  std::vector<int> Columns(COLORREF c, int top = 0, int bottom = -1) const {
    if (bottom < 0) bottom = h_;
    std::vector<int> cols;
    for (int x = 0; x < w_; ++x)
      for (int y = top; y < bottom; ++y)
        if (At(x, y) == c) { cols.push_back(x); break; }
    return cols;
  }
  // Lowest row holding the colour within columns [left, right), or -1.
  int LowestRow(COLORREF c, int left, int right) const {
    for (int y = h_ - 1; y >= 0; --y)
      for (int x = left; x < right && x < w_; ++x)
        if (At(x, y) == c) return y;
    return -1;
  }
  bool Same(const Canvas& o) const {
    GdiFlush();
    for (int i = 0; i < w_ * h_; ++i)
      if ((bits_[i] & 0xFFFFFF) != (o.bits_[i] & 0xFFFFFF)) return false;
    return true;
  }

 private:
  int w_, h_;
  HDC dc_;
  HBITMAP bmp_;
  HGDIOBJ old_;
  uint32_t* bits_ = nullptr;
};

// A style with the defaults and fonts drawn without smoothing, so that every glyph pixel has
// exactly the colour it was drawn in.
struct Fixture {
  TOutputListStyle style;
  TLineDrawStyle line;
  Fixture() {
    LOGFONTA lf = style.BaseFont.Log();
    lf.lfQuality = NONANTIALIASED_QUALITY;
    style.BaseFont.SetLog(lf);
    ApplyListConfig(nullptr, style);
    line = MakeLineDrawStyle(style);
    line.SelectedBack = 0x800000;  // navy: fixed, not whatever the system has
    line.SelectedText = 0xFFFFFF;
  }
  int Width(const std::string& s, bool bold = false) {
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bold ? style.SelectedHighlightFont.Handle() : style.BaseFont.Handle());
    SIZE size = {};
    GetTextExtentPoint32A(dc, s.data(), static_cast<int>(s.size()), &size);
    SelectObject(dc, old);
    DeleteDC(dc);
    return size.cx;
  }
  void Draw(Canvas& c, const std::string& item, bool selected = false, int left = 0) {
    RECT r = {left, 0, c.width(), c.height()};
    DrawOutputLine(c.dc(), r, selected, item.data(), item.size(), line);
  }
};

bool AllWithin(const std::vector<int>& cols, int from, int to) {
  for (int x : cols)
    if (x < from || x >= to) return false;
  return true;
}

const std::string kFooLine = std::string("\x02int \x03" "foo\x04 = \x03" "foo\x04;");

TEST(OutputDraw, MatchLineDrawsSpansInSearchColourOnOneBaseline) {
  Fixture f;
  Canvas c(300, 16);
  f.Draw(c, kFooLine);
  const int a = f.Width("int "), b = a + f.Width("foo"), d = b + f.Width(" = "), e = d + f.Width("foo"),
            end = e + f.Width(";");
  auto red = c.Columns(kRed), black = c.Columns(kBlack);
  ASSERT_FALSE(red.empty());
  ASSERT_FALSE(black.empty());
  // Red only where the two foo are, and in both of them.
  for (int x : red) EXPECT_TRUE((x >= a && x < b) || (x >= d && x < e)) << "red at " << x;
  EXPECT_LT(red.front(), b);
  EXPECT_GE(red.back(), d);
  // Black only in "int ", " = " and ";".
  for (int x : black) EXPECT_TRUE(x < a || (x >= b && x < d) || (x >= e && x < end)) << "black at " << x;
  EXPECT_GE(black.back(), e);
  EXPECT_EQ(c.LowestRow(kRed, a, b), c.LowestRow(kBlack, 0, a));
  // The whole rectangle is filled with the background.
  EXPECT_EQ(c.At(c.width() - 1, c.height() - 1), kGrey);
  EXPECT_EQ(c.At(0, 0), kGrey);
}

TEST(OutputDraw, SelectedMatchLineIsHighlightTextOnHighlightWithBoldSpans) {
  Fixture f;
  Canvas c(300, 16);
  f.Draw(c, kFooLine, true);
  for (int y = 0; y < c.height(); ++y)
    for (int x = 0; x < c.width(); ++x) {
      COLORREF p = c.At(x, y);
      ASSERT_TRUE(p == f.line.SelectedBack || p == f.style.SelectedFont.Colour()) << x << "," << y;
    }
  // The selected fonts take the system's highlight-text colour.
  EXPECT_EQ(f.style.SelectedFont.Colour(), GetSysColor(COLOR_HIGHLIGHTTEXT));
  EXPECT_EQ(f.style.SelectedHighlightFont.Colour(), GetSysColor(COLOR_HIGHLIGHTTEXT));
  // Matches in bold: the line ends where normal and bold widths add up to.
  const int end = f.Width("int ") + 2 * f.Width("foo", true) + f.Width(" = ") + f.Width(";");
  auto ink = c.Columns(f.style.SelectedFont.Colour());
  ASSERT_FALSE(ink.empty());
  EXPECT_LE(ink.back(), end);
  EXPECT_GT(ink.back(), end - f.Width(";") - 1);
  EXPECT_GT(f.Width("foo", true), f.Width("foo"));
}

// Which colour each kind's text comes out in, and the background behind it.
TEST(OutputDraw, EachKindHasItsColour) {
  struct Case {
    unsigned char kind;
    bool selected;
    COLORREF ink;   // colour of the (marked) text
    COLORREF back;
  };
  const Case cases[] = {
      {lkMatch, false, kRed, kGrey},        {lkSwap, false, kYellow, kGrey},
      {0x01, false, kYellow, kGrey},        {lkNotice, false, kBlue, kGrey},
      {lkError, false, kMaroon, kGrey},     {lkLocation, false, kBlue, kGrey},
      {0x07, false, kBlue, kGrey},          {lkError, true, 0xFFFFFF, 0x800000},
      {lkLocation, true, 0xFFFFFF, 0x800000},
  };
  for (const Case& k : cases) {
    Fixture f;
    f.style.SelectedFont.SetColour(0xFFFFFF);
    f.style.SelectedHighlightFont.SetColour(0xFFFFFF);
    Canvas c(120, 16);
    std::string item(1, static_cast<char>(k.kind));
    item += k.kind >= lkNotice ? "C:\\a.c, Line No 4" : "\x03XYZ\x04";
    f.Draw(c, item, k.selected);
    SCOPED_TRACE(testing::Message() << "kind " << int(k.kind) << (k.selected ? " selected" : ""));
    EXPECT_FALSE(c.Columns(k.ink).empty());
    EXPECT_EQ(c.At(c.width() - 1, 0), k.back);
    // Nothing in any other colour.
    for (int y = 0; y < c.height(); ++y)
      for (int x = 0; x < c.width(); ++x) {
        COLORREF p = c.At(x, y);
        ASSERT_TRUE(p == k.ink || p == k.back) << x << "," << y << " " << std::hex << p;
      }
  }
}

TEST(OutputDraw, PlainLinesAreDrawnAsTheyStand) {
  // A location line keeps its markers' positions untouched: no span handling, no tab stops.
  Fixture f;
  Canvas plain(200, 16);
  f.Draw(plain, std::string("\x06") + "ab\x03" "cd");
  EXPECT_TRUE(plain.Columns(kRed).empty());
  EXPECT_FALSE(plain.Columns(kBlue).empty());
}

// Where the text after tabs starts. The marked X shows the position.
TEST(OutputDraw, TabsAdvanceToPixelStops) {
  struct Case {
    const char* text;
    int left;      // rectangle's left edge
    int stop;      // expected start of X, counted from the left edge
  };
  Fixture f;
  f.line.TabWidth = 40;
  const int longer = f.Width("abcdefghijklm");  // more than one stop
  ASSERT_GT(longer, 40);
  const Case cases[] = {
      {"\t\x03X\x04", 0, 40},
      {"\t\t\x03X\x04", 0, 80},
      {"ab\t\x03X\x04", 0, 40},
      {"abcdefghijklm\t\x03X\x04", 0, (longer / 40 + 1) * 40},
      {"\t\x03X\x04", 13, 40},
      {"ab\t\t\x03X\x04", 7, 80},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    Canvas c(300, 16);
    f.Draw(c, std::string("\x02") + k.text, false, k.left);
    auto red = c.Columns(kRed);
    ASSERT_FALSE(red.empty());
    EXPECT_GE(red.front(), k.left + k.stop);
    EXPECT_LE(red.front(), k.left + k.stop + 2);
    // Nothing drawn for the tab itself.
    EXPECT_TRUE(AllWithin(c.Columns(kBlack), k.left, k.left + k.stop));
  }
}

// Inputs drawn exactly like a simpler equivalent.
TEST(OutputDraw, ControlBytesAreLeftOutAndMarkersPair) {
  struct Case {
    std::string item, same;
  };
  const Case cases[] = {
      {"\x02" "a\x0c" "b", "\x02" "ab"},                  // form feed
      {"\x02" "a\x01\x7f\x1b" "b", "\x02" "ab"},          // other control bytes
      {"\x02\x04" "ab", "\x02" "ab"},                     // a stray end marker
      {"\x02" "x\x03" "abc", "\x02" "x\x03" "abc\x04"},   // a span cut before its end marker
      {"\x02\x03" "a\x0c" "b\x04", "\x02\x03" "ab\x04"},  // control byte inside a span
      {"\x03" "a\x03" "b\x04", "\x03" "a\x03" "b\x04\x04"},
      {"", "\x04"},                                      // no kind byte: just the background
  };
  Fixture f;
  for (const Case& k : cases) {
    Canvas a(200, 16), b(200, 16);
    f.Draw(a, k.item);
    f.Draw(b, k.same);
    EXPECT_TRUE(a.Same(b)) << testing::PrintToString(k.item);
  }
}

TEST(OutputDraw, UpperHalfCharactersAreDrawn) {
  Fixture f;
  Canvas c(200, 16);
  f.Draw(c, "\x02" "caf\xe9");
  auto black = c.Columns(kBlack);
  ASSERT_FALSE(black.empty());
  EXPECT_GE(black.back(), f.Width("caf"));
}

TEST(OutputDraw, VeryLongLineIsCutAtTheEdgeWithVisibleMatches) {
  Fixture f;
  std::string item = "\x02";
  for (int i = 0; i < 3000; ++i) {
    item += (i % 97 == 5) ? "\x03" "hit\x04" : "word ";
    if (i % 50 == 0) item += '\t';
  }
  item += "\x03tail";  // unterminated span at the very end
  Canvas c(400, 16);
  f.Draw(c, item);
  auto red = c.Columns(kRed);
  ASSERT_FALSE(red.empty());
  EXPECT_LT(red.front(), 400);
  EXPECT_EQ(c.At(399, 0), kGrey);
  // Clipped to a narrower region, nothing outside it changes.
  Canvas d(400, 16);
  HRGN clip = CreateRectRgn(0, 0, 100, 16);
  SelectClipRgn(d.dc(), clip);
  DeleteObject(clip);
  f.Draw(d, item);
  EXPECT_EQ(d.At(150, 5), 0xFF00FF);
  EXPECT_NE(d.At(50, 5), 0xFF00FF);
}

TEST(OutputDraw, PrintingStyleLeavesTheBackground) {
  Fixture f;
  f.line.Background = CLR_INVALID;
  Canvas c(200, 16);
  f.Draw(c, kFooLine);
  EXPECT_EQ(c.At(199, 15), 0xFF00FF);
  EXPECT_FALSE(c.Columns(kRed).empty());
}

// ---------------------------------------------------------------------------------------------
// Configuration

TEST(ListConfig, Defaults) {
  TOutputListStyle style;
  EXPECT_EQ(style.Colours.Background, kGrey);
  EXPECT_EQ(style.Colours.NormalText, kBlack);
  EXPECT_EQ(style.Colours.SearchText, kRed);
  EXPECT_EQ(style.Colours.ReplText, kYellow);
  EXPECT_EQ(style.Colours.LocationLine, kBlue);
  EXPECT_EQ(style.Colours.ErrorLine, kMaroon);
  EXPECT_STREQ(style.BaseFont.Name(), "MS Sans Serif");
  EXPECT_EQ(style.BaseFont.Height(), -12);
  EXPECT_FALSE(style.BaseFont.Bold());
  EXPECT_FALSE(style.BaseFont.Italic());
  EXPECT_EQ(style.BaseFont.Colour(), kBlack);

  // Changed, then reset: all back.
  style.Colours.SearchText = 0x123456;
  style.BaseFont.SetName("Courier New");
  style.BaseFont.SetBold(true);
  style.ResetToDefaults();
  EXPECT_EQ(style.Colours.SearchText, kRed);
  EXPECT_STREQ(style.BaseFont.Name(), "MS Sans Serif");
  EXPECT_FALSE(style.BaseFont.Bold());
}

TEST(ListConfig, ItemHeightFromFontHeight) {
  struct Case {
    int height;
    bool bold;
    int expected;
  };
  const Case cases[] = {
      {-12, false, 14},  // 14.4
      {-12, true, 16},   // 15.6
      {-15, true, 20},   // 19.5 rounds up
      {-15, false, 18},  // 18.0
      {-5, false, 6},    // 6.0
      {-25, false, 30},
      {10, false, 11},   // 10.5 rounds up
      {20, true, 21},    // a cell height is bold-blind
      {0, false, 0},
  };
  for (const Case& k : cases) {
    TListFont font("Arial", k.height);
    font.SetBold(k.bold);
    EXPECT_EQ(ListItemHeight(font), k.expected) << k.height << (k.bold ? " bold" : "");
  }
}

TEST(ListConfig, DerivedFontsAreCopiesOfTheBase) {
  TOutputListStyle style;
  style.BaseFont = TListFont("Courier New", -16, 0x112233);
  style.BaseFont.SetItalic(true);
  style.BaseFont.SetCharset(ANSI_CHARSET);
  style.BaseFont.SetPitch(fpFixed);
  ApplyListConfig(nullptr, style);
  const COLORREF hiText = GetSysColor(COLOR_HIGHLIGHTTEXT);
  struct Case {
    const TListFont& font;
    bool bold;
    COLORREF colour;
  } cases[] = {{style.HighlightFont, false, 0x112233},
               {style.SelectedFont, false, hiText},
               {style.SelectedHighlightFont, true, hiText}};
  for (const Case& k : cases) {
    EXPECT_STREQ(k.font.Name(), "Courier New");
    EXPECT_EQ(k.font.Height(), -16);
    EXPECT_TRUE(k.font.Italic());
    EXPECT_EQ(k.font.Charset(), ANSI_CHARSET);
    EXPECT_EQ(k.font.Pitch(), fpFixed);
    EXPECT_EQ(k.font.Bold(), k.bold);
    EXPECT_EQ(k.font.Colour(), k.colour);
  }
  EXPECT_EQ(style.ItemHeight, 19);  // 16 x 1.2 = 19.2
  // A bold base font makes a taller line.
  style.BaseFont.SetBold(true);
  ApplyListConfig(nullptr, style);
  EXPECT_EQ(style.ItemHeight, 21);  // 20.8
  EXPECT_TRUE(style.HighlightFont.Bold());
}

TEST(ListConfig, FontSizeAndPitch) {
  TListFont font;
  const int ppi = ScreenPixelsPerInch();
  font.SetSize(12);
  EXPECT_EQ(font.Height(), -MulDiv(12, ppi, 72));
  EXPECT_EQ(font.Size(), 12);
  for (int p : {fpDefault, fpVariable, fpFixed}) {
    font.SetPitch(p);
    EXPECT_EQ(font.Pitch(), p);
  }
  // Copies own their own GDI font: the original's survives the copy's end.
  HFONT h = font.Handle();
  {
    TListFont copy(font);
    EXPECT_NE(copy.Handle(), h);
  }
  LOGFONTA lf;
  EXPECT_EQ(GetObjectA(h, sizeof lf, &lf), static_cast<int>(sizeof lf));
  // A description read back from a GDI font.
  TListFont back = TListFont::FromHandle(h, 0x0A0B0C);
  EXPECT_STREQ(back.Name(), font.Name());
  EXPECT_EQ(back.Height(), font.Height());
  EXPECT_EQ(back.Colour(), 0x0A0B0Cu);
}

// ---------------------------------------------------------------------------------------------
// The list box

class OutputList : public testing::Test {
 protected:
  void SetUp() override {
    list_ = CreateWindowExA(0, "LISTBOX", "", WS_POPUP | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOINTEGRALHEIGHT,
                            0, 0, 300, 200, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(list_, nullptr);
  }
  void TearDown() override { DestroyWindow(list_); }
  HWND list_ = nullptr;
};

TEST_F(OutputList, ApplyGivesTheListItsFontHeightAndTabs) {
  TOutputListStyle style;
  style.BaseFont = TListFont("Courier New", -20);
  ApplyListConfig(list_, style);
  EXPECT_EQ(SendMessageA(list_, LB_GETITEMHEIGHT, 0, 0), 24);
  EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageA(list_, WM_GETFONT, 0, 0)), style.ListFontHandle());
  EXPECT_EQ(style.ItemHeight, 24);
  EXPECT_GT(style.TabWidth, 0);
  EXPECT_EQ(style.TabWidth % 6, 0);
  EXPECT_EQ(style.TabWidth, ListTabWidth(style.BaseFont));
  LOGBRUSH lb;
  ASSERT_TRUE(GetObjectA(style.BackgroundBrush(), sizeof lb, &lb));
  EXPECT_EQ(lb.lbColor, kGrey);
  // A new background colour gives a new brush.
  style.Colours.Background = 0x336699;
  ApplyListConfig(list_, style);
  ASSERT_TRUE(GetObjectA(style.BackgroundBrush(), sizeof lb, &lb));
  EXPECT_EQ(lb.lbColor, 0x336699u);
}

TEST_F(OutputList, DrawItemReadsTheItemFromTheList) {
  Fixture f;
  std::string longLine = "\x02\x03" "hit\x04";
  longLine.append(20000, 'w');
  SendMessageA(list_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kFooLine.c_str()));
  SendMessageA(list_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(longLine.c_str()));
  for (int index : {0, 1}) {
    Canvas c(300, 16), expected(300, 16);
    DRAWITEMSTRUCT di = {};
    di.CtlType = ODT_LISTBOX;
    di.itemID = index;
    di.itemAction = ODA_DRAWENTIRE;
    di.hwndItem = list_;
    di.hDC = c.dc();
    di.rcItem = {0, 0, 300, 16};
    DrawGrepLine(di, f.style);
    const std::string& item = index ? longLine : kFooLine;
    RECT r = {0, 0, 300, 16};
    TLineDrawStyle s = MakeLineDrawStyle(f.style);
    DrawOutputLine(expected.dc(), r, false, item.data(), item.size(), s);
    EXPECT_TRUE(c.Same(expected)) << index;
    EXPECT_FALSE(c.Columns(kRed).empty());
  }
  // The focus rectangle goes round a focused item.
  Canvas c(300, 16);
  DRAWITEMSTRUCT di = {};
  di.CtlType = ODT_LISTBOX;
  di.itemID = 0;
  di.itemAction = ODA_FOCUS;
  di.itemState = ODS_FOCUS;
  di.hwndItem = list_;
  di.hDC = c.dc();
  di.rcItem = {0, 0, 300, 16};
  DrawGrepLine(di, f.style);
  int dots = 0;
  for (int x = 0; x < c.width(); ++x) dots += c.At(x, 0) != kGrey;
  EXPECT_GT(dots, 50);
  EXPECT_EQ(c.At(c.width() - 5, 8), kGrey);
}

}  // namespace
