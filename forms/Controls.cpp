/*
 * Creates the standard Windows controls from a ControlSpec, keeps their places in unscaled design
 * units and turns their messages into handler calls. MakeWindow makes each control a direct child
 * of the form, even one with a parent control, so moving, enabling and showing contained controls
 * is done by hand. HookWindow puts SubclassProc in front of the native procedure; hints, key
 * preview, focus events and extra painting start there, while notification codes arrive in
 * HandleCommand. design_ is what the anchors work from, so code that changes a control's natural
 * size has to update it too.
 */
#include "Controls.h"
#include "ScriptText.h"
#include <commctrl.h>
#include <algorithm>
#include <cctype>
#include "Application.h"
#include "Form.h"

namespace vx {

bool KeyAlreadyPreviewed(HWND w, UINT msg, WPARAM wp, LPARAM lp);

namespace {
// Window property that leads from a window to its TControl. Radio items and the edit box of a
// combo box carry it too, pointing to the control they belong to.
const char kCtlProp[] = "VxCtl";

// An item of a list box or of a combo box's list (read through the control's hook, below).
std::string ListText(HWND w, UINT lengthMsg, UINT textMsg, int index) {
  // A negative length is the control's error reply, for example for a bad index, and gives an
  // empty string.
  LRESULT n = SendMessageA(w, lengthMsg, index, 0);
  if (n < 0) return std::string();
  std::string s(static_cast<size_t>(n) + 1, '\0');
  LRESULT got = SendMessageA(w, textMsg, index, reinterpret_cast<LPARAM>(&s[0]));
  // The length message may promise more than the text message delivers, so the smaller count is
  // used.
  s.resize(got < 0 ? 0 : static_cast<size_t>(std::min(got, n)));
  return s;
}

// An item's text for an ANSI caller (whose buffer holds LB_GETTEXTLEN + 1 bytes), read from the
// control in UTF-16: some systems convert the ANSI message through a fixed buffer of 512
// characters, which a longer item overruns.
LRESULT ItemTextAnsi(WNDPROC proc, HWND w, UINT lengthMsg, UINT textMsg, WPARAM index, char* out) {
  // Error replies are passed on unchanged, so the caller sees the same negative value as from the
  // control itself.
  LRESULT n = CallWindowProcW(proc, w, lengthMsg, index, 0);
  if (n < 0) return n;
  std::wstring wide(static_cast<size_t>(n) + 1, L'\0');
  LRESULT got = CallWindowProcW(proc, w, textMsg, index, reinterpret_cast<LPARAM>(&wide[0]));
  if (got < 0) return got;
  int len = static_cast<int>(std::min(got, n));
  // The first call only counts the bytes, the second writes them. An empty item skips both,
  // because the conversion treats a length of 0 as an error.
  int bytes = len ? WideCharToMultiByte(CP_ACP, 0, wide.data(), len, nullptr, 0, nullptr, nullptr) : 0;
  if (bytes > 0) WideCharToMultiByte(CP_ACP, 0, wide.data(), len, out, bytes, nullptr, nullptr);
  out[bytes > 0 ? bytes : 0] = '\0';
  return bytes > 0 ? bytes : 0;
}

// A hooked window keeps its control and its previous procedure in GWLP_USERDATA. Plain
// subclassing: comctl32's SetWindowSubclass costs a window-property lookup on every message,
// which under Wine is a round trip to the window server.
struct HookData {
  // The control is not owned here. The previous procedure gets what SubclassProc does not swallow
  // and is put back at WM_NCDESTROY.
  TControl* self;
  WNDPROC previous;
};

// Text width and height of a caption (accelerator '&' not counted) in the form's font.
SIZE CaptionExtent(HFONT font, const std::string& text) {
  // Drops the marker and keeps what follows it: "&Open" is measured as "Open", "A&&B" as "A&B". A
  // lone '&' at the very end is kept.
  std::string shown;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&' && i + 1 < text.size()) ++i;
    shown += text[i];
  }
  WindowDC dc(nullptr);
  SelectGuard sel(dc, font);
  SIZE sz{0, 0};
  GetTextExtentPoint32A(dc, shown.c_str(), static_cast<int>(shown.size()), &sz);
  // An empty text has no extent, so the height comes from the font; an empty label still gets one
  // line.
  if (shown.empty()) {
    TEXTMETRICA tm;
    GetTextMetricsA(dc, &tm);
    sz.cy = tm.tmHeight;
  }
  return sz;
}
}  // namespace

// ---------------------------------------------------------------- TControl
TControl::TControl(TForm& form, const ControlSpec& spec) : form_(form), spec_(spec) {
  // The caption is copied and spec_ pointed at the copy, so the caller's string need not outlive
  // the constructor.
  caption_ = spec.caption ? spec.caption : "";
  spec_.caption = caption_.c_str();
  design_ = {spec.x, spec.y, spec.x + spec.w, spec.y + spec.h};
}

TControl::~TControl() {
  // The form's window may have been destroyed first, taking its children along, hence the IsWindow
  // test. DestroyWindow leads to WM_NCDESTROY, where the hook data is freed.
  if (hwnd_ && IsWindow(hwnd_)) {
    RemovePropA(hwnd_, kCtlProp);
    DestroyWindow(hwnd_);
  }
}

