// Global replace in the real Vextrace.exe, driven from outside as a user would: Ctrl+H, the
// replace dialog's boxes and keys, every answer to a question by button and by key, Stop during
// a run, the commit dialog's Commit and Undo, and the files on disk byte for byte.
//
// With VX_SHOT_DIR set, the dialogs are saved there as .bmp screenshots along the way.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "MainIds.h"
#include "SwapIds.h"
#include "TextForms.h"
#include "VxDriver.h"

namespace {

const char kSwapTitle[] = "Vextrace - find and replace";
const std::string B(1, '\x03'), E(1, '\x04');

std::string Line(char kind, const std::string& text) { return std::string(1, kind) + text; }

// A question as the dialog shows it.
struct Question {
  std::string location, source;
  int srcStart, srcLength;
  std::string swapped;
  int swapStart, swapLength;
};

class ReplaceE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    vxreg::DeleteProductKey();
    tree_ = std::make_unique<TempTree>("swap");
  }
  void TearDown() override {
    app_.Kill();
    tree_.reset();
    vxreg::DeleteProductKey();
  }
  void Start() {
    ASSERT_TRUE(app_.Start(tree_->Path())) << "main window did not appear";
    Sleep(300);
    ASSERT_EQ(nullptr, app_.FindBox());
  }
  void Request(const std::string& text, const std::string& specs, const std::string& dirs) {
    app_.SetText(idcSearchString, text);
    app_.SetText(idcFileSpec, specs);
    app_.SetText(idcStartDirs, dirs);
  }
  // Ctrl+H in the main window; the dialog, or null.
  HWND OpenDialog() {
    EXPECT_TRUE(app_.TypeKey(app_.Main(), 'H', VxDriver::kCtrl)) << "main window not in the foreground";
    dlg_ = app_.WaitWindow(kSwapTitle);
    return dlg_;
  }
  HWND Ctl(int id) const { return GetDlgItem(dlg_, id); }
  bool Checked(int id) const { return SendMessageA(Ctl(id), BM_GETCHECK, 0, 0) == BST_CHECKED; }
  void Tick(int id, bool on) {
    if (Checked(id) != on) app_.Click(Ctl(id));
    ASSERT_TRUE(VxDriver::WaitFor([&] { return Checked(id) == on; }, 5000));
  }
  void SetSwapText(const std::string& text) {
    SendMessageA(Ctl(idcSwapString), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
  }
  std::pair<int, int> Selection(int id) const {
    DWORD_PTR r = 0;
    SendMessageTimeoutA(Ctl(id), EM_GETSEL, 0, 0, SMTO_NORMAL, 5000, &r);
    int start = LOWORD(r), end = HIWORD(r);
    return {start, end - start};
  }
  bool Asking() const { return IsWindowEnabled(Ctl(idcReplace)) != FALSE; }
  // Waits until the dialog asks this question.
  void WaitAsked(const Question& q) {
    bool asked = VxDriver::WaitFor(
        [&] {
          return Asking() && app_.Text(Ctl(idcLocation)) == q.location && app_.Text(Ctl(idcSrcLine)) == q.source &&
                 Selection(idcSrcLine) == std::make_pair(q.srcStart, q.srcLength) &&
                 app_.Text(Ctl(idcSwapLine)) == q.swapped &&
                 Selection(idcSwapLine) == std::make_pair(q.swapStart, q.swapLength);
        },
        10000);
    ASSERT_TRUE(asked) << "expected question " << q.location << " [" << q.source << "] -> [" << q.swapped
                       << "]; shown: " << app_.Text(Ctl(idcLocation)) << " [" << app_.Text(Ctl(idcSrcLine))
                       << "] sel " << Selection(idcSrcLine).first << "+" << Selection(idcSrcLine).second << " -> ["
                       << app_.Text(Ctl(idcSwapLine)) << "] sel " << Selection(idcSwapLine).first << "+"
                       << Selection(idcSwapLine).second << (Asking() ? "" : " (not asking)");
    EXPECT_FALSE(IsWindowEnabled(app_.Main())) << "the main window waits for the answer";
    EXPECT_FALSE(IsWindowEnabled(Ctl(idcStartSwap)));
  }
  // A key typed into the dialog, as from the keyboard.
  void Key(UINT vk, unsigned mods = 0) { EXPECT_TRUE(app_.TypeKey(dlg_, vk, mods)) << "dialog not in the foreground"; }
  void StartRun() { app_.Click(Ctl(idcStartSwap)); }
  // The commit dialog once it holds the keyboard: the replace dialog gets its close box back
  // just after showing it, which under Wine's window manager moves the focus away once.
  HWND WaitCommitDialog() {
    HWND commit = app_.WaitWindow(kCommitCaption, 30000);
    if (commit) {
      EXPECT_TRUE(app_.SettleForeground(commit)) << "the commit dialog does not keep the foreground";
    }
    return commit;
  }
  // Replaces every match with text, without questions and keeping the backups; the commit
  // dialog once it holds the keyboard, or null.
  HWND ReplaceAllKeepingBackups(const char* text) {
    if (!OpenDialog()) return nullptr;
    Tick(idcConfirm, false);
    Tick(idcRollback, true);
    SetSwapText(text);
    StartRun();
    return WaitCommitDialog();
  }
  void Shot(HWND wnd, const char* name) {
    if (const char* dir = getenv("VX_SHOT_DIR")) {
      Sleep(300);
      VxDriver::Screenshot(wnd, std::string(dir) + "\\" + name + ".bmp");
      if (const char* hold = getenv("VX_SHOT_HOLD")) Sleep(atoi(hold));  // time for a look from outside
    }
  }
  std::vector<std::string> LastLines(int n) const {
    std::vector<std::string> last;
    int count = app_.LineCount();
    for (int i = std::max(0, count - n); i < count; ++i) last.push_back(app_.LineAt(i));
    return last;
  }
  int ClientHeight() const {
    RECT r;
    GetClientRect(dlg_, &r);
    return r.bottom;
  }
  int StatusHeight() const {
    RECT r;
    GetWindowRect(FindWindowExA(dlg_, nullptr, STATUSCLASSNAMEA, nullptr), &r);
    return r.bottom - r.top;
  }

  std::unique_ptr<TempTree> tree_;
  VxDriver app_;
  HWND dlg_ = nullptr;
};

