// The system's common dialogs (font, colour, save file, printer) behind one replaceable table,
// and per-control text and background colours for forms that paint their own samples.
//
// Every common dialog of the program is opened through the functions below. The table
// CommonDialogs() holds the system functions they call; a test swaps in its own with a
// TCommonDialogsOverride, so that no test ever waits on a real dialog:
//   vx::TCommonDialogsOverride fake;
//   fake.Table().ColourDialog = [](CHOOSECOLORA* cc) { cc->rgbResult = 0xFF; return TRUE; };
#pragma once
#include <windows.h>
#include <commdlg.h>

#include <map>
#include <string>

#include "Handles.h"

namespace vx {

// (The members are not named after the functions: <commdlg.h> makes those names macros.)
struct TCommonDialogTable {
  BOOL(WINAPI* FontDialog)(CHOOSEFONTA*) = ::ChooseFontA;
  BOOL(WINAPI* ColourDialog)(CHOOSECOLORA*) = ::ChooseColorA;
  BOOL(WINAPI* SaveDialog)(OPENFILENAMEA*) = ::GetSaveFileNameA;
  BOOL(WINAPI* PrintDialog)(PRINTDLGA*) = ::PrintDlgA;
};

// The table in use.
TCommonDialogTable& CommonDialogs();

// Replaces the table while it lives (starting from the system's functions); puts the previous
// one back when it dies.
class TCommonDialogsOverride {
 public:
  TCommonDialogsOverride();
  ~TCommonDialogsOverride();
  TCommonDialogsOverride(const TCommonDialogsOverride&) = delete;
  TCommonDialogsOverride& operator=(const TCommonDialogsOverride&) = delete;
  TCommonDialogTable& Table() { return CommonDialogs(); }

 private:
  TCommonDialogTable saved_;
};

// Font dialog preset to font (screen fonts; flags are added, e.g. CF_EFFECTS). True on OK,
// with font holding the choice.
bool SelectFont(HWND owner, LOGFONTA& font, DWORD flags = 0);

// Colour dialog preset to colour, fully opened and solid colours only unless flags say
// otherwise. The custom colours are kept for the run of the program. True on OK.
bool SelectColour(HWND owner, COLORREF& colour, DWORD flags = CC_FULLOPEN | CC_SOLIDCOLOR);

// Save dialog. filter is "Name|*.ext|Name|*.*" (bars between the parts); path gives the
// initial name and receives the choice; folder, when given, is where the dialog opens. The
// process's current folder is never changed by it. True on OK.
bool SelectSaveFile(HWND owner, std::string& path, const char* filter, const char* defaultExt,
                    DWORD flags = 0, int filterIndex = 1, const char* title = nullptr,
                    const char* folder = nullptr);

// Print dialog; on OK the device context of the chosen printer (the caller deletes it), else
// null. The PRINTDLGA flags given are added to PD_RETURNDC. toFile, when given, tells whether
// the output goes to a file: "Print to file" was ticked or the printer's port is FILE:.
HDC SelectPrinter(HWND owner, DWORD flags = 0, bool* toFile = nullptr);

// Text and background colours of single controls (edits, read-only edits, labels), for a form
// whose WndProc passes WM_CTLCOLOREDIT and WM_CTLCOLORSTATIC to Handle first.
class TControlColours {
 public:
  void Set(HWND control, COLORREF text, COLORREF back);
  void SetText(HWND control, COLORREF text);
  void SetBack(HWND control, COLORREF back);
  bool Has(HWND control) const { return entries_.count(control) != 0; }
  COLORREF Text(HWND control) const;
  COLORREF Back(HWND control) const;
  // True (result: the brush) for a control that has colours here.
  bool Handle(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result);

 private:
  struct Entry {
    COLORREF text = 0, back = 0;
    UniqueBrush brush;
  };
  Entry& Get(HWND control);
  std::map<HWND, Entry> entries_;
};

}  // namespace vx
