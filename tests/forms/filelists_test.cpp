// Drive box, folder list and file list: name patterns, folder paths, and the three controls
// linked on a form over a throwaway folder tree.
#include <gtest/gtest.h>
#include <windows.h>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>
#include "WineFonts.h"
#include "FormsTestUtil.h"

using namespace vx;
using Names = std::vector<std::string>;

namespace {

// A folder tree under the temp directory, removed with everything in it.
class Tree {
 public:
  Tree() {
    char tmp[MAX_PATH] = "";
    GetTempPathA(MAX_PATH, tmp);
    char name[MAX_PATH];
    // The process id and tick count keep separate runs apart. GetTempPathA ends its result with a
    // backslash, so the format needs none.
    std::snprintf(name, sizeof name, "%svx-lists-%lu-%lu", tmp, GetCurrentProcessId(), GetTickCount());
    char full[MAX_PATH];
    // The full path gives the tests a normalised root, which they compare as text with the paths
    // the controls report.
    GetFullPathNameA(name, MAX_PATH, full, nullptr);
    root_ = full;
    CreateDirectoryA(root_.c_str(), nullptr);
  }
  ~Tree() { Remove(root_); }
  const std::string& Root() const { return root_; }
  // Creates the path level by level, since CreateDirectoryA makes one level at a time: "src\\lib"
  // makes src, then src\lib. A level that already exists just fails to be created, so calls may
  // share parents.
  std::string Dir(const std::string& rel) {
    std::string full = root_;
    size_t pos = 0;
    while (pos <= rel.size()) {
      size_t next = rel.find('\\', pos);
      if (next == std::string::npos) next = rel.size();
      full += "\\" + rel.substr(pos, next - pos);
      CreateDirectoryA(full.c_str(), nullptr);
      pos = next + 1;
    }
    return full;
  }
  // Makes an empty file, creating its parent folders first. The path is returned whether or not
  // the file could be created.
  std::string File(const std::string& rel, DWORD attributes = FILE_ATTRIBUTE_NORMAL) {
    size_t slash = rel.rfind('\\');
    if (slash != std::string::npos) Dir(rel.substr(0, slash));
    std::string full = root_ + "\\" + rel;
    HANDLE h = CreateFileA(full.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, attributes, nullptr);
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    return full;
  }

