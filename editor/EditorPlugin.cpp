// Binding of VXEditor.dll, always by its full path in the program's folder.
#include "EditorPlugin.h"

#include <cstring>

#include "MsgBox.h"

namespace {

// Loads one editor plug-in DLL from the plug-in folder on first need and forwards calls to its
// resolved exports. The Ed wrappers go through PluginModule, which returns the cached handle or
// loads and binds the DLL, so the pointers in g_ex are called only while g_module is set.
// UsePluginDll chooses the file before that load. FreePlugin drops handle and pointers together,
// and the next call then loads afresh.
char g_folder[kPathSize] = "";
char g_testFolder[kPathSize] = "";
HMODULE g_module = nullptr;
char g_dll[kPathSize] = "VXEditor.dll";
const char* g_missing = "";

struct Exports {
  TEdInit init;
  TEdGetDfltEditor getDflt;
  TEdFindString find;
  TEdCanClose canClose;
  TEdUnInit unInit;
} g_ex{};

void* Export(HMODULE m, const char* name) {
  void* f = reinterpret_cast<void*>(GetProcAddress(m, name));
  // Later lookups still run after a miss, so only the first missing name is kept; an empty
  // g_missing afterwards means that all were found.
  if (!f && !*g_missing) g_missing = name;
  return f;
}

bool ResolveExports(HMODULE m) {
  g_missing = "";
  g_ex.init = reinterpret_cast<TEdInit>(Export(m, "_Ed_Init"));
  g_ex.getDflt = reinterpret_cast<TEdGetDfltEditor>(Export(m, "_Ed_GetDfltEditor"));
  g_ex.find = reinterpret_cast<TEdFindString>(Export(m, "_Ed_FindString"));
  g_ex.canClose = reinterpret_cast<TEdCanClose>(Export(m, "_Ed_CanClose"));
  g_ex.unInit = reinterpret_cast<TEdUnInit>(Export(m, "_Ed_UnInit"));
  return !*g_missing;
}

}  // namespace

const char* PluginFolder() {
  if (g_testFolder[0]) return g_testFolder;
  if (!g_folder[0]) {
    DWORD n = GetModuleFileNameA(nullptr, g_folder, kPathSize);
    // A result as long as the buffer means a cut path. The folder then stays empty, PluginPath
    // fails, and the next call tries again.
    if (n == 0 || n >= static_cast<DWORD>(kPathSize)) {
      g_folder[0] = '\0';
      return g_folder;
    }
    char* slash = std::strrchr(g_folder, '\\');
    if (slash) slash[1] = '\0';
  }
  return g_folder;
}

bool PluginPath(const char* dllName, char* out) {
  const char* dir = PluginFolder();
  size_t a = std::strlen(dir), b = std::strlen(dllName);
  // The extra 1 is the terminator: a 30-byte folder and the 12 bytes of VXEditor.dll need 43.
  if (a == 0 || a + b + 1 > static_cast<size_t>(kPathSize)) {
    out[0] = '\0';
    return false;
  }
  std::memcpy(out, dir, a);
  std::memcpy(out + a, dllName, b + 1);
  return true;
}

void UsePluginDll(const char* dllName) {
  // The name must go on describing the loaded module, so FreePlugin has to come first.
  if (g_module) return;
  std::strncpy(g_dll, dllName && *dllName ? dllName : kPluginDllName, kPathSize - 1);
  g_dll[kPathSize - 1] = '\0';
}

const char* PluginDllName() { return g_dll; }

bool PluginFileExists() {
  char path[kPathSize];
  if (!PluginPath(g_dll, path)) return false;
  DWORD attr = GetFileAttributesA(path);
  return attr != INVALID_FILE_ATTRIBUTES && !(attr & FILE_ATTRIBUTE_DIRECTORY);
}

HMODULE PluginModule() {
  if (g_module) return g_module;
  char path[kPathSize];
  if (!PluginPath(g_dll, path)) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return nullptr;
  }
  // A full path, and the DLL's own folder for what it imports in turn: nothing from the
  // current directory or the search path stands in for it.
  g_missing = "";
  HMODULE m = LoadLibraryExA(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!m) return nullptr;
  if (!ResolveExports(m)) {
    FreeLibrary(m);
    g_ex = Exports{};
    // Set after FreeLibrary, which may change the last error. g_module is still null here, so a
    // later call tries the load again.
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  g_module = m;
  // The built-in editor asks its questions through the program's own box.
  using TSetBox = void (*)(VxMsgBoxHook);
  if (auto setBox = reinterpret_cast<TSetBox>(reinterpret_cast<void*>(GetProcAddress(m, "VxEdSetMessageBox"))))
    setBox(&VxMessageBox);
  return m;
}

bool PluginIsLoaded() { return g_module != nullptr; }

const char* MissingPluginExport() { return g_missing; }

bool EdInit(void* application, TShowHelpTopic help) {
  return PluginModule() && g_ex.init(application, help) != 0;
}

int EdGetDfltEditor() { return PluginModule() ? g_ex.getDflt() : 0; }

void EdFindString(const char* file, const char* key, int line, unsigned options, int column, int length) {
  if (PluginModule()) g_ex.find(file, key, line, options, column, length);
}

// Without a module there is nothing to ask, and closing is allowed.
bool EdCanClose() { return !PluginModule() || g_ex.canClose() != 0; }

void EdUnInit() {
  if (PluginModule()) g_ex.unInit(1);
}

bool FreePlugin() {
  if (!g_module) return true;
  // On failure the handle and the pointers stay, so the wrappers keep working.
  if (!FreeLibrary(g_module)) return false;
  g_module = nullptr;
  g_ex = Exports{};
  return true;
}

void PluginFolderForTests(const char* folder) {
  g_testFolder[0] = '\0';
  if (folder) {
    // Two bytes are held back, for the added backslash and the terminator.
    std::strncpy(g_testFolder, folder, kPathSize - 2);
    g_testFolder[kPathSize - 2] = '\0';
    size_t n = std::strlen(g_testFolder);
    if (n && g_testFolder[n - 1] != '\\') std::strcat(g_testFolder, "\\");
  }
}
