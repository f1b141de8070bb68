/*
 * Turns the state of a search run into option words and display text, without touching any window.
 * The check boxes become a stored bit word and back, and separately the option words of the seeker
 * and the finder. The formatters write into a caller's buffer and pass snprintf's result through
 * Clamp, so the returned length matches what the buffer holds even when the text was cut.
 */
#include "RunFormat.h"

#include <cstdio>
#include <cstring>

#include "Filefind.h"
#include "TextSeek.h"

const char kAbortText[] = "*********** USER ABORTED SEARCH ! ***********";
const char kSearchHint[] = "Start/stop the search|Start the search, or stop it after it has started";
const char kStopCaption[] = "&Stop Search!";
const char kStartCaption[] = "&Start Search";
// A format with a single %s, which the caller fills with the name of what is missing before
// showing it.
const char kNoFileSpecText[] =
    "No %s was specified. Click the Help button to see the relevant Help page. This will show you "
    "the best way to specify directories and file specs";

namespace {

// snprintf that reports what it actually wrote (never more than cap - 1).
int Clamp(int n, int cap) {
  if (cap <= 0) return 0;
  if (n < 0) return 0;
  // snprintf returns the length the whole text would have had: 25 characters into a cap of 10
  // return 25, but only 9 and the terminator were stored.
  return n >= cap ? cap - 1 : n;
}

}  // namespace

unsigned OptionBoxesToBits(const TOptionBoxes& b) {
  return (b.ignoreCase ? 0x01u : 0u) | (b.wholeWord ? 0x02u : 0u) | (b.noTextCheck ? 0x04u : 0u) |
         (b.filenameOnly ? 0x08u : 0u) | (b.regExpr ? 0x10u : 0u) | (b.subDirs ? 0x40u : 0u);
}

// Bits without a box are ignored, so a word converted to boxes and back loses them.
TOptionBoxes OptionBoxesFromBits(unsigned bits) {
  TOptionBoxes b;
  b.ignoreCase = (bits & 0x01) != 0;
  b.wholeWord = (bits & 0x02) != 0;
  b.noTextCheck = (bits & 0x04) != 0;
  b.filenameOnly = (bits & 0x08) != 0;
  b.regExpr = (bits & 0x10) != 0;
  b.subDirs = (bits & 0x40) != 0;
  return b;
}

unsigned SeekerOptionsFor(unsigned extra, const TOptionBoxes& b) {
  unsigned bits = extra | soNoTextCheck;
  if (b.ignoreCase) bits |= soIgnoreCase;
  if (b.filenameOnly) bits |= soNamesOnly;
  if (b.wholeWord) bits |= soWholeWord;
  if (b.regExpr) bits |= soRegExpr;
  return bits;
}

// Reports of specs that match nothing are requested only when subfolders are not searched.
unsigned FinderOptionsFor(const TOptionBoxes& b) {
  // A path too long to search is listed as an error line: a box for each would hold up a run.
  return (b.subDirs ? ffSubDirs : ffReportNoMatch) | ffHidden | ffNoticeTooLong;
}

int FormatLocationLine(char* buf, int cap, const char* fileName, int lineNo) {
  return Clamp(std::snprintf(buf, cap, "%s", LocationLine(fileName, lineNo).c_str()), cap);
}

std::string LocationLine(const char* fileName, int lineNo) {
  std::string text = fileName ? fileName : "<UNKNOWN FILE NAME>";
  return text + ", Line No " + std::to_string(lineNo);
}

// The path comes last, so a cut shortens it and leaves the count intact.
int FormatProgressText(char* buf, int cap, int matches, const char* path) {
  return Clamp(std::snprintf(buf, cap, "%d match(es) so far. Searching %s", matches, path ? path : ""),
               cap);
}

int FormatSearchSummary(char* buf, int cap, int matches, int filesMatched, int filesSearched) {
  return Clamp(std::snprintf(buf, cap, "----%d match(es) found in %d file(s). %d file(s) searched----",
                             matches, filesMatched, filesSearched),
               cap);
}

int FormatLeftOutLine(char* buf, int cap, int files, int folders) {
  return Clamp(std::snprintf(buf, cap, "----%d file(s) and %d folder(s) left out----", files, folders), cap);
}

int ShortVersion(const char* version, char* buf, int cap) {
  if (cap <= 0) return 0;
  if (!version) version = "";
  const char* first = std::strchr(version, '.');
  const char* second = first ? std::strchr(first + 1, '.') : nullptr;
  int len = second ? static_cast<int>(second - version) : static_cast<int>(std::strlen(version));
  if (len > cap - 1) len = cap - 1;
  std::memcpy(buf, version, len);
  buf[len] = '\0';
  return len;
}

int DirectoryOf(const char* path, char* buf, int cap) {
  if (cap <= 0) return 0;
  if (!path) path = "";
  const char* slash = std::strrchr(path, '\\');
  const char* fwd = std::strrchr(path, '/');
  // With both kinds of slash present, the later one ends the directory.
  if (fwd && (!slash || fwd > slash)) slash = fwd;
  // A path without a slash gives an empty directory.
  int len = slash ? static_cast<int>(slash - path) : 0;
  // A drive root ("C:\") keeps its backslash.
  if (slash && len == 2 && path[1] == ':') len = 3;
  if (len > cap - 1) len = cap - 1;
  std::memcpy(buf, path, len);
  buf[len] = '\0';
  return len;
}
