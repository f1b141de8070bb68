#include "Filefind.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "ErrorReport.h"
#include "FileUtil.h"
#include "ProcText.h"

namespace {

inline bool IsBlank(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

// "*" and "*.*" list every entry of a directory, so a listing made for one of them also
// yields the sub-directories and spares a second listing of the same directory.
inline bool ListsEverything(const char* spec) {
  return strcmp(spec, "*") == 0 || strcmp(spec, "*.*") == 0;
}

inline bool IsDescendable(const WIN32_FIND_DATAW& fd) {
  return (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && fd.cFileName[0] != L'.';
}

// Names compared as the file system compares them: upper-cased in UTF-16, so that "ÉTÉ.txt"
// and "été.txt", or Cyrillic names in either case, are the same name.
std::string FoldCase(const char* name) {
  std::wstring key = ProcToWide(name, strlen(name));
  if (!key.empty()) CharUpperBuffW(&key[0], static_cast<DWORD>(key.size()));
  return ProcFromWide(key.data(), key.size());
}

// A full path as the file system tells files apart: its long form (a start location may be
// given with short names, which hold a '~') and upper-cased in UTF-16.
std::wstring PathKey(const char* path) {
  std::wstring key = ProcToWide(path, strlen(path));
  if (key.find(L'~') != std::wstring::npos) {
    const std::wstring wide = WidePath(key);
    std::wstring full(GetLongPathNameW(wide.c_str(), nullptr, 0), L'\0');
    DWORD n = full.empty() ? 0 : GetLongPathNameW(wide.c_str(), &full[0], static_cast<DWORD>(full.size()));
    if (n > 0 && n < full.size()) key = PlainForm(full.substr(0, n));
  }
  if (!key.empty()) CharUpperBuffW(&key[0], static_cast<DWORD>(key.size()));
  return key;
}

// A text upper-cased in UTF-16, as names are compared.
std::wstring Upper(const char* text) {
  std::wstring key = ProcToWide(text, strlen(text));
  if (!key.empty()) CharUpperBuffW(&key[0], static_cast<DWORD>(key.size()));
  return key;
}

// '*' any run of characters, '?' exactly one; both texts upper-cased. Linear in practice: on a
// mismatch only the last '*' is widened, never an earlier one.
bool WildMatch(const std::wstring& name, const std::wstring& pattern) {
  if (pattern == L"*.*") return true;
  size_t n = 0, p = 0, star = std::wstring::npos, mark = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == L'?' || pattern[p] == name[n])) {
      ++n;
      ++p;
    } else if (p < pattern.size() && pattern[p] == L'*') {
      star = p++;
      mark = n;
    } else if (star != std::wstring::npos) {
      p = star + 1;
      n = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == L'*') ++p;
  return p == pattern.size();
}

bool AnyMatches(const std::vector<std::wstring>& patterns, const char* name) {
  if (patterns.empty()) return false;
  const std::wstring key = Upper(name);
  for (const std::wstring& pattern : patterns)
    if (WildMatch(key, pattern)) return true;
  return false;
}

// Whether the path key lies in the folder key, or is it.
bool Inside(const std::wstring& path, const std::wstring& folder) {
  if (path.compare(0, folder.size(), folder) != 0) return false;
  return path.size() == folder.size() || folder.back() == L'\\' || path[folder.size()] == L'\\';
}

// The name part of a full path.
const char* FileNameOf(const char* path) {
  const char* name = path;
  for (const char* p = path; *p; ++p)
    if (*p == '\\' || *p == '/' || *p == ':') name = p + 1;
  return name;
}

inline bool IsPathEntry(const std::string& entry) { return entry.find_first_of("\\/:") != std::string::npos; }

// Characters of a path piece as Windows counts them (UTF-16 units); never more than its bytes.
inline size_t Units(const char* text, size_t bytes) { return static_cast<size_t>(ProcWideUnits(text, bytes)); }

// True when the bytes of a path (process code page) come to limit characters or more. A
// character takes at least one byte, so only a path of that many bytes needs counting.
inline bool AtLimit(const char* path, size_t bytes, size_t limit) {
  return bytes >= limit && Units(path, bytes) >= limit;
}

}  // namespace

