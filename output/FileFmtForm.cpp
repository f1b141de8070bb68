#include "FileFmtForm.h"

#include <richedit.h>

#include <cstdio>
#include <cstring>

#include "CommonDialogs.h"
#include "FileUtil.h"
#include "MainForm.h"
#include "RegAcces.h"
#include "SafeFile.h"

using namespace vx;

namespace {

const char kProduct[] = "Vextrace";
const char kSaveFormatValue[] = "SaveFileAsRichText";

enum { idLabel = idFmtLabel, idOK, idCancel, idPanel, idText, idRichText };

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

CHARFORMAT2A BaseFormat(const TOutputExport& doc) {
  CHARFORMAT2A cf{};
  cf.cbSize = sizeof cf;
  cf.dwMask = CFM_FACE | CFM_SIZE | CFM_CHARSET | CFM_COLOR | CFM_BOLD | CFM_UNDERLINE | CFM_ITALIC;
  int size = doc.Font.Size();
  cf.yHeight = (size < 0 ? -size : size) * 20;
  if (cf.yHeight == 0) cf.yHeight = 200;
  cf.bCharSet = doc.Font.Charset();
  cf.bPitchAndFamily = doc.Font.Log().lfPitchAndFamily;
  lstrcpynA(cf.szFaceName, doc.Font.Name(), LF_FACESIZE);
  return cf;
}

// Appends text at the caret in the given colour and effects.
void Append(HWND edit, CHARFORMAT2A cf, COLORREF colour, DWORD effects, const std::string& text) {
  if (text.empty()) return;
  cf.crTextColor = colour;
  cf.dwEffects = effects;
  SendMessageA(edit, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&cf));
  SendMessageA(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
}

bool IsMarker(unsigned char c) { return c >= 1 && c <= 4; }

// A text line: spans bold in the span colour, the rest in the normal colour.
void AppendTextLine(HWND edit, const CHARFORMAT2A& cf, const TOutputExport& doc, const std::string& item) {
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
    if ((starts && !inSpan) || (ends && inSpan)) {
      Append(edit, cf, inSpan ? spanColour : doc.NormalText, inSpan ? CFE_BOLD : 0, piece);
      piece.clear();
      inSpan = starts;
    }
  }
  Append(edit, cf, inSpan ? spanColour : doc.NormalText, inSpan ? CFE_BOLD : 0, piece);
}

DWORD CALLBACK StreamToFile(DWORD_PTR cookie, LPBYTE data, LONG size, LONG* done) {
  auto* file = reinterpret_cast<TSafeFile*>(cookie);
  if (!file->Write(data, static_cast<size_t>(size))) {
    *done = 0;
    return 1;
  }
  *done = size;
  return 0;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Headers

char* FormatSearchHeader(const char* keyText, char* buffer, size_t size) {
  char date[80] = "", time[80] = "";
  GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, nullptr, nullptr, date, sizeof date);
  GetTimeFormatA(LOCALE_USER_DEFAULT, 0, nullptr, nullptr, time, sizeof time);
  snprintf(buffer, size, "%s - search for \"%s\" (%s %s)", kProduct, keyText ? keyText : "", date, time);
  return buffer;
}

char* FormatOptionsHeader(unsigned options, char* buffer, size_t size) {
  snprintf(buffer, size, "(Options: %s %c, %s %c, %s %c, %s %c)", "CaseSensitive", options & soIgnoreCase ? 'N' : 'Y',
           "WholeWord", options & soWholeWord ? 'Y' : 'N', "FilenameOnly", options & soNamesOnly ? 'Y' : 'N',
           "Wildcards", options & soRegExpr ? 'Y' : 'N');
  return buffer;
}

std::string PlainLine(const std::string& item) {
  std::string text;
  text.reserve(item.size());
  for (size_t i = 1; i < item.size(); ++i)
    if (!IsMarker(static_cast<unsigned char>(item[i]))) text += item[i];
  return text;
}

// ---------------------------------------------------------------------------------------------
// Writers

bool WriteTextFile(const char* path, const TOutputExport& doc) {
  TSafeFile file(path);
  if (!file.Open()) return false;
  file.Write(doc.SearchHeader + "\r\n" + doc.OptionsHeader + "\r\n" + std::string(44, '-') + "\r\n\r\n");
  for (const std::string& item : doc.Lines)
    if (!file.Write(PlainLine(item) + "\r\n")) break;
  return file.Commit();
}

HWND CreateRichEdit(HWND parent) {
  static HMODULE lib = LoadLibraryA("riched20.dll");
  if (!lib) return nullptr;
  DWORD style = ES_MULTILINE | ES_AUTOHSCROLL | ES_AUTOVSCROLL | (parent ? WS_CHILD : WS_POPUP);
  HWND edit = CreateWindowExA(0, "RichEdit20A", "", style, 0, 0, 3000, 10000, parent, nullptr,
                              GetModuleHandleA(nullptr), nullptr);
  if (edit) SendMessageA(edit, EM_EXLIMITTEXT, 0, 0x7FFFFFFF);
  return edit;
}

