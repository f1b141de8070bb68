// Page layout of a printout, recorded page by page into enhanced metafiles and read back from
// their text records.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "FormsTestUtil.h"
#include "PrintOut.h"

using namespace std::string_literals;

namespace {

struct TextRecord {
  int x, y;
  std::string text;
  COLORREF colour;
};
COLORREF currentColour = 0;

// Each page becomes a metafile; its text records are kept.
class MetafileSink : public TPageSink {
 public:
  ~MetafileSink() override {
    if (dc_) DeleteEnhMetaFile(CloseEnhMetaFile(dc_));
  }
  HDC BeginPage(int number) override {
    numbers.push_back(number);
    dc_ = CreateEnhMetaFileA(nullptr, nullptr, nullptr, nullptr);
    return dc_;
  }
  void EndPage() override {
    HENHMETAFILE emf = CloseEnhMetaFile(dc_);
    dc_ = nullptr;
    pages.emplace_back();
    EnumEnhMetaFile(nullptr, emf, &Collect, &pages.back(), nullptr);
    DeleteEnhMetaFile(emf);
  }
  std::vector<int> numbers;
  std::vector<std::vector<TextRecord>> pages;

 private:
  static int CALLBACK Collect(HDC, HANDLETABLE*, const ENHMETARECORD* rec, int, LPARAM out) {
    auto* list = reinterpret_cast<std::vector<TextRecord>*>(out);
    if (rec->iType == EMR_SETTEXTCOLOR) currentColour = reinterpret_cast<const EMRSETTEXTCOLOR*>(rec)->crColor;
    if (rec->iType == EMR_EXTTEXTOUTW) {
      auto* r = reinterpret_cast<const EMREXTTEXTOUTW*>(rec);
      auto* w = reinterpret_cast<const wchar_t*>(reinterpret_cast<const BYTE*>(rec) + r->emrtext.offString);
      std::string s(r->emrtext.nChars * 3, '\0');  // as UTF-8, the process code page
      s.resize(static_cast<size_t>(WideCharToMultiByte(CP_UTF8, 0, w, static_cast<int>(r->emrtext.nChars), &s[0],
                                                       static_cast<int>(s.size()), nullptr, nullptr)));
      list->push_back({r->emrtext.ptlReference.x, r->emrtext.ptlReference.y, s, currentColour});
    } else if (rec->iType == EMR_EXTTEXTOUTA) {
      auto* r = reinterpret_cast<const EMREXTTEXTOUTA*>(rec);
      const char* a = reinterpret_cast<const char*>(rec) + r->emrtext.offString;
      list->push_back({r->emrtext.ptlReference.x, r->emrtext.ptlReference.y, std::string(a, r->emrtext.nChars), currentColour});
    }
    return 1;
  }
  HDC dc_ = nullptr;
};

std::string Item(char kind, const std::string& text) { return std::string(1, kind) + text; }

class PrintLayout : public testing::Test {
 protected:
  void SetUp() override {
    formstest::InitOnce();
    src.SearchHeader = "Vextrace - search for \"foo\" (15/12/2026 10:00:00)";
    src.OptionsHeader = "(Options: CaseSensitive Y, WholeWord N, FilenameOnly N, Wildcards N)";
    src.Base = TListFont("Arial", -MulDiv(12, ScreenPixelsPerInch(), 72));
    src.Highlight = src.Base;
    src.ScreenTabWidth = 45;
    src.ScreenDpiX = 96;
    page.Width = 4800;
    page.Height = 6600;
    page.DpiX = page.DpiY = 600;
  }
  // The list's lines: a location line and a match line, alternately, numbered.
  void MakeLines(int n) {
    for (int i = 0; i < n; ++i)
      src.Lines.push_back(i % 2 ? Item(2, "line " + std::to_string(i) + " \x03" "foo\x04") : Item(6, "loc " + std::to_string(i)));
  }
  // The row (top / d) of the record that begins with text, -1 when absent.
  int RowOf(const std::vector<TextRecord>& recs, const std::string& text, int d) const {
    for (const TextRecord& r : recs)
      if (r.text == text) return r.y / d;
    return -1;
  }
  TPrintSource src;
  TPageGeometry page;
};

TEST_F(PrintLayout, LineHeightLinesPerPageAndPaperTabWidth) {
  EXPECT_EQ(140, PrintLineHeight(src.Base, page));  // 12 pt at 600 dpi x 1.4
  EXPECT_EQ(6600 / 140 - 4, PrintLinesPerPage(src.Base, page));
  // A tab is as wide on paper as on the screen: 45 pixels at 96 dpi are 281 at 600.
  EXPECT_EQ(281, PrintTabWidth(src, page));
}

TEST_F(PrintLayout, TenLinesFitOnePageUnderTheHeading) {
  MakeLines(10);
  MetafileSink sink;
  ASSERT_EQ(1, PrintPages(sink, src, page));
  ASSERT_EQ(1u, sink.pages.size());
  const auto& recs = sink.pages[0];
  const int d = PrintLineHeight(src.Base, page);
  // Headings at d and 2.5 d, centred.
  for (const TextRecord& r : recs) {
    if (r.text == src.SearchHeader) {
      EXPECT_EQ(d, r.y);
    } else if (r.text == src.OptionsHeader) {
      EXPECT_EQ(d + d + d / 2, r.y);
    }
  }
  EXPECT_EQ(4, RowOf(recs, "loc 0", d));
  EXPECT_EQ(13, RowOf(recs, "line 9 ", d));
  EXPECT_EQ((page.Height - 2 * d) / d, RowOf(recs, "Page 1", d));
}

TEST_F(PrintLayout, LongListBreaksIntoPagesWithAFooterEach) {
  const int L = PrintLinesPerPage(src.Base, page);
  const int n = (L - 3) + (L - 1) + 5;  // a full first page, a full second one, and five more
  MakeLines(n);
  MetafileSink sink;
  ASSERT_EQ(3, PrintPages(sink, src, page));
  const int d = PrintLineHeight(src.Base, page);
  auto name = [](int i) { return i % 2 ? "line " + std::to_string(i) + " " : "loc " + std::to_string(i); };
  const auto& p1 = sink.pages[0];
  const auto& p2 = sink.pages[1];
  const auto& p3 = sink.pages[2];
  EXPECT_EQ(4, RowOf(p1, name(0), d));
  EXPECT_EQ(L, RowOf(p1, name(L - 4), d));    // the last item of page 1 sits at L
  EXPECT_EQ(2, RowOf(p2, name(L - 3), d));    // later pages start at 2 d
  EXPECT_EQ(L, RowOf(p2, name(2 * L - 5), d));
  EXPECT_EQ(2, RowOf(p3, name(2 * L - 4), d));
  EXPECT_EQ(6, RowOf(p3, name(n - 1), d));
  int page = 1;
  for (const auto& recs : sink.pages) {
    EXPECT_EQ((6600 - 2 * d) / d, RowOf(recs, "Page " + std::to_string(page), d)) << page;
    EXPECT_EQ(page == 1, RowOf(recs, src.SearchHeader, d) == 1) << "the heading is on page 1 only";
    ++page;
  }
}

TEST_F(PrintLayout, TabsOnPaperKeepTheirScreenWidth) {
  src.Lines = {Item(2, "\tX\t\t\x03" "Y\x04")};
  MetafileSink sink;
  PrintPages(sink, src, page);
  int x = -1, y = -1;
  for (const TextRecord& r : sink.pages[0]) {
    if (r.text == "X") x = r.x;
    if (r.text == "Y") y = r.x;
  }
  EXPECT_EQ(281, x);
  EXPECT_EQ(3 * 281, y);
}

TEST_F(PrintLayout, MatchFarOutOnALongLineStaysOnThePaper) {
  std::string before(3000, 'a');
  src.Lines = {Item(2, before + "\x03" "needle\x04 tail"), Item(2, "short \x03" "foo\x04")};
  MetafileSink sink;
  PrintPages(sink, src, page);
  bool seen = false;
  for (const TextRecord& r : sink.pages[0])
    if (r.text == "needle") {
      seen = true;
      EXPECT_LT(r.x, page.Width);
      EXPECT_GT(r.x, 0);
    }
  EXPECT_TRUE(seen);
  // A short line is printed as it stands.
  bool shortSeen = false;
  for (const TextRecord& r : sink.pages[0]) shortSeen |= r.text == "short ";
  EXPECT_TRUE(shortSeen);
}

TEST_F(PrintLayout, WhiteTextPrintsBlack) {
  src.Base.SetColour(0xFFFFFF);
  src.Lines = {Item(2, "white \x03" "x\x04")};
  MetafileSink sink;
  PrintPages(sink, src, page);
  bool seen = false;
  for (const TextRecord& r : sink.pages[0])
    if (r.text == "white ") {
      seen = true;
      EXPECT_EQ(0u, r.colour);
    } else if (r.text == "x") {
      EXPECT_EQ(0x0000FFu, r.colour);  // a match in the fixed red of paper
    }
  EXPECT_TRUE(seen);
  EXPECT_EQ(0xFFFFFFu, src.Base.Colour());  // the caller's font is untouched
}

}  // namespace

