// The main window in this process: search runs into the output list, their notices, boxes and
// summaries, stopping a run, the Enter key, the idle scroll range, and the stored settings.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DpiChange.h"
#include "FileUtil.h"
#include "MainForm.h"
#include "MsgBoxRecorder.h"
#include "TextForms.h"
#include "VxDriver.h"

namespace {

const std::string kSep(1, '\x04');  // the empty notice line before a summary

std::string Kind(char k, const std::string& text) { return std::string(1, k) + text; }
std::string Match(const std::string& text) { return Kind(lkMatch, text); }
std::string Location(const std::string& path, int line) {
  return Kind(lkLocation, path + ", Line No " + std::to_string(line));
}
std::string Summary(int matches, int files, int searched) {
  return Kind(lkNotice, "----" + std::to_string(matches) + " match(es) found in " + std::to_string(files) +
                            " file(s). " + std::to_string(searched) + " file(s) searched----");
}
std::string Marked(const std::string& s) { return "\x03" + s + "\x04"; }

class MainFrmTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    vx::Application().Initialize();
    SetPumpHook(&VxPumpMessages);  // as the program does at start
  }
  static void TearDownTestSuite() { SetPumpHook(nullptr); }

  void SetUp() override {
    vxreg::DeleteProductKey();
    char cwd[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, cwd);
    oldCwd_ = cwd;
    tree_ = std::make_unique<TempTree>("mainfrm");
    frm_ = std::make_unique<TMainFrm>();
  }
  void TearDown() override {
    frm_.reset();
    SetCurrentDirectoryA(oldCwd_.c_str());
    tree_.reset();
    vxreg::DeleteProductKey();
  }

  // Sets the request and runs it to its end.
  void Run(const std::string& text, const std::string& specs, const std::string& dirs, unsigned optionBits = 0) {
    frm_->cboSearchString->SetText(text.c_str());
    frm_->cboFileSpec->SetText(specs.c_str());
    frm_->cboStartDirs->SetText(dirs.c_str());
    frm_->SetOptionBoxes(OptionBoxesFromBits(optionBits));
    frm_->RunSearch(nullptr, &frm_->Seeker, 0, false, nullptr);
  }
  std::vector<std::string> Lines() const {
    std::vector<std::string> out;
    for (int i = 0; i < frm_->LineList->Count(); ++i) out.push_back(frm_->LineList->Item(i));
    return out;
  }
  std::string Root() const { return tree_->Path(); }

  std::string oldCwd_;
  std::unique_ptr<TempTree> tree_;
  std::unique_ptr<TMainFrm> frm_;
};

TEST_F(MainFrmTest, RunListsEveryMatchUnderItsLocation) {
  std::string a = tree_->Write("a.txt", "one foo\r\nbar\r\nfoo\tfoo foo\r\n");
  tree_->Write("b.txt", "nothing here\n");
  Run("foo", "*.txt", Root());
  std::vector<std::string> expect = {Location(a, 1), Match("one " + Marked("foo")), Location(a, 3),
                                     Match(Marked("foo") + "\t" + Marked("foo") + " " + Marked("foo")), kSep,
                                     Summary(4, 1, 2)};
  EXPECT_EQ(expect, Lines());
  EXPECT_TRUE(frm_->FilePrint->Enabled());
  EXPECT_TRUE(frm_->FileSaveToFile->Enabled());
  EXPECT_TRUE(frm_->cboSearchString->Enabled());
  EXPECT_FALSE(SearchRunning);
  EXPECT_EQ(" " + Summary(4, 1, 2).substr(1), frm_->StatusBar->PanelText(0));
  EXPECT_EQ(frm_->CurrentSeeker, &frm_->Seeker);
}

