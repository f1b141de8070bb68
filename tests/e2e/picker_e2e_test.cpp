// The location picker of Vextrace.exe driven from outside, as a user would: New... and Append...
// open it, the drive box, folder list, spec box and file list are clicked and typed into, and the
// start-location box and its history show what was picked.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "MainIds.h"
#include "StartPointIds.h"
#include "VxDriver.h"
#include "WineFonts.h"

using Strings = std::vector<std::string>;

namespace {

std::string Narrow(const std::wstring& w) {
  if (w.empty()) return std::string();
  int n = WideCharToMultiByte(CP_ACP, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
  std::string s(n, '\0');
  WideCharToMultiByte(CP_ACP, 0, w.data(), static_cast<int>(w.size()), &s[0], n, nullptr, nullptr);
  return s;
}

LRESULT Ask(HWND w, UINT msg, WPARAM wp = 0, LPARAM lp = 0) {
  DWORD_PTR r = 0;
  SendMessageTimeoutW(w, msg, wp, lp, SMTO_NORMAL, 5000, &r);
  return static_cast<LRESULT>(r);
}

// Item texts of a list box (or of a combo box's list), read in UTF-16 across the processes.
Strings Items(HWND w, bool combo = false) {
  Strings out;
  LRESULT count = Ask(w, combo ? CB_GETCOUNT : LB_GETCOUNT);
  for (LRESULT i = 0; i < count; ++i) {
    LRESULT len = Ask(w, combo ? CB_GETLBTEXTLEN : LB_GETTEXTLEN, i);
    std::wstring text(len > 0 ? len + 1 : 1, L'\0');
    LRESULT got = Ask(w, combo ? CB_GETLBTEXT : LB_GETTEXT, i, reinterpret_cast<LPARAM>(&text[0]));
    text.resize(got > 0 ? got : 0);
    out.push_back(Narrow(text));
  }
  return out;
}

int IndexOf(const Strings& items, const std::string& text) {
  for (size_t i = 0; i < items.size(); ++i)
    if (items[i] == text) return static_cast<int>(i);
  return -1;
}

struct FindPicker {
  DWORD pid;
  HWND found;
};
BOOL CALLBACK FindPickerProc(HWND w, LPARAM lp) {
  auto* f = reinterpret_cast<FindPicker*>(lp);
  DWORD pid = 0;
  GetWindowThreadProcessId(w, &pid);
  char cls[64] = "";
  GetClassNameA(w, cls, sizeof cls);
  if (pid != f->pid || lstrcmpA(cls, kStartPointClass) != 0 || !IsWindowVisible(w)) return TRUE;
  f->found = w;
  return FALSE;
}

class PickerE2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vxreg::DeleteProductKey();
    tree_ = std::make_unique<TempTree>("pick");
    src_ = tree_->Dir("src");
    tree_->Dir("src\\lib");
    tree_->Dir("src\\app");
    for (const char* f : {"src\\1.c", "src\\2.c", "src\\3.c", "src\\util.h", "src\\notes.txt", "src\\lib\\x.c"})
      tree_->Write(f, "x\r\n");
    ASSERT_TRUE(app_.Start(tree_->Path())) << "main window did not appear";
    // The window shows while it is still being made (its placement is applied first, its settings
    // fill the combo boxes later): wait for the first idle moment of its message loop, which sets
    // the output list's scroll range.
    ASSERT_TRUE(VxDriver::WaitFor([&] { return Ask(app_.Item(idcLineList), LB_GETHORIZONTALEXTENT) > 0; }, 10000));
    Sleep(300);
    HWND box = app_.FindBox();
    ASSERT_EQ(nullptr, box) << "unexpected box: " << app_.Text(GetDlgItem(box, 0xFFFF));
  }
  void TearDown() override {
    app_.Kill();
    tree_.reset();
    vxreg::DeleteProductKey();
  }

  HWND Picker() const {
    DWORD pid = 0;
    GetWindowThreadProcessId(app_.Main(), &pid);
    FindPicker f{pid, nullptr};
    EnumWindows(&FindPickerProc, reinterpret_cast<LPARAM>(&f));
    return f.found;
  }
  // Presses New... or Append... and waits for the picker.
  HWND OpenPicker(bool append) {
    // What the button tells its window when clicked (a posted BM_CLICK needs the mouse capture,
    // which the window manager's activation of a just-started program can take away).
    int id = append ? idcAppendDir : idcNewDir;
    PostMessageA(app_.Main(), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(app_.Item(id)));
    return WaitPicker();
  }
  HWND WaitPicker() {
    HWND p = nullptr;
    VxDriver::WaitFor([&] { return (p = Picker()) != nullptr; }, 10000);
    picker_ = p;
    return p;
  }
  bool WaitPickerGone() {
    return VxDriver::WaitFor([&] { return Picker() == nullptr; }, 10000);
  }
  HWND In(int id) const { return GetDlgItem(picker_, id); }
  std::string Caption() const { return app_.Text(picker_); }
  Strings Folders() const { return Items(In(idpDirectoryListBox)); }
  Strings Files() const { return Items(In(idpFileListBox)); }
  void Press(int id) { PostMessageA(picker_, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(In(id))); }

