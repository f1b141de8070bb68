// The location picker in this process: where it opens, its spec box, what a click on a folder or
// on files picks, the OK rules, and the New... and Append... buttons of the main window run
// through the real modal loop by a scripted user.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "MainForm.h"
#include "MsgBoxRecorder.h"
#include "StartPoint.h"
#include "VxDriver.h"

using Strings = std::vector<std::string>;

namespace {

std::string Cwd() {
  char cwd[MAX_PATH] = "";
  GetCurrentDirectoryA(MAX_PATH, cwd);
  return cwd;
}
std::string CurrentRoot() { return Cwd().substr(0, 2) + "\\"; }

TEST(PickerRules, FirstStartLocation) {
  struct {
    const char* list;
    const char* first;
  } cases[] = {
      {"", "\\"},
      {";D:\\doc", "\\"},
      {"  ;D:\\doc", "\\"},
      {"C:\\src\\*.cpp;D:\\doc", "C:\\src\\*.cpp"},
      {"  C:\\a  ; b", "C:\\a"},
      {"C:\\only", "C:\\only"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.first, FirstStartLocation(c.list)) << c.list;
}

TEST(PickerRules, AppendAddsNewPathsAndBeepsForKnownOnes) {
  struct {
    const char* current;
    const char* picked;
    const char* result;
    size_t beeps;
  } cases[] = {
      {"C:\\a", "C:\\x\\1.c;C:\\x\\2.c;C:\\x\\3.c", "C:\\a;C:\\x\\1.c;C:\\x\\2.c;C:\\x\\3.c", 0},
      {"", "C:\\x", "C:\\x", 0},
      {"C:\\a;", "C:\\b", "C:\\a;C:\\b", 0},
      {"C:\\a;C:\\B", "c:\\b;C:\\c", "C:\\a;C:\\B;C:\\c", 1},
      {"C:\\a ; C:\\b", "C:\\A", "C:\\a ; C:\\b", 1},  // entries compared with white space trimmed
      {"C:\\a;", "C:\\a", "C:\\a", 1},
      {"C:\\a", "C:\\a\\f.c;C:\\a\\F.C", "C:\\a;C:\\a\\f.c", 1},  // also against what was just added
  };
  for (const auto& c : cases) {
    MsgBoxRecorder rec;
    EXPECT_EQ(c.result, AppendLocations(c.current, c.picked)) << c.current << " + " << c.picked;
    EXPECT_EQ(c.beeps, rec.beeps.size()) << c.current << " + " << c.picked;
    EXPECT_TRUE(rec.boxes.empty());
  }
}

// "C:\" and 193 CJK characters: 196 characters in 582 bytes.
std::string CjkPath(int n) {
  std::string s = "C:\\";
  for (int i = 0; i < n; ++i) s += "\xE6\xBC\xA2";
  return s;
}
const std::string kCjkFolder = CjkPath(193);

TEST(PickerRules, JoinedFilePathsStopWhenTheResultIsFull) {
  struct {
    const char* folder;
    Strings names;
    int size;
    std::string result;
    int added;
    const char* report;  // null: no box
  } cases[] = {
      {"C:\\x", {"a.c", "b.c"}, kPickerResultSize, "C:\\x\\a.c;C:\\x\\b.c", 2, nullptr},
      {"C:\\", {"a.c"}, kPickerResultSize, "C:\\a.c", 1, nullptr},
      // Characters are counted, not bytes: 193 CJK characters take 579 bytes of UTF-8.
      {kCjkFolder.c_str(), {"a.c"}, kPickerResultSize, kCjkFolder + "\\a.c", 1, nullptr},
      {kCjkFolder.c_str(), {"a.c", "b.c", "c.c"}, 400, kCjkFolder + "\\a.c", 1,
       "Not enough room for all the selected file paths. 1 have been retrieved (2 remaining). Please try again "
       "for the others"},
      // "C:\d\aaaa" takes 9 characters + ';' + NUL: two fit in 21, not in 20.
      {"C:\\d", {"aaaa", "bbbb", "cccc"}, 21, "C:\\d\\aaaa;C:\\d\\bbbb", 2,
       "Not enough room for all the selected file paths. 2 have been retrieved (1 remaining). Please try again "
       "for the others"},
      {"C:\\d", {"aaaa", "bbbb", "cccc"}, 20, "C:\\d\\aaaa", 1,
       "Not enough room for all the selected file paths. 1 have been retrieved (2 remaining). Please try again "
       "for the others"},
  };
  for (const auto& c : cases) {
    MsgBoxRecorder rec;
    std::string result = "#";
    EXPECT_EQ(c.added, JoinFilePaths(c.folder, c.names, result, c.size)) << c.size;
    EXPECT_EQ(c.result, result);
    ASSERT_EQ(c.report ? 1u : 0u, rec.boxes.size());
    if (c.report) {
      EXPECT_EQ(c.report, rec.boxes[0].text);
    }
  }
}

// Tests with windows: a throwaway tree, the product key cleared, the current directory kept.
class PickerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { vx::Application().Initialize(); }
  void SetUp() override {
    vxreg::DeleteProductKey();
    oldCwd_ = Cwd();
    tree_ = std::make_unique<TempTree>("picker");
    src_ = tree_->Dir("src");
    tree_->Dir("src\\lib");
    tree_->Dir("src\\app");
    for (const char* f : {"src\\1.c", "src\\2.c", "src\\3.c", "src\\util.h", "src\\notes.txt", "src\\lib\\x.c"})
      tree_->Write(f, "x\r\n");
  }
  void TearDown() override {
    picker_.reset();
    SetCurrentDirectoryA(oldCwd_.c_str());
    tree_.reset();
    vxreg::DeleteProductKey();
  }
  TFormStartPoint& Open(const char* location, const Strings* specs = nullptr) {
    picker_ = std::make_unique<TFormStartPoint>(nullptr, specs, location);
    return *picker_;
  }
  static Strings Files(const TFormStartPoint& p) {
    Strings out;
    for (int i = 0; i < p.FileListBox->Count(); ++i) out.push_back(p.FileListBox->Item(i));
    return out;
  }

  std::string oldCwd_, src_;
  std::unique_ptr<TempTree> tree_;
  std::unique_ptr<TFormStartPoint> picker_;
};

// What the user's click in a list or pick in a combo box sends to the picker.
void Notify(vx::TControl& c, int code) {
  SendMessageA(c.Form().Handle(), WM_COMMAND, MAKEWPARAM(c.Id(), code), reinterpret_cast<LPARAM>(c.Handle()));
}
void ClickFolder(TFormStartPoint& p, const std::string& path) {
  for (int i = 0; i < p.DirectoryListBox->Count(); ++i)
    if (p.DirectoryListBox->ItemPath(i) == path) {
      p.DirectoryListBox->SetItemIndex(i);
      Notify(*p.DirectoryListBox, LBN_SELCHANGE);
      return;
    }
  ADD_FAILURE() << "no folder item " << path;
}
// Selects these files (and no others), the focus on the last one, as Ctrl+clicks would.
void ClickFiles(TFormStartPoint& p, const Strings& names) {
  p.FileListBox->ClearSelection();
  for (const std::string& name : names) {
    int i = static_cast<int>(SendMessageA(p.FileListBox->Handle(), LB_FINDSTRINGEXACT, -1,
                                          reinterpret_cast<LPARAM>(name.c_str())));
    ASSERT_GE(i, 0) << name;
    p.FileListBox->SetSelected(i, true);
    SendMessageA(p.FileListBox->Handle(), LB_SETCARETINDEX, i, FALSE);
  }
  Notify(*p.FileListBox, LBN_SELCHANGE);
}

TEST_F(PickerTest, OpensAtTheFirstLocationOrWhereItCan) {
  std::string root = tree_->Path(), drive = root.substr(0, 3), home = CurrentRoot();
  struct {
    std::string location;
    std::string start;   // what the location comes to
    std::string folder;  // the folder opened
  } cases[] = {
      {src_, src_, src_},
      {src_ + "\\", src_, src_},
      {src_ + "\\*.cpp", src_, src_},
      {src_ + "\\1.c", src_, src_},
      {root + "\\gone", root, root},  // no longer there: its parent
      {root + "\\gone\\deeper", "\\", home},
      {"", "\\", home},
      {"\\", "\\", home},
      {drive.substr(0, 2), drive, drive},  // "C:" is the root of C:
      {drive + "nothing-here.txt", drive, drive},
  };
  for (const auto& c : cases) {
    SetCurrentDirectoryA(oldCwd_.c_str());  // the picker browses with the current directory
    EXPECT_EQ(c.start, StartFolderOf(c.location.c_str())) << c.location;
    TFormStartPoint& p = Open(c.location.c_str());
    EXPECT_EQ(c.folder, p.DirectoryListBox->Directory()) << c.location;
    EXPECT_EQ(toupper(c.folder[0]), p.DriveComboBox->Drive()) << c.location;
    EXPECT_STREQ("", p.SelectedPaths());
    EXPECT_FALSE(p.ResultIsFolder);
    EXPECT_EQ("Select a file or directory to search", p.Caption());
  }
}

TEST_F(PickerTest, SpecBoxTakesTheHistoryAndFiltersTheFiles) {
  struct {
    bool null;
    Strings items;
    Strings expectItems;
    Strings files;
  } cases[] = {
      {true, {}, {}, {"1.c", "2.c", "3.c", "notes.txt", "util.h"}},
      {false, {}, {"*.*"}, {"1.c", "2.c", "3.c", "notes.txt", "util.h"}},
      {false, {"*.c;*.h", "*.txt"}, {"*.c;*.h", "*.txt", "*.*"}, {"1.c", "2.c", "3.c", "util.h"}},
      {false, {"*.h", "*.*"}, {"*.h", "*.*"}, {"util.h"}},
  };
  for (const auto& c : cases) {
    TFormStartPoint& p = Open(src_.c_str(), c.null ? nullptr : &c.items);
    Strings items;
    for (int i = 0; i < p.cboFileSpec->Count(); ++i) items.push_back(p.cboFileSpec->Item(i));
    EXPECT_EQ(c.expectItems, items);
    EXPECT_EQ(c.expectItems.empty() ? "" : c.expectItems[0], p.cboFileSpec->Text());
    EXPECT_EQ(c.files, Files(p));
  }
  // Typing a spec list, then picking an entry from the drop-down list.
  Strings history{"*.txt"};
  TFormStartPoint& p = Open(src_.c_str(), &history);
  SetWindowTextA(p.cboFileSpec->EditHandle(), " *.h ; 1.*;2.c");
  Notify(*p.cboFileSpec, CBN_EDITCHANGE);
  EXPECT_EQ((Strings{"1.c", "2.c", "util.h"}), Files(p));
  p.cboFileSpec->SetItemIndex(1);  // "*.*"
  Notify(*p.cboFileSpec, CBN_SELCHANGE);
  EXPECT_EQ(5u, Files(p).size());
}

TEST_F(PickerTest, AClickPicksAFolderOrFiles) {
  TFormStartPoint& p = Open(src_.c_str());
  ClickFolder(p, src_ + "\\lib");
  EXPECT_EQ(src_ + "\\lib", p.DirectoryListBox->Directory());  // the click opened it
  EXPECT_EQ("Selected directory: " + src_ + "\\lib", p.Caption());
  EXPECT_EQ(src_ + "\\lib", p.SelectedPaths());
  EXPECT_TRUE(p.ResultIsFolder);
  EXPECT_EQ(Strings{"x.c"}, Files(p));

  ClickFolder(p, src_);  // back up: a parent item opens the parent
  ClickFiles(p, {"2.c"});
  EXPECT_EQ("Selected file: " + src_ + "\\2.c", p.Caption());
  EXPECT_EQ(src_ + "\\2.c", p.SelectedPaths());
  EXPECT_FALSE(p.ResultIsFolder);
  EXPECT_EQ(-1, p.DirectoryListBox->ItemIndex());  // the folder is no longer picked

  ClickFolder(p, src_ + "\\app");  // a folder click drops the file selection
  EXPECT_EQ(0, p.FileListBox->SelCount());
  EXPECT_TRUE(p.ResultIsFolder);
}

TEST_F(PickerTest, OkTakesTheFolderOrEverySelectedFile) {
  MsgBoxRecorder rec;
  TFormStartPoint& p = Open(src_.c_str());
  // Nothing picked yet: asked to pick, and it stays open.
  p.btnOK->Click();
  ASSERT_EQ(1u, rec.boxes.size());
  EXPECT_EQ("Please select a file or directory", rec.boxes[0].text);
  EXPECT_EQ(vx::mrNone, p.GetModalResult());

  struct {
    Strings files;       // empty: the folder lib is clicked instead
    int modalResult;
    std::string result;
    int count;
  } cases[] = {
      {{}, vx::mrOk, src_ + "\\lib", 0},
      {{"2.c"}, vx::mrOk, src_ + "\\2.c", 1},
      {{"3.c", "1.c", "util.h"}, vx::mrOk, src_ + "\\1.c;" + src_ + "\\3.c;" + src_ + "\\util.h", 3},
  };
  for (const auto& c : cases) {
    Open(src_.c_str());
    TFormStartPoint& q = *picker_;
    if (c.files.empty()) {
      ClickFolder(q, src_ + "\\lib");
    } else {
      ClickFiles(q, c.files);
    }
    q.btnOK->Click();
    EXPECT_EQ(c.modalResult, q.GetModalResult());
    EXPECT_EQ(c.result, q.SelectedPaths());
    EXPECT_EQ(c.count, q.FilePathCount);
  }
  EXPECT_EQ(1u, rec.boxes.size());
}

// The focused file is not always a selected one (Ctrl+click takes a file out of the selection):
// the one selected file is what OK returns.
TEST_F(PickerTest, OkReturnsTheSelectedFileNotTheFocusedOne) {
  TFormStartPoint& p = Open(src_.c_str());
  ClickFiles(p, {"1.c", "3.c"});
  p.FileListBox->SetSelected(2, false);  // Ctrl+click on 3.c again: the focus stays on it
  Notify(*p.FileListBox, LBN_SELCHANGE);
  EXPECT_EQ(src_ + "\\3.c", p.SelectedPaths());  // what the caption shows
  p.btnOK->Click();
  EXPECT_EQ(vx::mrOk, p.GetModalResult());
  EXPECT_EQ(src_ + "\\1.c", p.SelectedPaths());
  EXPECT_EQ(1, p.FilePathCount);
}

TEST_F(PickerTest, OkWithNoFileLeftSelectedCancels) {
  TFormStartPoint& p = Open(src_.c_str());
  ClickFiles(p, {"1.c"});
  p.FileListBox->ClearSelection();
  p.btnOK->Click();
  EXPECT_EQ(vx::mrCancel, p.GetModalResult());
  EXPECT_STREQ("", p.SelectedPaths());
  EXPECT_EQ(0, p.FilePathCount);
}

TEST_F(PickerTest, CancelEscAndF1) {
  MsgBoxRecorder rec;
  TFormStartPoint& p = Open(src_.c_str());
  ClickFiles(p, {"1.c", "2.c"});
  p.btnOK->Click();
  ASSERT_EQ(2, p.FilePathCount);
  p.SetModalResult(vx::mrNone);
  p.btnCancel->Click();
  EXPECT_EQ(vx::mrCancel, p.GetModalResult());
  EXPECT_STREQ("", p.SelectedPaths());
  EXPECT_EQ(0, p.FilePathCount);

  p.SetModalResult(vx::mrNone);
  EXPECT_TRUE(p.PreviewKey(VK_ESCAPE));
  EXPECT_EQ(vx::mrCancel, p.GetModalResult());
  // F1 opens the picker's help topic (no help in this process: the report says so).
  EXPECT_TRUE(p.PreviewKey(VK_F1));
  ASSERT_EQ(1u, rec.boxes.size());
  EXPECT_NE(std::string::npos, rec.boxes[0].text.find("has not been loaded")) << rec.boxes[0].text;
}

// Browsing folders and drives, then Cancel, leaves the program's current folder where it was: a
// start location "." is taken from it.
TEST_F(PickerTest, BrowsingLeavesTheCurrentFolderAlone) {
  ASSERT_TRUE(SetCurrentDirectoryA(tree_->Path().c_str()));
  const std::string before = Cwd();
  TFormStartPoint& p = Open(src_.c_str());
  ClickFolder(p, src_ + "\\lib");
  ASSERT_EQ(src_ + "\\lib", p.DirectoryListBox->Directory());
  EXPECT_EQ(before, Cwd());
  if (p.DriveComboBox->SetDrive('Z') && toupper(before[0]) != 'Z') {  // Wine's drive of the root
    Notify(*p.DriveComboBox, CBN_SELCHANGE);
    EXPECT_EQ('Z', p.DirectoryListBox->Directory()[0]);
    EXPECT_EQ(before, Cwd());
  }
  p.btnCancel->Click();
  EXPECT_EQ(before, Cwd());
}

TEST_F(PickerTest, AFolderThatCannotBeOpenedSaysSoAndKeepsTheOpenOne) {
  MsgBoxRecorder rec;
  TFormStartPoint& p = Open(src_.c_str());
  const std::string gone = src_ + "\\app";
  ASSERT_TRUE(RemoveDirectoryA(gone.c_str()));  // listed, then removed before the click
  ClickFolder(p, gone);
  ASSERT_EQ(1u, rec.boxes.size());
  EXPECT_EQ("The folder " + gone + " cannot be opened", rec.boxes[0].text);
  EXPECT_EQ(src_, p.DirectoryListBox->Directory());
  EXPECT_EQ(p.DirectoryListBox->OpenIndex(), p.DirectoryListBox->ItemIndex());  // the open one highlighted
  EXPECT_EQ(Strings{"lib"}, Strings{p.DirectoryListBox->Item(p.DirectoryListBox->Count() - 1)});
  EXPECT_EQ(5u, Files(p).size());  // the open folder's files
  EXPECT_EQ("Selected directory: " + src_, p.Caption());
}

// Every look at a location is made with the system's "No disk" box turned off: GetFileAttributesW
// (paths reach the system in UTF-16, at any length) of this program is replaced by one that notes
// the error mode it was called in.
std::vector<UINT> g_seenErrorModes;
DWORD(WINAPI* g_realGetFileAttributesW)(LPCWSTR) = nullptr;
DWORD WINAPI NotingGetFileAttributesW(LPCWSTR path) {
  g_seenErrorModes.push_back(GetErrorMode());
  return g_realGetFileAttributesW(path);
}
// Points this program's import of name (from kernel32) at fn; returns the old entry, or null.
void* PatchImport(const char* name, void* fn) {
  auto* base = reinterpret_cast<BYTE*>(GetModuleHandleA(nullptr));
  auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + reinterpret_cast<IMAGE_DOS_HEADER*>(base)->e_lfanew);
  const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  for (auto* d = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress); d->Name; ++d) {
    if (lstrcmpiA(reinterpret_cast<char*>(base + d->Name), "kernel32.dll") != 0) continue;
    auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->OriginalFirstThunk);
    auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->FirstThunk);
    for (; names->u1.AddressOfData; ++names, ++slots) {
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
      auto* byName = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
      if (lstrcmpA(reinterpret_cast<char*>(byName->Name), name) != 0) continue;
      void* old = reinterpret_cast<void*>(slots->u1.Function);
      DWORD protect;
      VirtualProtect(&slots->u1.Function, sizeof(void*), PAGE_READWRITE, &protect);
      slots->u1.Function = reinterpret_cast<ULONG_PTR>(fn);
      VirtualProtect(&slots->u1.Function, sizeof(void*), protect, &protect);
      return old;
    }
  }
  return nullptr;
}

