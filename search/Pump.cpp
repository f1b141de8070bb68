// Message pumping for long loops (the window-bound part of the file and text helpers).
#include <windows.h>

#include "FileUtil.h"

void PumpMessages(HWND wnd) {
  MSG msg;
  while (PeekMessageA(&msg, wnd, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

void DiscardMessages(HWND wnd) {
  MSG msg;
  while (PeekMessageA(&msg, wnd, 0, 0, PM_REMOVE)) {
  }
}
