// Message pumping for long loops (the window-bound part of the file and text helpers).
#include <windows.h>

#include "FileUtil.h"

namespace {
PumpHook g_pumpHook = nullptr;

// A quit request taken off the queue goes back on it, so the owner's message loop still ends.
bool KeepQuit(const MSG& msg) {
  if (msg.message != WM_QUIT) return false;
  PostQuitMessage(static_cast<int>(msg.wParam));
  return true;
}
}  // namespace

PumpHook SetPumpHook(PumpHook hook) {
  PumpHook old = g_pumpHook;
  g_pumpHook = hook;
  return old;
}

void PumpMessages(HWND wnd) {
  if (g_pumpHook) {
    g_pumpHook(wnd);
    return;
  }
  MSG msg;
  while (PeekMessageA(&msg, wnd, 0, 0, PM_REMOVE)) {
    if (KeepQuit(msg)) return;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

void DiscardMessages(HWND wnd) {
  MSG msg;
  while (PeekMessageA(&msg, wnd, 0, 0, PM_REMOVE)) {
    if (KeepQuit(msg)) return;
  }
}
