// TTextSwap: the replace engine. A seeker that rewrites every file it searches: the matches it
// accepts are replaced, and a changed file is swapped in place of the original, which stays
// beside it as a backup (file name + "." + BackupExt) until it is committed or rolled back.
//
// Byte for byte. The rewritten file differs from the original only inside the accepted
// replacements: the engine copies the original's bytes verbatim between them (line ends of any
// style, NULs, bytes 0x80-0xFF and a last line without a line break all survive), so no line
// length or line-end style limits what can be rewritten. A file without an accepted
// replacement is never touched.
//
// Per file (SeekFile): skip backups and the engine's own temporary files; scan; at the first
// match refuse a read-only file (notice through ReportSwap, nothing asked); at the first
// accepted replacement create the temporary file exclusively in the file's folder
// ("_MF__vv_._0_", or "_MF__vv_._<n>_" when that name is taken: an existing file is never
// overwritten); after the scan swap it in (SwapIn: the original keeps its identity under the
// backup name, the file's name never stands empty; whatever fails, the original is back
// under its own name before the failure is reported). The rewritten file keeps the original's
// attributes. Without soKeepBackups the backup is deleted once the swap succeeded. A file
// whose backup path would be over the system's limit (which the backup search and the calls
// that delete and restore backups keep to) is refused with a notice.
// A stop (Abort), an saAbort answer, a failed write, or a file changed by another program
// during the run (its size or last-write time differ from the scan's, or a replaced span no
// longer holds the match) drops the file's changes: the file stays as it is now, and a notice
// after its changed lines says so. FileSwaps and RunSwaps count only files swapped in.
//
// Hooks for the window side: ConfirmSwap asks before each replacement while soConfirmSwap is
// set; ReportSwap receives each changed line (soShowSwaps or soConfirmSwap: replacements are
// then marked with MATCH_BEGIN/MATCH_END in NewText) and the notices of refused files.
//
// soNamesOnly never reaches the scan: the engine always needs every match of a file.
//
// Replacements with groups. In regex mode the replacement may refer to the match: \& is the
// whole match, \1 to \9 its groups (one that did not take part inserts nothing), \\ one
// backslash; any other backslash pair is kept as written. Each match gets its own expansion,
// which the question and the changed lines show. A plain replacement is always literal.
//
// Encodings. The replacement (in TextCodePage, like the search text) is written in the file's
// own encoding: as UTF-8 in a UTF-8 file; in the legacy code page in a legacy file, where a
// replacement that has no form there refuses the file (an error line through ReportSwap, the
// file untouched); in a UTF-16 file as UTF-16 of the file's byte order, its byte-order mark
// kept. A UTF-16 file is copied through the same converter the seeker reads it with and
// encoded back as it is written; one that would not come back byte for byte (an unpaired
// surrogate, an odd length, a replacement that splits a character) is refused the same way.
// A file of ASCII alone so far, whose encoding the replacement needs, is looked at ahead up
// to its first byte 0x80-0xFF; a file of ASCII alone takes the process's own encoding.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "TextSeek.h"

struct TFoundFile;

// The answer of ConfirmSwap. Any value other than saReplace, saSkip or saContinue is taken as
// saAbort.
enum TSwapAnswer : int {
  saNone = 0,      // no answer yet (the dialog's pending state)
  saReplace = 1,   // make this replacement
  saSkip = 2,      // keep the matched text
  saContinue = 3,  // make this and every later replacement of the run without asking
  saAbort = 4,     // drop the current file's changes and stop the file
};

constexpr const char* kBackupExt = "VextraceBak";
constexpr const char* kSwapTempName = "_MF__vv_._0_";

class TTextSwap : public TGrepTextSeek {
 public:
  // backupExt null: "VextraceBak" (with or without a leading "."; not copied, must outlive
  // the engine). The replace dialog passes (nullptr, replacement, nullptr, 0, nullptr).
  TTextSwap(const char* searchText, const char* swapText, const char* fileName = nullptr,
            uint32_t options = 0, const char* backupExt = nullptr);
  ~TTextSwap() override;

  // Receives every matching line: decides each replacement (ConfirmSwap), reports the changed
  // line (ReportSwap) and writes the file's bytes up to the line's last match. A notice
  // (LineNo 0) goes to ReportSwap. Returns false to stop the file (saAbort, failed write).
  bool LineFound(TSeekLine& line) override;
  // Rewrites one file; returns the replacements written to it, 0 when it was skipped, had none
  // or failed (every failure is reported). options kKeepOptions uses OptionBits.
  int SeekFile(const char* fileName = nullptr, const char* searchText = nullptr,
               uint32_t options = kKeepOptions) override;

