// Display scaling: the dpi a window is shown at, and the system's sizes for it. The program is
// per-monitor dpi aware (see its manifest): every form scales its 96-dpi design to the dpi of
// the monitor it is on, and follows a move to a monitor of another dpi. The calls that know a
// window's own dpi (Windows 10 1607 and later) are looked up at run time; on older systems the
// screen's dpi stands for every window.
#pragma once
#include <windows.h>

namespace vx {

// Pixels per logical inch of the screen (96 at 100% scaling, 144 at 150%).
int ScreenDpi();
// The dpi of the window's monitor (GetDpiForWindow), or the screen's.
int WindowDpi(HWND w);
// GetSystemMetrics at a dpi (GetSystemMetricsForDpi), or the system's own.
int SystemMetricForDpi(int index, int dpi);
// AdjustWindowRectEx at a dpi (AdjustWindowRectExForDpi), or the system's own.
void AdjustWindowRectForDpi(RECT& r, DWORD style, bool menu, DWORD exStyle, int dpi);
// A font designed at 96 dpi, for a window at dpi: its height scaled, and at any other dpi than
// 96 in its OutlineTwin, so that the text is drawn sharp at the size asked for.
LOGFONTA ScaledLogFont(const LOGFONTA& design, int dpi);
// "MS Sans Serif", a bitmap font made in a few sizes for 96 dpi, becomes its outline twin
// "Microsoft Sans Serif" (the same letters, at any size); any other font stays as it is.
LOGFONTA OutlineTwin(const LOGFONTA& font);

}  // namespace vx
