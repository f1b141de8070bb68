/*
 * Wraps an image list, a status bar, a tool bar and a menu bar, and keeps beside the native
 * objects what they cannot give back, such as unscaled sizes, hints and handlers. Buttons and menu
 * items take their ids from the form's AllocateCommandId; that id ties together the native entry,
 * the record in buttons_ or items_ and the client entry of the action. An action sends its changes
 * in through ActionChanged, while a click arrives by id in HandleButtonCommand or HandleCommand
 * and runs the action or, without one, the stored callback. The tool bar and the menu deregister
 * from their actions when destroyed, so the actions must outlive them.
 */
#include "Bars.h"
#include <algorithm>
#include "Actions.h"
#include "Application.h"
#include "Form.h"
#include "ScriptText.h"

namespace vx {

// ---------------------------------------------------------------- TImageList
TImageList::TImageList(int cx, int cy, int initial)
    : cx_(cx), cy_(cy), list_(ImageList_Create(cx, cy, ILC_COLOR24 | ILC_MASK, initial, 4)) {}

int TImageList::Count() const { return list_ ? ImageList_GetImageCount(list_.get()) : 0; }

// Returns the index of the first picture added, or -1 on failure. A strip of the list's own height
// goes in directly; another height is first redrawn into a second bitmap. The test for bmHeight
// also keeps a zero out of the division below.
int TImageList::AddBitmap(HBITMAP strip, COLORREF mask) {
  BITMAP bm{};
  if (!list_ || !strip || !GetObjectA(strip, sizeof bm, &bm) || bm.bmHeight <= 0) return -1;
  if (bm.bmHeight == cy_) return ImageList_AddMasked(list_.get(), strip, mask);
  // The width follows the height's ratio: a 280 x 28 strip for a list of 42 x 42 becomes 420 x 42,
  // still ten pictures.
  const int w = MulDiv(bm.bmWidth, cy_, bm.bmHeight);
  WindowDC screen(nullptr);
  HDC from = CreateCompatibleDC(screen), to = CreateCompatibleDC(screen);
  // Made compatible with the screen, not with the new memory context: that one starts with a
  // monochrome bitmap selected, and the strip would lose its colours.
  UniqueBitmap big(CreateCompatibleBitmap(screen, w, cy_));
  int index = -1;
  if (from && to && big) {
    {
      // The guards live only in this block, so that big is no longer selected into a context when
      // the image list reads it.
      SelectGuard selFrom(from, strip), selTo(to, big.get());
      SetStretchBltMode(to, COLORONCOLOR);
      StretchBlt(to, 0, 0, w, cy_, from, 0, 0, bm.bmWidth, bm.bmHeight, SRCCOPY);
    }
    index = ImageList_AddMasked(list_.get(), big.get(), mask);
  }
  if (from) DeleteDC(from);
  if (to) DeleteDC(to);
  return index;
}

int TImageList::AddResource(HINSTANCE module, const char* name, COLORREF mask) {
  // A DIB section keeps the resource's own colours instead of converting them to the screen's, so
  // the mask colour still matches. A resource that fails to load gives a null bitmap, which
  // AddBitmap answers with -1.
  UniqueBitmap bmp(static_cast<HBITMAP>(LoadImageA(module, name, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)));
  return AddBitmap(bmp.get(), mask);
}

int TImageList::AddIcon(HICON icon) { return list_ && icon ? ImageList_AddIcon(list_.get(), icon) : -1; }

// Whatever draw leaves in the mask colour becomes transparent. The bitmap has the list's height,
// so AddBitmap takes it without stretching. The context is deleted before returning and must not
// be kept by draw.
int TImageList::AddDrawn(const std::function<void(HDC, const RECT&)>& draw, COLORREF mask) {
  WindowDC screen(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  UniqueBitmap bmp(CreateCompatibleBitmap(screen, cx_, cy_));
  int index = -1;
  if (dc && bmp) {
    {
      SelectGuard sel(dc, bmp.get());
      RECT r{0, 0, cx_, cy_};
      UniqueBrush back(CreateSolidBrush(mask));
      FillRect(dc, &r, back.get());
      draw(dc, r);
    }
    index = AddBitmap(bmp.get(), mask);
  }
  if (dc) DeleteDC(dc);
  return index;
}

// ---------------------------------------------------------------- TStatusBar
void TStatusBar::Create() {
  // The size grip makes sense only on a form with a sizing border. The style is read from the
  // form's window, which must therefore exist already.
  DWORD grip = (GetWindowLongA(form_.Handle(), GWL_STYLE) & WS_THICKFRAME) ? SBARS_SIZEGRIP : 0;
  MakeWindow(STATUSCLASSNAMEA, CCS_BOTTOM | grip);
}

void TStatusBar::Painted(HWND w) { RedrawStatusText(w); }

void TStatusBar::SetPanels(const std::vector<int>& widths) {
  widths_ = widths;
  ApplyPanels();
}

void TStatusBar::SetPanelWidth(int i, int width) {
  if (i < 0 || i >= PanelCount()) return;
  widths_[i] = width;
  ApplyPanels();
}

// SB_SETPARTS wants right edges, not widths: {100, 50, 80} becomes {100, 150, -1}. The last panel
// is sent as -1 whatever its width, so it runs to the right end, and a negative width counts as 0
// so that the edges never go backwards. Without widths nothing is sent.
void TStatusBar::ApplyPanels() {
  if (widths_.empty()) return;
  std::vector<int> edges(widths_.size());
  int x = 0;
  for (size_t i = 0; i < widths_.size(); ++i) {
    x += std::max(0, widths_[i]);
    edges[i] = i + 1 == widths_.size() ? -1 : x;
  }
  SendMessageA(hwnd_, SB_SETPARTS, edges.size(), reinterpret_cast<LPARAM>(edges.data()));
}

void TStatusBar::SetPanelText(int i, const char* text) {
  SendMessageA(hwnd_, SB_SETTEXTA, i, reinterpret_cast<LPARAM>(text ? text : ""));
}

// The low word of both replies is the text length; the high word holds the drawing style and must
// be cut off. The extra byte takes the terminator and is trimmed afterwards.
std::string TStatusBar::PanelText(int i) const {
  LRESULT len = SendMessageA(hwnd_, SB_GETTEXTLENGTHA, i, 0);
  std::string s(LOWORD(len) + 1, '\0');
  LRESULT got = SendMessageA(hwnd_, SB_GETTEXTA, i, reinterpret_cast<LPARAM>(&s[0]));
  s.resize(LOWORD(got));
  return s;
}

void TStatusBar::SetSimple(bool on) {
  simple_ = on;
  SendMessageA(hwnd_, SB_SIMPLE, on, 0);
}

// SB_SIMPLEID addresses the simple text even while the panels are showing, so it can be set before
// SetSimple(true).
void TStatusBar::SetSimpleText(const char* text) {
  simpleText_ = text ? text : "";
  SendMessageA(hwnd_, SB_SETTEXTA, SB_SIMPLEID, reinterpret_cast<LPARAM>(simpleText_.c_str()));
}

std::string TStatusBar::SimpleText() const { return simpleText_; }

// The control adds its two borders to the height it is given, so they are taken off first: 30
// pixels with a border of 1 are sent as 28. The new height takes effect at the WM_SIZE that
// Realign sends. The unscaled value is kept for DpiChanged.
void TStatusBar::SetMinHeight(int px) {
  minHeight96_ = form_.Unscale(px);
  SendMessageA(hwnd_, SB_SETMINHEIGHT, std::max(0, px - 2 * form_.SystemMetric(SM_CYBORDER)), 0);
  Realign();
}

void TStatusBar::DpiChanged() {
  TControl::DpiChanged();
  if (minHeight96_ > 0) SetMinHeight(form_.Scale(minHeight96_));
}

void TStatusBar::Update() { UpdateWindow(hwnd_); }

// A status bar works out its own place from its parent on WM_SIZE, so the zero arguments do not
// matter. OnResize runs afterwards and sees the new size.
void TStatusBar::Realign() {
  SendMessageA(hwnd_, WM_SIZE, 0, 0);
  if (OnResize) OnResize(*this);
}

// ---------------------------------------------------------------- TToolBar
void TToolBar::Create() {
  // The default height comes after the constructor has filled design_, which is why design_ is
  // computed again.
  if (spec_.h <= 0) spec_.h = 36;
  design_ = {spec_.x, spec_.y, spec_.x + spec_.w, spec_.y + spec_.h};
  // CCS_NORESIZE and CCS_NOPARENTALIGN stop the bar from sizing and docking itself, which would
  // override the place given by the form.
  MakeWindow(TOOLBARCLASSNAMEA, TBSTYLE_FLAT | TBSTYLE_TOOLTIPS | CCS_NODIVIDER | CCS_NORESIZE |
                                    CCS_NOPARENTALIGN | CCS_TOP);
  // Has to be sent before the first button is added: it tells the control which version of
  // TBBUTTON to expect.
  SendMessageA(hwnd_, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
}

TToolBar::~TToolBar() {
  for (Button& b : buttons_)
    if (b.action) b.action->RemoveClients(this);
}

// The list is borrowed, not owned: it has to live as long as the bar shows its pictures. Null
// detaches the pictures.
void TToolBar::SetImages(TImageList* images) {
  images_ = images;
  if (images) SendMessageA(hwnd_, TB_SETBITMAPSIZE, 0, MAKELPARAM(images->Width(), images->Height()));
  SendMessageA(hwnd_, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images ? images->Handle() : nullptr));
}

// Keeps the unscaled size and sends the scaled one, so DpiChanged can call it again with the
// stored values without scaling twice.
void TToolBar::SetButtonSize(int w, int h) {
  buttonSize96_ = {w, h};
  SendMessageA(hwnd_, TB_SETBUTTONSIZE, 0, MAKELPARAM(form_.Scale(w), form_.Scale(h)));
}

void TToolBar::DpiChanged() {
  TControl::DpiChanged();
  if (buttonSize96_.cx > 0) SetButtonSize(buttonSize96_.cx, buttonSize96_.cy);
  for (int i = 0, n = ButtonCount(); i < n; ++i) {  // separators are as wide as their "image"
    TBBUTTON b{};
    if (!SendMessageA(hwnd_, TB_GETBUTTON, i, reinterpret_cast<LPARAM>(&b)) || !(b.fsStyle & BTNS_SEP)) continue;
    TBBUTTONINFOA info{};
    info.cbSize = sizeof info;
    // Separators are added without a command id, so they can only be addressed by index.
    info.dwMask = TBIF_BYINDEX | TBIF_SIZE;
    info.cx = static_cast<WORD>(form_.Scale(8));
    SendMessageA(hwnd_, TB_SETBUTTONINFOA, i, reinterpret_cast<LPARAM>(&info));
  }
}

// The button starts with the action's picture, hint and enabled state. It is registered with the
// action last, when both the record and the native button exist for ActionChanged to find.
int TToolBar::AddButton(TAction& action, const char* name) {
  int id = form_.AllocateCommandId();
  buttons_.push_back(Button{id, name ? name : "", action.Hint(), &action, nullptr});
  TBBUTTON b{};
  // A missing picture must be I_IMAGENONE: a plain -1 is I_IMAGECALLBACK, and the bar would ask
  // its parent for a picture.
  b.iBitmap = action.ImageIndex() >= 0 ? action.ImageIndex() : I_IMAGENONE;
  b.idCommand = id;
  b.fsState = action.Enabled() ? TBSTATE_ENABLED : 0;
  b.fsStyle = BTNS_BUTTON;
  b.iString = -1;
  SendMessageA(hwnd_, TB_ADDBUTTONSA, 1, reinterpret_cast<LPARAM>(&b));
  action.AddClient(TAction::Client{nullptr, this, id});
  return id;
}

// The button has no action, so HandleButtonCommand runs onClick, and its state changes only
// through the setters here.
int TToolBar::AddButton(int image, const char* hint, std::function<void()> onClick) {
  int id = form_.AllocateCommandId();
  buttons_.push_back(Button{id, "", hint ? hint : "", nullptr, std::move(onClick)});
  TBBUTTON b{};
  b.iBitmap = image >= 0 ? image : I_IMAGENONE;
  b.idCommand = id;
  b.fsState = TBSTATE_ENABLED;
  b.fsStyle = BTNS_BUTTON;
  b.iString = -1;
  SendMessageA(hwnd_, TB_ADDBUTTONSA, 1, reinterpret_cast<LPARAM>(&b));
  return id;
}

// A separator gets no record in buttons_, so ButtonCount, which asks the control, can exceed the
// number of records.
void TToolBar::AddSeparator() {
  TBBUTTON b{};
  b.iBitmap = form_.Scale(8);
  b.fsStyle = BTNS_SEP;
  SendMessageA(hwnd_, TB_ADDBUTTONSA, 1, reinterpret_cast<LPARAM>(&b));
}

int TToolBar::ButtonCount() const { return static_cast<int>(SendMessageA(hwnd_, TB_BUTTONCOUNT, 0, 0)); }

// The pointer leads into the vector and is valid only until another button is added.
const TToolBar::Button* TToolBar::FindButton(int id) const {
  for (const Button& b : buttons_)
    if (b.id == id) return &b;
  return nullptr;
}

void TToolBar::SetButtonImage(int buttonId, int image) {
  SendMessageA(hwnd_, TB_CHANGEBITMAP, buttonId, image >= 0 ? image : I_IMAGENONE);
}

int TToolBar::ButtonImage(int buttonId) const {
  return static_cast<int>(SendMessageA(hwnd_, TB_GETBITMAP, buttonId, 0));
}

// Nothing is sent to the control: the tool tip asks for its text each time through HandleNotify.
void TToolBar::SetButtonHint(int buttonId, const char* hint) {
  for (Button& b : buttons_)
    if (b.id == buttonId) b.hint = hint ? hint : "";
}

std::string TToolBar::ButtonHint(int buttonId) const {
  const Button* b = FindButton(buttonId);
  return b ? b->hint : std::string();
}

void TToolBar::SetButtonEnabled(int buttonId, bool on) { SendMessageA(hwnd_, TB_ENABLEBUTTON, buttonId, on); }

bool TToolBar::ButtonEnabled(int buttonId) const {
  return SendMessageA(hwnd_, TB_ISBUTTONENABLED, buttonId, 0) != 0;
}

int TToolBar::ButtonId(const char* name) const {
  for (const Button& b : buttons_)
    if (name && b.name == name) return b.id;
  return 0;
}

TAction* TToolBar::ButtonAction(int buttonId) const {
  const Button* b = FindButton(buttonId);
  return b ? b->action : nullptr;
}

// Copies all four properties, whichever one changed, and so replaces a picture or hint set on the
// button itself.
void TToolBar::ActionChanged(TAction& action, int buttonId) {
  SetButtonEnabled(buttonId, action.Enabled());
  SetButtonImage(buttonId, action.ImageIndex());
  SetButtonHint(buttonId, action.Hint().c_str());
  SendMessageA(hwnd_, TB_CHECKBUTTON, buttonId, action.Checked());
}

// False means that the id is no button of this bar, so the caller can look elsewhere.
bool TToolBar::HandleButtonCommand(int buttonId) {
  const Button* b = FindButton(buttonId);
  if (!b) return false;
  if (b->action) b->action->Execute();
  else if (b->onClick) b->onClick();
  return true;
}

bool TToolBar::HandleNotify(NMHDR* nm, LRESULT& result) {
  switch (nm->code) {
    case TTN_GETDISPINFOA: {
      auto* di = reinterpret_cast<NMTTDISPINFOA*>(nm);
      // Static because the tool tip reads the text after this function has returned; the next
      // request overwrites it.
      static std::string text;
      text = GetShortHint(ButtonHint(static_cast<int>(nm->idFrom)));
      di->lpszText = const_cast<char*>(text.c_str());
      di->hinst = nullptr;
      return true;
    }
    case TTN_GETDISPINFOW: {
      auto* di = reinterpret_cast<NMTTDISPINFOW*>(nm);
      static wchar_t wide[256];
      std::string text = GetShortHint(ButtonHint(static_cast<int>(nm->idFrom)));
      // The length -1 converts the terminator too. A text that does not fit in 256 units gives 0,
      // and the tip is then empty.
      int n = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, wide, 256);
      if (n <= 0) wide[0] = 0;
      wide[255] = 0;
      di->lpszText = wide;
      di->hinst = nullptr;
      return true;
    }
    case TBN_HOTITEMCHANGE: {
      auto* hot = reinterpret_cast<NMTBHOTITEM*>(nm);
      // Shows the full hint of the button under the mouse and clears it when the mouse leaves the
      // bar. The result 0 lets the highlight move; another value would block it.
      Application().SetHint((hot->dwFlags & HICF_LEAVING) ? std::string() : ButtonHint(hot->idNew));
      result = 0;
      return true;
    }
  }
  return false;
}

// ---------------------------------------------------------------- TMainMenu
TMainMenu::TMainMenu(TForm& form) : form_(form), bar_(CreateMenu()) {}

TMainMenu::~TMainMenu() {
  for (Item& i : items_)
    if (i.action) i.action->RemoveClients(this);
  if (form_.menu_ == this) form_.menu_ = nullptr;
  // A menu still attached to a window goes with the window.
  bool attached = form_.Handle() && GetMenu(form_.Handle()) == bar_;
  // DestroyMenu also destroys the popups hanging from the bar, so they need no cleanup of their
  // own.
  if (!attached) DestroyMenu(bar_);
}

// The popup belongs to its parent menu from here on; the returned handle is what AddItem and
// AddSeparator take.
HMENU TMainMenu::AddPopup(const char* caption, HMENU parent) {
  HMENU popup = CreatePopupMenu();
  AppendMenuA(parent ? parent : bar_, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(popup), caption ? caption : "");
  return popup;
}

TMainMenu::Item* TMainMenu::Find(int id) {
  for (Item& i : items_)
    if (i.id == id) return &i;
  return nullptr;
}

const TMainMenu::Item* TMainMenu::Find(int id) const {
  for (const Item& i : items_)
    if (i.id == id) return &i;
  return nullptr;
}

int TMainMenu::AddItem(HMENU popup, TAction& action, const char* name, const char* caption) {
  int id = form_.AllocateCommandId();
  items_.push_back(Item{id, popup, name ? name : "", caption ? caption : "", "", caption != nullptr, false,
                        &action, nullptr});
  // Added empty and filled by Refresh, which finds the entry by id and so needs it in the menu
  // first.
  AppendMenuA(popup, MF_STRING, id, "");
  Refresh(items_.back());
  action.AddClient(TAction::Client{this, nullptr, id});
  return id;
}

int TMainMenu::AddItem(HMENU popup, const char* caption, const char* hint, std::function<void()> onClick,
                       const char* name) {
  int id = form_.AllocateCommandId();
  items_.push_back(Item{id, popup, name ? name : "", caption ? caption : "", hint ? hint : "", true, true,
                        nullptr, std::move(onClick)});
  AppendMenuA(popup, MF_STRING, id, caption ? caption : "");
  return id;
}

void TMainMenu::AddSeparator(HMENU popup) { AppendMenuA(popup, MF_SEPARATOR, 0, nullptr); }

// Writes text and state together. An item with the caption "Save" and a shortcut shows "Save", a
// tab and the shortcut's name, which the menu sets in a right-hand column.
void TMainMenu::Refresh(const Item& item) {
  std::string text = item.ownCaption || !item.action ? item.caption : item.action->Caption();
  if (item.action && item.action->Shortcut()) text += "\t" + ShortCutText(item.action->Shortcut());
  MENUITEMINFOA mi{};
  mi.cbSize = sizeof(mi);
  mi.fMask = MIIM_STRING | MIIM_STATE;
  mi.dwTypeData = const_cast<char*>(text.c_str());
  // MIIM_STATE replaces the whole state, so an item without an action has its greyed state read
  // back first; otherwise a new caption would enable it.
  bool enabled = item.action ? item.action->Enabled() : !(GetMenuState(item.popup, item.id, MF_BYCOMMAND) & MF_GRAYED);
  bool checked = item.action && item.action->Checked();
  mi.fState = (enabled ? MFS_ENABLED : MFS_GRAYED) | (checked ? MFS_CHECKED : 0);
  SetMenuItemInfoA(item.popup, item.id, FALSE, &mi);
}

void TMainMenu::SetItemCaption(int itemId, const char* caption) {
  if (Item* i = Find(itemId)) {
    i->caption = caption ? caption : "";
    i->ownCaption = true;
    Refresh(*i);
  }
}

void TMainMenu::SetItemHint(int itemId, const char* hint) {
  if (Item* i = Find(itemId)) {
    i->hint = hint ? hint : "";
    i->ownHint = true;
  }
}

// For an item bound to an action this lasts until its next Refresh, which takes the state from the
// action again.
void TMainMenu::SetItemEnabled(int itemId, bool on) {
  if (const Item* i = Find(itemId)) EnableMenuItem(i->popup, itemId, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED));
}

