// The real Vextrace.exe with its built-in editor: clicks on the output list copy lines, a
// double-click opens the file at the line with the match selected, and the file keeps every
// byte unless the user edits and saves it.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "EditorSel.h"  // the dialog's control numbers
#include "MainIds.h"
#include "SwapIds.h"
#include "VxDriver.h"

namespace {

std::string Clipboard() {
  std::string text;
  for (int i = 0; i < 50 && !OpenClipboard(nullptr); ++i) Sleep(20);
  if (HANDLE h = GetClipboardData(CF_TEXT)) {
    text = static_cast<const char*>(GlobalLock(h));
    GlobalUnlock(h);
  }
  CloseClipboard();
  return text;
}

void SetClipboard(const std::string& text) {
  if (!OpenClipboard(nullptr)) return;
  EmptyClipboard();
  HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
  memcpy(GlobalLock(mem), text.c_str(), text.size() + 1);
  GlobalUnlock(mem);
  SetClipboardData(CF_TEXT, mem);
  CloseClipboard();
}

// The built-in editor's window (one per file) and its edit control.
HWND EditorWindow() { return FindWindowA("VxBuiltinEditor", nullptr); }
HWND EditorEdit() { return GetDlgItem(EditorWindow(), 100); }
// The built-in editor opens a file on a thread of its own: its window can show before the text
// and the selection are in it. The edit control once the match is selected there.
HWND EditorEditWithSelection() {
  HWND edit = nullptr;
  VxDriver::WaitFor([&] {
    edit = EditorEdit();
    DWORD sel = edit ? static_cast<DWORD>(SendMessageA(edit, EM_GETSEL, 0, 0)) : 0;
    return edit && LOWORD(sel) != HIWORD(sel);
  }, 10000);
  return edit;
}

class EditorE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    vxreg::DeleteProductKey();
    vxreg::SetDword("Default Text Editor", 1);
    tree_ = std::make_unique<TempTree>("edit");
  }
  void TearDown() override {
    app().Kill();
    tree_.reset();
    vxreg::DeleteProductKey();
  }
  void StartAndSearch(const std::string& text) {
    ASSERT_TRUE(app().Start(tree_->Path()));
    Sleep(300);
    ASSERT_EQ(app().FindBox(), nullptr);
    Search(text);
  }
  void Search(const std::string& text) {
    app().SetText(idcSearchString, text);
    app().SetText(idcFileSpec, "*.txt");
    app().SetText(idcStartDirs, tree_->Path());
    app().SetChecked(idcNoTextCheck, true);  // the files hold bytes above 0x7F
    app().PressKey(idcFileSpec, VK_RETURN);
    ASSERT_TRUE(app().WaitRunEnd());
  }
  // Clicks list item index with the mouse (twice for a double-click), as a user does.
  void ClickLine(int index, bool twice = false) {
    HWND list = app().Item(idcLineList);
    int h = static_cast<int>(SendMessageA(list, LB_GETITEMHEIGHT, 0, 0));
    int top = static_cast<int>(SendMessageA(list, LB_GETTOPINDEX, 0, 0));
    LPARAM at = MAKELPARAM(20, (index - top) * h + h / 2);
    PostMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageA(list, WM_LBUTTONUP, 0, at);
    if (twice) {
      PostMessageA(list, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
      PostMessageA(list, WM_LBUTTONUP, 0, at);
    }
    Sleep(300);
  }
  VxDriver& app() { return *driver_; }
  std::unique_ptr<TempTree> tree_;
  VxDriver own_;
  VxDriver* driver_ = &own_;  // the program under test
};

// LF line ends, bytes above 0x7F and no final line break: nothing of it may change.
const char kFile[] = "first line\nsecond has needle in it\n\xe9t\xe9 caf\xe9 needle";