// With no stored position, the always-on-top dialog first shows beside or below the main window's
// search text, file specs, start locations and options, inside the screen.
TEST_F(ReplaceE2e, FirstShowLeavesTheRequestInSight) {
  Start();
  Request("foo", "*.txt", tree_->Path());
  ASSERT_NE(nullptr, OpenDialog());
  RECT dialog, request{}, screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}, overlap;
  GetWindowRect(dlg_, &dialog);
  for (int id : {idcSearchString, idcFileSpec, idcStartDirs, idcOptions}) {
    RECT r;
    ASSERT_TRUE(GetWindowRect(app_.Item(id), &r)) << id;
    UnionRect(&request, IsRectEmpty(&request) ? &r : &request, &r);
  }
  EXPECT_FALSE(IntersectRect(&overlap, &dialog, &request))
      << "dialog " << dialog.left << "," << dialog.top << "-" << dialog.right << "," << dialog.bottom << " request "
      << request.left << "," << request.top << "-" << request.right << "," << request.bottom;
  EXPECT_TRUE(dialog.left >= 0 && dialog.top >= 0 && dialog.right <= screen.right && dialog.bottom <= screen.bottom);
  Shot(dlg_, "replace-first-placement");
}

// Ctrl+H opens the dialog over the main window's request, collapsed while Confirm is clear;
// ticking Confirm shows the confirmation area at once; Escape while idle closes it.
TEST_F(ReplaceE2e, CtrlHOpensTheDialogThatGrowsWithConfirmAndEscapeCloses) {
  Start();
  Request("foo", "*.txt", tree_->Path());
  app_.SetChecked(idcFilenameOnly, true);
  ASSERT_NE(nullptr, OpenDialog());
  EXPECT_FALSE(app_.Checked(idcFilenameOnly)) << "opening the dialog unticks file names only";
  EXPECT_EQ("foo", app_.Text(Ctl(idcSearchText)));
  EXPECT_EQ("&Start Search", app_.Text(Ctl(idcStartSwap)));
  EXPECT_FALSE(IsWindowEnabled(Ctl(idcUseEditor)));
  EXPECT_FALSE(Asking());
  EXPECT_TRUE(GetWindowLongA(dlg_, GWL_EXSTYLE) & WS_EX_TOPMOST);

  RECT area;
  GetWindowRect(Ctl(idcUserConfirm), &area);
  MapWindowPoints(nullptr, dlg_, reinterpret_cast<POINT*>(&area), 2);
  EXPECT_EQ(area.top - 3 + StatusHeight(), ClientHeight()) << "collapsed: the area is out of sight";
  Shot(dlg_, "replace-collapsed");
  Tick(idcConfirm, true);
  EXPECT_TRUE(VxDriver::WaitFor([&] { return ClientHeight() == 311 + StatusHeight(); }, 5000))
      << "full height, got " << ClientHeight();
  Shot(dlg_, "replace-full");

  // F1 opens the help viewer on the dialog's topic.
  Key(VK_F1);
  HWND help = app_.WaitWindow("Vextrace Help");
  EXPECT_NE(nullptr, help) << "F1 opens help";
  EXPECT_EQ(nullptr, app_.FindBox());
  if (help) PostMessageA(help, WM_CLOSE, 0, 0);

  Key(VK_ESCAPE);
  EXPECT_TRUE(VxDriver::WaitFor([&] { return !IsWindowVisible(dlg_); }, 5000)) << "Escape closes the idle dialog";
  ASSERT_TRUE(app_.Close());
}