// Lines of every encoding reach the list as the same characters, in the process code page
// (UTF-8 here, as in the program): no byte-order mark, no legacy bytes.
TEST_F(MainFrmTest, LinesOfEveryEncodingAreListedAsTheirCharacters) {
  ASSERT_EQ(static_cast<UINT>(CP_UTF8), GetACP()) << "the program's manifest";
  // The legacy file has no letter above 0x7F in its first 128 bytes (it would be "not text"):
  // its line comes after the other files' first, whose byte-order mark must not be listed.
  const std::string filler(200, '-');
  const std::string line = "caf\xE9 au lait\r\n";  // Latin-1
  const struct {
    TFileForm form;
    std::string latin1;
    int lineNo;
  } files[] = {
      {TFileForm::Legacy, filler + "\r\n" + line, 2},
      {TFileForm::Utf8, line, 1},
      {TFileForm::Utf8Bom, line, 1},
      {TFileForm::Utf16LE, line, 1},
      {TFileForm::Utf16BE, line, 1},
  };
  for (const auto& f : files) {
    const std::string name = FileFormName(f.form);
    SCOPED_TRACE(name);
    std::string dir = name.substr(0, name.size() - 4);
    std::string path = tree_->Write(dir + "\\" + name, InFileForm(f.form, f.latin1));
    Run("caf\xC3\xA9", "*.txt", Root() + "\\" + dir);
    std::vector<std::string> expect = {Location(path, f.lineNo), Match(Marked("caf\xC3\xA9") + " au lait"), kSep,
                                       Summary(1, 1, 1)};
    EXPECT_EQ(expect, Lines());
  }
}

TEST_F(MainFrmTest, RunWithoutMatchLeavesTheSummaryAlone) {
  tree_->Write("a.txt", "nothing\n");
  Run("absent", "*.txt", Root());
  EXPECT_EQ(std::vector<std::string>{Summary(0, 0, 1)}, Lines());
  EXPECT_FALSE(frm_->FilePrint->Enabled());
  EXPECT_FALSE(frm_->FileSaveToFile->Enabled());
}

TEST_F(MainFrmTest, StartLocations) {
  std::string a = tree_->Write("a\\x.txt", "key\n");
  std::string b = tree_->Write("b\\y.txt", "key\n");
  tree_->Dir("empty");
  SetCurrentDirectoryA(Root().c_str());
  struct Case {
    std::string dirs;
    int files;  // searched
    int boxes;
  } cases[] = {
      {Root() + "\\a; ;" + Root() + "\\b", 2, 0},                   // empty middle entry: skipped silently
      {Root() + "\\a;" + Root() + "\\missing;" + Root() + "\\b", 2, 1},  // a missing one: its box, the rest run
      {"a;b;", 2, 0},                                                // relative to the current directory
  };
  for (const Case& c : cases) {
    MsgBoxRecorder boxes;
    Run("key", "*.txt", c.dirs, 0x40);
    std::vector<std::string> lines = Lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(Summary(2, 2, c.files), lines.back()) << c.dirs;
    ASSERT_EQ(static_cast<size_t>(c.boxes), boxes.boxes.size()) << c.dirs;
    if (c.boxes) {
      EXPECT_EQ("No such path: \"" + Root() + "\\missing\"", boxes.boxes[0].text);
    }
  }
  // An empty start-location field becomes "." and searches the current directory.
  Run("key", "*.txt", "", 0x40);
  EXPECT_EQ(".", frm_->cboStartDirs->Text());
  EXPECT_EQ(Summary(2, 2, 2), Lines().back());
}

// Start locations that overlap list each file once, and the summary counts it once.
TEST_F(MainFrmTest, OverlappingStartLocationsListEachFileOnce) {
  std::string a = tree_->Write("a.txt", "key\n");
  std::string b = tree_->Write("sub\\b.txt", "key\n");
  Run("key", "*.txt;*.TXT", Root() + ";" + Root() + "\\SUB;" + b + ";" + Root() + "\\sub\\..", 0x40);
  EXPECT_EQ((std::vector<std::string>{Location(a, 1), Match(Marked("key")), Location(b, 1), Match(Marked("key")),
                                      kSep, Summary(2, 2, 2)}),
            Lines());
}

TEST_F(MainFrmTest, DirectoryWithoutMatchingFilesGivesANoticeUnlessSubDirs) {
  tree_->Write("a\\x.txt", "key\n");
  std::string other = tree_->Dir("b");
  tree_->Write("b\\x.dat", "key\n");
  Run("key", "*.txt", Root() + "\\a;" + other);
  std::vector<std::string> lines = Lines();
  ASSERT_EQ(5u, lines.size());
  EXPECT_EQ(Kind(lkError, "******** No files matching " + other + "\\*.txt"), lines[2]);
  Run("key", "*.txt", Root(), 0x40);
  for (const std::string& l : Lines()) EXPECT_NE(lkError, l[0]) << l;
}

