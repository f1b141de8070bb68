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
