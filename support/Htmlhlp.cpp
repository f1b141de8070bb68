// Context help through the system's HTML Help control (HHCTRL.OCX, function HtmlHelpA).
#include "Htmlhlp.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ErrorReport.h"
#include "ProcText.h"
#include "RegAcces.h"

namespace {

const char kProduct[] = "Vextrace";
const char kMaker[] = "Marrowfen Pty Ltd";
const char kControlName[] = "HHCTRL.OCX";
const char kControlKey[] = "CLSID\\{adb880a6-d8ff-11cf-9377-00aa003b7a11}\\InprocServer32";
const char kNotFound[] =
    "Cannot find the path of the HTML Help file %s. You will not be able to access the %s help "
    "utility\nPlease contact %s (see Help | About...)";

constexpr UINT kDisplayTopic = 0;  // HH_DISPLAY_TOPIC
constexpr UINT kCloseAll = 0x12;    // HH_CLOSE_ALL
typedef HWND(WINAPI* THtmlHelpA)(HWND caller, LPCSTR file, UINT command, DWORD_PTR data);

short g_controlRoot = kHkeyClassesRoot;
const char* g_controlKey = kControlKey;

bool g_available = false;
char* g_controlPath = nullptr;
char* g_helpPath = nullptr;
HMODULE g_control = nullptr;
THtmlHelpA g_htmlHelp = nullptr;

char* CopyText(const char* text) {
  size_t n = strlen(text) + 1;
  char* copy = static_cast<char*>(malloc(n));
  if (copy) memcpy(copy, text, n);
  return copy;
}

void Forget(char*& text) {
  free(text);
  text = nullptr;
}

// Reads the control's registered path (default value of its InprocServer32 key) into `path`
// through the registry store. A value stored with environment references (%SystemRoot%...)
// is expanded.
bool ReadControlPath(char* path, DWORD size) {
  char raw[kMaxPathBytes] = "";
  short found = 0;
  SetCurrentHKEY(g_controlRoot);
  if (_SetCurrentSubKey(g_controlKey, -1, -1, 0) == kRegOk) {
    _GetRegValueText(nullptr, raw, sizeof(raw), nullptr, &found, kRegSz);
    _CloseCurrentKey(0);
  } else {
    _CloseCurrentKey(-1);  // quietly forgets a missing key
  }
  if (!found || !raw[0]) return false;
  if (strchr(raw, '%')) {
    DWORD n = ExpandEnvironmentStringsA(raw, path, size);
    return n > 0 && n <= size && path[0] != '\0';
  }
  lstrcpynA(path, raw, size);
  return true;
}

bool FileExists(const char* path) {
  DWORD attributes = GetFileAttributesA(path);
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

bool InitHelp() {
  g_available = false;

  char control[kMaxPathBytes] = "";
  if (!ReadControlPath(control, sizeof(control)) || !FileExists(control)) {
    ReportError(kNotFound, kControlName, kProduct, kMaker);
    return false;
  }
  Forget(g_controlPath);
  g_controlPath = CopyText(control);
  if (!g_controlPath) return false;
  g_available = true;

  Forget(g_helpPath);
  if (FileExists(kHelpFileName)) {
    // Kept as a full path: the location picker moves the current directory while the user
    // browses, and a relative name would then point the viewer at the wrong folder.
    char full[kMaxPathBytes];
    DWORD n = GetFullPathNameA(kHelpFileName, sizeof(full), full, nullptr);
    g_helpPath = CopyText(n > 0 && n < sizeof(full) ? full : kHelpFileName);
  } else {
    char found[kMaxPathBytes];
    char* namePart = nullptr;
    DWORD n = SearchPathA(nullptr, kHelpFileName, nullptr, sizeof(found), found, &namePart);
    if (n > 0 && n < sizeof(found)) {
      g_helpPath = CopyText(found);
    } else {
      if (n >= sizeof(found)) SetLastError(ERROR_FILENAME_EXCED_RANGE);
      ReportSysError(kNotFound, kHelpFileName, kProduct, kMaker);
    }
  }
  if (!g_helpPath) g_available = false;
  return g_available;
}

bool MakeHelpTarget(const char* topic, char* target, int size) {
  if (size <= 0) return false;
  target[0] = '\0';
  if (!g_helpPath) return false;
  int n = topic ? snprintf(target, size, "%s::/%s\\%s", g_helpPath, kHelpTopicFolder, topic)
                : snprintf(target, size, "%s", g_helpPath);
  if (n < 0 || n >= size) {
    target[0] = '\0';
    return false;
  }
  return true;
}

extern "C" HWND __stdcall ShowHelpTopic(HWND window, const char* title, const char* topic) {
  if (!g_available) {
    ReportError("The help file for %s (%s) has not been loaded. Please put it into a directory on "
                "the path and run this again",
                kProduct, kHelpFileName);
    return nullptr;
  }
  if (!title) title = "";
  if (!g_control) {
    g_control = LoadLibraryA(g_controlPath);
    if (!g_control) {
      ReportSysError("Cannot load the HTML Help DLL \"%s\" (%s). You will not be able to use the %s "
                     "help utility. Please contact %s (see Help | About...)",
                     kControlName, g_controlPath, kProduct, kMaker);
      g_available = false;
      return nullptr;
    }
    g_htmlHelp = reinterpret_cast<THtmlHelpA>(
        reinterpret_cast<void*>(GetProcAddress(g_control, "HtmlHelpA")));
  }

  char target[kHelpTargetSize];
  if (!MakeHelpTarget(topic, target, sizeof(target))) {
    // A topic name too long for the target: nothing sensible can be opened.
    ReportError("Cannot activate the \"%s\" Help file", title);
    return nullptr;
  }
  HWND help = g_htmlHelp ? g_htmlHelp(window, target, kDisplayTopic, 0) : nullptr;
  if (!help) {
    if (!g_htmlHelp) SetLastError(ERROR_PROC_NOT_FOUND);
    ReportSysError("Cannot activate the \"%s\" Help file", title);
  }
  return help;
}

void ReleaseHelp() {
  if (g_control) {
    // Help windows still open run on the control's code: close them before it is unloaded, or
    // destroying them later (with their owner, at exit) would call into a freed module.
    if (g_htmlHelp) g_htmlHelp(nullptr, nullptr, kCloseAll, 0);
    FreeLibrary(g_control);
    g_control = nullptr;
    g_htmlHelp = nullptr;
  }
  Forget(g_controlPath);
  Forget(g_helpPath);
  g_available = false;
}

bool HelpAvailable() { return g_available; }
const char* HelpFilePath() { return g_helpPath; }
const char* HelpControlPath() { return g_controlPath; }

void HelpControlKeyForTests(short rootIndex, const char* key) {
  g_controlRoot = key ? rootIndex : short(kHkeyClassesRoot);
  g_controlKey = key ? key : kControlKey;
}
