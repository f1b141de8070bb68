#include "Uninst.h"

#include <objbase.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <cctype>
#include <cstring>
#include <string>

#include "ErrorReport.h"
#include "ProcText.h"
#include "ProcUtil.h"
#include "RegAcces.h"

const char kMainWindowClass[] = "TMainFrm";
const char kMainWindowTitle[] = "Vextrace - graphical grep with global search and replace";
const char kProgramsEntryKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Vextrace";

const char* const kContextMenuClasses[3] = {"Directory", "Directory\\Background", "*"};

int UninstWinVersion = kWinOther;
bool UninstPerUser = false;

namespace {

constexpr DWORD kPathBytes = MAX_PATH * 3;  // a path of MAX_PATH characters in UTF-8

const char kProduct[] = "Vextrace";
const char kUninstName[] = "VXUninst";
const char kExeName[] = "Vextrace.exe";
const char kDirValue[] = "VXExeDir";
const char kUnknownDir[] = "<Unknown directory>";
const char kFolderDll[] = "shfolder.dll";
const char kFolderFn[] = "SHGetFolderPathA";
const char kQuickLaunch[] = "Microsoft\\Internet Explorer\\Quick Launch";

TFolderPathFn g_folderLookup = nullptr;
const char* g_systemDir = nullptr;
const char* g_ownFolder = nullptr;

bool NtFamily() { return UninstWinVersion >= kWinNT; }

// ---- shortcuts ----

struct TShortcutFolder {
  int folder;      // CSIDL on the Windows 95 family
  int ntFolder;    // CSIDL on the NT family
  const char* below;  // path below the folder, or null
};

const TShortcutFolder kShortcutFolders[] = {
    {CSIDL_DESKTOPDIRECTORY, CSIDL_COMMON_DESKTOPDIRECTORY, nullptr},
    {CSIDL_PROGRAMS, CSIDL_COMMON_PROGRAMS, nullptr},
    {CSIDL_APPDATA, CSIDL_APPDATA, kQuickLaunch},
};

// Deletes the shortcut from one folder; a folder or shortcut that is not there is passed over.
void DeleteShortcutIn(TFolderPathFn getPath, const TShortcutFolder& f, const char* name, char* buffer) {
  int folder = NtFamily() && !UninstPerUser ? f.ntFolder : f.folder;
  buffer[0] = '\0';
  if (FAILED(getPath(nullptr, folder, nullptr, 0, buffer)) || !PathFileExistsA(buffer)) return;
  if (f.below && (!PathAppendA(buffer, f.below) || !PathFileExistsA(buffer))) return;
  if (!PathAppendA(buffer, name)) return;
  DeleteFileA(buffer);
}

// ---- program file ----

enum TDirSource { dirMissing, dirRead, dirTooLong, dirUnreadable };

// Reads "VXExeDir" of the product key into buffer. A value too long for the buffer is not read.
TDirSource ReadProgramDir(char* buffer) {
  TDirSource source = dirMissing;
  SetCurrentHKEY(kHkeyCurrentUser);
  long opened = _SetCurrentSubKey(kRegProductKey, -1, 0, 0);
  if (opened == kRegNotFound) return dirMissing;
  if (opened != kRegOk) return dirUnreadable;
  short size = GetRegValueSize(kDirValue);
  if (size > kUninstPathSize) {
    source = dirTooLong;
  } else {
    short found = 0;
    _GetRegValueText(kDirValue, buffer, kUninstPathSize, nullptr, &found);
    if (found) source = buffer[0] ? dirRead : dirMissing;
    else if (size > 0) source = dirUnreadable;  // there, but of the wrong type
  }
  _CloseCurrentKey(0);
  return source;
}

bool IsSlash(char c) { return c == '\\' || c == '/'; }

// "X:\..." or "\\server\share...": a path that does not depend on the current directory.
bool IsFullPath(const std::string& path) {
  if (path.size() >= 2 && IsSlash(path[0]) && IsSlash(path[1])) return true;
  return path.size() >= 3 && isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' && IsSlash(path[2]);
}

bool HasDotDotSegment(const std::string& path) {
  size_t begin = 0;
  while (begin <= path.size()) {
    size_t end = begin;
    while (end < path.size() && !IsSlash(path[end])) ++end;
    if (path.compare(begin, end - begin, "..") == 0) return true;
    begin = end + 1;
  }
  return false;
}

// Full, long form of a path, without a trailing backslash (a drive root keeps its own).
std::wstring NormalisedPath(const std::string& path) {
  std::wstring wide = ProcToWide(path);
  std::wstring full(GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr), L'\0');
  DWORD n = full.empty() ? 0 : GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), &full[0], nullptr);
  if (n == 0 || n >= full.size()) return wide;
  full.resize(n);
  std::wstring longer(GetLongPathNameW(full.c_str(), nullptr, 0), L'\0');
  n = longer.empty() ? 0 : GetLongPathNameW(full.c_str(), &longer[0], static_cast<DWORD>(longer.size()));
  if (n > 0 && n < longer.size()) full.assign(longer, 0, n);  // only a path that exists has one
  while (full.size() > 3 && full.back() == L'\\') full.pop_back();
  return full;
}