TEST_F(MainFrmTest, NamesOnlyGivesOneLocationPerFile) {
  std::string a = tree_->Write("a.txt", "x\nhit 1\nhit 2\nhit 3\n");
  Run("hit", "*.txt", Root(), 0x08);
  EXPECT_EQ((std::vector<std::string>{Location(a, 2), kSep, Summary(1, 1, 1)}), Lines());
}

TEST_F(MainFrmTest, TextCheckAndItsSuppression) {
  std::string bin = tree_->Write("bin.txt", std::string("key\0\x01\x02 key\n", 11));
  Run("key", "*.txt", Root());
  std::vector<std::string> lines = Lines();
  ASSERT_EQ(3u, lines.size());
  EXPECT_EQ(lkError, lines[0][0]);
  EXPECT_EQ(1u, lines[0].find("*** File \"" + bin + "\" is not text.")) << lines[0];
  EXPECT_EQ(Summary(0, 0, 1), lines[2]);
  // Suppressed: the file is searched (its line ends at the NUL byte as far as matching goes).
  Run("key", "*.txt", Root(), 0x04);
  lines = Lines();
  ASSERT_EQ(4u, lines.size());
  EXPECT_EQ(Location(bin, 1), lines[0]);
}

TEST_F(MainFrmTest, MissingFileSpecShowsItsHelpBoxAndEndsTheRun) {
  tree_->Write("a.txt", "key\n");
  MsgBoxRecorder boxes;
  Run("key", "", Root());
  ASSERT_EQ(1u, boxes.boxes.size());
  EXPECT_EQ(
      "No file spec was specified. Click the Help button to see the relevant Help page. This will show you the "
      "best way to specify directories and file specs",
      boxes.boxes[0].text);
  EXPECT_EQ("Vextrace", boxes.boxes[0].title);
  EXPECT_EQ(0x4020u, boxes.boxes[0].style);
  EXPECT_EQ(std::vector<std::string>{}, Lines()) << "refused before the run: no summary of a run";
  EXPECT_TRUE(frm_->cboFileSpec->Enabled());
  EXPECT_TRUE(frm_->cboSearchString->Enabled());
}

// A refused start (no search text, a pattern that does not compile, no file spec) says why and
// keeps the last run's lines, and the text they were found with for a double-click on them.
TEST_F(MainFrmTest, RefusedStartKeepsThePreviousResults) {
  tree_->Write("a.txt", "key\n");
  Run("key", "*.txt", Root());
  const std::vector<std::string> before = Lines();
  ASSERT_EQ(Summary(1, 1, 1), before.back());
  struct {
    const char* what;
    const char* text;
    const char* specs;
    unsigned bits;
    const char* box;  // null: the pattern's own message
  } cases[] = {
      {"empty search text", "", "*.txt", 0, "A null search string has been specified"},
      {"pattern that does not compile", "a\\(", "*.txt", 0x10, nullptr},
      {"no file spec", "key", "", 0, nullptr},
      {"only separators for file specs", "key", " ; ;", 0, nullptr},
  };
  for (auto& c : cases) {
    MsgBoxRecorder boxes;
    Run(c.text, c.specs, Root(), c.bits);
    ASSERT_EQ(1u, boxes.boxes.size()) << c.what;
    if (c.box) {
      EXPECT_EQ(c.box, boxes.boxes[0].text) << c.what;
    }
    EXPECT_EQ(before, Lines()) << c.what;
    ASSERT_NE(nullptr, frm_->CurrentSeeker->KeyText()) << c.what;
    EXPECT_STREQ("key", frm_->CurrentSeeker->KeyText()) << c.what;
    EXPECT_TRUE(frm_->btnNewDir->Enabled()) << c.what;
    EXPECT_TRUE(frm_->cboSearchString->Enabled()) << c.what;
    EXPECT_FALSE(SearchRunning) << c.what;
  }
}

// A seeker that looks at the window while the run is going.
class WatchingSeeker : public TVXTextSeek {
 public:
  WatchingSeeker(TMainFrm& f) : TVXTextSeek(f), frm(f) {}
  bool LineFound(TSeekLine& line) override {
    ++calls;
    inputsEnabled = inputsEnabled || frm.cboSearchString->Enabled() || frm.chIgnoreCase->Enabled();
    running = running && SearchRunning;
    if (stopAt && calls == stopAt) PostMessageA(frm.Handle(), WM_COMMAND, frm.ActionSearch->Id(), 0);
    if (onLine) onLine();
    return TVXTextSeek::LineFound(line);
  }
  TMainFrm& frm;
  std::function<void()> onLine;
  int calls = 0, stopAt = 0;
  bool inputsEnabled = false, running = true;
};