TFileFind::TFileFind(TFileFoundFunc callback, void* object, unsigned options,
                     const char* start_path, const char* specs, void* context)
    : Abort(false),
      OnceOnly(false),
      OptionBits(options),
      Count(0),
      Specs(nullptr),
      NameOffset(0),
      OutPath(nullptr),
      SpecText(nullptr),
      NamePos(nullptr),
      SearchPath(nullptr),
      Context(context),
      FindData(),
      Callback(callback),
      Object(object) {
  SetStartPath(start_path);
  SetFileSpecs(specs, false);
}

TFileFind::~TFileFind() {
  FreeSpecs();
  delete[] SearchPath;
  delete[] OutPath;
}

void TFileFind::FreeSpecs() {
  ExcludedSpecs.clear();
  delete[] Specs;
  delete[] SpecText;
  Specs = nullptr;
  SpecText = nullptr;
  SpecSource.clear();
}

void TFileFind::ReportTooLong(const char* prefix, const char* name, int limit, bool finding) {
  std::string path = std::string(prefix) + name;
  if (path.size() > 360) {
    const size_t head = ProcCharStart(path.data(), path.size(), 170);
    const size_t tail = ProcCharStart(path.data(), path.size(), path.size() - 170);
    path = path.substr(0, head) + " ... " + path.substr(tail);
  }
  if (!finding || !(OptionBits & ffNoticeTooLong)) {
    ReportError("Path too long to search (the limit is %d characters); it was skipped:\n%s",
                limit - 1, path.c_str());
    return;
  }
  char head[96];
  snprintf(head, sizeof head, "%sPath too long to search (the limit is %d characters), skipped: ",
           "******** ", limit - 1);
  NoticeText = head + path;
  Report(&NoticeText[0], 0, false);
}

// A refused start location leaves no half-set path behind: Find then refuses to run.
void TFileFind::ForgetPath() {
  if (SearchPath) SearchPath[0] = '\0';
  NamePos = nullptr;
  NameOffset = 0;
}

