#include "ComboHistory.h"

#include <cstring>
#include <string>

#include "RegAcces.h"

namespace {

std::string WindowText(HWND wnd) {
  int n = GetWindowTextLengthA(wnd);
  std::string s(n > 0 ? n + 1 : 1, '\0');
  int got = GetWindowTextA(wnd, &s[0], static_cast<int>(s.size()));
  s.resize(got > 0 ? got : 0);
  return s;
}

std::string ItemText(HWND combo, int index) {
  LRESULT n = SendMessageA(combo, CB_GETLBTEXTLEN, index, 0);
  if (n == CB_ERR || n <= 0) return std::string();
  std::string s(static_cast<size_t>(n) + 1, '\0');
  LRESULT got = SendMessageA(combo, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(&s[0]));
  s.resize(got > 0 ? static_cast<size_t>(got) : 0);
  return s;
}

int ItemCount(HWND combo) {
  LRESULT n = SendMessageA(combo, CB_GETCOUNT, 0, 0);
  return n == CB_ERR ? 0 : static_cast<int>(n);
}

}  // namespace

void LoadHistory(HWND combo, const char* valueName, char* buffer, bool keyIsOpen) {
  // All zero, so that whatever the read leaves, the list below ends inside the buffer.
  memset(buffer, 0, kHistoryBufferSize);
  long opened = 0;
  if (!keyIsOpen) {
    SetCurrentHKEY(kHkeyCurrentUser);
    opened = _SetCurrentSubKey(kRegProductKey, -1, 0, 0);
  }
  // A missing key (2) reads as a missing value; any other failure has been reported already.
  if (opened == 0 || opened == kRegNotFound)
    _GetRegValueText(valueName, buffer, kHistoryBufferSize, nullptr, nullptr, kRegMultiSz);
  if (!keyIsOpen && (opened == 0 || opened == kRegNotFound)) _CloseCurrentKey(0);

  if (buffer[0] == '\0') {
    SendMessageA(combo, CB_RESETCONTENT, 0, 0);
    SetWindowTextA(combo, "");
    return;
  }
  const char* end = buffer + kHistoryBufferSize;
  for (const char* p = buffer; p < end && *p;) {
    size_t n = strnlen(p, static_cast<size_t>(end - p));
    std::string entry(p, n);
    SendMessageA(combo, CB_INSERTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(entry.c_str()));
    p += n + 1;
  }
  SetWindowTextA(combo, buffer);
}

void SaveHistory(HWND combo, const char* valueName, char* buffer, bool keyIsOpen) {
  // Newest first; an entry that no longer fits ends the list, so the oldest ones are left out.
  size_t used = 0;
  int count = ItemCount(combo);
  for (int i = 0; i < count; ++i) {
    std::string item = ItemText(combo, i);
    if (item.empty()) continue;  // an empty text would end the stored list early
    if (used + item.size() + 1 + 1 > static_cast<size_t>(kHistoryBufferSize)) break;
    memcpy(buffer + used, item.c_str(), item.size() + 1);
    used += item.size() + 1;
  }
  buffer[used++] = '\0';
  if (used == 1) buffer[used++] = '\0';  // an empty history is two zero bytes

  long opened = 0;
  if (!keyIsOpen) {
    SetCurrentHKEY(kHkeyCurrentUser);
    opened = _SetCurrentSubKey(kRegProductKey, 0, 0, 0, kRegKeyAllAccess);
  }
  if (opened != 0) return;  // reported by the registry layer
  SetRegMultiText(valueName, buffer);
  if (!keyIsOpen) _CloseCurrentKey(0);
}

void AddToHistory(HWND combo, bool ignoreCase) {
  std::string text = WindowText(combo);
  if (text.empty()) return;
  for (int i = 0; i < ItemCount(combo);) {
    std::string item = ItemText(combo, i);
    int same = ignoreCase ? lstrcmpiA(item.c_str(), text.c_str()) : lstrcmpA(item.c_str(), text.c_str());
    if (same == 0)
      SendMessageA(combo, CB_DELETESTRING, i, 0);
    else
      ++i;
  }
  SendMessageA(combo, CB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
  while (ItemCount(combo) > kHistoryMaxEntries) SendMessageA(combo, CB_DELETESTRING, kHistoryMaxEntries, 0);
  SetWindowTextA(combo, text.c_str());
}
