/*
 * Saves the main window's output lines to a file, as plain text or as Rich Text. SaveOutputToFile
 * copies headers, lines, font and colours into a TOutputExport and gives it to a modal form, which
 * asks for the format and the path and then calls WriteTextFile or WriteRichTextFile. Both writers
 * rely on one line layout: the first byte is the line's kind, and bytes 1 to 4 after it are
 * markers, which are left out of the written text. The format is remembered in the registry, the
 * folder just for the current run.
 */
#include "FileFmtForm.h"

#include <shlobj.h>

#include <cstdio>
#include <cstring>

#include "CommonDialogs.h"
#include "FileUtil.h"
#include "MainForm.h"
#include "RegAcces.h"
#include "ProcText.h"
#include "SafeFile.h"
#include "TextEncoding.h"

using namespace vx;

namespace {

const char kProduct[] = "Vextrace";
const char kSaveFormatValue[] = "SaveFileAsRichText";

enum { idLabel = idFmtLabel, idOK, idCancel, idPanel, idText, idRichText };

// The two radio buttons must stay next to each other: WS_GROUP on the first opens the group, and
// the second belongs to it because it follows without that flag.
const ControlSpec kControls[] = {
    {ckLabel, idLabel, 8, 8, 200, 40,
     "Select the Text button to save to file in raw text format, or the Rich Text button to save in rich text "
     "format",
     nullptr},
    {ckButton, idOK, 224, 8, 75, 25, "&OK", nullptr},
    {ckButton, idCancel, 224, 40, 75, 25, "&Cancel", nullptr},
    {ckPanel, idPanel, 8, 54, 200, 30, nullptr, nullptr, akLeftTop, 0, 0, SS_SUNKEN},
    {ckRadioButton, idText, 20, 61, 70, 17, "Text", nullptr, akLeftTop, 0, 0, WS_GROUP},
    {ckRadioButton, idRichText, 104, 61, 90, 17, "Rich Text", nullptr},
};

FormSpec SaveFormatSpec() {
  FormSpec spec;
  spec.caption = "Select file format";
  spec.clientWidth = 308;
  spec.clientHeight = 91;
  spec.border = bsDialog;
  spec.style = WS_MINIMIZEBOX;
  spec.centered = true;
  return spec;
}

// The range ends below tab (9) and CR (13), so those go through as text.
bool IsMarker(unsigned char c) { return c >= 1 && c <= 4; }

// One character as Rich Text: in the legacy code page as \'xx when the page holds it exactly
// (never a "best fit" look-alike, such as a for alpha), else as \uN? (N the signed UTF-16 unit).
void PutRtfChar(std::string& out, wchar_t c, unsigned cp) {
  char bytes[8];
  BOOL lost = FALSE;
  const int n = WideCharToMultiByte(cp, WC_NO_BEST_FIT_CHARS, &c, 1, bytes, sizeof bytes, nullptr, &lost);
  char code[16];
  // n is 0 when the conversion fails, and lost is set when a default character was put in. A
  // double-byte page gives two bytes and so two \'xx codes.
  if (n > 0 && !lost) {
    for (int i = 0; i < n; ++i) {
      snprintf(code, sizeof code, "\\'%02x", static_cast<unsigned char>(bytes[i]));
      out += code;
    }
  } else {
    snprintf(code, sizeof code, "\\u%d?", static_cast<int>(static_cast<short>(c)));
    out += code;
  }
}

// Text (process code page) as Rich Text; a CR ends the paragraph.
std::string RtfText(const std::string& text) {
  const unsigned cp = LegacyCodePage();
  std::string out;
  // Works on UTF-16 so that a multi-byte character is seen whole. Control characters other than CR
  // and tab match no branch and are dropped, so a CR LF pair makes one paragraph end, not two. The
  // blank after \tab ends the control word and is not text.
  for (wchar_t c : ProcToWide(text)) {
    if (c == L'\r') out += "\\par\n";
    else if (c == L'\t') out += "\\tab ";
    else if (c == L'\\' || c == L'{' || c == L'}') (out += '\\') += static_cast<char>(c);
    else if (c >= 0x20 && c < 0x80) out += static_cast<char>(c);
    else if (c >= 0x80) PutRtfChar(out, c, cp);
  }
  return out;
}

// A Rich Text document in the list's font, built run by run; its colour table holds the colours
// the runs use. Written in the legacy code page, as every reader of Rich Text expects.
class TRtfDocument {
 public:
  explicit TRtfDocument(const TListFont& font) : font_(font) {}
  void Run(COLORREF colour, bool bold, bool underline, const std::string& text) {
    // Returns before ColourIndex is called, so an empty piece adds no colour to the table.
    if (text.empty()) return;
    // The braces confine colour, bold and underline to this run. Bold "x" in the first colour
    // becomes {\cf1\b x}, where the blank just ends the control word.
    body_ += "{\\cf" + std::to_string(ColourIndex(colour)) + (bold ? "\\b" : "") + (underline ? "\\ul" : "") + " " +
             RtfText(text) + "}";
  }
  // Call this after the last Run: the colour table stands before the body in the file, but it is
  // complete only when the runs have been added.
  std::string Text() const {
    int size = font_.Size();
    // A negative size counts by its amount. \fs takes half points, so 10 becomes \fs20, which is
    // also what a size of 0 gets.
    size = size < 0 ? -size : size;
    const int pitch = font_.Pitch();
    const BYTE charset = font_.Charset() == DEFAULT_CHARSET ? ANSI_CHARSET : font_.Charset();
    std::string colours;
    for (COLORREF c : colours_)
      colours += "\\red" + std::to_string(GetRValue(c)) + "\\green" + std::to_string(GetGValue(c)) + "\\blue" +
                 std::to_string(GetBValue(c)) + ";";
    // The ';' right after \colortbl is an empty entry 0, the reader's default colour; the
    // collected colours therefore start at 1, as ColourIndex numbers them.
    return "{\\rtf1\\ansi\\ansicpg" + std::to_string(LegacyCodePage()) + "\\uc1\\deff0{\\fonttbl{\\f0" +
           (pitch == fpFixed ? "\\fmodern\\fprq1" : pitch == fpVariable ? "\\fswiss\\fprq2" : "\\fnil") +
           "\\fcharset" + std::to_string(charset) + " " + RtfText(font_.Name()) + ";}}\n{\\colortbl;" + colours +
           "}\n\\pard\\plain\\f0\\fs" + std::to_string(size > 0 ? size * 2 : 20) + "\n" + body_ + "\n}\n";
  }