char* TFileFind::SetStartPath(const char* path) {
  if (!SearchPath) {
    SearchPath = new (std::nothrow) char[kSearchPathBytes];
    if (!SearchPath) {
      ReportNoMemory();
      return nullptr;
    }
    SearchPath[0] = '\0';
  }
  // The caller may hand in our own buffer (or a text inside it).
  std::string given = path ? path : "";

  if (!given.empty()) {
    // A bare drive names its root, whatever the drive's current directory.
    if (given.size() == 2 && given[1] == ':') given += '\\';
    const std::string full = AtLimit(given.data(), given.size(), kSearchPathSize) ? std::string() : FullPathOf(given.c_str());
    if (full.empty() || AtLimit(full.data(), full.size(), kSearchPathSize)) {
      ForgetPath();
      ReportTooLong(given.c_str(), "", kSearchPathSize, false);
      return nullptr;
    }
    memcpy(SearchPath, full.c_str(), full.size() + 1);
    size_t len = strlen(SearchPath);
    if (len > 0) {
      char last = SearchPath[len - 1];
      if ((last == '\\' || last == '/') && len > 1 && SearchPath[len - 2] != ':') {
        SearchPath[--len] = '\0';
      } else if (last == ':' && len + 1 < kSearchPathBytes) {
        SearchPath[len++] = '\\';
        SearchPath[len] = '\0';
      }
    }
  } else if (SearchPath[0] == '\0') {
    const std::string current = CurrentDirectoryOf();
    if (current.empty() || AtLimit(current.data(), current.size(), kSearchPathSize)) {
      if (!current.empty()) SetLastError(ERROR_FILENAME_EXCED_RANGE);
      ForgetPath();
      ReportSysError("Module %s (line %d): could not ascertain the current directory", "Filefind",
                     189);
      return nullptr;
    }
    memcpy(SearchPath, current.c_str(), current.size() + 1);
  } else if (!(OptionBits & ffSingleFile) && NamePos) {
    *NamePos = '\0';  // back to the bare directory prefix
  }

  size_t len = strlen(SearchPath);
  switch (PathKind(SearchPath)) {
    case pkDirectory:
      OptionBits &= ~ffSingleFile;
      if (len == 0 || SearchPath[len - 1] != '\\') {
        // Room for the separator and at least a one-character name behind it.
        if (Units(SearchPath, len) + 2 >= static_cast<size_t>(kSearchPathSize)) {
          ReportTooLong(SearchPath, "\\", kSearchPathSize, false);
          ForgetPath();
          return nullptr;
        }
        SearchPath[len++] = '\\';
        SearchPath[len] = '\0';
      }
      NamePos = SearchPath + len;
      NameOffset = static_cast<int>(len);
      break;
    case pkFile:
      OptionBits |= ffSingleFile;
      NameOffset = 0;
      NamePos = SearchPath;
      break;
    case pkWildcard: {
      OptionBits &= ~ffSingleFile;
      char* cut = nullptr;
      for (char* p = SearchPath; *p; ++p)
        if (*p == '\\' || *p == '/') cut = p + 1;
      if (!cut) cut = SearchPath;
      // The name takes the place of the specifications, not of the files left out.
      std::vector<std::wstring> excluded = ExcludedSpecs;
      SetFileSpecs(cut, false);
      if (ExcludedSpecs.empty()) ExcludedSpecs.swap(excluded);
      *cut = '\0';
      NamePos = cut;
      NameOffset = static_cast<int>(cut - SearchPath);
      break;
    }
    default:
      delete[] SearchPath;
      SearchPath = nullptr;
      NamePos = nullptr;
      NameOffset = 0;
      ReportError("No such path: \"%s\"", path ? path : "");
      return nullptr;
  }

  if (!OutPath) {
    OutPath = new (std::nothrow) char[kOutPathBytes];
    if (!OutPath) {
      delete[] SearchPath;
      SearchPath = nullptr;
      NamePos = nullptr;
      ReportNoMemory();
      return nullptr;
    }
    OutPath[0] = '\0';
  }
  return SearchPath;
}

char** TFileFind::SetFileSpecs(const char* text, bool clear_if_empty) {
  if (!text || !*text) {
    if (clear_if_empty) FreeSpecs();
    return nullptr;
  }
  std::string source(text);  // text may lie inside our own buffers
  FreeSpecs();

  size_t len = source.size();
  size_t slots = 1;
  for (char c : source)
    if (c == ';') ++slots;
  if (source[len - 1] == ';') {
    --slots;
    --len;
  }
  SpecText = new (std::nothrow) char[len + 1];
  Specs = new (std::nothrow) char*[slots + 1];
  if (!SpecText || !Specs) {
    FreeSpecs();
    ReportNoMemory();
    return nullptr;
  }
  memcpy(SpecText, source.data(), len);
  SpecText[len] = '\0';
  SpecSource = source;

  size_t n = 0;
  char* p = SpecText;
  for (;;) {
    while (IsBlank(*p)) ++p;
    char* start = p;
    while (*p && *p != ';') ++p;
    bool more = *p == ';';
    if (p > start) {
      *p = '\0';
      if (*start != '!')
        Specs[n++] = start;
      else if (start[1])
        ExcludedSpecs.push_back(Upper(start + 1));
    }
    if (!more) break;
    *p++ = '\0';
  }
  // Exclusions alone leave out some files of all.
  if (n == 0 && !ExcludedSpecs.empty()) Specs[n++] = AllSpec;
  Specs[n] = nullptr;
  return Specs;
}

