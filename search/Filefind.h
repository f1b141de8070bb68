// TFileFind: enumerates the files of one start location (a directory, one file, or a directory
// followed by a wildcard name) that match a list of file specifications, optionally descending
// into every sub-directory, and hands each accepted entry to a callback. It never opens files.
// Files and folders can be left out: "!PATTERN" among the file specs leaves out the files
// whose name matches, SetExcludedFolders the folders; a folder left out is never listed.
#pragma once
#include <windows.h>

#include <string>
#include <unordered_set>
#include <vector>

#include "LongPath.h"

// Option bits (OptionBits).
enum : unsigned {
  ffSubDirs = 0x001,        // descend into every sub-directory, depth first
  ffDirsOnly = 0x002,       // report directories instead of files
  ffSingleFile = 0x004,     // the start location is one file (set by SetStartPath only)
  ffReportNoMatch = 0x010,  // a specification matching nothing gives a notice (Found false)
  ffSkipReadOnly = 0x020,   // drop read-only entries
  ffWithDirs = 0x040,       // report directories as well as files
  ffShowAbort = 0x080,      // show "User aborted search!" when aborted
  ffHidden = 0x100,         // report hidden entries too
  ffNoticeTooLong = 0x200,  // a found path too long for the buffers becomes a notice, not a box
};

// The record handed to the callback; valid only during the call.
struct TFoundFile {
  char* Path;           // full path of the entry, or the notice text
  unsigned Attributes;  // FILE_ATTRIBUTE_* bits; 0 for a notice
  bool Found;           // false for a notice ("No files matching", a path too long)
};

// callback(object, record, context)
using TFileFoundFunc = void (*)(void* object, TFoundFile* found, void* context);

// Binds a member function void T::M(TFoundFile*, void*) as a finder callback:
//   TFileFind finder(FoundThunk<TMainFrm, &TMainFrm::OnFileFound>, this, ...);
template <class T, void (T::*M)(TFoundFile*, void*)>
void FoundThunk(void* object, TFoundFile* found, void* context) {
  (static_cast<T*>(object)->*M)(found, context);
}

class TFileFind {
 public:
  // Path limits in characters as Windows counts them (UTF-16 units): the longest path the wide
  // calls take, with its terminator. The buffers hold them in the process code page, where a
  // character takes up to three bytes (UTF-8).
  static constexpr int kSearchPathSize = kLongPathUnits + 1;
  static constexpr int kOutPathSize = kLongPathUnits + 1;
  static constexpr int kSearchPathBytes = kSearchPathSize * 3;
  static constexpr int kOutPathBytes = kOutPathSize * 3;

  // A null start path means the process's current directory; a null list leaves it empty.
  TFileFind(TFileFoundFunc callback, void* object, unsigned options, const char* start_path,
            const char* specs, void* context);
  virtual ~TFileFind();

  // Sets the start location; returns the SearchPath buffer, or null (reported) on failure.
  char* SetStartPath(const char* path);
  // Splits a ';'-separated specification list; returns the Specs array, or null.
  char** SetFileSpecs(const char* text, bool clear_if_empty);
  // Enumerates; every argument is optional (null / -1 keeps the current one). Returns Count,
  // or -1 when there is no specification or no callback.
  int Find(const char* path = nullptr, const char* specs = nullptr,
           TFileFoundFunc callback = nullptr, void* object = nullptr, int options = -1,
           void* context = nullptr);

  // From now until the next call, a file is reported at most once however many start
  // locations and specifications reach it (same full path, without regard to case).
  void ReportEachFileOnce();

  // Folders to leave out, each as written behind a '!': a name or wildcard pattern ("node_modules",
  // "obj*") leaves out every folder of that name below a start location; a path (it holds '\', '/'
  // or ':') leaves out that folder, and a start location that is it or lies inside it.
  void SetExcludedFolders(const std::vector<std::string>& entries);
  // The exclusions of a ';'-separated list: the entries written "!TEXT", as TEXT, blanks around
  // it dropped.
  static std::vector<std::string> Exclusions(const char* list);
  // Whether a name matches a wildcard pattern ('*' any run, '?' one character; "*.*" matches
  // every name), without regard to case.
  static bool NameMatches(const char* name, const char* pattern);
  // Entries left out by the exclusions; zeroed by the owner, as Count is.
  int FilesLeftOut = 0;
  int FoldersLeftOut = 0;

  bool Abort;
  bool OnceOnly;
  unsigned OptionBits;
  int Count;

  const char* GetSearchPath() const { return SearchPath; }
  const char* GetOutPath() const { return OutPath ? OutPath : ""; }
  char** Specs;

 private:
  TFileFind(const TFileFind&) = delete;
  TFileFind& operator=(const TFileFind&) = delete;

  // Sub-directories of a directory, when its files were listed with "*" or "*.*".
  struct SubDirList {
    bool listed = false;
    std::vector<std::string> names;
  };

  // Each returns false when the enumeration was aborted.
  bool FindInDir(SubDirList* subdirs);
  bool FindInSubDirs(SubDirList* known);
  // Moves SearchPath into a sub-directory; false (reported) when it cannot be entered.
  bool EnterSubDir(const char* name);
  void Report(char* path, unsigned attributes, bool found);
  // Counts and reports the file in OutPath, unless it was reported already since
  // ReportEachFileOnce.
  void ReportFound(unsigned attributes);
  // A path of prefix + name that does not fit a limit of limit characters: a box, or during Find
  // with ffNoticeTooLong a notice to the callback (so a long run is never held up).
  void ReportTooLong(const char* prefix, const char* name, int limit, bool finding);
  void FreeSpecs();
  // Whether a file named name (in the folder being listed) is left out; counts it once.
  bool FileLeftOut(const char* name, const std::string& key);
  // Whether the folder path (no separator at its end), named name, is left out.
  bool FolderLeftOut(const std::string& path, const char* name) const;
  // Whether the start location lies in a folder left out by its path; counts it.
  bool StartLeftOut();
  void ForgetPath();
  // FindFirstFileEx / FindNextFile on the UTF-16 form of path (any length); the name lands in
  // FoundName.
  HANDLE FirstEntry(const char* path);
  bool NextEntry(HANDLE h);

  int NameOffset;
  char* OutPath;
  char* SpecText;
  char* NamePos;
  char* SearchPath;
  void* Context;
  WIN32_FIND_DATAW FindData;  // listed in UTF-16: a name may take more bytes than cFileName of the A form holds
  std::string FoundName;      // FindData's name in the process code page
  TFileFoundFunc Callback;
  void* Object;
  std::string SpecSource;  // the list as last given, before it was split
  std::string NoticeText;  // a notice too long for OutPath
  // Names reported (OnceOnly) and too-long names refused, in the directory being listed;
  // both compared without regard to case.
  std::unordered_set<std::string> OnceNames;
  std::unordered_set<std::string> TooLongNames;
  // Full paths (upper-cased UTF-16) reported since ReportEachFileOnce.
  bool EachFileOnce = false;
  std::unordered_set<std::wstring> ReportedPaths;
  // Exclusions, upper-cased UTF-16: file patterns, folder name patterns, folder paths (their
  // PathKey form). Files left out in the folder being listed, so that each counts once.
  std::vector<std::wstring> ExcludedSpecs;
  std::vector<std::wstring> ExcludedNames;
  std::vector<std::wstring> ExcludedPaths;
  std::unordered_set<std::string> LeftOutNames;
  char AllSpec[2] = {'*', '\0'};  // the list of a specification text holding exclusions only
};
