// Histories in a process whose code page is UTF-8, as the program's is: lists an earlier build
// stored in the legacy code page read back unchanged, and histories in any script.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "ComboHistory.h"
#include "MsgBoxRecorder.h"
#include "RegAcces.h"

namespace {

const wchar_t* const kProductPath = L"Software\\Marrowfen\\Vextrace";
using Items = std::vector<std::string>;

// The registry holds texts in UTF-16: a list stored through RegSetValueExA by a program running
// in code page 1252 is the UTF-16 of its 1252 bytes.
std::wstring FromLegacy(const std::string& bytes) {
  std::wstring w(bytes.size(), L'\0');
  w.resize(static_cast<size_t>(MultiByteToWideChar(1252, 0, bytes.data(), static_cast<int>(bytes.size()), &w[0],
                                                   static_cast<int>(w.size()))));
  return w;
}

std::string Utf8(const std::wstring& w) {
  std::string s(w.size() * 3, '\0');
  s.resize(static_cast<size_t>(WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), &s[0],
                                                   static_cast<int>(s.size()), nullptr, nullptr)));
  return s;
}

void SetWide(const wchar_t* name, const std::wstring& list) {
  HKEY key;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, kProductPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                           &key, nullptr));
  RegSetValueExW(key, name, 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(list.data()),
                 static_cast<DWORD>(list.size() * sizeof(wchar_t)));
  RegCloseKey(key);
}

std::wstring GetWide(const wchar_t* name) {
  HKEY key;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kProductPath, 0, KEY_READ, &key) != ERROR_SUCCESS) return L"<none>";
  DWORD type = 0, size = 0;
  std::wstring list = L"<none>";
  if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
    list.assign(size / sizeof(wchar_t), L'\0');
    RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&list[0]), &size);
  }
  RegCloseKey(key);
  return list;
}

std::wstring Joined(const std::vector<std::wstring>& items) {
  std::wstring s;
  for (const std::wstring& i : items) s += i + L'\0';
  return s + L'\0';
}

Items ItemsOf(HWND combo) {
  Items out;
  int n = static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    wchar_t text[1024] = L"";
    SendMessageW(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
    out.push_back(Utf8(text));
  }
  return out;
}

}  // namespace

TEST(HistoryUtf8, ListsOfAnEarlierBuildReadBackAndStoreUnchanged) {
  ASSERT_EQ(static_cast<UINT>(CP_UTF8), GetACP());
  MsgBoxRecorder rec;
  RegResetStateForTests();
  RegDeleteTreeW(HKEY_CURRENT_USER, kProductPath);
  HWND combo = CreateWindowExA(0, "COMBOBOX", "", WS_POPUP | CBS_DROPDOWN | CBS_AUTOHSCROLL, 0, 0, 200, 200,
                               nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(nullptr, combo);
  std::vector<char> buffer(kHistoryBufferSize, '#');
  // Entries in 1252, one history filling all 900 bytes an earlier build allowed: its UTF-8
  // form takes far more than 900 bytes.
  const std::string accents(85, '\xe9');
  struct {
    const char* what;
    std::vector<std::string> legacy;
  } cases[] = {
      {"accented texts", {"caf\xe9", "na\xefve", "Gr\xf6\xdf" "e", "\x80 5", "\x93quoted\x94"}},
      {"a full history", {accents + "0", accents + "1", accents + "2", accents + "3", accents + "4", accents + "5",
                          accents + "6", accents + "7", accents + "8", std::string(115, '\xfc')}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::wstring> wide;
    Items expected;
    for (const std::string& e : c.legacy) {
      wide.push_back(FromLegacy(e));
      expected.push_back(Utf8(wide.back()));
    }
    SetWide(L"SearchString", Joined(wide));
    SendMessageA(combo, CB_RESETCONTENT, 0, 0);
    LoadHistory(combo, "SearchString", buffer.data(), false);
    EXPECT_EQ(expected, ItemsOf(combo));
    char text[2048] = "";
    GetWindowTextA(combo, text, sizeof text);
    EXPECT_EQ(expected[0], text);
    SetWide(L"SearchString", L"");
    SaveHistory(combo, "SearchString", buffer.data(), false);
    EXPECT_TRUE(GetWide(L"SearchString") == Joined(wide));
    EXPECT_TRUE(rec.boxes.empty()) << (rec.boxes.empty() ? "" : rec.boxes[0].text);
  }
  // Duplicates in any script are found without regard to case when asked to.
  SendMessageA(combo, CB_RESETCONTENT, 0, 0);
  const std::string upper = "\xd0\x9f\xd0\xa0\xd0\x98\xd0\x92\xc3\x89\xce\xa3", lower = "\xd0\xbf\xd1\x80\xd0\xb8\xd0\xb2\xc3\xa9\xcf\x83";
  for (const std::string* text : {&upper, &lower}) {
    SetWindowTextA(combo, text->c_str());
    AddToHistory(combo, true);
  }
  EXPECT_EQ(Items{lower}, ItemsOf(combo));
  SetWindowTextA(combo, upper.c_str());
  AddToHistory(combo, false);
  EXPECT_EQ((Items{upper, lower}), ItemsOf(combo));

  // Texts in any script are kept as typed; a history longer than 900 characters is still refused.
  const std::vector<std::wstring> any = {L"\x041f\x0440\x0438\x0432\x0435\x0442", L"\x03ba\x03b1\x03bb\x03b7",
                                         L"\x4f60\x597d", L"\xd83d\xde00 emoji"};
  SetWide(L"FileSpec", Joined(any));
  SendMessageA(combo, CB_RESETCONTENT, 0, 0);
  LoadHistory(combo, "FileSpec", buffer.data(), false);
  SaveHistory(combo, "FileSpec", buffer.data(), false);
  EXPECT_TRUE(GetWide(L"FileSpec") == Joined(any));
  SetWide(L"FileSpec", Joined({std::wstring(950, L'\x00e9')}));
  LoadHistory(combo, "FileSpec", buffer.data(), false);
  EXPECT_EQ(1u, rec.boxes.size());
  DestroyWindow(combo);
  RegResetStateForTests();
  RegDeleteTreeW(HKEY_CURRENT_USER, kProductPath);
}
