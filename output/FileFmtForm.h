// Saving the output list: the two header lines (shared with printing), the plain-text and
// rich-text writers, and TfrmSaveFileFormat, which asks for the format and the file name.
#pragma once
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "Forms.h"
#include "OutputDraw.h"

// "Vextrace - search for \"<key>\" (<date> <time>)"; returns buffer (size bytes, cut to fit).
char* FormatSearchHeader(const char* keyText, char* buffer, size_t size);
// "(Options: CaseSensitive Y, WholeWord N, FilenameOnly N, Wildcards N)" from the option word.
char* FormatOptionsHeader(unsigned options, char* buffer, size_t size);

// What a save writes: the two header lines, the list's items (kind byte first, markers in
// place), and the font and five colours of the rich-text document.
struct TOutputExport {
  std::string SearchHeader, OptionsHeader;
  std::vector<std::string> Lines;
  TListFont Font;
  COLORREF NormalText = 0x000000, SearchText = 0x0000FF, ReplText = 0x00FFFF, LocationLine = 0xFF0000,
           ErrorLine = 0x000080;
};

// Where the save-file dialog opens: the folder of the last save of this run while it exists,
// else the user's Documents folder (never the program's own folder, which a user may not write).
std::string SaveStartFolder();

// Each item's text after its kind byte with bytes 1 to 4 left out.
std::string PlainLine(const std::string& item);

// Plain text: the two headers, 44 hyphens, an empty line, then every line; CR LF after each.
// The file is replaced only when all of it was written; false after a report. Texts are written
// in the process code page: UTF-8 under the program's manifest, then led by a byte-order mark
// when any text is not ASCII (so that every editor reads it as UTF-8); the legacy code page on
// Windows older than 10 1903, as before.
bool NeedsUtf8Mark(const TOutputExport& doc);
bool WriteTextFile(const char* path, const TOutputExport& doc);

// The list as a Rich Text document: the headers underlined, location and error lines in their
// colours, spans bold in theirs, all in the list's font. Written in the legacy code page: its
// characters as \'xx, every other as a \uN escape, so that any reader shows every script.
std::string RichTextDocument(const TOutputExport& doc);
// Saves RichTextDocument, whole or not at all; false after a report.
bool WriteRichTextFile(const char* path, const TOutputExport& doc);

// "Select file format" and its control ids.
enum TSaveFormatIds { idFmtLabel = 100, idFmtOK, idFmtCancel, idFmtPanel, idFmtText, idFmtRichText };
class TfrmSaveFileFormat : public vx::TForm {
 public:
  // status shows a text in the main window's status bar (null or empty clears it).
  TfrmSaveFileFormat(vx::TForm* owner, TOutputExport doc, std::function<void(const char*)> status);
  ~TfrmSaveFileFormat() override;  // remembers the format in "SaveFileAsRichText"

  vx::TLabel* Label1 = nullptr;
  vx::TButton *btnOK = nullptr, *btnCancel = nullptr;
  vx::TPanel* Panel1 = nullptr;
  vx::TRadioButton *rbtnText = nullptr, *rbtnRichText = nullptr;

  void btnOKClick();
  bool RichText() const { return rich_; }
  // The file the last OK wrote (empty when nothing was written).
  const std::string& SavedPath() const { return saved_; }

 private:
  TOutputExport doc_;
  std::function<void(const char*)> status_;
  bool rich_ = true;
  std::string saved_;
};

class TMainFrm;
// The main window's commands.
void SaveOutputToFile(TMainFrm& main);
// The export of the main window's list and its last run.
TOutputExport MakeOutputExport(TMainFrm& main);
