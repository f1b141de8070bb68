// Fonts of the throwaway Wine prefix. Windows finds a font for Chinese, Japanese and Korean
// letters among its own when the chosen font lacks them (Uniscribe's font fallback); Wine names
// fonts of Windows it does not ship, so the prefix names one it has, the system's CJK font.
#pragma once
#include <windows.h>

inline void NameCjkFallbackFontForWine() {
  HKEY key;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Wine\\Uniscribe\\Fallback", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                      &key, nullptr) != ERROR_SUCCESS)
    return;
  static const char face[] = "Droid Sans Fallback";
  for (const char* script : {"696e6168", "616e616b", "676e6168"})  // the tags hani, kana, hang
    RegSetValueExA(key, script, 0, REG_SZ, reinterpret_cast<const BYTE*>(face), sizeof face);
  RegCloseKey(key);
}
