/*
 * Sends message boxes and beeps to a hook when one is set and to the system otherwise, so the two
 * pointers below decide where each call ends up.
 */
#include "MsgBox.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {
VxMsgBoxHook g_boxHook = nullptr;
VxBeepHook g_beepHook = nullptr;
}

int VxMessageBox(void* owner, const char* text, const char* title, unsigned style) {
  if (g_boxHook) return g_boxHook(owner, text, title, style);
#ifdef _WIN32
  return MessageBoxA(static_cast<HWND>(owner), text, title, style);
#else
  (void)owner; (void)text; (void)title; (void)style;
  return 1;  // IDOK: native builds (fuzzing) have no boxes
#endif
}

// Handing back the previous hook lets a caller restore it when done, and null restores the real
// box.
VxMsgBoxHook VxSetMessageBoxHook(VxMsgBoxHook hook) {
  VxMsgBoxHook old = g_boxHook;
  g_boxHook = hook;
  return old;
}

void VxMessageBeep(unsigned type) {
  if (g_beepHook) { g_beepHook(type); return; }
#ifdef _WIN32
  MessageBeep(type);
#else
  (void)type;
#endif
}

VxBeepHook VxSetBeepHook(VxBeepHook hook) {
  VxBeepHook old = g_beepHook;
  g_beepHook = hook;
  return old;
}
