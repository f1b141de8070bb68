// Opening a file at a line in the user's default text editor: the cached default-editor
// settings, the editor table, the open request and the two hooks of the main window's close.
#pragma once
#include <windows.h>

// EditorCode: 0 no default editor (the shell's default action), 1 built-in editor, 2 Lemmy,
// 3 VIM, 4 MKS vi, 5 WinEdit, 6 TextPad (1-6 through the plug-in), 7 another editor started by
// command line.
constexpr int kEditorCount = 8;
constexpr int kEditorOther = 7;
constexpr unsigned char kEditorUnknown = 8;  // not read yet / no plug-in attempt yet

// Registry values of the settings key.
constexpr const char* kRegDefaultEditor = "Default Text Editor";
constexpr const char* kRegEditorPath = "DfltEditorPath";
constexpr const char* kRegAlternateEditor = "Alternate Editor";
// Arguments of the "Other" editor: %f file, %l line, %c column (1-based, UTF-16 units of the
// line), %% a percent sign.
// Empty or missing: the editor gets the quoted file path alone.
constexpr const char* kRegAlternateArgs = "AlternateEditorArgs";
// The chosen editor's plug-in DLL when it could not be renamed to VXEditor.dll in the program's
// folder (no rights there): it is then loaded under its own name. Empty or missing: VXEditor.dll.
constexpr const char* kRegEditorPlugin = "EditorPlugin";

constexpr const char* kEdProduct = "Vextrace";
constexpr const char* kEdMaker = "Marrowfen Pty Ltd";
constexpr int kCommandLineSize = 512 * 3;  // bytes: UTF-8 takes up to three a character

// Name of an editor code in messages (slot 7: the cached alternate name, maybe null).
const char* EditorName(int code);
// File name of the plug-in DLL of a code ("" for 0 and 7).
const char* EditorDllName(int code);

unsigned char DefaultEditorCode(bool keyIsOpen);
const char* DefaultEditorPath();
const char* AlternateEditorName(bool keyIsOpen);
// The "Other" editor's argument template ("" when none).
const char* AlternateEditorArgs();
// The editor selection's new values (a text equal but for case keeps the cached copy).
void SetCachedEditorCode(unsigned char code);
void SetCachedEditorPath(const char* path);
void SetCachedAlternateName(const char* name);
void SetCachedAlternateArgs(const char* args);
// The plug-in DLL loaded instead of VXEditor.dll ("" for none), and its change (stored).
const char* EditorPluginOverride();
void SetEditorPluginOverride(const char* dll);
// Forgets the loaded plug-in after the editor selection released it: the next open loads the
// chosen one.
void ForgetLoadedEditor();

bool OpenInEditor(HWND window, const char* file, const char* key, unsigned options, int line, int column,
                  int length);
bool RunAlternateEditor(const char* file, int line = 1, int column = 0);
bool EditorCanClose();
void ReleaseEditor();

// Builds the command line of the "Other" editor into out (cap bytes): the quoted editor path,
// a space, then the template with its placeholders filled, or the quoted file path when the
// template is empty. Returns 0 on success, 1 when a path holds a double quote, 2 when the
// command does not fit.
int BuildEditorCommand(char* out, int cap, const char* editor, const char* file, const char* args, int line,
                       int column);

// Plug-in state (the editor selection reads and changes it).
extern bool PluginLoaded;
extern unsigned char LoadedEditor;

// For tests: forgets every cached value and the plug-in state (the module stays as it is).
void EditorResetForTests();
