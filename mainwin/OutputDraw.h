// Drawing of the output list: fonts and colours of the list, and one owner-drawn line.
//
// Every list item is a text whose first byte is its kind (lkMatch ... lkLocation). Match and
// rewritten lines are drawn with each span between the match markers in a highlight font and
// colour and with tabs expanded to pixel stops; the other kinds are drawn plain in one colour.
//
// Use from the main window:
//   TOutputListStyle style;                         // defaults: MS Sans Serif -12, grey/black/...
//   (read the stored configuration into style.BaseFont and style.Colours)
//   ApplyListConfig(hList, style);                  // fonts, item height, list font, tab width
//   WM_MEASUREITEM:      mis->itemHeight = style.ItemHeight;
//   WM_CTLCOLORLISTBOX:  return (LRESULT)style.BackgroundBrush();
//   WM_DRAWITEM:         DrawGrepLine(*(DRAWITEMSTRUCT*)lParam, style); return TRUE;
// The list box must be LBS_OWNERDRAWFIXED | LBS_HASSTRINGS.
// Printing calls DrawOutputLine directly with its own fonts and fixed colours.
#pragma once
#include <windows.h>
#include <string>

// Output-list line kinds: the first byte of every list item.
enum TLineKind : unsigned char {
  lkMatch = 2,     // a matching line with its matches marked
  lkSwap = 3,      // a rewritten line with its replacements marked
  lkNotice = 4,    // separator, summary, abort and commit notices
  lkError = 5,     // a notice about one file
  lkLocation = 6,  // "<file>, Line No <n>"
};

// Font pitch as stored in the configuration ("Pitch").
enum TFontPitch : int { fpDefault = 0, fpVariable = 1, fpFixed = 2 };

// A font description with its colour; owns the GDI font made from it (created on first use,
// remade after a change, deleted with the object). Copies copy the description only.
class TListFont {
 public:
  TListFont();  // "MS Sans Serif", height -12 at 96 dpi, black, default character set and pitch
  TListFont(const char* name, int height, COLORREF colour = 0);
  TListFont(const TListFont& other);
  TListFont& operator=(const TListFont& other);
  ~TListFont();
  void Swap(TListFont& other) noexcept;

  // A description of an existing GDI font (e.g. a form's font), with the given colour.
  static TListFont FromHandle(HFONT font, COLORREF colour);

  const char* Name() const { return log_.lfFaceName; }
  void SetName(const char* name);
  // Height in pixels: negative gives the character height, positive the cell height.
  int Height() const { return log_.lfHeight; }
  void SetHeight(int height);
  // Size in points at the screen's resolution; setting it sets the height.
  int Size() const;
  void SetSize(int points);
  BYTE Charset() const { return log_.lfCharSet; }
  void SetCharset(BYTE charset);
  int Pitch() const;  // TFontPitch
  void SetPitch(int pitch);
  bool Bold() const { return log_.lfWeight >= FW_BOLD; }
  void SetBold(bool bold);
  bool Italic() const { return log_.lfItalic != 0; }
  void SetItalic(bool italic);
  COLORREF Colour() const { return colour_; }
  void SetColour(COLORREF colour) { colour_ = colour; }

  const LOGFONTA& Log() const { return log_; }
  void SetLog(const LOGFONTA& log);
  HFONT Handle() const;  // never null (falls back to the system's GUI font)

 private:
  void Drop();
  LOGFONTA log_;
  COLORREF colour_ = 0;
  mutable HFONT handle_ = nullptr;
};

// Screen pixels per inch (vertical), used for sizes in points.
int ScreenPixelsPerInch();
// The font with its height taken from one dpi to another: the list shows its font at the main
// window's dpi, while the stored size, the font dialog, printing and Rich Text speak in points
// at the screen's.
TListFont FontAtDpi(const TListFont& font, int fromDpi, int toDpi);

