// The built-in editor plug-in in this process (UTF-8 as its code page, as the program): files in
// every encoding open with the marked text selected by UTF-16 units; a save writes back every
// byte the user did not change; files that cannot be written back exactly, and read-only files,
// open read-only; a file changed on disk is read again, and a save over it asks first.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <cwchar>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using TFindString = void (*)(const char*, const char*, int, unsigned, int, int);
using TBox = int (*)(void*, const char*, const char*, unsigned);
constexpr WPARAM kCmdSave = 1001;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteAll(const std::string& path, const std::string& bytes) {
  SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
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

// Every box the editor shows, answered with g_answer.
std::vector<std::string> g_boxes;
int g_answer = IDOK;
int RecordBox(void*, const char* text, const char*, unsigned) {
  g_boxes.push_back(text);
  return g_answer;
}

class BuiltinEditor : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    module_ = LoadLibraryA(VX_BIN_DIR "/BltinEd.dll");
    ASSERT_NE(nullptr, module_);
    find_ = reinterpret_cast<TFindString>(reinterpret_cast<void*>(GetProcAddress(module_, "_Ed_FindString")));
    idle_ = reinterpret_cast<int (*)(DWORD)>(reinterpret_cast<void*>(GetProcAddress(module_, "VxEdIdle")));
    auto setBox = reinterpret_cast<void (*)(TBox)>(reinterpret_cast<void*>(GetProcAddress(module_, "VxEdSetMessageBox")));
    ASSERT_TRUE(find_ && idle_ && setBox);
    setBox(&RecordBox);
  }
  void SetUp() override {
    ASSERT_EQ(static_cast<UINT>(CP_UTF8), GetACP());
    char tmp[MAX_PATH * 3];
    GetTempPathA(sizeof tmp, tmp);
    dir_ = std::string(tmp) + "vxbltin\xd0\xb4" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(dir_.c_str(), nullptr);
    g_boxes.clear();
    g_answer = IDOK;
  }
  void TearDown() override {
    for (HWND w; (w = FindWindowA("VxBuiltinEditor", nullptr)) != nullptr;) {
      SendMessageW(GetDlgItem(w, 100), EM_SETMODIFY, FALSE, 0);
      SendMessageW(w, WM_CLOSE, 0, 0);
    }
    for (const std::string& f : files_) {
      SetFileAttributesA(f.c_str(), FILE_ATTRIBUTE_NORMAL);
      DeleteFileA(f.c_str());
    }
    RemoveDirectoryA(dir_.c_str());
  }
  std::string File(const std::string& name, const std::string& bytes) {
    std::string path = dir_ + "\\" + name;
    WriteAll(path, bytes);
    files_.push_back(path);
    return path;
  }
  // Opens the file at the line and waits for the editor; the edit control.
  HWND Open(const std::string& path, int line = 1, int column = 0, int length = 0) {
    find_(path.c_str(), "", line, 0, column, length);
    EXPECT_TRUE(idle_(30000));
    HWND frame = FindWindowA("VxBuiltinEditor", (path + " - Built-in editor").c_str());
    return frame ? GetDlgItem(frame, 100) : nullptr;
  }
  static void Save(HWND edit) { SendMessageW(GetParent(edit), WM_COMMAND, kCmdSave, 0); }
  // Closes the window without a question (its windows belong to the editor's thread).
  static void Close(HWND edit) {
    SendMessageW(edit, EM_SETMODIFY, FALSE, 0);
    SendMessageW(GetParent(edit), WM_CLOSE, 0, 0);
  }
  static void TypeAt(HWND edit, int at, const wchar_t* text) {
    SendMessageW(edit, EM_SETSEL, at, at);
    SendMessageW(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text));
  }
  static std::wstring Text(HWND edit) {
    std::wstring text(static_cast<size_t>(GetWindowTextLengthW(edit)) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(edit, &text[0], static_cast<int>(text.size()))));
    return text;
  }
  static std::wstring Selected(HWND edit) {
    DWORD start = 0, end = 0;
    SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return Text(edit).substr(start, end - start);
  }
  static std::string Status(HWND edit, int part) {
    char text[512] = "";
    SendMessageA(GetDlgItem(GetParent(edit), 101), SB_GETTEXTA, static_cast<WPARAM>(part),
                 reinterpret_cast<LPARAM>(text));
    return text;
  }
  static bool ReadOnly(HWND edit) { return (GetWindowLongW(edit, GWL_STYLE) & ES_READONLY) != 0; }
  static FILETIME Written(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA a{};
    GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &a);
    return a.ftLastWriteTime;
  }
  static void Backdate(const std::string& path) {
    HANDLE h = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    FILETIME old{0x10000000, 0x01c00000};
    SetFileTime(h, nullptr, nullptr, &old);
    CloseHandle(h);
  }

  static HMODULE module_;
  static TFindString find_;
  static int (*idle_)(DWORD);
  std::string dir_;
  std::vector<std::string> files_;
};

