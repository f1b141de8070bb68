// Helpers of the editor tests: the product's settings key, the fake editor and its record.
#pragma once
#include <windows.h>

#include <fstream>
#include <sstream>
#include <string>

namespace edtest {

inline const char kKey[] = "Software\\Marrowfen\\Vextrace";

inline void DeleteSettings() { RegDeleteTreeA(HKEY_CURRENT_USER, kKey); }

inline void SetDword(const char* name, DWORD v) {
  HKEY k;
  RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr);
  RegSetValueExA(k, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v);
  RegCloseKey(k);
}

inline void SetText(const char* name, const std::string& v) {
  HKEY k;
  RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr);
  RegSetValueExA(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(v.c_str()), static_cast<DWORD>(v.size() + 1));
  RegCloseKey(k);
}

inline std::string ExeDir() {
  char path[MAX_PATH];
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string s = path;
  return s.substr(0, s.rfind('\\') + 1);
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Waits until the file has at least one whole line; returns its content.
inline std::string WaitForLog(const std::string& path, DWORD ms = 10000) {
  DWORD start = GetTickCount();
  std::string text;
  while ((text = ReadFile(path)).find('\n') == std::string::npos && GetTickCount() - start < ms) Sleep(20);
  return text;
}

}  // namespace edtest
