// Controls of the form layer: thin objects over the Win32 and comctl32 windows, owned by
// their form (TForm::CreateControls makes them from a table of ControlSpec rows).
//
// Positions and sizes are pixels at 96 dpi, relative to the control's container (the form's
// client area, or the group box / panel given as `parent`); the form scales them to the
// screen. Events are std::function members; an unset one does nothing.
#pragma once
#include <windows.h>
#include <functional>
#include <string>
#include <vector>
#include "Handles.h"

namespace vx {

class TForm;

enum ControlKind {
  ckLabel,          // static text; `focus` names the control its & accelerator focuses
  ckButton,         // push button; ModalResult closes a modal form
  ckCheckBox,
  ckRadioButton,    // the first of a group gets WS_GROUP through ControlSpec::style
  ckRadioGroup,     // group box with radio buttons; caption "Title\nItem1\nItem2..."
  ckEdit,           // single-line edit (ES_AUTOHSCROLL); style ES_READONLY, ES_NOHIDESEL etc. adds
  ckMemo,           // multi-line edit that wraps its text, with a vertical scroll bar (TEdit)
  ckComboBox,       // drop-down combo box with an edit (CBS_DROPDOWN)
  ckComboList,      // drop-down list without an edit (CBS_DROPDOWNLIST)
  ckGroupBox,       // may be the `parent` of other controls
  ckPanel,          // plain rectangle, may be the `parent` of other controls
  ckListBox,        // plain list box with strings
  ckOwnerDrawList,  // LBS_OWNERDRAWFIXED | LBS_NOINTEGRALHEIGHT | LBS_HASSTRINGS, OnDrawItem
  ckStatusBar,      // bottom of the form; position ignored
  ckToolBar,        // top of the form; h = height, position otherwise ignored
  ckDriveCombo,     // drive box, linked to a folder list (FileLists.h)
  ckFolderList,     // folder tree of one path, linked to a file list (FileLists.h)
  ckFileList,       // files of a folder matching a mask, several selectable (FileLists.h)
};

// Anchors: the sides of the container a control keeps its distance to when the form resizes.
enum Anchor : unsigned {
  akLeft = 1, akTop = 2, akRight = 4, akBottom = 8,
  akLeftTop = akLeft | akTop,
  akAll = akLeft | akTop | akRight | akBottom,
};

// One row of a form's control table.
struct ControlSpec {
  ControlKind kind;
  int id;                      // unique in the form, 1..0x7FFF; also the WM_COMMAND id
  int x = 0, y = 0, w = 0, h = 0;  // 96-dpi pixels; 0 width/height: the kind's natural size
  const char* caption = nullptr;  // text; nullptr for none
  const char* hint = nullptr;     // "short|long", "text" (both parts), or nullptr
  unsigned anchors = akLeftTop;
  int parent = 0;              // id of the group box / panel holding it; 0 = the form
  int focus = 0;               // labels: id of the control the accelerator focuses
  DWORD style = 0;             // extra window styles (WS_TABSTOP etc. are set by kind)
  DWORD exStyle = 0;
};

// Modal results (the Win32 button ids, as the classic form library has them).
enum ModalResult : int {
  mrNone = 0, mrOk = IDOK, mrCancel = IDCANCEL, mrAbort = IDABORT, mrRetry = IDRETRY,
  mrIgnore = IDIGNORE, mrYes = IDYES, mrNo = IDNO,
};

class TControl {
 public:
  TControl(TForm& form, const ControlSpec& spec);
  virtual ~TControl();
  TControl(const TControl&) = delete;
  TControl& operator=(const TControl&) = delete;

  HWND Handle() const { return hwnd_; }
  TForm& Form() const { return form_; }
  int Id() const { return spec_.id; }
  ControlKind Kind() const { return spec_.kind; }
  const ControlSpec& Spec() const { return spec_; }

  std::string Text() const;
  void SetText(const char* text);
  bool Enabled() const;
  void SetEnabled(bool on);
  bool Visible() const;
  void SetVisible(bool on);
  void SetFocus();
  bool Focused() const;  // it, or a child of it (a combo box's edit), has the focus
  virtual void SetFont(HFONT font);

  // Hint "short|long": the short part is the tool tip, the long part goes to the status bar.
  const std::string& Hint() const { return hint_; }
  void SetHint(const char* hint);

  // Position in pixels relative to the form's client area (already scaled).
  RECT Bounds() const;
  void SetBounds(int x, int y, int w, int h);
  int Left() const { return Bounds().left; }
  int Top() const { return Bounds().top; }
  int Width() const;
  int Height() const;
  unsigned Anchors() const { return spec_.anchors; }
  void SetAnchors(unsigned anchors);

