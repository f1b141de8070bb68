#include "Clipboard.h"

#include <cstring>

#include "ProcText.h"

bool PutClipboardText(HWND owner, const std::string& text) {
  // Another program may hold the clipboard open for a moment (Wine's own clipboard manager does
  // while it hands the last contents to X): a few short waits before giving up.
  bool open = false;
  for (int i = 0; i < 20 && !(open = OpenClipboard(owner) != FALSE); ++i) Sleep(10);
  if (!open) return false;
  EmptyClipboard();
  bool ok = false;
  const std::wstring wide = ProcToWide(text);
  HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, (wide.size() + 1) * sizeof(wchar_t));
  if (mem) {
    std::memcpy(GlobalLock(mem), wide.c_str(), (wide.size() + 1) * sizeof(wchar_t));
    GlobalUnlock(mem);
    ok = SetClipboardData(CF_UNICODETEXT, mem) != nullptr;
    if (!ok) GlobalFree(mem);
  }
  CloseClipboard();
  return ok;
}
