// Printing the output list: a centred, underlined two-line heading, every list line drawn by
// the list's own DrawOutputLine in fixed colours, and a centred "Page %d" footer on each page.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "OutputDraw.h"

// Everything a printout is made from.
struct TPrintSource {
  std::string SearchHeader, OptionsHeader;  // also the job's title (the first)
  std::vector<std::string> Lines;           // list items, kind byte first
  TListFont Base, Highlight;                // the list's fonts (screen heights)
  int ScreenTabWidth = 45;                  // pixels per tab stop on the screen
  int ScreenDpiX = 96;                      // the screen's resolution the tab width was taken at
};

// The page geometry of a printer.
struct TPageGeometry {
  int Width = 0, Height = 0;  // printable area, printer pixels
  int DpiX = 0, DpiY = 0;
  static TPageGeometry Of(HDC printer);
};

// Line height d and lines per page L for the base font on that page.
int PrintLineHeight(const TListFont& base, const TPageGeometry& page);
int PrintLinesPerPage(const TListFont& base, const TPageGeometry& page);
// The screen tab width in printer pixels.
int PrintTabWidth(const TPrintSource& src, const TPageGeometry& page);

// Where the pages go: a print job, or (for tests) anything that gives a DC per page.
class TPageSink {
 public:
  virtual ~TPageSink() = default;
  virtual HDC BeginPage(int number) = 0;
  virtual void EndPage() = 0;
};

// Lays out and draws every page; returns the number of pages.
int PrintPages(TPageSink& sink, const TPrintSource& src, const TPageGeometry& page);

// "Page %d" centred in rect, in the DC's current font without italic.
void PrintPageFooter(HDC dc, int page, const RECT& rect);

// A line too wide for the paper whose first span would fall off its right edge loses the text
// before the span (shown as "..."), so that the match stays on the page.
std::string FitLineToPage(HDC dc, const std::string& item, HFONT normal, int width);

// The whole job: print dialog (and, for output to a file, the file's name), then the pages on
// the chosen printer. False when cancelled or the job failed.
bool PrintOutputList(HWND owner, const TPrintSource& src);

class TMainFrm;
void PrintMainList(TMainFrm& main);