// One run answered with every way of saying Replace, Skip and Continue, then committed.
TEST_F(ReplaceE2e, QuestionsAnsweredByButtonsAndKeysThenCommitted) {
  std::string a = tree_->Write("a.txt", "foo foo\r\n");
  std::string b = tree_->Write("b.txt", "foo\n");
  std::string c = tree_->Write("c.txt", "foo\tfoo\n");
  std::string d = tree_->Write("d.txt", "foo foo foo\r\nlast");
  std::string e = tree_->Write("e.txt", "foo\n");
  Start();
  Request("foo", "*.txt", tree_->Path());
  ASSERT_NE(nullptr, OpenDialog());
  Tick(idcConfirm, true);
  Tick(idcRollback, true);
  SetSwapText("BAR");
  StartRun();

  WaitAsked({a + ",  Line no 1", "foo foo", 0, 3, "BAR foo", 0, 3});
  Shot(dlg_, "replace-question");
  app_.Click(Ctl(idcReplace));
  WaitAsked({a + ",  Line no 1", "foo foo", 4, 3, "BAR BAR", 4, 3});
  Key('K', VxDriver::kAlt);  // skip
  WaitAsked({b + ",  Line no 1", "foo", 0, 3, "BAR", 0, 3});
  Key('R', VxDriver::kAlt);  // replace
  WaitAsked({c + ",  Line no 1", "foo foo", 0, 3, "BAR foo", 0, 3});
  app_.Click(Ctl(idcSkip));
  WaitAsked({c + ",  Line no 1", "foo foo", 4, 3, "foo BAR", 4, 3});
  Key(VK_RETURN);  // the current answer is Replace again
  WaitAsked({d + ",  Line no 1", "foo foo foo", 0, 3, "BAR foo foo", 0, 3});
  Key('Z', VxDriver::kAlt);  // only beeps
  Key(VK_TAB);
  Key(VK_TAB);
  ASSERT_TRUE(VxDriver::WaitFor([&] { return app_.FocusWindow() == Ctl(idcContinue); }, 5000));
  Key(VK_RETURN);  // Continue: everything else without asking

  HWND commit = WaitCommitDialog();
  ASSERT_NE(nullptr, commit) << "commit dialog after a run that kept its backups";
  Shot(commit, "commit-dialog");
  EXPECT_FALSE(IsWindowVisible(dlg_)) << "the run hides the replace dialog";
  EXPECT_EQ("BAR foo\r\n", ReadBytes(a));
  EXPECT_EQ("BAR\n", ReadBytes(b));
  EXPECT_EQ("foo\tBAR\n", ReadBytes(c));
  EXPECT_EQ("BAR BAR BAR\r\nlast", ReadBytes(d));
  EXPECT_EQ("BAR\n", ReadBytes(e));
  EXPECT_EQ("foo foo\r\n", ReadBytes(a + ".VextraceBak"));
  EXPECT_EQ("foo foo foo\r\nlast", ReadBytes(d + ".VextraceBak"));
  std::vector<std::string> lines = app_.Lines();
  EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(), Line(3, B + "BAR" + E + " foo")));
  EXPECT_EQ((std::vector<std::string>{
                Line(4, ""), Line(4, "----9 match(es) found in 5 file(s), and 7 substitutions made. 5 file(s) searched----")}),
            LastLines(2));
  EXPECT_FALSE(app_.Enabled(idcSearchString)) << "nothing else starts while the commit dialog waits";
  // Neither Enter (search) nor Alt+X (exit) in the main window gets past the waiting decision.
  lines = app_.Lines();
  EXPECT_TRUE(app_.TypeKey(app_.Main(), VK_RETURN));
  EXPECT_TRUE(app_.TypeKey(app_.Main(), 'X', VxDriver::kAlt));
  Sleep(500);
  EXPECT_TRUE(app_.Running()) << "Alt+X while the changes wait for commit or undo";
  EXPECT_TRUE(IsWindowVisible(commit));
  EXPECT_EQ(lines, app_.Lines()) << "Enter started a search";

  // Help does not end the question; Escape does nothing; the click left the focus on Help,
  // Tab brings it round to Commit, and Enter commits.
  app_.Click(GetDlgItem(commit, idcCommitHelp));
  HWND help = app_.WaitWindow("Vextrace Help");
  EXPECT_NE(nullptr, help) << "Help opens the commit topic";
  if (help) PostMessageA(help, WM_CLOSE, 0, 0);
  EXPECT_TRUE(app_.TypeKey(commit, VK_ESCAPE));
  Sleep(300);
  EXPECT_TRUE(IsWindowVisible(commit)) << "Escape does nothing";
  EXPECT_TRUE(app_.TypeKey(commit, VK_TAB));
  EXPECT_TRUE(VxDriver::WaitFor([&] { return app_.FocusWindow() == GetDlgItem(commit, idcCommit); }, 5000));
  EXPECT_TRUE(app_.TypeKey(commit, VK_RETURN));
  ASSERT_TRUE(VxDriver::WaitFor([&] { return !IsWindowVisible(commit); }, 10000));
  EXPECT_EQ((std::vector<std::string>{Line(4, ""), Line(4, "***** CHANGES COMMITTED! *****")}), LastLines(2));
  EXPECT_EQ(app_.LineCount() - 1, static_cast<int>(SendMessageA(app_.Item(idcLineList), LB_GETCURSEL, 0, 0)));
  for (const std::string& f : {a, b, c, d, e}) EXPECT_FALSE(FileExists(f + ".VextraceBak")) << f;
  EXPECT_EQ("BAR foo\r\n", ReadBytes(a));
  EXPECT_TRUE(app_.Enabled(idcSearchString));
  ASSERT_TRUE(app_.Close());
}

// A replace run, its commit and its undo leave out what the exclusions leave out: the files are
// not changed, and backups found in a folder or of a file left out (planted here, as an earlier
// run may have left them) are neither deleted by the commit nor restored by the undo.
TEST_F(ReplaceE2e, ExclusionsHoldForTheRunCommitAndUndo) {
  std::string a = tree_->Write("a.js", "foo\n");
  std::string min = tree_->Write("a.min.js", "foo\n");
  std::string dep = tree_->Write("sub\\node_modules\\dep.js", "foo\n");
  const std::string planted[] = {tree_->Write("a.min.js.VextraceBak", "old min\n"),
                                 tree_->Write("sub\\node_modules\\dep.js.VextraceBak", "old dep\n")};
  Start();
  app_.SetChecked(idcSubDirs, true);
  Request("foo", "*.js;!*.min.js", tree_->Path() + ";!node_modules");
  auto untouched = [&](const char* when) {
    EXPECT_EQ("foo\n", ReadBytes(min)) << when;
    EXPECT_EQ("foo\n", ReadBytes(dep)) << when;
    EXPECT_EQ("old min\n", ReadBytes(planted[0])) << when;
    EXPECT_EQ("old dep\n", ReadBytes(planted[1])) << when;
  };
  for (bool commit : {false, true}) {
    const char* when = commit ? "commit" : "undo";
    HWND dialog = ReplaceAllKeepingBackups("BAR");
    ASSERT_NE(nullptr, dialog) << when;
    EXPECT_EQ("BAR\n", ReadBytes(a)) << when;
    EXPECT_EQ("foo\n", ReadBytes(a + ".VextraceBak")) << when;
    untouched(when);
    EXPECT_EQ((std::vector<std::string>{Line(4, "----1 file(s) and 1 folder(s) left out----"),
                                        Line(4, "----1 match(es) found in 1 file(s), and 1 substitutions made. 1 file(s) searched----")}),
              LastLines(2)) << when;
    app_.Click(GetDlgItem(dialog, commit ? idcCommit : idcUndo));
    ASSERT_TRUE(VxDriver::WaitFor([&] { return !IsWindowVisible(dialog); }, 10000)) << when;
    EXPECT_EQ(commit ? "BAR\n" : "foo\n", ReadBytes(a)) << when;
    EXPECT_FALSE(FileExists(a + ".VextraceBak")) << when;
    untouched(when);
  }
  ASSERT_TRUE(app_.Close());
}

