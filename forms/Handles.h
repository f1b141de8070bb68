// Owning wrappers for the Win32 handles the form layer hands out: each frees its handle when
// it goes out of scope, moves but never copies.
#pragma once
#include <windows.h>
#include <commctrl.h>
#include <utility>

namespace vx {

template <class H, class Free>
class UniqueHandle {
 public:
  UniqueHandle() = default;
  explicit UniqueHandle(H h) : h_(h) {}
  ~UniqueHandle() { reset(); }
  UniqueHandle(UniqueHandle&& o) noexcept : h_(o.release()) {}
  UniqueHandle& operator=(UniqueHandle&& o) noexcept {
    if (this != &o) reset(o.release());
    return *this;
  }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;

  H get() const { return h_; }
  explicit operator bool() const { return h_ != nullptr; }
  H release() { return std::exchange(h_, nullptr); }
  void reset(H h = nullptr) {
    if (h_ && h_ != h) Free()(h_);
    h_ = h;
  }

 private:
  H h_ = nullptr;
};

struct GdiFree { void operator()(HGDIOBJ h) const { DeleteObject(h); } };
struct MenuFree { void operator()(HMENU h) const { DestroyMenu(h); } };
struct AccelFree { void operator()(HACCEL h) const { DestroyAcceleratorTable(h); } };
struct ImageListFree { void operator()(HIMAGELIST h) const { ImageList_Destroy(h); } };
struct WindowFree { void operator()(HWND h) const { if (IsWindow(h)) DestroyWindow(h); } };
struct IconFree { void operator()(HICON h) const { DestroyIcon(h); } };

using UniqueFont = UniqueHandle<HFONT, GdiFree>;
using UniqueBrush = UniqueHandle<HBRUSH, GdiFree>;
using UniquePen = UniqueHandle<HPEN, GdiFree>;
using UniqueBitmap = UniqueHandle<HBITMAP, GdiFree>;
using UniqueMenu = UniqueHandle<HMENU, MenuFree>;
using UniqueAccel = UniqueHandle<HACCEL, AccelFree>;
using UniqueImageList = UniqueHandle<HIMAGELIST, ImageListFree>;
using UniqueWindow = UniqueHandle<HWND, WindowFree>;
using UniqueIcon = UniqueHandle<HICON, IconFree>;

// GetDC / ReleaseDC of a window (the screen when null).
class WindowDC {
 public:
  explicit WindowDC(HWND w) : w_(w), dc_(GetDC(w)) {}
  ~WindowDC() { if (dc_) ReleaseDC(w_, dc_); }
  WindowDC(const WindowDC&) = delete;
  WindowDC& operator=(const WindowDC&) = delete;
  HDC get() const { return dc_; }
  operator HDC() const { return dc_; }

 private:
  HWND w_;
  HDC dc_;
};

// Selects an object into a DC and puts the previous one back.
class SelectGuard {
 public:
  SelectGuard(HDC dc, HGDIOBJ obj) : dc_(dc), old_(obj ? SelectObject(dc, obj) : nullptr) {}
  ~SelectGuard() { if (old_) SelectObject(dc_, old_); }
  SelectGuard(const SelectGuard&) = delete;
  SelectGuard& operator=(const SelectGuard&) = delete;

 private:
  HDC dc_;
  HGDIOBJ old_;
};

// A logical font: face, height (negative = character height, as in LOGFONT), style.
class TFont {
 public:
  TFont() = default;
  TFont(const char* face, int height, int weight = FW_NORMAL, bool italic = false,
        bool underline = false, BYTE charset = DEFAULT_CHARSET);
  explicit TFont(const LOGFONTA& lf) { Assign(lf); }
  bool Assign(const LOGFONTA& lf);
  HFONT Handle() const { return font_.get(); }
  const LOGFONTA& Log() const { return lf_; }
  int Height() const { return lf_.lfHeight; }
  // Point size at the screen's resolution (rounded), as a font dialog shows it.
  int PointSize() const;
  // Size in points; the height follows the screen resolution.
  bool SetPointSize(int points);

 private:
  LOGFONTA lf_{};
  UniqueFont font_;
};

// "MS Sans Serif" of height -11 (8 pt at 96 dpi): the design font of every form and control,
// which each form scales to its dpi (ScaledLogFont, Dpi.h).
const TFont& DefaultFormFont();

}  // namespace vx
