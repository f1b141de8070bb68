// Opening a match in the default editor: the shell's default action, the plug-in, or the
// "Other" editor's command line.
#include "EditorOpen.h"

#include <shellapi.h>
#include <shlwapi.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "Application.h"
#include "EditorPlugin.h"
#include "ErrorReport.h"
#include "RegAcces.h"

// FirstPluginLoad sets both after a successful EdInit and ForgetLoadedEditor resets both.
// LoadedEditor back at kEditorUnknown is what lets the next open load a plug-in again.
bool PluginLoaded = false;
unsigned char LoadedEditor = kEditorUnknown;

namespace {

const char kSelectionHint[] = "\n***Please select the default editor through the menu item Options|Choose text editor***";

// Indexed by editor code, like kDlls. The kEditorOther slot holds a heap copy once it is set; the
// other names are literals and must not reach delete[].
const char* g_names[kEditorCount] = {"<No editor>", "Built-in editor", "Lemmy", "VIM", "MKS vi",
                                     "WinEdit",     "TextPad",         nullptr};
const char* const kDlls[kEditorCount] = {"",          "BltinEd.dll",  "VXLemmy.dll", "VXVim.dll",
                                         "MKS_vi.dll", "VXWinEdt.dll", "VXTxtPad.dll", ""};

unsigned char g_code = kEditorUnknown;
char* g_path = nullptr;
char* g_args = nullptr;
bool g_argsRead = false;
char g_override[kPathSize] = "";
bool g_overrideRead = false;

char* Dup(const char* text) {
  size_t n = std::strlen(text) + 1;
  char* copy = new char[n];
  std::memcpy(copy, text, n);
  return copy;
}

// Replaces a cached copy, unless the new text equals it without regard to case.
void Replace(char*& slot, const char* text) {
  if (slot && text && _stricmp(slot, text) == 0) return;
  // Pointers that the getters handed out earlier are invalid from here on. A null text leaves the
  // slot empty.
  delete[] slot;
  slot = text ? Dup(text) : nullptr;
}

bool OpenSettingsKey(unsigned long access = kRegKeyRead) {
  SetCurrentHKEY(kHkeyCurrentUser);
  return _SetCurrentSubKey(kRegProductKey, access == kRegKeyRead ? -1 : 0, 0, -1, access) == kRegOk;
}

bool FileExists(const char* path) {
  DWORD attr = GetFileAttributesA(path);
  return attr != INVALID_FILE_ATTRIBUTES && !(attr & FILE_ATTRIBUTE_DIRECTORY);
}

// Appends n bytes; false when the result would not fit cap (terminator included).
bool Put(char* out, int cap, int& o, const char* text, size_t n) {
  // With cap 10 and o at 5, four more bytes fit and the terminator takes index 9; five are
  // refused.
  if (o + static_cast<int>(n) >= cap) return false;
  std::memcpy(out + o, text, n);
  o += static_cast<int>(n);
  out[o] = '\0';
  return true;
}

bool PutQuoted(char* out, int cap, int& o, const char* text) {
  return Put(out, cap, o, "\"", 1) && Put(out, cap, o, text, std::strlen(text)) && Put(out, cap, o, "\"", 1);
}

bool PutTemplate(char* out, int cap, int& o, const char* args, const char* file, int line, int column) {
  for (const char* p = args; *p; ++p) {
    bool ok;
    char num[16];
    // A percent sign at the very end has no letter after it and is copied as it stands.
    if (*p != '%' || !p[1]) {
      ok = Put(out, cap, o, p, 1);
    } else {
      ++p;
      switch (*p) {
        case 'f': ok = Put(out, cap, o, file, std::strlen(file)); break;
        case 'l': ok = Put(out, cap, o, num, std::snprintf(num, sizeof num, "%d", line)); break;
        case 'c': ok = Put(out, cap, o, num, std::snprintf(num, sizeof num, "%d", column + 1)); break;
        case '%': ok = Put(out, cap, o, "%", 1); break;
        // An unknown letter keeps its percent sign: %x stays %x.
        default: ok = Put(out, cap, o, p - 1, 2); break;
      }
    }
    if (!ok) return false;
  }
  return true;
}

bool OpenThroughPlugin(HWND window, unsigned char code, const char* file, const char* key, unsigned options,
                       int line, int column, int length);

}  // namespace

// Null for kEditorOther until that name is cached; a code outside the table gives an empty text.
const char* EditorName(int code) { return code >= 0 && code < kEditorCount ? g_names[code] : ""; }
const char* EditorDllName(int code) { return code >= 0 && code < kEditorCount ? kDlls[code] : ""; }

