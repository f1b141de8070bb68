// A synthetic WM_DPICHANGED, as Windows sends it when a window goes to a monitor of another
// display scaling (Wine sends none): the window's corner and its client area scaled. The frame
// is the window's own, since the frame at the new dpi would be drawn by Windows, not by Wine.
#pragma once
#include <windows.h>

#ifndef WM_DPICHANGED
#define WM_DPICHANGED 0x02E0
#endif

inline RECT DpiChangeRect(HWND wnd, int fromDpi, int toDpi) {
  RECT window{}, client{};
  GetWindowRect(wnd, &window);
  GetClientRect(wnd, &client);
  const int frameW = window.right - window.left - client.right, frameH = window.bottom - window.top - client.bottom;
  return RECT{window.left, window.top, window.left + MulDiv(client.right, toDpi, fromDpi) + frameW,
              window.top + MulDiv(client.bottom, toDpi, fromDpi) + frameH};
}

inline void SendDpiChange(HWND wnd, int fromDpi, int toDpi) {
  RECT r = DpiChangeRect(wnd, fromDpi, toDpi);
  SendMessageA(wnd, WM_DPICHANGED, MAKEWPARAM(toDpi, toDpi), reinterpret_cast<LPARAM>(&r));
}