HMODULE BuiltinEditor::module_ = nullptr;
TFindString BuiltinEditor::find_ = nullptr;
int (*BuiltinEditor::idle_)(DWORD) = nullptr;

TEST_F(BuiltinEditor, EveryEncodingOpensSelectedByUnitsAndSavesInItsOwn) {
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
    const std::string path = File(c.name, c.bytes);
    HWND edit = Open(path, 2, c.column, static_cast<int>(wcslen(c.selected)));
    ASSERT_NE(nullptr, edit);
    EXPECT_EQ(c.selected, Selected(edit));
    EXPECT_EQ(1, SendMessageW(edit, EM_LINEFROMCHAR, static_cast<WPARAM>(-1), 0));
    TypeAt(edit, 0, L"X");
    Save(edit);
    EXPECT_EQ(c.saved, ReadAll(path));
    Close(edit);
  }
  EXPECT_TRUE(g_boxes.empty());

  // A letter the legacy code page cannot hold: the file is kept as it was, and a box says why.
  const std::string path = File("legacy2.txt", "caf\xe9\r\n");
  HWND edit = Open(path);
  ASSERT_NE(nullptr, edit);
  TypeAt(edit, 0, L"\x03b1");  // alpha: no "best fit" a either
  Save(edit);
  ASSERT_EQ(1u, g_boxes.size());
  EXPECT_NE(std::string::npos, g_boxes[0].find("was not saved")) << g_boxes[0];
  EXPECT_EQ("caf\xe9\r\n", ReadAll(path));
}

