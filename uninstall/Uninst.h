// VXUninst: removes what Vextrace leaves on a machine (its shortcuts, Vextrace.exe, its settings
// key and the entry the setup program made in the list of installed programs), then names the
// directory that is left for the user to delete and waits for Enter.
//
// Every problem is shown in the error box of ErrorReport.h and the next step still runs; only a
// running main program stops the whole uninstall before anything is touched.
#pragma once
#include <windows.h>

#include <cstdio>

constexpr int kUninstPathSize = 260;  // the path buffer the steps share, terminator included

// The main program's window, as the uninstaller recognises it.
extern const char kMainWindowClass[];
extern const char kMainWindowTitle[];
// Key of the setup program's entry in the list of installed programs (HKLM for an install for
// all users, HKCU for one for the current user only).
extern const char kProgramsEntryKey[];
// The kinds of item whose context menu the setup program extends, below Software\Classes.
extern const char* const kContextMenuClasses[3];

// Windows version code (ProcUtil.h) of this run; 3 and above are the NT family.
extern int UninstWinVersion;
// True when this copy was installed for the current user only: its shortcuts are then the
// user's own, also on the NT family.
extern bool UninstPerUser;

bool MainProgramRunning();
// Deletes "Vextrace.lnk" from the desktop, the programs folder (the all-users ones on the NT
// family, unless UninstPerUser) and the user's Quick Launch folder. Uses buffer
// (kUninstPathSize bytes) for the paths.
void RemoveShortcuts(char* buffer);
// Deletes the Vextrace.exe of this program's own folder, never another copy's: the folder stored
// as "VXExeDir" is only compared with it, and when it names anything else (another copy, a
// relative path, one with ".."), a line on `out` says that nothing was deleted there.
// 1 when the program file was deleted, else 0. Leaves in buffer this program's folder without a
// trailing backslash, or "<Unknown directory>".
int RemoveExecutable(char* buffer, FILE* out);
// Deletes HKCU\Software\Marrowfen\Vextrace with all it holds. 1 when it was deleted, else 0.
int RemoveSettingsKey();
// Deletes the setup program's entry (HKLM or HKCU) whose remove command is this very program.
// 1 when one was deleted, else 0 (also when there is none, or it belongs to another copy).
int RemoveProgramsEntry();
// Deletes the "Search with Vextrace" context-menu entries (Software\Classes of HKLM and HKCU)
// whose command starts the Vextrace.exe of this program's own folder. Returns how many went.
int RemoveContextMenu();

// The whole run: the steps, the closing text on `out`, then one character from `in`.
// Returns the exit code: 1 when the main program was running and nothing was done, else 0.
int RunUninstall(FILE* in, FILE* out);

// Loads a DLL of the system from the system folder only (never through the search path).
HMODULE LoadSystemLibrary(const char* name);

// For tests only.
using TFolderPathFn = HRESULT(WINAPI*)(HWND, int, HANDLE, DWORD, LPSTR);
// Answers the folder look-ups instead of the system's SHGetFolderPathA (null: the system's).
void UninstFolderLookupForTests(TFolderPathFn lookup);
// Loads system DLLs from `dir` instead of the system folder (null: the system folder).
void UninstSystemFolderForTests(const char* dir);
// Takes `dir` (no trailing backslash) for this program's own folder (null: the real one).
void UninstOwnFolderForTests(const char* dir);
