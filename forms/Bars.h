// Image list, status bar, tool bar and main menu.
#pragma once
#include <windows.h>
#include <commctrl.h>
#include <functional>
#include <string>
#include <vector>
#include "Controls.h"
#include "Handles.h"

namespace vx {

class TAction;

// Pictures of one size (28 x 28 for the tool bars at 96 dpi), with a mask.
class TImageList {
 public:
  TImageList(int cx, int cy, int initial = 8);
  HIMAGELIST Handle() const { return list_.get(); }
  int Width() const { return cx_; }
  int Height() const { return cy_; }
  int Count() const;
  // A strip of pictures (as many as fit its width); mask colour marks transparency. A strip of
  // another height (drawn for 96 dpi, the list made for a larger dpi) is stretched to the list's
  // height, pixel by pixel, so that the mask colour stays exact.
  int AddBitmap(HBITMAP strip, COLORREF mask);
  int AddResource(HINSTANCE module, const char* name, COLORREF mask);
  int AddIcon(HICON icon);
  // A picture drawn by code on a cx x cy bitmap filled with `mask` (transparent).
  int AddDrawn(const std::function<void(HDC dc, const RECT& r)>& draw, COLORREF mask = RGB(255, 0, 255));

 private:
  int cx_, cy_;
  UniqueImageList list_;
};

// Status bar: panels of fixed widths (the last may be -1: to the right edge), or one simple
// text. SetMinHeight sets its height; the form keeps it at the bottom.
class TStatusBar : public TControl {
 public:
  using TControl::TControl;
  void SetPanels(const std::vector<int>& widths);
  int PanelCount() const { return static_cast<int>(widths_.size()); }
  int PanelWidth(int i) const { return widths_[i]; }
  void SetPanelWidth(int i, int width);
  void SetPanelText(int i, const char* text);
  std::string PanelText(int i) const;
  void SetSimple(bool on);
  bool Simple() const { return simple_; }
  void SetSimpleText(const char* text);
  std::string SimpleText() const;
  void SetMinHeight(int px);  // screen pixels; scaled with the form's dpi from then on
  void Update();  // repaint now
  void Realign(); // after the form's size changed
  std::function<void(TStatusBar&)> OnResize;

 protected:
  void Create() override;
  void Painted(HWND w) override;  // panel texts in any script
  void DpiChanged() override;
  void ApplyPanels();
  int minHeight96_ = 0;
  std::vector<int> widths_;
  bool simple_ = false;
  std::string simpleText_;
};

// Flat tool bar of picture buttons bound to actions; the tool tips show the short hints.
class TToolBar : public TControl {
 public:
  using TControl::TControl;
  ~TToolBar() override;
  void SetImages(TImageList* images);
  void SetButtonSize(int w, int h);                  // 96-dpi pixels (35 x 34 in the main window)
  int AddButton(TAction& action, const char* name = nullptr);  // button id
  int AddButton(int image, const char* hint, std::function<void()> onClick);
  void AddSeparator();
  int ButtonCount() const;
  // A button's own picture and hint, over those of its action (the action's next change wins).
  void SetButtonImage(int buttonId, int image);
  int ButtonImage(int buttonId) const;
  void SetButtonHint(int buttonId, const char* hint);
  std::string ButtonHint(int buttonId) const;
  void SetButtonEnabled(int buttonId, bool on);
  bool ButtonEnabled(int buttonId) const;
  int ButtonId(const char* name) const;              // 0 when none
  TAction* ButtonAction(int buttonId) const;
  // Called by actions.
  void ActionChanged(TAction& action, int buttonId);
  bool HandleNotify(NMHDR* nm, LRESULT& result) override;
  bool HandleButtonCommand(int buttonId);

 protected:
  void Create() override;
  void DpiChanged() override;
  SIZE buttonSize96_{0, 0};
  struct Button {
    int id;
    std::string name, hint;
    TAction* action;
    std::function<void()> onClick;
  };
  const Button* FindButton(int id) const;
  std::vector<Button> buttons_;
  TImageList* images_ = nullptr;
};

// The form's menu bar. Items bound to an action take its caption (with the shortcut text),
// hint and enabled state; an item may have a caption or hint of its own.
class TMainMenu {
 public:
  explicit TMainMenu(TForm& form);
  ~TMainMenu();
  TMainMenu(const TMainMenu&) = delete;
  TMainMenu& operator=(const TMainMenu&) = delete;

  HMENU Handle() const { return bar_; }
  HMENU AddPopup(const char* caption, HMENU parent = nullptr);
  int AddItem(HMENU popup, TAction& action, const char* name = nullptr, const char* caption = nullptr);
  int AddItem(HMENU popup, const char* caption, const char* hint, std::function<void()> onClick,
              const char* name = nullptr);
  void AddSeparator(HMENU popup);
  // The item's own caption or hint (the action's no longer applies to it).
  void SetItemCaption(int itemId, const char* caption);
  void SetItemHint(int itemId, const char* hint);
  void SetItemEnabled(int itemId, bool on);
  bool ItemEnabled(int itemId) const;
  std::string ItemCaption(int itemId) const;  // as the menu shows it
  std::string ItemHint(int itemId) const;
  int ItemId(const char* name) const;         // 0 when none
  TAction* ItemAction(int itemId) const;
  bool IsItem(int id) const;
  // Called by the form for WM_COMMAND of a menu item; true when it was one.
  bool HandleCommand(int itemId);
  // Called by actions.
  void ActionChanged(TAction& action, int itemId);

 private:
  struct Item {
    int id;
    HMENU popup;
    std::string name, caption, hint;
    bool ownCaption, ownHint;
    TAction* action;
    std::function<void()> onClick;
  };
  Item* Find(int id);
  const Item* Find(int id) const;
  void Refresh(const Item& item);
  TForm& form_;
  HMENU bar_;
  std::vector<Item> items_;
};

}  // namespace vx