// A file over 600 characters deep, in a folder named in UTF-8: replaced with its backup beside
// it, then undone (every byte back) or committed (the backup gone).
TEST_F(ReplaceE2e, AFileSixHundredCharactersDeepIsReplacedUndoneAndCommitted) {
  std::string rel;
  for (char c : {'a', 'b', 'c', 'd', 'e'})
    rel += (c == 'c' ? std::string("\xC3\xA9t\xC3\xA9_\xD0\xB4_") : std::string("level_")) + std::string(120, c) + "\\";
  const std::string before = "keep \xC3\xA9 foo\r\nfoo\n no end";
  std::string a = tree_->Write(rel + "f\xC3\xAFle.txt", before);
  ASSERT_GT(a.size(), 600u);
  Start();
  app_.SetChecked(idcSubDirs, true);
  app_.SetChecked(idcNoTextCheck, true);
  Request("foo", "*.txt", tree_->Path());
  for (bool commit : {false, true}) {
    const char* when = commit ? "commit" : "undo";
    HWND dialog = ReplaceAllKeepingBackups("BAR");
    ASSERT_NE(nullptr, dialog) << when;
    EXPECT_EQ("keep \xC3\xA9 BAR\r\nBAR\n no end", ReadBytes(a)) << when;
    EXPECT_EQ(before, ReadBytes(a + ".VextraceBak")) << when;
    EXPECT_EQ(Line(6, a + ", Line No 1"), app_.LineAt(0)) << when;
    EXPECT_EQ(Line(4, "----2 match(es) found in 1 file(s), and 2 substitutions made. 1 file(s) searched----"),
              LastLines(1)[0]) << when;
    app_.Click(GetDlgItem(dialog, commit ? idcCommit : idcUndo));
    ASSERT_TRUE(VxDriver::WaitFor([&] { return !IsWindowVisible(dialog); }, 10000)) << when;
    EXPECT_EQ(commit ? "keep \xC3\xA9 BAR\r\nBAR\n no end" : before, ReadBytes(a)) << when;
    EXPECT_FALSE(FileExists(a + ".VextraceBak")) << when;
    EXPECT_EQ(nullptr, app_.FindBox()) << when;
  }
  ASSERT_TRUE(app_.Close());
}

// Abort by button leaves the file it was asked in as it was and ends the run; Undo restores the
// file changed before it. Alt+A and Escape abort too; Alt+O answers Continue.
TEST_F(ReplaceE2e, AbortByButtonAltAAndEscapeThenUndo) {
  std::string a = tree_->Write("a.txt", "foo\n");
  std::string b = tree_->Write("b.txt", "foo foo\n");
  std::string c = tree_->Write("c.txt", "foo\n");
  Start();
  Request("foo", "*.txt", tree_->Path());
  ASSERT_NE(nullptr, OpenDialog());
  Tick(idcConfirm, true);
  Tick(idcRollback, true);
  SetSwapText("x");
  StartRun();
  WaitAsked({a + ",  Line no 1", "foo", 0, 3, "x", 0, 1});
  app_.Click(Ctl(idcReplace));
  WaitAsked({b + ",  Line no 1", "foo foo", 0, 3, "x foo", 0, 1});
  app_.Click(Ctl(idcAbort));
  HWND commit = WaitCommitDialog();
  ASSERT_NE(nullptr, commit);
  EXPECT_EQ("x\n", ReadBytes(a));
  EXPECT_EQ("foo foo\n", ReadBytes(b));
  EXPECT_EQ("foo\n", ReadBytes(c));
  EXPECT_FALSE(FileExists(b + ".VextraceBak"));
  std::vector<std::string> lines = app_.Lines();
  EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(), Line(4, "*********** USER ABORTED SEARCH ! ***********")));

  app_.Click(GetDlgItem(commit, idcUndo));
  ASSERT_TRUE(VxDriver::WaitFor([&] { return !IsWindowVisible(commit); }, 10000));
  EXPECT_EQ((std::vector<std::string>{Line(4, ""), Line(4, "***** CHANGES ROLLED BACK! *****")}), app_.Lines());
  EXPECT_EQ("foo\n", ReadBytes(a));
  EXPECT_FALSE(FileExists(a + ".VextraceBak"));

  struct {
    const char* how;
    UINT vk;
    unsigned mods;
  } aborts[] = {{"Alt+A", 'A', VxDriver::kAlt}, {"Escape", VK_ESCAPE, 0}};
  for (auto& k : aborts) {
    ASSERT_NE(nullptr, OpenDialog()) << k.how;
    StartRun();
    WaitAsked({a + ",  Line no 1", "foo", 0, 3, "x", 0, 1});
    Key(k.vk, k.mods);
    ASSERT_TRUE(app_.WaitRunEnd()) << k.how;
    EXPECT_EQ(nullptr, app_.Window(kCommitCaption)) << k.how << ": nothing changed, nothing to commit";
    for (const std::string& f : {a, c}) EXPECT_EQ("foo\n", ReadBytes(f)) << k.how;
    EXPECT_EQ("foo foo\n", ReadBytes(b)) << k.how;
    EXPECT_FALSE(FileExists(a + ".VextraceBak")) << k.how;
  }

  // Alt+O: this and every later match without asking; then undone again.
  ASSERT_NE(nullptr, OpenDialog());
  StartRun();
  WaitAsked({a + ",  Line no 1", "foo", 0, 3, "x", 0, 1});
  Key('O', VxDriver::kAlt);
  commit = WaitCommitDialog();
  ASSERT_NE(nullptr, commit);
  EXPECT_EQ("x\n", ReadBytes(a));
  EXPECT_EQ("x x\n", ReadBytes(b));
  EXPECT_EQ("x\n", ReadBytes(c));
  app_.Click(GetDlgItem(commit, idcUndo));
  ASSERT_TRUE(VxDriver::WaitFor([&] { return !IsWindowVisible(commit); }, 10000));
  EXPECT_EQ("foo foo\n", ReadBytes(b));
  ASSERT_TRUE(app_.Close());
}