TEST_F(EditorE2e, ClickCopiesAndDoubleClickOpensTheLineWithTheMatchSelected) {
  std::string path = tree_->Write("a.txt", kFile);
  StartAndSearch("needle");
  ASSERT_GE(app().LineCount(), 4) << ::testing::PrintToString(app().Lines());
  ASSERT_EQ(app().LineAt(0), "\x06" + path + ", Line No 2");

  SetClipboard("before");
  ClickLine(0);
  EXPECT_EQ(Clipboard(), path);
  ClickLine(3);
  EXPECT_EQ(Clipboard(), "\xe9t\xe9 caf\xe9 needle");
  ClickLine(app().LineCount() - 1);  // the summary line leaves the clipboard alone
  EXPECT_EQ(Clipboard(), "\xe9t\xe9 caf\xe9 needle");

  ClickLine(1, true);
  ASSERT_TRUE(VxDriver::WaitFor([] { return EditorWindow() != nullptr; }, 10000)) << "no editor window";
  EXPECT_EQ(app().Text(EditorWindow()), path + " - Built-in editor");
  HWND edit = EditorEditWithSelection();
  DWORD sel = static_cast<DWORD>(SendMessageA(edit, EM_GETSEL, 0, 0));
  int start = LOWORD(sel), end = HIWORD(sel);
  EXPECT_EQ(SendMessageA(edit, EM_LINEFROMCHAR, start, 0), 1);  // second line, 0-based
  std::string shown = app().Text(edit);
  EXPECT_EQ(shown.substr(static_cast<size_t>(start), static_cast<size_t>(end - start)), "needle");
  EXPECT_EQ(Clipboard(), "needle");  // the key text, ready to search again

  // A second double-click on the same file keeps one window.
  ClickLine(3, true);
  EXPECT_EQ(SendMessageA(EditorEdit(), EM_LINEFROMCHAR, LOWORD(SendMessageA(EditorEdit(), EM_GETSEL, 0, 0)), 0), 2);

  ASSERT_TRUE(app().Close());
  EXPECT_EQ(ReadBytes(path), kFile);  // opened and closed without an edit: byte for byte the same
}

