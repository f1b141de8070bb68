// The command line Vextrace.exe [PATH...] [/s TEXT] as a start request, and the request as the
// running instance receives it.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "CommandLine.h"

namespace {

// Each byte becomes one wide character with no code page conversion, so the text given here must
// be ASCII, the temporary path included.
std::wstring Wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

// A folder with a file and a sub-folder, the current directory while it lives.
class Folder {
 public:
  Folder() {
    char tmp[MAX_PATH], full[MAX_PATH];
    GetTempPathA(MAX_PATH, tmp);
    // The temporary path can come in its short 8.3 form; the long form gives root_ a spelling the
    // tests can compare as plain text.
    GetLongPathNameA(tmp, full, MAX_PATH);
    // The process id keeps test processes that run at the same time out of each other's folder.
    root_ = std::string(full) + "vxcl" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(root_.c_str(), nullptr);
    CreateDirectoryA((root_ + "\\sub").c_str(), nullptr);
    for (const char* name : {"\\a.txt", "\\sub\\b.c"}) {
      HANDLE h = CreateFileA((root_ + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
      // The file stays empty, as its existence is enough; the handle was opened without sharing
      // and would block the delete in the destructor.
      CloseHandle(h);
    }
    GetCurrentDirectoryA(MAX_PATH, old_);
    SetCurrentDirectoryA(root_.c_str());
  }
  ~Folder() {
    // Windows does not remove a directory that is a process's current one, so leave it first; then
    // files go before folders, since RemoveDirectoryA takes only empty ones.
    SetCurrentDirectoryA(old_);
    DeleteFileA((root_ + "\\sub\\b.c").c_str());
    DeleteFileA((root_ + "\\a.txt").c_str());
    RemoveDirectoryA((root_ + "\\sub").c_str());
    RemoveDirectoryA(root_.c_str());
  }
  const std::string& root() const { return root_; }

 private:
  std::string root_;
  char old_[MAX_PATH];
};

}  // namespace

TEST(CommandLine, ArgumentsBecomeTheRequest) {
  Folder f;
  const std::string r = f.root();
  // Expected lists are joined with ';' in order of first appearance. For "a.txt sub\b.c sub
  // <root>\", the files give the folders root and root\sub and the specs a.txt and b.c; the last
  // two arguments repeat known folders and add nothing.
  struct Case {
    std::string line;
    std::string dirs, specs, text;
    bool hasText;
  } cases[] = {
      {"vx.exe", "", "", "", false},
      {"\"C:\\Program Files\\Vextrace\\Vextrace.exe\"", "", "", "", false},
      {"vx.exe " + r, r, "", "", false},
      {"vx.exe sub", r + "\\sub", "", "", false},  // relative to the current directory
      {"vx.exe \"" + r + "\\sub\\\"", r + "\\sub", "", "", false},  // "C:\dir\" as Explorer quotes it
      {"vx.exe " + r + "\\a.txt", r, "a.txt", "", false},
      {"vx.exe a.txt sub\\b.c sub " + r + "\\", r + ";" + r + "\\sub", "a.txt;b.c", "", false},
      {"vx.exe " + r + " " + r + "\\SUB\\ " + r + "\\sub", r + ";" + r + "\\SUB", "", "", false},
      {"vx.exe missing", r + "\\missing", "", "", false},  // the run reports it
      {"vx.exe /s \"two words\" sub", r + "\\sub", "", "two words", true},
      {"vx.exe -S foo", "", "", "foo", true},
      {"vx.exe /s first /s second", "", "", "second", true},
      {"vx.exe /s", "", "", "", true},
      {"vx.exe /s \"\"", "", "", "", true},
      {"vx.exe /s /s", "", "", "/s", true},
  };
  for (const Case& c : cases) {
    TStartRequest got = ParseCommandLine(Wide(c.line).c_str());
    EXPECT_EQ(c.dirs, got.StartDirs) << c.line;
    EXPECT_EQ(c.specs, got.FileSpecs) << c.line;
    EXPECT_EQ(c.text, got.SearchText) << c.line;
    EXPECT_EQ(c.hasText, got.HasText) << c.line;
    // A lone /s has empty text but sets HasText, so that request does not count as empty.
    EXPECT_EQ(c.dirs.empty() && !c.hasText, got.Empty()) << c.line;
  }
}

TEST(CommandLine, RequestPassesWholeAndOnlyWhole) {
  TStartRequest sent;
  sent.StartDirs = "C:\\src;D:\\x";
  sent.FileSpecs = "a.txt";
  sent.SearchText = "needle";
  sent.HasText = true;
  std::wstring data = EncodeRequest(sent);
  // The size is in bytes and leaves out the string's implicit terminator, so the terminators of
  // the fields must be part of the text itself.
  auto message = [](const std::wstring& text, ULONG_PTR tag = kStartRequestTag) {
    return COPYDATASTRUCT{tag, static_cast<DWORD>(text.size() * sizeof(wchar_t)), const_cast<wchar_t*>(text.data())};
  };
  TStartRequest got;
  ASSERT_TRUE(DecodeRequest(message(data), &got));
  EXPECT_EQ(sent.StartDirs, got.StartDirs);
  EXPECT_EQ(sent.FileSpecs, got.FileSpecs);
  EXPECT_EQ(sent.SearchText, got.SearchText);
  EXPECT_TRUE(got.HasText);

  TStartRequest empty;
  // The encoded temporary lives until this statement ends, long enough for the decoder to read it.
  // As got still holds the first request, Empty() also shows that decoding replaced it.
  ASSERT_TRUE(DecodeRequest(message(EncodeRequest(empty)), &got));
  EXPECT_TRUE(got.Empty());

  const std::wstring big(kMaxRequestBytes / sizeof(wchar_t), L'x');
  // A request is four NUL-terminated fields: folders, specs, the flag 0 or 1, and the text.
  // Explicit lengths keep the embedded NULs, and the literals are split before a digit because
  // "\01" would be one octal escape.
  struct Bad {
    const char* why;
    COPYDATASTRUCT data;
  } bad[] = {
      {"another tag", message(data, 1)},
      {"odd size", {kStartRequestTag, static_cast<DWORD>(data.size() * 2 - 1), &data[0]}},
      {"no last terminator", {kStartRequestTag, static_cast<DWORD>(data.size() * 2 - 2), &data[0]}},
      {"too few fields", message(std::wstring(L"a\0b\0" L"1\0", 6))},
      {"too many fields", message(data + std::wstring(L"x\0", 2))},
      {"flag not 0 or 1", message(std::wstring(L"a\0b\0" L"2\0t\0", 8))},
      {"over the size limit", message(big + std::wstring(L"\0\0" L"0\0\0", 5))},
      {"no data", {kStartRequestTag, 8, nullptr}},
      {"empty", {kStartRequestTag, 0, &data[0]}},
  };
  for (const Bad& b : bad) EXPECT_FALSE(DecodeRequest(b.data, &got)) << b.why;
}