// A wildcard replace whose replacement swaps two groups: the question shows the expanded text
// and Commit keeps it; a second run swaps them back and Undo then gives every byte back.
TEST_F(ReplaceE2e, RegexGroupsSwappedConfirmedCommittedThenUndone) {
  const std::string first = "hello world\r\nkeep\r\nab cd ef\n";
  const std::string second = "world hello\r\nkeep\r\ncd ab ef\n";
  std::string a = tree_->Write("g.txt", first);
  Start();
  Request("\\([a-z]+\\) \\([a-z]+\\)", "*.txt", tree_->Path());
  app_.SetChecked(idcRegExpr, true);
  ASSERT_NE(nullptr, OpenDialog());
  Tick(idcConfirm, true);
  Tick(idcRollback, true);
  SetSwapText("\\2 \\1");
  StartRun();
  WaitAsked({a + ",  Line no 1", "hello world", 0, 11, "world hello", 0, 11});
  app_.Click(Ctl(idcReplace));
  WaitAsked({a + ",  Line no 3", "ab cd ef", 0, 5, "cd ab ef", 0, 5});
  app_.Click(Ctl(idcReplace));
  HWND commit = WaitCommitDialog();
  ASSERT_NE(nullptr, commit);
  EXPECT_EQ(second, ReadBytes(a));
  std::vector<std::string> lines = app_.Lines();
  EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(), Line(3, B + "world hello" + E)));
  app_.Click(GetDlgItem(commit, idcCommit));
  ASSERT_TRUE(VxDriver::WaitFor([&] { return !IsWindowVisible(commit); }, 10000));
  EXPECT_EQ(second, ReadBytes(a));
  EXPECT_FALSE(FileExists(a + ".VextraceBak"));

  ASSERT_NE(nullptr, OpenDialog());
  StartRun();
  WaitAsked({a + ",  Line no 1", "world hello", 0, 11, "hello world", 0, 11});
  Key('O', VxDriver::kAlt);  // this and the rest without asking
  commit = WaitCommitDialog();
  ASSERT_NE(nullptr, commit);
  EXPECT_EQ(first, ReadBytes(a));
  app_.Click(GetDlgItem(commit, idcUndo));
  ASSERT_TRUE(VxDriver::WaitFor([&] { return !IsWindowVisible(commit); }, 10000));
  EXPECT_EQ(second, ReadBytes(a)) << "undone byte for byte";
  EXPECT_FALSE(FileExists(a + ".VextraceBak"));
  ASSERT_TRUE(app_.Close());
}

// An empty match (^) inserts the replacement and removes nothing; Abort in the next file drops
// that file's changes, the list says so, and the summary counts only what was written.
TEST_F(ReplaceE2e, LineStartInsertsAndAbortedFileIsNotCounted) {
  std::string a = tree_->Write("a.txt", "x\r\n\xC3\xA9t\xC3\xA9\n");
  std::string b = tree_->Write("b.txt", "z\n");
  Start();
  Request("^", "*.txt", tree_->Path());
  app_.SetChecked(idcRegExpr, true);
  ASSERT_NE(nullptr, OpenDialog());
  Tick(idcConfirm, true);
  Tick(idcRollback, true);
  SetSwapText("# ");
  StartRun();
  WaitAsked({a + ",  Line no 1", "x", 0, 0, "# x", 0, 2});
  app_.Click(Ctl(idcReplace));
  WaitAsked({a + ",  Line no 2", "\xC3\xA9t\xC3\xA9", 0, 0, "# \xC3\xA9t\xC3\xA9", 0, 2});
  app_.Click(Ctl(idcReplace));
  WaitAsked({b + ",  Line no 1", "z", 0, 0, "# z", 0, 2});
  app_.Click(Ctl(idcAbort));
  HWND commit = WaitCommitDialog();
  ASSERT_NE(nullptr, commit);
  EXPECT_EQ("# x\r\n# \xC3\xA9t\xC3\xA9\n", ReadBytes(a));
  EXPECT_EQ("z\n", ReadBytes(b));
  EXPECT_FALSE(FileExists(b + ".VextraceBak"));
  const std::vector<std::string> lines = app_.Lines();
  auto has = [&](const std::string& part) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
  };
  EXPECT_TRUE(has("*** The changes to \"" + b + "\" were dropped (aborted); the file was left as it is ***"));
  EXPECT_TRUE(has("and 2 substitutions made")) << "the aborted file's replacement is not counted";
  EXPECT_FALSE(has("and 3 substitutions made"));
  app_.Click(GetDlgItem(commit, idcUndo));
  ASSERT_TRUE(VxDriver::WaitFor([&] { return !IsWindowVisible(commit); }, 10000));
  EXPECT_EQ("x\r\n\xC3\xA9t\xC3\xA9\n", ReadBytes(a));
  ASSERT_TRUE(app_.Close());
}

