// Conversions between code pages (Windows only; the portable engine does not use them).
#include <windows.h>

#include "TextEncoding.h"

unsigned LegacyCodePage() {
  static unsigned cp = [] {
    DWORD value = 0;
    if (GetLocaleInfoW(LOCALE_SYSTEM_DEFAULT, LOCALE_IDEFAULTANSICODEPAGE | LOCALE_RETURN_NUMBER,
                       reinterpret_cast<LPWSTR>(&value), sizeof value / sizeof(WCHAR)) &&
        value != 0 && value != CP_UTF8)
      return static_cast<unsigned>(value);
    // No answer, or the system itself runs in UTF-8: the classic Western page.
    return ProcessIsUtf8() ? 1252u : static_cast<unsigned>(GetACP());
  }();
  return cp;
}

bool ProcessIsUtf8() { return GetACP() == CP_UTF8; }

std::wstring ToWide(const char* text, size_t length, unsigned cp) {
  std::wstring out;
  if (length == 0) return out;
  int n = MultiByteToWideChar(cp, 0, text, static_cast<int>(length), nullptr, 0);
  if (n <= 0) return out;
  out.resize(static_cast<size_t>(n));
  MultiByteToWideChar(cp, 0, text, static_cast<int>(length), &out[0], n);
  return out;
}

std::string FromWide(const wchar_t* text, size_t length, unsigned cp, bool* lossless) {
  std::string out;
  if (lossless) *lossless = true;
  if (length == 0) return out;
  BOOL usedDefault = FALSE;
  // UTF-8 (and UTF-7) take no default character: every UTF-16 unit has a form there.
  BOOL* used = cp == CP_UTF8 || cp == CP_UTF7 ? nullptr : &usedDefault;
  // No best-fit forms: a character the page lacks must not turn into a look-alike ("A" for
  // "Ā"), which would find and write text the user never typed.
  DWORD flags = used ? WC_NO_BEST_FIT_CHARS : 0;
  int n = WideCharToMultiByte(cp, flags, text, static_cast<int>(length), nullptr, 0, nullptr, used);
  if (n <= 0) {
    if (lossless) *lossless = false;
    return out;
  }
  out.resize(static_cast<size_t>(n));
  WideCharToMultiByte(cp, flags, text, static_cast<int>(length), &out[0], n, nullptr, used);
  if (lossless && usedDefault) *lossless = false;
  return out;
}

std::string ConvertCodePage(const char* text, size_t length, unsigned fromCp, unsigned toCp, bool* lossless) {
  if (lossless) *lossless = true;
  if (fromCp == toCp) return std::string(text, length);
  std::wstring wide = ToWide(text, length, fromCp);
  return FromWide(wide.data(), wide.size(), toCp, lossless);
}

std::string ToProcessText(const char* text, size_t length, TTextEncoding enc) {
  unsigned from = enc == teLegacy ? LegacyCodePage() : kCpUtf8;
  return ConvertCodePage(text, length, from, GetACP());
}

unsigned ProcessCodePage() { return GetACP(); }

TTextEncoding ProcessTextEncoding() { return ProcessIsUtf8() ? teUtf8 : teLegacy; }

bool TextInCodePage(const std::string& text, unsigned fromCp, unsigned toCp, std::string* out) {
  out->clear();
  if (fromCp == toCp || text.empty()) {
    *out = text;
    return true;
  }
  int n = MultiByteToWideChar(fromCp, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (n <= 0) return false;
  std::wstring wide(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(fromCp, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()), &wide[0], n);
  bool lossless = true;
  *out = FromWide(wide.data(), wide.size(), toCp, &lossless);
  return lossless && !out->empty();
}
