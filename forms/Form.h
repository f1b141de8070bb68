// TForm: a top-level window whose one window procedure dispatches to the object.
//
// A form is made in two steps: the constructor of the derived class calls Create(FormSpec)
// to make the (hidden) window, then CreateControls with its control table. Sizes and the font
// are designed at 96 dpi and scaled to the dpi of the window's monitor (Dpi()); a move to a
// monitor of another dpi (WM_DPICHANGED) scales them again. Messages go to virtual handlers
// (FormKeyDown, FormHelp, FormCloseQuery, FormDpiChanged, ...); anything else can be taken in
// WndProc.
#pragma once
#include <windows.h>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "Actions.h"
#include "Bars.h"
#include "Controls.h"
#include "Dpi.h"
#include "Handles.h"

namespace vx {

enum BorderStyle {
  bsSizeable,  // resizable frame with minimize and maximize boxes
  bsSingle,    // fixed frame, system menu, minimize box
  bsDialog,    // fixed dialog frame, system menu, no icon
  bsNone,
};

// Modifier keys of a key event.
enum ShiftState : unsigned { ssShift = 1, ssAlt = 2, ssCtrl = 4 };
unsigned CurrentShiftState();

struct FormSpec {
  const char* className = "TVxForm";  // window class (the main window's is "TMainFrm")
  const char* caption = "";
  int width = 0, height = 0;              // outer size, 96-dpi pixels
  int clientWidth = 0, clientHeight = 0;  // or the client size (wins when not 0)
  BorderStyle border = bsSizeable;
  DWORD style = 0;       // added to the border's styles (WS_MINIMIZEBOX, ...), or
  DWORD noStyle = 0;     // taken away from them (WS_SYSMENU, ...)
  DWORD exStyle = 0;     // WS_EX_TOPMOST, WS_EX_CONTEXTHELP, ...
  bool keyPreview = false;
  bool centered = false;  // centred on the screen when first shown; else the system places it
  const TFont* font = nullptr;  // designed at 96 dpi (scaled with the form); nullptr: DefaultFormFont()
  bool showHints = true;        // tool tips with the short part of the controls' hints
};

class TForm {
 public:
  explicit TForm(TForm* owner = nullptr);
  virtual ~TForm();
  TForm(const TForm&) = delete;
  TForm& operator=(const TForm&) = delete;

  // Makes the window, hidden. False (after a report) when it could not be made.
  bool Create(const FormSpec& spec);
  void CreateControls(const ControlSpec* table, size_t count);
  template <size_t N> void CreateControls(const ControlSpec (&table)[N]) { CreateControls(table, N); }
  TControl* AddControl(const ControlSpec& spec);

  HWND Handle() const { return hwnd_; }
  TForm* Owner() const { return owner_; }
  static TForm* FromHandle(HWND w);  // the form of a window or of any of its children

  TControl* Control(int id) const;
  template <class T> T* Get(int id) const { return dynamic_cast<T*>(Control(id)); }
  TControl* ControlOf(HWND w) const;  // the control a window belongs to (a combo's edit too)
  const std::vector<std::unique_ptr<TControl>>& Controls() const { return controls_; }

  // Geometry: outer window in screen pixels; client size.
  int Left() const;
  int Top() const;
  int Width() const;
  int Height() const;
  void SetLeft(int x);
  void SetTop(int y);
  void SetBounds(int x, int y, int w, int h);
  void SetHeight(int h);
  void SetClientHeight(int h);  // screen pixels; the width stays
  int ClientWidth() const;
  int ClientHeight() const;
  // Minimum outer size, screen pixels (0: no limit); never more than the work area, so the
  // window can always be made to fit. A window (or its normal rectangle) that is smaller
  // grows to it, moved back into the work area where it would stick out.
  void SetMinSize(int w, int h);
  int MinWidth() const { return minW_; }
  int MinHeight() const { return minH_; }
  int Scale(int px96) const;      // 96-dpi pixels to screen pixels at the form's dpi
  int Unscale(int px) const;
  int Dpi() const { return dpi_; }
  // A system size (SM_CXSMICON, ...) at the form's dpi.
  int SystemMetric(int index) const { return SystemMetricForDpi(index, dpi_); }
  // Lays the form out at another dpi: the font is made again at its size, every control gets it
  // and is placed and sized anew, then the window takes `suggested` (screen pixels; null: its
  // client area scaled in place) and FormDpiChanged runs. WM_DPICHANGED comes here.
  void ChangeDpi(int dpi, const RECT* suggested);

  std::string Caption() const;
  void SetCaption(const char* text);
  const TFont& Font() const { return *font_; }  // the design font at the form's dpi
  // A font of the form's own, designed at 96 dpi, made at the form's dpi (ScaledLogFont).
  TFont ScaledFont(const TFont& design) const { return TFont(ScaledLogFont(design.Log(), dpi_)); }
  bool KeyPreview = false;

