// Output-list drawing in a process whose code page is UTF-8, as the program's is: list texts are
// UTF-8 and are drawn as characters, whatever character set the list font names.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "WineFonts.h"
#include "OutputDraw.h"

namespace {

constexpr COLORREF kGrey = 0xC0C0C0, kBlack = 0x000000, kRed = 0x0000FF;

// A memory DC on a 32-bit top-down DIB section.
class Canvas {
 public:
  Canvas(int width, int height) : w_(width), h_(height) {
    dc_ = CreateCompatibleDC(nullptr);
    BITMAPINFO bi = {};
    bi.bmiHeader = {sizeof bi.bmiHeader, width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    bmp_ = CreateDIBSection(dc_, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    bits_ = static_cast<uint32_t*>(bits);
    old_ = SelectObject(dc_, bmp_);
  }
  ~Canvas() {
    SelectObject(dc_, old_);
    DeleteObject(bmp_);
    DeleteDC(dc_);
  }
  HDC dc() const { return dc_; }
  std::vector<COLORREF> Pixels() const {
    GdiFlush();
    std::vector<COLORREF> out;
    for (int i = 0; i < w_ * h_; ++i) out.push_back(RGB((bits_[i] >> 16) & 0xFF, (bits_[i] >> 8) & 0xFF, bits_[i] & 0xFF));
    return out;
  }
  // Columns holding at least one pixel of the colour.
  std::vector<int> Columns(COLORREF c) const {
    GdiFlush();
    std::vector<int> cols;
    for (int x = 0; x < w_; ++x)
      for (int y = 0; y < h_; ++y) {
        uint32_t p = bits_[y * w_ + x];
        if (RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF) == c) {
          cols.push_back(x);
          break;
        }
      }
    return cols;
  }

 private:
  int w_, h_;
  HDC dc_;
  HBITMAP bmp_;
  HGDIOBJ old_;
  uint32_t* bits_ = nullptr;
};

struct Case {
  const char* font;
  BYTE charset;
  const wchar_t* before;  // text before the span
  const wchar_t* span;
  const char* item;       // the same as a list item, UTF-8
};

// Pixel width of a UTF-16 text in a font.
int WideWidth(HFONT font, const std::wstring& text) {
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  SIZE size{};
  GetTextExtentPoint32W(dc, text.data(), static_cast<int>(text.size()), &size);
  SelectObject(dc, old);
  DeleteDC(dc);
  return size.cx;
}

}  // namespace

TEST(OutputDrawUtf8, SpansOfUtf8LinesLieUnderTheirCharacters) {
  ASSERT_EQ(static_cast<UINT>(CP_UTF8), GetACP());
  const Case cases[] = {
      {"Liberation Sans", ANSI_CHARSET, L"\x041f\x0440\x0438\x0432\x0435\x0442 ", L"\x043c\x0438\x0440",
       "\x02\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82 \x03\xd0\xbc\xd0\xb8\xd1\x80\x04"},  // Привет [мир]
      {"Liberation Sans", RUSSIAN_CHARSET, L"caf\x00e9 ", L"na\x00efve", "\x02" "caf\xc3\xa9 \x03na\xc3\xafve\x04"},
      {"Liberation Sans", DEFAULT_CHARSET, L"\x039a\x03b1\x03bb\x03b7 ", L"\x03bc\x03ad\x03c1\x03b1",
       "\x02\xce\x9a\xce\xb1\xce\xbb\xce\xb7 \x03\xce\xbc\xce\xad\xcf\x81\xce\xb1\x04"},  // Καλη [μέρα]
      {"Droid Sans Fallback", DEFAULT_CHARSET, L"\x4f60\x597d", L"\x4e16\x754c",
       "\x02\xe4\xbd\xa0\xe5\xa5\xbd\x03\xe4\xb8\x96\xe7\x95\x8c\x04"},  // 你好[世界]
  };
  for (const Case& k : cases) {
    TOutputListStyle style;
    LOGFONTA lf = TListFont(k.font, -16).Log();
    lf.lfQuality = NONANTIALIASED_QUALITY;
    lf.lfCharSet = k.charset;
    style.BaseFont.SetLog(lf);
    ApplyListConfig(nullptr, style);
    TLineDrawStyle line = MakeLineDrawStyle(style);
    const int a = WideWidth(style.BaseFont.Handle(), k.before);
    const int b = a + WideWidth(style.HighlightFont.Handle(), k.span);
    Canvas c(400, 24);
    const std::string item = k.item;
    RECT r{0, 0, 400, 24};
    DrawOutputLine(c.dc(), r, false, item.data(), item.size(), line);
    auto red = c.Columns(kRed), black = c.Columns(kBlack);
    ASSERT_FALSE(red.empty()) << k.item;
    ASSERT_FALSE(black.empty()) << k.item;
    // Text before the span in black, the span in red right behind it, nothing after: each
    // character drawn once, as one glyph.
    EXPECT_LT(black.back(), a + 1) << k.item;
    EXPECT_GE(red.front(), a - 2) << k.item;
    EXPECT_LT(red.front(), a + (b - a) / 3) << k.item;
    EXPECT_GT(red.back(), b - (b - a) / 3) << k.item;
    EXPECT_LT(red.back(), b + 1) << k.item;
    EXPECT_TRUE(c.Columns(kGrey).back() == 399) << k.item;
  }
}

// Greek, Cyrillic and CJK in the list's default font, which has none of them: each character
// comes from a font that has it (two letters never look the same, as missing-glyph boxes do),
// drawn in the exact colour of its kind.
TEST(OutputDrawUtf8, CharactersTheFontLacksComeFromAFontThatHasThem) {
  NameCjkFallbackFontForWine();
  const std::pair<const char*, const char*> pairs[] = {
      {"\xCE\xA3\xCE\xB1", "\xCE\xA9\xCE\xB2"},   // Σα, Ωβ
      {"\xD0\x96\xD0\xB8", "\xD0\xAF\xD0\xBA"},   // Жи, Як
      {"\xE5\xAD\x97", "\xE6\x96\x87"},             // 字, 文
  };
  TOutputListStyle style;  // "MS Sans Serif"; fonts without smoothing, so that every pixel shows its colour
  LOGFONTA lf = style.BaseFont.Log();
  lf.lfQuality = NONANTIALIASED_QUALITY;
  style.BaseFont.SetLog(lf);
  ApplyListConfig(nullptr, style);
  const TLineDrawStyle line = MakeLineDrawStyle(style);
  auto draw = [&](const std::string& text, bool span) {
    const std::string item = span ? "\x02\x03" + text + "\x04" : "\x02" + text;
    Canvas c(120, 20);
    RECT r{0, 0, 120, 20};
    DrawOutputLine(c.dc(), r, false, item.data(), item.size(), line);
    return c.Pixels();
  };
  for (const auto& p : pairs) {
    EXPECT_NE(draw(p.first, false), draw(p.second, false)) << p.first;
    for (bool span : {false, true}) {
      const COLORREF colour = span ? kRed : kBlack;
      size_t ink = 0, other = 0;
      for (COLORREF px : draw(p.first, span)) {
        if (px != kGrey) ++(px == colour ? ink : other);
      }
      EXPECT_GT(ink, 10u) << p.first;
      EXPECT_EQ(0u, other) << p.first << ": pixels in another colour";
    }
  }
}