// True when two paths name the same file or folder, as the file system compares names.
bool SamePath(const std::string& a, const std::string& b) {
  return CompareStringOrdinal(NormalisedPath(a).c_str(), -1, NormalisedPath(b).c_str(), -1, TRUE) == CSTR_EQUAL;
}

// Full path of this very program (UTF-8), empty when it cannot be told.
std::string OwnPath() {
  std::wstring path(32768, L'\0');
  DWORD n = GetModuleFileNameW(nullptr, &path[0], static_cast<DWORD>(path.size()));
  if (n == 0 || n >= path.size()) return "";
  return ProcFromWide(path.c_str(), n);
}

// The folder this program runs from, without a trailing backslash unless it is a drive root.
std::string OwnFolder() {
  std::string path = g_ownFolder ? std::string(g_ownFolder) + "\\" : OwnPath();
  size_t slash = path.find_last_of("\\/");
  if (slash == std::string::npos) return "";
  path.resize(slash);
  if (path.size() == 2 && path[1] == ':') path += '\\';
  return path;
}

// The stored folder is only a cross-check: says on `out` when it names anything but this
// program's own folder, whose copy is the only one this program removes.
void NoteStoredDir(TDirSource source, const std::string& stored, const std::string& own, FILE* out) {
  if (source == dirMissing) return;
  if (source != dirRead)
    fprintf(out, "The %s folder could not be read from the Registry (value \"%s\"); only the copy in this "
            "program's own folder has been looked at.\n", kProduct, kDirValue);
  else if (!IsFullPath(stored))
    fprintf(out, "The %s folder stored in the Registry (%s) is not a full path, so nothing has been deleted "
            "there.\n", kProduct, stored.c_str());
  else if (HasDotDotSegment(stored))
    fprintf(out, "The %s folder stored in the Registry (%s) contains \"..\", so nothing has been deleted "
            "there.\n", kProduct, stored.c_str());
  else if (own.empty() || !SamePath(stored, own))
    fprintf(out, "The %s folder stored in the Registry (%s) is not the folder of this program, so the copy "
            "there has been left as it is.\n", kProduct, stored.c_str());
}

// Deletes the program file at path. 1 when it was deleted.
int DeleteProgramFile(const std::string& path) {
  std::wstring wide = ProcToWide(path);
  if (GetFileAttributesW(wide.c_str()) == INVALID_FILE_ATTRIBUTES) {
    ReportError("Cannot find the %s executable (%s). Please put this program (%s.exe) into the %s "
                "directory and run it again",
                kProduct, path.c_str(), kUninstName, kProduct);
    return 0;
  }
  if (DeleteFileW(wide.c_str())) return 1;
  ReportSysError("Could not delete the %s executable. Please delete it manually", kProduct);
  return 0;
}

// ---- registry ----

// Deletes a key with everything below it (Windows 95 has no tree delete and needs none).
long DeleteKeyTree(HKEY root, const char* path) {
  if (UninstWinVersion == kWin95) return RegDeleteKeyA(root, path);
  return static_cast<long>(SHDeleteKeyA(root, path));
}