bool WriteRichTextFile(HWND edit, const char* path, const TOutputExport& doc) {
  SetWindowTextA(edit, "");
  PumpMessages(nullptr);
  const CHARFORMAT2A cf = BaseFormat(doc);
  CHARFORMAT2A plain = cf;
  plain.crTextColor = doc.NormalText;
  SendMessageA(edit, EM_SETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&plain));
  Append(edit, cf, doc.NormalText, CFE_UNDERLINE, doc.SearchHeader);
  Append(edit, cf, doc.NormalText, 0, "\r");
  Append(edit, cf, doc.NormalText, CFE_UNDERLINE, doc.OptionsHeader);
  Append(edit, cf, doc.NormalText, 0, "\r \r");
  for (const std::string& item : doc.Lines) {
    if (item.empty()) continue;
    const unsigned char kind = static_cast<unsigned char>(item[0]);
    if (kind >= lkNotice)
      Append(edit, cf, kind == lkError ? doc.ErrorLine : doc.LocationLine, 0, PlainLine(item));
    else
      AppendTextLine(edit, cf, doc, item);
    Append(edit, cf, doc.NormalText, 0, "\r");
  }
  TSafeFile file(path);
  if (!file.Open()) return false;
  EDITSTREAM es{};
  es.dwCookie = reinterpret_cast<DWORD_PTR>(&file);
  es.pfnCallback = &StreamToFile;
  SendMessageA(edit, EM_STREAMOUT, SF_RTF, reinterpret_cast<LPARAM>(&es));
  if (es.dwError != 0 || file.Failed()) return false;
  return file.Commit();
}

// ---------------------------------------------------------------------------------------------
// TfrmSaveFileFormat

TfrmSaveFileFormat::TfrmSaveFileFormat(TForm* owner, TOutputExport doc, std::function<void(const char*)> status)
    : TForm(owner), doc_(std::move(doc)), status_(std::move(status)) {
  Create(SaveFormatSpec());
  CreateControls(kControls);
  Label1 = Get<TLabel>(idLabel);
  btnOK = Get<TButton>(idOK);
  btnCancel = Get<TButton>(idCancel);
  Panel1 = Get<TPanel>(idPanel);
  rbtnText = Get<TRadioButton>(idText);
  rbtnRichText = Get<TRadioButton>(idRichText);
  SetWindowPos(Panel1->Handle(), HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  EnableWindow(Panel1->Handle(), FALSE);
  SetDefaultButton(idOK);
  SetCancelButton(idCancel);
  btnCancel->ModalResult = mrCancel;
  btnOK->OnClick = [this](TControl&) { btnOKClick(); };

  SetCurrentHKEY(kHkeyCurrentUser);
  if (_SetCurrentSubKey(kRegProductKey, -1, 0, 0, kRegKeyRead) == kRegOk)
    rich_ = GetRegValueVBInteger(kSaveFormatValue, 1) != 0;
  _CloseCurrentKey(-1);
  (rich_ ? rbtnRichText : rbtnText)->SetChecked(true);
  RichEdit = CreateRichEdit(Handle());

  // White text would vanish on the document's white page.
  for (COLORREF* c : {&doc_.NormalText, &doc_.SearchText, &doc_.ReplText, &doc_.LocationLine, &doc_.ErrorLine})
    if (*c == 0xFFFFFF) *c = 0;
}

TfrmSaveFileFormat::~TfrmSaveFileFormat() {
  SetCurrentHKEY(kHkeyCurrentUser);
  if (_SetCurrentSubKey(kRegProductKey, 0, 0, 0) == kRegOk) SetRegVBInteger(kSaveFormatValue, rich_ ? 1 : 0);
  _CloseCurrentKey(-1);
}

void TfrmSaveFileFormat::btnOKClick() {
  rich_ = rbtnRichText->Checked();
  std::string path;
  std::string filter = std::string(rich_ ? "Rich Text files (*.rtf)|*.rtf" : "Text files (*.txt)|*.txt") +
                       "|All files (*.*)|*.*";
  if (!SelectSaveFile(Handle(), path, filter.c_str(), rich_ ? "rtf" : "txt")) {
    SetModalResult(mrCancel);
    return;
  }
  Hide();
  HCURSOR old = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  if (status_) status_("**** CREATING OUTPUT FILE.  PLEASE WAIT ****");
  PumpMessages(nullptr);
  bool ok = rich_ ? WriteRichTextFile(RichEdit, path.c_str(), doc_) : WriteTextFile(path.c_str(), doc_);
  if (ok) saved_ = path;
  SetCursor(old);
  if (status_) status_("");
  SetModalResult(ok ? mrOk : mrAbort);
}

// ---------------------------------------------------------------------------------------------
// Main window command

TOutputExport MakeOutputExport(TMainFrm& main) {
  TOutputExport doc;
  TGrepTextSeek* seeker = main.CurrentSeeker ? main.CurrentSeeker : &main.Seeker;
  char buffer[kLineTextSize];
  doc.SearchHeader = FormatSearchHeader(seeker->KeyText(), buffer, sizeof buffer);
  doc.OptionsHeader = FormatOptionsHeader(seeker->OptionBits, buffer, sizeof buffer);
  const int count = main.LineList->Count();
  doc.Lines.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) doc.Lines.push_back(main.LineList->Item(i));
  const TOutputListStyle& s = main.ListStyle;
  doc.Font = s.BaseFont;
  doc.NormalText = s.Colours.NormalText;
  doc.SearchText = s.Colours.SearchText;
  doc.ReplText = s.Colours.ReplText;
  doc.LocationLine = s.Colours.LocationLine;
  doc.ErrorLine = s.Colours.ErrorLine;
  return doc;
}

void SaveOutputToFile(TMainFrm& main) {
  TMainFrm* target = &main;
  TfrmSaveFileFormat dlg(&main, MakeOutputExport(main), [target](const char* text) {
    target->SetStatusText(text, 0);
  });
  main.ShowModalDialog(dlg);
}
