/*
 * Guards against a second running instance, reads version strings and classifies the Windows
 * version. The guard keeps its mutex handle in g_instanceMutex from CreateSingleInstance until
 * ReleaseSingleInstance. GetVersionString loads a version block, remembers its language and code
 * page in g_translation, and builds each string query from them, so a cached block is reused only
 * while that value is set.
 */
#include "ProcUtil.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "MsgBox.h"
#include "ProcText.h"

namespace {

HANDLE g_instanceMutex = nullptr;
DWORD g_translation = 0;  // language in the low word, code page in the high word; 0 unknown

void ForgetMutex(bool release) {
  if (!g_instanceMutex) return;
  if (release) ReleaseMutex(g_instanceMutex);
  CloseHandle(g_instanceMutex);
  g_instanceMutex = nullptr;
}

}  // namespace

bool CreateSingleInstance(const char* name, bool yesIsDefault) {
  char text[152];
  ForgetMutex(true);  // a repeated call must not leak the first handle
  g_instanceMutex = CreateMutexA(nullptr, TRUE, name);
  // Read straight after CreateMutexA, before another call can change it: for an existing mutex the
  // call succeeds and only the error code tells the difference.
  DWORD error = GetLastError();
  if (g_instanceMutex && error != ERROR_ALREADY_EXISTS) return true;

  if (g_instanceMutex) {
    snprintf(text, sizeof text, "An instance of %s is already running. Do you wish to start another one?",
             name);
    UINT style = MB_YESNO | (yesIsDefault ? 0u : static_cast<UINT>(MB_DEFBUTTON2));
    // Anything but No lets the program run on, and the handle to the shared mutex then stays open.
    if (VxMessageBox(nullptr, text, name, style) != IDNO) return true;  // runs on as a second instance
  } else {
    snprintf(text, sizeof text, "Could not create an instance of %s. Is this process already running?",
             name);
    VxMessageBox(nullptr, text, name, MB_OK);
  }
  // The program stops: nothing is left holding the handle.
  ForgetMutex(true);
  return false;
}

void ReleaseSingleInstance() { ForgetMutex(true); }

void FreeVersionCache(void** cache) {
  if (!cache) return;
  // free accepts null, and clearing the pointer makes the next GetVersionString load the block
  // again.
  free(*cache);
  *cache = nullptr;
}

char* GetVersionString(const char* name, char* buffer, int capacity, void** cache, void* module) {
  buffer[0] = '\0';
  void* block = nullptr;
  if (cache && *cache && g_translation) {
    block = *cache;
  } else {
    if (cache) FreeVersionCache(cache);
    char file[kMaxPathBytes + 1];
    DWORD n = GetModuleFileNameA(static_cast<HMODULE>(module), file, kMaxPathBytes);
    // A length that reaches the buffer size means the path was cut, so it is not used.
    if (n == 0 || n >= kMaxPathBytes) return nullptr;
    file[n] = '\0';
    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSizeA(file, &handle);
    if (size == 0) return nullptr;
    block = malloc(size);
    if (!block) return nullptr;
    if (cache) *cache = block;
    DWORD* translation = nullptr;
    UINT length = 0;
    // The block is already in the cache here, so a failure must clear the cache pointer along with
    // freeing the block.
    if (!GetFileVersionInfoA(file, 0, size, block) ||
        !VerQueryValueA(block, "\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation),
                        &length) ||
        !translation || length < sizeof(DWORD)) {
      free(block);
      if (cache) *cache = nullptr;
      g_translation = 0;
      return nullptr;
    }
    g_translation = *translation;
  }

  char query[300];
  // The language comes first, then the code page: a translation of 0x04B00409 with name
  // "FileVersion" gives \StringFileInfo\040904B0\FileVersion.
  snprintf(query, sizeof query, "\\StringFileInfo\\%04X%04X\\%s", static_cast<unsigned>(LOWORD(g_translation)),
           static_cast<unsigned>(HIWORD(g_translation)), name);
  char* value = nullptr;
  UINT length = 0;
  if (VerQueryValueA(block, query, reinterpret_cast<void**>(&value), &length) && value && length > 0) {
    // The value points into the block and its length may count the terminator, so the text ends at
    // the first zero or at that length. It is copied out before an uncached block is freed.
    size_t n = strnlen(value, length);
    if (capacity < 0) capacity = 0;
    if (n > static_cast<size_t>(capacity)) n = static_cast<size_t>(capacity);
    memcpy(buffer, value, n);
    buffer[n] = '\0';
  }
  if (!cache) free(block);
  return buffer[0] ? buffer : nullptr;
}

// On the 9x platform 4.0 is kWin95, 4.10 is kWin98 and 4.90 is kWinME. On NT, 5.1 and 5.2 both
// give kWinXP, and major version 6 or higher gives kWinOther.
int WindowsVersionCodeFor(unsigned long platformId, unsigned long major, unsigned long minor) {
  if (platformId == VER_PLATFORM_WIN32_WINDOWS) {
    if (major < 4 || (major == 4 && minor == 0)) return kWin95;
    return minor >= 90 ? kWinME : kWin98;
  }
  if (platformId == VER_PLATFORM_WIN32_NT) {
    if (major <= 4) return kWinNT;
    if (major == 5) return minor == 0 ? kWin2000 : kWinXP;
    return kWinOther;
  }
  return kWinOther;
}

int WindowsVersionCode() {
  OSVERSIONINFOEXA info;
  memset(&info, 0, sizeof info);
  info.dwOSVersionInfoSize = sizeof(OSVERSIONINFOEXA);
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#endif
  BOOL ok = GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&info));
  // Systems that do not know the extended structure reject its size, so the call is repeated with
  // the shorter one, which has the same leading fields.
  if (!ok) {
    info.dwOSVersionInfoSize = sizeof(OSVERSIONINFOA);
    ok = GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&info));
  }
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
  if (!ok) return kWinOther;
  return WindowsVersionCodeFor(info.dwPlatformId, info.dwMajorVersion, info.dwMinorVersion);
}