  // A mouse click on a list item, with Ctrl held when `ctrl`; waits until the picker has taken it.
  void ClickItem(int listId, const std::string& text, bool ctrl = false) {
    HWND list = In(listId);
    int i = IndexOf(Items(list), text);
    ASSERT_GE(i, 0) << text;
    int h = static_cast<int>(Ask(list, LB_GETITEMHEIGHT, 0));
    int top = static_cast<int>(Ask(list, LB_GETTOPINDEX));
    LPARAM at = MAKELPARAM(30, (i - top) * h + h / 2);
    WPARAM keys = ctrl ? MK_CONTROL : 0;
    PostMessageA(list, WM_LBUTTONDOWN, keys | MK_LBUTTON, at);
    PostMessageA(list, WM_LBUTTONUP, keys, at);
    // Taken: the caption names the clicked folder or file.
    std::string tail = "\\" + text;
    ASSERT_TRUE(VxDriver::WaitFor(
        [&] {
          std::string c = Caption();
          return c.size() >= tail.size() && c.compare(c.size() - tail.size(), tail.size(), tail) == 0;
        },
        5000))
        << Caption();
  }
  // Types into the file-spec box as keys would, after emptying it.
  void TypeSpec(const std::string& text) {
    HWND edit = FindWindowExA(In(idpFileSpec), nullptr, "Edit", nullptr);
    ASSERT_NE(nullptr, edit);
    SendMessageTimeoutA(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(""), SMTO_NORMAL, 5000, nullptr);
    for (char c : text) PostMessageA(edit, WM_CHAR, static_cast<unsigned char>(c), 1);
    // Each key refills the file list before the next message is taken.
    ASSERT_TRUE(VxDriver::WaitFor([&] { return app_.Text(edit) == text; }, 5000)) << app_.Text(edit);
  }
  // Keeps the picker on the screen for a look (VX_PICKER_PAUSE_MS), e.g. for a screenshot.
  static void PauseForALook() {
    if (const char* ms = getenv("VX_PICKER_PAUSE_MS")) Sleep(static_cast<DWORD>(atoi(ms)));
  }

  std::unique_ptr<TempTree> tree_;
  std::string src_;
  VxDriver app_;
  HWND picker_ = nullptr;
};

TEST_F(PickerE2eTest, NewPicksAFolderAndAppendAddsSeveralFiles) {
  app_.SetText(idcStartDirs, src_ + "\\*.cpp;D:\\doc");
  ASSERT_NE(nullptr, OpenPicker(false)) << "picker did not appear";
  EXPECT_EQ("Select a file or directory to search", Caption());
  Strings folders = Folders();
  ASSERT_GE(folders.size(), 3u);
  EXPECT_EQ((Strings{"src", "app", "lib"}), Strings(folders.end() - 3, folders.end()));  // opened in src
  EXPECT_EQ((Strings{"1.c", "2.c", "3.c", "notes.txt", "util.h"}), Files());

  ClickItem(idpDirectoryListBox, "lib");
  EXPECT_EQ("Selected directory: " + src_ + "\\lib", Caption());
  EXPECT_EQ(Strings{"x.c"}, Files());
  Press(idpOK);
  ASSERT_TRUE(WaitPickerGone());
  EXPECT_EQ(src_ + "\\lib", app_.Text(idcStartDirs));
  EXPECT_EQ(src_ + "\\lib", app_.ComboItems(idcStartDirs).at(0));

  // Append: back to src, narrow the files with a spec list, pick three of them.
  ASSERT_NE(nullptr, OpenPicker(true));
  EXPECT_EQ(Strings{"x.c"}, Files());  // opened in lib, the list's first location
  ClickItem(idpDirectoryListBox, "src");
  TypeSpec("*.c;*.h");
  EXPECT_EQ((Strings{"1.c", "2.c", "3.c", "util.h"}), Files());
  ClickItem(idpFileListBox, "1.c");
  EXPECT_EQ("Selected file: " + src_ + "\\1.c", Caption());
  ClickItem(idpFileListBox, "3.c", true);
  ClickItem(idpFileListBox, "util.h", true);
  EXPECT_EQ(3, Ask(In(idpFileListBox), LB_GETSELCOUNT));
  PauseForALook();
  Press(idpOK);
  ASSERT_TRUE(WaitPickerGone());
  std::string list = src_ + "\\lib;" + src_ + "\\1.c;" + src_ + "\\3.c;" + src_ + "\\util.h";
  EXPECT_EQ(list, app_.Text(idcStartDirs));
  EXPECT_EQ((Strings{list, src_ + "\\lib"}), app_.ComboItems(idcStartDirs));

  // A file already in the list, picked again with another: only the other one is added.
  ASSERT_NE(nullptr, OpenPicker(true));
  ClickItem(idpDirectoryListBox, "src");
  ClickItem(idpFileListBox, "2.c");
  ClickItem(idpFileListBox, "1.c", true);
  Press(idpOK);
  ASSERT_TRUE(WaitPickerGone());
  EXPECT_EQ(list + ";" + src_ + "\\2.c", app_.Text(idcStartDirs));

  ASSERT_TRUE(app_.Close());
  EXPECT_EQ((Strings{list + ";" + src_ + "\\2.c", list, src_ + "\\lib"}), vxreg::Multi("StartDirs"));
}

