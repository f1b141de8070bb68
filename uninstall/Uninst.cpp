#include "Uninst.h"

#include <objbase.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <cstring>

#include "ErrorReport.h"
#include "ProcText.h"
#include "ProcUtil.h"
#include "RegAcces.h"

const char kMainWindowClass[] = "TMainFrm";
const char kMainWindowTitle[] = "Vextrace - graphical grep with global search and replace";
const char kProgramsEntryKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Vextrace";

int UninstWinVersion = kWinOther;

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
  int folder = NtFamily() ? f.ntFolder : f.folder;
  buffer[0] = '\0';
  if (FAILED(getPath(nullptr, folder, nullptr, 0, buffer)) || !PathFileExistsA(buffer)) return;
  if (f.below && (!PathAppendA(buffer, f.below) || !PathFileExistsA(buffer))) return;
  if (!PathAppendA(buffer, name)) return;
  DeleteFileA(buffer);
}

// ---- program file ----

enum TDirSource { dirMissing, dirRead, dirTooLong, dirUnreadable, dirNotDirectory };

// Reads "VXExeDir" of the product key into buffer. A value too long for the buffer is not read.
TDirSource ReadProgramDir(char* buffer) {
  TDirSource source = dirMissing;
  SetCurrentHKEY(kHkeyCurrentUser);
  long opened = _SetCurrentSubKey(kRegProductKey, -1, 0, 0);
  if (opened == kRegNotFound) return dirMissing;
  if (opened != kRegOk) return dirUnreadable;  // there, but closed to us: no guessing elsewhere
  short size = GetRegValueSize(kDirValue);
  if (size > kUninstPathSize) {
    source = dirTooLong;
  } else {
    short found = 0;
    _GetRegValueText(kDirValue, buffer, kUninstPathSize, nullptr, &found);
    if (found) source = dirRead;
    else if (size > 0) source = dirUnreadable;  // there, but of the wrong type
  }
  _CloseCurrentKey(0);
  return source;
}

bool EndsWithBackslash(const char* text) {
  size_t n = strlen(text);
  return n > 0 && text[n - 1] == '\\';
}

// Appends "\Vextrace.exe", the backslash only when missing (CheckProgramDir made sure it fits).
void AppendExeName(char* buffer) {
  if (buffer[0] && !EndsWithBackslash(buffer)) strcat(buffer, "\\");
  strcat(buffer, kExeName);
}