 private:
  int ColourIndex(COLORREF c) {
    for (size_t i = 0; i < colours_.size(); ++i)
      if (colours_[i] == c) return static_cast<int>(i) + 1;
    colours_.push_back(c);
    return static_cast<int>(colours_.size());
  }
  // A reference, not a copy: the font must live as long as this object. RichTextDocument passes
  // the font of its own doc argument, which does.
  const TListFont& font_;
  std::vector<COLORREF> colours_;
  std::string body_;
};

// A text line: spans bold in the span colour, the rest in the normal colour.
void AddTextLine(TRtfDocument& rtf, const TOutputExport& doc, const std::string& item) {
  const COLORREF spanColour = static_cast<unsigned char>(item[0]) == lkSwap ? doc.ReplText : doc.SearchText;
  std::string piece;
  bool inSpan = false;
  for (size_t i = 1; i < item.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(item[i]);
    if (!IsMarker(c)) {
      piece += static_cast<char>(c);
      continue;
    }
    const bool starts = c == static_cast<unsigned char>(MATCH_BEGIN), ends = c == static_cast<unsigned char>(MATCH_END);
    // A begin inside a span or an end outside one changes nothing and is dropped, as are the other
    // marker values. With B and E for the markers, "abBcdEef" gives "ab" normal, "cd" bold and
    // "ef" normal.
    if ((starts && !inSpan) || (ends && inSpan)) {
      rtf.Run(inSpan ? spanColour : doc.NormalText, inSpan, false, piece);
      piece.clear();
      inSpan = starts;
    }
  }
  // Writes what follows the last change; a span that was never closed stays bold up to the end of
  // the line and does not run into the next.
  rtf.Run(inSpan ? spanColour : doc.NormalText, inSpan, false, piece);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Headers

char* FormatSearchHeader(const char* keyText, char* buffer, size_t size) {
  // Both start empty, so a failed date or time call still leaves something printable. A header too
  // long for the buffer is cut by snprintf and still ends in NUL.
  char date[80] = "", time[80] = "";
  GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, nullptr, nullptr, date, sizeof date);
  GetTimeFormatA(LOCALE_USER_DEFAULT, 0, nullptr, nullptr, time, sizeof time);
  snprintf(buffer, size, "%s - search for \"%s\" (%s %s)", kProduct, keyText ? keyText : "", date, time);
  return buffer;
}

// The first flag is reversed: soIgnoreCase set prints N for CaseSensitive. With no bits set the
// text is "(Options: CaseSensitive Y, WholeWord N, FilenameOnly N, Wildcards N)".
char* FormatOptionsHeader(unsigned options, char* buffer, size_t size) {
  snprintf(buffer, size, "(Options: %s %c, %s %c, %s %c, %s %c)", "CaseSensitive", options & soIgnoreCase ? 'N' : 'Y',
           "WholeWord", options & soWholeWord ? 'Y' : 'N', "FilenameOnly", options & soNamesOnly ? 'Y' : 'N',
           "Wildcards", options & soRegExpr ? 'Y' : 'N');
  return buffer;
}

std::string PlainLine(const std::string& item) {
  std::string text;
  text.reserve(item.size());
  // Starts at 1 to leave out the kind byte; an empty item gives an empty text.
  for (size_t i = 1; i < item.size(); ++i)
    if (!IsMarker(static_cast<unsigned char>(item[i]))) text += item[i];
  return text;
}

// ---------------------------------------------------------------------------------------------
// Writers

bool NeedsUtf8Mark(const TOutputExport& doc) {
  // In another code page the bytes are not UTF-8, so the mark would mislead a reader. Pure ASCII
  // text reads the same with or without it and goes unmarked.
  if (!ProcessIsUtf8()) return false;
  auto nonAscii = [](const std::string& s) {
    for (char c : s)
      if (static_cast<unsigned char>(c) >= 0x80) return true;
    return false;
  };
  if (nonAscii(doc.SearchHeader) || nonAscii(doc.OptionsHeader)) return true;
  for (const std::string& item : doc.Lines)
    if (nonAscii(item)) return true;
  return false;
}

bool WriteTextFile(const char* path, const TOutputExport& doc) {
  TSafeFile file(path);
  if (!file.Open()) return false;
  // Must be the first write, since readers look for the mark at the very start of a file.
  if (NeedsUtf8Mark(doc)) file.Write(std::string("\xEF\xBB\xBF"));
  file.Write(doc.SearchHeader + "\r\n" + doc.OptionsHeader + "\r\n" + std::string(44, '-') + "\r\n\r\n");
  for (const std::string& item : doc.Lines)
    if (!file.Write(PlainLine(item) + "\r\n")) break;
  return file.Commit();
}

std::string RichTextDocument(const TOutputExport& doc) {
  TRtfDocument rtf(doc.Font);
  rtf.Run(doc.NormalText, false, true, doc.SearchHeader);
  rtf.Run(doc.NormalText, false, false, "\r");
  rtf.Run(doc.NormalText, false, true, doc.OptionsHeader);
  // Two paragraph ends with a blank between them, which leaves an empty line below the headers.
  // These runs are separate so that the underline stops with the header text.
  rtf.Run(doc.NormalText, false, false, "\r \r");
  for (const std::string& item : doc.Lines) {
    // An empty item has no kind byte to judge by and is skipped; WriteTextFile writes a blank line
    // for it instead.
    if (item.empty()) continue;
    const unsigned char kind = static_cast<unsigned char>(item[0]);
    // Kinds from lkNotice upwards are written in one colour without spans; the lower ones are text
    // lines whose matches stand out.
    if (kind >= lkNotice)
      rtf.Run(kind == lkError ? doc.ErrorLine : doc.LocationLine, false, false, PlainLine(item));
    else
      AddTextLine(rtf, doc, item);
    rtf.Run(doc.NormalText, false, false, "\r");
  }
  return rtf.Text();
}

bool WriteRichTextFile(const char* path, const TOutputExport& doc) {
  // The document is built in memory before the file is opened, so running out of memory here
  // leaves the target untouched.
  const std::string text = RichTextDocument(doc);
  TSafeFile file(path);
  if (!file.Open() || !file.Write(text)) return false;
  return file.Commit();
}

// ---------------------------------------------------------------------------------------------
// TfrmSaveFileFormat

TfrmSaveFileFormat::TfrmSaveFileFormat(TForm* owner, TOutputExport doc, std::function<void(const char*)> status)
    : TForm(owner), doc_(std::move(doc)), status_(std::move(status)) {
  // doc_ is this form's own copy, so turning white into black at the end does not alter the main
  // window's colours.
  Create(SaveFormatSpec());
  CreateControls(kControls);
  Label1 = Get<TLabel>(idLabel);
  btnOK = Get<TButton>(idOK);
  btnCancel = Get<TButton>(idCancel);
  Panel1 = Get<TPanel>(idPanel);
  rbtnText = Get<TRadioButton>(idText);
  rbtnRichText = Get<TRadioButton>(idRichText);
  // The panel lies under the radio buttons and covers the same area, so it goes to the bottom of
  // the Z order and is disabled to keep it from hiding them or taking their clicks.
  SetWindowPos(Panel1->Handle(), HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  EnableWindow(Panel1->Handle(), FALSE);
  SetDefaultButton(idOK);
  SetCancelButton(idCancel);
  btnCancel->ModalResult = mrCancel;
  // OK gets no ModalResult of its own, unlike Cancel: btnOKClick sets the result once it knows how
  // the save went.
  btnOK->OnClick = [this](TControl&) { btnOKClick(); };

  SetCurrentHKEY(kHkeyCurrentUser);
  if (_SetCurrentSubKey(kRegProductKey, -1, 0, 0, kRegKeyRead) == kRegOk)
    rich_ = GetRegValueVBInteger(kSaveFormatValue, 1) != 0;
  _CloseCurrentKey(-1);
  (rich_ ? rbtnRichText : rbtnText)->SetChecked(true);

  // White text would vanish on the document's white page.
  for (COLORREF* c : {&doc_.NormalText, &doc_.SearchText, &doc_.ReplText, &doc_.LocationLine, &doc_.ErrorLine})
    if (*c == 0xFFFFFF) *c = 0;
}

TfrmSaveFileFormat::~TfrmSaveFileFormat() {
  SetCurrentHKEY(kHkeyCurrentUser);
  // Runs however the form was closed. Since rich_ changes just in btnOKClick, the Cancel button
  // writes back the old choice, while cancelling in the file dialog keeps the new one.
  if (_SetCurrentSubKey(kRegProductKey, 0, 0, 0) == kRegOk) SetRegVBInteger(kSaveFormatValue, rich_ ? 1 : 0);
  _CloseCurrentKey(-1);
}

namespace {

// The folder of the last save of this run; empty before the first.
std::string& LastSaveFolder() {
  static std::string folder;
  return folder;
}

}  // namespace

std::string SaveStartFolder() {
  const std::string& last = LastSaveFolder();
  const DWORD a = last.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesA(last.c_str());
  // The invalid value has the directory bit set too, so it must be ruled out first. A folder
  // deleted since the last save falls through to the user's documents folder.
  if (a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY)) return last;
  char documents[MAX_PATH * 3] = "";
  if (SUCCEEDED(SHGetFolderPathA(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, documents))) return documents;
  return std::string();
}

void TfrmSaveFileFormat::btnOKClick() {
  rich_ = rbtnRichText->Checked();
  std::string path;
  std::string filter = std::string(rich_ ? "Rich Text files (*.rtf)|*.rtf" : "Text files (*.txt)|*.txt") +
                       "|All files (*.*)|*.*";
  const std::string folder = SaveStartFolder();
  if (!SelectSaveFile(Handle(), path, filter.c_str(), rich_ ? "rtf" : "txt", 0, 1, nullptr, folder.c_str())) {
    SetModalResult(mrCancel);
    return;
  }
  const size_t slash = path.find_last_of("\\/");
  // A drive's root keeps its slash: "C:\out.txt" gives "C:\", while "C:\tmp\out.txt" gives
  // "C:\tmp". The folder is remembered before the write, so it holds even if the save fails.
  if (slash != std::string::npos) LastSaveFolder() = path.substr(0, slash == 2 && path[1] == ':' ? 3 : slash);
  Hide();
  HCURSOR old = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  if (status_) status_("**** CREATING OUTPUT FILE.  PLEASE WAIT ****");
  // Handles waiting messages now, so that the hidden form and the status text are painted before
  // the write holds up this thread.
  PumpMessages(nullptr);
  bool ok = rich_ ? WriteRichTextFile(path.c_str(), doc_) : WriteTextFile(path.c_str(), doc_);
  if (ok) saved_ = path;
  SetCursor(old);
  if (status_) status_("");
  // mrAbort tells a failed write from a cancelled dialog, and saved_ is set just on success.
  SetModalResult(ok ? mrOk : mrAbort);
}

// ---------------------------------------------------------------------------------------------
// Main window command

TOutputExport MakeOutputExport(TMainFrm& main) {
  TOutputExport doc;
  TGrepTextSeek* seeker = main.CurrentSeeker ? main.CurrentSeeker : &main.Seeker;
  char buffer[kLineTextSize];
  // The header is copied into doc here, which lets the next call reuse the same buffer.
  doc.SearchHeader = FormatSearchHeader(seeker->KeyText(), buffer, sizeof buffer);
  doc.OptionsHeader = FormatOptionsHeader(seeker->OptionBits, buffer, sizeof buffer);
  const int count = main.LineList->Count();
  doc.Lines.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) doc.Lines.push_back(main.LineList->Item(i));
  const TOutputListStyle& s = main.ListStyle;
  doc.Font = FontAtDpi(s.BaseFont, main.Dpi(), ScreenPixelsPerInch());  // its size in points
  doc.NormalText = s.Colours.NormalText;
  doc.SearchText = s.Colours.SearchText;
  doc.ReplText = s.Colours.ReplText;
  doc.LocationLine = s.Colours.LocationLine;
  doc.ErrorLine = s.Colours.ErrorLine;
  return doc;
}

void SaveOutputToFile(TMainFrm& main) {
  TMainFrm* target = &main;
  // The dialog is a local object, so its destructor stores the chosen format when this function
  // returns.
  TfrmSaveFileFormat dlg(&main, MakeOutputExport(main), [target](const char* text) {
    target->SetStatusText(text, 0);
  });
  main.ShowModalDialog(dlg);
}
