// Persistent window placement and the main window's base form.
#include "MAIN2.h"
#include "PositForm.h"
#include <algorithm>
#include <cstring>
#include <new>
#include "ErrorReport.h"
#include "ProcText.h"
#include "RegAcces.h"

namespace {
constexpr int kStatusBarId = 0x7F01;
// The form whose restore handler is installed, used only for comparing addresses, so that an older
// form being destroyed does not remove a newer form's handler.
const void* g_restoreOwner = nullptr;
}  // namespace

// ---------------------------------------------------------------- WWindowPlacement
WWindowPlacement::WWindowPlacement(HWND window, const char* keyText) {
  WINDOWPLACEMENT& wp = *this;
  wp = WINDOWPLACEMENT{};
  length = kPlacementSize;
  window_ = window;
  SetKeyPath(keyText);
  if (!keyPath_) return;

  SetCurrentHKEY(kHkeyCurrentUser);
  if (_SetCurrentSubKey(keyPath_, -1, 0, 0) == 0) {
    // Only a value of exactly the structure's size is a placement: a shorter one would leave
    // the rectangle empty and the window without a size.
    short size = GetRegValueSize(kPlacementValue);
    // Read into a separate structure, so that a rejected value leaves the placement untouched.
    WINDOWPLACEMENT stored{};
    short found = 0;
    _GetRegValueBinary(kPlacementValue, &stored, kPlacementSize, &found);
    if (found && size == kPlacementSize) {
      wp = stored;
      length = kPlacementSize;  // SetWindowPlacement takes nothing else
      loaded_ = true;
    }
  }
  _CloseCurrentKey(0);
  if (loaded_) return;

  // First run: the window's own placement, kept within 640 x 480 near the top-left corner.
  CapturePlacement();
  LimitFirstRunRect(rcNormalPosition, vx::WindowDpi(window_));
  // For an ordinary top-level window rcNormalPosition is relative to the work area's corner, not
  // the screen's, so only the area's width and height matter.
  RECT area{};
  if (SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0))
    FitWorkArea(rcNormalPosition, area.right - area.left, area.bottom - area.top);
}

WWindowPlacement::~WWindowPlacement() {
  // An explicit save beforehand makes this one unnecessary; the form does that while its window
  // still exists.
  if (!saved_) SavePlacement();
  delete[] keyPath_;
}

void WWindowPlacement::CapturePlacement() {
  length = kPlacementSize;
  // Without a usable window the last known values stay, and SavePlacement can still write them.
  if (!window_ || !GetWindowPlacement(window_, this)) return;
  // Dropping the flag keeps a recorded icon position from being forced on a top-level window.
  if (!(GetWindowLongA(window_, GWL_STYLE) & WS_CHILD)) flags &= ~WPF_SETMINPOSITION;
}

void WWindowPlacement::ApplyPlacement() {
  length = kPlacementSize;
  rcNormalPosition = OnSomeMonitor(rcNormalPosition);  // e.g. stored on a monitor since removed
  if (window_) SetWindowPlacement(window_, this);
}

void WWindowPlacement::SavePlacement() {
  CapturePlacement();
  if (keyPath_) {
    SetCurrentHKEY(kHkeyCurrentUser);
    if (_SetCurrentSubKey(keyPath_, 0, 0, 0, kRegKeyAllAccess) == 0)
      SetRegBinary(kPlacementValue, static_cast<WINDOWPLACEMENT*>(this), length);
    _CloseCurrentKey(0);
  }
  saved_ = true;
}

void WWindowPlacement::SetKeyPath(const char* text) {
  // Besides saving a copy, this makes it harmless to pass keyPath_ itself, which would otherwise
  // be deleted before being read.
  if (text && keyPath_ && strcmp(text, keyPath_) == 0) return;
  delete[] keyPath_;
  keyPath_ = nullptr;
  if (!text) return;
  size_t n = strlen(text) + 1;
  keyPath_ = new (std::nothrow) char[n];
  if (!keyPath_) {
    ReportError("Out of memory!");
    return;
  }
  memcpy(keyPath_, text, n);
}

