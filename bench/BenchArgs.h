// Texts of vxbench's command line: read as UTF-8 from the wide command line (the process code
// page may not hold them), or, for the engine without its encoding step (-E), as the bytes of
// their UTF-8 or legacy-code-page form.
#pragma once
#include <windows.h>
#include <shellapi.h>

#include <cstring>
#include <string>

#include "TextEncoding.h"

struct TBenchText {
  std::string text;
  unsigned codePage = kCpUtf8;  // what text is in
  bool ok = false;

  // argument: its index in argv; bypass: null, "utf8" or "legacy".
  TBenchText(int argument, const char* bypass) {
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!wide || argument <= 0 || argument >= count) return;
    text = FromWide(wide[argument], wcslen(wide[argument]), kCpUtf8);
    LocalFree(wide);
    ok = true;
    if (bypass && !std::strcmp(bypass, "legacy")) {
      codePage = LegacyCodePage();
      ok = TextInCodePage(std::string(text), kCpUtf8, codePage, &text);
    } else if (bypass && std::strcmp(bypass, "utf8")) {
      ok = false;
    }
  }
};

// The name of a file without its folder.
inline const char* BaseName(const char* path) {
  const char* name = path;
  for (const char* p = path; *p; ++p)
    if (*p == '\\' || *p == '/' || *p == ':') name = p + 1;
  return name;
}