HWND TControl::MakeWindow(const char* cls, DWORD style, DWORD exStyle) {
  // Created at its design place; the form's Realign puts it where the anchors say.
  int x = form_.Scale(spec_.x), y = form_.Scale(spec_.y);
  // The parent's corner is added because the window is placed on the form, not in the parent.
  // Bounds gives real pixels, so it is added after scaling: x = 8 at 150 % is 12, and with the
  // parent at 30 the control starts at 42. The parent has to be created first.
  if (spec_.parent) {
    if (TControl* p = form_.Control(spec_.parent)) {
      RECT pr = p->Bounds();
      x += pr.left;
      y += pr.top;
    }
  }
  const DWORD fullStyle = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | style | spec_.style;
  HMENU id = reinterpret_cast<HMENU>(static_cast<INT_PTR>(spec_.id));
  if (lstrcmpiA(cls, "EDIT") == 0) {
    // Edit boxes are Unicode windows: their texts pass through the A calls in the process code
    // page all the same, and their positions (EM_SETSEL, EM_GETSEL) count UTF-16 units on
    // every Windows, where an ANSI edit box would count bytes of a multi-byte code page.
    hwnd_ = CreateWindowExW(exStyle | spec_.exStyle, L"EDIT", ToWide(caption_).c_str(), fullStyle, x, y,
                            form_.Scale(spec_.w), form_.Scale(spec_.h), form_.Handle(), id,
                            GetModuleHandleA(nullptr), nullptr);
  } else {
    hwnd_ = CreateWindowExA(exStyle | spec_.exStyle, cls, caption_.c_str(), fullStyle, x, y, form_.Scale(spec_.w),
                            form_.Scale(spec_.h), form_.Handle(), id, GetModuleHandleA(nullptr), nullptr);
  }
  if (hwnd_) SetPropA(hwnd_, kCtlProp, this);
  return hwnd_;
}

void TControl::Create() { MakeWindow("STATIC", 0); }

// A width or height of 0 or less in the spec means "as large as the caption". The flags remember
// this, because spec_ is overwritten with the result and a later dpi change must measure again. A
// caption 90 pixels wide at 150 % with extraW 24 gives 60 + 24 = 84 design units.
void TControl::FitCaption(int extraW) {
  naturalW_ = naturalW_ || spec_.w <= 0;
  naturalH_ = naturalH_ || spec_.h <= 0;
  if (!naturalW_ && !naturalH_) return;
  SIZE sz = CaptionExtent(form_.Font().Handle(), caption_);
  if (naturalW_) spec_.w = form_.Unscale(sz.cx) + extraW;
  if (naturalH_) spec_.h = std::max(spec_.h, form_.Unscale(sz.cy));
  design_.right = design_.left + spec_.w;
  design_.bottom = design_.top + spec_.h;
}

void TControl::DpiChanged() {
  // The extra widths below have to match those passed in the Create methods, or the controls would
  // change their proportions with the dpi.
  SetFont(form_.Font().Handle());
  if (Kind() == ckLabel) FitCaption(1);
  if (Kind() == ckCheckBox || Kind() == ckRadioButton) FitCaption(24);
}

void TControl::Place(int x, int y, int w, int h) {
  SetWindowPos(hwnd_, nullptr, x, y, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
}

std::string TControl::Text() const {
  // The reported length may be larger than the text, so the string is cut to the count that
  // GetWindowTextA returns.
  int n = GetWindowTextLengthA(hwnd_);
  std::string s(n + 1, '\0');
  n = GetWindowTextA(hwnd_, &s[0], n + 1);
  s.resize(n > 0 ? n : 0);
  return s;
}

void TControl::SetText(const char* text) { SetWindowTextA(hwnd_, text ? text : ""); }

bool TControl::Enabled() const { return IsWindowEnabled(hwnd_) != FALSE; }

// Radio items and contained controls are siblings of this window, so Windows does not disable them
// along with it. The call recurses through nested containers, and enabling a container enables all
// its controls, even one that had been disabled on its own.
void TControl::SetEnabled(bool on) {
  EnableWindow(hwnd_, on);
  if (auto* rg = dynamic_cast<TRadioGroup*>(this))
    for (int i = 0; i < rg->Count(); ++i) EnableWindow(rg->Item(i), on);
  if (Kind() == ckGroupBox || Kind() == ckPanel)
    for (auto& c : form_.Controls())
      if (c->spec_.parent == Id()) c->SetEnabled(on);
}

// Also false while the form itself is hidden, whatever was set for the control.
bool TControl::Visible() const { return IsWindowVisible(hwnd_) != FALSE; }

// Passes the state on like SetEnabled does. SW_SHOWNA shows a window without activating it.
void TControl::SetVisible(bool on) {
  ShowWindow(hwnd_, on ? SW_SHOWNA : SW_HIDE);
  if (auto* rg = dynamic_cast<TRadioGroup*>(this))
    for (int i = 0; i < rg->Count(); ++i) ShowWindow(rg->Item(i), on ? SW_SHOWNA : SW_HIDE);
  if (Kind() == ckGroupBox || Kind() == ckPanel)
    for (auto& c : form_.Controls())
      if (c->spec_.parent == Id()) c->SetVisible(on);
}

void TControl::SetFocus() { ::SetFocus(hwnd_); }

// Counts a child window too, so a combo box is focused while its edit box has the caret.
bool TControl::Focused() const {
  HWND f = GetFocus();
  return f && (f == hwnd_ || IsChild(hwnd_, f));
}

void TControl::SetFont(HFONT font) { SendMessageA(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE); }

namespace {
void SetTool(HWND tip, HWND form, HWND w, const std::string& text) {
  TOOLINFOA ti{};
  ti.cbSize = sizeof(ti);
  ti.uFlags = TTF_IDISHWND;  // mouse messages are relayed by our own hook (see SubclassProc)
  ti.hwnd = form;
  ti.uId = reinterpret_cast<UINT_PTR>(w);
  // The old tool is removed before the new one is added, so a window never has two. An empty text
  // ends there and leaves the window without a tip.
  SendMessageA(tip, TTM_DELTOOLA, 0, reinterpret_cast<LPARAM>(&ti));
  if (text.empty()) return;
  ti.lpszText = const_cast<char*>(text.c_str());
  SendMessageA(tip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&ti));
}
}  // namespace

