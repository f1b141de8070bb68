// The one way the program shows a message box.
//
// Every box of both programs goes through VxMessageBox. Tests install a hook (see
// tests/common/MsgBoxRecorder.h) that records the call and answers as scripted, so no
// test ever blocks on a real box. The header stays free of <windows.h> so the portable
// parts of the engine can include it in native (non-Windows) builds.
#pragma once

// Answer codes and style bits have the Win32 values (IDOK, MB_YESNO, ...).
using VxMsgBoxHook = int (*)(void* owner, const char* text, const char* title, unsigned style);

// Shows the box (MessageBoxA) or hands it to the installed hook; returns the button pressed.
int VxMessageBox(void* owner, const char* text, const char* title, unsigned style);

// Installs a hook (nullptr puts the real box back); returns the previous hook.
VxMsgBoxHook VxSetMessageBoxHook(VxMsgBoxHook hook);

// MessageBeep, also routed so that tests can count beeps instead of hearing them.
using VxBeepHook = void (*)(unsigned type);
void VxMessageBeep(unsigned type);
VxBeepHook VxSetBeepHook(VxBeepHook hook);