bool TMainMenu::ItemEnabled(int itemId) const {
  const Item* i = Find(itemId);
  // An entry missing from the menu gives a state with all bits set, which counts as disabled here.
  return i && !(GetMenuState(i->popup, itemId, MF_BYCOMMAND) & (MF_GRAYED | MF_DISABLED));
}

// Read back from the menu, so the tab and the shortcut text are included; at most 255 characters
// are returned.
std::string TMainMenu::ItemCaption(int itemId) const {
  const Item* i = Find(itemId);
  if (!i) return std::string();
  char buf[256] = "";
  int n = GetMenuStringA(i->popup, itemId, buf, sizeof buf, MF_BYCOMMAND);
  return std::string(buf, n > 0 ? n : 0);
}

std::string TMainMenu::ItemHint(int itemId) const {
  const Item* i = Find(itemId);
  if (!i) return std::string();
  return i->ownHint || !i->action ? i->hint : i->action->Hint();
}

int TMainMenu::ItemId(const char* name) const {
  for (const Item& i : items_)
    if (name && i.name == name) return i.id;
  return 0;
}

TAction* TMainMenu::ItemAction(int itemId) const {
  const Item* i = Find(itemId);
  return i ? i->action : nullptr;
}

bool TMainMenu::IsItem(int id) const { return Find(id) != nullptr; }

bool TMainMenu::HandleCommand(int itemId) {
  const Item* i = Find(itemId);
  if (!i) return false;
  if (i->action) i->action->Execute();
  else if (i->onClick) i->onClick();
  return true;
}

void TMainMenu::ActionChanged(TAction& action, int itemId) {
  if (const Item* i = Find(itemId)) Refresh(*i);
}

}  // namespace vx