// Lines in any script print as their characters; a long line cut before its match keeps whole
// characters.
TEST_F(PrintLayout, LinesInAnyScriptPrintAsTheirCharacters) {
  ASSERT_EQ(static_cast<UINT>(CP_UTF8), GetACP());
  src.Base = TListFont("Liberation Sans", -16);
  src.Highlight = src.Base;
  src.SearchHeader = "Vextrace - search for \"\xd0\xbc\xd0\xb8\xd1\x80\" (15/12/2026 10:00:00)";  // мир
  const std::string cyr = "\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82 ";                     // Привет
  const std::string greek = "\xce\x9a\xce\xb1\xce\xbb\xce\xb7\xce\xbc\xce\xad\xcf\x81\xce\xb1";  // Καλημέρα
  const std::string han = "\xe4\xbd\xa0\xe5\xa5\xbd";                                                  // 你好
  std::string longCyr;
  for (int i = 0; i < 1500; ++i) longCyr += "\xd0\xb4";  // д
  src.Lines = {Item(6, "C:\\\xd0\xbf\xd0\xb0\xd0\xbf\xd0\xba\xd0\xb0\\caf\xc3\xa9.txt, Line No 3"),
               Item(2, cyr + "\x03\xd0\xbc\xd0\xb8\xd1\x80\x04 " + greek), Item(2, han + "\x03" + han + "\x04"),
               Item(2, longCyr + "\x03\xd0\xbc\xd0\xb8\xd1\x80\x04")};
  MetafileSink sink;
  PrintPages(sink, src, page);
  ASSERT_EQ(1u, sink.pages.size());
  std::vector<std::string> texts;
  for (const TextRecord& r : sink.pages[0]) texts.push_back(r.text);
  for (const std::string& piece : {src.SearchHeader, "C:\\\xd0\xbf\xd0\xb0\xd0\xbf\xd0\xba\xd0\xb0\\caf\xc3\xa9.txt, Line No 3"s,
                                   cyr, "\xd0\xbc\xd0\xb8\xd1\x80"s, " " + greek, han})
    EXPECT_NE(texts.end(), std::find(texts.begin(), texts.end(), piece)) << piece;
  bool cut = false;
  for (const std::string& t : texts) {
    EXPECT_EQ(std::string::npos, t.find("\xef\xbf\xbd")) << t;  // no character split into U+FFFD
    if (t.compare(0, 5, "...\xd0\xb4") == 0) cut = true;
  }
  EXPECT_TRUE(cut);
}