void TControl::SetHint(const char* hint) {
  // The full hint is stored even if no tip is made, since SubclassProc shows it on mouse moves;
  // the tip gets just the short part.
  hint_ = hint ? hint : "";
  HWND tip = form_.ToolTip();
  if (!tip || !hwnd_ || Kind() == ckToolBar || Kind() == ckStatusBar) return;
  std::string shortHint = GetShortHint(hint_);
  SetTool(tip, form_.Handle(), hwnd_, shortHint);
  // The edit box covers the combo box and gets the mouse itself, so it is registered as a tool of
  // its own.
  if (auto* combo = dynamic_cast<TComboBox*>(this))
    if (HWND edit = combo->EditHandle()) SetTool(tip, form_.Handle(), edit, shortHint);
}

RECT TControl::Bounds() const {
  RECT r{};
  GetWindowRect(hwnd_, &r);
  // Treats the rectangle as two points. The result is in the form's client pixels, also for a
  // control inside a container.
  MapWindowPoints(nullptr, form_.Handle(), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

int TControl::Width() const { RECT r = Bounds(); return r.right - r.left; }
int TControl::Height() const { RECT r = Bounds(); return r.bottom - r.top; }

// Takes the form's client pixels, then works back to the design rectangle from which the anchors
// would produce this place.
void TControl::SetBounds(int x, int y, int w, int h) {
  Place(x, y, w, h);
  // Keep the new distances for the anchors: design rectangle in the container's design units.
  int cx = 0, cy = 0, cw = form_.ClientWidth(), ch = form_.ClientHeight();
  if (spec_.parent) {
    if (TControl* p = form_.Control(spec_.parent)) {
      RECT pr = p->Bounds();
      cx = pr.left;
      cy = pr.top;
      cw = pr.right - pr.left;
      ch = pr.bottom - pr.top;
    }
  }
  // L and T are the distances to the container's left and top, R and B those to its right and
  // bottom, in design units.
  int L = form_.Unscale(x - cx), T = form_.Unscale(y - cy);
  int R = form_.Unscale(cw - (x - cx) - w), B = form_.Unscale(ch - (y - cy) - h);
  // A side anchored right keeps its distance from the right edge of the design-time container.
  // With containerW_ 400, a client area now 500 wide, x = 380 and w = 100, R is 20, so design_
  // runs from 280 to 380: the same 20 units from the edge.
  design_.left = (spec_.anchors & akLeft) || !(spec_.anchors & akRight) ? L : containerW_ - R - form_.Unscale(w);
  design_.right = (spec_.anchors & akRight) ? containerW_ - R : design_.left + form_.Unscale(w);
  if (!(spec_.anchors & akLeft) && (spec_.anchors & akRight)) design_.left = design_.right - form_.Unscale(w);
  design_.top = (spec_.anchors & akTop) || !(spec_.anchors & akBottom) ? T : containerH_ - B - form_.Unscale(h);
  design_.bottom = (spec_.anchors & akBottom) ? containerH_ - B : design_.top + form_.Unscale(h);
  if (!(spec_.anchors & akTop) && (spec_.anchors & akBottom)) design_.top = design_.bottom - form_.Unscale(h);
}

void TControl::SetAnchors(unsigned anchors) { spec_.anchors = anchors; }

void TControl::HandleCommand(int code) {}

void TControl::Subclass() { HookWindow(hwnd_); }

void TControl::HookWindow(HWND w) {
  // Non-zero user data marks a window already hooked. A second hook would save SubclassProc as its
  // own previous procedure and call itself without end.
  if (!w || GetWindowLongPtrA(w, GWLP_USERDATA)) return;
  auto* hook = new HookData{this, nullptr};
  // Stored before the procedure is exchanged, because SubclassProc reads it on every message it
  // receives.
  SetWindowLongPtrA(w, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(hook));
  // The returned value can be a conversion handle instead of an address, so it may only be called
  // through CallWindowProc.
  hook->previous = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TControl::SubclassProc)));
}

