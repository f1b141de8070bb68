#include "ComboHistory.h"

#include <cstring>
#include <string>
#include <vector>

#include "ProcText.h"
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

// Characters a stored list takes as Windows counts them (UTF-16 units), terminators included:
// the registry holds texts in UTF-16, so this is what an earlier build counted in bytes of the
// legacy code page, and what the limit of kHistoryBufferSize means.
size_t ListUnits(const std::vector<char>& list) {
  size_t units = 1, at = 0;
  while (at < list.size() && list[at]) {
    const size_t n = strnlen(&list[at], list.size() - at);
    units += static_cast<size_t>(ProcWideUnits(&list[at], n)) + 1;
    at += n + 1;
  }
  return units;
}

// Reads a stored list into list (zero-filled, so that it always ends inside). UTF-8 takes up to
// three bytes a character: the list is read into room for that, and held to kHistoryBufferSize
// characters; a longer one is read as before into buffer, whose store reports it.
void ReadList(const char* valueName, char* buffer, std::vector<char>& list) {
  list.assign(kHistoryReadSize, '\0');
  _GetRegValueText(valueName, list.data(), kHistoryReadSize - 1, nullptr, nullptr, kRegMultiSz);
  if (ListUnits(list) <= static_cast<size_t>(kHistoryBufferSize)) return;
  memset(buffer, 0, kHistoryBufferSize);
  _GetRegValueText(valueName, buffer, kHistoryBufferSize, nullptr, nullptr, kRegMultiSz);
  list.assign(buffer, buffer + kHistoryBufferSize);
  list.push_back('\0');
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
  std::vector<char> list(1, '\0');
  if (opened == 0 || opened == kRegNotFound) ReadList(valueName, buffer, list);
  if (!keyIsOpen && (opened == 0 || opened == kRegNotFound)) _CloseCurrentKey(0);

  if (list[0] == '\0') {
    SendMessageA(combo, CB_RESETCONTENT, 0, 0);
    SetWindowTextA(combo, "");
    return;
  }
  const char* end = list.data() + list.size();
  for (const char* p = list.data(); p < end && *p;) {
    size_t n = strnlen(p, static_cast<size_t>(end - p));
    std::string entry(p, n);
    SendMessageA(combo, CB_INSERTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(entry.c_str()));
    p += n + 1;
  }
  SetWindowTextA(combo, list.data());
}

void SaveHistory(HWND combo, const char* valueName, char*, bool keyIsOpen) {
  // Newest first; an entry that no longer fits ends the list, so the oldest ones are left out.
  // The limit counts characters (see ListUnits); the list is put together in room for UTF-8.
  std::string list;
  size_t units = 0;
  int count = ItemCount(combo);
  for (int i = 0; i < count; ++i) {
    std::string item = ItemText(combo, i);
    if (item.empty()) continue;  // an empty text would end the stored list early
    const size_t n = static_cast<size_t>(ProcWideUnits(item.data(), item.size()));
    if (units + n + 1 + 1 > static_cast<size_t>(kHistoryBufferSize)) break;
    list.append(item.c_str(), item.size() + 1);
    units += n + 1;
  }
  list += '\0';
  if (list.size() == 1) list += '\0';  // an empty history is two zero bytes

  long opened = 0;
  if (!keyIsOpen) {
    SetCurrentHKEY(kHkeyCurrentUser);
    opened = _SetCurrentSubKey(kRegProductKey, 0, 0, 0, kRegKeyAllAccess);
  }
  if (opened != 0) return;  // reported by the registry layer
  SetRegMultiText(valueName, list.data());
  if (!keyIsOpen) _CloseCurrentKey(0);
}

void AddToHistory(HWND combo, bool ignoreCase) {
  std::string text = WindowText(combo);
  if (text.empty()) return;
  for (int i = 0; i < ItemCount(combo);) {
    std::string item = ItemText(combo, i);
    // Compared in UTF-16: the A comparisons read bytes in the locale's code page, not UTF-8.
    const std::wstring a = ProcToWide(item), b = ProcToWide(text);
    int same = ignoreCase ? lstrcmpiW(a.c_str(), b.c_str()) : lstrcmpW(a.c_str(), b.c_str());
    if (same == 0)
      SendMessageA(combo, CB_DELETESTRING, i, 0);
    else
      ++i;
  }
  SendMessageA(combo, CB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
  while (ItemCount(combo) > kHistoryMaxEntries) SendMessageA(combo, CB_DELETESTRING, kHistoryMaxEntries, 0);
  SetWindowTextA(combo, text.c_str());
}
