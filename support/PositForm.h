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

// ---- Where a window goes when nothing stored says so, and back on screen ----
// The work area (screen less task bars) of the monitor nearest to r.
RECT WorkAreaNear(const RECT& r);
// The top-left corner that puts a window of size w x h inside work, as close to (x, y) as it can.
POINT KeepInside(int x, int y, int w, int h, const RECT& work);
// Centred over the rectangle `over`, kept inside work.
POINT CentredOver(const RECT& over, int w, int h, const RECT& work);
// Beside or below `keepFree` (below, right, left, above: the first that fits inside work without
// covering it, aligned with its left or top edge); centred over it when none fits.
POINT BesideOrBelow(const RECT& keepFree, int w, int h, const RECT& work);
// r itself when some monitor shows part of it; otherwise r moved inside the nearest work area.
RECT OnSomeMonitor(const RECT& r);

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
  bool HasStoredPosition() const { return storedPosition_; }

 protected:
  LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;
  // The first show with no stored position: centred over the owner (the screen when none).
  virtual void PlaceFirstTime();

 private:
  std::string keyPath_;
  bool storedPosition_ = false;
  bool placed_ = false;
};