 private:
  // Empties the folder depth first, because RemoveDirectoryA refuses one that still has entries.
  // The search handle is closed before the removal, as an open search keeps the folder in use.
  static void Remove(const std::string& dir) {
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((dir + "\\*").c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE) {
      do {
        std::string name = fd.cFileName, full = dir + "\\" + name;
        // Following ".." would carry the deletion up out of the tree. The continue still runs
        // FindNextFileA in the loop condition, so the search moves on.
        if (name == "." || name == "..") continue;
        // A read-only attribute would make the delete fail, so attributes are reset first.
        SetFileAttributesA(full.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) Remove(full);
        else DeleteFileA(full.c_str());
      } while (FindNextFileA(h, &fd));
      FindClose(h);
    }
    RemoveDirectoryA(dir.c_str());
  }
  std::string root_;
};

// Parts are cut at semicolons, trimmed of spaces and tabs, and dropped when empty, with their
// order kept. Thus ";*.c;;*.h;" yields two patterns, and a mask of blanks yields none.
TEST(FileMask, SplitsIntoNamePatterns) {
  struct {
    const char* mask;
    Names parts;
  } cases[] = {
      {"*.c", {"*.c"}},
      {"*.c;*.h", {"*.c", "*.h"}},
      {"  *.c ;\t*.h  ", {"*.c", "*.h"}},
      {";*.c;;*.h;", {"*.c", "*.h"}},
      {"", {}},
      {" ; ", {}},
      {"sub\\*.c;*.h;c:*.x;a/b", {"*.h"}},  // parts naming other folders are not this folder's files
  };
  for (const auto& c : cases) EXPECT_EQ(c.parts, SplitFileMask(c.mask)) << c.mask;
}

// Matching and ordering ignore case: "a.C" finds A.c, and notes.txt comes before Readme, which a
// plain byte order would reverse.
TEST(FileMask, ListsEachMatchingFileOnceInNameOrder) {
  Tree tree;
  for (const char* f : {"b.c", "A.c", "main.h", "notes.txt", "Readme", "x.cpp"}) tree.File(f);
  // These three match "*.c" or "*.*" by name, yet no expected list has them: hidden files, system
  // files and folders stay out.
  tree.File("hidden.c", FILE_ATTRIBUTE_HIDDEN);
  tree.File("system.c", FILE_ATTRIBUTE_SYSTEM);
  tree.Dir("folder.c");
  struct {
    const char* mask;
    Names names;
  } cases[] = {
      {"*.c", {"A.c", "b.c"}},
      {"*.c;*.h", {"A.c", "b.c", "main.h"}},
      {"*.h;*.c", {"A.c", "b.c", "main.h"}},               // name order whatever the order of the specs
      {"*.c;b*;a.C", {"A.c", "b.c"}},                       // overlapping specs: each file once
      {" *.txt ; ; readme ", {"notes.txt", "Readme"}},
      {"*.*", {"A.c", "b.c", "main.h", "notes.txt", "Readme", "x.cpp"}},
      {"*.zip", {}},
      {"", {}},
      {"..\\*.c", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(c.names, ListMatchingFiles(tree.Root(), c.mask)) << c.mask;
  // A folder that does not exist gives an empty list, the same as one without matches.
  EXPECT_EQ(Names{}, ListMatchingFiles(tree.Root() + "\\missing", "*.*"));
}

// The root keeps its trailing backslash and the case of its drive letter; slashes become
// backslashes and doubled ones collapse. A network root needs both server and share. "C:src" is
// refused because it depends on the current directory of that drive.
TEST(FolderPath, SplitsRootAndNames) {
  struct {
    const char* path;
    bool ok;
    const char* root;
    Names names;
  } cases[] = {
      {"C:\\src\\lib", true, "C:\\", {"src", "lib"}},
      {"C:\\src\\lib\\", true, "C:\\", {"src", "lib"}},
      {"d:/a//b", true, "d:\\", {"a", "b"}},
      {"C:\\", true, "C:\\", {}},
      {"\\\\srv\\share\\dir", true, "\\\\srv\\share\\", {"dir"}},
      {"\\\\srv\\share", true, "\\\\srv\\share\\", {}},
      {"\\\\srv", false, "", {}},
      {"\\\\\\share", false, "", {}},
      {"src\\lib", false, "", {}},
      {"C:src", false, "", {}},
  };
  for (const auto& c : cases) {
    // Both start empty for each row, so the refused paths also show that nothing is left in the
    // outputs.
    std::string root;
    Names names;
    EXPECT_EQ(c.ok, SplitFolderPath(c.path, root, names)) << c.path;
    EXPECT_EQ(c.root, root) << c.path;
    EXPECT_EQ(c.names, names) << c.path;
  }
}

enum { idDrive = 200, idFolders, idFiles };

class ListsForm : public TForm {
 public:
  // Creates the three controls, then links them so that a drive pick drives the folder list and
  // the folder list drives the file list.
  ListsForm() {
    FormSpec spec;
    spec.caption = "File lists test";
    spec.clientWidth = 480;
    spec.clientHeight = 320;
    Create(spec);
    static const ControlSpec table[] = {
        {ckDriveCombo, idDrive, 8, 8, 200, 0, nullptr, "Select drive"},
        {ckFolderList, idFolders, 8, 40, 200, 270, nullptr, "Folders"},
        {ckFileList, idFiles, 216, 8, 256, 302, nullptr, "Files"},
    };
    CreateControls(table);
    drive = Get<TDriveComboBox>(idDrive);
    folders = Get<TFolderList>(idFolders);
    files = Get<TFileList>(idFiles);
    LinkFileControls(drive, folders, files);
    // Attached last, so a folder opened while the controls are created or linked would not be
    // recorded, and the tests count from zero.
    folders->OnChange = [this](TControl&) { changes.push_back(folders->Directory()); };
  }
  // What the user's pick of a list item would send.
  void Notify(TControl& c, int code) {
    SendMessageA(Handle(), WM_COMMAND, MAKEWPARAM(c.Id(), code), reinterpret_cast<LPARAM>(c.Handle()));
  }
  TDriveComboBox* drive = nullptr;
  TFolderList* folders = nullptr;
  TFileList* files = nullptr;
  Names changes;
};

class LinkedLists : public testing::Test {
 protected:
  // The current directory is saved before the form exists, because opening a folder moves it.
  void SetUp() override {
    formstest::InitOnce();
    char cwd[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, cwd);
    oldCwd_ = cwd;
    tree.Dir("src\\lib");
    tree.Dir("src\\app");
    tree.Dir("src\\Docs");
    for (const char* f : {"src\\main.c", "src\\util.h", "src\\notes.txt", "src\\lib\\x.c"}) tree.File(f);
    form = std::make_unique<ListsForm>();
  }
  void TearDown() override {
    // The form goes first, then the current directory is put back. Both come before the tree
    // member is destroyed, since Windows does not remove a folder that is a process's current
    // directory.
    form.reset();
    SetCurrentDirectoryA(oldCwd_.c_str());
  }
  Names FolderItems() const {
    Names out;
    for (int i = 0; i < form->folders->Count(); ++i) out.push_back(form->folders->Item(i));
    return out;
  }
  Names FileItems() const {
    Names out;
    for (int i = 0; i < form->files->Count(); ++i) out.push_back(form->files->Item(i));
    return out;
  }
  std::string Cwd() const {
    char cwd[MAX_PATH] = "";
    GetCurrentDirectoryA(MAX_PATH, cwd);
    return cwd;
  }

  Tree tree;
  std::unique_ptr<ListsForm> form;
  std::string oldCwd_;
};

TEST_F(LinkedLists, OpeningAFolderShowsItsParentsChildrenAndFiles) {
  std::string src = tree.Root() + "\\src";
  // The path is given with a trailing backslash, which Directory() must not return.
  ASSERT_TRUE(form->folders->SetDirectory((src + "\\").c_str()));
  EXPECT_EQ(src, form->folders->Directory());
  EXPECT_EQ(Names{src}, form->changes);
  EXPECT_STRCASEEQ(src.c_str(), Cwd().c_str());  // browsing moves the current directory

  // The parents from the root down, the open folder selected, then its children one level deeper.
  std::string root;
  Names parts;
  ASSERT_TRUE(SplitFolderPath(src, root, parts));
  Names items = FolderItems();
  // The root is item 0, so the open folder's index equals the number of names in its path. For
  // C:\Temp\tree\src that is 3, and the list has 3 + 4 = 7 items: the root, three names and three
  // children.
  int open = static_cast<int>(parts.size());
  ASSERT_EQ(parts.size() + 4, items.size());
  EXPECT_EQ(root, items[0]);
  EXPECT_EQ("src", items[open]);
  EXPECT_EQ((Names{"app", "Docs", "lib"}), Names(items.begin() + open + 1, items.end()));
  EXPECT_EQ(open, form->folders->OpenIndex());
  EXPECT_EQ(open, form->folders->ItemIndex());
  EXPECT_EQ(open + 1, form->folders->ItemLevel(open + 1));
  // The children start at open + 1 in name order (app, Docs, lib), which puts lib at open + 3.
  EXPECT_EQ(src + "\\lib", form->folders->ItemPath(open + 3));
  EXPECT_EQ(root, form->folders->ItemPath(0));

  // The file list follows with the default mask; a spec list narrows it.
  EXPECT_EQ(src, form->files->Directory());
  EXPECT_EQ((Names{"main.c", "notes.txt", "util.h"}), FileItems());
  form->files->SetMask("*.h; *.c");
  EXPECT_EQ((Names{"main.c", "util.h"}), FileItems());

  // A double-click opens a child, and the file list keeps the mask.
  form->folders->SetItemIndex(open + 3);
  form->Notify(*form->folders, LBN_DBLCLK);
  EXPECT_EQ(src + "\\lib", form->folders->Directory());
  EXPECT_EQ(Names{"x.c"}, FileItems());
  EXPECT_EQ(2u, form->changes.size());
}

// A folder over 600 characters deep is opened, listed and made the current directory, and its
// child too.
TEST_F(LinkedLists, FoldersAtAnyDepthAreOpened) {
  std::string deep = tree.Root();
  std::vector<std::wstring> made;
  auto wide = [](const std::string& path) { return L"\\\\?\\" + std::wstring(path.begin(), path.end()); };
  for (char c : {'a', 'b', 'c', 'd', 'e', 'f'}) {
    // Six names of 110 characters with their backslashes add 666 characters to the root, while
    // each single name stays within the 255 a file system allows.
    deep += "\\" + std::string(110, c);
    made.push_back(wide(deep));
    ASSERT_TRUE(CreateDirectoryW(made.back().c_str(), nullptr));
  }
  const std::string child = deep + "\\kid", file = deep + "\\x.c";
  ASSERT_TRUE(CreateDirectoryW(wide(child).c_str(), nullptr));
  HANDLE h = CreateFileW(wide(file).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, h);
  CloseHandle(h);
  ASSERT_GT(deep.size(), 600u);

  // The folder list gets the plain path, without the prefix used to build it, and must report it
  // back the same way.
  EXPECT_TRUE(form->folders->SetDirectory(deep.c_str()));
  EXPECT_EQ(deep, form->folders->Directory());
  EXPECT_EQ(deep, form->files->Directory());
  EXPECT_EQ(Names{"x.c"}, FileItems());
  const Names items = FolderItems();
  EXPECT_EQ("kid", items.back());
  wchar_t cwd[2048] = L"";
  GetCurrentDirectoryW(2048, cwd);
  EXPECT_EQ(0, lstrcmpiW(cwd, std::wstring(deep.begin(), deep.end()).c_str()));
  EXPECT_TRUE(form->folders->SetDirectory(child.c_str()));
  EXPECT_EQ(child, form->folders->Directory());

  // The test removes the deep folders itself, as the plain A calls of Tree stop at MAX_PATH. It
  // first leaves them as current directory, then deletes the contents, then the folders from the
  // deepest up, so each is empty when its turn comes.
  SetCurrentDirectoryA(tree.Root().c_str());
  DeleteFileW(wide(file).c_str());
  RemoveDirectoryW(wide(child).c_str());
  for (auto it = made.rbegin(); it != made.rend(); ++it) RemoveDirectoryW(it->c_str());
}

TEST_F(LinkedLists, WhatIsNoFolderLeavesEverythingAsItWas) {
  std::string src = tree.Root() + "\\src";
  ASSERT_TRUE(form->folders->SetDirectory(src.c_str()));
  Names before = FolderItems();
  // A file, a missing name, a pattern and a path on another drive are each refused. The single
  // change counted below is the first, successful opening.
  for (std::string bad : {src + "\\main.c", src + "\\missing", src + "\\*.c", std::string("Q:\\nothing")}) {
    EXPECT_FALSE(form->folders->SetDirectory(bad.c_str())) << bad;
    EXPECT_EQ(src, form->folders->Directory());
  }
  EXPECT_EQ(before, FolderItems());
  EXPECT_EQ(1u, form->changes.size());
}

TEST_F(LinkedLists, CurrentDirectoryStaysWhenAskedTo) {
  // Has to be set before the folder is opened, as that is when the directory would move.
  form->folders->ChangeCurrentDirectory = false;
  std::string before = Cwd();
  ASSERT_TRUE(form->folders->SetDirectory((tree.Root() + "\\src\\lib").c_str()));
  EXPECT_EQ(before, Cwd());
}

std::wstring W(const std::string& utf8) {
  // UTF-8 never has fewer bytes than the UTF-16 text has units, so the byte count is a large
  // enough buffer. The string is then cut to the units written: the two bytes of "é" leave one.
  std::wstring w(utf8.size(), L'\0');
  w.resize(MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &w[0], static_cast<int>(w.size())));
  return w;
}

// The pixels of one file-list item as the list draws it, row by row.
std::vector<COLORREF> ItemPicture(TFileList& list, int index) {
  const int w = 200, h = 16;
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  // Made from the screen DC, because a new memory DC holds a monochrome bitmap and one compatible
  // with it would lose the colours.
  HBITMAP bmp = CreateCompatibleBitmap(screen, w, h);
  ReleaseDC(nullptr, screen);
  HGDIOBJ old = SelectObject(dc, bmp);
  DRAWITEMSTRUCT dis{};
  dis.CtlType = ODT_LISTBOX;
  dis.CtlID = static_cast<UINT>(list.Id());
  dis.itemID = static_cast<UINT>(index);
  dis.itemAction = ODA_DRAWENTIRE;
  dis.hwndItem = list.Handle();
  dis.hDC = dc;
  dis.rcItem = {0, 0, w, h};
  // An owner-drawn list is painted through its parent, so the message goes to the form. The item
  // state stays zero, so the item is drawn as neither selected nor focused.
  SendMessageA(list.Form().Handle(), WM_DRAWITEM, static_cast<WPARAM>(dis.CtlID), reinterpret_cast<LPARAM>(&dis));
  std::vector<COLORREF> pixels;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) pixels.push_back(GetPixel(dc, x, y));
  // The bitmap has to leave the DC before it can be deleted.
  SelectObject(dc, old);
  DeleteObject(bmp);
  DeleteDC(dc);
  return pixels;
}
// The rightmost column that is not the list's background.
int InkRight(const std::vector<COLORREF>& pixels) {
  const COLORREF back = GetSysColor(COLOR_WINDOW);
  // Stays -1 for a blank picture. The index modulo 200 is the column, so the number must match the
  // width ItemPicture uses: pixel 415 lies in column 15 of row 2.
  int right = -1;
  for (size_t i = 0; i < pixels.size(); ++i)
    if (pixels[i] != back) right = std::max(right, static_cast<int>(i % 200));
  return right;
}

// Names in any script: read with the wide calls (a UTF-8 name can take more than the 260 bytes of
// the A calls) and drawn as characters, each from a font that has it.
TEST_F(LinkedLists, NamesInAnyScriptAreListedAndDrawnAsCharacters) {
  NameCjkFallbackFontForWine();
  const std::string greek = "\xCE\x95\xCE\xBB\xCE\xBB\xCE\xAC\xCE\xB4\xCE\xB1";  // Ελλάδα
  std::string longName;
  for (int i = 0; i < 80; ++i) longName += "\xE6\x96\x87";  // 80 CJK characters, 240 bytes
  longName += ".txt";
  const std::string dir = tree.Dir("names");
  // Dir uses the A calls, so this name arrives as Greek only when the process's ANSI code page is
  // UTF-8. The files below are made with the wide call and do not depend on it.
  tree.Dir("names\\" + greek);
  const Names files = {"cafe.txt", "caf\xC3\xA9.txt", longName, "\xCE\xA3.txt", "\xCE\xA9.txt",
                       "\xD0\x96.txt", "\xD0\xAF.txt", "\xE5\xAD\x97.txt", "\xE6\x96\x87.txt"};
  for (const std::string& f : files) {
    HANDLE h = CreateFileW(W(dir + "\\" + f).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, h) << f;
    CloseHandle(h);
  }
  EXPECT_EQ(Names{greek}, ListSubFolders(dir));
  Names listed = ListMatchingFiles(dir, "*.*");
  EXPECT_EQ(files.size(), listed.size());
  for (const std::string& f : files)
    EXPECT_NE(listed.end(), std::find(listed.begin(), listed.end(), f)) << f;

  ASSERT_TRUE(form->folders->SetDirectory(dir.c_str()));
  // Finds the item by its place in the separate listing, which holds because the file list shows
  // the same folder in the same order.
  auto picture = [&](const std::string& name) {
    int i = static_cast<int>(std::find(listed.begin(), listed.end(), name) - listed.begin());
    return ItemPicture(*form->files, i);
  };
  // "café" takes the room of "cafe" (not that of "cafÃ©", its UTF-8 bytes read as Latin-1).
  EXPECT_NEAR(InkRight(picture("cafe.txt")), InkRight(picture("caf\xC3\xA9.txt")), 1);
  // Two letters of a script the list's font lacks look different (not the same missing-glyph box).
  const std::pair<const char*, const char*> pairs[] = {
      {"\xCE\xA3.txt", "\xCE\xA9.txt"}, {"\xD0\x96.txt", "\xD0\xAF.txt"}, {"\xE5\xAD\x97.txt", "\xE6\x96\x87.txt"}};
  for (const auto& p : pairs) EXPECT_NE(picture(p.first), picture(p.second)) << p.first;
}

TEST_F(LinkedLists, SeveralFilesCanBeSelected) {
  ASSERT_TRUE(form->folders->SetDirectory((tree.Root() + "\\src").c_str()));
  ASSERT_EQ(3, form->files->Count());
  // In name order the items are main.c, notes.txt and util.h, so indexes 0 and 2 leave out the
  // middle one.
  form->files->SetSelected(0, true);
  form->files->SetSelected(2, true);
  EXPECT_EQ(2, form->files->SelCount());
  EXPECT_EQ((std::vector<int>{0, 2}), form->files->SelectedIndexes());
  EXPECT_EQ(tree.Root() + "\\src\\util.h", form->files->ItemPath(2));
  // FileName() goes by the caret item, not by the selection. That is why, at the end, it still
  // names x.c while nothing is selected.
  SendMessageA(form->files->Handle(), LB_SETCARETINDEX, 2, FALSE);
  EXPECT_EQ(tree.Root() + "\\src\\util.h", form->files->FileName());
  form->files->ClearSelection();
  EXPECT_EQ(0, form->files->SelCount());
  // A new folder starts with nothing selected.
  form->files->SetSelected(1, true);
  ASSERT_TRUE(form->folders->SetDirectory((tree.Root() + "\\src\\lib").c_str()));
  EXPECT_EQ(0, form->files->SelCount());
  EXPECT_EQ(tree.Root() + "\\src\\lib\\x.c", form->files->FileName());
}

TEST_F(LinkedLists, PickingADriveOpensItsFolder) {
  ASSERT_TRUE(form->folders->SetDirectory((tree.Root() + "\\src").c_str()));
  char home = static_cast<char>(toupper(tree.Root()[0]));
  EXPECT_EQ(home, form->drive->Drive());  // the box follows the open folder's drive
  // Every drive of the system is listed, as "x:" with its label for fixed drives.
  DWORD mask = GetLogicalDrives();
  int drives = 0;
  char other = 0;
  for (int i = 0; i < 26; ++i)
    if (mask & (1u << i)) {
      ++drives;
      char letter = static_cast<char>('A' + i);
      if (letter != home && !other && GetDriveTypeA((std::string(1, letter) + ":\\").c_str()) == DRIVE_FIXED)
        other = letter;
    }
  ASSERT_EQ(drives, form->drive->Count());
  std::string first = form->drive->Item(0);
  EXPECT_EQ(':', first[1]);
  EXPECT_TRUE(islower(static_cast<unsigned char>(first[0]))) << first;
  // The checks above have already run by this point; a machine with no second fixed drive skips
  // just the switching.
  if (!other) GTEST_SKIP() << "only one fixed drive";

  // SetDrive moves the selection; the notification sent next is what opens the drive's folder.
  ASSERT_TRUE(form->drive->SetDrive(other));
  form->Notify(*form->drive, CBN_SELCHANGE);
  EXPECT_EQ(other, toupper(static_cast<unsigned char>(form->folders->Directory()[0])));
  EXPECT_EQ(form->folders->Directory(), form->files->Directory());
  ASSERT_TRUE(form->drive->SetDrive(home));
  form->Notify(*form->drive, CBN_SELCHANGE);
  EXPECT_EQ(home, toupper(static_cast<unsigned char>(form->folders->Directory()[0])));
  // The three changes are the opening of src, the switch to the other drive and the return.
  EXPECT_EQ(3u, form->changes.size());
}

}  // namespace