// True when the remove command of the setup program's entry starts this very program.
bool EntryIsOurs(const char* command) {
  char named[kPathBytes + 2];
  lstrcpynA(named, command, sizeof named);
  PathUnquoteSpacesA(named);
  std::string self = OwnPath();
  return !self.empty() && SamePath(named, self);
}

// Reads the default or a named text value of a key below root; empty when there is none.
std::string ReadText(short root, const char* key, const char* name) {
  char text[kPathBytes + 64] = "";
  SetCurrentHKEY(root);
  if (_SetCurrentSubKey(key, -1, -1, 0) != kRegOk) return "";
  if (GetRegValueSize(name) <= static_cast<short>(sizeof text))
    _GetRegValueText(name, text, static_cast<short>(sizeof text), nullptr);
  _CloseCurrentKey(0);
  return text;
}

const char* RootName(short root) {
  return root == kHkeyLocalMachine ? "HKEY_LOCAL_MACHINE" : "HKEY_CURRENT_USER";
}

HKEY RootKey(short root) { return root == kHkeyLocalMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER; }

// True when the setup program's entry below root is this very program's.
bool ProgramsEntryIsOurs(short root) {
  std::string command = ReadText(root, kProgramsEntryKey, "UninstallString");
  return !command.empty() && EntryIsOurs(command.c_str());
}

// The program a shell command starts: its first argument, without quotes.
std::string CommandProgram(const std::string& command) {
  if (!command.empty() && command[0] == '"') return command.substr(1, command.find('"', 1) - 1);
  return command.substr(0, command.find(' '));
}

// Deletes a key tree of the setup program's; 1 when deleted, 0 (with a message) when it stays.
int DeleteSetupKey(short root, const std::string& path, const char* what) {
  long code = DeleteKeyTree(RootKey(root), path.c_str());
  if (code == ERROR_SUCCESS || code == ERROR_FILE_NOT_FOUND) return code == ERROR_SUCCESS;
  ReportSysErrorCode(static_cast<unsigned long>(code), "Could not remove %s %s (\"%s\\%s\"). Please delete "
                     "this entry manually with RegEdit", kProduct, what, RootName(root), path.c_str());
  return 0;
}

const short kSetupRoots[] = {kHkeyLocalMachine, kHkeyCurrentUser};

}  // namespace

bool MainProgramRunning() { return FindWindowA(kMainWindowClass, kMainWindowTitle) != nullptr; }