  std::function<void(TControl&)> OnClick;   // BN_CLICKED, CBN_SELCHANGE... (see each kind)
  std::function<void(TControl&)> OnChange;  // EN_CHANGE, CBN_EDITCHANGE / CBN_SELCHANGE
  std::function<void(TControl&)> OnEnter;   // got the focus
  std::function<void(TControl&)> OnExit;    // lost the focus

  // Called by the form for WM_COMMAND / WM_NOTIFY / owner-draw messages of this control.
  virtual void HandleCommand(int code);
  virtual bool HandleNotify(NMHDR* nm, LRESULT& result) { return false; }
  virtual bool HandleDrawItem(DRAWITEMSTRUCT* dis) { return false; }
  virtual bool HandleMeasureItem(MEASUREITEMSTRUCT* mis) { return false; }

  // Windows that belong to this control (a combo box's edit) and want hints and key preview.
  virtual void Subclass();

 protected:
  friend class TForm;
  virtual void Create();
  // Moves the window (form client pixels); combo boxes add their list, radio groups their items.
  virtual void Place(int x, int y, int w, int h);
  // The form's dpi changed: the control takes the form's new font, a control of natural size
  // is measured again, and what else it sized at the old dpi follows (before the form re-aligns).
  virtual void DpiChanged();
  // Natural width / height (those its ControlSpec leaves 0) from the caption in the form's font.
  void FitCaption(int extraW);
  HWND MakeWindow(const char* cls, DWORD style, DWORD exStyle = 0);
  void HookWindow(HWND w);
  static LRESULT CALLBACK SubclassProc(HWND, UINT, WPARAM, LPARAM);
  virtual bool SubclassMessage(HWND w, UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) { return false; }
  // After the window painted itself (WM_PAINT).
  virtual void Painted(HWND w) {}

  TForm& form_;
  ControlSpec spec_;
  std::string caption_;  // spec_.caption points here
  std::string hint_;
  HWND hwnd_ = nullptr;
  RECT design_{};        // 96-dpi rectangle relative to the container, for anchors
  bool naturalW_ = false, naturalH_ = false;  // sized to the caption (FitCaption)
  int containerW_ = 0, containerH_ = 0;  // container size at design time (96 dpi)
};

// A label with an ellipsis style is one line: its text, a path for one, is drawn with fall-back
// fonts for the characters the form's font lacks.
class TLabel : public TControl {
 public:
  using TControl::TControl;
  int FocusId() const { return spec_.focus; }
  // The accelerator letter (lower case) of the caption, 0 when none.
  char Accelerator() const;

 protected:
  void Create() override;
  void Painted(HWND w) override;
};

class TButton : public TControl {
 public:
  using TControl::TControl;
  // A click sets the form's modal result to this when not mrNone, before OnClick runs: the
  // handler can veto the close with Form().SetModalResult(mrNone) (input not acceptable).
  int ModalResult = mrNone;
  bool Default() const;
  void Click();              // as if clicked: the modal result, then OnClick

 protected:
  void Create() override;
  void HandleCommand(int code) override;
};

// OnClick runs when the user toggles the box (mouse, space bar, mnemonic), after the check
// mark has changed; SetChecked from code does not fire it.
class TCheckBox : public TControl {
 public:
  using TControl::TControl;
  bool Checked() const;
  void SetChecked(bool on);

 protected:
  void Create() override;
  void HandleCommand(int code) override;
};

class TRadioButton : public TCheckBox {
 public:
  using TCheckBox::TCheckBox;

 protected:
  void Create() override;
};

// Group box with its items as radio buttons in `columns` columns; OnClick when the user picks one.
class TRadioGroup : public TControl {
 public:
  using TControl::TControl;
  ~TRadioGroup() override;
  void SetFont(HFONT font) override;  // the frame's and its items'

  int ItemIndex() const;           // -1 when none is checked
  void SetItemIndex(int index);
  int Count() const { return static_cast<int>(buttons_.size()); }
  HWND Item(int index) const { return buttons_[index]; }
  int Columns = 1;                 // set before the form creates it, or call Arrange()
  void Arrange();