TEST_F(PickerTest, LooksAtLocationsWithoutTheNoDiskBox) {
  g_seenErrorModes.clear();
  void* old = PatchImport("GetFileAttributesW", reinterpret_cast<void*>(&NotingGetFileAttributesW));
  ASSERT_NE(nullptr, old);
  g_realGetFileAttributesW = reinterpret_cast<DWORD(WINAPI*)(LPCWSTR)>(old);
  {
    TFormStartPoint& p = Open((src_ + "\\gone").c_str());  // a location that is not there: its parent
    ClickFolder(p, src_ + "\\lib");
    picker_.reset();
  }
  PatchImport("GetFileAttributesW", old);
  ASSERT_FALSE(g_seenErrorModes.empty());
  for (UINT mode : g_seenErrorModes) EXPECT_TRUE(mode & SEM_FAILCRITICALERRORS) << mode;
}

// A first location longer than 299 bytes (but not characters) opens where it points.
TEST_F(PickerTest, OpensAtALongFirstLocationInAnyScript) {
  const std::string cjk = "\xE6\x96\x87\xE5\xAD\x97\xE5\x88\x97";  // three CJK characters, 9 bytes
  std::string name;
  for (int i = 0; i < 20; ++i) name += cjk;  // 60 characters, 180 bytes
  const std::string deep = tree_->Dir(name + "\\" + name);
  ASSERT_GT(deep.size(), 299u);
  ASSERT_TRUE(GetFileAttributesA(deep.c_str()) & FILE_ATTRIBUTE_DIRECTORY);
  for (const std::string& location : {deep, deep + "\\*.c"}) {
    EXPECT_EQ(deep, StartFolderOf(location.c_str()));
    EXPECT_EQ(deep, Open(location.c_str()).DirectoryListBox->Directory());
  }
}

