// Texts of the replace dialog that need no window: the line a confirmation box shows, the
// replace run's summary, the outcome lines of a commit or undo, and the option bits the dialog
// stores.
#pragma once
#include <cstdint>
#include <string>

#include "TextEncoding.h"

// What a confirmation box shows: the line without markers, tabs expanded to blanks up to the
// next multiple of kSwapTabSize (columns counted from 0, at least one blank per tab), and the
// span to select in it. Text is in the process code page; columns, SelStart and SelLength count
// UTF-16 units, as an edit box counts its positions.
struct TSwapDisplay {
  std::string Text;
  int SelStart = 0;
  int SelLength = 0;
};

constexpr int kSwapTabSize = 4;
// A line longer than this (after tab expansion) is shown cut around the span: at most
// kSwapShownBefore characters before it, the span itself (cut to kSwapShownMax), and what
// follows up to kSwapShownMax characters in all; "..." stands where text was left out.
constexpr int kSwapShownMax = 1000;
constexpr int kSwapShownBefore = 160;

// line: length bytes (NULs allowed) with markers, in encoding enc (the legacy code page, or
// UTF-8: a UTF-16 file's lines come as UTF-8); span: the MATCH_BEGIN of the span to select
// inside it. Bytes 1-4 (line kinds and markers) are left out; a line end at the very end is
// dropped and other control bytes but tabs show as blanks, so that the box shows one line.
TSwapDisplay MakeSwapDisplay(const char* line, int length, const char* span, TTextEncoding enc = teUtf8);

// What the output list gets of a reported line: the line itself when it fits kListExcerptMax
// bytes, else an excerpt from kExcerptContext bytes before its first marker, at most that long,
// with "..." where bytes were left out and a span cut at the end closed. (The list draws long
// runs of text badly, and the seeker's own excerpts are of this size.)
constexpr int kListExcerptMax = 512;
std::string ListExcerpt(const char* text);

// "----%d match(es) found in %d file(s), and %d substitutions made. %d file(s) searched----"
int FormatSwapSummary(char* buf, int cap, int matches, int filesMatched, int swaps, int filesSearched);

// The last line a commit or undo adds: "***** CHANGES COMMITTED! *****" / "... ROLLED BACK! ...".
std::string ChangesLine(bool commit);
// The error line before it when backups failed: "%d backup file(s) could not be deleted"
// (commit) or "... restored" (undo).
std::string BackupFailureLine(bool commit, int failures);

// The dialog's three boxes as stored in "SwapOptions" (soConfirmSwap, soUseEditor,
// soKeepBackups; no other bit is ever written) and back.
struct TSwapBoxes {
  bool confirm = false;
  bool useEditor = false;
  bool rollback = false;
};
uint32_t SwapBoxesToBits(const TSwapBoxes& boxes);
TSwapBoxes SwapBoxesFromBits(uint32_t bits);
