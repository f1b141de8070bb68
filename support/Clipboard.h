// The clipboard with the program's texts.
#pragma once
#include <windows.h>

#include <string>

// Puts text (process code page) on the clipboard as Unicode text (CF_UNICODETEXT); Windows makes
// the CF_TEXT form in the user's code page for programs that ask for that. False when the
// clipboard cannot be had within a fifth of a second.
bool PutClipboardText(HWND owner, const std::string& text);