TEST_F(MainFrmTest, StopEndsTheRunWithin128Lines) {
  std::string big;
  for (int i = 0; i < 5000; ++i) big += "line with key " + std::to_string(i) + "\n";
  tree_->Write("1.txt", big);
  tree_->Write("2.txt", big);
  WatchingSeeker seeker(*frm_);
  seeker.stopAt = 10;  // Stop is pressed while line 10 is listed
  frm_->cboSearchString->SetText("key");
  frm_->cboFileSpec->SetText("*.txt");
  frm_->cboStartDirs->SetText(Root().c_str());
  frm_->RunSearch(nullptr, &seeker, 0, false, nullptr);
  EXPECT_FALSE(seeker.inputsEnabled);
  EXPECT_TRUE(seeker.running);
  EXPECT_LE(seeker.calls, 128 + 1);
  std::vector<std::string> lines = Lines();
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(Kind(lkNotice, kAbortText), lines[lines.size() - 3]);
  EXPECT_EQ(kSep, lines[lines.size() - 2]);
  EXPECT_EQ(Summary(seeker.TotalMatches, 1, 1), lines.back());
  EXPECT_EQ(" " + lines.back().substr(1), frm_->StatusBar->PanelText(0));  // the summary is shown last
  EXPECT_TRUE(frm_->cboSearchString->Enabled());
  EXPECT_EQ(5, frm_->ToolBar->ButtonImage(frm_->btnSearch));  // start picture again
  EXPECT_EQ(std::string(kSearchHint), frm_->ToolBar->ButtonHint(frm_->btnSearch));
}

// A Stop ends that run only: the next run, whose first start location is missing (so no
// finder run clears the flag before it is looked at), still searches the locations after it.
TEST_F(MainFrmTest, StopDoesNotCarryIntoTheNextRun) {
  std::string big;
  for (int i = 0; i < 2000; ++i) big += "line with key " + std::to_string(i) + "\n";
  tree_->Write("long\\1.txt", big);
  tree_->Write("a\\x.txt", "key\n");
  tree_->Write("b\\y.txt", "key\n");
  WatchingSeeker seeker(*frm_);
  seeker.stopAt = 10;
  frm_->cboSearchString->SetText("key");
  frm_->cboFileSpec->SetText("*.txt");
  frm_->cboStartDirs->SetText((Root() + "\\long").c_str());
  frm_->RunSearch(nullptr, &seeker, 0, false, nullptr);
  ASSERT_EQ(Kind(lkNotice, kAbortText), Lines()[Lines().size() - 3]);

  MsgBoxRecorder boxes;
  Run("key", "*.txt", Root() + "\\missing;" + Root() + "\\a;" + Root() + "\\b");
  std::vector<std::string> lines = Lines();
  EXPECT_EQ(1u, boxes.boxes.size());
  EXPECT_EQ(lines.end(), std::find(lines.begin(), lines.end(), Kind(lkNotice, kAbortText)));
  EXPECT_EQ(Summary(2, 2, 2), lines.back());
}

TEST_F(MainFrmTest, VeryLongLineIsListedWithEveryMatch) {
  std::string line = "key" + std::string(1500, 'a') + "key" + std::string(1500, 'b') + "key";
  tree_->Write("long.txt", line + "\n");
  Run("key", "*.txt", Root());
  std::vector<std::string> lines = Lines();
  int matches = 0;
  for (const std::string& l : lines) {
    EXPECT_LE(l.size(), 2048u);
    if (l[0] == lkMatch)
      for (char c : l) matches += c == '\x03';
  }
  EXPECT_EQ(3, matches);
  EXPECT_EQ(Summary(3, 1, 1), lines.back());
}

TEST_F(MainFrmTest, EnterStartsARunOnlyWithoutModifiers) {
  tree_->Write("a.txt", "key\n");
  frm_->cboSearchString->SetText("key");
  frm_->cboFileSpec->SetText("*.txt");
  frm_->cboStartDirs->SetText(Root().c_str());
  frm_->cboFileSpec->SetFocus();
  EXPECT_TRUE(frm_->PreviewKey(VK_RETURN));
  EXPECT_EQ(Summary(1, 1, 1), Lines().back());
  EXPECT_EQ("*.txt", frm_->cboFileSpec->Text());
}