// The six colours of the output list, 0x00BBGGRR.
struct TListColours {
  COLORREF Background = 0xC0C0C0;    // "BackGrndColour", grey
  COLORREF NormalText = 0x000000;    // "NormTextColour", black
  COLORREF SearchText = 0x0000FF;    // "SearchExprColour", red
  COLORREF ReplText = 0x00FFFF;      // "ReplTextColour", yellow
  COLORREF LocationLine = 0xFF0000;  // "LocationLineColour", blue
  COLORREF ErrorLine = 0x000080;     // "ErrorLineColour", maroon
};

// Rendering state of the output list, owned by the main window.
class TOutputListStyle {
 public:
  TOutputListStyle();
  ~TOutputListStyle();
  TOutputListStyle(const TOutputListStyle&) = delete;
  TOutputListStyle& operator=(const TOutputListStyle&) = delete;

  // The configured font; its colour is the normal text colour.
  TListFont BaseFont;
  // Made from BaseFont by ApplyListConfig.
  TListFont HighlightFont, SelectedFont, SelectedHighlightFont;
  TListColours Colours;
  int TabWidth = 45;    // pixels per tab stop
  int ItemHeight = 15;  // pixels per list line

  // Back to the built-in font and colours (call ApplyListConfig afterwards).
  void ResetToDefaults();
  // The brush the list's empty area is painted with (WM_CTLCOLORLISTBOX); owned here.
  HBRUSH BackgroundBrush();
  // The font the list box itself holds; owned here, alive as long as the style.
  HFONT ListFontHandle() const { return listFont_.Handle(); }

  // Working buffer for one item's text, grown to the longest item drawn.
  std::string Work;

 private:
  friend void ApplyListConfig(HWND list, TOutputListStyle& style);
  TListFont listFont_;
  HBRUSH brush_ = nullptr;
  COLORREF brushColour_ = 0;
};

// Item height for a base font: h >= 0 gives h x 1.05, a negative h gives |h| x 1.3 when bold and
// |h| x 1.2 otherwise; rounded half up.
int ListItemHeight(const TListFont& base);

// Width of a tab stop: the font's average character width times chars; 45 when unknown.
int ListTabWidth(const TListFont& font, int chars = 6);

// Makes the derived fonts from the base font, computes item height and tab width, and, when list
// is not null, gives the list its font, item height and background and repaints it.
void ApplyListConfig(HWND list, TOutputListStyle& style);

// Everything one line is drawn with.
struct TLineDrawStyle {
  const TListFont* Normal = nullptr;             // text of every kind; plain lines too
  const TListFont* Highlight = nullptr;          // spans (its colour is not used)
  const TListFont* Selected = nullptr;           // text of a selected text line, in its colour
  const TListFont* SelectedHighlight = nullptr;  // spans of a selected text line, in its colour
  COLORREF SearchColour = 0x0000FF;
  COLORREF ReplColour = 0x00FFFF;
  COLORREF LocationColour = 0xFF0000;
  COLORREF ErrorColour = 0x000080;
  COLORREF Background = 0xC0C0C0;  // CLR_INVALID leaves the background untouched (printing)
  COLORREF SelectedBack = 0;       // system highlight colour
  COLORREF SelectedText = 0;       // system highlight-text colour
  int TabWidth = 45;
};

// The draw style of the list: the style's four fonts and colours, the system's highlight colours.
TLineDrawStyle MakeLineDrawStyle(const TOutputListStyle& style);

// Draws one item (kind byte first, length bytes) in rect. Text after a tab continues at the next
// multiple of TabWidth counted from rect.left. Drawing stops at the right edge of the DC's clip
// box, so a very long line costs no more than what is visible.
void DrawOutputLine(HDC dc, const RECT& rect, bool selected, const char* item, size_t length,
                    const TLineDrawStyle& style);

// WM_DRAWITEM of the output list: reads the item's text, draws it, and the focus rectangle.
void DrawGrepLine(const DRAWITEMSTRUCT& item, TOutputListStyle& style);
