/*
 * Opens the font, colour, save and print dialogs through function pointers in one shared table,
 * and keeps text and background colours for single control windows. The font, colour and save
 * functions work on a local structure and write to the caller's variable only after the dialog
 * reports OK. In TControlColours the setters fill a map by window handle, and Handle answers the
 * colour messages from it with a brush that the map entry owns.
 */
#include "CommonDialogs.h"

#include <vector>

namespace vx {

TCommonDialogTable& CommonDialogs() {
  static TCommonDialogTable table;
  return table;
}

// The table in use is copied before the reset, so nested overrides restore correctly as long as
// they end in reverse order.
TCommonDialogsOverride::TCommonDialogsOverride() : saved_(CommonDialogs()) {
  CommonDialogs() = TCommonDialogTable();
}

TCommonDialogsOverride::~TCommonDialogsOverride() { CommonDialogs() = saved_; }

bool SelectFont(HWND owner, LOGFONTA& font, DWORD flags) {
  // The dialog writes into this copy, so a cancelled choice leaves font as it was.
  LOGFONTA work = font;
  CHOOSEFONTA cf{};
  cf.lStructSize = sizeof cf;
  cf.hwndOwner = owner;
  cf.lpLogFont = &work;
  cf.Flags = CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT | flags;
  if (!CommonDialogs().FontDialog(&cf)) return false;
  font = work;
  return true;
}

bool SelectColour(HWND owner, COLORREF& colour, DWORD flags) {
  static COLORREF custom[16] = {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF,
                                0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF};
  CHOOSECOLORA cc{};
  cc.lStructSize = sizeof cc;
  cc.hwndOwner = owner;
  cc.rgbResult = colour;
  cc.lpCustColors = custom;
  cc.Flags = CC_RGBINIT | flags;
  if (!CommonDialogs().ColourDialog(&cc)) return false;
  colour = cc.rgbResult & 0x00FFFFFF;
  return true;
}

bool SelectSaveFile(HWND owner, std::string& path, const char* filter, const char* defaultExt, DWORD flags,
                    int filterIndex, const char* title, const char* folder) {
  // The dialog wants its filter parts separated by zero bytes and ended by two.
  std::string parts(filter ? filter : "");
  for (char& c : parts)
    if (c == '|') c = '\0';
  // "Text|*.txt" ends up as Text, zero, *.txt and two zeros. An empty filter gives only zeros, an
  // empty list.
  parts.append(2, '\0');
  // Room for a path of MAX_PATH characters in UTF-8, the process code page.
  const DWORD room = MAX_PATH * 3;
  std::vector<char> name(room + 1, '\0');
  // Copies at most room - 1 characters and the terminator; a longer initial path is cut.
  lstrcpynA(name.data(), path.c_str(), room);
  OPENFILENAMEA ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner;
  ofn.lpstrFilter = parts.c_str();
  ofn.nFilterIndex = static_cast<DWORD>(filterIndex);
  ofn.lpstrFile = name.data();
  ofn.nMaxFile = room;
  ofn.lpstrDefExt = defaultExt;
  ofn.lpstrTitle = title;
  ofn.lpstrInitialDir = folder && *folder ? folder : nullptr;
  // Browsing must not move the current folder: start locations such as "." are taken from it.
  ofn.Flags = flags | OFN_EXPLORER | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
  if (!CommonDialogs().SaveDialog(&ofn)) return false;
  path = name.data();
  return true;
}

// The output port of the printer chosen in a print dialog.
static std::string PortOf(HGLOBAL devNames) {
  std::string port;
  if (!devNames) return port;
  if (const auto* dn = static_cast<const DEVNAMES*>(GlobalLock(devNames))) {
    // The offset counts characters from the start of the structure, which are bytes in the ANSI
    // form. The name is copied before the memory is unlocked.
    port = reinterpret_cast<const char*>(dn) + dn->wOutputOffset;
    GlobalUnlock(devNames);
  }
  return port;
}

HDC SelectPrinter(HWND owner, DWORD flags, bool* toFile) {
  PRINTDLGA pd{};
  pd.lStructSize = sizeof pd;
  pd.hwndOwner = owner;
  pd.Flags = PD_RETURNDC | flags;
  pd.nCopies = 1;
  BOOL ok = CommonDialogs().PrintDialog(&pd);
  // Must come before the GlobalFree calls below, since PortOf reads hDevNames. After a cancel
  // *toFile is false.
  if (toFile) *toFile = ok && ((pd.Flags & PD_PRINTTOFILE) || lstrcmpiA(PortOf(pd.hDevNames).c_str(), "FILE:") == 0);
  // Both handles went in as null, so the dialog allocated them and leaves freeing them to its
  // caller.
  if (pd.hDevMode) GlobalFree(pd.hDevMode);
  if (pd.hDevNames) GlobalFree(pd.hDevNames);
  if (!ok) {
    if (pd.hDC) DeleteDC(pd.hDC);
    return nullptr;
  }
  return pd.hDC;
}

// ---------------------------------------------------------------------------------------------

TControlColours::Entry& TControlColours::Get(HWND control) {
  auto it = entries_.find(control);
  if (it != entries_.end()) return it->second;
  // A new entry starts with the system's window colours, so setting just one colour leaves the
  // other usable. It has no brush yet.
  Entry& e = entries_[control];
  e.text = GetSysColor(COLOR_WINDOWTEXT);
  e.back = GetSysColor(COLOR_WINDOW);
  return e;
}

void TControlColours::Set(HWND control, COLORREF text, COLORREF back) {
  SetText(control, text);
  SetBack(control, back);
}

void TControlColours::SetText(HWND control, COLORREF text) {
  Get(control).text = text;
  if (control) InvalidateRect(control, nullptr, TRUE);
}

void TControlColours::SetBack(HWND control, COLORREF back) {
  Entry& e = Get(control);
  // The second test covers a new entry: its colour may already equal back while the brush is still
  // missing.
  if (e.back != back || !e.brush) {
    e.back = back;
    e.brush.reset(CreateSolidBrush(back));
  }
  if (control) InvalidateRect(control, nullptr, TRUE);
}

COLORREF TControlColours::Text(HWND control) const {
  auto it = entries_.find(control);
  return it == entries_.end() ? CLR_INVALID : it->second.text;
}

COLORREF TControlColours::Back(HWND control) const {
  auto it = entries_.find(control);
  return it == entries_.end() ? CLR_INVALID : it->second.back;
}

bool TControlColours::Handle(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
  if (msg != WM_CTLCOLOREDIT && msg != WM_CTLCOLORSTATIC) return false;
  auto it = entries_.find(reinterpret_cast<HWND>(lp));
  if (it == entries_.end()) return false;
  Entry& e = it->second;
  // An entry made by SetText alone has no brush until its control first asks for one.
  if (!e.brush) e.brush.reset(CreateSolidBrush(e.back));
  HDC dc = reinterpret_cast<HDC>(wp);
  SetTextColor(dc, e.text);
  SetBkColor(dc, e.back);
  // The system does not delete this brush; it stays with the entry and must live while the control
  // can paint.
  result = reinterpret_cast<LRESULT>(e.brush.get());
  return true;
}

}  // namespace vx
