// The finder with file names in any script. This program runs with UTF-8 as its process code
// page (the program's manifest setting), so names reach the finder's callers as UTF-8.
#include <gtest/gtest.h>
#include <windows.h>

#include <set>
#include <string>
#include <vector>

#include "Filefind.h"
#include "MsgBoxRecorder.h"
#include "ProcText.h"
#include "TextEncoding.h"

namespace {

std::wstring W(const std::string& utf8) { return ToWide(utf8.data(), utf8.size(), CP_UTF8); }

void RemoveTree(const std::wstring& dir) {
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileW((dir + L"\\*").c_str(), &fd);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      std::wstring name = fd.cFileName;
      if (name == L"." || name == L"..") continue;
      std::wstring p = dir + L"\\" + name;
      if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        RemoveTree(p);
      else
        DeleteFileW(p.c_str());
    } while (FindNextFileW(h, &fd));
    FindClose(h);
  }
  RemoveDirectoryW(dir.c_str());
}

// A folder under the temporary folder, made with the wide calls so that the fixture does not
// depend on what is tested.
class Tree {
 public:
  Tree() {
    wchar_t tmp[MAX_PATH];
    GetTempPathW(MAX_PATH, tmp);
    root_ = std::wstring(tmp) + L"vxnames" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(root_.c_str(), nullptr);
  }
  ~Tree() { RemoveTree(L"\\\\?\\" + root_); }
  std::string Root() const { return FromWide(root_.data(), root_.size(), CP_UTF8); }
  // In the extended-length form, so that paths longer than MAX_PATH can be made.
  std::wstring Long(const std::string& rel) const { return L"\\\\?\\" + root_ + L"\\" + W(rel); }
  void Dir(const std::string& rel) { ASSERT_TRUE(CreateDirectoryW(Long(rel).c_str(), nullptr)) << rel; }
  void File(const std::string& rel) {
    HANDLE h = CreateFileW(Long(rel).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, h) << rel;
    CloseHandle(h);
  }

 private:
  std::wstring root_;
};

struct Found {
  std::string root;
  std::multiset<std::string> names;
  std::vector<std::string> notices;
};

void Collect(void* object, TFoundFile* f, void*) {
  Found& log = *static_cast<Found*>(object);
  std::string p = f->Path;
  if (!f->Found) {
    log.notices.push_back(p);
    return;
  }
  if (p.compare(0, log.root.size() + 1, log.root + "\\") == 0) p = p.substr(log.root.size() + 1);
  log.names.insert(p);
}

// The manifest's setting in the executables that carry it, read from their resources.
std::string ManifestOf(const std::string& exe) {
  HMODULE m = LoadLibraryExA(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (!m) return "";
  std::string text;
  if (HRSRC r = FindResourceA(m, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24))) {
    HGLOBAL g = LoadResource(m, r);
    if (g) text.assign(static_cast<const char*>(LockResource(g)), SizeofResource(m, r));
  }
  FreeLibrary(m);
  return text;
}

std::string BinDir() {
  char path[MAX_PATH * 3] = "";
  GetModuleFileNameA(nullptr, path, sizeof path);
  std::string s = path;
  return s.substr(0, s.rfind('\\') + 1);
}

const char* const kNames[] = {
    "\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82.txt",          // Привет.txt
    "\xce\x9a\xce\xb1\xce\xbb\xce\xb7\xce\xbc\xce\xad\xcf\x81\xce\xb1.txt",  // Καλημέρα.txt
    "\xe4\xbd\xa0\xe5\xa5\xbd\xe4\xb8\x96\xe7\x95\x8c.txt",          // 你好世界.txt
    "caf\xc3\xa9 na\xc3\xafve.txt",                                 // café naïve.txt
};

}  // namespace

// The probe for the manifest setting: Wine 8 and Windows 10 1903 and later honour it.
TEST(ProcessCodePage, ManifestMakesTheProcessUtf8) {
  EXPECT_EQ(static_cast<UINT>(CP_UTF8), GetACP());
  EXPECT_TRUE(ProcessIsUtf8());
  EXPECT_NE(static_cast<unsigned>(CP_UTF8), LegacyCodePage());
  for (const char* exe : {"Vextrace.exe", "VXUninst.exe", "vxbench.exe"}) {
    std::string manifest = ManifestOf(BinDir() + exe);
    EXPECT_NE(std::string::npos, manifest.find(">UTF-8</activeCodePage>")) << exe;
  }
}