  void Show();  // shows and activates; the first show of a `centered` form centres it
  void Hide();
  bool Visible() const;
  bool IsMaximized() const;
  void Maximize();
  void BringToFront();
  // The title bar's system menu with its close box (a dialog frame shows no icon either way).
  void SetSystemMenu(bool on);
  bool SystemMenu() const;

  // Modal show: disables the other windows of the thread, runs its own message loop until a
  // modal result is set (a button with a ModalResult, SetModalResult, or Close = mrCancel),
  // hides the form and returns the result.
  int ShowModal();
  bool Modal() const { return modal_; }
  int GetModalResult() const { return modalResult_; }
  void SetModalResult(int result) { modalResult_ = result; }
  // Close request (as the close box): FormCloseQuery, then FormClose.
  void Close();

  // Enter clicks the focused push button, or the default button when the focus is on no push
  // button; Esc clicks the cancel button (when set; ids of TButtons). The default-button frame
  // follows the focused push button, and goes back to the default button when the focus leaves.
  void SetDefaultButton(int id);
  void SetCancelButton(int id);
  int DefaultButton() const { return defaultId_; }
  int CancelButton() const { return cancelId_; }

  TActionList& Actions() { return actions_; }
  void SetMenu(TMainMenu* menu);
  TMainMenu* Menu() const { return menu_; }

  // Key preview and dialog navigation for a message about to be dispatched; true when it was
  // used up (see TApplication::PreTranslate).
  bool PreTranslate(MSG& msg);
  // The form's key preview (when on): runs FormKeyDown; true when it swallowed the key.
  bool PreviewKey(WORD key);

  // Re-applies the anchors for the current client size.
  void Realign();

  // A command id for a menu item or tool button, unique in the form (0xA000 and up).
  int AllocateCommandId() { return nextCommandId_++; }
  HWND ToolTip() const { return tooltip_; }
  bool ShowHints() const { return showHints_; }

 protected:
  // Message dispatch; derived forms call TForm::WndProc for what they do not take.
  virtual LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp);

  // Key preview: set key to 0 to swallow it. shift: ShiftState bits.
  virtual void FormKeyDown(WORD& key, unsigned shift) {}
  // WM_HELP; true when handled (the message result is then 1).
  virtual bool FormHelp(const HELPINFO* info) { return false; }
  virtual void FormActivate() {}
  virtual void FormDeactivate() {}
  // False keeps the form open.
  virtual bool FormCloseQuery() { return true; }
  // The close went ahead: a modal form ends with mrCancel, the main form ends the program,
  // any other form is hidden.
  virtual void FormClose();
  virtual void FormResize() {}
  virtual void FormShow() {}
  // WM_COMMAND of an id that is neither a control, an action nor a menu item.
  virtual void FormCommand(int id, int code, HWND from) {}
  // After ChangeDpi: what the form sized or drew itself (pictures, fonts of its own, sizes set
  // from code) follows the new Dpi().
  virtual void FormDpiChanged(int oldDpi) {}

  LRESULT DefaultProc(UINT msg, WPARAM wp, LPARAM lp);

 private:
  friend class TControl;
  friend class TMainMenu;
  static LRESULT CALLBACK StaticProc(HWND, UINT, WPARAM, LPARAM);
  void LayoutBars();
  void GrowToMinSize();
  bool Command(int id, int code, HWND from);
  void RouteMenuHint(WPARAM wp, LPARAM lp);
  bool LabelAccelerator(char c);
  bool ClickButton(int id);
  // The push button of this form that owns the window, or null.
  TButton* PushButtonOf(HWND w) const;
  // Gives the default-button frame to the push button that has the focus, else to the default.
  void FollowFocus(HWND focus);

  TForm* owner_;
  HWND hwnd_ = nullptr;
  const TFont* designFont_ = nullptr;
  std::unique_ptr<TFont> font_;
  std::vector<std::unique_ptr<TControl>> controls_;
  TActionList actions_{*this};
  TMainMenu* menu_ = nullptr;
  HWND tooltip_ = nullptr;
  int designClientW_ = 0, designClientH_ = 0;
  int minW_ = 0, minH_ = 0;
  int defaultId_ = 0, cancelId_ = 0;
  int modalResult_ = mrNone;
  bool modal_ = false;
  bool centered_ = false;
  bool shownOnce_ = false;
  bool iconic_ = false;
  int dpi_ = 96;
  int nextCommandId_ = 0xA000;
  bool showHints_ = true;
  HWND lastFocus_ = nullptr;
  friend class TApplication;
};

}  // namespace vx