// Byte for byte: a save without an edit writes nothing; after an edit of the first line every
// other line keeps its bytes and line end; a file that cannot be written back exactly opens
// read-only and says why.
TEST_F(BuiltinEditor, RoundTripKeepsEveryByteTheUserDidNotChange) {
  const std::string big(3 * 1024 * 1024, 'x');
  struct {
    const char* name;
    std::string bytes;
    std::string edited;  // after "X" typed at the start and a save; "" when it opens read-only
  } cases[] = {
      {"nulbyte.txt", std::string("a\0b\nc\n", 6), ""},
      {"mixed.txt", "a\r\nb\nc\r\nd\n", "Xa\r\nb\nc\r\nd\n"},
      {"crcrlf.txt", "a\r\r\nb\r\r\nc", "Xa\r\r\nb\r\r\nc"},
      {"cronly.txt", "a\rb\rc\r", "Xa\rb\rc\r"},
      {"nofinal.txt", "a\nb", "Xa\nb"},
      {"bigline.txt", big + "\nz\r\n", "X" + big + "\nz\r\n"},
      {"utf16mark.txt", "\xFF\xFE" + Utf16("a\r\nb\nc", true), "\xFF\xFE" + Utf16("Xa\r\nb\nc", true)},
      {"utf16nomark.txt", Utf16("a\r\nb\r\n", true), ""},
      {"utf16odd.txt", "\xFF\xFE" + Utf16("a\r\nb", true) + "c", ""},
      {"badutf8.txt", "caf\xc3\xa9" + std::string(70000, 'x') + "\xff\n", ""},  // UTF-8 by its start
      {"empty.txt", "", "X"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    g_boxes.clear();
    const std::string path = File(c.name, c.bytes);
    Backdate(path);
    const FILETIME before = Written(path);
    HWND edit = Open(path);
    ASSERT_NE(nullptr, edit);
    Save(edit);  // no edit: nothing written
    FILETIME after = Written(path);
    EXPECT_EQ(0, CompareFileTime(&before, &after));
    EXPECT_EQ(c.bytes, ReadAll(path));
    TypeAt(edit, 0, L"X");
    Save(edit);
    if (c.edited.empty()) {
      EXPECT_TRUE(ReadOnly(edit));
      EXPECT_EQ(0u, Status(edit, 3).rfind("Read-only: the file holds ", 0)) << Status(edit, 3);
      EXPECT_EQ(c.bytes, ReadAll(path));
      ASSERT_EQ(1u, g_boxes.size());
      EXPECT_NE(std::string::npos, g_boxes[0].find("was not saved")) << g_boxes[0];
    } else {
      EXPECT_FALSE(ReadOnly(edit));
      EXPECT_TRUE(c.edited == ReadAll(path));  // (not printed: one case is 3 MB)
      EXPECT_TRUE(g_boxes.empty());
    }
    Close(edit);
  }
}

// A new line takes the line end of the line it was split from; a line added after a last line
// without a line end gives that line the file's own line end, and stays without one itself.
TEST_F(BuiltinEditor, NewLinesTakeTheLineEndOfTheLineTheyCameFrom) {
  struct {
    const char* name;
    std::string bytes;
    int at;  // where the text is typed, in the edit control's text (lines joined by CR LF)
    const wchar_t* typed;
    std::string saved;
  } cases[] = {
      {"split LF line", "a\r\nbb\ncc\r\n", 4, L"\r\n", "a\r\nb\nb\ncc\r\n"},
      {"split CR LF line", "aa\r\nb\n", 1, L"\r\n", "a\r\na\r\nb\n"},
      {"after the last line", "a\nb\nc", 7, L"\r\nd", "a\nb\nc\nd"},
      {"joined lines", "a\nb\r\nc\n", 1, L"", "ab\r\nc\n"},
      {"joined with the last line", "a\nb", 1, L"", "ab"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = File("split.txt", c.bytes);
    HWND edit = Open(path);
    ASSERT_NE(nullptr, edit);
    if (*c.typed) {
      TypeAt(edit, c.at, c.typed);
    } else {  // delete the line end after position at
      SendMessageW(edit, EM_SETSEL, c.at, c.at + 2);
      SendMessageW(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L""));
    }
    Save(edit);
    EXPECT_EQ(c.saved, ReadAll(path));
    Close(edit);
  }
}

// A read-only file opens read-only and stays read-only; a save keeps the file's attributes; a
// failed save gives the system's reason and leaves the file as it was.
TEST_F(BuiltinEditor, AttributesAreKeptAndAFailedSaveSaysWhy) {
  const std::string ro = File("ro.txt", "a\r\n");
  SetFileAttributesA(ro.c_str(), FILE_ATTRIBUTE_READONLY);
  HWND edit = Open(ro);
  ASSERT_NE(nullptr, edit);
  EXPECT_TRUE(ReadOnly(edit));
  EXPECT_EQ("Read-only file", Status(edit, 3));
  TypeAt(edit, 0, L"X");
  Save(edit);
  EXPECT_EQ("a\r\n", ReadAll(ro));
  EXPECT_EQ(static_cast<DWORD>(FILE_ATTRIBUTE_READONLY), GetFileAttributesA(ro.c_str()) & FILE_ATTRIBUTE_READONLY);
  Close(edit);

  const std::string hidden = File("hidden.txt", "a\r\n");
  SetFileAttributesA(hidden.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE);
  edit = Open(hidden);
  ASSERT_NE(nullptr, edit);
  TypeAt(edit, 0, L"X");
  Save(edit);
  EXPECT_EQ("Xa\r\n", ReadAll(hidden));
  EXPECT_EQ(static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN), GetFileAttributesA(hidden.c_str()) & FILE_ATTRIBUTE_HIDDEN);

  // The temporary file cannot be made (a folder has its name): the save fails, says why, and
  // changes nothing.
  g_boxes.clear();
  const std::string blocker = hidden + ".~vxed";
  ASSERT_TRUE(CreateDirectoryA(blocker.c_str(), nullptr));
  TypeAt(edit, 0, L"Y");
  Save(edit);
  RemoveDirectoryA(blocker.c_str());
  ASSERT_EQ(1u, g_boxes.size());
  EXPECT_EQ(0u, g_boxes[0].rfind("Could not save \"" + hidden + "\": ", 0)) << g_boxes[0];
  EXPECT_GT(g_boxes[0].size(), ("Could not save \"" + hidden + "\": \nThe file is as it was.").size()) << g_boxes[0];
  EXPECT_EQ("Xa\r\n", ReadAll(hidden));
  EXPECT_EQ(static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN), GetFileAttributesA(hidden.c_str()) & FILE_ATTRIBUTE_HIDDEN);
}