bool IsDirectory(const char* path) {
  DWORD attributes = GetFileAttributesA(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// What a directory read from the registry is good for.
TDirSource CheckProgramDir(TDirSource source, const char* dir) {
  if (source != dirRead) return source;
  if (!dir[0]) return dirMissing;
  if (!IsDirectory(dir)) return dirNotDirectory;
  size_t length = strlen(dir) + (EndsWithBackslash(dir) ? 0 : 1) + strlen(kExeName);
  return length < static_cast<size_t>(kUninstPathSize) ? dirRead : dirTooLong;
}

// Says why the stored directory is not used: nothing is deleted on a guess.
void ReportUnusableDir(TDirSource source, const char* dir) {
  if (source == dirUnreadable)
    ReportError("The %s directory could not be read from the Registry (value \"%s\"), so the %s "
                "executable has not been deleted. Please delete it manually",
                kProduct, kDirValue, kProduct);
  else if (source == dirTooLong)
    ReportError("The %s directory stored in the Registry (value \"%s\") is too long: the path of the "
                "%s executable must fit in %d characters. The executable has not been deleted. "
                "Please delete it manually",
                kProduct, kDirValue, kProduct, kUninstPathSize - 1);
  else
    ReportError("The %s directory stored in the Registry (%s) is not a directory, so the %s "
                "executable has not been deleted. Please delete it manually",
                kProduct, dir, kProduct);
}

// Deletes the program file named in buffer. 1 when it was deleted.
int DeleteProgramFile(const char* path) {
  if (GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES) {
    ReportError("Cannot find the %s executable (%s). Please put this program (%s.exe) into the %s "
                "directory and run it again",
                kProduct, path, kUninstName, kProduct);
    return 0;
  }
  if (DeleteFileA(path)) return 1;
  ReportSysError("Could not delete the %s executable. Please delete it manually", kProduct);
  return 0;
}

// Leaves the directory in buffer, without its trailing backslash, for the closing text.
void KeepDirectory(char* buffer, bool known) {
  if (!known) {
    strcpy(buffer, kUnknownDir);
    return;
  }
  char* slash = strrchr(buffer, '\\');
  if (slash) *slash = '\0';
}

// ---- registry ----

// Deletes a key with everything below it (Windows 95 has no tree delete and needs none).
long DeleteKeyTree(HKEY root, const char* path) {
  if (UninstWinVersion == kWin95) return RegDeleteKeyA(root, path);
  return static_cast<long>(SHDeleteKeyA(root, path));
}

// Full path of a file as the system spells it, for comparing two names of one file.
void LongPathOf(const char* path, char* out, DWORD size) {
  DWORD n = GetLongPathNameA(path, out, size);
  if (n == 0 || n >= size) lstrcpynA(out, path, static_cast<int>(size));
}

// True when the remove command of the setup program's entry starts this very program.
bool EntryIsOurs(const char* command) {
  // Paths in UTF-8, the process code page: up to three bytes a character.
  char named[kPathBytes + 2];
  lstrcpynA(named, command, sizeof named);
  PathUnquoteSpacesA(named);
  char self[kPathBytes] = "";
  DWORD n = GetModuleFileNameA(nullptr, self, sizeof self);
  if (n == 0 || n >= sizeof self) return false;
  char a[kPathBytes], b[kPathBytes];
  LongPathOf(named, a, sizeof a);
  LongPathOf(self, b, sizeof b);
  // Compared in UTF-16: the A comparison reads bytes in the locale's code page, not UTF-8.
  return lstrcmpiW(ProcToWide(a, strlen(a)).c_str(), ProcToWide(b, strlen(b)).c_str()) == 0;
}

// Reads the remove command of the setup program's entry; empty when there is none.
void ReadEntryCommand(char* command, short size) {
  command[0] = '\0';
  SetCurrentHKEY(kHkeyLocalMachine);
  if (_SetCurrentSubKey(kProgramsEntryKey, -1, -1, 0) != kRegOk) return;
  if (GetRegValueSize("UninstallString") <= size)
    _GetRegValueText("UninstallString", command, size, nullptr);
  _CloseCurrentKey(0);
}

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

int RemoveExecutable(char* buffer) {
  buffer[0] = '\0';
  TDirSource source = CheckProgramDir(ReadProgramDir(buffer), buffer);
  if (source != dirRead && source != dirMissing) {
    ReportUnusableDir(source, buffer);
    // A directory that was read is named in the closing text even when it cannot be used whole.
    if (source == dirTooLong && buffer[0]) {
      if (EndsWithBackslash(buffer)) buffer[strlen(buffer) - 1] = '\0';
    } else {
      strcpy(buffer, kUnknownDir);
    }
    return 0;
  }
  AppendExeName(buffer);
  int deleted = DeleteProgramFile(buffer);
  KeepDirectory(buffer, source == dirRead);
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
  char command[kPathBytes + 3];
  ReadEntryCommand(command, static_cast<short>(sizeof command));
  if (!command[0] || !EntryIsOurs(command)) return 0;
  long code = DeleteKeyTree(HKEY_LOCAL_MACHINE, kProgramsEntryKey);
  if (code == ERROR_SUCCESS || code == ERROR_FILE_NOT_FOUND) return code == ERROR_SUCCESS;
  ReportSysErrorCode(static_cast<unsigned long>(code), "Could not remove %s from the list of installed "
                     "programs (\"HKEY_LOCAL_MACHINE\\%s\"). Please delete this entry manually with RegEdit",
                     kProduct, kProgramsEntryKey);
  return 0;
}

int RunUninstall(FILE* in, FILE* out) {
  if (MainProgramRunning()) {
    ReportError("The main program (%s) is running. Please close it before uninstalling", kProduct);
    return 1;
  }
  UninstWinVersion = WindowsVersionCode();
  char buffer[kUninstPathSize] = "";
  RemoveShortcuts(buffer);
  RemoveExecutable(buffer);
  int removed = RemoveSettingsKey();
  RemoveProgramsEntry();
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
