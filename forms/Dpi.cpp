/*
 * Answers size questions for a given dpi, falling back to system-wide values where the per-monitor
 * calls are absent. Those calls are held as function pointers in one table, filled on first use,
 * and each caller tests its pointer before calling through it. Fonts are scaled by arithmetic from
 * their 96-dpi design.
 */
#include "Dpi.h"
#include "Handles.h"

namespace vx {

namespace {
template <class F> F Lookup(HMODULE module, const char* name);
// user32's per-monitor calls, or null where the system has none.
struct DpiCalls {
  UINT(WINAPI* forWindow)(HWND) = nullptr;
  int(WINAPI* metricForDpi)(int, UINT) = nullptr;
  BOOL(WINAPI* adjustForDpi)(RECT*, DWORD, BOOL, DWORD, UINT) = nullptr;
  DpiCalls() {
    if (HMODULE user = GetModuleHandleA("user32.dll")) {
      forWindow = Lookup<decltype(forWindow)>(user, "GetDpiForWindow");
      metricForDpi = Lookup<decltype(metricForDpi)>(user, "GetSystemMetricsForDpi");
      adjustForDpi = Lookup<decltype(adjustForDpi)>(user, "AdjustWindowRectExForDpi");
    }
  }
};
template <class F> F Lookup(HMODULE module, const char* name) {
  return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}
const DpiCalls& Calls() {
  static const DpiCalls calls;
  return calls;
}
}  // namespace

int ScreenDpi() {
  WindowDC dc(nullptr);
  int dpi = dc ? GetDeviceCaps(dc, LOGPIXELSY) : 96;
  return dpi > 0 ? dpi : 96;
}

int WindowDpi(HWND w) {
  // A null window, or the 0 that GetDpiForWindow gives for an invalid handle, leads to the
  // screen's dpi.
  UINT dpi = w && Calls().forWindow ? Calls().forWindow(w) : 0;
  return dpi > 0 ? static_cast<int>(dpi) : ScreenDpi();
}

int SystemMetricForDpi(int index, int dpi) {
  if (Calls().metricForDpi && dpi > 0) return Calls().metricForDpi(index, static_cast<UINT>(dpi));
  return GetSystemMetrics(index);
}

void AdjustWindowRectForDpi(RECT& r, DWORD style, bool menu, DWORD exStyle, int dpi) {
  if (Calls().adjustForDpi && dpi > 0 && Calls().adjustForDpi(&r, style, menu, exStyle, static_cast<UINT>(dpi)))
    return;
  AdjustWindowRectEx(&r, style, menu, exStyle);
}

LOGFONTA ScaledLogFont(const LOGFONTA& design, int dpi) {
  LOGFONTA lf = design;
  // MulDiv rounds and keeps the sign, so a height of -12 becomes -18 at 144 dpi and is still a
  // character height. A width of 0 stays 0, which leaves the width to the font mapper.
  lf.lfHeight = MulDiv(design.lfHeight, dpi, 96);
  lf.lfWidth = MulDiv(design.lfWidth, dpi, 96);
  return dpi == 96 ? lf : OutlineTwin(lf);
}

LOGFONTA OutlineTwin(const LOGFONTA& font) {
  LOGFONTA lf = font;
  if (lstrcmpiA(lf.lfFaceName, "MS Sans Serif") == 0) lstrcpynA(lf.lfFaceName, "Microsoft Sans Serif", LF_FACESIZE);
  return lf;
}

}  // namespace vx
