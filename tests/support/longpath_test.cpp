// The path helper: which paths keep their form, which get the extended-length prefix, and that
// the normalisation the prefix turns off is done before it.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "LongPath.h"
#include "ProcText.h"

namespace {

std::wstring W(const std::string& s) { return ProcToWide(s); }

// Three folders of 100 characters: a path well past the old limit.
const std::string kA(100, 'a'), kB(100, 'b'), kC(100, 'c');
// 6 + 100 + 1 + 100 + 1 + 100 + 6 = 314 characters, against a MAX_PATH of 260.
const std::string kDeep = "C:\\lp\\" + kA + "\\" + kB + "\\" + kC + "\\f.txt";

TEST(LongPath, WidePathTable) {
  struct Case {
    const char* what;
    std::string in;
    std::wstring out;
  };
  const std::wstring deep = W(kDeep);
  // The slash, dot, dot-dot and doubled-separator rows are other spellings of kDeep, so they must
  // all give the same prefixed string. The length that counts is the one after normalising:
  // "C:\lp\...\..\..\..\f.txt" shrinks to the 11 characters of "C:\lp\f.txt", so it comes back as
  // written, without a prefix.
  const Case cases[] = {
      {"short full path as written", "C:\\dir\\x.txt", L"C:\\dir\\x.txt"},
      {"short path keeps its slashes for the system", "C:/dir//x.txt", L"C:/dir//x.txt"},
      {"long drive path", kDeep, L"\\\\?\\" + deep},
      {"slashes", "C:/lp/" + kA + "/" + kB + "/" + kC + "/f.txt", L"\\\\?\\" + deep},
      {"dot segments", "C:\\lp\\.\\" + kA + "\\.\\" + kB + "\\" + kC + "\\.\\f.txt", L"\\\\?\\" + deep},
      {"dot-dot segments", "C:\\lp\\x\\..\\" + kA + "\\" + kB + "\\y\\z\\..\\..\\" + kC + "\\f.txt", L"\\\\?\\" + deep},
      {"doubled separators", "C:\\\\lp\\" + kA + "\\\\\\" + kB + "\\" + kC + "\\\\f.txt", L"\\\\?\\" + deep},
      {"UNC path", "\\\\srv\\share\\" + kA + "\\" + kB + "\\" + kC,
       W("\\\\?\\UNC\\srv\\share\\" + kA + "\\" + kB + "\\" + kC)},
      {"already prefixed, kept even with a dot", "\\\\?\\C:\\lp\\.\\" + kA + "\\" + kB + "\\" + kC,
       W("\\\\?\\C:\\lp\\.\\" + kA + "\\" + kB + "\\" + kC)},
      {"device namespace kept", "\\\\.\\pipe\\x", L"\\\\.\\pipe\\x"},
      {"long only before dot-dot: short after", "C:\\lp\\" + kA + "\\" + kB + "\\" + kC + "\\..\\..\\..\\f.txt",
       W("C:\\lp\\" + kA + "\\" + kB + "\\" + kC + "\\..\\..\\..\\f.txt")},
      {"UTF-8 name", "C:\\lp\\" + kA + "\\" + kB + "\\" + kC + "\\\xC3\xA9t\xC3\xA9.txt",
       W("\\\\?\\C:\\lp\\" + kA + "\\" + kB + "\\" + kC + "\\") + L"\u00e9t\u00e9.txt"},
  };
  for (const Case& c : cases) EXPECT_EQ(WidePath(c.in.c_str()), c.out) << c.what;
}

TEST(LongPath, ExtendedFormTable) {
  EXPECT_EQ(ExtendedForm(L"C:\\x"), L"\\\\?\\C:\\x");
  EXPECT_EQ(ExtendedForm(L"\\\\srv\\share\\x"), L"\\\\?\\UNC\\srv\\share\\x");
  EXPECT_EQ(ExtendedForm(L"\\\\?\\C:\\x"), L"\\\\?\\C:\\x");
  EXPECT_EQ(ExtendedForm(L"\\\\?\\UNC\\srv\\share\\x"), L"\\\\?\\UNC\\srv\\share\\x");
  // A relative path stays bare, because the prefix would stop Windows from resolving it against
  // the current directory.
  EXPECT_EQ(ExtendedForm(L"relative\\x"), L"relative\\x");
  EXPECT_EQ(PlainForm(L"\\\\?\\C:\\x"), L"C:\\x");
  EXPECT_EQ(PlainForm(L"\\\\?\\UNC\\srv\\share\\x"), L"\\\\srv\\share\\x");
  EXPECT_EQ(PlainForm(L"C:\\x"), L"C:\\x");
}

// A short relative name under a deep current directory names a long path.
TEST(LongPath, RelativeNameUnderDeepCurrentDirectory) {
  // The prefix is needed from the start, as the folders grow to 312 characters without it.
  // CreateDirectoryW makes one level per call, hence the loop.
  std::wstring dir = L"\\\\?\\C:\\lp-cwd";
  CreateDirectoryW(dir.c_str(), nullptr);
  for (const std::string* part : {&kA, &kB, &kC}) {
    dir += L"\\" + W(*part);
    CreateDirectoryW(dir.c_str(), nullptr);
  }
  wchar_t old[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, old);
  ASSERT_TRUE(SetCurrentDirectoryW(dir.c_str()));
  const std::wstring wide = WidePath("f.txt");
  const std::string full = FullPathOf("f.txt");
  const std::string current = CurrentDirectoryOf();
  // The results are stored first and the old directory is restored before any check, because a
  // folder in use as the current directory cannot be removed below.
  SetCurrentDirectoryW(old);
  EXPECT_EQ(wide, dir + L"\\f.txt");
  EXPECT_EQ(full, "C:\\lp-cwd\\" + kA + "\\" + kB + "\\" + kC + "\\f.txt");
  EXPECT_EQ(current, "C:\\lp-cwd\\" + kA + "\\" + kB + "\\" + kC);
  // Four passes for c, b, a and lp-cwd, innermost first, since RemoveDirectoryW only takes empty
  // folders. Each pass then cuts the last component off dir.
  for (int i = 0; i < 4; ++i) {
    RemoveDirectoryW(dir.c_str());
    dir.resize(dir.rfind(L'\\'));
  }
}

}  // namespace