int TFileFind::Find(const char* path, const char* specs, TFileFoundFunc callback, void* object,
                    int options, void* context) {
  if (options != -1) {
    // The single-file bit follows the start location, not the caller's options.
    unsigned bits = (static_cast<unsigned>(options) & ~ffSingleFile) | (OptionBits & ffSingleFile);
    if (bits != OptionBits) OptionBits = bits;
  }
  if (context) Context = context;
  // Compare with the list as it was given: SpecText itself has been split in place.
  if (specs && (!SpecText || SpecSource != specs)) SetFileSpecs(specs, false);
  if (!SpecText || !*SpecText) {
    if (!(OptionBits & (ffDirsOnly | ffSingleFile | ffWithDirs))) return -1;
    SetFileSpecs("*", false);
    if (!SpecText) return -1;
  }
  if (path && (!SearchPath || strcmp(path, SearchPath) != 0)) {
    if (!SetStartPath(path)) return -1;
  }
  if (!SearchPath || !OutPath || !NamePos) return -1;
  Abort = false;
  if (callback) {
    Callback = callback;
    Object = object;
  }
  if (!Callback) {
    ReportError("No processing function pointer passed to TFileFind object");
    return -1;
  }

  const bool single = (OptionBits & ffSingleFile) != 0;
  if (!single) *NamePos = '\0';
  if (StartLeftOut()) return Count;
  SubDirList top;
  bool done = FindInDir(&top);
  if (done && (OptionBits & ffSubDirs) && !single) done = FindInSubDirs(&top);
  if (!single) *NamePos = '\0';  // leave SearchPath reading the start directory
  if (!done && (OptionBits & ffShowAbort)) ReportError("User aborted search!");
  return Count;
}

bool TFileFind::NameMatches(const char* name, const char* pattern) {
  return WildMatch(Upper(name), Upper(pattern));
}

void TFileFind::SetExcludedFolders(const std::vector<std::string>& entries) {
  ExcludedNames.clear();
  ExcludedPaths.clear();
  for (const std::string& entry : entries) {
    if (entry.empty()) continue;
    if (!IsPathEntry(entry)) {
      ExcludedNames.push_back(Upper(entry.c_str()));
      continue;
    }
    std::string given = entry.size() == 2 && entry[1] == ':' ? entry + '\\' : entry;
    std::string full = FullPathOf(given.c_str());
    if (full.empty()) continue;
    while (full.size() > 1 && (full.back() == '\\' || full.back() == '/') && full[full.size() - 2] != ':') full.pop_back();
    ExcludedPaths.push_back(PathKey(full.c_str()));
  }
}

std::vector<std::string> TFileFind::Exclusions(const char* list) {
  std::vector<std::string> found;
  for (const char* p = list ? list : ""; *p;) {
    while (IsBlank(*p)) ++p;
    const char* end = strchr(p, ';');
    if (!end) end = p + strlen(p);
    if (*p == '!') {
      const char* start = p + 1;
      while (start < end && IsBlank(*start)) ++start;
      const char* stop = end;
      while (stop > start && IsBlank(stop[-1])) --stop;
      if (stop > start) found.emplace_back(start, stop);
    }
    p = *end ? end + 1 : end;
  }
  return found;
}

bool TFileFind::FileLeftOut(const char* name, const std::string& key) {
  if (!AnyMatches(ExcludedSpecs, name)) return false;
  if (LeftOutNames.insert(FoldCase(key.c_str())).second) ++FilesLeftOut;
  return true;
}

bool TFileFind::FolderLeftOut(const std::string& path, const char* name) const {
  if (AnyMatches(ExcludedNames, name)) return true;
  if (ExcludedPaths.empty()) return false;
  const std::wstring key = PathKey(path.c_str());
  for (const std::wstring& folder : ExcludedPaths)
    if (key == folder) return true;
  return false;
}

bool TFileFind::StartLeftOut() {
  if (ExcludedPaths.empty()) return false;
  const bool single = (OptionBits & ffSingleFile) != 0;
  std::string start = single ? std::string(SearchPath) : std::string(SearchPath, NameOffset);
  if (!single && start.size() > 1 && start.back() == '\\' && start[start.size() - 2] != ':') start.pop_back();
  const std::wstring key = PathKey(start.c_str());
  for (const std::wstring& folder : ExcludedPaths) {
    if (!Inside(key, folder)) continue;
    ++(single ? FilesLeftOut : FoldersLeftOut);
    return true;
  }
  return false;
}