TEST_F(MainFrmTest, IdleScrollRangeFollowsTheLinesInView) {
  HWND list = frm_->LineList->Handle();
  std::string wide = std::string(1, lkNotice) + std::string(300, 'W');
  std::string narrow = std::string(1, lkNotice) + "n";
  frm_->AddOutputLine(&wide[0], kKindInText);
  for (int i = 0; i < 200; ++i) frm_->AddOutputLine(&narrow[0], kKindInText);
  frm_->LineList->SetTopIndex(0);
  frm_->UpdateHorizontalExtent();
  int inView = static_cast<int>(SendMessageA(list, LB_GETHORIZONTALEXTENT, 0, 0));
  EXPECT_GT(inView, frm_->LineList->Width());
  frm_->ScrollToEnd();
  frm_->UpdateHorizontalExtent();
  int outOfView = static_cast<int>(SendMessageA(list, LB_GETHORIZONTALEXTENT, 0, 0));
  EXPECT_LT(outOfView, inView);
  EXPECT_GE(outOfView, 30);
}

TEST_F(MainFrmTest, LayoutFitsTheListAboveTheStatusBar) {
  for (int pass = 0; pass < 2; ++pass) {
    if (pass == 1) SetWindowPos(frm_->Handle(), nullptr, 0, 0, 100, 100, SWP_NOZORDER | SWP_NOMOVE);  // to min
    RECT list = frm_->LineList->Bounds();
    RECT bar = frm_->StatusBar->Bounds();
    EXPECT_LE(list.bottom, bar.top) << pass;
    EXPECT_GE(list.bottom - list.top, 3 * frm_->LineList->ItemHeight()) << pass;
    EXPECT_LE(list.right, frm_->ClientWidth()) << pass;
    RECT grp = frm_->grpOptions->Bounds();
    EXPECT_LE(grp.right, frm_->ClientWidth()) << pass;
  }
}

// Moved to a monitor of twice the scaling and back: the tool bar's pictures and buttons, the
// output list's font and line height, and the layout follow; back, all is as it was.
TEST_F(MainFrmTest, AMoveToAMonitorOfAnotherDpiScalesPicturesListAndLayout) {
  struct Look {
    int picture, button, listFont, itemHeight, optionsWidth;
    RECT list;
  };
  auto look = [this] {
    HWND bar = frm_->ToolBar->Handle();
    int cx = 0, cy = 0;
    ImageList_GetIconSize(reinterpret_cast<HIMAGELIST>(SendMessageA(bar, TB_GETIMAGELIST, 0, 0)), &cx, &cy);
    return Look{cx, LOWORD(SendMessageA(bar, TB_GETBUTTONSIZE, 0, 0)), frm_->ListStyle.BaseFont.Height(),
                frm_->LineList->ItemHeight(), frm_->grpOptions->Width(), frm_->LineList->Bounds()};
  };
  const int base = frm_->Dpi();
  const Look before = look();
  SendDpiChange(frm_->Handle(), base, 2 * base);
  ASSERT_EQ(2 * base, frm_->Dpi());
  const Look after = look();
  EXPECT_EQ(2 * before.picture, after.picture);
  EXPECT_EQ(2 * before.button, after.button);
  EXPECT_EQ(2 * before.listFont, after.listFont);
  EXPECT_NEAR(2 * before.itemHeight, after.itemHeight, 1);
  EXPECT_NEAR(2 * before.optionsWidth, after.optionsWidth, 2);
  EXPECT_EQ(frm_->ListStyle.TabWidth, static_cast<int>(frm_->TabWidth));
  EXPECT_LE(after.list.bottom, frm_->StatusBar->Bounds().top) << "the list ends above the status bar";
  EXPECT_LE(after.list.right, frm_->ClientWidth());
  EXPECT_EQ(frm_->Font().Handle(),
            reinterpret_cast<HFONT>(SendMessageA(frm_->cboSearchString->Handle(), WM_GETFONT, 0, 0)));

  SendDpiChange(frm_->Handle(), 2 * base, base);
  const Look back = look();
  EXPECT_EQ(before.picture, back.picture);
  EXPECT_EQ(before.button, back.button);
  EXPECT_EQ(before.listFont, back.listFont);
  EXPECT_EQ(before.itemHeight, back.itemHeight);
  EXPECT_EQ(before.optionsWidth, back.optionsWidth);
  // Twice the window is taller than this screen, which cuts it: the list's height comes back
  // as the cut window's half.
  EXPECT_EQ(before.list.left, back.list.left);
  EXPECT_EQ(before.list.top, back.list.top);
  EXPECT_EQ(before.list.right, back.list.right);
}

