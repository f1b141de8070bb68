// Text in any script on a device context: text the DC's selected font has in full is drawn as it
// is; otherwise Uniscribe shapes it with that font and, for every run of characters the font
// lacks, takes a font that has them (SSA_FALLBACK). All text in the DC's colour and alignment.
// A metafile DC always gets the text itself, for whoever plays it to render.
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

// Called after a control painted itself: where its font lacks characters of its text, draws the
// text again with fall-back fonts over the control's own try (its frames and background stay).
// A one-line static control (cut in the middle with "..." when it has SS_PATHELLIPSIS) and
// the parts of a status bar; text the font has in full is left as the control drew it.
void RedrawStaticText(HWND control);
void RedrawStatusText(HWND bar);

}  // namespace vx