TEST_F(PickerE2eTest, TooLongAnAppendIsReportedAndThePickerComesBack) {
  std::string lib = src_ + "\\lib";
  // With lib picked, the list would come to 640 characters (its length + lib + 2).
  std::string list = src_ + ";C:\\" + std::string(638 - lib.size() - src_.size() - 4, 'x');
  ASSERT_EQ(640u, list.size() + lib.size() + 2);
  app_.SetText(idcStartDirs, list);
  ASSERT_NE(nullptr, OpenPicker(true));
  ClickItem(idpDirectoryListBox, "lib");
  Press(idpOK);
  TSeenBox box;
  ASSERT_TRUE(app_.AnswerBox("Vextrace", IDOK, &box));
  EXPECT_EQ("The selected directory/file(s), along with the existing path(s), are too long (640 bytes). "
            "Max allowed is 639",
            box.text);
  // The picker is shown again as it was left; Cancel keeps the list.
  ASSERT_NE(nullptr, WaitPicker());
  EXPECT_EQ(Strings{"x.c"}, Files());
  Press(idpCancel);
  ASSERT_TRUE(WaitPickerGone());
  EXPECT_EQ(list, app_.Text(idcStartDirs));
  ASSERT_TRUE(app_.Close());
}

TEST_F(PickerE2eTest, NothingPickedAsksAgainAndEscCancels) {
  app_.SetText(idcStartDirs, src_);
  ASSERT_NE(nullptr, OpenPicker(false));
  Press(idpOK);
  TSeenBox box;
  ASSERT_TRUE(app_.AnswerBox("Vextrace", IDOK, &box));
  EXPECT_EQ("Please select a file or directory", box.text);
  ASSERT_NE(nullptr, Picker()) << "the picker stays open";
  PostMessageA(In(idpFileListBox), WM_KEYDOWN, VK_ESCAPE, 1);
  ASSERT_TRUE(WaitPickerGone());
  EXPECT_EQ(src_, app_.Text(idcStartDirs));
  ASSERT_TRUE(app_.Close());
}

TEST_F(PickerE2eTest, PickingADriveShowsItsFolders) {
  app_.SetText(idcStartDirs, src_);
  ASSERT_NE(nullptr, OpenPicker(false));
  HWND drive = In(idpDriveComboBox);
  Strings drives = Items(drive, true);
  char home = static_cast<char>(tolower(static_cast<unsigned char>(src_[0])));
  int homeIndex = -1, other = -1;
  for (size_t i = 0; i < drives.size(); ++i) {
    if (drives[i][0] == home) homeIndex = static_cast<int>(i);
    else if (other < 0 && drives[i][0] == 'z') other = static_cast<int>(i);  // Wine's drive of the root
  }
  ASSERT_GE(homeIndex, 0);
  EXPECT_EQ(homeIndex, Ask(drive, CB_GETCURSEL));
  if (other < 0) GTEST_SKIP() << "no second drive";
  Ask(drive, CB_SETCURSEL, other);
  PostMessageA(picker_, WM_COMMAND, MAKEWPARAM(idpDriveComboBox, CBN_SELCHANGE), reinterpret_cast<LPARAM>(drive));
  ASSERT_TRUE(VxDriver::WaitFor([&] { return Folders().at(0) == "Z:\\"; }, 5000)) << Folders().at(0);
  EXPECT_EQ(0u, Caption().find("Selected directory: Z:\\")) << Caption();
  Press(idpOK);
  ASSERT_TRUE(WaitPickerGone());
  EXPECT_EQ('Z', app_.Text(idcStartDirs)[0]);
  ASSERT_TRUE(app_.Close());
}