TEST_F(MainFrmTest, LeavingAComboPutsItsTextFirstInItsHistory) {
  frm_->cboFileSpec->SetText("*.c");
  frm_->OnComboExit(*frm_->cboFileSpec);
  frm_->cboFileSpec->SetText("*.h");
  frm_->OnComboExit(*frm_->cboFileSpec);
  frm_->cboFileSpec->SetText("*.C");
  frm_->OnComboExit(*frm_->cboFileSpec);  // file specs compare without case
  EXPECT_EQ(2, frm_->cboFileSpec->Count());
  EXPECT_EQ("*.C", frm_->cboFileSpec->Item(0));
}

// Settings are read at creation and written at destruction.
TEST_F(MainFrmTest, SettingsRoundTrip) {
  frm_.reset();
  vxreg::SetDword("Options", 0x7F);
  vxreg::SetMulti("SearchString", {"alpha", "beta"});
  vxreg::SetMulti("FileSpec", {"*.c;*.h"});
  frm_ = std::make_unique<TMainFrm>();
  TOptionBoxes b = frm_->OptionBoxes();
  EXPECT_TRUE(b.ignoreCase && b.wholeWord && b.noTextCheck && b.filenameOnly && b.regExpr && b.subDirs);
  EXPECT_EQ("alpha", frm_->cboSearchString->Text());
  EXPECT_EQ(2, frm_->cboSearchString->Count());
  EXPECT_EQ("*.c;*.h", frm_->cboFileSpec->Text());
  EXPECT_EQ("", frm_->cboStartDirs->Text());
  frm_->chWholeWord->SetChecked(false);
  frm_.reset();
  EXPECT_EQ(0x5Du, vxreg::Dword("Options", 0));  // bit 5 never written
  EXPECT_EQ((std::vector<std::string>{"alpha", "beta"}), vxreg::Multi("SearchString"));
  EXPECT_TRUE(vxreg::Exists("StartDirs"));
  EXPECT_TRUE(vxreg::Exists("FileVersion"));
  std::string dir = VxDriver::ExeDir();
  dir.pop_back();
  EXPECT_EQ(dir, vxreg::Text("VXExeDir"));
}

TEST_F(MainFrmTest, ProgramDirectoryIsRewrittenOnlyWhenItMoved) {
  std::string dir = VxDriver::ExeDir();
  dir.pop_back();
  std::string upper = dir;
  CharUpperA(&upper[0]);
  struct Case {
    std::string stored, expect;
  } cases[] = {{upper, upper}, {"C:\\elsewhere", dir}, {"", dir}};
  for (const Case& c : cases) {
    frm_.reset();
    vxreg::DeleteProductKey();
    if (!c.stored.empty()) vxreg::SetText("VXExeDir", c.stored);
    frm_ = std::make_unique<TMainFrm>();
    frm_.reset();
    EXPECT_EQ(c.expect, vxreg::Text("VXExeDir")) << c.stored;
  }
}

TEST_F(MainFrmTest, FirstStartIsBlank) {
  TOptionBoxes b = frm_->OptionBoxes();
  EXPECT_EQ(0u, OptionBoxesToBits(b));
  EXPECT_EQ(0, frm_->cboSearchString->Count() + frm_->cboFileSpec->Count() + frm_->cboStartDirs->Count());
  EXPECT_FALSE(frm_->FilePrint->Enabled());
  EXPECT_EQ(std::string(kAppTitle), frm_->Caption());
  char cls[32];
  GetClassNameA(frm_->Handle(), cls, sizeof cls);
  EXPECT_STREQ("TMainFrm", cls);
}


