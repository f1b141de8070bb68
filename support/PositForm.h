// Base form of the dialogs that come back at their last top-left corner.
//
// The position is kept in "WindowPos" (REG_DWORD: Top in the high 16 bits, Left in the low 16,
// each signed; -1 = none stored) of "Vextrace\<subkey>". The form has a one-panel status bar
// that shows the long part of hints.
#pragma once
#include <windows.h>
#include <string>
#include "Forms.h"

constexpr const char* kWindowPosValue = "WindowPos";

// The stored value of a position, and its decoding with the on-screen rules for a form of
// formW x formH on a screen of screenW x screenH. Decode returns false for -1 (no position).
long EncodeWindowPos(int left, int top);
bool DecodeWindowPos(long value, int formW, int formH, int screenW, int screenH, int& left, int& top);

class TPositionForm : public vx::TForm {
 public:
  // Makes the form's window from spec (its border as given there), grows it by
  // the status bar and moves it to the stored position. subkey may be null (the product key).
  TPositionForm(vx::TForm* owner, const char* subkey, const vx::FormSpec& spec);
  ~TPositionForm() override;  // saves the position

  vx::TStatusBar* StatusBar = nullptr;  // one simple panel

  void SetStatusText(const char* text);  // simple text, repainted at once
  const std::string& KeyPath() const { return keyPath_; }

  void FormActivate() override;    // the application's hints go to the status bar
  void FormDeactivate() override;  // nothing

 private:
  std::string keyPath_;
};