// ---- The main window's buttons, with a scripted user in the picker's modal loop ----

// Each step runs once the picker is up (again); after the last one, or after 10 s, Cancel.
class PickerScript {
 public:
  using Step = std::function<void(TFormStartPoint&)>;
  explicit PickerScript(std::vector<Step> steps) : steps_(std::move(steps)) {
    active_ = this;
    start_ = GetTickCount();
    timer_ = SetTimer(nullptr, 0, 30, &Tick);
  }
  ~PickerScript() {
    KillTimer(nullptr, timer_);
    active_ = nullptr;
  }
  size_t shows = 0;

 private:
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    PickerScript* s = active_;
    TFormStartPoint* p = frmStartPoint;
    if (!s || !p || !p->Visible() || p->GetModalResult() != vx::mrNone) return;
    if (s->shows < s->steps_.size() && GetTickCount() - s->start_ < 10000) s->steps_[s->shows++](*p);
    else p->btnCancel->Click();
  }
  static PickerScript* active_;
  std::vector<Step> steps_;
  UINT_PTR timer_ = 0;
  DWORD start_ = 0;
};
PickerScript* PickerScript::active_ = nullptr;

class PickButtonsTest : public PickerTest {
 protected:
  void SetUp() override {
    PickerTest::SetUp();
    frm_ = std::make_unique<TMainFrm>();
    frm_->Show();
  }
  void TearDown() override {
    frm_.reset();
    PickerTest::TearDown();
  }
  void Press(bool append, std::vector<PickerScript::Step> steps) {
    PickerScript script(std::move(steps));
    btnDirClick(*frm_, append);
    EXPECT_EQ(nullptr, frmStartPoint);
  }
  std::string List() const { return frm_->cboStartDirs->Text(); }
  std::string Newest() const { return frm_->cboStartDirs->Item(0); }

