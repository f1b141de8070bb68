// Actions: one command with its caption, shortcut, hint, picture and enabled state, shared by
// the menu items and tool buttons bound to it. Changing the action updates all of them.
#pragma once
#include <windows.h>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "Handles.h"

namespace vx {

class TForm;
class TMainMenu;
class TToolBar;

// A key with its modifiers, as an accelerator table has it (FCONTROL | FALT | FSHIFT).
struct ShortCut {
  WORD key = 0;
  BYTE mods = 0;
  bool operator==(const ShortCut& o) const { return key == o.key && mods == o.mods; }
  explicit operator bool() const { return key != 0; }
};
// "Ctrl+S", "Alt+X", "F1", "Shift+Ctrl+Del"...; an empty or unknown text gives no shortcut.
ShortCut ParseShortCut(const char* text);
std::string ShortCutText(ShortCut sc);

struct ActionSpec {
  const char* name;
  const char* category;
  const char* caption;
  const char* shortcut;  // ParseShortCut text, or nullptr
  const char* hint;      // "short|long" or one text for both
  int image;             // index in the image list, -1 for none
  bool enabled;
};

class TAction {
 public:
  TAction(TForm& form, int id, const ActionSpec& spec);
  TAction(const TAction&) = delete;
  TAction& operator=(const TAction&) = delete;

  int Id() const { return id_; }
  const std::string& Name() const { return name_; }
  const std::string& Category() const { return category_; }
  const std::string& Caption() const { return caption_; }
  const std::string& Hint() const { return hint_; }
  ShortCut Shortcut() const { return shortcut_; }
  int ImageIndex() const { return image_; }
  bool Enabled() const { return enabled_; }
  bool Checked() const { return checked_; }

  void SetCaption(const char* caption);
  void SetHint(const char* hint);
  void SetShortCut(ShortCut sc);
  void SetImageIndex(int image);
  void SetEnabled(bool on);
  void SetChecked(bool on);

  // Runs OnExecute when the action is enabled; true when it ran.
  bool Execute();
  std::function<void(TAction&)> OnExecute;
  // Called when the form updates its actions (idle time, before a menu opens).
  std::function<void(TAction&)> OnUpdate;

  // Called by the menu and tool bar when they bind an item to the action.
  struct Client {
    TMainMenu* menu = nullptr;
    TToolBar* toolBar = nullptr;
    int id = 0;
  };
  void AddClient(const Client& c) { clients_.push_back(c); }
  void RemoveClients(const void* owner);

 private:
  void Changed(bool captions, bool shortcuts);
  TForm& form_;
  int id_;
  std::string name_, category_, caption_, hint_;
  ShortCut shortcut_;
  int image_ = -1;
  bool enabled_ = true;
  bool checked_ = false;
  std::vector<Client> clients_;
};

// A form's actions and their accelerator table.
class TActionList {
 public:
  explicit TActionList(TForm& form);
  ~TActionList();
  TActionList(const TActionList&) = delete;
  TActionList& operator=(const TActionList&) = delete;

  TAction& Add(const ActionSpec& spec);
  TAction* Find(const char* name) const;
  TAction* FromId(int id) const;
  int Count() const { return static_cast<int>(actions_.size()); }
  TAction& operator[](int i) const { return *actions_[i]; }

  // Runs every action's OnUpdate.
  void Update();
  // The accelerator table of the actions' shortcuts (rebuilt when a shortcut changed).
  HACCEL Accelerators();
  void ShortcutsChanged() { accelDirty_ = true; }

 private:
  TForm& form_;
  std::vector<std::unique_ptr<TAction>> actions_;
  UniqueAccel accel_;
  bool accelDirty_ = true;
};

}  // namespace vx
