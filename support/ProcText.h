// Texts in the process code page: what every ...A call of the program takes and returns.
// Under the program's manifest that is UTF-8 (Windows 10 1903 and later); on older Windows it is
// the legacy code page again, where a character may still take two bytes (Far East pages).
// Windows count positions in window texts in UTF-16 units; these helpers count, cut and convert
// without ever splitting a character.
#pragma once
#include <cstddef>
#include <string>

// Bytes a path of MAX_PATH characters may take in the process code page (UTF-8: up to three
// a character), for buffers that the ...A calls fill with a path.
constexpr unsigned kMaxPathBytes = 260 * 3;

// Bytes the character starting at text[0] takes (at least 1, at most length).
size_t ProcCharBytes(const char* text, size_t length);
// The largest character boundary at or before pos (pos itself when it is one, or length).
size_t ProcCharStart(const char* text, size_t length, size_t pos);
// The longest head of text that takes at most maxBytes bytes and ends on a character boundary.
size_t ProcFitBytes(const char* text, size_t length, size_t maxBytes);
// UTF-16 units of the first bytes of text (one per character of a legacy code page, two for a
// character outside the basic plane).
int ProcWideUnits(const char* text, size_t bytes);
// Bytes of the first units UTF-16 units of text (the whole text when it has fewer).
size_t ProcBytesOfUnits(const char* text, size_t length, int units);
// UTF-16 of process text, and back.
std::wstring ProcToWide(const char* text, size_t length);
inline std::wstring ProcToWide(const std::string& text) { return ProcToWide(text.data(), text.size()); }
std::string ProcFromWide(const wchar_t* text, size_t length);