  std::unique_ptr<TMainFrm> frm_;
};

TEST_F(PickButtonsTest, NewReplacesTheListAndEntersItInTheHistory) {
  frm_->cboStartDirs->SetText((src_ + "\\*.cpp;D:\\doc").c_str());
  std::string opened;
  Press(false, {[&](TFormStartPoint& p) {
    opened = p.DirectoryListBox->Directory();
    ClickFolder(p, src_ + "\\lib");
    p.btnOK->Click();
  }});
  EXPECT_EQ(src_, opened);
  EXPECT_EQ(src_ + "\\lib", List());
  EXPECT_EQ(src_ + "\\lib", Newest());
}

// A folder whose path takes more than the result's 520 bytes in UTF-8, but far fewer characters:
// a file picked in it comes back whole, and an append counts its characters.
TEST_F(PickButtonsTest, PathsInAnyScriptAreCountedInCharacters) {
  std::string name;
  for (int i = 0; i < 170; ++i) name += "\xE6\xBC\xA2";  // 170 CJK characters, 510 bytes
  const std::string dir = tree_->Dir(name);
  tree_->Write(name + "\\a.c", "x\r\n");
  ASSERT_GT(dir.size() + 4, 520u);
  MsgBoxRecorder rec;
  frm_->cboStartDirs->SetText(src_.c_str());
  Press(false, {[&](TFormStartPoint& p) {
    ASSERT_TRUE(p.DirectoryListBox->SetDirectory(dir.c_str()));
    ClickFiles(p, {"a.c"});
    p.btnOK->Click();
  }});
  EXPECT_EQ(dir + "\\a.c", List());
  EXPECT_EQ(dir + "\\a.c", Newest());
  EXPECT_TRUE(rec.boxes.empty()) << rec.boxes[0].text;
  const int chars = static_cast<int>(List().size()) - 2 * 170;  // each CJK character: 3 bytes, 1 character
  EXPECT_EQ(chars + 6 + 2, AppendedLength(List(), "C:\\x.c"));
}