// A file over 900 characters deep (longer than the main window's line buffer): listed with its
// full path, copied whole by a click, and opened in the built-in editor from its match line
// (double-click) and its location line (Enter).
TEST_F(EditorE2e, AFileNineHundredCharactersDeepIsListedAndOpens) {
  std::string rel;
  for (char c : {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'}) rel += "level_" + std::string(110, c) + "\\";
  std::string path = tree_->Write(rel + "deep.txt", kFile);
  ASSERT_GT(path.size(), 900u);
  ASSERT_TRUE(app().Start(tree_->Path()));
  Sleep(300);
  app().SetChecked(idcSubDirs, true);
  Search("needle");
  ASSERT_GE(app().LineCount(), 4) << ::testing::PrintToString(app().Lines());
  // Another process reads a list item cut (at 767 characters under Wine): the whole line is
  // checked by its length, and by the path a click puts on the clipboard.
  const std::string location = "\x06" + path + ", Line No 2";
  EXPECT_EQ(static_cast<LRESULT>(location.size()), SendMessageW(app().Item(idcLineList), LB_GETTEXTLEN, 0, 0));
  ASSERT_EQ(0u, location.find(app().LineAt(0)));
  ClickLine(0);
  EXPECT_EQ(Clipboard(), path);

  ClickLine(1, true);
  ASSERT_TRUE(VxDriver::WaitFor([] { return EditorWindow() != nullptr; }, 10000)) << "no editor window";
  EXPECT_EQ(app().Text(EditorWindow()), path + " - Built-in editor");
  HWND edit = EditorEditWithSelection();
  ASSERT_NE(nullptr, edit);
  DWORD sel = static_cast<DWORD>(SendMessageA(edit, EM_GETSEL, 0, 0));
  EXPECT_EQ(SendMessageA(edit, EM_LINEFROMCHAR, LOWORD(sel), 0), 1);
  EXPECT_EQ(app().Text(edit).substr(LOWORD(sel), HIWORD(sel) - LOWORD(sel)), "needle");
  EXPECT_EQ(app().FindBox(), nullptr);

  // Enter on the second location line opens the same window at its line.
  ClickLine(2);
  EXPECT_EQ(Clipboard(), path);
  EXPECT_TRUE(app().TypeKey(app().Main(), VK_RETURN));
  EXPECT_TRUE(VxDriver::WaitFor([] {
    return SendMessageA(EditorEdit(), EM_LINEFROMCHAR, LOWORD(SendMessageA(EditorEdit(), EM_GETSEL, 0, 0)), 0) == 2;
  }, 10000));
  EXPECT_EQ(app().FindBox(), nullptr);
  ASSERT_TRUE(app().Close());
  EXPECT_EQ(ReadBytes(path), kFile);
}

// The keyboard on the output list: the arrows move without touching the clipboard, Ctrl+C
// copies the selected line, Enter opens it in the editor as a double-click does.
TEST_F(EditorE2e, ArrowsMoveCtrlCCopiesAndEnterOpensTheLine) {
  std::string path = tree_->Write("a.txt", kFile);
  StartAndSearch("needle");
  ASSERT_GE(app().LineCount(), 4) << ::testing::PrintToString(app().Lines());
  HWND list = app().Item(idcLineList);
  ClickLine(0);
  EXPECT_EQ(Clipboard(), path);
  SetClipboard("before");
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(app().TypeKey(app().Main(), VK_DOWN));
  ASSERT_TRUE(VxDriver::WaitFor([&] { return SendMessageA(list, LB_GETCURSEL, 0, 0) == 3; }, 5000));
  Sleep(300);
  EXPECT_EQ(Clipboard(), "before") << "the arrow keys copied";
  EXPECT_TRUE(app().TypeKey(app().Main(), 'C', VxDriver::kCtrl));
  EXPECT_TRUE(VxDriver::WaitFor([] { return Clipboard() == "\xe9t\xe9 caf\xe9 needle"; }, 5000)) << Clipboard();

  EXPECT_TRUE(app().TypeKey(app().Main(), VK_RETURN));
  ASSERT_TRUE(VxDriver::WaitFor([] { return EditorWindow() != nullptr; }, 10000)) << "Enter opened no editor";
  HWND edit = EditorEditWithSelection();
  DWORD sel = static_cast<DWORD>(SendMessageA(edit, EM_GETSEL, 0, 0));
  int start = LOWORD(sel), end = HIWORD(sel);
  EXPECT_EQ(SendMessageA(edit, EM_LINEFROMCHAR, start, 0), 2);  // third line, 0-based
  EXPECT_EQ(app().Text(edit).substr(static_cast<size_t>(start), static_cast<size_t>(end - start)), "needle");
  EXPECT_EQ(Clipboard(), "needle");  // the key text, as after a double-click
  EXPECT_EQ(app().LineCount(), 6) << "Enter on a list line started a search";
  ASSERT_TRUE(app().Close());
  EXPECT_EQ(ReadBytes(path), kFile);
}

TEST_F(EditorE2e, UnsavedChangeIsAskedAboutAtExitAndSavedWithTheFilesLineEnds) {
  std::string path = tree_->Write("b.txt", kFile);
  StartAndSearch("needle");
  ClickLine(1, true);
  ASSERT_TRUE(VxDriver::WaitFor([] { return EditorWindow() != nullptr; }, 10000));
  HWND edit = EditorEditWithSelection();
  SendMessageA(edit, EM_SETSEL, 0, 0);
  PostMessageA(edit, WM_CHAR, 'X', 0);
  ASSERT_TRUE(VxDriver::WaitFor([&] { return app().Text(EditorWindow())[0] == '*'; }, 5000));

  // Cancel keeps the program running and the file as it was.
  PostMessageA(app().Main(), WM_CLOSE, 0, 0);
  TSeenBox box;
  ASSERT_TRUE(app().AnswerBox("Built-in editor", IDCANCEL, &box));
  EXPECT_EQ(box.text, "Save the changes to \"" + path + "\"?");
  Sleep(300);
  EXPECT_TRUE(app().Running());
  EXPECT_EQ(ReadBytes(path), kFile);

  // Yes saves: LF line ends, the high bytes and the missing final line break stay.
  PostMessageA(app().Main(), WM_CLOSE, 0, 0);
  ASSERT_TRUE(app().AnswerBox("Built-in editor", IDYES));
  ASSERT_TRUE(app().Close());
  EXPECT_EQ(ReadBytes(path), std::string("X") + kFile);
}

TEST_F(EditorE2e, NamesOnlyRunOpensTheFileAtItsFirstMatchLine) {
  std::string path = tree_->Write("n.txt", "one\r\ntwo needle\r\n");
  ASSERT_TRUE(app().Start(tree_->Path()));
  Sleep(300);
  app().SetChecked(idcFilenameOnly, true);
  Search("needle");
  ASSERT_EQ(app().LineAt(0), "\x06" + path + ", Line No 2");
  ClickLine(0, true);
  ASSERT_TRUE(VxDriver::WaitFor([] { return EditorWindow() != nullptr; }, 10000))
      << ::testing::PrintToString(app().Lines()) << " box: " << (app().FindBox() ? app().Text(GetDlgItem(app().FindBox(), 0xFFFF)) : "");
  HWND edit = EditorEditWithSelection();
  DWORD sel = static_cast<DWORD>(SendMessageA(edit, EM_GETSEL, 0, 0));
  EXPECT_EQ(SendMessageA(edit, EM_LINEFROMCHAR, LOWORD(sel), 0), 1);
  EXPECT_EQ(LOWORD(sel), HIWORD(sel));  // nothing marked: nothing selected
  EXPECT_EQ(app().FindBox(), nullptr);
  ASSERT_TRUE(app().Close());
}

TEST_F(EditorE2e, ErrorNoticeAndSummaryLinesCopyAndOpenNothing) {
  tree_->Write("bin.txt", std::string("needle \x01\x02 binary\n"));
  ASSERT_TRUE(app().Start(tree_->Path()));
  Sleep(300);
  app().SetText(idcSearchString, "needle");
  app().SetText(idcFileSpec, "*.txt");
  app().SetText(idcStartDirs, tree_->Path());
  app().PressKey(idcFileSpec, VK_RETURN);
  ASSERT_TRUE(app().WaitRunEnd());
  std::vector<std::string> lines = app().Lines();
  ASSERT_EQ(lines.size(), 3u) << ::testing::PrintToString(lines);
  ASSERT_EQ(lines[0][0], 5);  // the file is not text
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    SetClipboard("before");
    ClickLine(i, true);
    EXPECT_EQ(Clipboard(), "before");
  }
  Sleep(300);
  EXPECT_EQ(EditorWindow(), nullptr);
  EXPECT_EQ(app().FindBox(), nullptr);
  ASSERT_TRUE(app().Close());
}

// A script listed in the results is opened for reading, never run: without a stored choice (a
// first session) the built-in editor shows it.
TEST_F(EditorE2e, ABatMatchOpensInTheBuiltInEditorAndRunsNothing) {
  vxreg::DeleteProductKey();
  const std::string marker = tree_->Path() + "\\ran.txt";
  std::string path = tree_->Write("run.bat", "@echo ran > \"" + marker + "\"\r\nrem needle\r\n");
  ASSERT_TRUE(app().Start(tree_->Path()));
  Sleep(300);
  app().SetText(idcSearchString, "needle");
  app().SetText(idcFileSpec, "*.bat");
  app().SetText(idcStartDirs, tree_->Path());
  app().PressKey(idcFileSpec, VK_RETURN);
  ASSERT_TRUE(app().WaitRunEnd());
  ASSERT_EQ(app().LineAt(0), "\x06" + path + ", Line No 2");
  ClickLine(1, true);
  ASSERT_TRUE(VxDriver::WaitFor([] { return EditorWindow() != nullptr; }, 10000)) << "no editor window";
  EXPECT_EQ(app().Text(EditorWindow()), path + " - Built-in editor");
  Sleep(1000);
  EXPECT_FALSE(FileExists(marker)) << "the script was run";
  EXPECT_EQ(app().FindBox(), nullptr);
  ASSERT_TRUE(app().Close());
}

// After a replace run, a double-click on a changed line shows the new text, not the text the
// editor read before; and a read-only file opens read-only.
TEST_F(EditorE2e, AfterAReplaceRunTheEditorShowsTheNewText) {
  std::string path = tree_->Write("r.txt", "one needle\r\ntwo\r\n");
  StartAndSearch("needle");
  ClickLine(1, true);
  ASSERT_TRUE(VxDriver::WaitFor([] { return EditorWindow() != nullptr; }, 10000));
  EXPECT_EQ(app().Text(EditorEditWithSelection()), "one needle\r\ntwo\r\n");

  ASSERT_TRUE(app().TypeKey(app().Main(), 'H', VxDriver::kCtrl)) << "main window not in the foreground";
  HWND dlg = app().WaitWindow("Vextrace - find and replace");
  ASSERT_NE(dlg, nullptr);
  for (int id : {idcConfirm, idcUseEditor, idcRollback})
    if (SendMessageA(GetDlgItem(dlg, id), BM_GETCHECK, 0, 0) == BST_CHECKED) app().Click(GetDlgItem(dlg, id));
  SendMessageA(GetDlgItem(dlg, idcSwapString), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("thread"));
  app().Click(GetDlgItem(dlg, idcStartSwap));
  ASSERT_TRUE(VxDriver::WaitFor([&] { return ReadBytes(path) == "one thread\r\ntwo\r\n"; }, 20000));
  ASSERT_TRUE(app().WaitRunEnd());
  PostMessageA(dlg, WM_CLOSE, 0, 0);
  ASSERT_TRUE(VxDriver::WaitFor([&] { return !IsWindowVisible(dlg); }, 5000));
  int changed = -1;
  for (int i = 0; i < app().LineCount() && changed < 0; ++i)
    if (app().LineAt(i).find("thread") != std::string::npos) changed = i;
  ASSERT_GE(changed, 0) << ::testing::PrintToString(app().Lines());
  ClickLine(changed, true);
  EXPECT_TRUE(VxDriver::WaitFor([&] { return app().Text(EditorEdit()) == "one thread\r\ntwo\r\n"; }, 10000))
      << app().Text(EditorEdit());
  HWND edit = EditorEdit();
  DWORD sel = static_cast<DWORD>(SendMessageA(edit, EM_GETSEL, 0, 0));
  EXPECT_EQ(app().Text(edit).substr(LOWORD(sel), HIWORD(sel) - LOWORD(sel)), "thread");
  ASSERT_TRUE(app().Close());
  EXPECT_EQ(ReadBytes(path), "one thread\r\ntwo\r\n");  // nothing saved over the replacement
}

TEST_F(EditorE2e, AReadOnlyFileOpensReadOnly) {
  std::string path = tree_->Write("ro.txt", kFile);
  SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY);
  StartAndSearch("needle");
  ClickLine(1, true);
  ASSERT_TRUE(VxDriver::WaitFor([] { return EditorWindow() != nullptr; }, 10000));
  HWND edit = EditorEditWithSelection();
  EXPECT_NE(GetWindowLongA(edit, GWL_STYLE) & ES_READONLY, 0);
  PostMessageA(edit, WM_CHAR, 'X', 0);  // typing changes nothing
  Sleep(300);
  EXPECT_EQ(app().Text(EditorWindow()), path + " - Built-in editor");
  EXPECT_EQ(app().Text(edit), "first line\r\nsecond has needle in it\r\n\xe9t\xe9 caf\xe9 needle");
  ASSERT_TRUE(app().Close());
  EXPECT_EQ(GetFileAttributesA(path.c_str()) & FILE_ATTRIBUTE_READONLY, static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
  SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// A file of 9,000 lines (more than the edit control is given at once): a double-click on a
// match deep in it shows that line with the match selected; typed keys and Ctrl+S change that
// match only, every other byte stays.
TEST_F(EditorE2e, ALargeFileOpensAtADeepMatchAndSavesOnlyTheEdit) {
  std::string bytes;
  for (int n = 1; n <= 9000; ++n)
    bytes += "row " + std::to_string(n) + (n == 8000 ? " has the needle here" : " plain") + (n % 3 ? "\n" : "\r\n");
  const std::string path = tree_->Write("large.txt", bytes);
  StartAndSearch("needle");
  ClickLine(1, true);
  ASSERT_TRUE(VxDriver::WaitFor([] { return EditorWindow() != nullptr; }, 10000));
  HWND edit = EditorEditWithSelection();
  ASSERT_NE(edit, nullptr);
  DWORD sel = static_cast<DWORD>(SendMessageA(edit, EM_GETSEL, 0, 0));
  const LRESULT lineStart = SendMessageA(edit, EM_LINEINDEX, SendMessageA(edit, EM_LINEFROMCHAR, LOWORD(sel), 0), 0);
  char line[200] = "";
  *reinterpret_cast<WORD*>(line) = sizeof line - 1;
  line[SendMessageA(edit, EM_GETLINE, SendMessageA(edit, EM_LINEFROMCHAR, LOWORD(sel), 0), reinterpret_cast<LPARAM>(line))] = 0;
  EXPECT_STREQ(line, "row 8000 has the needle here");
  EXPECT_EQ(LOWORD(sel) - lineStart, 17);
  EXPECT_EQ(HIWORD(sel) - LOWORD(sel), 6);

  ASSERT_TRUE(app().SettleForeground(EditorWindow()));
  ASSERT_TRUE(app().TypeKey(EditorWindow(), 'Q'));
  ASSERT_TRUE(VxDriver::WaitFor([&] { return app().Text(EditorWindow())[0] == '*'; }, 5000));
  ASSERT_TRUE(app().SettleForeground(EditorWindow()));
  ASSERT_TRUE(app().TypeKey(EditorWindow(), 'S', VxDriver::kCtrl));
  std::string expected = bytes;
  expected.replace(expected.find("needle"), 6, "q");
  // The title losing its mark says the save is done; the file is read only then (a read while the
  // editor renames its new copy over the file would make that rename fail).
  EXPECT_TRUE(VxDriver::WaitFor([&] { return app().Text(EditorWindow()) == path + " - Built-in editor"; }, 10000))
      << "no unsaved edits left";
  EXPECT_EQ(nullptr, app().FindBox());
  EXPECT_TRUE(ReadBytes(path) == expected) << "not saved as edited";
  ASSERT_TRUE(app().Close());
  EXPECT_TRUE(ReadBytes(path) == expected);
}


TEST_F(EditorE2e, OtherEditorGetsTheFileAndTheArgumentsFilledIn) {
  std::string path = tree_->Write("o.txt", kFile);
  std::string fake = VxDriver::ExeDir() + "vx_fake_editor.exe";
  DeleteFileA((fake + ".log").c_str());
  vxreg::SetDword("Default Text Editor", 7);
  vxreg::SetText("Alternate Editor", "Fake");
  vxreg::SetText("DfltEditorPath", fake);
  vxreg::SetText("AlternateEditorArgs", "-n%l -c%c \"%f\"");
  StartAndSearch("needle");
  ClickLine(3, true);
  std::string log;
  VxDriver::WaitFor([&] { return (log = ReadBytes(fake + ".log")).find('\n') != std::string::npos; }, 10000);
  EXPECT_EQ(log, "\"" + fake + "\" -n3 -c10 \"" + path + "\"\n");
  ASSERT_TRUE(app().Close());
}

TEST_F(EditorE2e, OtherEditorWithAVanishedPathIsReported) {
  tree_->Write("v.txt", kFile);
  vxreg::SetDword("Default Text Editor", 7);
  vxreg::SetText("Alternate Editor", "Fake");
  vxreg::SetText("DfltEditorPath", "C:\\gone\\editor.exe");
  StartAndSearch("needle");
  ClickLine(1, true);
  TSeenBox box;
  ASSERT_TRUE(app().AnswerBox("Vextrace", IDOK, &box));
  EXPECT_EQ(box.text, "The path stored in the Registry to the default Fake editor does not exist (C:\\gone\\editor.exe)"
                      "\n***Please select the default editor through the menu item Options|Choose text editor***");
  ASSERT_TRUE(app().Close());
}

// A private copy of the program and its plug-ins: the editor selection renames DLLs beside the
// program, which must not touch the build's own.
class EditorSelE2e : public EditorE2e {
 protected:
  void SetUp() override {
    EditorE2e::SetUp();
    driver_ = &sel_;  // the private copy, driven with the fixture's helpers
    dir_ = VxDriver::ExeDir() + "edsel";
    CreateDirectoryA(dir_.c_str(), nullptr);
    for (const char* f : {"VXEditor.dll", "TempEditor.DLL"}) DeleteFileA((dir_ + "\\" + f).c_str());
    for (const char* f : {"Vextrace.exe", "Vextrace.chm", "BltinEd.dll", "VXLemmy.dll", "VXVim.dll", "MKS_vi.dll",
                          "VXWinEdt.dll", "VXTxtPad.dll", "vx_fake_editor.exe"})
      CopyFileA((VxDriver::ExeDir() + f).c_str(), (dir_ + "\\" + f).c_str(), FALSE);
    CopyFileA((VxDriver::ExeDir() + "BltinEd.dll").c_str(), (dir_ + "\\VXEditor.dll").c_str(), FALSE);
    DeleteFileA((dir_ + "\\vx_fake_editor.exe.log").c_str());
  }
  bool Has(const char* name) const {
    return GetFileAttributesA((dir_ + "\\" + name).c_str()) != INVALID_FILE_ATTRIBUTES;
  }
  HWND OpenDialog() {
    // Options | Choose text editor, by its shortcut Ctrl+E typed into the main window.
    HWND dlg = nullptr;
    auto shown = [&] {
      dlg = FindWindowA(nullptr, "Choose a default text editor");
      return dlg && IsWindowVisible(dlg);
    };
    EXPECT_TRUE(app().TypeKey(app().Main(), 'E', VxDriver::kCtrl)) << "main window not in the foreground";
    VxDriver::WaitFor(shown, 5000);
    return dlg;
  }
  static HWND Child(HWND dlg, const char* text) {
    HWND found = nullptr;
    for (HWND c = GetWindow(dlg, GW_CHILD); c && !found; c = GetWindow(c, GW_HWNDNEXT)) {
      char buf[100];
      GetWindowTextA(c, buf, sizeof buf);
      if (std::string(buf) == text) found = c;
    }
    return found;
  }
  std::string dir_;
  VxDriver sel_{"edsel\\Vextrace.exe"};
};

TEST_F(EditorSelE2e, ChoosingVimSwapsTheDllsAndTheNextOpenStartsIt) {
  std::string path = tree_->Write("c.txt", kFile);
  std::string fake = dir_ + "\\vx_fake_editor.exe";
  ASSERT_TRUE(app().Start(tree_->Path()));
  Sleep(300);
  HWND dlg = OpenDialog();
  ASSERT_NE(dlg, nullptr);
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dlg, idEdSelOK)));  // OK waits for a change
  PostMessageA(Child(dlg, "VIM"), BM_CLICK, 0, 0);
  TSeenBox box;
  ASSERT_TRUE(app().AnswerBox("Vextrace", IDOK, &box));  // no OLE-enabled VIM in the test system
  EXPECT_EQ(box.text.rfind("Vextrace could not find the OLE-enabled version of VIM.", 0), 0u) << box.text;
  // The choice is taken once the click's handler has ended: it enables OK last.
  ASSERT_TRUE(VxDriver::WaitFor([&] { return IsWindowEnabled(GetDlgItem(dlg, idEdSelOK)) != FALSE; }, 5000));
  SendMessageA(GetDlgItem(dlg, idEdSelPathEdit), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(fake.c_str()));
  PostMessageA(GetDlgItem(dlg, idEdSelOK), BM_CLICK, 0, 0);
  ASSERT_TRUE(VxDriver::WaitFor([&] { return !IsWindow(dlg); }, 10000)) << "dialog stayed open";

  EXPECT_TRUE(Has("VXEditor.dll"));
  EXPECT_FALSE(Has("VXVim.dll"));
  EXPECT_TRUE(Has("BltinEd.dll"));
  EXPECT_TRUE(Has("TempEditor.DLL"));  // the copy of the built-in editor's DLL was parked
  EXPECT_EQ(vxreg::Dword("Default Text Editor", 0), 3u);
  EXPECT_EQ(vxreg::Text("DfltEditorPath"), fake);

  Search("needle");
  ClickLine(1, true);
  std::string log;
  VxDriver::WaitFor([&] { return (log = ReadBytes(fake + ".log")).find('\n') != std::string::npos; }, 10000);
  EXPECT_EQ(log, "\"" + fake + "\" +2 \"" + path + "\"\n");
  ASSERT_TRUE(app().Close());
  // The next start deletes the parked plug-in.
  ASSERT_TRUE(app().Start(tree_->Path()));
  EXPECT_TRUE(VxDriver::WaitFor([&] { return !Has("TempEditor.DLL"); }, 5000));
  ASSERT_TRUE(app().Close());
}

