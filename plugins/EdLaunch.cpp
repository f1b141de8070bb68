// Plug-in that starts an external editor at a line: one source for every editor we know,
// built once per editor with VX_EDITOR_CODE. The editor's executable is the one stored under
// "DfltEditorPath" in the program's settings; its command line is the one the editor documents
// for opening a file at a line, or the file alone where it has none.
#include <windows.h>

#include <cstdio>
#include <cstring>

#ifndef VX_EDITOR_CODE
#error "VX_EDITOR_CODE names the editor this plug-in serves"
#endif

namespace {

// %e editor path, %f file path, %l line (1-based), %c column (1-based, in UTF-16 units of the
// line: see README.md).
struct EditorEntry {
  int code;
  const char* name;
  const char* args;
};
const EditorEntry kEditors[] = {
    {2, "Lemmy", "\"%e\" \"%f\""},
    {3, "VIM", "\"%e\" +%l \"%f\""},
    {4, "MKS vi", "\"%e\" +%l \"%f\""},
    {5, "WinEdit", "\"%e\" \"%f\""},
    {6, "TextPad", "\"%e\" \"%f\"(%l,%c)"},
};

const EditorEntry& Entry() {
  for (const EditorEntry& e : kEditors)
    if (e.code == VX_EDITOR_CODE) return e;
  return kEditors[0];
}

bool Append(char* out, int cap, int& o, const char* text, size_t n) {
  if (o + static_cast<int>(n) >= cap) return false;
  std::memcpy(out + o, text, n);
  o += static_cast<int>(n);
  out[o] = '\0';
  return true;
}

bool ReadEditorPath(char* path, DWORD size) {
  HKEY key;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Marrowfen\\Vextrace", 0, KEY_READ, &key) != ERROR_SUCCESS)
    return false;
  DWORD type = 0, len = size - 1;
  LONG r = RegQueryValueExA(key, "DfltEditorPath", nullptr, &type, reinterpret_cast<BYTE*>(path), &len);
  RegCloseKey(key);
  if (r != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return false;
  path[len < size ? len : size - 1] = '\0';
  return path[0] != '\0';
}

void Report(const char* text) {
  MessageBoxA(nullptr, text, Entry().name, MB_OK | MB_ICONEXCLAMATION | MB_TOPMOST);
}

}  // namespace

// Builds the command line into out (cap bytes). 0 on success, 1 when a path holds a double
// quote (it cannot be passed safely), 2 when the command does not fit.
extern "C" __declspec(dllexport) int VxEditorCommand(char* out, int cap, const char* editor, const char* file,
                                                     int line, int column) {
  out[0] = '\0';
  if (std::strchr(editor, '"') || std::strchr(file, '"')) return 1;
  int o = 0;
  char num[16];
  for (const char* p = Entry().args; *p; ++p) {
    bool ok;
    if (*p != '%') {
      ok = Append(out, cap, o, p, 1);
    } else {
      switch (*++p) {
        case 'e': ok = Append(out, cap, o, editor, std::strlen(editor)); break;
        case 'f': ok = Append(out, cap, o, file, std::strlen(file)); break;
        case 'l': ok = Append(out, cap, o, num, std::snprintf(num, sizeof num, "%d", line < 1 ? 1 : line)); break;
        default: ok = Append(out, cap, o, num, std::snprintf(num, sizeof num, "%d", column < 0 ? 1 : column + 1));
      }
    }
    if (!ok) {
      out[0] = '\0';
      return 2;
    }
  }
  return 0;
}

extern "C" unsigned char Ed_Init(void*, void*) { return 1; }
extern "C" unsigned char Ed_GetDfltEditor() { return VX_EDITOR_CODE; }
extern "C" unsigned char Ed_CanClose() { return 1; }
extern "C" void Ed_UnInit(int) {}

extern "C" void Ed_FindString(const char* file, const char*, int line, unsigned, int column, int) {
  char editor[MAX_PATH * 3 + 1] = "";  // UTF-8, the process code page: up to three bytes a character
  char text[4096];
  if (!ReadEditorPath(editor, sizeof editor)) {
    std::snprintf(text, sizeof text, "No path to the %s executable is stored. Please choose it through Options|"
                  "Choose text editor", Entry().name);
    return Report(text);
  }
  char command[4096];
  int built = VxEditorCommand(command, sizeof command, editor, file, line, column);
  if (built != 0) {
    std::snprintf(text, sizeof text, built == 1 ? "A double quote in a path cannot be passed to %s:\n   %s\n   %s"
                                                : "The command line for %s would be too long:\n   %s\n   %s",
                  Entry().name, editor, file);
    return Report(text);
  }
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessA(editor, command, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
    std::snprintf(text, sizeof text, "Could not start %s (error %lu). The command was:\n   %s", Entry().name,
                  GetLastError(), command);
    return Report(text);
  }
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
}