// A file that changed on disk is read again when it is opened once more (asking first when the
// window holds unsaved edits), and a save over it asks before overwriting.
TEST_F(BuiltinEditor, ChangesOnDiskAreNeverOverwrittenUnasked) {
  const std::string path = File("changed.txt", "old line\r\n");
  HWND edit = Open(path);
  ASSERT_NE(nullptr, edit);
  WriteAll(path, "new line!\r\n");
  ASSERT_EQ(edit, Open(path));
  EXPECT_EQ(L"new line!\r\n", Text(edit));
  EXPECT_TRUE(g_boxes.empty());

  // Unsaved edits: the user is asked; "No" keeps them.
  TypeAt(edit, 0, L"X");
  WriteAll(path, "newer line\r\n");
  g_answer = IDNO;
  Open(path);
  ASSERT_EQ(1u, g_boxes.size());
  EXPECT_NE(std::string::npos, g_boxes[0].find("has changed on disk")) << g_boxes[0];
  EXPECT_EQ(L"Xnew line!\r\n", Text(edit));

  // Saving over the newer file asks; "No" leaves it as it is, "Yes" writes.
  Save(edit);
  ASSERT_EQ(2u, g_boxes.size());
  EXPECT_NE(std::string::npos, g_boxes[1].find("Overwrite")) << g_boxes[1];
  EXPECT_EQ("newer line\r\n", ReadAll(path));
  g_answer = IDYES;
  Save(edit);
  EXPECT_EQ("Xnew line!\r\n", ReadAll(path));
}

}  // namespace

// ---- Files above the size the edit control holds at once (a window of its lines) ----