TEST(FileFindNames, NamesInAnyScriptAreFoundWhole) {
  MsgBoxRecorder rec;
  Tree t;
  // Deep names of 80 Chinese characters (244 bytes each in UTF-8; a Unix file system takes
  // no more than 255 bytes a name): paths of far more bytes than MAX_PATH, fewer characters.
  std::string deep;
  for (int i = 0; i < 80; ++i) deep += "\xe6\xbc\xa2";  // 漢
  t.Dir("\xd0\xbf\xd0\xb0\xd0\xbf\xd0\xba\xd0\xb0");  // папка
  t.Dir(deep);
  t.Dir(deep + "\\" + deep);
  std::multiset<std::string> expected;
  for (const char* name : kNames) {
    for (const std::string& dir : {std::string(), std::string("\xd0\xbf\xd0\xb0\xd0\xbf\xd0\xba\xd0\xb0\\")}) {
      t.File(dir + name);
      expected.insert(dir + name);
    }
  }
  t.File(deep + ".txt");
  t.File(deep + "\\" + deep + "\\" + deep.substr(0, 3 * 40) + ".txt");  // 40 + 80 + 80 + 40 characters
  expected.insert(deep + ".txt");
  expected.insert(deep + "\\" + deep + "\\" + deep.substr(0, 3 * 40) + ".txt");
  Found log{t.Root(), {}, {}};
  TFileFind ff(Collect, &log, ffSubDirs, t.Root().c_str(), "*.txt", nullptr);
  EXPECT_EQ(static_cast<int>(expected.size()), ff.Find());
  EXPECT_EQ(expected, log.names);
  EXPECT_TRUE(log.notices.empty());
  EXPECT_TRUE(rec.boxes.empty());
  // Each name opens as it was reported.
  for (const std::string& name : log.names) {
    HANDLE h = CreateFileA((t.Root() + "\\" + name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           0, nullptr);
    EXPECT_NE(INVALID_HANDLE_VALUE, h) << name;
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
}

// A file pattern names files in any script and either case; a name given by two
// patterns is reported once (OnceOnly compares names as the file system does).
TEST(FileFindNames, FilePatternsMatchWithoutRegardToCase) {
  MsgBoxRecorder rec;
  Tree t;
  for (const char* name : kNames) t.File(name);
  t.File("\xc3\x89T\xc3\x89.log");  // ÉTÉ.log
  struct Case {
    const char* specs;
    std::multiset<std::string> found;
  } cases[] = {
      {"\xd0\x9f\xd0\xa0\xd0\x98*.TXT", {kNames[0]}},                        // ПРИ*.TXT
      {"\xce\xba\xce\x91\xce\x9b*.txt", {kNames[1]}},                        // κΑΛ*.txt
      {"\xe4\xbd\xa0*", {kNames[2]}},                                          // 你*
      {"CAF\xc3\x89*", {kNames[3]}},                                           // CAFÉ*
      {"\xc3\xa9t\xc3\xa9.LOG;\xc3\x89T\xc3\x89.*;*.log", {"\xc3\x89T\xc3\x89.log"}},  // été.LOG;ÉTÉ.*;*.log
      {"\xd0\xbf\xd1\x80\xd0\xb8*;\xd0\x9f\xd0\xa0\xd0\x98\xd0\x92\xd0\x95\xd0\xa2.txt", {kNames[0]}},  // при*;ПРИВЕТ.txt
  };
  for (const Case& c : cases) {
    Found log{t.Root(), {}, {}};
    TFileFind ff(Collect, &log, 0, t.Root().c_str(), c.specs, nullptr);
    ff.OnceOnly = true;
    ff.Find();
    EXPECT_EQ(c.found, log.names) << c.specs;
  }
  EXPECT_TRUE(rec.boxes.empty());
}

// Paths count characters, not bytes, and have no limit below the system's: a path of 200
// Cyrillic letters (400 bytes) and one of 275 (over the old limit of 259) are both searched;
// a start location over the system's limit is refused, its message cut between characters.
TEST(FileFindNames, PathLimitsCountCharacters) {
  MsgBoxRecorder rec;
  Tree t;
  const size_t base = t.Root().size();
  ASSERT_LT(base, 100u);
  std::string d1, d2;  // two folders of Cyrillic letters: 200 characters with the root, about 400 bytes
  for (size_t i = 0; i < 100; ++i) d1 += "\xd0\xb4";  // д
  for (size_t i = 0; i < 199 - 100 - base; ++i) d2 += "\xd0\xb5";  // е
  const std::string dir = d1 + "\\" + d2;
  t.Dir(d1);
  t.Dir(dir);
  t.File(dir + "\\short.txt");
  std::string longName;
  for (int i = 0; i < 70; ++i) longName += "\xd0\xbd";  // н
  t.File(dir + "\\" + longName + ".txt");  // 275 characters with the root
  Found log{t.Root(), {}, {}};
  TFileFind ff(Collect, &log, ffSubDirs | ffNoticeTooLong, t.Root().c_str(), "*.txt", nullptr);
  EXPECT_EQ(2, ff.Find());
  EXPECT_EQ((std::multiset<std::string>{dir + "\\short.txt", dir + "\\" + longName + ".txt"}), log.names);
  EXPECT_TRUE(log.notices.empty());

  std::string huge = t.Root() + "\\";
  for (int i = 0; i < TFileFind::kSearchPathSize; ++i) huge += "\xce\xb1";  // α
  EXPECT_EQ(nullptr, ff.SetStartPath(huge.c_str()));
  ASSERT_EQ(1u, rec.boxes.size());
  EXPECT_NE(std::string::npos, rec.boxes[0].text.find("Path too long"));
  EXPECT_EQ(ToWide(rec.boxes[0].text.data(), rec.boxes[0].text.size(), CP_UTF8).find(L'\xfffd'), std::wstring::npos);
}

// Counting and cutting process text never splits a character.
TEST(ProcText, CountsAndCutsWholeCharacters) {
  const std::string s = "a\xc3\xa9\xe4\xbd\xa0\xf0\x9f\x98\x80z";  // a é 你 😀 z
  EXPECT_EQ(1u, ProcCharBytes(s.data(), s.size()));
  EXPECT_EQ(2u, ProcCharBytes(s.data() + 1, s.size() - 1));
  EXPECT_EQ(3u, ProcCharBytes(s.data() + 3, s.size() - 3));
  EXPECT_EQ(4u, ProcCharBytes(s.data() + 6, s.size() - 6));
  struct { size_t pos, start; } starts[] = {{0, 0}, {2, 1}, {4, 3}, {5, 3}, {9, 6}, {10, 10}, {99, 11}};
  for (auto c : starts) EXPECT_EQ(c.start, ProcCharStart(s.data(), s.size(), c.pos)) << c.pos;
  EXPECT_EQ(6u, ProcFitBytes(s.data(), s.size(), 8));
  EXPECT_EQ(6, ProcWideUnits(s.data(), s.size()));  // the emoji takes two units
  struct { int units; size_t bytes; } units[] = {{0, 0}, {1, 1}, {2, 3}, {3, 6}, {5, 10}, {6, 11}, {9, 11}};
  for (auto c : units) EXPECT_EQ(c.bytes, ProcBytesOfUnits(s.data(), s.size(), c.units)) << c.units;
  // A broken sequence counts byte by byte.
  const std::string broken = "\xc3z\xe4\xbd";
  EXPECT_EQ(1u, ProcCharBytes(broken.data(), broken.size()));
  EXPECT_EQ(1u, ProcCharBytes(broken.data() + 2, 2));
  EXPECT_EQ(std::wstring(L"\x00e9\x4f60"), ProcToWide(std::string("\xc3\xa9\xe4\xbd\xa0")));
  std::wstring w = L"\x041f\x00e9";
  EXPECT_EQ("\xd0\x9f\xc3\xa9", ProcFromWide(w.data(), w.size()));
}