TEST_F(EditorSelE2e, PluginOfAnotherEditorIsReportedOutOfSyncAndStillOpens) {
  tree_->Write("s.txt", kFile);
  vxreg::SetDword("Default Text Editor", 3);  // VIM, but VXEditor.dll is the built-in editor's
  StartAndSearch("needle");
  ClickLine(1, true);
  TSeenBox box;
  ASSERT_TRUE(app().AnswerBox("Vextrace", IDOK, &box));
  EXPECT_EQ(box.text.rfind("The editor DLLs are out of sync. Vextrace thinks it should be using the VIM DLL (VXVim.dll), "
                           "but the current editor DLL (VXEditor.dll) is for Built-in editor.",
                           0),
            0u)
      << box.text;
  EXPECT_TRUE(VxDriver::WaitFor([] { return EditorWindow() != nullptr; }, 10000));
  ClickLine(3, true);  // reported once only
  Sleep(500);
  EXPECT_EQ(app().FindBox(), nullptr);
  ASSERT_TRUE(app().Close());
}

// A new choice takes effect at once: the next double-click after OK starts the chosen editor.
TEST_F(EditorSelE2e, ChoiceTakesEffectWithoutARestart) {
  std::string path = tree_->Write("d.txt", kFile);
  std::string fake = dir_ + "\\vx_fake_editor.exe";
  StartAndSearch("needle");
  ClickLine(1, true);
  ASSERT_TRUE(VxDriver::WaitFor([] { return EditorWindow() != nullptr; }, 10000));

  HWND dlg = OpenDialog();
  ASSERT_NE(dlg, nullptr);
  PostMessageA(Child(dlg, "TextPad"), BM_CLICK, 0, 0);
  ASSERT_TRUE(VxDriver::WaitFor([&] { return IsWindowEnabled(GetDlgItem(dlg, idEdSelOK)) != FALSE; }, 5000));
  SendMessageA(GetDlgItem(dlg, idEdSelPathEdit), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(fake.c_str()));
  PostMessageA(GetDlgItem(dlg, idEdSelOK), BM_CLICK, 0, 0);
  ASSERT_TRUE(VxDriver::WaitFor([&] { return !IsWindow(dlg); }, 10000)) << "dialog stayed open";
  EXPECT_EQ(app().FindBox(), nullptr);  // no restart asked for
  EXPECT_EQ(EditorWindow(), nullptr);   // the built-in editor closed its window when unloaded
  EXPECT_FALSE(Has("VXTxtPad.dll"));
  EXPECT_EQ(vxreg::Dword("Default Text Editor", 0), 6u);

  ClickLine(1, true);
  std::string log;
  VxDriver::WaitFor([&] { return (log = ReadBytes(fake + ".log")).find('\n') != std::string::npos; }, 10000);
  EXPECT_EQ(log.rfind("\"" + fake + "\" \"" + path + "\"(2,", 0), 0u) << log;
  EXPECT_EQ(app().FindBox(), nullptr);
  ASSERT_TRUE(app().Close());
}

}  // namespace