void TFileFind::Report(char* path, unsigned attributes, bool found) {
  TFoundFile rec{path, attributes, found};
  Callback(Object, &rec, Context);
}

void TFileFind::ReportEachFileOnce() {
  EachFileOnce = true;
  ReportedPaths.clear();
}

void TFileFind::ReportFound(unsigned attributes) {
  if (EachFileOnce && !ReportedPaths.insert(PathKey(OutPath)).second) return;
  ++Count;
  Report(OutPath, attributes, true);
}

bool TFileFind::FindInDir(SubDirList* subdirs) {
  const bool single = (OptionBits & ffSingleFile) != 0;
  const size_t prefix = static_cast<size_t>(NameOffset);
  OnceNames.clear();
  TooLongNames.clear();
  LeftOutNames.clear();
  if (subdirs) {
    subdirs->listed = false;
    subdirs->names.clear();
  }
  memcpy(OutPath, SearchPath, prefix);
  OutPath[prefix] = '\0';

  for (char** spec = Specs; spec && *spec; ++spec) {
    if (Abort) return false;
    // Where found names go in OutPath: behind the prefix and any folder the file spec
    // itself names ("sub\\*.c" lists sub, so its names belong there).
    size_t base = prefix;
    if (!single) {
      size_t speclen = strlen(*spec);
      if (prefix + speclen >= static_cast<size_t>(kSearchPathSize) &&
          Units(SearchPath, prefix) + Units(*spec, speclen) >= static_cast<size_t>(kSearchPathSize)) {
        ReportTooLong(std::string(SearchPath, prefix).c_str(), *spec, kSearchPathSize, true);
        continue;
      }
      memcpy(NamePos, *spec, speclen + 1);
      for (size_t i = 0; i < speclen; ++i)
        if ((*spec)[i] == '\\' || (*spec)[i] == '/') base = prefix + i + 1;
    }
    memcpy(OutPath, SearchPath, base);
    OutPath[base] = '\0';
    // Collect the sub-directories from the first full listing, if there is one.
    const bool collect = subdirs && !subdirs->listed && !single && ListsEverything(*spec);

    HANDLE h = FirstEntry(SearchPath);
    if (h == INVALID_HANDLE_VALUE) {
      if (collect) subdirs->listed = true;
      if (OptionBits & ffReportNoMatch) {
        snprintf(OutPath, kOutPathBytes, "%sNo files matching %s", "******** ", SearchPath);
        OutPath[ProcBytesOfUnits(OutPath, strlen(OutPath), kOutPathSize - 1)] = '\0';
        Report(OutPath, 0, false);
        memcpy(OutPath, SearchPath, base);
        OutPath[base] = '\0';
      }
      if (single) break;
      continue;
    }
    do {
      const unsigned attrs = FindData.dwFileAttributes;
      const char* name = FoundName.c_str();
      if (collect && IsDescendable(FindData)) subdirs->names.emplace_back(name);

      bool eligible;
      if (attrs & FILE_ATTRIBUTE_DIRECTORY)
        eligible = (OptionBits & (ffDirsOnly | ffWithDirs)) && name[0] != '.';
      else
        eligible = !(OptionBits & ffDirsOnly);
      if (eligible && (OptionBits & ffSkipReadOnly) && (attrs & FILE_ATTRIBUTE_READONLY))
        eligible = false;
      if (eligible && !(OptionBits & ffHidden) && (attrs & FILE_ATTRIBUTE_HIDDEN))
        eligible = false;
      if (eligible && !ExcludedSpecs.empty()) {
        const char* own = single ? FileNameOf(SearchPath) : name;
        if (FileLeftOut(own, single ? std::string(SearchPath) : std::string(NamePos, base - prefix) + name))
          eligible = false;
      }
      if (eligible && OnceOnly &&
          !OnceNames.insert(FoldCase(single ? SearchPath : (std::string(NamePos, base - prefix) + name).c_str())).second)
        eligible = false;

      if (eligible) {
        if (single) {
          memcpy(OutPath, SearchPath, strlen(SearchPath) + 1);
          ReportFound(attrs);
        } else {
          size_t namelen = strlen(name);
          if (base + namelen >= static_cast<size_t>(kOutPathSize) &&
              Units(OutPath, base) + Units(name, namelen) >= static_cast<size_t>(kOutPathSize)) {
            if (TooLongNames.insert(FoldCase((std::string(NamePos, base - prefix) + name).c_str())).second)
              ReportTooLong(std::string(SearchPath, base).c_str(), name, kOutPathSize, true);
          } else {
            memcpy(OutPath + base, name, namelen + 1);
            ReportFound(attrs);
          }
        }
      }
      if (Abort) {
        FindClose(h);
        return false;
      }
    } while (NextEntry(h));
    FindClose(h);
    if (collect) subdirs->listed = true;
    if (single) break;
  }
  OnceNames.clear();
  return true;
}

