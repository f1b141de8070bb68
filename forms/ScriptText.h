// Text in any script on a device context: Uniscribe shapes it with the DC's selected font and,
// for every character that font lacks, takes a font that has it (SSA_FALLBACK). Characters the
// selected font has are drawn in it; all text in the DC's text colour and alignment.
#pragma once
#include <windows.h>
#include <string>

namespace vx {

// UTF-16 of text in the process code page (UTF-8 under the program's manifest).
std::wstring ToWide(const std::string& text);

// Draws text with its left end at x and its reference point y (as SetTextAlign has it), within
// clip when not null. Returns the width drawn, in pixels.
int DrawScriptText(HDC dc, int x, int y, const wchar_t* text, int length, const RECT* clip = nullptr);
// Its width in the DC's font, with the same fall-back fonts.
int ScriptTextWidth(HDC dc, const wchar_t* text, int length);

}  // namespace vx
