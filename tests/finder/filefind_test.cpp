/*
 * Runs the finder over real folder trees on disk and checks which paths it reports, the count it
 * returns and the message boxes it raises. A test usually builds a tree, hands Collect and a log
 * to a finder, calls Find and compares the log with what the tree should give. Collect stores each
 * path relative to the tree's root, so expected values can be written without knowing the
 * temporary folder. The finder's count and its specification list carry over from one Find to the
 * next on the same object, so several expected numbers are sums over earlier calls and depend on
 * their order.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Filefind.h"
#include "MsgBoxRecorder.h"

namespace {

// Converts from the process code page. The length of -1 makes the call convert the terminator too,
// so n counts it: "ab" gives n = 3 and a result of 2 characters. A failed conversion returns 0 and
// becomes an empty string.
std::wstring Widen(const std::string& s) {
  std::wstring w(s.size() + 1, L'\0');
  int n = MultiByteToWideChar(CP_ACP, 0, s.c_str(), -1, &w[0], static_cast<int>(w.size()));
  w.resize(n > 0 ? n - 1 : 0);
  return w;
}

// Extended-length form, so that the fixture can build paths longer than MAX_PATH.
std::wstring Long(const std::string& path) { return L"\\\\?\\" + Widen(path); }

// Deletes depth first, because RemoveDirectoryW only removes an empty folder. Failures are not
// reported, and a folder that is already gone simply leaves nothing to do.
void RemoveTree(const std::wstring& dir) {
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileW((dir + L"\\*").c_str(), &fd);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      std::wstring name = fd.cFileName;
      // In a do-while loop, continue jumps to the FindNextFileW condition, so the search still
      // advances past these two entries. Recursing into ".." would climb out of the tree.
      if (name == L"." || name == L"..") continue;
      std::wstring p = dir + L"\\" + name;
      // DeleteFileW refuses a read-only file, and Populate makes one. The directory test below
      // uses the attributes read by the search, so clearing them here does not affect it.
      SetFileAttributesW(p.c_str(), FILE_ATTRIBUTE_NORMAL);
      if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        RemoveTree(p);
      else
        DeleteFileW(p.c_str());
    } while (FindNextFileW(h, &fd));
    // The search handle keeps the folder open, so it has to be closed before the folder itself can
    // be removed.
    FindClose(h);
  }
  RemoveDirectoryW(dir.c_str());
}

// A folder tree made for one test under the temporary folder, removed afterwards.
class Tree {
 public:
  // The process id separates test programs running at the same time, and the serial number
  // separates trees within one program, as in "vxff1234_1" and then "vxff1234_2". GetTempPathA
  // returns a path ending in a backslash, so none is added.
  Tree() {
    char tmp[MAX_PATH];
    GetTempPathA(MAX_PATH, tmp);
    static int serial = 0;
    root_ = std::string(tmp) + "vxff" + std::to_string(GetCurrentProcessId()) + "_" +
            std::to_string(++serial);
    CreateDirectoryA(root_.c_str(), nullptr);
  }
  ~Tree() { RemoveTree(Long(root_)); }
  const std::string& root() const { return root_; }
  // An empty relative path gives the root itself, with no trailing backslash.
  std::string Path(const std::string& rel) const { return rel.empty() ? root_ : root_ + "\\" + rel; }

  // Creates one level only, so a test must make the parent folder first. A failed ASSERT returns
  // from this helper but not from the test that called it.
  void Dir(const std::string& rel, DWORD attrs = 0) {
    ASSERT_TRUE(CreateDirectoryW(Long(Path(rel)).c_str(), nullptr)) << rel;
    if (attrs) SetFileAttributesW(Long(Path(rel)).c_str(), attrs);
  }
  // The attributes are applied after the text is written and the handle closed, so a read-only
  // file can still get its contents. The parent folder must exist already.
  void File(const std::string& rel, DWORD attrs = 0, const char* text = "hello\r\n") {
    HANDLE h = CreateFileW(Long(Path(rel)).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, h) << rel;
    DWORD written;
    WriteFile(h, text, static_cast<DWORD>(strlen(text)), &written, nullptr);
    CloseHandle(h);
    if (attrs) SetFileAttributesW(Long(Path(rel)).c_str(), attrs);
  }

 private:
  std::string root_;
};

// What a run reported: paths relative to the tree's root ("sub\\c.c"), notices as given.
struct Log {
  explicit Log(const std::string& r) : root(r) {}
  std::string root;
  std::vector<std::string> found;
  // Runs parallel to found: attrs[i] belongs to found[i], and notices add nothing here. A test
  // that clears found and then reads this must clear both.
  std::vector<unsigned> attrs;
  std::vector<std::string> notices;
  // Called after the entry has been stored, for notices as well as for files, so inside it
  // found.back() is the file just reported when the call is for a file. It may be empty.
  std::function<void(Log&, TFoundFile*)> hook;
};

// The object pointer must be the Log given to the finder. With a root of "C:\T\vxff1_1", the path
// "C:\T\vxff1_1\sub\c.c" is stored as "sub\c.c"; a path that does not begin with exactly that root
// is stored whole.
void Collect(void* object, TFoundFile* f, void*) {
  Log& log = *static_cast<Log*>(object);
  if (f->Found) {
    std::string p = f->Path;
    if (p.compare(0, log.root.size() + 1, log.root + "\\") == 0) p = p.substr(log.root.size() + 1);
    log.found.push_back(p);
    log.attrs.push_back(f->Attributes);
  } else {
    EXPECT_EQ(0u, f->Attributes);
    log.notices.emplace_back(f->Path);
  }
  if (log.hook) log.hook(log, f);
}

// A multiset ignores the order of the reports but still shows a file that was reported twice.
std::multiset<std::string> Set(const std::vector<std::string>& v) { return {v.begin(), v.end()}; }

// "sub\deep\d.c" gives "sub\deep", and "a.c", lying in the root, gives an empty string.
std::string Folder(const std::string& rel) {
  size_t cut = rel.rfind('\\');
  return cut == std::string::npos ? "" : rel.substr(0, cut);
}

// The standard fixture: files in the root and at two depths, hidden and read-only entries,
// a hidden folder (descended) and a folder starting with '.' (never descended).
void Populate(Tree& t) {
  t.File("a.c");
  t.File("b.h");
  t.File("h.c", FILE_ATTRIBUTE_HIDDEN);
  t.File("r.c", FILE_ATTRIBUTE_READONLY);
  t.Dir("sub");
  t.File("sub\\c.c");
  t.File("sub\\note.txt");
  t.Dir("sub\\deep");
  t.File("sub\\deep\\d.c");
  t.Dir(".git");
  t.File(".git\\x.c");
  t.Dir("hdir", FILE_ATTRIBUTE_HIDDEN);
  t.File("hdir\\e.c");
}

}  // namespace

// Splitting drops blanks before a specification and drops empty entries, but keeps blanks after
// one: "*.c ;*.h" yields "*.c " with its space. No callback is needed, since nothing is searched.
TEST(FileFind, SplitsSpecificationLists) {
  struct Case {
    const char* text;
    std::vector<std::string> specs;
  } cases[] = {
      {"*.c; *.h;", {"*.c", "*.h"}},
      {"*.c ;*.h", {"*.c ", "*.h"}},
      {"\t*.txt", {"*.txt"}},
      {"a;;b;", {"a", "b"}},
      {" ; ;", {}},
      {";", {}},
  };
  MsgBoxRecorder rec;
  TFileFind ff(nullptr, nullptr, 0, nullptr, nullptr, nullptr);
  for (const Case& c : cases) {
    // Passing true makes each case start from a cleared list rather than from the one before it.
    char** specs = ff.SetFileSpecs(c.text, true);
    ASSERT_NE(nullptr, specs) << c.text;
    std::vector<std::string> got;
    // The array ends with a null pointer. A text such as " ; ;" gives a valid array whose first
    // element is already that null.
    for (char** s = specs; *s; ++s) got.emplace_back(*s);
    EXPECT_EQ(c.specs, got) << c.text;
  }
  // An empty text changes nothing unless asked to clear.
  ff.SetFileSpecs("*.x", true);
  EXPECT_EQ(nullptr, ff.SetFileSpecs("", false));
  ASSERT_NE(nullptr, ff.Specs);
  EXPECT_STREQ("*.x", ff.Specs[0]);
  // A null text with the clear flag set removes the list altogether, leaving Specs null rather
  // than an empty array.
  EXPECT_EQ(nullptr, ff.SetFileSpecs(nullptr, true));
  EXPECT_EQ(nullptr, ff.Specs);
  EXPECT_TRUE(rec.boxes.empty());
}

// A folder comes back with a trailing backslash and forward slashes turned round, so root +
// "/dir/" becomes root + "\dir\". A file keeps its name without a trailing backslash and sets
// ffSingleFile; a wildcard location is reduced to its folder.
TEST(FileFind, ClassifiesStartLocations) {
  MsgBoxRecorder rec;
  Tree t;
  t.File("one.txt");
  t.Dir("dir");
  const std::string r = t.root();
  struct Case {
    std::string path;
    // Appended to the tree's root before the comparison.
    const char* expect;  // SearchPath, null when refused
    bool single;
  } cases[] = {
      {r, "\\", false},
      {r + "\\", "\\", false},
      {r + "/dir/", "\\dir\\", false},
      {r + "\\one.txt", "\\one.txt", true},
      {r + "\\dir\\*.c", "\\dir\\", false},
  };
  TFileFind ff(nullptr, nullptr, 0, nullptr, nullptr, nullptr);
  for (const Case& c : cases) {
    char* sp = ff.SetStartPath(c.path.c_str());
    ASSERT_NE(nullptr, sp) << c.path;
    EXPECT_EQ(r + c.expect, sp) << c.path;
    EXPECT_EQ(c.single, (ff.OptionBits & ffSingleFile) != 0) << c.path;
  }
  EXPECT_STREQ("*.c", ff.Specs[0]);  // the wildcard start location's name became the list

  // A bare drive is its root.
  EXPECT_STREQ("C:\\", ff.SetStartPath("C:"));
  EXPECT_STREQ("C:\\", ff.SetStartPath("C:\\"));

  // Relative locations follow the current directory at the time of the call.
  char saved[MAX_PATH];
  // The current directory belongs to the whole process, so it is saved here and put back below.
  // Windows does not remove a folder that is some process's current directory, so it must be
  // restored before the tree is destroyed.
  GetCurrentDirectoryA(MAX_PATH, saved);
  SetCurrentDirectoryA(r.c_str());
  EXPECT_EQ(r + "\\", ff.SetStartPath("."));
  EXPECT_EQ(r + "\\dir\\", ff.SetStartPath("dir"));
  SetCurrentDirectoryA((r + "\\dir").c_str());
  EXPECT_EQ(r + "\\dir\\", ff.SetStartPath("."));
  // With no start location given, the finder falls back on the current directory, at this point
  // the tree's "dir".
  TFileFind here(nullptr, nullptr, 0, nullptr, nullptr, nullptr);
  EXPECT_EQ(r + "\\dir\\", here.GetSearchPath());
  SetCurrentDirectoryA(saved);
  EXPECT_TRUE(rec.boxes.empty());

  // A location that does not exist is refused with a message naming it as given.
  EXPECT_EQ(nullptr, ff.SetStartPath("nosuch\\place"));
  ASSERT_EQ(1u, rec.boxes.size());
  EXPECT_EQ("No such path: \"nosuch\\place\"", rec.boxes[0].text);
  // A refused location also discards the earlier one, so a following Find cannot search the old
  // folder by mistake.
  EXPECT_EQ(nullptr, ff.GetSearchPath());
  EXPECT_EQ(-1, ff.Find(nullptr, "*", Collect, nullptr));  // nothing to search, no crash
}

// Without ffHidden, hidden entries are not reported but hidden folders are still entered: "hidden
// skipped" loses h.c yet keeps hdir\e.c. The folder .git is neither entered nor reported in any of
// the cases, even with ffHidden.
TEST(FileFind, EnumeratesByOptions) {
  Tree t;
  Populate(t);
  struct Case {
    const char* name;
    unsigned options;
    const char* specs;
    std::vector<std::string> found;
  } cases[] = {
      {"sub-directories with hidden", ffSubDirs | ffHidden, "*.c",
       {"a.c", "h.c", "r.c", "sub\\c.c", "sub\\deep\\d.c", "hdir\\e.c"}},
      {"hidden skipped", ffSubDirs, "*.c", {"a.c", "r.c", "sub\\c.c", "sub\\deep\\d.c", "hdir\\e.c"}},
      {"read-only skipped", ffSubDirs | ffHidden | ffSkipReadOnly, "*.c",
       {"a.c", "h.c", "sub\\c.c", "sub\\deep\\d.c", "hdir\\e.c"}},
      {"one level", ffHidden, "*.c;*.h", {"a.c", "h.c", "r.c", "b.h"}},
      {"several specs", ffSubDirs, "*.h; *.txt", {"b.h", "sub\\note.txt"}},
      {"directories only", ffSubDirs | ffDirsOnly | ffHidden, "*", {"sub", "hdir", "sub\\deep"}},
      {"directories too", ffWithDirs, "*", {"a.c", "b.h", "r.c", "sub"}},
      {"all names", ffSubDirs | ffHidden, "*",
       {"a.c", "b.h", "h.c", "r.c", "sub\\c.c", "sub\\note.txt", "sub\\deep\\d.c", "hdir\\e.c"}},
  };
  for (const Case& c : cases) {
    MsgBoxRecorder rec;
    Log log(t.root());
    TFileFind ff(Collect, &log, c.options, t.root().c_str(), c.specs, nullptr);
    int n = ff.Find();
    EXPECT_EQ(static_cast<int>(c.found.size()), n) << c.name;
    EXPECT_EQ(Set(c.found), Set(log.found)) << c.name;
    EXPECT_TRUE(log.notices.empty()) << c.name;
    EXPECT_TRUE(rec.boxes.empty()) << c.name;
    // Every file of a folder comes before anything from its sub-folders, depth first.
    std::vector<std::string> order;
    for (const std::string& f : log.found) {
      std::string d = Folder(f);
      // Consecutive files of one folder collapse to a single entry. The reports a.c, r.c, sub\c.c,
      // sub\deep\d.c become "", "sub", "sub\deep".
      if (order.empty() || order.back() != d) order.push_back(d);
    }
    std::vector<std::string> unique(order);
    std::sort(unique.begin(), unique.end());
    // In a sorted copy, std::unique returns the end only if there are no equal neighbours. A
    // folder listed twice means the finder left it and came back.
    EXPECT_EQ(unique.end(), std::unique(unique.begin(), unique.end())) << c.name << ": a folder was revisited";
    // Stops the test here if nothing was reported, because the next line reads the first element.
    ASSERT_FALSE(order.empty()) << c.name;
    EXPECT_EQ("", order[0]) << c.name;
    for (size_t i = 0; i + 1 < order.size(); ++i) {
      // sub\deep follows sub directly (depth first)
      if (order[i] == "sub" && std::count(order.begin(), order.end(), "sub\\deep")) {
        // Checked only when something was reported from sub\deep; for "*.h; *.txt" nothing there
        // matches, so that folder does not appear in the order.
        EXPECT_EQ("sub\\deep", order[i + 1]) << c.name;
      }
    }
  }
}

TEST(FileFind, AttributesAndHiddenFolders) {
  Tree t;
  Populate(t);
  Log log(t.root());
  TFileFind ff(Collect, &log, ffSubDirs | ffHidden, t.root().c_str(), "h.c;r.c;sub", nullptr);
  // Added after construction, so this also checks that Find uses the option bits as they stand
  // when it is called.
  ff.OptionBits |= ffWithDirs;
  EXPECT_EQ(3, ff.Find());
  ASSERT_EQ(3u, log.found.size());
  std::map<std::string, unsigned> attrs;
  // Pairs the two parallel vectors by path, since the order of the reports is not fixed. A path
  // missing from the map would read as 0 and fail the checks below.
  for (size_t i = 0; i < log.found.size(); ++i) attrs[log.found[i]] = log.attrs[i];
  EXPECT_TRUE(attrs["h.c"] & FILE_ATTRIBUTE_HIDDEN);
  EXPECT_TRUE(attrs["r.c"] & FILE_ATTRIBUTE_READONLY);
  EXPECT_TRUE(attrs["sub"] & FILE_ATTRIBUTE_DIRECTORY);
}

TEST(FileFind, NoMatchNoticesAndCount) {
  MsgBoxRecorder rec;
  Tree t;
  Populate(t);
  Log log(t.root());
  TFileFind ff(Collect, &log, ffReportNoMatch | ffHidden, t.root().c_str(), "*.xyz;*.c;*.q", nullptr);
  // The root holds a.c, h.c and r.c, and sub-folders are not searched. Notices do not add to the
  // count.
  EXPECT_EQ(3, ff.Find());
  EXPECT_EQ((std::vector<std::string>{"******** No files matching " + t.root() + "\\*.xyz",
                                      "******** No files matching " + t.root() + "\\*.q"}),
            log.notices);
  // The count runs on over several start locations until the owner zeroes it.
  EXPECT_EQ(4, ff.Find(t.Path("sub").c_str(), "*.c"));
  // The folder sub has a match for "*.c", so no third notice appears.
  EXPECT_EQ(2u, log.notices.size());
  // A list that is the first entry of the previous one replaces it (not just its split copy).
  ff.Find(t.root().c_str(), "*.xyz;*.c;*.q");
  log.notices.clear();
  // The count was 4 and the unchecked call above added the three .c files again, making 7; "*.xyz"
  // matches nothing and adds none. The single notice shows that the old entries "*.c" and "*.q"
  // are gone.
  EXPECT_EQ(7, ff.Find(nullptr, "*.xyz"));
  EXPECT_EQ(1u, log.notices.size());
  EXPECT_TRUE(rec.boxes.empty());
}

TEST(FileFind, SingleFileAndWildcardLocations) {
  MsgBoxRecorder rec;
  Tree t;
  Populate(t);
  Log log(t.root());
  TFileFind ff(Collect, &log, ffSubDirs | ffHidden, nullptr, nullptr, nullptr);

  // A file is reported whatever the list holds, even when it is empty, and never descended from.
  ASSERT_NE(nullptr, ff.SetStartPath(t.Path("b.h").c_str()));
  EXPECT_EQ(1, ff.Find());
  EXPECT_EQ(std::vector<std::string>{"b.h"}, log.found);
  log.found.clear();
  // The same file is reported again and added to the running count, although neither "*.c" nor
  // "*.txt" matches b.h.
  EXPECT_EQ(2, ff.Find(nullptr, "*.c;*.txt"));
  EXPECT_EQ(std::vector<std::string>{"b.h"}, log.found);

  // ...but the attribute filters still apply.
  ff.Count = 0;
  log.found.clear();
  ASSERT_NE(nullptr, ff.SetStartPath(t.Path("h.c").c_str()));
  // The fifth argument replaces the option bits. Without ffHidden the hidden h.c is filtered out,
  // even though it was named directly.
  EXPECT_EQ(0, ff.Find(nullptr, nullptr, nullptr, nullptr, ffSubDirs));
  EXPECT_EQ(1, ff.Find(nullptr, nullptr, nullptr, nullptr, ffSubDirs | ffHidden));

  // A wildcard location sets the list, which stays for a later plain folder.
  ff.Count = 0;
  log.found.clear();
  ASSERT_NE(nullptr, ff.SetStartPath((t.root() + "\\*.txt").c_str()));
  EXPECT_EQ(1, ff.Find());
  ASSERT_NE(nullptr, ff.SetStartPath(t.Path("sub\\deep").c_str()));
  // This folder holds only d.c, so "*.txt" finds nothing here. The list must survive this call for
  // the next location to report sub\note.txt a second time.
  ff.Find(nullptr, nullptr, nullptr, nullptr, 0);
  ASSERT_NE(nullptr, ff.SetStartPath(t.Path("sub").c_str()));
  ff.Find();
  EXPECT_EQ((std::vector<std::string>{"sub\\note.txt", "sub\\note.txt"}), log.found);
  EXPECT_TRUE(rec.boxes.empty());
}

// The name a.c matches "*.c", "*.*" and "A.C", so it is reported three times unless OnceOnly is
// set. In sub, c.c matches the first two, and b.h matches only "*.*".
TEST(FileFind, OnceOnlyReportsANameOncePerFolder) {
  Tree t;
  Populate(t);
  for (bool once : {false, true}) {
    Log log(t.root());
    TFileFind ff(Collect, &log, ffSubDirs, t.root().c_str(), "*.c;*.*;A.C", nullptr);
    ff.OnceOnly = once;
    ff.Find();
    std::multiset<std::string> got = Set(log.found);
    EXPECT_EQ(once ? 1u : 3u, got.count("a.c")) << once;
    EXPECT_EQ(once ? 1u : 2u, got.count("sub\\c.c")) << once;
    EXPECT_EQ(1u, got.count("b.h")) << once;
  }
}

// Overlapping start locations of one run: each file once (same full path, whatever the case, a
// ".." or a short name in the location), and counted once; the next run starts afresh.
TEST(FileFind, EachFileOnceAcrossStartLocations) {
  Tree t;
  t.File("a.c");
  t.Dir("sub");
  t.File("sub\\c.c");
  t.Dir("Long Folder Name");
  t.File("Long Folder Name\\l.c");
  char shortName[MAX_PATH] = "";
  // On a volume that keeps no short names this call gives back the long path. The last case then
  // names the same folder twice and expects the same result.
  GetShortPathNameA(t.Path("Long Folder Name").c_str(), shortName, MAX_PATH);
  struct {
    const char* what;
    std::vector<std::string> locations;
    unsigned options;
    std::multiset<std::string> found;
  } cases[] = {
      {"a folder and its sub-folder", {t.root(), t.Path("sub")}, ffSubDirs,
       {"a.c", "sub\\c.c", "Long Folder Name\\l.c"}},
      {"the same folder in another case", {t.Path("sub"), t.Path("SUB")}, 0, {"sub\\c.c"}},
      {"a file, then its folder", {t.Path("sub\\c.c"), t.Path("sub")}, 0, {"sub\\c.c"}},
      {"a wildcard with ..", {t.Path("sub"), t.Path("sub\\..\\sub\\*.c")}, 0, {"sub\\c.c"}},
      {"a short name", {t.Path("Long Folder Name"), shortName}, 0, {"Long Folder Name\\l.c"}},
  };
  for (auto& c : cases) {
    Log log(t.root());
    TFileFind ff(Collect, &log, c.options, nullptr, "*.c", nullptr);
    // Starts one run, which then covers every location in the loop below.
    ff.ReportEachFileOnce();
    for (const std::string& at : c.locations) {
      ASSERT_NE(nullptr, ff.SetStartPath(at.c_str())) << c.what << ": " << at;
      // The -1 keeps the options given to the constructor; the first case relies on ffSubDirs
      // staying set.
      ff.Find(nullptr, nullptr, nullptr, nullptr, -1, nullptr);
    }
    EXPECT_EQ(c.found, Set(log.found)) << c.what;
    EXPECT_EQ(static_cast<int>(c.found.size()), ff.Count) << c.what;
  }
  // Without the call, and after a new call, a file is reported for every location again.
  Log log(t.root());
  TFileFind ff(Collect, &log, 0, t.Path("sub").c_str(), "*.c", nullptr);
  ff.Find();
  ff.Find();
  ff.ReportEachFileOnce();
  ff.Find();
  ff.Find();
  ff.ReportEachFileOnce();
  ff.Find();
  // The two calls before ReportEachFileOnce report the file twice, the two after it only once, and
  // the call after the second ReportEachFileOnce once more: 2 + 1 + 1 = 4.
  EXPECT_EQ(4u, log.found.size());
}

TEST(FileFind, MissingListOrCallback) {
  MsgBoxRecorder rec;
  Tree t;
  Populate(t);
  Log log(t.root());
  TFileFind ff(Collect, &log, ffHidden, t.root().c_str(), nullptr, nullptr);
  EXPECT_EQ(-1, ff.Find());  // no list: the caller reports
  // A lone ";" is answered like a missing list, with -1, while " ; ;" below is answered with 0.
  EXPECT_EQ(-1, ff.Find(nullptr, ";"));
  EXPECT_EQ(0, ff.Find(nullptr, " ; ;"));  // a list without a specification finds nothing
  EXPECT_TRUE(rec.boxes.empty());
  EXPECT_TRUE(log.found.empty());

  // The directory bits make "*" the list.
  TFileFind dirs(Collect, &log, ffDirsOnly, t.root().c_str(), nullptr, nullptr);
  // Only sub is left to report: hdir is hidden and ffHidden is not set, .git is skipped, and
  // sub\deep lies below the one level searched.
  EXPECT_EQ(1, dirs.Find());
  EXPECT_EQ(std::vector<std::string>{"sub"}, log.found);

  TFileFind none(nullptr, nullptr, 0, t.root().c_str(), "*", nullptr);
  // Without a callback, Find refuses to run and raises a message box itself, unlike the missing
  // list above, which raises none.
  EXPECT_EQ(-1, none.Find());
  ASSERT_EQ(1u, rec.boxes.size());
  EXPECT_EQ("No processing function pointer passed to TFileFind object", rec.boxes[0].text);
}

// The tree holds seven matching files, six in the root and one in sub. The abort is raised while
// the second is being reported, so exactly two are counted, with a message only under ffShowAbort.
TEST(FileFind, AbortStopsBeforeTheNextEntry) {
  Tree t;
  for (int i = 0; i < 6; ++i) t.File("f" + std::to_string(i) + ".txt");
  t.Dir("sub");
  t.File("sub\\g.txt");
  for (unsigned show : {0u, unsigned(ffShowAbort)}) {
    MsgBoxRecorder rec;
    TFileFind* finder = nullptr;
    Log log(t.root());
    // The hook has to exist before the finder that it stops, so it captures the pointer by
    // reference and the pointer is filled in once the finder is constructed.
    log.hook = [&](Log& l, TFoundFile*) {
      if (l.found.size() == 2) finder->Abort = true;
    };
    TFileFind ff(Collect, &log, ffSubDirs | show, t.root().c_str(), "*.txt", nullptr);
    finder = &ff;
    EXPECT_EQ(2, ff.Find());
    EXPECT_EQ(2u, log.found.size());
    if (show) {
      ASSERT_EQ(1u, rec.boxes.size());
      EXPECT_EQ("User aborted search!", rec.boxes[0].text);
    } else {
      EXPECT_TRUE(rec.boxes.empty());
    }
    // The next Find clears the flag and runs to the end.
    log.hook = nullptr;
    log.found.clear();
    // The count was not zeroed, so the two files from the aborted run are added to all seven. The
    // hook was removed first, as it would stop this run at its second file too.
    EXPECT_EQ(2 + 7, ff.Find());
  }
}

TEST(FileFind, FolderVanishingDuringTheRun) {
  MsgBoxRecorder rec;
  Tree t;
  t.File("top.txt");
  const char* const folders[] = {"a", "b", "c"};
  for (const char* d : folders) {
    t.Dir(d);
    t.File(std::string(d) + "\\f.txt");
  }
  // When the first sub-folder's file is reported, remove a folder not yet visited.
  Log log(t.root());
  std::string gone;
  // The report of top.txt has no folder and is passed over. The first report from a sub-folder
  // picks another one: if that was a, then b is removed. Once gone is set, later reports change
  // nothing.
  log.hook = [&](Log& l, TFoundFile*) {
    std::string visited = Folder(l.found.back());
    if (!gone.empty() || visited.empty()) return;
    for (const char* d : folders)
      if (visited != d) {
        gone = d;
        break;
      }
    RemoveTree(Long(t.Path(gone)));
  };
  for (const char* specs : {"*", "*.txt"}) {  // with and without the shared listing
    log.found.clear();
    // The hook does nothing while this is set, so it must be emptied for the second pass to remove
    // a folder again.
    gone.clear();
    rec.Clear();
    TFileFind ff(Collect, &log, ffSubDirs, t.root().c_str(), specs, nullptr);
    // top.txt and the files of the two remaining folders. The missing folder costs one message but
    // does not end the run.
    EXPECT_EQ(3, ff.Find()) << specs;
    ASSERT_EQ(1u, rec.boxes.size()) << specs;
    EXPECT_EQ("No such path: \"" + t.Path(gone) + "\"", rec.boxes[0].text);
    // The search path must be back at the start folder after the sub-folders, including the one
    // that could not be entered.
    EXPECT_EQ(t.root() + "\\", ff.GetSearchPath());
    // Restores the removed folder so that the next pass starts from the same tree.
    t.Dir(gone);
    t.File(gone + "\\f.txt");
  }
}

TEST(FileFind, PathsOverTheOldLimitAreFound) {
  MsgBoxRecorder rec;
  Tree t;
  // root\<dir1>: under MAX_PATH; root\<dir1>\<dir2> and root\<dir1>\<longname> over it.
  const size_t base = t.root().size();
  // Keeps the unsigned subtraction below from wrapping round when the temporary folder has a long
  // path.
  ASSERT_LT(base, 100u);
  // Root, backslash and this name make 201 characters whatever the root's length. The long file
  // name then brings the path to 276, and the nested folder to 282.
  const std::string dir1(200 - base, 'd');
  const std::string dir2(80, 'e');
  const std::string longname = std::string(70, 'n') + ".txt";
  t.Dir(dir1);
  t.File(dir1 + "\\short.txt");
  t.File(dir1 + "\\" + longname);
  t.Dir(dir1 + "\\" + dir2);
  t.File(dir1 + "\\" + dir2 + "\\lost.txt");
  t.Dir("z");
  t.File("z\\after.txt");

  // Every file is found (by both specifications), with nothing told.
  Log log(t.root());
  TFileFind ff(Collect, &log, ffSubDirs | ffNoticeTooLong, t.root().c_str(), "*.txt;*", nullptr);
  // Four files, each matched by both "*.txt" and "*"; without OnceOnly each match is reported and
  // counted, which is why the expected set holds every name twice.
  EXPECT_EQ(8, ff.Find());
  std::multiset<std::string> all;
  for (const std::string& name : {dir1 + "\\short.txt", dir1 + "\\" + longname, dir1 + "\\" + dir2 + "\\lost.txt",
                                  std::string("z\\after.txt")})
    all.insert({name, name});
  EXPECT_EQ(all, Set(log.found));
  EXPECT_TRUE(log.notices.empty());
  EXPECT_TRUE(rec.boxes.empty());

  // A start location over the system's limit is refused, and nothing half-set is searched.
  std::string huge = t.root() + "\\" + std::string(TFileFind::kSearchPathSize, 'x');
  EXPECT_EQ(nullptr, ff.SetStartPath(huge.c_str()));
  ASSERT_EQ(1u, rec.boxes.size());
  EXPECT_NE(std::string::npos, rec.boxes[0].text.find("Path too long"));
  EXPECT_EQ(-1, ff.Find());
  // Find returned -1 without adding a message to the one from SetStartPath.
  EXPECT_EQ(1u, rec.boxes.size());
}

TEST(FileFind, NoMatchNoticeForALongFolderIsWhole) {
  MsgBoxRecorder rec;
  Tree t;
  // The outer folder's path comes to 241 characters and the inner one's to 342, so the folder
  // named in the notice is itself over MAX_PATH. The test compares the entire text, which shows
  // any cut.
  const std::string dir = std::string(240 - t.root().size(), 'q') + "\\" + std::string(100, 'r');
  // The outer folder has to be made first, since Dir creates a single level.
  t.Dir(dir.substr(0, dir.find('\\')));
  t.Dir(dir);
  Log log(t.root());
  TFileFind ff(Collect, &log, ffReportNoMatch, t.Path(dir).c_str(), "*.none", nullptr);
  ASSERT_NE(nullptr, ff.GetSearchPath());
  EXPECT_EQ(0, ff.Find());
  ASSERT_EQ(1u, log.notices.size());
  EXPECT_EQ("******** No files matching " + t.Path(dir) + "\\*.none", log.notices[0]);
  EXPECT_TRUE(rec.boxes.empty());
}

TEST(FileFind, SpecificationNamingAFolder) {
  MsgBoxRecorder rec;
  Tree t;
  Populate(t);
  t.File("note.txt");
  t.File("sub\\deep\\note.txt");
  Log log(t.root());
  TFileFind ff(Collect, &log, 0, t.root().c_str(), "sub\\*.txt;sub/deep\\*.txt;*.txt", nullptr);
  ff.OnceOnly = true;  // the same name in different folders is not a repeat
  EXPECT_EQ(3, ff.Find());
  // The sub-folders are searched only because the specifications name them, as ffSubDirs is not
  // set. The reported path keeps the folder as it was written, including the forward slash in
  // "sub/deep".
  EXPECT_EQ((std::multiset<std::string>{"sub\\note.txt", "sub/deep\\note.txt", "note.txt"}), Set(log.found));
  EXPECT_TRUE(rec.boxes.empty());
}

// Exclusions: "!PATTERN" among the specifications, folders by name (at any depth) or by path,
// a start location that is itself left out; names compared without regard to case.
TEST(FileFind, ExclusionsLeaveOutFilesAndFolders) {
  Tree t;
  for (const char* d : {"node_modules", "src", "src\\node_modules", "src\\gen", "src\\gen\\Node_Modules"}) t.Dir(d);
  for (const char* f : {"app.js", "lib.MIN.js", "a1.js", "ab.js", "readme.txt", "node_modules\\x.js",
                        "src\\main.js", "src\\node_modules\\y.js", "src\\gen\\g.js", "src\\gen\\Node_Modules\\z.js"})
    t.File(f);
  const std::string src = t.Path("src"), gen = t.Path("src\\gen");
  struct Case {
    const char* name;
    const char* specs;
    std::vector<std::string> folders;
    std::string start;
    std::vector<std::string> found;
    // The contents of a folder left out are not counted, neither files nor folders. With "node_*"
    // and "g?n" the folders are node_modules, src\node_modules and src\gen, which makes 3; the
    // Node_Modules inside gen is never reached.
    int filesOut, foldersOut;
  } cases[] = {
      {"minified files", "*.js;!*.min.js", {}, t.root(),
       {"app.js", "a1.js", "ab.js", "node_modules\\x.js", "src\\main.js", "src\\node_modules\\y.js", "src\\gen\\g.js",
        "src\\gen\\Node_Modules\\z.js"}, 1, 0},
      {"a folder name at every depth, any case", "*.js", {"NODE_MODULES"}, t.root(),
       {"app.js", "lib.MIN.js", "a1.js", "ab.js", "src\\main.js", "src\\gen\\g.js"}, 0, 3},
      {"folder wildcard", "*.js", {"node_*", "g?n"}, t.root(),
       {"app.js", "lib.MIN.js", "a1.js", "ab.js", "src\\main.js"}, 0, 3},
      {"'?' and '*' in a file exclusion", "*.js;!a?.js", {}, t.root(),
       {"app.js", "lib.MIN.js", "node_modules\\x.js", "src\\main.js", "src\\node_modules\\y.js", "src\\gen\\g.js",
        "src\\gen\\Node_Modules\\z.js"}, 2, 0},
      {"exclusions only: every other file", "!*.js", {"node_modules", "src"}, t.root(), {"readme.txt"}, 4, 2},
      {"a file matched by two specifications counts once", "*.js;*.*;!*.MIN.*", {"src", "node_modules"}, t.root(),
       {"app.js", "a1.js", "ab.js", "app.js", "a1.js", "ab.js", "readme.txt"}, 1, 2},
      {"a folder by its path", "*.js", {gen + "\\"}, src, {"main.js", "node_modules\\y.js"}, 0, 1},
      {"a start location that is itself left out", "*.js", {src}, src, {}, 0, 1},
      {"a start location inside a folder left out", "*.js", {src}, gen, {}, 0, 1},
      {"a name does not leave out the start location", "*.js", {"gen"}, gen,
       {"g.js", "Node_Modules\\z.js"}, 0, 0},
      {"a file start location in a folder left out", "*.js", {src}, t.Path("src\\main.js"), {}, 1, 0},
      {"a wildcard start location keeps the file exclusions", "*.txt;!*.min.js", {"node_modules", "src"},
       t.Path("*.js"), {"app.js", "a1.js", "ab.js"}, 1, 2},
  };
  for (const Case& c : cases) {
    MsgBoxRecorder rec;
    Log log(t.root());
    TFileFind ff(Collect, &log, ffSubDirs | ffHidden, nullptr, nullptr, nullptr);
    ff.SetFileSpecs(c.specs, true);
    ff.SetExcludedFolders(c.folders);
    // Comes after the specifications on purpose: in the last case the location "*.js" takes the
    // place of "*.txt", while "!*.min.js" stays in force and still leaves out lib.MIN.js.
    ASSERT_NE(nullptr, ff.SetStartPath(c.start.c_str())) << c.name;
    // Cases that start in src or gen list their files relative to that folder, but Collect strips
    // only the tree's root. For src the prefix is "src\", which turns "src\main.js" into
    // "main.js".
    std::string prefix = c.start == src || c.start == gen ? c.start.substr(t.root().size() + 1) + "\\" : "";
    EXPECT_EQ(static_cast<int>(c.found.size()), ff.Find()) << c.name;
    std::vector<std::string> got;
    for (const std::string& f : log.found) got.push_back(f.compare(0, prefix.size(), prefix) == 0 ? f.substr(prefix.size()) : f);
    EXPECT_EQ(Set(c.found), Set(got)) << c.name;
    EXPECT_EQ(c.filesOut, ff.FilesLeftOut) << c.name;
    EXPECT_EQ(c.foldersOut, ff.FoldersLeftOut) << c.name;
    EXPECT_TRUE(rec.boxes.empty()) << c.name;
  }
}

// The whole name must match, without regard to case. A '?' stands for exactly one character, so
// "a?.js" takes "ab.js" but neither "a.js" nor "abc.js", while "*.*" also takes a name without a
// dot.
TEST(FileFind, NameMatchesLikeTheFinder) {
  struct Case {
    const char* name;
    const char* pattern;
    bool match;
  } cases[] = {
      {"a.min.js", "*.min.js", true}, {"A.MIN.JS", "*.min.js", true}, {"a.min.jsx", "*.min.js", false},
      {"ab.js", "a?.js", true},       {"a.js", "a?.js", false},       {"abc.js", "a?.js", false},
      {"noext", "*.*", true},         {"x", "*", true},               {"", "*", true},
      {"node_modules", "node_modules", true}, {"node_modules2", "node_modules", false},
      {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab", "*a*a*a*a*a*a*a*a*a*c", false},
  };
  // The last case fails only at the final letter, after ten '*' that can split the run of a's in a
  // huge number of ways. A matcher that tried every split would stall here.
  for (const Case& c : cases) EXPECT_EQ(c.match, TFileFind::NameMatches(c.name, c.pattern)) << c.name << " " << c.pattern;
}