HANDLE TFileFind::FirstEntry(const char* path) {
  HANDLE h = FindFirstFileExW(WidePath(path).c_str(), FindExInfoStandard, &FindData, FindExSearchNameMatch, nullptr, 0);
  if (h != INVALID_HANDLE_VALUE) FoundName = ProcFromWide(FindData.cFileName, wcslen(FindData.cFileName));
  return h;
}

bool TFileFind::NextEntry(HANDLE h) {
  if (!FindNextFileW(h, &FindData)) return false;
  FoundName = ProcFromWide(FindData.cFileName, wcslen(FindData.cFileName));
  return true;
}

bool TFileFind::EnterSubDir(const char* name) {
  size_t len = strlen(name);
  // The directory, its separator and at least a one-character name must fit.
  if (static_cast<size_t>(NameOffset) + len + 2 >= static_cast<size_t>(kSearchPathSize) &&
      Units(SearchPath, static_cast<size_t>(NameOffset)) + Units(name, len) + 2 >= static_cast<size_t>(kSearchPathSize)) {
    *NamePos = '\0';
    ReportTooLong(SearchPath, name, kSearchPathSize, true);
    return false;
  }
  memcpy(NamePos, name, len + 1);
  // It may have gone, or been replaced by a file, since the parent was listed.
  const long attrs = FileAttributesOf(SearchPath);
  if (attrs == -1) {
    ReportError("No such path: \"%s\"", SearchPath);
    return false;
  }
  if (!(attrs & FILE_ATTRIBUTE_DIRECTORY)) return false;
  NamePos[len] = '\\';
  NamePos[len + 1] = '\0';
  NamePos += len + 1;
  NameOffset += static_cast<int>(len + 1);
  return true;
}

bool TFileFind::FindInSubDirs(SubDirList* known) {
  std::vector<std::string> names;
  if (known && known->listed) {
    names.swap(known->names);
  } else {
    NamePos[0] = '*';
    NamePos[1] = '\0';
    HANDLE h = FirstEntry(SearchPath);
    *NamePos = '\0';
    if (h == INVALID_HANDLE_VALUE) return true;
    do {
      if (IsDescendable(FindData)) names.push_back(FoundName);
    } while (NextEntry(h));
    FindClose(h);
  }

  char* const pos = NamePos;
  const int offset = NameOffset;
  for (const std::string& name : names) {
    if (Abort) return false;
    if ((!ExcludedNames.empty() || !ExcludedPaths.empty()) &&
        FolderLeftOut(std::string(SearchPath, static_cast<size_t>(offset)) + name, name.c_str())) {
      ++FoldersLeftOut;
      continue;
    }
    if (!EnterSubDir(name.c_str())) {
      *pos = '\0';
      continue;
    }
    SubDirList sub;
    bool go_on = FindInDir(&sub) && FindInSubDirs(&sub);
    NamePos = pos;
    NameOffset = offset;
    *NamePos = '\0';
    if (!go_on) return false;
  }
  return true;
}
