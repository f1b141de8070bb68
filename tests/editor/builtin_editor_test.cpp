// The built-in editor plug-in in this process (UTF-8 as its code page, as the program): files in
// every encoding open with the marked text selected by UTF-16 units, and save back in their own
// encoding; a text the legacy code page cannot hold is not saved.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <cwchar>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace {

using TFindString = void (*)(const char*, const char*, int, unsigned, int, int);

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// UTF-16 of UTF-8 text, as bytes of either order.
std::string Utf16(const std::string& utf8, bool le) {
  std::wstring w(utf8.size(), L'\0');
  w.resize(static_cast<size_t>(MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &w[0],
                                                   static_cast<int>(w.size()))));
  std::string out;
  for (wchar_t c : w) {
    const char lo = static_cast<char>(c & 0xFF), hi = static_cast<char>(c >> 8);
    out += le ? lo : hi;
    out += le ? hi : lo;
  }
  return out;
}

HWND EditorEdit(const std::string& path) {
  HWND frame = FindWindowA("VxBuiltinEditor", (path + " - Built-in editor").c_str());
  return frame ? GetDlgItem(frame, 100) : nullptr;
}

std::wstring Selected(HWND edit) {
  DWORD start = 0, end = 0;
  SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  std::wstring text(static_cast<size_t>(GetWindowTextLengthW(edit)) + 1, L'\0');
  text.resize(static_cast<size_t>(GetWindowTextW(edit, &text[0], static_cast<int>(text.size()))));
  return text.substr(start, end - start);
}

// Ctrl+S in the edit control, with Ctrl down in this thread's key state.
void CtrlS(HWND edit) {
  BYTE keys[256];
  GetKeyboardState(keys);
  keys[VK_CONTROL] = 0x80;
  SetKeyboardState(keys);
  SendMessageW(edit, WM_KEYDOWN, 'S', 0);
  keys[VK_CONTROL] = 0;
  SetKeyboardState(keys);
}

void TypeAtStart(HWND edit, const wchar_t* text) {
  SendMessageW(edit, EM_SETSEL, 0, 0);
  SendMessageW(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text));
  SendMessageW(edit, EM_SETMODIFY, TRUE, 0);
}

}  // namespace

TEST(BuiltinEditor, EveryEncodingOpensSelectedByUnitsAndSavesInItsOwn) {
  ASSERT_EQ(static_cast<UINT>(CP_UTF8), GetACP());
  HMODULE m = LoadLibraryA(VX_BIN_DIR "/BltinEd.dll");
  ASSERT_NE(nullptr, m);
  auto find = reinterpret_cast<TFindString>(GetProcAddress(m, "_Ed_FindString"));
  ASSERT_NE(nullptr, find);
  char tmp[MAX_PATH * 3];
  GetTempPathA(sizeof tmp, tmp);
  const std::string dir = std::string(tmp) + "vxbltin\xd0\xb4" + std::to_string(GetCurrentProcessId());
  CreateDirectoryA(dir.c_str(), nullptr);
  const std::string line2 = "\xd0\x9f\xd1\x80\xd0\xb8 \xf0\x9f\x98\x80 \xd0\xba\xd0\xbb\xd1\x8e\xd1\x87 end";  // При 😀 ключ end
  struct {
    const char* name;
    std::string bytes, saved;  // saved: after "X" is typed at the start and the file saved
    int column;                // of "ключ" in UTF-16 units (the emoji takes two)
    const wchar_t* selected;
  } cases[] = {
      {"utf8.txt", "one\n" + line2 + "\n", "Xone\n" + line2 + "\n", 7, L"\x043a\x043b\x044e\x0447"},
      {"utf8bom.txt", "\xEF\xBB\xBFone\r\n" + line2, "\xEF\xBB\xBFXone\r\n" + line2, 7, L"\x043a\x043b\x044e\x0447"},
      {"le.txt", "\xFF\xFE" + Utf16("one\r\n" + line2 + "\r\n", true), "\xFF\xFE" + Utf16("Xone\r\n" + line2 + "\r\n", true), 7,
       L"\x043a\x043b\x044e\x0447"},
      {"be.txt", "\xFE\xFF" + Utf16("one\n" + line2, false), "\xFE\xFF" + Utf16("Xone\n" + line2, false), 7,
       L"\x043a\x043b\x044e\x0447"},
      {"legacy.txt", "one\r\ncaf\xe9 na\xefve \x80 5\r\n", "Xone\r\ncaf\xe9 na\xefve \x80 5\r\n", 5, L"na\x00efve"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir + "\\" + c.name;
    WriteAll(path, c.bytes);
    find(path.c_str(), "", 2, 0, c.column, static_cast<int>(wcslen(c.selected)));
    HWND edit = EditorEdit(path);
    ASSERT_NE(nullptr, edit);
    EXPECT_EQ(c.selected, Selected(edit));
    EXPECT_EQ(1, SendMessageW(edit, EM_LINEFROMCHAR, static_cast<WPARAM>(-1), 0));
    TypeAtStart(edit, L"X");
    CtrlS(edit);
    EXPECT_EQ(c.saved, ReadAll(path));
    DestroyWindow(GetParent(edit));
    DeleteFileA(path.c_str());
  }

  // A letter the legacy code page cannot hold: the file is kept as it was, and a box says why.
  const std::string path = dir + "\\legacy.txt";
  WriteAll(path, "caf\xe9\r\n");
  find(path.c_str(), "", 1, 0, 0, 0);
  HWND edit = EditorEdit(path);
  ASSERT_NE(nullptr, edit);
  TypeAtStart(edit, L"\x03b1");  // alpha: no "best fit" a either
  std::atomic<bool> answered{false};
  std::string said;
  std::thread watcher([&] {
    for (int i = 0; i < 500 && !answered; ++i, Sleep(20))
      if (HWND box = FindWindowA("#32770", "Built-in editor")) {
        wchar_t text[512] = L"";
        GetDlgItemTextW(box, 0xFFFF, text, 512);
        said.assign(text, text + wcslen(text));
        PostMessageA(box, WM_COMMAND, IDOK, 0);
        answered = true;
      }
  });
  CtrlS(edit);
  answered = true;
  watcher.join();
  EXPECT_NE(std::string::npos, said.find("was not saved")) << said;
  EXPECT_EQ("caf\xe9\r\n", ReadAll(path));
  SendMessageW(edit, EM_SETMODIFY, FALSE, 0);
  DestroyWindow(GetParent(edit));
  DeleteFileA(path.c_str());
  RemoveDirectoryA(dir.c_str());
}