// Typing after a run goes where it went before it; during the run the list holds the focus
// (disabling the inputs takes it from them), unless the run put it somewhere on purpose.
TEST_F(MainFrmTest, FocusIsParkedDuringARunAndComesBackAfterIt) {
  std::string many;
  for (int i = 0; i < 300; ++i) many += "key " + std::to_string(i) + "\n";
  tree_->Write("a.txt", many);
  frm_->Show();
  // The window manager activates a new window late, and its activation puts the focus back on
  // the form's last control: wait for it before the focus is set by hand.
  for (int i = 0; i < 200 && GetActiveWindow() != frm_->Handle(); ++i) {
    vx::Application().ProcessMessages();
    Sleep(10);
  }
  vx::Application().ProcessMessages();
  struct Case {
    const char* what;
    vx::TComboBox* from;
    const char* specs;
    vx::TComboBox* after;
  } cases[] = {
      {"back to the search text", frm_->cboSearchString, "*.txt", frm_->cboSearchString},
      {"back to the file specs", frm_->cboFileSpec, "*.txt", frm_->cboFileSpec},
      {"no file spec: its field", frm_->cboSearchString, "", frm_->cboFileSpec},
  };
  for (const Case& c : cases) {
    MsgBoxRecorder boxes;
    WatchingSeeker seeker(*frm_);
    HWND during = nullptr;
    seeker.onLine = [&] { during = GetFocus(); };
    frm_->cboSearchString->SetText("key");
    frm_->cboFileSpec->SetText(c.specs);
    frm_->cboStartDirs->SetText(Root().c_str());
    c.from->SetFocus();
    ASSERT_EQ(c.from->EditHandle(), GetFocus()) << c.what;
    frm_->RunSearch(nullptr, &seeker, 0, false, nullptr);
    if (*c.specs) {
      EXPECT_EQ(frm_->LineList->Handle(), during) << c.what;
    }
    EXPECT_EQ(c.after->EditHandle(), GetFocus()) << c.what;
  }
}

// Closing the program during a run stops the run, and the program then ends.
TEST_F(MainFrmTest, CloseDuringARunStopsItAndEndsTheProgram) {
  std::string big;
  for (int i = 0; i < 5000; ++i) big += "line with key " + std::to_string(i) + "\n";
  tree_->Write("1.txt", big);
  tree_->Write("2.txt", big);
  vx::Application().MainForm = frm_.get();
  WatchingSeeker seeker(*frm_);
  seeker.onLine = [&] {
    if (seeker.calls == 10) PostMessageA(frm_->Handle(), WM_CLOSE, 0, 0);
  };
  frm_->cboSearchString->SetText("key");
  frm_->cboFileSpec->SetText("*.txt");
  frm_->cboStartDirs->SetText(Root().c_str());
  frm_->RunSearch(nullptr, &seeker, 0, false, nullptr);
  vx::Application().MainForm = nullptr;
  EXPECT_LE(seeker.calls, 128 + 1);
  std::vector<std::string> lines = Lines();
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(Kind(lkNotice, kAbortText), lines[lines.size() - 3]);
  EXPECT_TRUE(vx::Application().Terminated());
  // Every pump of the run kept the quit for the program's loop.
  MSG msg;
  EXPECT_TRUE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  while (PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
  }
}

// A text is never written past its end on its way into the list: a notice that fills its
// buffer, and a found line that ends where its buffer ends, each with a guard byte behind it.
TEST_F(MainFrmTest, ListLinesNeverWritePastTheirText) {
  const char kGuard = 0x5A;
  auto Filled = [&](size_t size, char c) {
    std::vector<char> buf(size + 1, c);
    buf[size - 1] = '\0';
    buf[size] = kGuard;
    return buf;
  };
  std::vector<char> notice = Filled(kNotTextMessageSize, 'n');
  frm_->AddOutputLine(notice.data(), lkError);
  EXPECT_EQ(kGuard, notice.back());
  EXPECT_EQ(Kind(lkError, std::string(kNotTextMessageSize - 1, 'n')), frm_->LineList->Item(0));

  frm_->LineList->Clear();
  std::vector<char> text = Filled(kLineBufSize, 't'), swapped = Filled(40, 's');
  TSeekLine line{1, 7, text.data(), swapped.data()};
  frm_->ReportFoundLine(line);
  TSeekLine bare{0, 0, notice.data(), nullptr};
  frm_->ReportFoundLine(bare);
  EXPECT_EQ(kGuard, text.back());
  EXPECT_EQ(kGuard, swapped.back());
  EXPECT_EQ(kGuard, notice.back());
  std::vector<std::string> lines = Lines();
  ASSERT_EQ(4u, lines.size());
  EXPECT_EQ(Match(std::string(kLineBufSize - 1, 't')), lines[1]);
  EXPECT_EQ(Kind(lkSwap, std::string(39, 's')), lines[2]);
  EXPECT_EQ(Kind(lkError, std::string(kNotTextMessageSize - 1, 'n')), lines[3]);
}