HMODULE LoadSystemLibrary(const char* name) {
  char path[MAX_PATH] = "";
  if (g_systemDir) {
    lstrcpynA(path, g_systemDir, sizeof path);
  } else {
    UINT n = GetSystemDirectoryA(path, sizeof path);
    if (n == 0 || n >= sizeof path) return nullptr;
  }
  if (!PathAppendA(path, name)) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return nullptr;
  }
  // A full path is loaded from exactly there; its own imports come from its folder too.
  return LoadLibraryExA(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

void RemoveShortcuts(char* buffer) {
  HMODULE library = LoadSystemLibrary(kFolderDll);
  if (!library) {
    ReportSysError("Cannot find the file \"%s\". It comes with Windows and is loaded only from the "
                   "Windows system folder, so the %s shortcuts cannot be removed.\nPlease check your "
                   "Windows installation, then run this program again",
                   kFolderDll, kProduct);
    return;
  }
  auto getPath = reinterpret_cast<TFolderPathFn>(
      reinterpret_cast<void*>(GetProcAddress(library, kFolderFn)));
  if (!getPath) {
    ReportError("Unable to find the function (%s) in the system file \"%s\". We need this function to "
                "obtain system directories, so this uninstall is unfortunately unable to remove the "
                "shortcuts",
                kFolderFn, kFolderDll);
    FreeLibrary(library);
    return;
  }
  if (g_folderLookup) getPath = g_folderLookup;
  char name[32];
  snprintf(name, sizeof name, "%s.lnk", kProduct);
  HRESULT com = CoInitialize(nullptr);
  if (FAILED(com)) {
    // The reason is the answer itself, not the thread's last error.
    ReportSysErrorCode(static_cast<unsigned long>(com), "CoInitialize failed. Could not start the COM "
                       "server needed to remove the shortcuts");
    FreeLibrary(library);
    return;
  }
  for (const TShortcutFolder& f : kShortcutFolders) DeleteShortcutIn(getPath, f, name, buffer);
  CoUninitialize();
  FreeLibrary(library);
}

int RemoveExecutable(char* buffer, FILE* out) {
  buffer[0] = '\0';
  TDirSource source = ReadProgramDir(buffer);
  std::string own = OwnFolder();
  NoteStoredDir(source, buffer, own, out);
  strcpy(buffer, kUnknownDir);
  if (own.empty()) {
    ReportError("The folder of this program (%s.exe) cannot be told, so the %s executable has not been "
                "deleted. Please delete it manually", kUninstName, kProduct);
    return 0;
  }
  std::string exe = own + (own.back() == '\\' ? "" : "\\") + kExeName;
  int deleted = DeleteProgramFile(exe);
  if (own.size() < static_cast<size_t>(kUninstPathSize)) strcpy(buffer, own.c_str());
  return deleted;
}

int RemoveSettingsKey() {
  char path[64];
  snprintf(path, sizeof path, "%s%s", kRegMakerRoot, kProduct);
  long code = DeleteKeyTree(HKEY_CURRENT_USER, path);
  if (code == ERROR_SUCCESS) return 1;
  char name[96];
  snprintf(name, sizeof name, "HKEY_CURRENT_USER\\%s", path);
  if (code == ERROR_FILE_NOT_FOUND)
    ReportError("It seems the %s Registry key (%s) has already been deleted", kProduct, name);
  else
    ReportSysErrorCode(static_cast<unsigned long>(code), "Could not delete the %s Registry entry \"%s\". "
                       "Please delete it manually with RegEdit", kProduct, name);
  return 0;
}

int RemoveProgramsEntry() {
  int removed = 0;
  for (short root : kSetupRoots)
    if (ProgramsEntryIsOurs(root))
      removed |= DeleteSetupKey(root, kProgramsEntryKey, "from the list of installed programs");
  return removed;
}

int RemoveContextMenu() {
  std::string own = OwnFolder();
  if (own.empty()) return 0;
  std::string exe = own + (own.back() == '\\' ? "" : "\\") + kExeName;
  int removed = 0;
  for (short root : kSetupRoots) {
    for (const char* kind : kContextMenuClasses) {
      std::string key = std::string("Software\\Classes\\") + kind + "\\shell\\" + kProduct;
      std::string program = CommandProgram(ReadText(root, (key + "\\command").c_str(), ""));
      if (!program.empty() && SamePath(program, exe))
        removed += DeleteSetupKey(root, key, "from the context menu");
    }
  }
  return removed;
}

int RunUninstall(FILE* in, FILE* out) {
  if (MainProgramRunning()) {
    ReportError("The main program (%s) is running. Please close it before uninstalling", kProduct);
    return 1;
  }
  UninstWinVersion = WindowsVersionCode();
  UninstPerUser = ProgramsEntryIsOurs(kHkeyCurrentUser);
  char buffer[kUninstPathSize] = "";
  RemoveShortcuts(buffer);
  RemoveExecutable(buffer, out);
  int removed = RemoveSettingsKey();
  RemoveProgramsEntry();
  RemoveContextMenu();
  fprintf(out, "This program was not able to delete the %s directory:\n(%s)%s\nPlease delete the %s "
          "directory/files manually", kProduct, buffer,
          removed == 1 ? "\nHowever the Registry entries have been removed" : "", kProduct);
  fputs("\n\nHit CR to continue: ", out);
  fflush(out);
  fgetc(in);
  return 0;
}

void UninstFolderLookupForTests(TFolderPathFn lookup) { g_folderLookup = lookup; }
void UninstSystemFolderForTests(const char* dir) { g_systemDir = dir; }
void UninstOwnFolderForTests(const char* dir) { g_ownFolder = dir; }