// Stop during a replace run only stops it: the files already changed keep their backups, the
// commit dialog offers Undo, and Undo brings every file back byte for byte.
TEST_F(ReplaceE2e, StopDuringAReplaceRunKeepsTheUndo) {
  std::string big;
  for (int i = 0; i < 2000; ++i) big += "a line with the key in it, number " + std::to_string(i) + "\r\n";
  std::vector<std::string> files;
  const int count = 40;
  for (int f = 0; f < count; ++f) files.push_back(tree_->Write("big" + std::to_string(f + 10) + ".txt", big));
  Start();
  Request("key", "*.txt", tree_->Path());
  ASSERT_NE(nullptr, OpenDialog());
  Tick(idcConfirm, false);
  Tick(idcRollback, true);
  SetSwapText("lock");
  StartRun();
  ASSERT_TRUE(VxDriver::WaitFor([&] { return FileExists(files[0] + ".VextraceBak"); }, 30000));
  EXPECT_EQ("&Stop Search!", app_.Text(Ctl(idcStartSwap)));
  app_.Click(Ctl(idcStartSwap));
  HWND commit = WaitCommitDialog();
  ASSERT_NE(nullptr, commit) << "the stopped run offers commit or undo";
  EXPECT_EQ(Line(4, "*********** USER ABORTED SEARCH ! ***********"), LastLines(3)[0]);
  int changed = 0;
  for (const std::string& f : files) changed += FileExists(f + ".VextraceBak");
  EXPECT_GE(changed, 1);
  EXPECT_LT(changed, count) << "it did not run to the end";

  app_.Click(GetDlgItem(commit, idcUndo));
  ASSERT_TRUE(VxDriver::WaitFor([&] { return !IsWindowVisible(commit); }, 20000));
  for (const std::string& f : files) {
    EXPECT_TRUE(ReadBytes(f) == big) << f;
    EXPECT_FALSE(FileExists(f + ".VextraceBak")) << f;
  }
  EXPECT_EQ((std::vector<std::string>{Line(4, ""), Line(4, "***** CHANGES ROLLED BACK! *****")}), app_.Lines());
  ASSERT_TRUE(app_.Close());
}

