// Committing and rolling back the backups a replace run left beside the files it changed.
// The backups on disk are the only record of a run: they are found again by searching the
// run's start locations for files with the backup extension.
#include <windows.h>

#include <cstring>

#include "ErrorReport.h"
#include "FileUtil.h"
#include "Filefind.h"
#include "LongPath.h"
#include "ProcText.h"
#include "SwapIo.h"
#include "TextSwap.h"

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }
bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The folder of a wildcard item or a file: everything before its last separator; a root
// ("\" or "C:\") keeps its separator, a name without a folder is ".", or "C:" on a drive.
std::string FolderOf(const std::string& item) {
  size_t sep = item.find_last_of("\\/");
  if (sep == std::string::npos)
    return item.size() >= 2 && item[1] == ':' ? item.substr(0, 2) : std::string(".");
  if (sep == 0 || (sep == 2 && item[1] == ':')) return item.substr(0, sep + 1);
  return item.substr(0, sep);
}

// The file a backup stands for: its name without "." and the extension (without the last
// extension when the name ends otherwise); empty when nothing would be left.
std::string RestoreTarget(const char* backup, const char* ext) {
  std::string name(backup), suffix = ext[0] == '.' ? ext : std::string(".") + ext;
  size_t cut = name.size() >= suffix.size() && _stricmp(name.c_str() + name.size() - suffix.size(), suffix.c_str()) == 0
                   ? name.size() - suffix.size()
                   : name.rfind('.');
  if (cut == std::string::npos || cut == 0 || IsSeparator(name[cut - 1])) return std::string();
  return name.substr(0, cut);
}

// How a backup's file stands: there under its own name, missing, or missing with another file
// whose name differs only in case in its place (where the file system tells the two apart).
enum TargetState { kThere, kMissing, kOtherCase };

TargetState StateOf(const std::string& target) {
  const size_t sep = target.find_last_of("\\/:");
  const std::wstring name = ProcToWide(target.substr(sep == std::string::npos ? 0 : sep + 1));
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileExW(WidePath(target.c_str()).c_str(), FindExInfoStandard, &fd, FindExSearchNameMatch, nullptr, 0);
  if (h == INVALID_HANDLE_VALUE) return kMissing;
  TargetState state = kOtherCase;
  do {
    if (name == fd.cFileName) state = kThere;
  } while (state != kThere && FindNextFileW(h, &fd));
  FindClose(h);
  return state;
}

}  // namespace

std::vector<std::string> TTextSwap::SplitStartList(const char* startDirs) {
  std::vector<std::string> dirs;
  const char* p = startDirs ? startDirs : "";
  while (*p) {
    while (IsBlank(*p)) ++p;
    const char* end = std::strchr(p, ';');
    if (!end) end = p + std::strlen(p);
    std::string item(p, static_cast<size_t>(end - p));
    p = *end ? end + 1 : end;
    while (!item.empty() && IsBlank(item.back())) item.pop_back();
    if (item.size() > 1 && IsSeparator(item.back()) && item[item.size() - 2] != ':') item.pop_back();
    if (!item.empty() && item[0] == '!') continue;
    switch (PathKind(item.c_str())) {
      case pkDirectory:
        dirs.push_back(item);
        break;
      case pkWildcard:
      case pkFile:
        dirs.push_back(FolderOf(item));
        break;
      default:
        break;
    }
  }
  return dirs;
}

int TTextSwap::ProcessBackups(const char* startDirs, bool commit, bool subDirs, const char* fileSpecs) {
  BackupFailures = 0;
  const std::vector<std::string> dirs = SplitStartList(startDirs);
  if (dirs.empty()) return 0;
  std::string pattern = BackupName("*");
  for (const std::string& excluded : TFileFind::Exclusions(fileSpecs)) pattern += ";!" + BackupName(excluded.c_str());
  // A backup is the renamed original and has its attributes: hidden and system ones too.
  const unsigned flags = ffHidden | (subDirs ? static_cast<unsigned>(ffSubDirs) : 0u);
  TFileFind finder(FoundThunk<TTextSwap, &TTextSwap::ProcessBackupFile>, this, flags, nullptr, pattern.c_str(),
                   commit ? this : nullptr);
  finder.SetExcludedFolders(TFileFind::Exclusions(startDirs));
  for (const std::string& dir : dirs) finder.Find(dir.c_str());
  return BackupFailures;
}

// Commit deletes the backup, but only while its file is there: a backup whose file is missing
// may be the only copy of the text. Rollback renames it over the changed file in one step, so
// that a failure leaves both as they were, or to the missing file's name; never over a file
// of another name. Each restore is checked afterwards.
void TTextSwap::ProcessBackupFile(TFoundFile* found, void* commit) {
  if (!found || !found->Found || !found->Path) return;
  const char* backup = found->Path;
  const char* verb = commit ? "delete" : "rename";
  const std::string target = RestoreTarget(backup, BackupExt);
  if (target.empty()) return;
  const TargetState state = StateOf(target);
  if (state == kOtherCase || (commit && state == kMissing)) {
    ReportError(state == kMissing ? "The backup file \"%s\" was kept: the file \"%s\" is missing"
                                  : "The backup file \"%s\" was kept: a file whose name differs from \"%s\" only in case is in its place",
                backup, target.c_str());
    ++BackupFailures;
    return;
  }
  if ((found->Attributes & kAttrReadOnly) &&
      !SwapIo.SetAttributes(backup, found->Attributes & ~kAttrReadOnly)) {
    ReportSysError("Attempting to %s the backup file \"%s\". However, it does not have the required permissions",
                   verb, backup);
    ++BackupFailures;
    return;
  }
  if (commit) {
    if (!SwapIo.Delete(backup)) {
      ReportSysError("Could not %s the backup file \"%s\"", "delete", backup);
      ++BackupFailures;
    }
    return;
  }
  long attributes = SwapIo.Attributes(target.c_str());
  const bool readOnly = attributes != -1 && (attributes & kAttrReadOnly);
  if (readOnly) SwapIo.SetAttributes(target.c_str(), static_cast<unsigned long>(attributes) & ~kAttrReadOnly);
  if (state == kThere ? SwapIo.Replace(backup, target.c_str()) : SwapIo.Move(backup, target.c_str())) {
    if (SwapIo.Attributes(backup) == -1 && StateOf(target) == kThere) return;
    ReportError("The backup file \"%s\" could not be restored as \"%s\"", backup, target.c_str());
    ++BackupFailures;
    return;
  }
  // Which of the two could not be moved: the file in the way, or the backup itself.
  unsigned long code = LastIoError();
  if (readOnly) SwapIo.SetAttributes(target.c_str(), static_cast<unsigned long>(attributes));
  bool inTheWay = SwapIo.Attributes(target.c_str()) != -1 &&
                  (code == ERROR_ACCESS_DENIED || code == ERROR_SHARING_VIOLATION);
  RestoreIoError(code);
  if (inTheWay)
    ReportSysError("Could not %s the backup file \"%s\"", "delete", target.c_str());
  else
    ReportSysError("Could not %s the backup file \"%s\"", "rename", backup);
  ++BackupFailures;
}