// Treats each axis on its own, with limits given for 96 dpi and scaled to the window's: 640
// becomes 960 at 144 dpi. At 96 dpi a window from 100 to 900 becomes 0 to 639, while one from 600
// to 900 keeps its width and moves to 0 to 300.
void LimitFirstRunRect(RECT& r, int dpi) {
  auto px = [dpi](int px96) { return static_cast<LONG>(MulDiv(px96, dpi > 0 ? dpi : 96, 96)); };
  LONG width = r.right - r.left;
  if (width >= px(640)) {
    r.left = 0;
    r.right = px(640) - 1;
  } else if (r.left > px(500)) {
    r.left = 0;
    r.right = width;
  }
  LONG height = r.bottom - r.top;
  if (height >= px(480)) {
    r.top = 0;
    r.bottom = px(480) - 1;
  } else if (r.top > px(400)) {
    r.top = 0;
    r.bottom = height;
  }
}

// Shrinks first, then shifts, so that the shift can bring both edges inside. In an area 1000 wide,
// 500 to 1200 moves to 300 to 1000.
void FitWorkArea(RECT& r, int areaW, int areaH) {
  if (r.right - r.left > areaW) r.right = r.left + areaW;
  if (r.bottom - r.top > areaH) r.bottom = r.top + areaH;
  // Taking the smaller value stops the shift at the left edge, and a negative left gives a
  // negative shift: -50 to 400 becomes 0 to 450.
  LONG dx = std::min(r.left, std::max<LONG>(0, r.right - areaW));
  LONG dy = std::min(r.top, std::max<LONG>(0, r.bottom - areaH));
  OffsetRect(&r, -dx, -dy);
}

StartupShow PlanStartupShow(bool hasShow, int startupShow, int storedShow) {
  // The command the process was started with: the start-up information's, else "default".
  int s = hasShow ? startupShow : SW_SHOWDEFAULT;
  int c;
  if (s == SW_SHOWDEFAULT || s == SW_HIDE)
    c = hasShow && startupShow != SW_SHOWNORMAL && startupShow != SW_RESTORE ? startupShow : storedShow;
  else
    c = s;
  StartupShow plan{c, c == SW_SHOWMAXIMIZED, false, false};
  if (c == SW_SHOWMINIMIZED || c == SW_MINIMIZE || c == SW_SHOWMINNOACTIVE) {
    // A minimized start hides the form and leaves the application to be minimized. With
    // SW_SHOWMINNOACTIVE and a stored SW_SHOWMAXIMIZED, showCmd becomes SW_HIDE and
    // restoreToMaximized is set.
    plan.minimizedStart = true;
    plan.restoreToMaximized = storedShow == SW_SHOWMAXIMIZED;
    plan.showCmd = SW_HIDE;
  }
  return plan;
}

// ---------------------------------------------------------------- TMinMaxForm
TMinMaxForm::TMinMaxForm(vx::TForm* owner, const char* keyText, int reservedWidth, const vx::FormSpec& spec)
    : vx::TForm(owner) {
  // The window must exist first: the status bar is its child, and the placement needs its handle.
  Create(spec);
  StatusBar = static_cast<vx::TStatusBar*>(
      AddControl(vx::ControlSpec{vx::ckStatusBar, kStatusBarId, 0, 0, 0, 0, nullptr, nullptr}));
  // The width of 10 is provisional; StatusBarResize sets the real one once reservedWidth_ is
  // known.
  StatusBar->SetPanels({10, 0});
  StatusBar->SetMinHeight(StatusBarHeightFor(Font().Height()));

  placement_.reset(new WWindowPlacement(Handle(), keyText));
  reservedWidth_ = reservedWidth;
  pendingMaximize_ = false;
  vx::Application().OnRestore = [this] { ApplicationRestore(); };
  g_restoreOwner = this;
  StatusBar->OnResize = [this](vx::TStatusBar&) { StatusBarResize(); };

  STARTUPINFOA si{};
  si.cb = sizeof si;
  GetStartupInfoA(&si);
  StartupShow plan = PlanStartupShow((si.dwFlags & STARTF_USESHOWWINDOW) != 0, si.wShowWindow,
                                     static_cast<int>(placement_->showCmd));
  if (plan.minimizedStart) {
    vx::Application().ShowMainForm = false;
    vx::Application().Minimize();
  }
  // The flag is only added here, so one stored when a maximized window was minimized also survives
  // and is picked up below.
  if (plan.restoreToMaximized) placement_->flags |= WPF_RESTORETOMAXIMIZED;
  placement_->showCmd = plan.showCmd;
  placement_->ApplyPlacement();
  // Remembered for ApplicationRestore, because the placement applied here may only hide the
  // window.
  if (placement_->flags & WPF_RESTORETOMAXIMIZED) pendingMaximize_ = true;
  StatusBarResize();
}