// A file of 12,000 numbered lines with mixed line ends ("\r\r\n" and CR LF among LF) and no
// final line end.
class LargeFile : public BuiltinEditor {
 protected:
  static constexpr int kLines = 12000;
  static std::string LineText(int n) { return "line " + std::to_string(100000 + n).substr(1) + " text"; }
  static std::string LineEnd(int n) {
    return n == kLines ? "" : n % 7 == 0 ? "\r\n" : n % 11 == 0 ? "\r\r\n" : "\n";
  }
  static std::string Bytes(const std::vector<std::string>& texts) {
    std::string out;
    for (int n = 1; n <= kLines; ++n) out += texts[n - 1] + LineEnd(n);
    return out;
  }
  static std::vector<std::string> Texts() {
    std::vector<std::string> t;
    for (int n = 1; n <= kLines; ++n) t.push_back(LineText(n));
    return t;
  }
  // The edit control's line that holds the caret, and the model's line of it on the status bar.
  static std::wstring CaretLine(HWND edit) {
    DWORD start = 0, end = 0;
    SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    const LRESULT line = SendMessageW(edit, EM_LINEFROMCHAR, end, 0);
    const LRESULT from = SendMessageW(edit, EM_LINEINDEX, line, 0);
    return Text(edit).substr(static_cast<size_t>(from), static_cast<size_t>(SendMessageW(edit, EM_LINELENGTH, from, 0)));
  }
  static std::wstring Wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }
  static void Key(HWND edit, WPARAM key) { SendMessageW(edit, WM_KEYDOWN, key, 1); }
  static LRESULT LocalLines(HWND edit) { return SendMessageW(edit, EM_GETLINECOUNT, 0, 0); }
  static void TypeAtLineStart(HWND edit, LRESULT local, const wchar_t* text) {
    TypeAt(edit, static_cast<int>(SendMessageW(edit, EM_LINEINDEX, local, 0)), text);
  }
  // Runs a dialog the editor opens with a command (on its own thread): fills in the text field
  // and presses the button.
  static bool Dialog(HWND edit, WPARAM command, const char* title, int field, const wchar_t* text, int button) {
    PostMessageW(GetParent(edit), WM_COMMAND, command, 0);
    HWND d = nullptr;
    for (int i = 0; i < 250 && !(d = FindWindowA("#32770", title)); ++i) Sleep(20);
    if (!d) return false;
    SetDlgItemTextW(d, field, text);
    SendMessageW(d, WM_COMMAND, static_cast<WPARAM>(button), reinterpret_cast<LPARAM>(GetDlgItem(d, button)));
    return idle_(30000) != 0;
  }
};

// Edits next to both ends of the window, a line split at the window's end, a move of the
// window (by an open at another line, by keys and by the scroll bar) and an edit after it: the
// save changes the edited lines only, every other byte and line end stays.
TEST_F(LargeFile, EditsAcrossWindowMovesSaveOnlyTheEditedLines) {
  std::vector<std::string> texts = Texts();
  const std::string path = File("large.txt", Bytes(texts));
  HWND edit = Open(path, 6000, 5, 5);
  ASSERT_NE(nullptr, edit);
  EXPECT_EQ(L"06000", Selected(edit));
  EXPECT_EQ("Ln 6000, Col 11", Status(edit, 0));
  const LRESULT local = LocalLines(edit);
  ASSERT_LT(local, 5000) << "the whole file is in the edit control";
  const std::wstring caretLine = CaretLine(edit);
  const int firstShown = std::stoi(std::string(caretLine.begin(), caretLine.end()).substr(5)) -
                         static_cast<int>(SendMessageW(edit, EM_LINEFROMCHAR, static_cast<WPARAM>(-1), 0));

  TypeAtLineStart(edit, 0, L"A");          // the window's first line
  TypeAtLineStart(edit, local - 1, L"B");  // its last line
  const int lastShown = firstShown + static_cast<int>(local) - 1;
  for (int back = 1; back <= 2; ++back) {  // the last but one and the one before: split after "line"
    TypeAt(edit, static_cast<int>(SendMessageW(edit, EM_LINEINDEX, local - 1 - back, 0)) + 4, L"\r\n");
    texts[lastShown - 1 - back].insert(4, LineEnd(lastShown - back));
  }
  texts[firstShown - 1] = "A" + texts[firstShown - 1];
  texts[lastShown - 1] = "B" + texts[lastShown - 1];

  find_(path.c_str(), "", 100, 0, 0, 0);  // the window moves to the top of the file
  ASSERT_TRUE(idle_(30000));
  EXPECT_EQ(Wide(LineText(100)), CaretLine(edit));
  EXPECT_EQ("Ln 100, Col 1", Status(edit, 0));
  TypeAtLineStart(edit, SendMessageW(edit, EM_LINEFROMCHAR, static_cast<WPARAM>(-1), 0), L"D");
  texts[99] = "D" + texts[99];
  EXPECT_EQ('*', [&] { char t[600] = ""; GetWindowTextA(GetParent(edit), t, sizeof t); return t[0]; }());

  // The last line of the window, then a key down: the window follows, the caret is on the next line.
  const LRESULT last = LocalLines(edit) - 1;
  const LRESULT at = SendMessageW(edit, EM_LINEINDEX, last, 0);
  SendMessageW(edit, EM_SETSEL, at, at);
  const std::wstring lastText = CaretLine(edit);
  Key(edit, VK_DOWN);
  ASSERT_TRUE(idle_(30000));
  const int lastNumber = std::stoi(std::string(lastText.begin(), lastText.end()).substr(5));
  EXPECT_EQ(Wide(LineText(lastNumber + 1)), CaretLine(edit));
  EXPECT_EQ("Ln " + std::to_string(lastNumber + 1) + ", Col 1", Status(edit, 0));
  TypeAtLineStart(edit, SendMessageW(edit, EM_LINEFROMCHAR, static_cast<WPARAM>(-1), 0), L"E");
  texts[lastNumber] = "E" + texts[lastNumber];

  // The scroll bar to the bottom, again and again: every line of the file can be reached.
  for (int i = 0; i < 20; ++i) SendMessageW(edit, WM_VSCROLL, SB_BOTTOM, 0);
  const LRESULT bottom = LocalLines(edit) - 1;
  const LRESULT from = SendMessageW(edit, EM_LINEINDEX, bottom, 0);
  EXPECT_EQ(Wide(LineText(kLines)), Text(edit).substr(static_cast<size_t>(from)));

  Save(edit);
  const std::string saved = ReadAll(path);
  std::string expected;
  for (int n = 1, i = 0; n <= kLines; ++n, ++i) expected += texts[i] + LineEnd(n);
  EXPECT_TRUE(expected == saved) << "sizes " << expected.size() << " " << saved.size();
  EXPECT_TRUE(g_boxes.empty());
}

