// The clipboard with texts in any script.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "Clipboard.h"

// The text goes on as Unicode; programs that ask for CF_TEXT get it in the user's code page.
TEST(Clipboard, TextsInAnyScriptGoOnAsUnicode) {
  ASSERT_EQ(static_cast<UINT>(CP_UTF8), GetACP());
  const std::string text = "caf\xc3\xa9 \xd0\x9f\xd1\x80\xd0\xb8 \xce\xb1 \xe4\xbd\xa0 \xf0\x9f\x98\x80";
  ASSERT_TRUE(PutClipboardText(nullptr, text));
  ASSERT_TRUE(OpenClipboard(nullptr));
  HANDLE h = GetClipboardData(CF_UNICODETEXT);
  ASSERT_NE(nullptr, h);
  std::wstring got(static_cast<const wchar_t*>(GlobalLock(h)));
  GlobalUnlock(h);
  EXPECT_EQ(L"caf\x00e9 \x041f\x0440\x0438 \x03b1 \x4f60 \xd83d\xde00", got);
  HANDLE a = GetClipboardData(CF_TEXT);  // made by the system in the legacy code page
  ASSERT_NE(nullptr, a);
  std::string legacy(static_cast<const char*>(GlobalLock(a)));
  GlobalUnlock(a);
  EXPECT_EQ(0u, legacy.find("caf\xe9 ")) << legacy;
  CloseClipboard();
}
