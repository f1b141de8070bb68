// Persistent window placement and the base form of the main window.
//
// WWindowPlacement keeps a window's whole placement (normal rectangle, minimized/maximized
// state) in the registry value "WindowPlacement" (REG_BINARY, the 44 bytes of WINDOWPLACEMENT)
// of a key named relative to the maker root. TMinMaxForm restores it when it is made, opens in
// the start-up show state, saves it when it is destroyed, and has a two-panel status bar.
// The rectangle is stored in the pixels of the screen the window was left on, whatever its
// dpi (the 44 bytes have no room for one): read at another dpi it is taken as it is, so the
// window comes back where the user left it, and grows to the minimum size its controls need at
// the dpi it opens at; a move to a monitor of another dpi then scales it (WM_DPICHANGED).
#pragma once
#include <windows.h>
#include <memory>
#include "Forms.h"

constexpr int kPlacementSize = 44;          // bytes of the stored structure
constexpr const char* kPlacementValue = "WindowPlacement";

class WWindowPlacement : public WINDOWPLACEMENT {
 public:
  // Loads the placement stored under keyText, or computes a first-run one from the window's
  // current placement; the window itself is not touched.
  WWindowPlacement(HWND window, const char* keyText);
  virtual ~WWindowPlacement();  // SavePlacement unless already saved
  WWindowPlacement(const WWindowPlacement&) = delete;
  WWindowPlacement& operator=(const WWindowPlacement&) = delete;

  void CapturePlacement();  // GetWindowPlacement; a top-level window drops WPF_SETMINPOSITION
  void ApplyPlacement();    // SetWindowPlacement
  void SavePlacement();     // capture, write "WindowPlacement", mark saved
  void SetKeyPath(const char* text);

  const char* KeyPath() const { return keyPath_; }
  HWND Window() const { return window_; }
  bool Saved() const { return saved_; }
  bool FromRegistry() const { return loaded_; }  // the stored value was used

 private:
  char* keyPath_ = nullptr;
  HWND window_ = nullptr;
  bool saved_ = false;
  bool loaded_ = false;
};

static_assert(sizeof(WINDOWPLACEMENT) == kPlacementSize, "stored placement is 44 bytes");

// First-run limits of the normal rectangle: 640 x 480 at most, and a small window that starts
// far right or far down is moved to the left or top edge. The limits are 96-dpi pixels and
// follow the screen's dpi (960 x 720 at 144 dpi), so a window whose controls have grown with
// the dpi is not cut to a 96-dpi size.
void LimitFirstRunRect(RECT& r, int dpi = 96);
// Makes a rectangle (workspace coordinates) fit a work area of areaW x areaH: cut to its size,
// then moved left and up as far as it sticks out.
void FitWorkArea(RECT& r, int areaW, int areaH);

// What the main form does at start-up.
struct StartupShow {
  int showCmd;              // the placement's showCmd to apply
  bool maximized;           // window state maximized
  bool minimizedStart;      // the application starts minimized and the form hidden
  bool restoreToMaximized;  // set WPF_RESTORETOMAXIMIZED in the placement flags
};
// hasShow/startupShow: the process start-up information (STARTF_USESHOWWINDOW, wShowWindow);
// storedShow: the placement's showCmd.
StartupShow PlanStartupShow(bool hasShow, int startupShow, int storedShow);

class TMinMaxForm : public vx::TForm {
 public:
  // Makes the form's window from spec, loads its placement from keyText, and shows it in the
  // start-up show state. Derived forms create their controls after this.
  TMinMaxForm(vx::TForm* owner, const char* keyText, int reservedWidth, const vx::FormSpec& spec);
  ~TMinMaxForm() override;  // saves the placement

  vx::TStatusBar* StatusBar = nullptr;  // two panels; panel 0 = client width - reserved width

  // Panel text := " " + text (empty for null), repainted at once; panel > 0 first fits its width.
  void SetStatusText(const char* text, int panel);
  int StatusTextWidth(const char* text);
  int FitStatusPanel(const char* text);
  int ReservedWidth() const { return reservedWidth_; }
  bool PendingMaximize() const { return pendingMaximize_; }
  WWindowPlacement& Placement() { return *placement_; }

  // Status-bar height for a font height (negative: character height).
  static int StatusBarHeightFor(int fontHeight) { return (fontHeight < 0 ? 2 - fontHeight : fontHeight) + 6; }

  void FormActivate() override;    // the application's hints go to panel 0
  void FormDeactivate() override;  // clears panel 0
  void FormDpiChanged(int oldDpi) override;  // the reserved width follows
  void StatusBarResize();
  void ApplicationRestore();

 protected:
  LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  std::unique_ptr<WWindowPlacement> placement_;
  int reservedWidth_ = 0;
  bool pendingMaximize_ = false;
};
