// Base form of the dialogs that remember their top-left corner.
#include "PositForm.h"
#include <algorithm>
#include "MAIN2.h"
#include "RegAcces.h"

namespace {
constexpr int kStatusBarId = 0x7F02;
}

long EncodeWindowPos(int left, int top) {
  unsigned long v = (static_cast<unsigned long>(top & 0xFFFF) << 16) | static_cast<unsigned long>(left & 0xFFFF);
  return static_cast<long>(v);
}

bool DecodeWindowPos(long value, int formW, int formH, int screenW, int screenH, int& left, int& top) {
  if (value == -1) return false;
  unsigned long v = static_cast<unsigned long>(value);
  top = static_cast<short>((v >> 16) & 0xFFFF);
  left = static_cast<short>(v & 0xFFFF);
  if (top < 0) top = 30;
  if (left < 0) left = 30;
  if (top + formH > screenH) top = std::max(30, screenH - formH - 10);
  if (left + formW > screenW) left = std::max(30, screenW - formW - 10);
  return true;
}

TPositionForm::TPositionForm(vx::TForm* owner, const char* subkey, const vx::FormSpec& spec) : vx::TForm(owner) {
  Create(spec);
  StatusBar = static_cast<vx::TStatusBar*>(
      AddControl(vx::ControlSpec{vx::ckStatusBar, kStatusBarId, 0, 0, 0, 0, nullptr, nullptr}));
  StatusBar->SetSimple(true);
  StatusBar->SetMinHeight(TMinMaxForm::StatusBarHeightFor(Font().Height()));
  SetHeight(Height() + StatusBar->Height());  // the designed client area stays free

  if (subkey) keyPath_ = std::string(kRegProductKey) + "\\" + subkey;
  const char* key = keyPath_.empty() ? kRegProductKey : keyPath_.c_str();
  SetCurrentHKEY(kHkeyCurrentUser);
  long v = -1;
  if (_SetCurrentSubKey(key, -1, 0, 0) == 0) v = GetRegValueVBLong(kWindowPosValue, -1);
  _CloseCurrentKey(0);

  int left, top;
  if (DecodeWindowPos(v, Width(), Height(), GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), left, top)) {
    SetTop(top);
    SetLeft(left);
  }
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
    if (_SetCurrentSubKey(key, 0, 0, 0, kRegKeyAllAccess) == 0) {
      SetRegVBLong(kWindowPosValue, EncodeWindowPos(left, top));
      _CloseCurrentKey(0);
    }
  }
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