// Reads the code once and caches it. With keyIsOpen the caller holds the settings key and it stays
// open. The answer given when the key cannot be opened is not cached, so the next call looks
// again.
unsigned char DefaultEditorCode(bool keyIsOpen) {
  if (g_code < kEditorUnknown) return g_code;
  if (!keyIsOpen && !OpenSettingsKey()) return 1;  // no settings yet: the built-in editor
  short code = GetRegValueVBInteger(kRegDefaultEditor, 1);
  // A stored number outside the table, such as -3, counts as 0, no editor.
  g_code = code >= 0 && code < kEditorCount ? static_cast<unsigned char>(code) : 0;
  if (!keyIsOpen) _CloseCurrentKey(-1);
  return g_code;
}

// Caches a path once it is found to name an existing file. After a failure the result is null and
// the next call reads the registry again; code 0 gives null without a message.
const char* DefaultEditorPath() {
  if (g_path) return g_path;
  if (!OpenSettingsKey()) {
    _CloseCurrentKey(-1);
    return g_path;
  }
  // Passing true keeps the nested call from closing the key, which the path is still to be read
  // from.
  unsigned char code = DefaultEditorCode(true);
  if (code == 0) {
    _CloseCurrentKey(-1);
    return g_path;
  }
  const char* name = EditorName(code);
  if (!name) {
    name = AlternateEditorName(true);
    if (!name || !*name) {
      name = g_names[0];
      ReportError("You have chosen to use an alternate editor, but %s cannot ascertain the name of this editor%s",
                  kEdProduct, kSelectionHint);
    }
  }
  char path[kPathSize] = "";
  _GetRegValueText(kRegEditorPath, path, kPathSize, nullptr);
  if (!path[0])
    ReportError("Cannot find path to the default %s editor%s", name, kSelectionHint);
  else if (!FileExists(path))
    ReportError("The path stored in the Registry to the default %s editor does not exist (%s)%s", name, path,
                kSelectionHint);
  else
    g_path = Dup(path);
  _CloseCurrentKey(-1);
  return g_path;
}

// May return null. An empty name is not cached, so the registry is read again on the next call.
const char* AlternateEditorName(bool keyIsOpen) {
  if (g_names[kEditorOther]) return g_names[kEditorOther];
  if (!keyIsOpen && !OpenSettingsKey()) return nullptr;
  char name[kPathSize] = "";
  _GetRegValueText(kRegAlternateEditor, name, kPathSize, nullptr);
  if (name[0]) g_names[kEditorOther] = Dup(name);
  if (!keyIsOpen) _CloseCurrentKey(-1);
  return g_names[kEditorOther];
}

const char* AlternateEditorArgs() {
  if (!g_argsRead) {
    // Set before the read, so a key that cannot be opened is not tried on each call; the empty
    // text then stands as the answer.
    g_argsRead = true;
    char args[kPathSize] = "";
    if (OpenSettingsKey()) _GetRegValueText(kRegAlternateArgs, args, kPathSize, nullptr);
    _CloseCurrentKey(-1);
    Replace(g_args, args);
  }
  return g_args ? g_args : "";
}

void SetCachedEditorCode(unsigned char code) { g_code = code; }
// An empty path is stored as null, which makes DefaultEditorPath go back to the registry.
void SetCachedEditorPath(const char* path) { Replace(g_path, path && *path ? path : nullptr); }
void SetCachedAlternateName(const char* name) {
  char* slot = const_cast<char*>(g_names[kEditorOther]);
  Replace(slot, name && *name ? name : nullptr);
  g_names[kEditorOther] = slot;
}
void SetCachedAlternateArgs(const char* args) {
  // Marks the text as known; otherwise AlternateEditorArgs would replace it with the registry's.
  g_argsRead = true;
  Replace(g_args, args ? args : "");
}

const char* EditorPluginOverride() {
  if (!g_overrideRead) {
    g_overrideRead = true;
    g_override[0] = '\0';
    if (OpenSettingsKey()) _GetRegValueText(kRegEditorPlugin, g_override, kPathSize, "");
    _CloseCurrentKey(-1);
  }
  return g_override;
}

void SetEditorPluginOverride(const char* dll) {
  // The getter fills the cache on first use, so this compares with the stored name, and an
  // unchanged one causes no write.
  if (std::strcmp(EditorPluginOverride(), dll) == 0) return;
  if (OpenSettingsKey(kRegKeyAllAccess)) SetRegText(kRegEditorPlugin, dll);
  _CloseCurrentKey(0);
  std::strncpy(g_override, dll, kPathSize - 1);
  g_override[kPathSize - 1] = '\0';
}

