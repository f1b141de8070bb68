/*
 * Prints the output list on a printer DC. PrintMainList gathers the texts and fonts,
 * PrintOutputList asks for the printer and runs the job, and PrintPages lays out the pages.
 * PrintPages gets its DC from a TPageSink, so the layout does not depend on a print job; TJobSink
 * is the sink for a real one. Vertical positions are multiples of one line height, which comes
 * from the base font's point size and the page's resolution.
 */
#include "PrintOut.h"

#include <algorithm>

#include "CommonDialogs.h"
#include "ErrorReport.h"
#include "FileFmtForm.h"
#include "MainForm.h"
#include "ProcText.h"
#include "TextSeek.h"

namespace {

constexpr COLORREF kPrintSearch = 0x0000FF, kPrintRepl = 0x00FFFF, kPrintLocation = 0xFF0000, kPrintError = 0x000080;

// A negative size counts by its absolute value, and 0 becomes 10 points.
int PointSize(const TListFont& f) {
  int size = f.Size();
  size = size < 0 ? -size : size;
  return size > 0 ? size : 10;
}

// A copy of a screen font with its height for the printer's resolution.
TListFont ForPrinter(const TListFont& f, const TPageGeometry& page) {
  TListFont p(f);
  // The font must come in at the screen's dpi. A height of -13 at 96 dpi becomes -81 on a 600 dpi
  // printer.
  p.SetHeight(MulDiv(f.Height(), page.DpiY, ScreenPixelsPerInch()));
  if (p.Colour() == 0xFFFFFF) p.SetColour(0);  // white would not show on paper
  return p;
}

// DT_NOPREFIX prints an & in the search text as it is instead of underlining the next letter.
void DrawCentred(HDC dc, const std::string& text, RECT r) {
  const std::wstring wide = ProcToWide(text);
  DrawTextW(dc, wide.c_str(), static_cast<int>(wide.size()), &r, DT_CENTER | DT_SINGLELINE | DT_NOPREFIX | DT_TOP);
}

// Width of process text in the DC's font, measured on its UTF-16 form.
int TextWidth(HDC dc, const char* text, size_t length) {
  const std::wstring wide = ProcToWide(text, length);
  SIZE size{};
  GetTextExtentPoint32W(dc, wide.data(), static_cast<int>(wide.size()), &size);
  return size.cx;
}

// Borrows the DC; PrintOutputList starts and ends the job around it and deletes the DC.
class TJobSink : public TPageSink {
 public:
  explicit TJobSink(HDC dc) : dc_(dc) {}
  HDC BeginPage(int) override {
    ::StartPage(dc_);
    return dc_;
  }
  void EndPage() override { ::EndPage(dc_); }

 private:
  HDC dc_;
};

}  // namespace

TPageGeometry TPageGeometry::Of(HDC dc) {
  TPageGeometry g;
  g.Width = GetDeviceCaps(dc, HORZRES);
  g.Height = GetDeviceCaps(dc, VERTRES);
  g.DpiX = GetDeviceCaps(dc, LOGPIXELSX);
  g.DpiY = GetDeviceCaps(dc, LOGPIXELSY);
  return g;
}

// 10 points at 600 dpi give 10 * 600 / 72 * 1.4, cut to 116 pixels. The minimum of 1 keeps
// PrintLinesPerPage from dividing by zero.
int PrintLineHeight(const TListFont& base, const TPageGeometry& page) {
  return std::max(1, static_cast<int>(PointSize(base) * page.DpiY / 72.0 * 1.4));
}

// The number of the last row PrintPages fills, not a count of items: 6600 / 116 - 4 = 52. It can
// be negative on a very low page.
int PrintLinesPerPage(const TListFont& base, const TPageGeometry& page) {
  return page.Height / PrintLineHeight(base, page) - 4;
}

// Keeps the tab's width on paper: 32 pixels at 96 dpi become 200 at 600 dpi.
int PrintTabWidth(const TPrintSource& src, const TPageGeometry& page) {
  return std::max(1, MulDiv(src.ScreenTabWidth, page.DpiX, src.ScreenDpiX > 0 ? src.ScreenDpiX : 96));
}

// Uses the DC's current font without italics and underline, because the last item may have left
// the italic one selected.
void PrintPageFooter(HDC dc, int page, const RECT& rect) {
  LOGFONTA log{};
  HFONT current = static_cast<HFONT>(GetCurrentObject(dc, OBJ_FONT));
  GetObjectA(current, sizeof log, &log);
  log.lfItalic = FALSE;
  log.lfUnderline = FALSE;
  HFONT upright = CreateFontIndirectA(&log);
  HGDIOBJ old = SelectObject(dc, upright);
  SetTextColor(dc, 0);
  char text[32];
  wsprintfA(text, "Page %d", page);
  DrawCentred(dc, text, rect);
  // The old font goes back first, since a font must not be deleted while it is selected.
  SelectObject(dc, old);
  DeleteObject(upright);
}

// Shortens a long text before the first match so that the match stays on the page. On a width of
// 4800, text wider than 2400 is cut to its last 1200 pixels at most, with "..." in front. Items
// without a match, empty ones and those with a kind above lkSwap come back unchanged.
std::string FitLineToPage(HDC dc, const std::string& item, HFONT normal, int width) {
  if (item.empty() || static_cast<unsigned char>(item[0]) > lkSwap) return item;
  const size_t begin = item.find(MATCH_BEGIN, 1);
  if (begin == std::string::npos) return item;
  HGDIOBJ old = SelectObject(dc, normal);
  const std::string before = PlainLine(item.substr(0, begin));
  std::string result = item;
  if (TextWidth(dc, before.data(), before.size()) > width / 2) {
    // Keep as many whole characters before the match as fit into a quarter of the line.
    size_t from = before.size();
    while (from > 0) {
      // Steps back by whole characters, so that a multibyte character is never split.
      const size_t previous = ProcCharStart(before.data(), before.size(), from - 1);
      if (TextWidth(dc, before.data() + previous, before.size() - previous) > width / 4) break;
      from = previous;
    }
    result = item.substr(0, 1) + "..." + before.substr(from) + item.substr(begin);
  }
  SelectObject(dc, old);
  return result;
}

