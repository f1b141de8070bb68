// The editor plug-in VXEditor.dll: binding, calling order and state.
//
// The DLL is loaded at run time, only from the program's own folder and by full path: never
// through the DLL search path or the current directory, where a folder the user searches could
// hold a planted copy. Exports (C calling convention):
//   unsigned char _Ed_Init(void* application, TShowHelpTopic help)   non-zero = ready
//   unsigned char _Ed_GetDfltEditor(void)                            the editor code served
//   void _Ed_FindString(const char* file, const char* key, int line, unsigned options,
//                       int column, int length)
//   unsigned char _Ed_CanClose(void)                                 non-zero = may exit
//   void _Ed_UnInit(int)                                             called with 1
// file and key are process text (UTF-8 under the program's manifest); line is 1-based; column
// and length count UTF-16 units of the line (plugins/README.md says what each editor gets).
// Order in one run: _Ed_Init once, then _Ed_GetDfltEditor; _Ed_FindString per open; _Ed_CanClose
// on close; _Ed_UnInit at exit or before the editor selection unloads the DLL. The selection
// may call _Ed_GetDfltEditor first of all (that loads the DLL without _Ed_Init).
#pragma once
#include <windows.h>

#include "Htmlhlp.h"

constexpr const char* kPluginDllName = "VXEditor.dll";
constexpr int kPathSize = 260 * 3;  // bytes of a path of MAX_PATH characters in UTF-8

extern "C" {
typedef unsigned char(__cdecl* TEdInit)(void* application, TShowHelpTopic help);
typedef unsigned char(__cdecl* TEdGetDfltEditor)();
typedef void(__cdecl* TEdFindString)(const char* file, const char* key, int line, unsigned options,
                                     int column, int length);
typedef unsigned char(__cdecl* TEdCanClose)();
typedef void(__cdecl* TEdUnInit)(int);
}

// The folder plug-ins are loaded from, with a trailing backslash: the program's own.
const char* PluginFolder();
// Full path of a DLL of that folder into out (kPathSize bytes). False when it does not fit.
bool PluginPath(const char* dllName, char* out);
// The DLL file of the plug-in folder the calls load: VXEditor.dll unless another is named (the
// built-in editor's own DLL, or a chosen editor's DLL that could not be renamed). A change
// takes effect when no module is loaded.
void UsePluginDll(const char* dllName);
const char* PluginDllName();
// Whether that DLL exists in the plug-in folder.
bool PluginFileExists();
// The module, loaded by full path on first need; null when absent or without all five exports
// (the cause is left in GetLastError; a missing export's name in MissingPluginExport()).
HMODULE PluginModule();
const char* MissingPluginExport();
bool PluginIsLoaded();  // the module is loaded in the process

// The calls; each loads the module first. False/0 when the module cannot be had.
bool EdInit(void* application, TShowHelpTopic help);
int EdGetDfltEditor();
void EdFindString(const char* file, const char* key, int line, unsigned options, int column, int length);
bool EdCanClose();
void EdUnInit();
// Releases the module (the editor selection, before a swap). True when it is no longer loaded.
bool FreePlugin();

// For tests: another folder instead of the program's (null: the program's again).
void PluginFolderForTests(const char* folder);