TMinMaxForm::~TMinMaxForm() {
  // Saved while the window can still be asked for its placement; the reset below then does not
  // save again.
  if (Handle()) placement_->SavePlacement();
  placement_.reset();
  // The hint and restore handlers capture this form, so both must be gone before it is.
  vx::Application().ReleaseOnHint(this);
  if (g_restoreOwner == this) {
    vx::Application().OnRestore = nullptr;
    g_restoreOwner = nullptr;
  }
}

void TMinMaxForm::ApplicationRestore() {
  if (pendingMaximize_) {
    // Cleared first, so that only the first restore maximizes and later ones keep the state the
    // user has chosen.
    pendingMaximize_ = false;
    Maximize();
  }
  Show();
}

void TMinMaxForm::SetStatusText(const char* text, int panel) {
  if (!StatusBar) return;
  // Text for a panel after the first resizes the reserved space before it is set; a null text
  // shrinks that space to 8 pixels.
  if (panel > 0) FitStatusPanel(text);
  std::string shown = text ? std::string(" ") + text : std::string();
  StatusBar->SetPanelText(panel, shown.c_str());
  StatusBar->Update();
}

int TMinMaxForm::StatusTextWidth(const char* text) {
  if (!text || !*text) return 0;
  vx::WindowDC dc(Handle());
  SIZE sz{0, 0};
  const std::wstring wide = ProcToWide(text, strlen(text));
  if (dc) GetTextExtentPoint32W(dc, wide.data(), static_cast<int>(wide.size()), &sz);
  return sz.cx;
}

int TMinMaxForm::FitStatusPanel(const char* text) {
  // The 8 pixels are on top of the bare text, whose measured width does not include the leading
  // space SetStatusText adds.
  reservedWidth_ = StatusTextWidth(text) + 8;
  StatusBarResize();
  return reservedWidth_;
}

void TMinMaxForm::StatusBarResize() {
  // The first panel takes what the reserved width leaves: a client width of 800 with 120 reserved
  // gives it 680.
  if (StatusBar && StatusBar->PanelCount() > 0) StatusBar->SetPanelWidth(0, ClientWidth() - reservedWidth_);
}

void TMinMaxForm::FormActivate() {
  // Registered under this form as owner, the key by which the destructor releases it.
  vx::Application().SetOnHint(this, [this] {
    if (StatusBar) StatusBar->SetPanelText(0, vx::GetLongHint(vx::Application().Hint()).c_str());
  });
}

void TMinMaxForm::FormDeactivate() { SetStatusText(nullptr, 0); }

void TMinMaxForm::FormDpiChanged(int oldDpi) {
  // The width is kept in device pixels and must follow the scale: 120 at 96 dpi becomes 180 at
  // 144.
  reservedWidth_ = MulDiv(reservedWidth_, Dpi(), oldDpi);
  StatusBarResize();
}

LRESULT TMinMaxForm::WndProc(UINT msg, WPARAM wp, LPARAM lp) { return vx::TForm::WndProc(msg, wp, lp); }
