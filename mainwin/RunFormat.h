// Texts and option words of a search run: the output list's line formats, the status texts,
// the summary line, and the mapping between the option check boxes and their bit words.
// Free of windows so that the formats can be tested on their own.
#pragma once
#include <string>

// Line kinds (lkMatch ... lkLocation) are declared with the list's drawing (OutputDraw.h).
// AddOutputLine's kind argument 1: the text already starts with its kind byte.
constexpr int kKindInText = 1;

// Size of the main window's composition buffer for list lines and status texts.
constexpr int kLineTextSize = 900;

extern const char kAbortText[];       // the abort line and status text
extern const char kSearchHint[];      // hint of the Start/Stop command while idle
extern const char kStopCaption[];     // caption of a Start control during a run
extern const char kStartCaption[];    // and after it
extern const char kNoFileSpecText[];  // the box shown when a location has no file spec

// The check boxes of the main window, as they are stored in the "Options" value.
struct TOptionBoxes {
  bool ignoreCase = false;    // 0x01
  bool wholeWord = false;     // 0x02
  bool noTextCheck = false;   // 0x04
  bool filenameOnly = false;  // 0x08
  bool regExpr = false;       // 0x10
  bool subDirs = false;       // 0x40 (0x20 is not used)
};

unsigned OptionBoxesToBits(const TOptionBoxes& boxes);
TOptionBoxes OptionBoxesFromBits(unsigned bits);

// The seeker's option word for a run: the extra bits, the boxes' search bits, and always the
// no-text-check bit (the run checks files itself).
unsigned SeekerOptionsFor(unsigned extra, const TOptionBoxes& boxes);
// The finder's option word for a run (paths too long to search become notices).
unsigned FinderOptionsFor(const TOptionBoxes& boxes);

// Each writes at most cap bytes (terminator included, cut when longer) and returns the length
// written. The location line: "<file>, Line No <n>".
int FormatLocationLine(char* buf, int cap, const char* fileName, int lineNo);
// The same text whole, however long the path.
std::string LocationLine(const char* fileName, int lineNo);
// "%d match(es) so far. Searching %s"
int FormatProgressText(char* buf, int cap, int matches, const char* path);
// "----%d match(es) found in %d file(s). %d file(s) searched----"
int FormatSearchSummary(char* buf, int cap, int matches, int filesMatched, int filesSearched);
// "----%d file(s) and %d folder(s) left out----": what the exclusions of a run kept from it.
int FormatLeftOutLine(char* buf, int cap, int files, int folders);

// The first two numbers of a dotted version ("2.7.0.5" -> "2.7"; "3" stays "3").
int ShortVersion(const char* version, char* buf, int cap);
// The directory of a full file path without its trailing backslash; a drive root keeps it
// ("C:\\x\\a.exe" -> "C:\\x", "C:\\a.exe" -> "C:\\").
int DirectoryOf(const char* path, char* buf, int cap);
