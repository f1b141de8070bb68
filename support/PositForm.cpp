// Base form of the dialogs that remember their top-left corner.
#include "PositForm.h"
#include <algorithm>
#include "MAIN2.h"
#include "RegAcces.h"

namespace {
constexpr int kStatusBarId = 0x7F02;
}

// Each half is masked to 16 bits so that a negative left cannot spill into the bits of top. Left
// 100 and top 50 give 0x00320064.
long EncodeWindowPos(int left, int top) {
  unsigned long v = (static_cast<unsigned long>(top & 0xFFFF) << 16) | static_cast<unsigned long>(left & 0xFFFF);
  return static_cast<long>(v);
}

// Leaves left and top unset when it returns false. The casts through short bring back the sign
// that the packing dropped.
bool DecodeWindowPos(long value, int formW, int formH, int screenW, int screenH, int& left, int& top) {
  if (value == -1) return false;
  unsigned long v = static_cast<unsigned long>(value);
  top = static_cast<short>((v >> 16) & 0xFFFF);
  left = static_cast<short>(v & 0xFFFF);
  if (top < 0) top = 30;
  if (left < 0) left = 30;
  // A form 400 high stored at top 800 on a screen 1080 high would end at 1200, so it moves to 1080
  // - 400 - 10 = 670. A form too tall for the screen stays at 30, which keeps its caption in
  // reach.
  if (top + formH > screenH) top = std::max(30, screenH - formH - 10);
  if (left + formW > screenW) left = std::max(30, screenW - formW - 10);
  return true;
}

RECT WorkAreaNear(const RECT& r) {
  MONITORINFO mi{};
  mi.cbSize = sizeof mi;
  if (GetMonitorInfoA(MonitorFromRect(&r, MONITOR_DEFAULTTONEAREST), &mi)) return mi.rcWork;
  RECT work{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  return work;
}

// The lower limit is applied last, so a window larger than the work area keeps its top-left corner
// visible: in a work area from 0 to 1000, width 300 turns x 900 into 700, while width 1200 gives
// 0.
POINT KeepInside(int x, int y, int w, int h, const RECT& work) {
  x = std::max(static_cast<int>(work.left), std::min(x, static_cast<int>(work.right) - w));
  y = std::max(static_cast<int>(work.top), std::min(y, static_cast<int>(work.bottom) - h));
  return POINT{x, y};
}

POINT CentredOver(const RECT& over, int w, int h, const RECT& work) {
  return KeepInside((over.left + over.right - w) / 2, (over.top + over.bottom - h) / 2, w, h, work);
}

POINT BesideOrBelow(const RECT& keepFree, int w, int h, const RECT& work) {
  constexpr int kGap = 4;
  const POINT tries[] = {
      {keepFree.left, keepFree.bottom + kGap},  // below
      {keepFree.right + kGap, keepFree.top},    // right
      {keepFree.left - w - kGap, keepFree.top}, // left
      {keepFree.left, keepFree.top - h - kGap}, // above
  };
  // KeepInside may push a candidate back over keepFree, and it pins only the top-left corner of an
  // oversized window, so both the overlap and all four edges are tested again.
  for (POINT p : tries) {
    // Slid along the free side into the work area; taken when it then covers nothing.
    POINT q = KeepInside(p.x, p.y, w, h, work);
    RECT r{q.x, q.y, q.x + w, q.y + h}, overlap;
    bool inside = q.x >= work.left && q.y >= work.top && r.right <= work.right && r.bottom <= work.bottom;
    if (inside && !IntersectRect(&overlap, &r, &keepFree)) return q;
  }
  return CentredOver(keepFree, w, h, work);
}

// Even a partly visible rectangle is left alone; only one that touches no monitor is moved.
RECT OnSomeMonitor(const RECT& r) {
  if (MonitorFromRect(&r, MONITOR_DEFAULTTONULL)) return r;
  const RECT work = WorkAreaNear(r);
  const int w = r.right - r.left, h = r.bottom - r.top;
  POINT p = KeepInside(r.left, r.top, w, h, work);
  return RECT{p.x, p.y, p.x + w, p.y + h};
}

TPositionForm::TPositionForm(vx::TForm* owner, const char* subkey, const vx::FormSpec& spec) : vx::TForm(owner) {
  Create(spec);
  StatusBar = static_cast<vx::TStatusBar*>(
      AddControl(vx::ControlSpec{vx::ckStatusBar, kStatusBarId, 0, 0, 0, 0, nullptr, nullptr}));
  StatusBar->SetSimple(true);
  // Uses the same height rule as the main form: a font height of -11 gives 2 + 11 + 6 = 19.
  StatusBar->SetMinHeight(TMinMaxForm::StatusBarHeightFor(Font().Height()));
  SetHeight(Height() + StatusBar->Height());  // the designed client area stays free

  if (subkey) keyPath_ = std::string(kRegProductKey) + "\\" + subkey;
  const char* key = keyPath_.empty() ? kRegProductKey : keyPath_.c_str();
  SetCurrentHKEY(kHkeyCurrentUser);
  // Stays -1, meaning no position, when the key cannot be opened. The position is decoded after
  // the status bar was added, so Height() already includes it.
  long v = -1;
  if (_SetCurrentSubKey(key, -1, 0, 0) == 0) v = GetRegValueVBLong(kWindowPosValue, -1);
  _CloseCurrentKey(0);

  int left, top;
  if (DecodeWindowPos(v, Width(), Height(), GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), left, top)) {
    storedPosition_ = true;
    RECT r = OnSomeMonitor(RECT{left, top, left + Width(), top + Height()});
    SetTop(r.top);
    SetLeft(r.left);
  }
}