  // Asked before each replacement while soConfirmSwap is set. matchPos points at the match's
  // MATCH_BEGIN in line.Text; swapPos at the replacement's MATCH_BEGIN in line.NewText, which
  // then holds the replacements made so far on the line (marked), this one (marked) and the
  // rest of the line unchanged without markers. Text and NewText hold whole lines of any
  // length (line.Length and SwapLength give their byte counts). Default: saReplace.
  virtual TSwapAnswer ConfirmSwap(TSeekLine& line, char* matchPos, char* swapPos);
  // A changed line (Matches > 0, NewText set and marked), or a notice (Matches 0, LineNo 0,
  // Text the notice, NewText null). NewText may be lengthened by one byte in place (at least
  // two spare bytes follow its terminator). Default: nothing.
  virtual void ReportSwap(TSeekLine& line);

  // Stores a copy of the replacement text (null: only returns the current one); returns the
  // stored text, or null when it cannot be allocated.
  const char* SetSwapString(const char* text);
  const char* SwapString() const { return SwapText ? SwapText : ""; }

  // Commits (deletes) or rolls back (restores) every backup with BackupExt in the folders of
  // the ';'-separated start locations (and below them with subDirs). Every failure is
  // reported where it happens and the others go on; returns how many backups failed. Folders
  // left out in the start locations ("!name", "!path") are not searched, and the backups of files
  // left out in fileSpecs ("!*.min.js") are not touched, as the run that made them left them.
  int ProcessBackups(const char* startDirs, bool commit, bool subDirs, const char* fileSpecs = nullptr);
  // The folders of a start-location list, in order: blanks around items and one trailing
  // slash dropped, a wildcard item or a file cut back to its folder ("." without one), items
  // naming nothing and exclusions ("!...") dropped.
  static std::vector<std::string> SplitStartList(const char* startDirs);
  // Deletes (commit) or restores one backup; the finder's callback of ProcessBackups, with
  // context non-null for commit. Counts a failure in BackupFailures.
  void ProcessBackupFile(TFoundFile* found, void* commit);

  // The backup name of a file: path + "." + BackupExt (no "." doubled).
  std::string BackupName(const char* path) const;

  std::string TempPath;        // temporary file of the current file (empty outside a swap)
  int TempFile = -1;           // its descriptor while open, else -1
  int FileSwaps = 0;           // replacements accepted in the current file (made, once it is done)
  int RunSwaps = 0;            // replacements made in the run's swapped files (the owner zeroes it)
  char* SwapLine = nullptr;    // the line being rebuilt (NewText), grown as needed
  int SwapLength = 0;          // bytes in SwapLine (markers included)
  const char* BackupExt;       // backup extension, default kBackupExt
  int BackupFailures = 0;      // failures of the last ProcessBackups

 protected:
  char* SwapText = nullptr;    // the replacement text
  unsigned SwapCap = 0;        // bytes allocated for SwapText
  unsigned SwapLen = 0;        // its length
  std::string SwapUtf8_, SwapLegacy_;  // its forms
  bool SwapHasLegacy_ = false;
  unsigned SwapFormsCp_ = 0;   // the code page the forms were made from (0: none made)
  const char* SwapForm_ = nullptr;  // the form written into the current file
  size_t SwapFormLen_ = 0;
  // The form as pieces (regex mode): group -1 a run of the form's bytes, 0 the whole match,
  // 1-9 a group.
  struct SwapPiece {
    int group;
    size_t from, length;
  };
  std::vector<SwapPiece> Pieces_;
  bool Expands_ = false;             // the pieces differ from the form as it stands
  std::vector<std::string> Expanded_;  // the replacement of each match of the line at hand

 private:
  struct Work;                 // state of the file being rewritten (TextSwap.cpp)
  friend struct Work;
  Work* Work_ = nullptr;

  bool SkipAsInput(const char* path) const;
  bool ChooseSwapForm();
  TTextEncoding LookAhead();
  void Refuse(const char* format);
  bool Fill16();
  bool WriteRaw(const char* data, size_t size);
  bool CheckWritable();
  bool EnsureSwapLine(long long size);
  bool SetSwapLine(const std::string& text);
  bool BuildLine(TSeekLine& line);
  void RawLine(const TSeekLine& line);
  void SplitReferences();
  void ExpandLine(const TSeekLine& line);
  std::string SwapFor(int match) const;
  bool WriteLine(const TSeekLine& line, int count);
  bool StartTemp();
  bool Fill();
  bool CopyUpTo(long long offset);
  bool Emit(const char* data, size_t size);
  bool FlushOut();
  bool WriteAll(const char* data, size_t size);
  bool FinishTemp();
  void DropTemp();
  int SwapIn(const char* path);
  bool RenameIn(const char* path, const std::string& backup, bool linked);
  bool SkipMatch(const char* match, size_t size);
  bool ChangedOnDisk();
  void Notice(const std::string& text);
  void ReportDropped();

  TTextSwap(const TTextSwap&) = delete;
  TTextSwap& operator=(const TTextSwap&) = delete;
};