// A case that breaks goes on to the native procedure at the end; one that returns has either
// swallowed the message or passed it on already.
LRESULT CALLBACK TControl::SubclassProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  auto* hook = reinterpret_cast<HookData*>(GetWindowLongPtrA(w, GWLP_USERDATA));
  TControl* self = hook->self;
  WNDPROC previous = hook->previous;
  // The tool tip sees the mouse through us rather than through its own subclass (TTF_SUBCLASS),
  // which would cost a window-property lookup on every message the control gets.
  if (msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST) {
    if (HWND tip = self->form_.ToolTip()) {
      MSG m{w, msg, wp, lp, 0, {}};
      SendMessageA(tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&m));
    }
  }
  switch (msg) {
    case WM_MOUSEMOVE:
      Application().SetHint(self->hint_);
      break;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      // Key preview for keys that reach the control without the form layer's message loop.
      if (!KeyAlreadyPreviewed(w, msg, wp, lp) && self->form_.PreviewKey(static_cast<WORD>(wp)))
        return 0;
      if (auto* list = dynamic_cast<TListBox*>(self)) {
        // keyDepth_ is above zero just while the list box works on a key, so code called from
        // inside, such as OnClick, can tell keys from the mouse. It is a counter because these
        // calls can nest.
        ++list->keyDepth_;
        LRESULT result = CallWindowProcA(previous, w, msg, wp, lp);
        --list->keyDepth_;
        return result;
      }
      break;
    case WM_SETFOCUS:
      self->form_.FollowFocus(w);
      // Combo boxes are left out: focus moving between box and edit would count as entering again.
      // Their HandleCommand fires OnEnter and OnExit.
      if (self->Kind() != ckComboBox && self->Kind() != ckComboList && self->OnEnter) self->OnEnter(*self);
      break;
    case WM_KILLFOCUS:
      // The focus may go to a window of the form that is no control of ours (a radio item).
      if (self->Kind() == ckButton && IsChild(self->form_.Handle(), reinterpret_cast<HWND>(wp)))
        self->form_.FollowFocus(reinterpret_cast<HWND>(wp));
      if (self->Kind() != ckComboBox && self->Kind() != ckComboList && self->OnExit) self->OnExit(*self);
      break;
    case WM_ERASEBKGND:
      if (self->Kind() == ckGroupBox || self->Kind() == ckRadioGroup) {  // it paints only its frame
        // Without this fill, old pixels would stay visible inside the frame. Returning 1 reports
        // the background as erased.
        RECT r;
        GetClientRect(w, &r);
        FillRect(reinterpret_cast<HDC>(wp), &r, GetSysColorBrush(COLOR_BTNFACE));
        return 1;
      }
      break;
    case LB_GETTEXT:
      if (lp && (self->Kind() == ckListBox || self->Kind() == ckOwnerDrawList))
        return ItemTextAnsi(previous, w, LB_GETTEXTLEN, msg, wp, reinterpret_cast<char*>(lp));
      break;
    case CB_GETLBTEXT:
      if (lp && (self->Kind() == ckComboBox || self->Kind() == ckComboList))
        return ItemTextAnsi(previous, w, CB_GETLBTEXTLEN, msg, wp, reinterpret_cast<char*>(lp));
      break;
    case WM_PAINT:
    case WM_SETTEXT:
    case WM_ENABLE: {
      // A static control paints itself at once for a new text or state, without WM_PAINT.
      const LRESULT result = CallWindowProcA(previous, w, msg, wp, lp);
      // Painted comes after the native procedure, so what it draws lies on top of the control's
      // own drawing.
      if (msg == WM_PAINT || IsWindowVisible(w)) self->Painted(w);
      return result;
    }
    case WM_NCDESTROY:
      // The last message a window gets. The procedure is restored before the hook is freed, and
      // previous is a local copy, so it can still be called after the delete.
      SetWindowLongPtrA(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
      SetWindowLongPtrA(w, GWLP_USERDATA, 0);
      delete hook;
      return CallWindowProcA(previous, w, msg, wp, lp);
    default: {
      LRESULT result = 0;
      // Reached only by messages without a case above; an override of SubclassMessage does not see
      // mouse moves or key presses, for example.
      if (self->SubclassMessage(w, msg, wp, lp, result)) return result;
    }
  }
  return CallWindowProcA(previous, w, msg, wp, lp);
}

// ---------------------------------------------------------------- TLabel
void TLabel::Create() {
  // Has to precede MakeWindow, which reads the size from spec_.
  FitCaption(1);  // auto size to the caption
  MakeWindow("STATIC", SS_LEFT);
}

void TLabel::Painted(HWND w) {
  if (spec_.style & SS_ELLIPSISMASK) RedrawStaticText(w);
}

// Returns the lower-case letter after the first single '&', or 0: "Save &As" gives 'a', "R&&D"
// gives 0. The loop stops one short of the end, so a trailing '&' is never followed past the text.
char TLabel::Accelerator() const {
  for (size_t i = 0; i + 1 < caption_.size(); ++i) {
    if (caption_[i] != '&') continue;
    if (caption_[i + 1] == '&') { ++i; continue; }
    return static_cast<char>(tolower(static_cast<unsigned char>(caption_[i + 1])));
  }
  return 0;
}

// ---------------------------------------------------------------- TButton
void TButton::Create() {
  // The constructor built design_ from the sizes as given, so it is set again after the defaults.
  if (spec_.w <= 0) spec_.w = 75;
  if (spec_.h <= 0) spec_.h = 25;
  design_ = {spec_.x, spec_.y, spec_.x + spec_.w, spec_.y + spec_.h};
  MakeWindow("BUTTON", BS_PUSHBUTTON | WS_TABSTOP);
}

bool TButton::Default() const { return form_.DefaultButton() == Id(); }

void TButton::Click() {
  // Set before OnClick runs, so the handler can still replace the result with another one.
  if (ModalResult != mrNone) form_.SetModalResult(ModalResult);
  if (OnClick) OnClick(*this);
}

void TButton::HandleCommand(int code) {
  if (code == BN_CLICKED) Click();
}

// ---------------------------------------------------------------- TCheckBox / TRadioButton
void TCheckBox::Create() {
  // With the height filled in first, FitCaption sees only a missing width and measures that alone.
  if (spec_.h <= 0) spec_.h = 17;
  FitCaption(24);
  MakeWindow("BUTTON", BS_AUTOCHECKBOX | WS_TABSTOP);
}