LRESULT TPositionForm::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
  // Runs before the base class handles the message, and placed_ limits it to the first show, so
  // hiding and showing the form again does not move it.
  if (msg == WM_SHOWWINDOW && wp && !placed_) {
    placed_ = true;  // the size is final by now (dialogs fit their height after construction)
    if (!storedPosition_) PlaceFirstTime();
  }
  return vx::TForm::WndProc(msg, wp, lp);
}

void TPositionForm::PlaceFirstTime() {
  RECT over{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  // A minimized owner has no useful rectangle on screen, so the form is then centred over the
  // screen.
  if (Owner() && Owner()->Handle() && !IsIconic(Owner()->Handle())) GetWindowRect(Owner()->Handle(), &over);
  POINT p = CentredOver(over, Width(), Height(), WorkAreaNear(over));
  SetLeft(p.x);
  SetTop(p.y);
}

TPositionForm::~TPositionForm() {
  if (Handle()) {
    int left = Left(), top = Top();
    if (IsIconic(Handle())) {  // a minimized dialog keeps the corner it had before
      WINDOWPLACEMENT wp{};
      wp.length = sizeof wp;
      if (GetWindowPlacement(Handle(), &wp)) {
        left = wp.rcNormalPosition.left;
        top = wp.rcNormalPosition.top;
      }
    }
    const char* key = keyPath_.empty() ? kRegProductKey : keyPath_.c_str();
    SetCurrentHKEY(kHkeyCurrentUser);
    // Opened for writing, which creates the key on the first save.
    if (_SetCurrentSubKey(key, 0, 0, 0, kRegKeyAllAccess) == 0) {
      SetRegVBLong(kWindowPosValue, EncodeWindowPos(left, top));
      _CloseCurrentKey(0);
    }
  }
  // The hint handler set in FormActivate captures this, so it must be released before the form is
  // gone.
  vx::Application().ReleaseOnHint(this);
}

void TPositionForm::SetStatusText(const char* text) {
  if (!StatusBar) return;
  StatusBar->SetSimpleText(text ? text : "");
  StatusBar->Update();
}

void TPositionForm::FormActivate() {
  vx::Application().SetOnHint(this, [this] {
    if (StatusBar) StatusBar->SetSimpleText(vx::GetLongHint(vx::Application().Hint()).c_str());
  });
}

void TPositionForm::FormDeactivate() {}
