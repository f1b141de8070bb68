// Text encodings of the files the program reads and writes, and conversions between the code
// pages that meet in it.
//
// Three code pages matter:
//  - the file's own encoding (TTextEncoding), found from its first bytes;
//  - the legacy code page: the system's ANSI code page, in which files without a BOM that are
//    not valid UTF-8 are written (1252 on Western systems);
//  - the process code page (CP_ACP): what every ...A call of this process takes and returns.
//    The programs declare UTF-8 as their active code page, which Windows 10 1903 and later
//    honour; on older Windows it is the legacy code page again.
// Text that reaches a window, the clipboard, a save or the printer is in the process code page.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

enum TTextEncoding : uint8_t { teLegacy, teUtf8, teUtf16LE, teUtf16BE };

constexpr unsigned kCpUtf8 = 65001;

// The system's ANSI code page: the legacy files' encoding, whatever the process code page is.
unsigned LegacyCodePage();
// True when the process code page is UTF-8 (the manifest took effect).
bool ProcessIsUtf8();

// Converts text between two code pages through UTF-16. Bytes that are not valid in `fromCp`
// become U+FFFD; characters `toCp` cannot hold become its default character, and `lossless`
// (when given) is then false. Equal code pages return the text unchanged.
std::string ConvertCodePage(const char* text, size_t length, unsigned fromCp, unsigned toCp,
                            bool* lossless = nullptr);
// Text of a file in encoding `enc` (UTF-16 files: already read as UTF-8) in the process code page.
std::string ToProcessText(const char* text, size_t length, TTextEncoding enc);
// UTF-16 of text in code page `cp`, and back.
std::wstring ToWide(const char* text, size_t length, unsigned cp);
std::string FromWide(const wchar_t* text, size_t length, unsigned cp, bool* lossless = nullptr);
