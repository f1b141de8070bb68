// Text in any script on a device context: text the DC's selected font has in full is drawn as it
// is; otherwise Uniscribe shapes it with that font and, for every run of characters the font
// lacks, takes a font that has them (SSA_FALLBACK). All text in the DC's colour and alignment.
// A printer or metafile DC always gets the text itself: its driver renders it.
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