 protected:
  void Create() override;
  void Place(int x, int y, int w, int h) override;
  void HandleCommand(int code) override;
  friend class TForm;
  std::vector<HWND> buttons_;
  std::vector<std::string> items_;
  int notified_ = -1;  // the item of the last OnClick: one click can notify twice
};

// Single-line edit, or (ckMemo) a multi-line one that wraps. A read-only edit with the style
// ES_NOHIDESEL keeps its selection visible without the focus. Positions (selection) count UTF-16
// units of the text, not bytes of its process-code-page form.
class TEdit : public TControl {
 public:
  using TControl::TControl;
  void SelectAll();
  // Selects [start, end) and scrolls the selection into view.
  void SetSelection(int start, int end);
  int SelStart() const;
  int SelLength() const;
  void SetReadOnly(bool on);
  bool ReadOnly() const;
  void SetMaxLength(int chars);
  // Text and background colours (CLR_INVALID: the system's); the edit repaints at once.
  void SetColors(COLORREF text, COLORREF background);
  COLORREF FontColor() const { return fontColor_; }
  COLORREF Color() const { return backColor_; }
  // WM_CTLCOLOREDIT / WM_CTLCOLORSTATIC of this edit: the brush, or null for the defaults.
  HBRUSH CtlColor(HDC dc);

 protected:
  void Create() override;
  void HandleCommand(int code) override;
  COLORREF fontColor_ = CLR_INVALID;
  COLORREF backColor_ = CLR_INVALID;
  UniqueBrush brush_;
};

// Drop-down combo box (with an edit, or a list only for ckComboList).
class TComboBox : public TControl {
 public:
  using TControl::TControl;
  HWND EditHandle() const;   // the edit inside; null for a list-only combo
  int Count() const;
  std::string Item(int index) const;
  int Add(const char* text);
  int Insert(int index, const char* text);
  void Delete(int index);
  void Clear();              // the list only; the edit keeps its text
  int ItemIndex() const;
  void SetItemIndex(int index);
  int IndexOf(const char* text, bool ignoreCase = true) const;  // exact match, -1 when none
  void SetDropDownCount(int count);
  int DropDownCount() const { return dropDown_; }
  bool DroppedDown() const;
  void SetTextLimit(int chars);

 protected:
  void Create() override;
  void HandleCommand(int code) override;
  void Subclass() override;
  void Place(int x, int y, int w, int h) override;
  void DpiChanged() override;
  int dropDown_ = 8;
  bool hasFocus_ = false;  // the focus is in the combo box or its edit
};

class TGroupBox : public TControl {
 public:
  using TControl::TControl;

 protected:
  void Create() override;
};

// A rectangle (optionally sunken: style SS_SUNKEN) that holds other controls.
class TPanel : public TControl {
 public:
  using TControl::TControl;

 protected:
  void Create() override;
};

// List box of strings. BeginUpdate/EndUpdate batch many additions (no repaint in between);
// Reserve sizes the list for a known number of items before a big batch.
class TListBox : public TControl {
 public:
  using TControl::TControl;
  int Count() const;
  int Add(const char* text);        // index, or -1 (LB_ERR / LB_ERRSPACE)
  int Insert(int index, const char* text);
  void Delete(int index);
  void Clear();
  std::string Item(int index) const;
  int ItemLength(int index) const;  // bytes, -1 for a bad index
  int GetItem(int index, char* buffer, int capacity) const;  // length copied, -1 on error
  int ItemIndex() const;
  void SetItemIndex(int index);
  int TopIndex() const;
  void SetTopIndex(int index);
  int ItemHeight() const;
  void SetItemHeight(int px);
  void Reserve(int items, int bytes);
  void BeginUpdate();
  void EndUpdate();
  void SetHorizontalExtent(int px);
  int ItemAtPoint(POINT client) const;  // -1 when outside the items

  std::function<void(TListBox&)> OnDblClick;
  // True while the list handles a key: OnClick then reports a selection moved by the keyboard,
  // not a click.
  bool ByKeyboard() const { return keyDepth_ > 0; }

 protected:
  friend class TControl;
  void Create() override;
  void HandleCommand(int code) override;
  int updates_ = 0;
  int keyDepth_ = 0;
};

// Owner-drawn list with fixed item height; OnDrawItem paints every item.
class TOwnerDrawList : public TListBox {
 public:
  using TListBox::TListBox;
  std::function<void(TOwnerDrawList&, const DRAWITEMSTRUCT&)> OnDrawItem;
  COLORREF Color = GetSysColor(COLOR_WINDOW);  // background outside the items
  void SetColor(COLORREF c);
  HBRUSH Brush() const { return brush_.get(); }

 protected:
  void Create() override;
  void DpiChanged() override;
  bool HandleDrawItem(DRAWITEMSTRUCT* dis) override;
  bool HandleMeasureItem(MEASUREITEMSTRUCT* mis) override;
  UniqueBrush brush_;
};

}  // namespace vx