// Find, Find Next and Go To Line search the whole file and move the window to what they find.
TEST_F(LargeFile, FindAndGoToLineReachTheWholeFile) {
  const std::string path = File("findlarge.txt", Bytes(Texts()));
  HWND edit = Open(path, 1);
  ASSERT_NE(nullptr, edit);

  ASSERT_TRUE(Dialog(edit, 1010, "Go To Line", 10, L"11000", IDOK));
  EXPECT_EQ(Wide(LineText(11000)), CaretLine(edit));
  EXPECT_EQ("Ln 11000, Col 1", Status(edit, 0));

  // Not matching case, from the caret on: past the window's end, then around from the top.
  ASSERT_TRUE(Dialog(edit, 1008, "Find", 1152, L"LINE 00002 TEXT", IDOK));
  EXPECT_EQ(L"line 00002 text", Selected(edit));
  EXPECT_EQ("Ln 2, Col 16", Status(edit, 0));
  ASSERT_TRUE(Dialog(edit, 1010, "Go To Line", 10, L"9000", IDOK));
  SendMessageW(GetParent(edit), WM_COMMAND, 1009, 0);  // F3: "line 00002 text" again, from the top
  EXPECT_EQ("Ln 2, Col 16", Status(edit, 0));
  ASSERT_TRUE(Dialog(edit, 1008, "Find", 1152, L"11999 t", IDOK));
  EXPECT_EQ(L"11999 t", Selected(edit));
  EXPECT_EQ("Ln 11999, Col 13", Status(edit, 0));
  EXPECT_TRUE(g_boxes.empty());
  ASSERT_TRUE(Dialog(edit, 1008, "Find", 1152, L"no such text", IDOK));
  ASSERT_EQ(1u, g_boxes.size());
  EXPECT_EQ("Cannot find the text", g_boxes[0]);
  EXPECT_EQ("Ln 11999, Col 13", Status(edit, 0));
  for (HWND d; (d = FindWindowA("#32770", "Find")) != nullptr;) SendMessageW(d, WM_COMMAND, IDCANCEL, 0);
}