// Browsing in the picker and cancelling leaves the program's current folder alone: a search of
// "." afterwards still searches the folder the program was started in.
TEST_F(PickerE2eTest, CancelledBrowsingKeepsTheCurrentFolder) {
  tree_->Write("top.c", "x\r\n");
  app_.SetText(idcStartDirs, src_);
  ASSERT_NE(nullptr, OpenPicker(false));
  ClickItem(idpDirectoryListBox, "lib");
  Press(idpCancel);
  ASSERT_TRUE(WaitPickerGone());
  EXPECT_EQ(src_, app_.Text(idcStartDirs));

  app_.SetChecked(idcSubDirs, false);
  app_.SetText(idcSearchString, "x");
  app_.SetText(idcFileSpec, "*.c");
  app_.SetText(idcStartDirs, ".");
  app_.PressKey(idcFileSpec, VK_RETURN);
  ASSERT_TRUE(app_.WaitRunEnd());
  Strings lines = app_.Lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(std::string::npos, lines[0].find("top.c, Line No 1")) << lines[0];
  for (const std::string& line : lines) EXPECT_EQ(std::string::npos, line.find("x.c")) << line;
  ASSERT_TRUE(app_.Close());
}

// With no stored position the picker opens centred over the main window; a main window placement
// stored off every monitor is brought back on screen.
TEST_F(PickerE2eTest, OpensCentredOverTheMainWindowAndBackOnScreen) {
  app_.SetText(idcStartDirs, src_);
  ASSERT_NE(nullptr, OpenPicker(false));
  RECT main, picker;
  GetWindowRect(app_.Main(), &main);
  GetWindowRect(picker_, &picker);
  EXPECT_NEAR((main.left + main.right) / 2, (picker.left + picker.right) / 2, 2);
  EXPECT_NEAR((main.top + main.bottom) / 2, (picker.top + picker.bottom) / 2, 2);
  Press(idpCancel);
  ASSERT_TRUE(WaitPickerGone());
  ASSERT_TRUE(app_.Close());

  // A main window last seen on a monitor that is gone (far right and below).
  std::vector<unsigned char> placement(44, 0);
  const LONG values[] = {44, 0, SW_SHOWNORMAL, -1, -1, -1, -1, 5000, 4000, 5640, 4480};
  memcpy(placement.data(), values, sizeof values);
  HKEY key;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Marrowfen\\Vextrace", 0, nullptr, 0,
                                           KEY_ALL_ACCESS, nullptr, &key, nullptr));
  RegSetValueExA(key, "WindowPlacement", 0, REG_BINARY, placement.data(), 44);
  RegCloseKey(key);
  ASSERT_TRUE(app_.Start(tree_->Path()));
  RECT screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}, seen;
  GetWindowRect(app_.Main(), &main);
  EXPECT_TRUE(IntersectRect(&seen, &main, &screen) && EqualRect(&seen, &main))
      << main.left << "," << main.top << "-" << main.right << "," << main.bottom;
  ASSERT_TRUE(app_.Close());
}

// Folder and file names in any script are listed and picked as they are.
TEST_F(PickerE2eTest, NamesInAnyScriptAreListedAndPicked) {
  const std::string greek = "\xCE\x95\xCE\xBB\xCE\xBB\xCE\xAC\xCE\xB4\xCE\xB1";  // Ελλάδα
  const std::string cjk = "\xE4\xBD\xA0\xE5\xA5\xBD.txt";                            // 你好.txt
  const std::string cyr = "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82.c";  // Привет.c
  const std::string dir = tree_->Dir("names");
  ASSERT_EQ(static_cast<UINT>(CP_UTF8), GetACP());  // the names below are made as they stand
  NameCjkFallbackFontForWine();
  tree_->Dir("names\\" + greek);
  for (const std::string& f : {std::string("caf\xC3\xA9.txt"), cjk, cyr}) tree_->Write("names\\" + f, "x\r\n");
  app_.SetText(idcStartDirs, dir);
  ASSERT_NE(nullptr, OpenPicker(false));
  Strings files = Files();  // in the order of the system's name comparison
  std::sort(files.begin(), files.end());
  EXPECT_EQ((Strings{"caf\xC3\xA9.txt", cyr, cjk}), files);
  EXPECT_EQ(greek, Folders().back());
  ClickItem(idpFileListBox, cjk);
  PauseForALook();
  Press(idpOK);
  ASSERT_TRUE(WaitPickerGone());
  EXPECT_EQ(dir + "\\" + cjk, app_.Text(idcStartDirs));
  ASSERT_TRUE(app_.Close());
}

}  // namespace