TEST_F(PickButtonsTest, NewOpensAtTheRootWhenTheListIsEmptyAndCancelKeepsIt) {
  std::string opened, home = CurrentRoot();
  Press(false, {[&](TFormStartPoint& p) {
    opened = p.DirectoryListBox->Directory();
    p.btnCancel->Click();
  }});
  EXPECT_EQ(home, opened);
  EXPECT_EQ("", List());
  EXPECT_EQ(0, frm_->cboStartDirs->Count());
}

TEST_F(PickButtonsTest, AppendAddsTheFilesAndBeepsForOneAlreadyThere) {
  MsgBoxRecorder rec;
  frm_->cboStartDirs->SetText("C:\\a");
  Press(true, {[&](TFormStartPoint& p) {
    ASSERT_TRUE(p.DirectoryListBox->SetDirectory(src_.c_str()));  // the user browses there
    ClickFiles(p, {"1.c", "2.c", "3.c"});
    p.btnOK->Click();
  }});
  std::string three = "C:\\a;" + src_ + "\\1.c;" + src_ + "\\2.c;" + src_ + "\\3.c";
  EXPECT_EQ(three, List());
  EXPECT_EQ(three, Newest());
  EXPECT_TRUE(rec.beeps.empty());

  // The same file again, typed in another letter case in the list: a beep, nothing added.
  std::string upper = three;
  for (char& c : upper) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  frm_->cboStartDirs->SetText(upper.c_str());
  Press(true, {[&](TFormStartPoint& p) {
    ASSERT_TRUE(p.DirectoryListBox->SetDirectory(src_.c_str()));
    ClickFiles(p, {"2.c", "util.h"});
    p.btnOK->Click();
  }});
  EXPECT_EQ(upper + ";" + src_ + "\\util.h", List());
  EXPECT_EQ(1u, rec.beeps.size());
  EXPECT_TRUE(rec.boxes.empty());
}