// Enter presses the button that has the focus: Tab to Undo (which takes the default frame from
// Commit) and Enter undoes, every file back byte for byte.
TEST_F(ReplaceE2e, TabToUndoThenEnterUndoes) {
  const std::string before[] = {"foo one\r\nfoo\r\n", "no match\n", "two foo\nfoo"};
  std::vector<std::string> files;
  for (int i = 0; i < 3; ++i) files.push_back(tree_->Write("f" + std::to_string(i) + ".txt", before[i]));
  Start();
  Request("foo", "*.txt", tree_->Path());
  ASSERT_NE(nullptr, OpenDialog());
  Tick(idcConfirm, false);
  Tick(idcRollback, true);
  SetSwapText("bar");
  StartRun();
  HWND commit = WaitCommitDialog();
  ASSERT_NE(nullptr, commit);
  ASSERT_EQ("bar one\r\nbar\r\n", ReadBytes(files[0]));
  HWND undo = GetDlgItem(commit, idcUndo), commitButton = GetDlgItem(commit, idcCommit);
  EXPECT_TRUE(app_.TypeKey(commit, VK_TAB));  // from Commit, the first button, which has the focus
  ASSERT_TRUE(VxDriver::WaitFor([&] { return app_.FocusWindow() == undo; }, 5000));
  auto framed = [](HWND b) { return (GetWindowLongA(b, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON; };
  EXPECT_TRUE(VxDriver::WaitFor([&] { return framed(undo) && !framed(commitButton); }, 5000))
      << "the focused button is the one Enter presses";
  Shot(commit, "commit-undo-focused");
  EXPECT_TRUE(app_.TypeKey(commit, VK_RETURN));
  ASSERT_TRUE(VxDriver::WaitFor([&] { return !IsWindowVisible(commit); }, 10000));
  EXPECT_EQ((std::vector<std::string>{Line(4, ""), Line(4, "***** CHANGES ROLLED BACK! *****")}), app_.Lines());
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(before[i], ReadBytes(files[i])) << files[i];
    EXPECT_FALSE(FileExists(files[i] + ".VextraceBak")) << files[i];
  }
  ASSERT_TRUE(app_.Close());
}

// Overlapping start locations (a folder with its sub-folders, the sub-folder again in another
// case, a file in it) rewrite each file once: foo -> foo_v2, never foo_v2_v2.
TEST_F(ReplaceE2e, OverlappingStartLocationsRewriteEachFileOnce) {
  std::string a = tree_->Write("a.txt", "foo\r\n");
  std::string b = tree_->Write("sub\\b.txt", "foo foo\n");
  Start();
  Request("foo", "*.txt", tree_->Path() + ";" + tree_->Path() + "\\SUB;" + b);
  app_.SetChecked(idcSubDirs, true);
  ASSERT_NE(nullptr, OpenDialog());
  Tick(idcConfirm, false);
  Tick(idcRollback, true);
  SetSwapText("foo_v2");
  StartRun();
  HWND commit = WaitCommitDialog();
  ASSERT_NE(nullptr, commit);
  EXPECT_EQ(nullptr, app_.FindBox());
  EXPECT_EQ("foo_v2\r\n", ReadBytes(a));
  EXPECT_EQ("foo_v2 foo_v2\n", ReadBytes(b));
  EXPECT_EQ((std::vector<std::string>{
                Line(4, ""), Line(4, "----3 match(es) found in 2 file(s), and 3 substitutions made. 2 file(s) searched----")}),
            LastLines(2));
  app_.Click(GetDlgItem(commit, idcUndo));
  ASSERT_TRUE(VxDriver::WaitFor([&] { return !IsWindowVisible(commit); }, 10000));
  EXPECT_EQ("foo\r\n", ReadBytes(a));
  EXPECT_EQ("foo foo\n", ReadBytes(b));
  ASSERT_TRUE(app_.Close());
}

// A backup that cannot be deleted is reported, and the list says how many failed before the
// outcome line.
TEST_F(ReplaceE2e, BackupThatCannotBeCommittedIsCounted) {
  std::string a = tree_->Write("a.txt", "foo\n");
  std::string b = tree_->Write("b.txt", "foo\n");
  Start();
  Request("foo", "*.txt", tree_->Path());
  ASSERT_NE(nullptr, OpenDialog());
  Tick(idcConfirm, false);
  Tick(idcRollback, true);
  SetSwapText("y");
  StartRun();
  HWND commit = WaitCommitDialog();
  ASSERT_NE(nullptr, commit);
  HANDLE lock = CreateFileA((a + ".VextraceBak").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                            nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, lock);
  app_.Click(GetDlgItem(commit, idcCommit));
  HWND box = nullptr;
  ASSERT_TRUE(VxDriver::WaitFor([&] { return (box = app_.FindBox()) != nullptr; }, 10000));
  std::string text = app_.Text(GetDlgItem(box, 0xFFFF));
  EXPECT_NE(std::string::npos, text.find("backup file")) << text;
  PostMessageA(box, WM_COMMAND, IDOK, 0);
  ASSERT_TRUE(VxDriver::WaitFor([&] { return !IsWindowVisible(commit); }, 10000));
  CloseHandle(lock);
  EXPECT_EQ((std::vector<std::string>{Line(4, ""), Line(5, "1 backup file(s) could not be deleted"),
                                      Line(4, "***** CHANGES COMMITTED! *****")}),
            LastLines(3));
  EXPECT_TRUE(FileExists(a + ".VextraceBak"));
  EXPECT_FALSE(FileExists(b + ".VextraceBak"));
  ASSERT_TRUE(app_.Close());
}

// Each Start stores the three boxes and the replacement history; the next start of the program
// shows them again.
TEST_F(ReplaceE2e, SwapOptionsAndStringsComeBackAtTheNextStart) {
  tree_->Write("a.txt", "nothing to find\n");
  vxreg::SetMulti("SwapStrings", {"older"});
  Start();
  Request("absent", "*.txt", tree_->Path());
  ASSERT_NE(nullptr, OpenDialog());
  EXPECT_EQ("older", app_.Text(Ctl(idcSwapString)));
  Tick(idcConfirm, true);
  Tick(idcRollback, true);
  SetSwapText("newtext");
  StartRun();
  ASSERT_TRUE(app_.WaitRunEnd());
  EXPECT_EQ(0x240u, vxreg::Dword("SwapOptions", 0));
  EXPECT_EQ((std::vector<std::string>{"newtext", "older"}), vxreg::Multi("SwapStrings"));
  ASSERT_TRUE(app_.Close());

  Start();
  ASSERT_NE(nullptr, OpenDialog());
  EXPECT_TRUE(Checked(idcConfirm));
  EXPECT_TRUE(Checked(idcRollback));
  EXPECT_FALSE(Checked(idcUseEditor));
  EXPECT_EQ("newtext", app_.Text(Ctl(idcSwapString)));
  RECT r;
  GetClientRect(dlg_, &r);
  EXPECT_EQ(311 + StatusHeight(), r.bottom) << "opens full with Confirm ticked";
  ASSERT_TRUE(app_.Close());
}


// Names and lines in any script (this test program runs in UTF-8, as the program does): the
// question shows the line with the match selected by characters, the replacement is written in
// UTF-8, and Undo brings every file back byte for byte.
TEST_F(ReplaceE2e, NamesAndLinesInAnyScriptAreReplacedAndRolledBack) {
  ASSERT_EQ(static_cast<UINT>(CP_UTF8), GetACP());
  const std::string key = "\xd0\xba\xd0\xbb\xd1\x8e\xd1\x87";                            // ключ
  const std::string swap = "\xce\xba\xce\xbb\xce\xb5\xce\xb9\xce\xb4\xce\xaf";             // κλειδί
  const std::string folder = "\xd0\xbf\xd0\xb0\xd0\xbf\xd0\xba\xd0\xb0";                  // папка
  const std::string cyr = "\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82";             // Привет
  const std::string han = "\xe4\xbd\xa0\xe5\xa5\xbd";                                     // 你好
  const std::string a = tree_->Write(folder + "\\" + cyr + ".txt", "one\n" + cyr + "\t" + key + " \xf0\x9f\x98\x80 " + key + "\n");
  const std::string b = tree_->Write(folder + "\\" + han + ".txt", han + key + "\r\n");
  const std::string before[] = {ReadBytes(a), ReadBytes(b)};
  Start();
  Request(key, "*.txt", tree_->Path() + "\\" + folder);
  ASSERT_NE(nullptr, OpenDialog());
  Tick(idcConfirm, true);
  Tick(idcRollback, true);
  SetSwapText(swap);
  StartRun();
  // Columns in UTF-16 units: a tab after six letters goes to column 8; the emoji takes two.
  WaitAsked({a + ",  Line no 2", cyr + "  " + key + " \xf0\x9f\x98\x80 " + key, 8, 4,
             cyr + "  " + swap + " \xf0\x9f\x98\x80 " + key, 8, 6});
  VxDriver::Screenshot(dlg_, VxDriver::ExeDir() + "screenshots\\unicode-replace-question.bmp");
  app_.Click(Ctl(idcReplace));
  WaitAsked({a + ",  Line no 2", cyr + "  " + key + " \xf0\x9f\x98\x80 " + key, 16, 4,
             cyr + "  " + swap + " \xf0\x9f\x98\x80 " + swap, 18, 6});
  app_.Click(Ctl(idcReplace));
  WaitAsked({b + ",  Line no 1", han + key, 2, 4, han + swap, 2, 6});
  app_.Click(Ctl(idcReplace));
  HWND commit = WaitCommitDialog();
  ASSERT_NE(nullptr, commit);
  EXPECT_EQ("one\n" + cyr + "\t" + swap + " \xf0\x9f\x98\x80 " + swap + "\n", ReadBytes(a));
  EXPECT_EQ(han + swap + "\r\n", ReadBytes(b));
  std::vector<std::string> lines = app_.Lines();
  EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(),
                                   Line(3, cyr + "\t" + B + swap + E + " \xf0\x9f\x98\x80 " + B + swap + E)))
      << ::testing::PrintToString(lines);
  app_.Click(GetDlgItem(commit, idcUndo));
  ASSERT_TRUE(VxDriver::WaitFor([&] { return !IsWindowVisible(commit); }, 10000));
  EXPECT_EQ(before[0], ReadBytes(a));
  EXPECT_EQ(before[1], ReadBytes(b));
  EXPECT_FALSE(FileExists(a + ".VextraceBak"));
  ASSERT_TRUE(app_.Close());
}

