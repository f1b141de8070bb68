/*
 * Runs top-level windows: it registers their class, builds the controls from a table, lays them
 * out by anchors and dpi, and routes messages to controls, actions, menus and virtual handlers. A
 * window property ties each HWND to its object, and StaticProc uses it to reach WndProc. Keys go
 * through PreTranslate before dispatch, both in the modal loop here and wherever the application
 * calls it. Create must succeed before controls are added, because they need the window, the
 * scaled font and the design client size it sets.
 */
#include "Form.h"
#include <commctrl.h>
#include <algorithm>
#include <cctype>
#include <set>
#include "Application.h"
#include "Dpi.h"
#include "FileLists.h"

namespace vx {

namespace {
// Name of the window property that holds the TForm pointer. StaticProc sets it at WM_NCCREATE and
// removes it at WM_NCDESTROY, and FromHandle reads it.
const char kFormProp[] = "VxForm";

// The last key message that a form's key preview already saw in PreTranslate, so that the
// control's own preview (for message loops that do not call PreTranslate) does not run twice.
struct {
  HWND hwnd;
  UINT msg;
  WPARAM wp;
  LPARAM lp;
} g_previewed{};

// Registers a window class once per name. A class that already exists counts as success, and the
// first registration keeps its window procedure, so a name must not be reused with another one.
bool RegisterFormClass(const char* name, WNDPROC proc) {
  static std::set<std::string> registered;
  if (registered.count(name)) return true;
  HINSTANCE module = GetModuleHandleA(nullptr);
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof(wc);
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = proc;
  wc.hInstance = module;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  // A system colour stands in for a brush here when passed as its index plus one.
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.hIcon = LoadIconA(module, MAKEINTRESOURCEA(1));
  if (!wc.hIcon) wc.hIcon = LoadIcon(nullptr, IDI_APPLICATION);
  wc.lpszClassName = name;
  if (!RegisterClassExA(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return false;
  registered.insert(name);
  return true;
}
}  // namespace

// Whether a control's key message is the one PreTranslate has previewed already (and forget it).
bool KeyAlreadyPreviewed(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  // All four fields must match. The record is cleared on a match, so it suppresses one preview
  // only, and a later identical key message is previewed again.
  if (g_previewed.hwnd == w && g_previewed.msg == msg && g_previewed.wp == wp && g_previewed.lp == lp) {
    g_previewed = {};
    return true;
  }
  return false;
}

unsigned CurrentShiftState() {
  unsigned s = 0;
  // GetKeyState is negative while the key is down. It reports the state as of the message being
  // processed, not the keyboard's state at this instant.
  if (GetKeyState(VK_SHIFT) < 0) s |= ssShift;
  if (GetKeyState(VK_MENU) < 0) s |= ssAlt;
  if (GetKeyState(VK_CONTROL) < 0) s |= ssCtrl;
  return s;
}

#ifndef WM_DPICHANGED
#define WM_DPICHANGED 0x02E0
#endif

TForm::TForm(TForm* owner) : owner_(owner), dpi_(ScreenDpi()) {}

// The derived part is already gone here, so messages sent while the window is destroyed reach
// TForm's own handlers, not the overrides. The application's pointers are cleared first so that
// none is left to a dead form.
TForm::~TForm() {
  TApplication& app = Application();
  if (app.MainForm == this) app.MainForm = nullptr;
  if (app.modal_ == this) app.modal_ = nullptr;
  if (hwnd_) {
    HWND w = hwnd_;
    // WM_NCDESTROY arrives inside this call and StaticProc then clears hwnd_. The controls are
    // released only afterwards, because messages during destruction can still look them up.
    DestroyWindow(w);
  }
  controls_.clear();
}

// MulDiv rounds to the nearest pixel, so a round trip is not always exact in the other direction:
// at 144 dpi, 5 scales to 8, and 8 unscales to 5, but 7 also unscales to 5.
int TForm::Scale(int px96) const { return MulDiv(px96, dpi_, 96); }
int TForm::Unscale(int px) const { return MulDiv(px, 96, dpi_); }

// Sets up the font and frame styles, works out the outer size, then makes the window. A second
// call on a form that has its window returns true and ignores the new spec.
bool TForm::Create(const FormSpec& spec) {
  if (hwnd_) return true;
  const char* cls = spec.className ? spec.className : "TVxForm";
  if (!RegisterFormClass(cls, &TForm::StaticProc)) return false;
  // Only the pointer is kept and ChangeDpi reads it again, so a font passed in the spec must
  // outlive the form.
  designFont_ = spec.font ? spec.font : &DefaultFormFont();
  font_ = std::make_unique<TFont>(ScaledLogFont(designFont_->Log(), dpi_));
  KeyPreview = spec.keyPreview;
  centered_ = spec.centered;
  showHints_ = spec.showHints;

  DWORD style = WS_CLIPCHILDREN, ex = WS_EX_CONTROLPARENT;
  switch (spec.border) {
    case bsSizeable: style |= WS_OVERLAPPEDWINDOW; break;
    case bsSingle: style |= WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_BORDER; break;
    case bsDialog: style |= WS_CAPTION | WS_SYSMENU | DS_MODALFRAME; ex |= WS_EX_DLGMODALFRAME; break;
    case bsNone: style |= WS_POPUP; break;
  }
  // noStyle is taken away last, so it wins over both the border's styles and spec.style.
  style = (style | spec.style) & ~spec.noStyle;
  ex |= spec.exStyle;

  int w, h;
  if (spec.clientWidth > 0 && spec.clientHeight > 0) {
    RECT r{0, 0, Scale(spec.clientWidth), Scale(spec.clientHeight)};
    // Turns the wanted client rectangle into the outer one, frame included. The unscaled client
    // size is kept as the reference that anchors are measured against.
    AdjustWindowRectForDpi(r, style, false, ex, dpi_);
    w = r.right - r.left;
    h = r.bottom - r.top;
    designClientW_ = spec.clientWidth;
    designClientH_ = spec.clientHeight;
  } else {
    w = Scale(spec.width > 0 ? spec.width : 400);
    h = Scale(spec.height > 0 ? spec.height : 300);
    RECT r{0, 0, 0, 0};
    // Adjusting an empty rectangle yields the frame alone. With an outer width of 400 at 96 dpi
    // and a frame 16 wide, the design client width becomes 384.
    AdjustWindowRectForDpi(r, style, false, ex, dpi_);
    designClientW_ = Unscale(w - (r.right - r.left));
    designClientH_ = Unscale(h - (r.bottom - r.top));
  }
  HWND ownerWnd = owner_ ? owner_->hwnd_ : nullptr;
  // The this pointer travels as the creation parameter. StaticProc takes it from WM_NCCREATE, so
  // hwnd_ is already set while this call is still running.
  hwnd_ = CreateWindowExA(ex, cls, spec.caption ? spec.caption : "", style,
                          CW_USEDEFAULT, CW_USEDEFAULT, w, h, ownerWnd, nullptr,
                          GetModuleHandleA(nullptr), this);
  if (!hwnd_) return false;
  // Made at the screen's dpi; a window that opens on a monitor of another one follows it.
  if (WindowDpi(hwnd_) != dpi_) ChangeDpi(WindowDpi(hwnd_), nullptr);
  if (spec.border == bsDialog) {  // no icon in a dialog frame
    SendMessageA(hwnd_, WM_SETICON, ICON_SMALL, 0);
    SendMessageA(hwnd_, WM_SETICON, ICON_BIG, 0);
  }
  if (showHints_) {
    tooltip_ = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr,
                               WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT, CW_USEDEFAULT,
                               CW_USEDEFAULT, CW_USEDEFAULT, hwnd_, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
    // Setting a maximum width also lets the tip break into several lines.
    if (tooltip_) SendMessageA(tooltip_, TTM_SETMAXTIPWIDTH, 0, 400);
  }
  return true;
}

TForm* TForm::FromHandle(HWND w) {
  if (!w) return nullptr;
  // GA_ROOT follows parents but not owners, so a window merely owned by a form does not lead to
  // that form.
  HWND root = GetAncestor(w, GA_ROOT);
  return root ? static_cast<TForm*>(GetPropA(root, kFormProp)) : nullptr;
}

// Creates the controls in table order, then places them. A container must come before what it
// holds: AddControl looks it up for its design size, and Realign reads its already updated bounds.
void TForm::CreateControls(const ControlSpec* table, size_t count) {
  for (size_t i = 0; i < count; ++i) AddControl(table[i]);
  Realign();
}

TControl* TForm::AddControl(const ControlSpec& spec) {
  std::unique_ptr<TControl> c;
  switch (spec.kind) {
    case ckLabel: c.reset(new TLabel(*this, spec)); break;
    case ckButton: c.reset(new TButton(*this, spec)); break;
    case ckCheckBox: c.reset(new TCheckBox(*this, spec)); break;
    case ckRadioButton: c.reset(new TRadioButton(*this, spec)); break;
    case ckRadioGroup: c.reset(new TRadioGroup(*this, spec)); break;
    case ckEdit:
    case ckMemo: c.reset(new TEdit(*this, spec)); break;
    case ckComboBox:
    case ckComboList: c.reset(new TComboBox(*this, spec)); break;
    case ckGroupBox: c.reset(new TGroupBox(*this, spec)); break;
    case ckPanel: c.reset(new TPanel(*this, spec)); break;
    case ckListBox: c.reset(new TListBox(*this, spec)); break;
    case ckOwnerDrawList: c.reset(new TOwnerDrawList(*this, spec)); break;
    case ckStatusBar: c.reset(new TStatusBar(*this, spec)); break;
    case ckToolBar: c.reset(new TToolBar(*this, spec)); break;
    case ckDriveCombo: c.reset(new TDriveComboBox(*this, spec)); break;
    case ckFolderList: c.reset(new TFolderList(*this, spec)); break;
    case ckFileList: c.reset(new TFileList(*this, spec)); break;
  }
  if (!c) return nullptr;
  TControl* raw = c.get();
  // Design rectangle relative to the container, and the container's design size.
  TControl* parent = spec.parent ? Control(spec.parent) : nullptr;
  // The container's design size is stored with the control, since right and bottom anchors are
  // distances from the container's far edges as designed.
  raw->containerW_ = parent ? parent->design_.right - parent->design_.left : designClientW_;
  raw->containerH_ = parent ? parent->design_.bottom - parent->design_.top : designClientH_;
  // A tool bar ignores its given position, width and parent: it starts at the client's top-left
  // corner and stretches across the full width.
  if (spec.kind == ckToolBar) {
    raw->spec_.x = raw->spec_.y = 0;
    raw->spec_.w = designClientW_;
    raw->spec_.anchors = akLeft | akTop | akRight;
    raw->spec_.parent = 0;
    raw->containerW_ = designClientW_;
    raw->containerH_ = designClientH_;
  }
  // Listed before its window is made, because an owner-drawn control can send WM_MEASUREITEM
  // during creation and WndProc finds the control by id in this list.
  controls_.push_back(std::move(c));
  raw->Create();
  if (raw->hwnd_ && parent && parent->hwnd_) {
    // A container lies under what it holds (tab order and navigation skip it anyway).
    SetWindowPos(parent->hwnd_, raw->hwnd_, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
  if (raw->hwnd_) {
    raw->SetFont(font_->Handle());
    raw->Subclass();
    raw->SetHint(spec.hint);
  }
  return raw;
}

TControl* TForm::Control(int id) const {
  for (auto& c : controls_)
    if (c->Id() == id) return c.get();
  return nullptr;
}

TControl* TForm::ControlOf(HWND w) const {
  // Climbs from the window towards the form, so an inner window such as a combo's edit resolves to
  // the control around it. The form's own window gives null.
  for (; w && w != hwnd_; w = GetParent(w)) {
    if (auto* c = static_cast<TControl*>(GetPropA(w, "VxCtl"))) return c;
  }
  return nullptr;
}

// ---- geometry ----
static RECT WindowRectOf(HWND w) {
  RECT r{};
  GetWindowRect(w, &r);
  return r;
}
int TForm::Left() const { return WindowRectOf(hwnd_).left; }
int TForm::Top() const { return WindowRectOf(hwnd_).top; }
int TForm::Width() const { RECT r = WindowRectOf(hwnd_); return r.right - r.left; }
int TForm::Height() const { RECT r = WindowRectOf(hwnd_); return r.bottom - r.top; }
void TForm::SetLeft(int x) { SetWindowPos(hwnd_, nullptr, x, Top(), 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE); }
void TForm::SetTop(int y) { SetWindowPos(hwnd_, nullptr, Left(), y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE); }
void TForm::SetBounds(int x, int y, int w, int h) {
  SetWindowPos(hwnd_, nullptr, x, y, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
}
void TForm::SetHeight(int h) { SetWindowPos(hwnd_, nullptr, 0, 0, Width(), h, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE); }
// Height minus client height is the frame. With a height of 339, a client height of 300 and 400
// wanted, the new outer height is 439.
void TForm::SetClientHeight(int h) { SetHeight(Height() - ClientHeight() + h); }

void TForm::SetSystemMenu(bool on) {
  LONG style = GetWindowLongA(hwnd_, GWL_STYLE);
  LONG want = on ? style | WS_SYSMENU : style & ~WS_SYSMENU;
  if (want == style) return;
  SetWindowLongA(hwnd_, GWL_STYLE, want);
  // SWP_FRAMECHANGED makes Windows recompute the frame; a style change alone does not update the
  // title bar.
  SetWindowPos(hwnd_, nullptr, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}
bool TForm::SystemMenu() const { return (GetWindowLongA(hwnd_, GWL_STYLE) & WS_SYSMENU) != 0; }
int TForm::ClientWidth() const { RECT r{}; GetClientRect(hwnd_, &r); return r.right; }
int TForm::ClientHeight() const { RECT r{}; GetClientRect(hwnd_, &r); return r.bottom; }
namespace {
RECT WorkAreaOf(HWND w) {
  MONITORINFO mi{};
  mi.cbSize = sizeof mi;
  if (GetMonitorInfoA(MonitorFromWindow(w, MONITOR_DEFAULTTONEAREST), &mi)) return mi.rcWork;
  RECT r{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  return r;
}

// Grows [lo, hi) to at least size, moved back towards [areaLo, areaHi) when it would stick out.
void GrowSpan(LONG& lo, LONG& hi, int size, LONG areaLo, LONG areaHi) {
  // For example, [900, 1000) grown to 300 in an area [0, 1100) first becomes [900, 1200), then
  // moves back by 100 to [800, 1100).
  if (hi - lo >= size) return;
  hi = lo + size;
  if (hi > areaHi) {
    // The shift is limited by the room before lo, so the start is not pushed past the area's
    // start. A span larger than the area still sticks out at the far end.
    LONG shift = std::min(hi - areaHi, lo - areaLo);
    if (shift > 0) {
      lo -= shift;
      hi -= shift;
    }
  }
}
}  // namespace

void TForm::SetMinSize(int w, int h) {
  RECT area = WorkAreaOf(hwnd_);
  minW_ = std::min<int>(w, area.right - area.left);
  minH_ = std::min<int>(h, area.bottom - area.top);
  GrowToMinSize();
}

// Enlarges the normal rectangle to the minimum whatever state the window is in. A visible normal
// window is resized directly; a minimized or maximized one gets a new restore rectangle.
void TForm::GrowToMinSize() {
  if (!hwnd_) return;
  WINDOWPLACEMENT wp{};
  wp.length = sizeof wp;
  if (!GetWindowPlacement(hwnd_, &wp)) return;
  // The normal rectangle is in workspace coordinates: the work area's corner is their origin.
  RECT area = WorkAreaOf(hwnd_);
  RECT r = wp.rcNormalPosition;
  GrowSpan(r.left, r.right, minW_, 0, area.right - area.left);
  GrowSpan(r.top, r.bottom, minH_, 0, area.bottom - area.top);
  if (EqualRect(&r, &wp.rcNormalPosition)) return;
  if (!IsIconic(hwnd_) && !IsZoomed(hwnd_)) {
    // SetWindowPos takes screen coordinates.
    RECT now{};
    GetWindowRect(hwnd_, &now);
    // The difference between screen and workspace coordinates. With a 40-pixel taskbar at the top,
    // dy is 40, so a workspace top of 100 becomes 140 on the screen.
    int dx = now.left - wp.rcNormalPosition.left, dy = now.top - wp.rcNormalPosition.top;
    SetWindowPos(hwnd_, nullptr, r.left + dx, r.top + dy, r.right - r.left, r.bottom - r.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    return;
  }
  // Minimized or maximized: only the rectangle it comes back to changes.
  wp.rcNormalPosition = r;
  // SetWindowPlacement also applies showCmd, so the present state is named again. Otherwise
  // changing the rectangle could restore the window or reveal a hidden one.
  wp.showCmd = IsIconic(hwnd_) ? SW_SHOWMINNOACTIVE : SW_SHOWMAXIMIZED;
  if (!IsWindowVisible(hwnd_)) wp.showCmd = SW_HIDE;
  SetWindowPlacement(hwnd_, &wp);
}

std::string TForm::Caption() const {
  // Sized by the text: a caption may hold a path of any script, three bytes a character.
  std::string buf(static_cast<size_t>(GetWindowTextLengthA(hwnd_)) + 1, '\0');
  // The result counts the characters copied without the terminator, so the resize below drops the
  // spare byte.
  int n = GetWindowTextA(hwnd_, &buf[0], static_cast<int>(buf.size()));
  buf.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return buf;
}
void TForm::SetCaption(const char* text) { SetWindowTextA(hwnd_, text ? text : ""); }

void TForm::Show() {
  // Centres only on the first show and only while still hidden, so a later Show leaves the window
  // where the user moved it.
  if (!shownOnce_ && centered_ && !IsWindowVisible(hwnd_)) {
    int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    SetWindowPos(hwnd_, nullptr, (sw - Width()) / 2, (sh - Height()) / 2, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  shownOnce_ = true;
  ShowWindow(hwnd_, IsIconic(hwnd_) ? SW_RESTORE : SW_SHOW);
  SetForegroundWindow(hwnd_);
  HWND focus = GetFocus();
  if (!focus || focus == hwnd_) {  // shown before its controls existed: focus the first one
    HWND first = GetNextDlgTabItem(hwnd_, nullptr, FALSE);
    if (first) ::SetFocus(first);
  }
}
void TForm::Hide() { ShowWindow(hwnd_, SW_HIDE); }
bool TForm::Visible() const { return hwnd_ && IsWindowVisible(hwnd_); }
bool TForm::IsMaximized() const { return IsZoomed(hwnd_) != FALSE; }
void TForm::Maximize() { ShowWindow(hwnd_, SW_SHOWMAXIMIZED); }
void TForm::BringToFront() { SetForegroundWindow(hwnd_); }

// Sent, not posted: FormCloseQuery and, if it agrees, FormClose have run by the time this returns.
void TForm::Close() { SendMessageA(hwnd_, WM_CLOSE, 0, 0); }

// The modal case is tested first, so closing a main form that runs modally ends its loop and not
// the program. No branch destroys the window.
void TForm::FormClose() {
  if (modal_) {
    modalResult_ = mrCancel;
  } else if (Application().MainForm == this) {
    Application().Terminate(0);
  } else {
    Hide();
  }
}

namespace {
struct DisabledWindows {
  HWND keep;
  std::vector<HWND> list;
};
BOOL CALLBACK DisableOne(HWND w, LPARAM lp) {
  auto* d = reinterpret_cast<DisabledWindows*>(lp);
  // Only windows that were visible and enabled are listed. Those an outer modal form had disabled
  // are left out, so they stay disabled when the inner form ends.
  if (w != d->keep && IsWindowVisible(w) && IsWindowEnabled(w)) {
    EnableWindow(w, FALSE);
    d->list.push_back(w);
  }
  return TRUE;
}
}  // namespace

// Modal forms can nest: the previous modal form is saved and put back at the end. The form object
// must outlive the loop, since its members are read after it.
int TForm::ShowModal() {
  TApplication& app = Application();
  modal_ = true;
  modalResult_ = mrNone;
  HWND active = GetActiveWindow();
  DisabledWindows disabled{hwnd_, {}};
  EnumThreadWindows(GetCurrentThreadId(), &DisableOne, reinterpret_cast<LPARAM>(&disabled));
  TForm* previous = app.modal_;
  app.modal_ = this;
  Show();
  MSG msg;
  while (modalResult_ == mrNone) {
    if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      app.Idle();
      // Idle may itself set a result. Without this test WaitMessage would keep the finished form
      // open until the next message came.
      if (modalResult_ != mrNone) break;
      WaitMessage();
      continue;
    }
    if (msg.message == WM_QUIT) {  // keep it for the outer loop
      PostQuitMessage(static_cast<int>(msg.wParam));
      // Gives the caller an answer when the program is ending with no choice made.
      if (modalResult_ == mrNone) modalResult_ = mrCancel;
      break;
    }
    if (!app.PreTranslate(msg)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  // Enable the others before hiding, so that the activation goes back to them.
  for (HWND w : disabled.list)
    if (IsWindow(w)) EnableWindow(w, TRUE);
  if (IsWindow(hwnd_)) Hide();
  if (active && IsWindow(active) && active != hwnd_) SetActiveWindow(active);
  app.modal_ = previous;
  modal_ = false;
  return modalResult_;
}

void TForm::SetDefaultButton(int id) {
  defaultId_ = id;
  FollowFocus(GetFocus());
}

// The form check matters because the focus may be in another form, whose button would otherwise be
// taken for one of this form's.
TButton* TForm::PushButtonOf(HWND w) const {
  auto* b = dynamic_cast<TButton*>(ControlOf(w));
  return b && &b->Form() == this ? b : nullptr;
}

// Picks the one button that should carry the default frame, then corrects the others. If OK is the
// default and Cancel has the focus, Cancel gets the frame and OK loses it.
void TForm::FollowFocus(HWND focus) {
  TButton* focused = PushButtonOf(focus);
  int framed = focused ? focused->Id() : defaultId_;
  for (auto& c : controls_) {
    auto* b = dynamic_cast<TButton*>(c.get());
    if (!b || !b->Handle()) continue;
    bool want = b->Id() == framed;
    // Button types are values within a mask, not separate flags, so the masked type is compared as
    // a whole.
    bool has = (GetWindowLongA(b->Handle(), GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
    if (want != has) SendMessageA(b->Handle(), BM_SETSTYLE, want ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
  }
}
void TForm::SetCancelButton(int id) { cancelId_ = id; }

void TForm::SetMenu(TMainMenu* menu) {
  // The form does not own the menu: it must stay alive while it is set here. Null removes the menu
  // bar.
  menu_ = menu;
  ::SetMenu(hwnd_, menu ? menu->Handle() : nullptr);
}

bool TForm::PreviewKey(WORD key) {
  if (!KeyPreview) return false;
  // The handler gets a copy and only zero counts as swallowed. Any other change to the key is
  // dropped, and the original message goes on.
  WORD k = key;
  FormKeyDown(k, CurrentShiftState());
  return k == 0;
}

// False when the id is no TButton or the button is disabled or hidden. For IDOK and IDCANCEL,
// Command passes that on, so the id then reaches FormCommand.
bool TForm::ClickButton(int id) {
  auto* b = Get<TButton>(id);
  if (!b || !IsWindowEnabled(b->Handle()) || !IsWindowVisible(b->Handle())) return false;
  b->Click();
  return true;
}

bool TForm::LabelAccelerator(char c) {
  // The cast to unsigned char keeps tolower defined for characters above 127. Accelerator() has to
  // return lower case for the comparison below to match.
  c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  for (auto& ctl : controls_) {
    auto* label = dynamic_cast<TLabel*>(ctl.get());
    if (!label || !label->FocusId() || label->Accelerator() != c) continue;
    TControl* target = Control(label->FocusId());
    // A label whose target is hidden or disabled is passed over, so several labels can share a
    // letter and the first usable one wins.
    if (target && IsWindowVisible(target->Handle()) && IsWindowEnabled(target->Handle())) {
      target->SetFocus();
      return true;
    }
  }
  return false;
}

// Tries the form's key preview, the accelerators, label letters, Enter on a push button and the
// dialog manager, in that order; the first taker ends the search. False tells the caller to
// dispatch the message normally.
bool TForm::PreTranslate(MSG& msg) {
  if (!hwnd_ || (msg.hwnd != hwnd_ && !IsChild(hwnd_, msg.hwnd))) return false;
  // A form disabled behind a modal one takes no keys.
  if (!IsWindowEnabled(hwnd_)) return false;
  bool key = msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN;
  if (key) {
    if (PreviewKey(static_cast<WORD>(msg.wParam))) return true;
    if (HACCEL accel = actions_.Accelerators())
      if (TranslateAcceleratorA(hwnd_, accel, &msg)) return true;
    // Previewed: the control's own hook must not preview it again when it is dispatched.
    g_previewed = {msg.hwnd, msg.message, msg.wParam, msg.lParam};
  }
  if (msg.message == WM_SYSCHAR && LabelAccelerator(static_cast<char>(msg.wParam))) return true;
  // Esc with no cancel button goes to the focused control (the caller dispatches it).
  if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE && !cancelId_) return false;
  // Enter presses the focused push button; elsewhere the dialog manager presses the default.
  if (msg.message == WM_KEYDOWN && msg.wParam == VK_RETURN)
    if (TButton* b = PushButtonOf(msg.hwnd)) {
      // The message is used up here, so its record is dropped; left in place, it could suppress
      // the preview of a later identical key.
      g_previewed = {};
      return ClickButton(b->Id());
    }
  // This also turns Enter and Esc into WM_COMMAND with IDOK and IDCANCEL, which Command maps to
  // the default and cancel buttons.
  bool used = IsDialogMessageA(hwnd_, &msg) != FALSE;
  if (key && used) {
    g_previewed = {};
    // The dialog manager's Tab gives a form that is no dialog its default frame back.
    FollowFocus(GetFocus());
  }
  return used;
}

// ---- layout ----
void TForm::Realign() {
  // A minimized window has no useful client area, and anchoring to it would collapse the stretched
  // controls.
  if (!hwnd_ || IsIconic(hwnd_)) return;
  RECT client{};
  GetClientRect(hwnd_, &client);
  for (auto& c : controls_) {
    // Status bars are placed by LayoutBars instead.
    if (!c->hwnd_ || c->Kind() == ckStatusBar) continue;
    // The container's current rectangle in client pixels.
    int cx = 0, cy = 0, cw = client.right, ch = client.bottom;
    if (c->spec_.parent) {
      if (TControl* p = Control(c->spec_.parent)) {
        RECT pr = p->Bounds();
        cx = pr.left;
        cy = pr.top;
        cw = pr.right - pr.left;
        ch = pr.bottom - pr.top;
      }
    }
    const RECT& d = c->design_;
    unsigned a = c->spec_.anchors;
    // L, T, R and B are the design margins to the container's edges. At 144 dpi, a control from 10
    // to 110 in a container 300 wide has L 15, R 285 and w 150.
    int L = Scale(d.left), R = Scale(c->containerW_ - d.right);
    int T = Scale(d.top), B = Scale(c->containerH_ - d.bottom);
    int w = Scale(d.right - d.left), h = Scale(d.bottom - d.top);
    int x = cx + L, y = cy + T;
    if (a & akRight) {
      // With those numbers and a container now 600 wide, both anchors give a width of 600 - 15 -
      // 285 = 300, while the right anchor alone gives x = 600 - 285 - 150 = 165. With neither, the
      // control keeps its left margin.
      if (a & akLeft) w = std::max(0, cw - L - R);
      else x = cx + cw - R - w;
    }
    if (a & akBottom) {
      if (a & akTop) h = std::max(0, ch - T - B);
      else y = cy + ch - B - h;
    }
    c->Place(x, y, w, h);
  }
}

void TForm::ChangeDpi(int dpi, const RECT* suggested) {
  // An unchanged dpi is still processed when a rectangle is suggested, so the window takes that
  // position and size.
  if (!hwnd_ || dpi <= 0 || (dpi == dpi_ && !suggested)) return;
  const int old = dpi_;
  RECT r{};
  if (suggested) {
    r = *suggested;
  } else {  // the client area scaled, the top-left corner kept
    GetWindowRect(hwnd_, &r);
    RECT client{};
    GetClientRect(hwnd_, &client);
    RECT frame{0, 0, MulDiv(client.right, dpi, old), MulDiv(client.bottom, dpi, old)};
    AdjustWindowRectForDpi(frame, GetWindowLongA(hwnd_, GWL_STYLE), GetMenu(hwnd_) != nullptr,
                           GetWindowLongA(hwnd_, GWL_EXSTYLE), dpi);
    r.right = r.left + (frame.right - frame.left);
    r.bottom = r.top + (frame.bottom - frame.top);
  }
  // Set before the controls and Realign run, because Scale reads it.
  dpi_ = dpi;
  // The minimum's client part scales; the frame is the window's own until Windows draws it anew.
  const int frameW = Width() - ClientWidth(), frameH = Height() - ClientHeight();
  // Only the part inside the frame scales. A minimum of 416 with a frame of 16, going from 96 to
  // 144 dpi, becomes 400 * 1.5 + 16 = 616.
  if (minW_ > frameW) minW_ = MulDiv(minW_ - frameW, dpi, old) + frameW;
  if (minH_ > frameH) minH_ = MulDiv(minH_ - frameH, dpi, old) + frameH;
  // The controls take the new font before the old one is freed.
  auto font = std::make_unique<TFont>(ScaledLogFont(designFont_->Log(), dpi));
  std::swap(font, font_);
  for (auto& c : controls_)
    if (c->hwnd_) c->DpiChanged();
  SetWindowPos(hwnd_, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
  // Laid out explicitly, because SetWindowPos brings no WM_SIZE when the window's size stays the
  // same.
  LayoutBars();
  Realign();
  FormDpiChanged(old);
}

void TForm::LayoutBars() {
  for (auto& c : controls_)
    if (auto* sb = dynamic_cast<TStatusBar*>(c.get())) sb->Realign();
}

// ---- messages ----
LRESULT CALLBACK TForm::StaticProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  // An owner-drawn list that is emptied sends one of these per item. Nothing here keeps data
  // with items, and finding the form for each of them made clearing 83,000 lines take seconds.
  if (msg == WM_DELETEITEM) return TRUE;
  TForm* form;
  if (msg == WM_NCCREATE) {
    form = static_cast<TForm*>(reinterpret_cast<CREATESTRUCTA*>(lp)->lpCreateParams);
    form->hwnd_ = w;
    SetPropA(w, kFormProp, form);
  } else {
    form = static_cast<TForm*>(GetPropA(w, kFormProp));
  }
  // Messages that arrive before WM_NCCREATE find no form yet and get the default handling.
  if (!form) return DefWindowProcA(w, msg, wp, lp);
  LRESULT r = form->WndProc(msg, wp, lp);
  // Cleared only after WndProc has seen this last message, which still needs hwnd_. A null hwnd_
  // also keeps the destructor from destroying the window twice.
  if (msg == WM_NCDESTROY) {
    RemovePropA(w, kFormProp);
    form->hwnd_ = nullptr;
  }
  return r;
}

LRESULT TForm::DefaultProc(UINT msg, WPARAM wp, LPARAM lp) { return DefWindowProcA(hwnd_, msg, wp, lp); }

// Routes WM_COMMAND. With a window it goes to that control; without one the order is actions, menu
// items, Esc, Enter, then a control with that id. False lets WndProc offer it to FormCommand.
bool TForm::Command(int id, int code, HWND from) {
  if (from) {
    TControl* c = ControlOf(from);
    if (auto* tb = dynamic_cast<TToolBar*>(c)) return tb->HandleButtonCommand(id);
    if (c) {
      c->HandleCommand(code);
      return true;
    }
    return false;
  }
  // Menu (code 0) or accelerator (code 1); IsDialogMessage sends IDOK / IDCANCEL this way too.
  if (TAction* a = actions_.FromId(id)) {
    a->Execute();
    return true;
  }
  if (menu_ && menu_->HandleCommand(id)) return true;
  // With no cancel button set the command is swallowed, so it does not reach FormCommand. IDOK
  // below works the same way with the default button.
  if (id == IDCANCEL) return cancelId_ ? ClickButton(cancelId_) : true;
  if (id == IDOK) return defaultId_ ? ClickButton(defaultId_) : true;
  if (TControl* c = Control(id)) {  // a default button id sent without its window
    c->HandleCommand(BN_CLICKED);
    return true;
  }
  return false;
}

void TForm::RouteMenuHint(WPARAM wp, LPARAM lp) {
  UINT flags = HIWORD(wp);
  // Flags of 0xFFFF with a null handle mean the menu has closed. For a submenu the low word is a
  // position, not a command id, so no hint can be looked up with it.
  if ((flags == 0xFFFF && lp == 0) || (flags & (MF_POPUP | MF_SEPARATOR)) || !menu_) {
    Application().SetHint("");
    return;
  }
  Application().SetHint(menu_->ItemHint(LOWORD(wp)));
}

LRESULT TForm::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_COMMAND:
      if (Command(LOWORD(wp), HIWORD(wp), reinterpret_cast<HWND>(lp))) return 0;
      FormCommand(LOWORD(wp), HIWORD(wp), reinterpret_cast<HWND>(lp));
      return 0;
    case WM_NOTIFY: {
      auto* nm = reinterpret_cast<NMHDR*>(lp);
      LRESULT result = 0;
      TControl* c = ControlOf(nm->hwndFrom);
      // A tool bar's tip window is not one of the form's controls, so its text request is matched
      // by asking each tool bar for its tip window.
      if (!c && (nm->code == TTN_GETDISPINFOA || nm->code == TTN_GETDISPINFOW)) {
        for (auto& ctl : controls_)
          if (auto* tb = dynamic_cast<TToolBar*>(ctl.get()))
            if (reinterpret_cast<HWND>(SendMessageA(tb->Handle(), TB_GETTOOLTIPS, 0, 0)) == nm->hwndFrom)
              c = tb;
      }
      if (c && c->HandleNotify(nm, result)) return result;
      break;
    }
    case WM_DRAWITEM:
      // A zero wp means that a menu item, not a control, is to be drawn.
      if (wp) {
        auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(lp);
        if (TControl* c = ControlOf(dis->hwndItem))
          if (c->HandleDrawItem(dis)) return TRUE;
      }
      break;
    case WM_MEASUREITEM:
      if (wp) {
        // Looked up by id because the message carries no window handle.
        if (TControl* c = Control(static_cast<int>(wp)))
          if (c->HandleMeasureItem(reinterpret_cast<MEASUREITEMSTRUCT*>(lp))) return TRUE;
      }
      break;
    case WM_CTLCOLORLISTBOX: {
      if (auto* list = dynamic_cast<TOwnerDrawList*>(ControlOf(reinterpret_cast<HWND>(lp))))
        if (list->Brush()) {
          SetBkColor(reinterpret_cast<HDC>(wp), list->Color);
          return reinterpret_cast<LRESULT>(list->Brush());
        }
      break;
    }
    case WM_CTLCOLOREDIT:
    // Read-only and disabled edits ask for their colours through the static message, so both cases
    // share this code.
    case WM_CTLCOLORSTATIC:
      if (auto* edit = dynamic_cast<TEdit*>(ControlOf(reinterpret_cast<HWND>(lp))))
        if (HBRUSH brush = edit->CtlColor(reinterpret_cast<HDC>(wp))) return reinterpret_cast<LRESULT>(brush);
      break;
    case WM_NOTIFYFORMAT:
      // Makes common controls send their notifications in the ANSI form.
      return NFR_ANSI;
    case WM_SIZE:
      if (wp == SIZE_MINIMIZED) {
        iconic_ = true;
        return 0;
      }
      LayoutBars();
      Realign();
      FormResize();
      // iconic_ remembers the minimizing, so DoRestore runs once on coming back and not on
      // ordinary resizes.
      if (iconic_) {
        iconic_ = false;
        if (Application().MainForm == this) Application().DoRestore();
      }
      return 0;
    case WM_DPICHANGED:
      ChangeDpi(LOWORD(wp), reinterpret_cast<const RECT*>(lp));
      return 0;
    case WM_GETMINMAXINFO: {
      auto* mmi = reinterpret_cast<MINMAXINFO*>(lp);
      if (minW_ > 0) mmi->ptMinTrackSize.x = minW_;
      if (minH_ > 0) mmi->ptMinTrackSize.y = minH_;
      return 0;
    }
    case WM_ACTIVATE:
      if (LOWORD(wp) == WA_INACTIVE) {
        HWND f = GetFocus();
        // Remembered so that the next activation can return the focus to the same control.
        if (f && IsChild(hwnd_, f)) lastFocus_ = f;
        // Only another window of the program takes the activation away from a form.
        HWND to = reinterpret_cast<HWND>(lp);
        DWORD pid = 0;
        if (to) GetWindowThreadProcessId(to, &pid);
        if (to && pid == GetCurrentProcessId()) FormDeactivate();
      } else {
        FormActivate();
        // A nonzero high word means the window is activated while minimized, when no control
        // should get the focus.
        if (!HIWORD(wp)) {
          if (lastFocus_ && IsWindow(lastFocus_) && IsWindowEnabled(lastFocus_) && IsWindowVisible(lastFocus_)) {
            ::SetFocus(lastFocus_);
          } else {
            HWND first = GetNextDlgTabItem(hwnd_, nullptr, FALSE);
            ::SetFocus(first ? first : hwnd_);
          }
          // Skips the default handling, which would move the focus to the form's own window.
          return 0;
        }
      }
      break;
    case WM_CLOSE:
      if (FormCloseQuery()) FormClose();
      return 0;
    case WM_HELP:
      if (FormHelp(reinterpret_cast<const HELPINFO*>(lp))) return 1;
      return DefaultProc(msg, wp, lp);
    case WM_MENUSELECT:
      RouteMenuHint(wp, lp);
      return 0;
    case WM_INITMENUPOPUP:
      // Brings the actions up to date just before the popup appears.
      actions_.Update();
      break;
    case WM_MOUSEMOVE:
      // The mouse is over the form's bare surface, so a hint left by a control is cleared.
      Application().SetHint("");
      break;
    case WM_SHOWWINDOW:
      if (wp) FormShow();
      break;
    case DM_GETDEFID:
      // The dialog manager asks for this when Enter is pressed. On zero it falls back to IDOK.
      return defaultId_ ? MAKELRESULT(defaultId_, DC_HASDEFID) : 0;
    default:
      break;
  }
  return DefaultProc(msg, wp, lp);
}

}  // namespace vx
