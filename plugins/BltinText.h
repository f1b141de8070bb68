// The built-in editor's model of a file: its encoding, and its lines, each with the bytes that
// end it, so that a save writes back every line the user did not change exactly as it was.
//
// Lines end where the search ends them: at a line feed, the carriage returns just before it
// and just after it belonging to the line end. A file that cannot be shown in an edit control
// and written back byte for byte (a NUL, bytes not valid in its encoding, a UTF-16 file of odd
// length) gets a reason, and the editor opens it read-only.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

enum class TFileText { Legacy, Utf8, Utf8Mark, Utf16LE, Utf16BE };

struct TTextLine {
  std::wstring text;
  std::wstring end;  // "" for the last line only
  bool operator==(const TTextLine& o) const { return text == o.text && end == o.end; }
};

struct TFileModel {
  TFileText encoding = TFileText::Utf8;
  std::vector<TTextLine> lines;  // at least one
  std::string readOnlyWhy;       // why it cannot be saved back exactly; empty when it can
};

// The system's ANSI code page: the code page of files that are neither UTF-16 nor UTF-8.
UINT LegacyPage();
// Reads the bytes of a file into a model.
void LoadModel(const std::string& raw, TFileModel& m);
// The text as the edit control shows it: the lines joined by CR LF.
std::wstring DisplayText(const TFileModel& m);
// The edit control's text back in lines, each line the user did not change with its own line
// end; a new line takes the line end of the line it was split from.
std::vector<TTextLine> MergeEdit(const std::vector<TTextLine>& old, const std::wstring& shown);
// The lines in the file's encoding; false when the legacy code page cannot hold them.
bool EncodeLines(const std::vector<TTextLine>& lines, TFileText enc, std::string& out);
// Names for the status bar.
const char* EncodingName(TFileText enc);
const char* LineEndStyle(const std::vector<TTextLine>& lines);
