// Clicks on the output list: a click copies the line (a location line: the file path), a
// double-click opens the file at the line in the default editor with the marked text selected
// and puts the run's key text on the clipboard.
//
// The work is done on a TListContext, so it runs without a window; the main window's handlers
// (InstallListHandlers) fill one from TMainFrm.
#pragma once
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "Clipboard.h"  // PutClipboardText

struct TListContext {
  // Text of list item index (kind byte first); false for an index outside the list.
  std::function<bool(int index, std::string& text)> Item;
  int Selected = -1;                  // selected item, -1 for none
  char* LineText = nullptr;           // the parsed text (cut to LineTextSize - 1 bytes)
  int LineTextSize = 0;
  unsigned* LineNo = nullptr;         // line number of the last location line parsed
  int* HighlightCol = nullptr;        // marked text found last (length 0: not found yet)
  int* HighlightLen = nullptr;
  unsigned Options = 0;               // option bits of the run's seeker
  bool OwnSeeker = true;              // the list comes from a search run (not a replace run)
  std::string KeyText;                // the run's key text
  HWND Owner = nullptr;               // clipboard owner and editor's parent
  int HighlightItem = -1;             // list item the highlight was taken from
  std::string ClipText;               // what the last parse put on the clipboard
};

// Parses item index into LineText, the line number and the highlight; puts the text on the
// clipboard unless it is empty.
void ParseListLine(TListContext& c, int index);
// Sets the highlight from a marked line (text, or item index when text is null).
void FindMarkedText(TListContext& c, int index, const char* text);
void OnLineListClick(TListContext& c);
// The open request; by default OpenInEditor.
using TOpenRequest = std::function<bool(HWND, const char* file, const char* key, unsigned options, int line,
                                        int column, int length)>;
void OnLineListDblClick(TListContext& c, const TOpenRequest& open);

// The column and length of the marked text as editors get them: in UTF-16 units (characters as
// Windows counts them) of line lineNo of file. In: bytes of the listed item (kind byte first;
// column counted after the kind byte). A line listed whole is used as it is; a match listed in
// an excerpt ("..." where text was left out) is looked up in the real line (of a file in any
// encoding), behind the excerpts of the same line listed before it (earlier, in list order);
// when that line cannot be read or the text is not found there, the column is the one in the
// listed text.
void HandOffColumn(const char* file, unsigned lineNo, const std::string& listed, int& column, int& length,
                   const std::vector<std::string>& earlier = {});


// Connects the main window's list handlers.
void InstallListHandlers();
