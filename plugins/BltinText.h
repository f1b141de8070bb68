// The built-in editor's model of a file: its encoding, its whole text decoded in one buffer,
// and a table of where each line starts, so that a file of a million lines loads in moments
// and a save writes back every line the user did not change exactly as it was.
//
// Lines end where the search ends them: at a line feed, the carriage returns just before it
// and just after it belonging to the line end. A file that cannot be shown in an edit control
// and written back byte for byte (a NUL, bytes not valid in its encoding, a UTF-16 file of odd
// length) gets a reason, and the editor opens it read-only.
#pragma once
#include <windows.h>

#include <cstdint>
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
  std::wstring text;              // the whole file, line ends included
  std::vector<uint32_t> starts;   // where each line starts in text; at least one
  std::wstring commonEnd = L"\r\n";  // the most common line end: for a new line that needs one
  std::string readOnlyWhy;        // why it cannot be saved back exactly; empty when it can
};

// The system's ANSI code page: the code page of files that are neither UTF-16 nor UTF-8.
UINT LegacyPage();
// Reads the bytes of a file into a model.
void LoadModel(const std::string& raw, TFileModel& m);
size_t LineCount(const TFileModel& m);
// The line that holds the text offset.
size_t LineOf(const TFileModel& m, size_t offset);
// count lines from first, each with its own line end.
std::vector<TTextLine> Lines(const TFileModel& m, size_t first, size_t count);
// Puts the lines in place of count lines from first.
void ReplaceLines(TFileModel& m, size_t first, size_t count, const std::vector<TTextLine>& lines);
// count lines from first as the edit control shows them: joined by CR LF.
std::wstring DisplayText(const TFileModel& m, size_t first, size_t count);
// The edit control's text back in lines, each line the user did not change with its own line
// end; a new line takes the line end of the line it was split from (common when it has none).
std::vector<TTextLine> MergeEdit(const std::vector<TTextLine>& old, const std::wstring& shown,
                                 const std::wstring& common = L"\r\n");
// The first place of key in the text from offset from on; npos when there is none.
size_t SearchText(const std::wstring& text, const std::wstring& key, size_t from, bool matchCase);
// The model in the file's encoding; false when the legacy code page cannot hold it.
bool EncodeModel(const TFileModel& m, std::string& out);
// Names for the status bar.
const char* EncodingName(TFileText enc);
const char* LineEndStyle(const TFileModel& m);
