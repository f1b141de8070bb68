/*
 * Turns shortcut texts into key codes and back, and holds a form's commands with the state that
 * menus and tool bars show. A setter stores the new value and calls Changed, which passes the
 * action to its bound clients; a new shortcut also marks the accelerator table as outdated. The
 * list numbers actions by position, so a command id leads straight back to its action, and
 * Accelerators rebuilds the table when next asked for it.
 */
#include "Actions.h"
#include <algorithm>
#include <cctype>
#include <cstring>
#include "Bars.h"
#include "Form.h"

namespace vx {

namespace {
struct KeyName {
  WORD key;
  const char* name;
};
const KeyName kKeyNames[] = {
    {VK_BACK, "BkSp"}, {VK_TAB, "Tab"}, {VK_RETURN, "Enter"}, {VK_ESCAPE, "Esc"},
    {VK_SPACE, "Space"}, {VK_PRIOR, "PgUp"}, {VK_NEXT, "PgDn"}, {VK_END, "End"},
    {VK_HOME, "Home"}, {VK_LEFT, "Left"}, {VK_UP, "Up"}, {VK_RIGHT, "Right"},
    {VK_DOWN, "Down"}, {VK_INSERT, "Ins"}, {VK_DELETE, "Del"},
};

bool SameText(const std::string& a, const char* b) {
  size_t n = strlen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i)
    if (tolower(static_cast<unsigned char>(a[i])) != tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}
}  // namespace

ShortCut ParseShortCut(const char* text) {
  ShortCut sc;
  if (!text) return sc;
  std::string rest = text;
  for (;;) {
    // Takes one modifier off the front per round; an unknown one voids the whole text. "Ctrl+F5"
    // leaves "F5" with FCONTROL set. A plus at the very end is not a separator, so "Ctrl++" ends
    // with "+" as its key, which gives no shortcut.
    size_t plus = rest.find('+');
    if (plus == std::string::npos || plus + 1 >= rest.size()) break;
    std::string mod = rest.substr(0, plus);
    if (SameText(mod, "Ctrl")) sc.mods |= FCONTROL;
    else if (SameText(mod, "Alt")) sc.mods |= FALT;
    else if (SameText(mod, "Shift")) sc.mods |= FSHIFT;
    else return ShortCut{};
    rest = rest.substr(plus + 1);
  }
  if (rest.size() == 1) {
    // Virtual-key codes of letters and digits equal their upper-case ASCII codes.
    unsigned char c = static_cast<unsigned char>(toupper(static_cast<unsigned char>(rest[0])));
    if (isalnum(c)) sc.key = c;
  } else if ((rest[0] == 'F' || rest[0] == 'f') && rest.size() <= 3 && isdigit(static_cast<unsigned char>(rest[1]))) {
    int n = atoi(rest.c_str() + 1);
    if (n >= 1 && n <= 24) sc.key = static_cast<WORD>(VK_F1 + n - 1);
  } else {
    for (const KeyName& k : kKeyNames)
      if (SameText(rest, k.name)) sc.key = k.key;
  }
  if (!sc.key) return ShortCut{};
  return sc;
}

// Modifiers come out in a fixed order, so "Ctrl+Shift+S" parsed and written again reads
// "Shift+Ctrl+S".
std::string ShortCutText(ShortCut sc) {
  if (!sc.key) return std::string();
  std::string s;
  if (sc.mods & FSHIFT) s += "Shift+";
  if (sc.mods & FCONTROL) s += "Ctrl+";
  if (sc.mods & FALT) s += "Alt+";
  if ((sc.key >= '0' && sc.key <= '9') || (sc.key >= 'A' && sc.key <= 'Z')) {
    s += static_cast<char>(sc.key);
  } else if (sc.key >= VK_F1 && sc.key <= VK_F24) {
    s += "F" + std::to_string(sc.key - VK_F1 + 1);
  } else {
    for (const KeyName& k : kKeyNames)
      if (k.key == sc.key) s += k.name;
  }
  return s;
}

// ---------------------------------------------------------------- TAction
TAction::TAction(TForm& form, int id, const ActionSpec& spec)
    : form_(form), id_(id), name_(spec.name ? spec.name : ""), category_(spec.category ? spec.category : ""),
      caption_(spec.caption ? spec.caption : ""), hint_(spec.hint ? spec.hint : ""),
      shortcut_(ParseShortCut(spec.shortcut)), image_(spec.image), enabled_(spec.enabled) {}

void TAction::SetCaption(const char* caption) {
  std::string c = caption ? caption : "";
  if (c == caption_) return;
  caption_ = c;
  Changed(true, false);
}

void TAction::SetHint(const char* hint) {
  hint_ = hint ? hint : "";
  Changed(false, false);
}

void TAction::SetShortCut(ShortCut sc) {
  if (sc == shortcut_) return;
  shortcut_ = sc;
  Changed(true, true);
}

void TAction::SetImageIndex(int image) {
  if (image == image_) return;
  image_ = image;
  Changed(false, false);
}

void TAction::SetEnabled(bool on) {
  if (on == enabled_) return;
  enabled_ = on;
  Changed(false, false);
}

void TAction::SetChecked(bool on) {
  if (on == checked_) return;
  checked_ = on;
  Changed(false, false);
}

bool TAction::Execute() {
  // Lets OnUpdate refresh the enabled state first, so the command is not judged by a state left
  // from the last idle time.
  if (OnUpdate) OnUpdate(*this);
  if (!enabled_ || !OnExecute) return false;
  OnExecute(*this);
  return true;
}

// The clients are plain pointers that Changed calls through, so a menu or tool bar must be taken
// out before it is destroyed. A null owner would also match a client's unset pointer.
void TAction::RemoveClients(const void* owner) {
  clients_.erase(std::remove_if(clients_.begin(), clients_.end(),
                                [owner](const Client& c) { return c.menu == owner || c.toolBar == owner; }),
                 clients_.end());
}

void TAction::Changed(bool captions, bool shortcuts) {
  for (const Client& c : clients_) {
    if (c.menu) c.menu->ActionChanged(*this, c.id);
    if (c.toolBar) c.toolBar->ActionChanged(*this, c.id);
  }
  if (shortcuts) form_.Actions().ShortcutsChanged();
}

// ---------------------------------------------------------------- TActionList
TActionList::TActionList(TForm& form) : form_(form) {}
TActionList::~TActionList() = default;

TAction& TActionList::Add(const ActionSpec& spec) {
  // The third action gets 0x9002. FromId subtracts 0x9000 again, so actions have to keep their
  // place in the vector.
  int id = 0x9000 + static_cast<int>(actions_.size());
  actions_.emplace_back(new TAction(form_, id, spec));
  accelDirty_ = true;
  return *actions_.back();
}

TAction* TActionList::Find(const char* name) const {
  for (auto& a : actions_)
    if (name && a->Name() == name) return a.get();
  return nullptr;
}

TAction* TActionList::FromId(int id) const {
  int i = id - 0x9000;
  return i >= 0 && i < Count() ? actions_[i].get() : nullptr;
}

void TActionList::Update() {
  for (auto& a : actions_)
    if (a->OnUpdate) a->OnUpdate(*a);
}

HACCEL TActionList::Accelerators() {
  if (accelDirty_) {
    std::vector<ACCEL> table;
    for (auto& a : actions_) {
      ShortCut sc = a->Shortcut();
      // Enabled is not looked at, so enabling or disabling needs no rebuild; Execute turns down a
      // disabled action.
      if (sc.key) table.push_back(ACCEL{static_cast<BYTE>(FVIRTKEY | sc.mods), sc.key, static_cast<WORD>(a->Id())});
    }
    // Without any shortcut the result is null. A rebuild replaces the old handle, so fetch it for
    // each use instead of keeping it.
    accel_.reset(table.empty() ? nullptr : CreateAcceleratorTableA(table.data(), static_cast<int>(table.size())));
    accelDirty_ = false;
  }
  return accel_.get();
}

}  // namespace vx