bool TCheckBox::Checked() const { return SendMessageA(hwnd_, BM_GETCHECK, 0, 0) == BST_CHECKED; }
void TCheckBox::SetChecked(bool on) { SendMessageA(hwnd_, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0); }

void TCheckBox::HandleCommand(int code) {
  if (code == BN_CLICKED && OnClick) OnClick(*this);
}

void TRadioButton::Create() {
  if (spec_.h <= 0) spec_.h = 17;
  FitCaption(24);
  MakeWindow("BUTTON", BS_AUTORADIOBUTTON | WS_TABSTOP);
}

// ---------------------------------------------------------------- TRadioGroup
TRadioGroup::~TRadioGroup() {
  // The items are children of the form, so destroying the frame does not remove them.
  for (HWND b : buttons_)
    if (IsWindow(b)) DestroyWindow(b);
}

void TRadioGroup::Create() {
  // Caption: title, then the items, separated by line breaks.
  std::string all = caption_;
  // "Size\nSmall\nLarge" gives the caption "Size" and the items "Small" and "Large". Without a
  // line break there are no items; a break at the very end adds an empty one.
  size_t nl = all.find('\n');
  caption_ = all.substr(0, nl);
  while (nl != std::string::npos) {
    size_t next = all.find('\n', nl + 1);
    items_.push_back(all.substr(nl + 1, next == std::string::npos ? std::string::npos : next - nl - 1));
    nl = next;
  }
  MakeWindow("BUTTON", BS_GROUPBOX);
  for (size_t i = 0; i < items_.size(); ++i) {
    // Only the first item has WS_GROUP, so the items form one group for the arrow keys and for
    // automatic unchecking. The 10 x 10 size is a placeholder until Arrange runs.
    HWND b = CreateWindowExA(0, "BUTTON", items_[i].c_str(),
                             WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | BS_AUTORADIOBUTTON |
                                 (i == 0 ? WS_GROUP | WS_TABSTOP : 0),
                             0, 0, 10, 10, form_.Handle(), nullptr, GetModuleHandleA(nullptr), nullptr);
    SetPropA(b, kCtlProp, this);
    SendMessageA(b, WM_SETFONT, reinterpret_cast<WPARAM>(form_.Font().Handle()), FALSE);
    buttons_.push_back(b);
  }
  if (!buttons_.empty())  // the frame lies under its items
    SetWindowPos(hwnd_, buttons_.back(), 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  Arrange();
}

void TRadioGroup::Arrange() {
  if (buttons_.empty()) return;
  RECT r = Bounds();
  int cols = std::max(1, Columns);
  // Rounds up, and the items fill column by column: 5 items in 2 columns make 3 rows, so item 3
  // (from 0) goes to column 1, row 0.
  int rows = (Count() + cols - 1) / cols;
  int top = r.top + form_.Scale(16), bottom = r.bottom - form_.Scale(4);
  int rowH = rows ? (bottom - top) / rows : 0;
  int colW = (r.right - r.left - form_.Scale(16)) / cols;
  int h = form_.Scale(17);
  for (int i = 0; i < Count(); ++i) {
    int col = i / rows, row = i % rows;
    SetWindowPos(buttons_[i], nullptr, r.left + form_.Scale(8) + col * colW,
                 top + row * rowH + std::max(0, (rowH - h) / 2), colW, h, SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

void TRadioGroup::SetFont(HFONT font) {
  TControl::SetFont(font);
  for (HWND b : buttons_) SendMessageA(b, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
}

// The items do not move with the frame, so they are laid out again after each move.
void TRadioGroup::Place(int x, int y, int w, int h) {
  TControl::Place(x, y, w, h);
  Arrange();
}

int TRadioGroup::ItemIndex() const {
  for (int i = 0; i < Count(); ++i)
    if (SendMessageA(buttons_[i], BM_GETCHECK, 0, 0) == BST_CHECKED) return i;
  return -1;
}

void TRadioGroup::SetItemIndex(int index) {
  // BM_SETCHECK does not uncheck the other items, so each one is set explicitly.
  for (int i = 0; i < Count(); ++i)
    SendMessageA(buttons_[i], BM_SETCHECK, i == index ? BST_CHECKED : BST_UNCHECKED, 0);
  // Recorded as already reported, so a click on the item just set stays silent. An index out of
  // range unchecks all and records -1.
  notified_ = ItemIndex();
}

void TRadioGroup::HandleCommand(int code) {
  if (code != BN_CLICKED) return;
  int index = ItemIndex();
  // An automatic radio button also reports a click when it merely gets the focus; OnClick fires
  // only if the choice really changed.
  if (index == notified_) return;
  notified_ = index;
  if (OnClick) OnClick(*this);
}

// ---------------------------------------------------------------- TEdit
void TEdit::Create() {
  if (spec_.h <= 0) spec_.h = 21;
  design_ = {spec_.x, spec_.y, spec_.x + spec_.w, spec_.y + spec_.h};
  // A memo has no ES_AUTOHSCROLL, so its long lines wrap.
  DWORD style = Kind() == ckMemo ? ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL : ES_AUTOHSCROLL;
  MakeWindow("EDIT", style | WS_TABSTOP, WS_EX_CLIENTEDGE);
}

void TEdit::SelectAll() { SendMessageA(hwnd_, EM_SETSEL, 0, -1); }

void TEdit::SetSelection(int start, int end) {
  // The caret (the selection's end) is scrolled into view first, then its start, so that a
  // selection that fits is shown whole.
  SendMessageA(hwnd_, EM_SETSEL, end, end);
  SendMessageA(hwnd_, EM_SCROLLCARET, 0, 0);
  SendMessageA(hwnd_, EM_SETSEL, start, start);
  SendMessageA(hwnd_, EM_SCROLLCARET, 0, 0);
  SendMessageA(hwnd_, EM_SETSEL, start, end);
}

int TEdit::SelStart() const {
  DWORD start = 0, end = 0;
  // The positions are read through the pointers, because the return value packs them into 16 bits
  // each.
  SendMessageA(hwnd_, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  return static_cast<int>(start);
}

int TEdit::SelLength() const {
  DWORD start = 0, end = 0;
  SendMessageA(hwnd_, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  return static_cast<int>(end - start);
}

void TEdit::SetReadOnly(bool on) { SendMessageA(hwnd_, EM_SETREADONLY, on, 0); }
bool TEdit::ReadOnly() const { return (GetWindowLongA(hwnd_, GWL_STYLE) & ES_READONLY) != 0; }
// Limits what the user can type, not what SetText puts in; 0 means the control's own maximum.
void TEdit::SetMaxLength(int chars) { SendMessageA(hwnd_, EM_LIMITTEXT, chars, 0); }

// CLR_INVALID stands for the system colour. In the background it also drops the brush, and
// CtlColor then falls back to a system brush.
void TEdit::SetColors(COLORREF text, COLORREF background) {
  fontColor_ = text;
  backColor_ = background;
  brush_.reset(background == CLR_INVALID ? nullptr : CreateSolidBrush(background));
  InvalidateRect(hwnd_, nullptr, TRUE);
}

// Null means that no colours are set and the default handling applies. A disabled edit keeps the
// system's text colour, so that it still looks disabled.
HBRUSH TEdit::CtlColor(HDC dc) {
  if (fontColor_ == CLR_INVALID && backColor_ == CLR_INVALID) return nullptr;
  if (fontColor_ != CLR_INVALID && IsWindowEnabled(hwnd_)) SetTextColor(dc, fontColor_);
  bool readOnly = ReadOnly() || !IsWindowEnabled(hwnd_);
  COLORREF back = backColor_ != CLR_INVALID ? backColor_ : GetSysColor(readOnly ? COLOR_BTNFACE : COLOR_WINDOW);
  SetBkColor(dc, back);
  // The brush fills the area around the text and SetBkColor the cells behind the letters, so both
  // must have the same colour.
  return brush_ ? brush_.get() : GetSysColorBrush(readOnly ? COLOR_BTNFACE : COLOR_WINDOW);
}

void TEdit::HandleCommand(int code) {
  if (code == EN_CHANGE && OnChange) OnChange(*this);
}

// ---------------------------------------------------------------- TComboBox
void TComboBox::Create() {
  DWORD style = WS_TABSTOP | WS_VSCROLL |
                (Kind() == ckComboList ? CBS_DROPDOWNLIST : CBS_DROPDOWN | CBS_AUTOHSCROLL);
  // A given height is ignored: the closed box takes its height from the font. It is measured after
  // creation and stored in design_.
  spec_.h = 0;
  MakeWindow("COMBOBOX", style);
  RECT r = Bounds();
  design_ = {spec_.x, spec_.y, spec_.x + spec_.w, spec_.y + form_.Unscale(r.bottom - r.top)};
  SetDropDownCount(dropDown_);
}

void TComboBox::Place(int x, int y, int w, int /*h*/) {
  // The window's height includes the list that drops down.
  int item = static_cast<int>(SendMessageA(hwnd_, CB_GETITEMHEIGHT, 0, 0));
  int edit = static_cast<int>(SendMessageA(hwnd_, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0));
  // With an edit part of 15, items of 13 and 8 lines this is 15 + 8 + 8 * 13 + 2 = 129 pixels. Too
  // small a value would leave no room for the list.
  int h = edit + 8 + std::max(1, dropDown_) * std::max(item, 1) + 2;
  SetWindowPos(hwnd_, nullptr, x, y, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
}

void TComboBox::DpiChanged() {
  TControl::DpiChanged();
  // The system asks for an owner-drawn item height only around creation, so after a dpi change it
  // is asked for here and set for the list items (0) and the closed box (-1).
  if (GetWindowLongA(hwnd_, GWL_STYLE) & CBS_OWNERDRAWFIXED) {
    MEASUREITEMSTRUCT mis{};
    mis.CtlType = ODT_COMBOBOX;
    mis.CtlID = static_cast<UINT>(Id());
    if (HandleMeasureItem(&mis)) {
      SendMessageA(hwnd_, CB_SETITEMHEIGHT, 0, mis.itemHeight);
      SendMessageA(hwnd_, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), mis.itemHeight);
    }
  }
  // The closed box's height follows the font (as when it was made): the anchors keep the new one.
  design_.bottom = design_.top + form_.Unscale(Height());
}

HWND TComboBox::EditHandle() const {
  if (Kind() == ckComboList) return nullptr;
  COMBOBOXINFO info{};
  info.cbSize = sizeof(info);
  return GetComboBoxInfo(hwnd_, &info) ? info.hwndItem : nullptr;
}

void TComboBox::Subclass() {
  HookWindow(hwnd_);
  // Keys and mouse go to the edit box, not to the combo box, so it is hooked as well, for the same
  // control.
  if (HWND edit = EditHandle()) {
    SetPropA(edit, kCtlProp, this);
    HookWindow(edit);
  }
}

int TComboBox::Count() const { return static_cast<int>(SendMessageA(hwnd_, CB_GETCOUNT, 0, 0)); }

std::string TComboBox::Item(int index) const { return ListText(hwnd_, CB_GETLBTEXTLEN, CB_GETLBTEXT, index); }

int TComboBox::Add(const char* text) {
  return static_cast<int>(SendMessageA(hwnd_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text ? text : "")));
}
int TComboBox::Insert(int index, const char* text) {
  return static_cast<int>(SendMessageA(hwnd_, CB_INSERTSTRING, index, reinterpret_cast<LPARAM>(text ? text : "")));
}
void TComboBox::Delete(int index) { SendMessageA(hwnd_, CB_DELETESTRING, index, 0); }

void TComboBox::Clear() {
  // Emptying the list also clears the edit box, so the typed text is saved and put back. A
  // ckComboList has no text apart from its selected item.
  std::string keep = Text();
  SendMessageA(hwnd_, CB_RESETCONTENT, 0, 0);
  if (Kind() != ckComboList) SetText(keep.c_str());
}

int TComboBox::ItemIndex() const { return static_cast<int>(SendMessageA(hwnd_, CB_GETCURSEL, 0, 0)); }
void TComboBox::SetItemIndex(int index) { SendMessageA(hwnd_, CB_SETCURSEL, index, 0); }

int TComboBox::IndexOf(const char* text, bool ignoreCase) const {
  std::string t = text ? text : "";
  for (int i = 0, n = Count(); i < n; ++i) {
    std::string s = Item(i);
    // Equal lengths are required before std::equal, which reads as many characters from t as s
    // has.
    if (s.size() != t.size()) continue;
    bool same = ignoreCase ? std::equal(s.begin(), s.end(), t.begin(), [](char a, char b) {
      return tolower(static_cast<unsigned char>(a)) == tolower(static_cast<unsigned char>(b));
    }) : s == t;
    if (same) return i;
  }
  return -1;
}

void TComboBox::SetDropDownCount(int count) {
  dropDown_ = std::max(1, count);
  SendMessageA(hwnd_, CB_SETMINVISIBLE, dropDown_, 0);
  RECT r = Bounds();
  // The number of lines is part of the window's height, so the window is placed again where it is;
  // Place ignores the height passed.
  Place(r.left, r.top, r.right - r.left, 0);
}

bool TComboBox::DroppedDown() const { return SendMessageA(hwnd_, CB_GETDROPPEDSTATE, 0, 0) != FALSE; }
void TComboBox::SetTextLimit(int chars) { SendMessageA(hwnd_, CB_LIMITTEXT, chars, 0); }

void TComboBox::HandleCommand(int code) {
  switch (code) {
    case CBN_SELCHANGE:
      // Choosing from the list sends no CBN_EDITCHANGE, so OnChange is fired here too. At this
      // moment ItemIndex is new, but the edit box may still hold the old text.
      if (OnChange) OnChange(*this);
      if (OnClick) OnClick(*this);
      break;
    case CBN_EDITCHANGE:
      if (OnChange) OnChange(*this);
      break;
    case CBN_SETFOCUS:  // also when the focus only moves between the combo box and its edit
      if (!hasFocus_) {
        hasFocus_ = true;
        if (OnEnter) OnEnter(*this);
      }
      break;
    case CBN_KILLFOCUS:
      // hasFocus_ makes OnEnter and OnExit come in pairs: while the focus stays within the combo
      // box, Focused is still true and nothing fires.
      if (hasFocus_ && !Focused()) {
        hasFocus_ = false;
        if (OnExit) OnExit(*this);
      }
      break;
  }
}

// ---------------------------------------------------------------- TGroupBox / TPanel
void TGroupBox::Create() { MakeWindow("BUTTON", BS_GROUPBOX); }

void TPanel::Create() { MakeWindow("STATIC", SS_CENTER | SS_CENTERIMAGE); }

// ---------------------------------------------------------------- TListBox
void TListBox::Create() { MakeWindow("LISTBOX", LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE); }

int TListBox::Count() const { return static_cast<int>(SendMessageA(hwnd_, LB_GETCOUNT, 0, 0)); }
int TListBox::Add(const char* text) {
  LRESULT r = SendMessageA(hwnd_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text ? text : ""));
  // Both failure replies, a general error and lack of memory, become -1.
  return r < 0 ? -1 : static_cast<int>(r);
}
int TListBox::Insert(int index, const char* text) {
  LRESULT r = SendMessageA(hwnd_, LB_INSERTSTRING, index, reinterpret_cast<LPARAM>(text ? text : ""));
  return r < 0 ? -1 : static_cast<int>(r);
}
void TListBox::Delete(int index) { SendMessageA(hwnd_, LB_DELETESTRING, index, 0); }
void TListBox::Clear() { SendMessageA(hwnd_, LB_RESETCONTENT, 0, 0); }

int TListBox::ItemLength(int index) const {
  LRESULT n = SendMessageA(hwnd_, LB_GETTEXTLEN, index, 0);
  return n == LB_ERR ? -1 : static_cast<int>(n);
}

std::string TListBox::Item(int index) const { return ListText(hwnd_, LB_GETTEXTLEN, LB_GETTEXT, index); }

// Returns the number of bytes copied without the terminator, or -1 for a bad index or no buffer.
// "Hello" with a capacity of 4 gives "Hel" and 3.
int TListBox::GetItem(int index, char* buffer, int capacity) const {
  if (!buffer || capacity <= 0 || ItemLength(index) < 0) return -1;
  std::string s = Item(index);
  int n = std::min(static_cast<int>(s.size()), capacity - 1);  // a longer item is cut
  memcpy(buffer, s.data(), n);
  buffer[n] = '\0';
  return n;
}

int TListBox::ItemIndex() const { return static_cast<int>(SendMessageA(hwnd_, LB_GETCURSEL, 0, 0)); }
void TListBox::SetItemIndex(int index) { SendMessageA(hwnd_, LB_SETCURSEL, index, 0); }
int TListBox::TopIndex() const { return static_cast<int>(SendMessageA(hwnd_, LB_GETTOPINDEX, 0, 0)); }
void TListBox::SetTopIndex(int index) { SendMessageA(hwnd_, LB_SETTOPINDEX, index, 0); }
int TListBox::ItemHeight() const { return static_cast<int>(SendMessageA(hwnd_, LB_GETITEMHEIGHT, 0, 0)); }
void TListBox::SetItemHeight(int px) {
  SendMessageA(hwnd_, LB_SETITEMHEIGHT, 0, px);
  InvalidateRect(hwnd_, nullptr, TRUE);
}
void TListBox::Reserve(int items, int bytes) { SendMessageA(hwnd_, LB_INITSTORAGE, items, bytes); }

// Calls may nest; only the first one turns drawing off.
void TListBox::BeginUpdate() {
  if (updates_++ == 0) SendMessageA(hwnd_, WM_SETREDRAW, FALSE, 0);
}

void TListBox::EndUpdate() {
  // Only the call that matches the first BeginUpdate turns drawing on again, and a surplus call
  // does nothing. Changes made meanwhile were not drawn, so the whole list is repainted.
  if (updates_ > 0 && --updates_ == 0) {
    SendMessageA(hwnd_, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(hwnd_, nullptr, TRUE);
  }
}

void TListBox::SetHorizontalExtent(int px) { SendMessageA(hwnd_, LB_SETHORIZONTALEXTENT, px, 0); }

int TListBox::ItemAtPoint(POINT client) const {
  LRESULT r = SendMessageA(hwnd_, LB_ITEMFROMPOINT, 0, MAKELPARAM(client.x, client.y));
  if (HIWORD(r)) return -1;  // outside the client area
  int index = LOWORD(r);
  // The control reports the nearest item, so the index is checked against the count; in an empty
  // list the answer is -1.
  return index < Count() ? index : -1;
}

void TListBox::HandleCommand(int code) {
  if (code == LBN_SELCHANGE && OnClick) OnClick(*this);
  else if (code == LBN_DBLCLK && OnDblClick) OnDblClick(*this);
}

// ---------------------------------------------------------------- TOwnerDrawList
void TOwnerDrawList::Create() {
  // LBS_HASSTRINGS makes the list keep the texts although it does not draw them; Item and the
  // plain drawing rely on that.
  MakeWindow("LISTBOX", LBS_NOTIFY | LBS_OWNERDRAWFIXED | LBS_NOINTEGRALHEIGHT | LBS_HASSTRINGS |
                            WS_VSCROLL | WS_HSCROLL | WS_TABSTOP,
             WS_EX_CLIENTEDGE);
}

void TOwnerDrawList::SetColor(COLORREF c) {
  Color = c;
  brush_.reset(CreateSolidBrush(c));
  InvalidateRect(hwnd_, nullptr, TRUE);
}

void TOwnerDrawList::DpiChanged() {
  TControl::DpiChanged();
  MEASUREITEMSTRUCT mis{};
  mis.CtlType = ODT_LISTBOX;
  mis.CtlID = static_cast<UINT>(Id());
  // An owner-drawn list is not measured again when its font changes, so the new item height is set
  // here.
  if (HandleMeasureItem(&mis)) SetItemHeight(static_cast<int>(mis.itemHeight));
}

bool TOwnerDrawList::HandleDrawItem(DRAWITEMSTRUCT* dis) {
  if (OnDrawItem) {
    OnDrawItem(*this, *dis);
    return true;
  }
  // Plain drawing when no handler is set: the text on the window colours.
  bool sel = (dis->itemState & ODS_SELECTED) != 0;
  SetBkColor(dis->hDC, GetSysColor(sel ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  SetTextColor(dis->hDC, GetSysColor(sel ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  // The item id is -1 when an empty list has the focus; the text is then empty and just the
  // background and focus frame are drawn.
  std::string s = static_cast<int>(dis->itemID) >= 0 ? Item(static_cast<int>(dis->itemID)) : std::string();
  // GDI's A calls read the font's character set, not the process code page: draw UTF-16.
  const std::wstring wide = ToWide(s);
  // ETO_OPAQUE fills the whole item rectangle with the background colour, so no separate erasing
  // is needed.
  ExtTextOutW(dis->hDC, dis->rcItem.left + 2, dis->rcItem.top, ETO_OPAQUE, &dis->rcItem, wide.c_str(),
              static_cast<UINT>(wide.size()), nullptr);
  if (dis->itemState & ODS_FOCUS) DrawFocusRect(dis->hDC, &dis->rcItem);
  return true;
}

bool TOwnerDrawList::HandleMeasureItem(MEASUREITEMSTRUCT* mis) {
  WindowDC dc(nullptr);
  // Uses the form's font, because the system can ask for the height while the window is still
  // being created and has no font yet. A font 16 pixels high gives items of 18.
  SelectGuard sel(dc, form_.Font().Handle());
  TEXTMETRICA tm;
  GetTextMetricsA(dc, &tm);
  mis->itemHeight = tm.tmHeight + 2;
  return true;
}

}  // namespace vx