// A path over the old limit of MAX_PATH is searched like any other, without a box or an error line.
TEST_F(MainFrmTest, PathOverTheOldLimitIsSearched) {
  std::string deep = tree_->Dir(std::string(std::max<size_t>(10, 230 - Root().size()), 'd'));
  std::string name = std::string(60, 'n') + ".txt";
  std::wstring wide = L"\\\\?\\";
  for (char ch : deep + "\\" + name) wide += static_cast<wchar_t>(static_cast<unsigned char>(ch));
  HANDLE h = CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, h);
  DWORD written = 0;
  WriteFile(h, "key\n", 4, &written, nullptr);
  CloseHandle(h);
  std::string a = tree_->Write("a.txt", "key\n");
  MsgBoxRecorder boxes;
  Run("key", "*.txt", Root(), 0x40);
  EXPECT_TRUE(boxes.boxes.empty());
  std::vector<std::string> lines = Lines();
  bool listed = false;
  for (const std::string& l : lines) {
    EXPECT_NE(lkError, l[0]) << l;
    if (l[0] == lkLocation && l.find(deep + "\\" + name) != std::string::npos) listed = true;
  }
  EXPECT_TRUE(listed);
  EXPECT_EQ(Summary(2, 2, 2), lines.back());
  DeleteFileW(wide.c_str());
}


// A modeless dialog that runs a search (as the replace dialog does) keeps its keys during the
// run: the seeker pumps it through the form layer.
class KeysDialog : public vx::TForm {
 public:
  explicit KeysDialog(vx::TForm* owner) : vx::TForm(owner) {
    vx::FormSpec spec;
    spec.caption = "Dialog";
    spec.clientWidth = 200;
    spec.clientHeight = 80;
    spec.border = vx::bsDialog;
    Create(spec);
    static const vx::ControlSpec controls[] = {
        {vx::ckEdit, 10, 8, 8, 180, 0, ""},
        {vx::ckEdit, 11, 8, 40, 180, 0, ""},
    };
    CreateControls(controls);
  }
};

TEST_F(MainFrmTest, DialogKeysWorkDuringARun) {
  std::string big;
  for (int i = 0; i < 3000; ++i) big += "line with key " + std::to_string(i) + "\n";
  tree_->Write("1.txt", big);
  // The window manager activates windows late: let it settle on the main window first, then on
  // the dialog, so that nothing takes the activation away during the run.
  auto settle = [](DWORD ms, const std::function<bool()>& done) {
    for (DWORD waited = 0; waited < ms && !done(); waited += 10) {
      vx::Application().ProcessMessages();
      Sleep(10);
    }
    vx::Application().ProcessMessages();
  };
  settle(300, [] { return false; });
  KeysDialog dialog(frm_.get());
  dialog.Show();
  HWND first = dialog.Control(10)->Handle(), second = dialog.Control(11)->Handle();
  settle(2000, [&] { return GetActiveWindow() == dialog.Handle(); });
  settle(200, [] { return false; });
  SetFocus(first);
  ASSERT_EQ(first, GetFocus());
  WatchingSeeker seeker(*frm_);
  HWND beforeTab = nullptr, afterTab = nullptr;
  seeker.onLine = [&] {
    if (seeker.calls == 2) {
      beforeTab = GetFocus();
      PostMessageA(first, WM_KEYDOWN, VK_TAB, 0x000F0001);
    }
    if (seeker.calls == 400) afterTab = GetFocus();
  };
  frm_->cboSearchString->SetText("key");
  frm_->cboFileSpec->SetText("*.txt");
  frm_->cboStartDirs->SetText(Root().c_str());
  frm_->RunSearch(nullptr, &seeker, 0, false, dialog.Handle());
  ASSERT_EQ(first, beforeTab);
  EXPECT_EQ(second, afterTab);
}

}  // namespace