TEST_F(PickButtonsTest, AppendUpToTheLimitIsTakenOneMoreIsRefused) {
  std::string picked = src_ + "\\lib";
  for (int total : {639, 640}) {
    MsgBoxRecorder rec;
    // A list whose length with the picked folder and 2 comes to `total`.
    std::string list = "C:\\" + std::string(total - 2 - picked.size() - 3, 'x');
    frm_->cboStartDirs->SetText(list.c_str());
    size_t reshown = 0;
    Press(true, {[&](TFormStartPoint& p) {
                   ASSERT_TRUE(p.DirectoryListBox->SetDirectory(src_.c_str()));
                   ClickFolder(p, picked);
                   p.btnOK->Click();
                 },
                 [&](TFormStartPoint& p) {  // shown again after the report, as it was left
                   reshown = p.DirectoryListBox->Directory() == picked ? 1 : 0;
                   p.btnCancel->Click();
                 }});
    if (total == 639) {
      EXPECT_EQ(list + ";" + picked, List());
      EXPECT_TRUE(rec.boxes.empty());
      // The newest history entry, by its length: Wine's ANSI conversion of a list item longer than
      // 511 characters overruns its buffer unless the form layer reads the item in UTF-16.
      HWND combo = frm_->cboStartDirs->Handle();
      EXPECT_EQ(static_cast<LRESULT>(List().size()), SendMessageA(combo, CB_GETLBTEXTLEN, 0, 0));
      SendMessageA(combo, CB_RESETCONTENT, 0, 0);
    } else {
      EXPECT_EQ(list, List()) << "Cancel after the report keeps the list";
      ASSERT_EQ(1u, rec.boxes.size());
      EXPECT_EQ("The selected directory/file(s), along with the existing path(s), are too long (640 bytes). "
                "Max allowed is 639",
                rec.boxes[0].text);
      EXPECT_EQ(1u, reshown);
    }
  }
}

}  // namespace