// Returns the number of pages, at least 1: the first page is begun before the loop, so an empty
// list still prints its headers and footer.
int PrintPages(TPageSink& sink, const TPrintSource& src, const TPageGeometry& page) {
  const int d = PrintLineHeight(src.Base, page);
  const int lines = PrintLinesPerPage(src.Base, page);
  TListFont normal = ForPrinter(src.Base, page);
  TListFont span = ForPrinter(src.Highlight, page);
  span.SetBold(true);
  span.SetItalic(false);
  TListFont heading(normal);
  LOGFONTA log = heading.Log();
  log.lfUnderline = TRUE;
  heading.SetLog(log);
  TListFont italic(normal);
  italic.SetItalic(true);

  TLineDrawStyle style;
  style.Normal = &normal;
  style.Highlight = &span;
  style.SearchColour = kPrintSearch;
  style.ReplColour = kPrintRepl;
  style.LocationColour = kPrintLocation;
  style.ErrorColour = kPrintError;
  style.Background = CLR_INVALID;
  style.TabWidth = PrintTabWidth(src, page);

  int number = 1;
  HDC dc = sink.BeginPage(number);
  SetBkMode(dc, TRANSPARENT);
  SelectObject(dc, heading.Handle());
  SetTextColor(dc, normal.Colour());
  // With a line height of 116 the headers start at 116 and 290, and the second ends at 406, above
  // the first item at 4 * 116 = 464.
  DrawCentred(dc, src.SearchHeader, RECT{0, d, page.Width, 2 * d});
  DrawCentred(dc, src.OptionsHeader, RECT{0, d + d + d / 2, page.Width, d + d + d / 2 + d});
  const RECT footer{0, page.Height - 2 * d, page.Width, page.Height - d};
  int s = 3;
  for (const std::string& item : src.Lines) {
    // The first page's items sit at rows 4 to L, every later page's at rows 2 to L.
    if (s++ >= lines) {
      PrintPageFooter(dc, number, footer);
      sink.EndPage();
      dc = sink.BeginPage(++number);
      // Set again for each page, as the sink may return another DC.
      SetBkMode(dc, TRANSPARENT);
      s = 2;
    }
    const RECT r{0, s * d, page.Width, s * d + d};
    SelectObject(dc, italic.Handle());
    // Plain lines take the canvas font: italic, as the list's look on paper has it.
    const unsigned char kind = item.empty() ? static_cast<unsigned char>(lkNotice) : static_cast<unsigned char>(item[0]);
    style.Normal = kind >= lkNotice ? &italic : &normal;
    const std::string fitted = FitLineToPage(dc, item, normal.Handle(), page.Width);
    DrawOutputLine(dc, r, false, fitted.data(), fitted.size(), style);
  }
  SelectObject(dc, normal.Handle());
  PrintPageFooter(dc, number, footer);
  sink.EndPage();
  // Takes the local font out of the DC before it is destroyed on return.
  SelectObject(dc, GetStockObject(SYSTEM_FONT));
  return number;
}

// Returns false when the user cancels either dialog as well as when the job fails; the DC is
// deleted on each of these paths.
bool PrintOutputList(HWND owner, const TPrintSource& src) {
  bool toFile = false;
  HDC dc = vx::SelectPrinter(owner, 0, &toFile);
  if (!dc) return false;
  // Output to a file: the user names it, as the system's "Print to file" asks for.
  std::string output;
  if (toFile) {
    if (!vx::SelectSaveFile(owner, output, "Printer files (*.prn)|*.prn|PostScript files (*.ps)|*.ps|All files (*.*)|*.*",
                            "prn", OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST, 1, "Print to File")) {
      DeleteDC(dc);
      return false;
    }
    DeleteFileA(output.c_str());  // confirmed above; some spoolers append instead of replacing
  }
  DOCINFOA doc{};
  doc.cbSize = sizeof doc;
  doc.lpszDocName = src.SearchHeader.c_str();
  doc.lpszOutput = toFile ? output.c_str() : nullptr;
  bool ok = StartDocA(dc, &doc) > 0;
  if (!ok) {
    ReportSysError("%s could not start the print job", "Vextrace");
  } else {
    TJobSink sink(dc);
    PrintPages(sink, src, TPageGeometry::Of(dc));
    ok = EndDoc(dc) > 0;
  }
  DeleteDC(dc);
  return ok;
}

// The screen dpi passed to FontAtDpi must be the one ForPrinter divides by, or the printed text
// changes size.
void PrintMainList(TMainFrm& main) {
  TOutputExport doc = MakeOutputExport(main);
  TPrintSource src;
  src.SearchHeader = doc.SearchHeader;
  src.OptionsHeader = doc.OptionsHeader;
  src.Lines = std::move(doc.Lines);
  // The list's fonts as the screen's dpi has them (the printer's size is taken from that); its tab
  // width as measured at the window's.
  src.Base = FontAtDpi(main.ListStyle.BaseFont, main.Dpi(), ScreenPixelsPerInch());
  src.Highlight = FontAtDpi(main.ListStyle.HighlightFont, main.Dpi(), ScreenPixelsPerInch());
  src.ScreenTabWidth = main.ListStyle.TabWidth;
  src.ScreenDpiX = main.Dpi();
  PrintOutputList(main.Handle(), src);
}