// The same line in every encoding a file may have: each is rewritten in its own form (legacy
// bytes, UTF-8 with or without its mark, UTF-16 of its own byte order with its mark), listed as
// the same characters, and Undo brings every byte back. A replacement the legacy code page has
// no letters for leaves that file alone with an error line.
TEST_F(ReplaceE2e, LinesInEveryEncodingAreReplacedInTheirOwnFormAndRolledBack) {
  ASSERT_EQ(static_cast<UINT>(CP_UTF8), GetACP());

  // A legacy file with letters above 0x7F in its first 128 bytes is "not text": they come later.
  const std::string head = std::string(200, '-') + "\r\n";
  const std::string text = head + "na\xEFve caf\xE9\r\nthe caf\xE9 again\n";  // Latin-1
  std::vector<std::string> paths, before;
  for (TFileForm f : kFileForms) {
    paths.push_back(tree_->Write(FileFormName(f), InFileForm(f, text)));
    before.push_back(ReadBytes(paths.back()));
  }
  Start();
  Request("caf\xC3\xA9", "*.txt", tree_->Path());  // café, typed as the program takes it (UTF-8)
  ASSERT_NE(nullptr, OpenDialog());
  Tick(idcConfirm, false);
  Tick(idcRollback, true);
  SetSwapText("th\xC3\xA9");  // thé
  StartRun();
  HWND commit = WaitCommitDialog();
  ASSERT_NE(nullptr, commit);
  const std::string after = head + "na\xEFve th\xE9\r\nthe th\xE9 again\n";
  for (int i = 0; i < 5; ++i) EXPECT_EQ(InFileForm(kFileForms[i], after), ReadBytes(paths[i])) << paths[i];
  std::vector<std::string> lines = app_.Lines();
  EXPECT_EQ(5, std::count(lines.begin(), lines.end(), Line(3, "na\xC3\xAFve " + B + "th\xC3\xA9" + E)))
      << ::testing::PrintToString(lines);
  app_.Click(GetDlgItem(commit, idcUndo));
  ASSERT_TRUE(VxDriver::WaitFor([&] { return !IsWindowVisible(commit); }, 10000));
  for (int i = 0; i < 5; ++i) EXPECT_EQ(before[i], ReadBytes(paths[i])) << paths[i] << " after Undo";

  // Greek has no letters in the legacy code page: that file is refused and left as it was.
  ASSERT_NE(nullptr, OpenDialog());
  SetSwapText("\xCE\xBA\xCE\xB1\xCF\x86\xCE\xAD");  // καφέ
  StartRun();
  commit = WaitCommitDialog();
  ASSERT_NE(nullptr, commit);
  EXPECT_EQ(before[0], ReadBytes(paths[0]));
  EXPECT_FALSE(FileExists(paths[0] + ".VextraceBak"));
  EXPECT_EQ(head + "na\xC3\xAFve \xCE\xBA\xCE\xB1\xCF\x86\xCE\xAD\r\nthe \xCE\xBA\xCE\xB1\xCF\x86\xCE\xAD again\n",
            ReadBytes(paths[1]));
  lines = app_.Lines();
  EXPECT_NE(lines.end(), std::find_if(lines.begin(), lines.end(), [&](const std::string& l) {
              return l.find("cannot be written in the code page") != std::string::npos &&
                     l.find(paths[0]) != std::string::npos;
            })) << ::testing::PrintToString(lines);
  app_.Click(GetDlgItem(commit, idcUndo));
  ASSERT_TRUE(VxDriver::WaitFor([&] { return !IsWindowVisible(commit); }, 10000));
  for (int i = 0; i < 5; ++i) EXPECT_EQ(before[i], ReadBytes(paths[i])) << paths[i] << " after the second Undo";
  ASSERT_TRUE(app_.Close());
}

}  // namespace
