// Helpers shared by the form-layer tests.
#pragma once
#include <windows.h>
#include <string>
#include "Forms.h"

namespace formstest {

inline void InitOnce() {
  static bool done = false;
  if (!done) {
    vx::Application().Initialize();
    done = true;
  }
}

// Runs the form layer's handling of every queued message (key preview, navigation, dispatch).
inline void Pump() { vx::Application().ProcessMessages(); }

// Returns once the window manager has taken on every window shown before the call, and the
// program has handled its replies: it takes windows on in the order they were shown, and hiding a
// window it has not yet taken on waits until it has (under X). A window restored before then gets
// the late replies of its own showing, taken for a user's move or restore.
inline void WaitForWindowManager() {
  HWND probe = CreateWindowExA(WS_EX_TOOLWINDOW, "STATIC", "", WS_CAPTION, 0, 0, 120, 40, nullptr, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
  if (!probe) return;
  ShowWindow(probe, SW_SHOWNOACTIVATE);
  ShowWindow(probe, SW_HIDE);
  DestroyWindow(probe);
  Pump();
}

// Deletes HKCU\Software\Marrowfen\<relative> with everything below it.
inline void DeleteTestKey(const char* relative) {
  std::string path = std::string("Software\\Marrowfen\\") + relative;
  RegDeleteTreeA(HKEY_CURRENT_USER, path.c_str());
  RegDeleteKeyA(HKEY_CURRENT_USER, path.c_str());
}

// Reads a value straight from the registry; returns its type (0 when missing).
inline DWORD ReadValue(const char* relative, const char* name, std::string& data) {
  HKEY key;
  std::string path = std::string("Software\\Marrowfen\\") + relative;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return 0;
  DWORD type = 0, size = 0;
  LONG rc = RegQueryValueExA(key, name, nullptr, &type, nullptr, &size);
  if (rc == ERROR_SUCCESS) {
    data.assign(size, '\0');
    RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&data[0]), &size);
  } else {
    type = 0;
  }
  RegCloseKey(key);
  return type;
}

inline void WriteValue(const char* relative, const char* name, DWORD type, const void* data, DWORD size) {
  HKEY key;
  std::string path = std::string("Software\\Marrowfen\\") + relative;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    return;
  RegSetValueExA(key, name, 0, type, static_cast<const BYTE*>(data), size);
  RegCloseKey(key);
}

}  // namespace formstest