// Makes OpenThroughPlugin treat the next open as the first one. The DLL itself is not shut down
// here.
void ForgetLoadedEditor() {
  PluginLoaded = false;
  LoadedEditor = kEditorUnknown;
}

// Returns 0 when built, 1 for a double quote in either path and 2 when cap is too small; out is
// empty after a failure. Without args, editor C:\ed.exe and file a.txt give "C:\ed.exe" "a.txt".
int BuildEditorCommand(char* out, int cap, const char* editor, const char* file, const char* args, int line,
                       int column) {
  out[0] = '\0';
  // A quote inside a path would end its quoted part early and turn the rest into separate
  // arguments.
  if (std::strchr(editor, '"') || std::strchr(file, '"')) return 1;
  int o = 0;
  bool ok = PutQuoted(out, cap, o, editor) && Put(out, cap, o, " ", 1);
  // A template replaces the plain file argument altogether: without %f in it the file is not
  // passed.
  if (ok && args && *args)
    ok = PutTemplate(out, cap, o, args, file, line, column);
  else if (ok)
    ok = PutQuoted(out, cap, o, file);
  if (!ok) {
    out[0] = '\0';
    return 2;
  }
  return 0;
}

bool RunAlternateEditor(const char* file, int line, int column) {
  const char* path = DefaultEditorPath();
  if (!path) return false;
  char command[kCommandLineSize];
  int built = BuildEditorCommand(command, kCommandLineSize, path, file, AlternateEditorArgs(), line, column);
  if (built == 1) {
    ReportError("Could not activate the default editor (%s): a double quote in the editor's path (%s) or in "
                "the file's path (%s) cannot be passed safely on its command line",
                AlternateEditorName(false), path, file);
    return false;
  }
  if (built == 2) {
    ReportError("Could not activate the default editor (%s): its command line would be longer than %d "
                "characters. The editor was:\n   %s",
                AlternateEditorName(false), kCommandLineSize - 1, path);
    return false;
  }
  STARTUPINFOA si;
  GetStartupInfoA(&si);
  PROCESS_INFORMATION pi{};
  // No program name is given apart from the command line, so the system takes it from the first
  // quoted part.
  if (!CreateProcessA(nullptr, command, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
    ReportSysError("Could not activate the default editor (%s). The command was:\n   %s", AlternateEditorName(false),
                   command);
    return false;
  }
  // Closing the handles does not end the editor, which runs on without being waited for.
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  return true;
}

namespace {

// The file's type has an "edit" verb (a type without one is never handed to the shell: its
// default action may run it).
bool HasEditVerb(const char* file) {
  const char* ext = PathFindExtensionA(file);
  if (!ext || !*ext) return false;
  DWORD n = 0;
  HRESULT r = AssocQueryStringA(ASSOCF_NOTRUNCATE, ASSOCSTR_COMMAND, ext, "edit", nullptr, &n);
  // Without a buffer the call answers S_FALSE and the length needed, terminator included, so a
  // length of 1 would be an empty command.
  return (r == S_OK || r == S_FALSE) && n > 1;
}

bool ShellEdit(HWND window, const char* file) {
  HINSTANCE r = ShellExecuteA(window, "edit", file, nullptr, nullptr, SW_SHOWNORMAL);
  // The returned value is not a real instance handle; above 32 it means success.
  return reinterpret_cast<INT_PTR>(r) > 32;
}

}  // namespace

// No editor chosen: the file type's own editor where it has one, else the built-in editor. A
// file is never "open"ed: for scripts and programs that runs them.
bool OpenInEditor(HWND window, const char* file, const char* key, unsigned options, int line, int column,
                  int length) {
  unsigned char code = DefaultEditorCode(false);
  // When the shell call fails, control falls through to the plug-in, where code 0 loads the
  // built-in editor.
  if (code == 0 && HasEditVerb(file) && ShellEdit(window, file)) return true;
  if (code == kEditorOther) return RunAlternateEditor(file, line, column);
  return OpenThroughPlugin(window, code, file, key, options, line, column, length);
}

namespace {

// The built-in editor's DLL: under its own name while another editor is chosen.
const char* BuiltinDll() {
  char path[kPathSize];
  return PluginPath(kDlls[1], path) && FileExists(path) ? kDlls[1] : kPluginDllName;
}

// The DLL that serves a code: for no editor the built-in editor's; else the chosen editor's
// under its own name when it could not be renamed, or VXEditor.dll.
const char* DllFor(unsigned char code) {
  if (code == 0) return BuiltinDll();
  const char* own = EditorPluginOverride();
  char path[kPathSize];
  return *own && PluginPath(own, path) && FileExists(path) ? own : kPluginDllName;
}

// The plug-in could not be had: the system's reason, or the export it lacks.
void ReportBrokenPlugin(unsigned char code) {
  char path[kPathSize];
  PluginPath(PluginDllName(), path);
  if (*MissingPluginExport())
    ReportError("The editor DLL (%s) for %s is not an editor plug-in of %s: it has no export %s", path,
                EditorName(code), kEdProduct, MissingPluginExport());
  else
    ReportSysError("Cannot load the editor DLL (%s) for %s", path, EditorName(code));
}

// Chooses the DLL, checks its file, loads it and starts it, in that order. A failure in these
// steps is reported and leaves LoadedEditor unknown, so the next open tries again.
bool FirstPluginLoad(unsigned char code) {
  // Must come before code 0 becomes 1, because DllFor picks the built-in editor's DLL by the 0.
  UsePluginDll(DllFor(code));
  if (code == 0) code = 1;  // no editor chosen: the built-in one serves
  if (!PluginFileExists()) {
    ReportError("%s cannot find the DLL (%s) for its current associated editor (%s). Without the DLL, it cannot "
                "open this file\nYou should quit %s now and move the required DLL into the %s directory",
                kEdProduct, PluginDllName(), EditorName(code), kEdProduct, kEdProduct);
    return false;
  }
  if (!PluginModule()) {
    ReportBrokenPlugin(code);
    return false;
  }
  if (!EdInit(&vx::Application(), &ShowHelpTopic)) {
    char path[kPathSize];
    PluginPath(PluginDllName(), path);
    ReportError("The editor DLL (%s) could not start %s", path, EditorName(code));
    FreePlugin();
    return false;
  }
  // Set ahead of the comparison below: a mismatch is reported, but the file is still opened with
  // the DLL just started.
  LoadedEditor = code;
  PluginLoaded = true;
  int served = EdGetDfltEditor();
  if (served != code) {
    const char* servedName = EditorName(served);
    if (!servedName) servedName = "";
    ReportError("The editor DLLs are out of sync. %s thinks it should be using the %s DLL (%s), but the current "
                "editor DLL (%s) is for %s.\nPlease select %s again from the menu option 'Options|Choose text "
                "editor'\nYou might have overwritten your copy of the %s DLL, in which case you may download it "
                "again from the %s web site (see menu Help|About)",
                kEdProduct, EditorName(code), EditorDllName(code), PluginDllName(), servedName, servedName,
                EditorName(code), kEdMaker);
  }
  return true;
}

bool OpenThroughPlugin(HWND, unsigned char code, const char* file, const char* key, unsigned options, int line,
                       int column, int length) {
  // The first successful load settles the plug-in. Later calls go to that DLL whatever code they
  // bring, until ForgetLoadedEditor.
  if (LoadedEditor == kEditorUnknown) {
    if (!FirstPluginLoad(code)) return false;
  } else if (!PluginLoaded) {
    ReportError("The default editor DLL has been unloaded. Have you selected a different editor during this "
                "session?\n****Please shut down %s and restart it",
                kEdProduct);
    return false;
  }
  EdFindString(file, key ? key : "", line, options, column, length);
  return true;
}

}  // namespace

bool EditorCanClose() {
  // Code 1, the built-in editor, is the one that can hold up closing; with another plug-in the
  // answer is true.
  if (PluginLoaded && LoadedEditor == 1) return EdCanClose();
  return true;
}

// Frees the cached texts, so a later getter reads the registry again. The editor code and the
// plug-in override stay cached.
void ReleaseEditor() {
  Replace(g_path, nullptr);
  SetCachedAlternateName(nullptr);
  Replace(g_args, nullptr);
  g_argsRead = false;
  if (PluginLoaded) EdUnInit();
}

// Unlike ReleaseEditor, this also forgets the code and the override, and it does not call EdUnInit
// for a started plug-in.
void EditorResetForTests() {
  g_code = kEditorUnknown;
  g_overrideRead = false;
  UsePluginDll(nullptr);
  Replace(g_path, nullptr);
  SetCachedAlternateName(nullptr);
  Replace(g_args, nullptr);
  g_argsRead = false;
  PluginLoaded = false;
  LoadedEditor = kEditorUnknown;
}
