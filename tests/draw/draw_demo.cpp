// Shows an output list with sample lines of every kind, drawn by the list drawing code, for a
// number of seconds (first argument, default 10); with "about", the about box. For looking at,
// not a test.
#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "About.h"
#include "OutputDraw.h"

namespace {

TOutputListStyle g_style;
HWND g_list = nullptr;

// The first byte is the line's kind, and \x03 and \x04 enclose a marked span. Literals are split
// after an escape where a hex digit follows: in "\x03foo" the f would be read as part of the
// number.
const char* const kLines[] = {
    "\x06" "C:\\src\\parser\\lexer.c, Line No 42",
    "\x02" "    int \x03" "foo\x04 = \x03" "foo\x04;",
    "\x06" "C:\\src\\parser\\lexer.c, Line No 57",
    "\x02" "\treturn \x03" "foo\x04(token);\t/* caf\xe9 */",
    "\x06" "C:\\src\\parser\\tables.h, Line No 9",
    "\x02" "#define \x03" "FOO\x04_MAX\t\t256",
    "\x03" "#define \x03" "BAR\x04_MAX\t\t256",
    "\x05" "******** No files matching C:\\src\\docs\\*.c",
    "\x05" "C:\\src\\data\\logo.bmp is not a text file",
    "\x04" "",
    "\x04" "----3 match(es) found in 2 file(s). 14 file(s) searched----",
};

LRESULT CALLBACK FrameProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_MEASUREITEM:
      // Asked while the list is being created, before ApplyListConfig has run; that later call
      // gives the list its final item height.
      reinterpret_cast<MEASUREITEMSTRUCT*>(lp)->itemHeight = g_style.ItemHeight;
      return TRUE;
    case WM_DRAWITEM:
      DrawGrepLine(*reinterpret_cast<DRAWITEMSTRUCT*>(lp), g_style);
      return TRUE;
    case WM_CTLCOLORLISTBOX:
      return reinterpret_cast<LRESULT>(g_style.BackgroundBrush());
    case WM_SIZE:
      // The frame can be sized before the list exists. The list keeps 8 pixels clear on each side:
      // a client area 540 wide gives it 540 - 16 = 524.
      if (g_list) MoveWindow(g_list, 8, 8, LOWORD(lp) - 16, HIWORD(lp) - 16, TRUE);
      return 0;
    case WM_TIMER:
      // Ends the demo: WM_DESTROY follows, posts the quit message, and the loop in WinMain stops.
      DestroyWindow(wnd);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcA(wnd, msg, wp, lp);
}

}  // namespace

int WINAPI WinMain(HINSTANCE inst, HINSTANCE, LPSTR cmd, int show) {
  // "about": the about box (closed by OK or after a minute); else the list for some seconds.
  if (cmd && std::strncmp(cmd, "about", 5) == 0) {
    vx::Application().Initialize();
    ShowAboutBox(nullptr);
    return 0;
  }
  // Text that is not a number gives 0, and the timer then fires almost at once.
  const int seconds = cmd && *cmd ? std::atoi(cmd) : 10;
  WNDCLASSA wc = {};
  wc.lpfnWndProc = FrameProc;
  wc.hInstance = inst;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = "VxDrawDemo";
  RegisterClassA(&wc);
  HWND frame = CreateWindowExA(0, "VxDrawDemo", "Vextrace - output list", WS_OVERLAPPEDWINDOW, 40, 40,
                               560, 260, nullptr, nullptr, inst, nullptr);
  g_list = CreateWindowExA(WS_EX_CLIENTEDGE, "LISTBOX", "",
                           WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | LBS_OWNERDRAWFIXED |
                               LBS_HASSTRINGS | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT,
                           8, 8, 520, 200, frame, reinterpret_cast<HMENU>(100), inst, nullptr);
  // Needs the list window to exist, and fills g_style, from which FrameProc takes the colours and
  // fonts when the lines are painted.
  ApplyListConfig(g_list, g_style);
  for (const char* line : kLines) SendMessageA(g_list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line));
  SendMessageA(g_list, LB_SETCURSEL, 3, 0);
  // Without an extent the list shows no horizontal scroll bar, even with WS_HSCROLL.
  SendMessageA(g_list, LB_SETHORIZONTALEXTENT, 600, 0);
  ShowWindow(frame, show);
  SetFocus(g_list);
  SetTimer(frame, 1, seconds * 1000, nullptr);
  MSG m;
  while (GetMessageA(&m, nullptr, 0, 0) > 0) {
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
  return 0;
}
