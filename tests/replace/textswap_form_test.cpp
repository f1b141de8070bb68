// The replace and commit dialogs in this process, over a real main window: creation from the
// stored settings, the state table through a run, the keys while a question waits, Stop during a
// run, long lines in the question, and Commit / Undo with their outcome lines.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DpiChange.h"
#include "MainForm.h"
#include "MsgBoxRecorder.h"
#include "TextSwapForm.h"
#include "VxDriver.h"

namespace {

// Runs `onTick` from the run's own message pumping (a timer of the dialog), every 30 ms.
std::function<void()> g_onTick;
void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
  if (g_onTick) g_onTick();
}

// Holds Alt (or not) for GetKeyState in this thread.
void HoldAlt(bool down) {
  BYTE keys[256];
  GetKeyboardState(keys);
  keys[VK_MENU] = down ? 0x80 : 0;
  SetKeyboardState(keys);
}

// One row of the state table, as the controls show it.
struct Row {
  bool top, area, answers, start, main;
  bool operator==(const Row& o) const {
    return top == o.top && area == o.area && answers == o.answers && start == o.start && main == o.main;
  }
};
::std::ostream& operator<<(::std::ostream& os, const Row& r) {
  return os << "top " << r.top << " area " << r.area << " answers " << r.answers << " start " << r.start << " main "
            << r.main;
}

class TextSwapTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    vx::Application().Initialize();
    InstallReplaceDialog();
  }
  void SetUp() override {
    vxreg::DeleteProductKey();
    tree_ = std::make_unique<TempTree>("swapform");
  }
  void TearDown() override {
    if (timer_ && dlg_ && TextSwapDialog) KillTimer(dlg_->Handle(), 1);
    g_onTick = nullptr;
    HoldAlt(false);
    frm_.reset();
    tree_.reset();
    vxreg::DeleteProductKey();
  }
  void Open() {
    frm_ = std::make_unique<TMainFrm>();
    frm_->Show();
    frm_->cboFileSpec->SetText("*.txt");
    frm_->cboStartDirs->SetText(tree_->Path().c_str());
    OnBtnSwapTextClick(*frm_);
    dlg_ = TextSwapDialog;
    ASSERT_NE(nullptr, dlg_);
    vx::Application().ProcessMessages();
  }
  // Starts a run; onTick runs every 30 ms while it goes.
  void Run(const char* search, const char* swap, bool confirm, bool rollback, std::function<void()> onTick) {
    frm_->cboSearchString->SetText(search);
    dlg_->cboSwapString->SetText(swap);
    dlg_->chkConfirm->SetChecked(confirm);
    dlg_->chkRollback->SetChecked(rollback);
    g_onTick = std::move(onTick);
    // On the dialog's window: the run pumps its messages.
    timer_ = SetTimer(dlg_->Handle(), 1, 30, &Tick);
    dlg_->btnStartSwapClick();
    KillTimer(dlg_->Handle(), 1);
    timer_ = 0;
    g_onTick = nullptr;
  }
  std::vector<std::string> Lines() const {
    std::vector<std::string> out;
    for (int i = 0; i < frm_->LineList->Count(); ++i) out.push_back(frm_->LineList->Item(i));
    return out;
  }
  Row State() const {
    Row r;
    r.top = dlg_->cboSwapString->Enabled() && dlg_->chkConfirm->Enabled() && dlg_->chkRollback->Enabled() &&
            dlg_->btnCancel->Enabled();
    r.area = dlg_->grpUserConfirm->Enabled() && dlg_->edSrcLine->Enabled() && dlg_->lblLocnPrompt->Enabled();
    r.answers = dlg_->btnReplace->Enabled() && dlg_->btnAbort->Enabled();
    r.start = dlg_->btnStartSwap->Enabled();
    r.main = IsWindowEnabled(frm_->Handle()) != FALSE;
    return r;
  }

  std::unique_ptr<TempTree> tree_;
  std::unique_ptr<TMainFrm> frm_;
  TfrmTextSwap* dlg_ = nullptr;
  UINT_PTR timer_ = 0;
  MsgBoxRecorder boxes_;
};

// Moved to a monitor of twice the scaling: the full and the collapsed heights follow (the
// dialog keeps the one it shows) and the Start button's bold font is made at the new size.
TEST_F(TextSwapTest, AMoveToAnotherDpiKeepsBothHeightsAndTheBoldFontAtTheNewScale) {
  for (bool confirm : {true, false}) {
    vxreg::SetDword("SwapOptions", confirm ? 0x40 : 0);
    Open();
    const int base = dlg_->Dpi();
    const int full = dlg_->FullHeight();
    SendDpiChange(dlg_->Handle(), base, 2 * base);
    ASSERT_EQ(2 * base, dlg_->Dpi());
    EXPECT_NEAR(2 * full, dlg_->FullHeight(), 1) << confirm;
    EXPECT_EQ(dlg_->grpUserConfirm->Top() - dlg_->Scale(3) + dlg_->StatusBar->Height(), dlg_->CollapsedHeight())
        << confirm;
    EXPECT_EQ(confirm ? dlg_->FullHeight() : dlg_->CollapsedHeight(), dlg_->ClientHeight()) << confirm;
    LOGFONTA bold{};
    GetObjectA(reinterpret_cast<HFONT>(SendMessageA(dlg_->btnStartSwap->Handle(), WM_GETFONT, 0, 0)), sizeof bold,
               &bold);
    EXPECT_EQ(MulDiv(-12, 2 * base, 96), bold.lfHeight) << confirm;
    EXPECT_EQ(FW_BOLD, bold.lfWeight) << confirm;
    frm_.reset();  // the dialog goes with the main window
    dlg_ = nullptr;
  }
}

TEST_F(TextSwapTest, CreationShowsTheStoredBoxesAndHistoryAtTheirHeight) {
  vxreg::SetDword("SwapOptions", 0x2C0);
  vxreg::SetMulti("SwapStrings", {"one", "two"});
  Open();
  EXPECT_EQ("Vextrace - find and replace", dlg_->Caption());
  EXPECT_TRUE(dlg_->chkConfirm->Checked());
  EXPECT_TRUE(dlg_->chkUseEditor->Checked());
  EXPECT_FALSE(dlg_->chkUseEditor->Enabled()) << "shows and stores its bit only";
  EXPECT_TRUE(dlg_->chkRollback->Checked());
  EXPECT_EQ("one", dlg_->cboSwapString->Text());
  EXPECT_EQ(2, dlg_->cboSwapString->Count());
  EXPECT_EQ(dlg_->FullHeight(), dlg_->ClientHeight());
  EXPECT_EQ(dlg_->Scale(311) + dlg_->StatusBar->Height(), dlg_->FullHeight());
  EXPECT_EQ(dlg_->grpUserConfirm->Top() - dlg_->Scale(3) + dlg_->StatusBar->Height(), dlg_->CollapsedHeight());

  // Idle: top controls on, the confirmation area and the answers off, the main window usable
  // but without its Search and Replace tool buttons.
  EXPECT_EQ((Row{true, false, false, true, true}), State());
  EXPECT_FALSE(frm_->ToolBar->ButtonEnabled(frm_->btnSearch));
  EXPECT_FALSE(frm_->ToolBar->ButtonEnabled(frm_->btnReplace));

  // Untick Confirm as the user does: the dialog collapses at once.
  SendMessageA(dlg_->chkConfirm->Handle(), BM_CLICK, 0, 0);
  EXPECT_EQ(dlg_->CollapsedHeight(), dlg_->ClientHeight());
  SendMessageA(dlg_->chkConfirm->Handle(), BM_CLICK, 0, 0);
  EXPECT_EQ(dlg_->FullHeight(), dlg_->ClientHeight());

  // F1 asks for the dialog's topic (help is not set up in this process: its report says so).
  dlg_->PreviewKey(VK_F1);
  ASSERT_EQ(1u, boxes_.boxes.size());
  EXPECT_NE(std::string::npos, boxes_.boxes[0].text.find("has not been loaded")) << boxes_.boxes[0].text;

  // Escape while idle closes it, and the tool buttons come back.
  dlg_->PreviewKey(VK_ESCAPE);
  EXPECT_FALSE(dlg_->Visible());
  EXPECT_TRUE(frm_->ToolBar->ButtonEnabled(frm_->btnSearch));
  EXPECT_TRUE(frm_->ToolBar->ButtonEnabled(frm_->btnReplace));
}

// The state table through a run with questions, and every key a waiting question knows.
TEST_F(TextSwapTest, StatesAndKeysWhileQuestionsWait) {
  std::string a = tree_->Write("a.txt", "a\tfoo bar foo\nfoo\n");
  std::string b = tree_->Write("b.txt", "foo\n");
  Open();
  std::vector<Row> asked;
  Row afterContinue{};
  int questions = 0;
  Run("foo", "xx", true, false, [&] {
    if (!dlg_->AwaitingAnswer()) return;
    ++questions;
    asked.push_back(State());
    if (questions == 1) {
      EXPECT_EQ(a + ",  Line no 1", dlg_->lblLocation->Text());
      EXPECT_EQ("a   foo bar foo", dlg_->edSrcLine->Text());
      EXPECT_EQ(4, dlg_->edSrcLine->SelStart());
      EXPECT_EQ(3, dlg_->edSrcLine->SelLength());
      EXPECT_EQ("a   xx bar foo", dlg_->edSwapLine->Text());
      EXPECT_EQ(4, dlg_->edSwapLine->SelStart());
      EXPECT_EQ(2, dlg_->edSwapLine->SelLength());
      EXPECT_TRUE(dlg_->btnReplace->Focused());
      // Keys that move between the answers or beep leave the question waiting.
      struct {
        WORD key;
        bool alt, shift;
        vx::TButton* focused;
      } moves[] = {{VK_TAB, false, false, dlg_->btnSkip},     {VK_TAB, false, false, dlg_->btnContinue},
                   {VK_TAB, false, false, dlg_->btnAbort},    {VK_TAB, false, false, dlg_->btnReplace},
                   {VK_TAB, false, true, dlg_->btnAbort},     {VK_TAB, false, true, dlg_->btnContinue},
                   {'Z', true, false, dlg_->btnContinue},    {VK_TAB, false, false, dlg_->btnAbort},
                   {VK_TAB, false, false, dlg_->btnReplace}};
      for (auto& m : moves) {
        HoldAlt(m.alt);
        BYTE keys[256];
        GetKeyboardState(keys);
        keys[VK_SHIFT] = m.shift ? 0x80 : 0;
        SetKeyboardState(keys);
        dlg_->PreviewKey(m.key);
        EXPECT_TRUE(m.focused->Focused()) << m.key;
        EXPECT_EQ(m.focused, dlg_->CurrentAnswer());
        EXPECT_EQ(saNone, SwapAnswer);
      }
      HoldAlt(false);
      BYTE keys[256];
      GetKeyboardState(keys);
      keys[VK_SHIFT] = 0;
      SetKeyboardState(keys);
      EXPECT_EQ(1u, boxes_.beeps.size()) << "Alt+Z beeps";
      // Each answering key gives its answer (taken back here, so the question stays).
      struct {
        WORD key;
        bool alt;
        TSwapAnswer answer;
      } answers[] = {{'R', true, saReplace}, {'K', true, saSkip}, {'A', true, saAbort},
                     {VK_ESCAPE, false, saAbort}, {VK_RETURN, false, saReplace}};
      for (auto& k : answers) {
        HoldAlt(k.alt);
        dlg_->PreviewKey(k.key);
        EXPECT_EQ(k.answer, SwapAnswer) << k.key;
        SwapAnswer = saNone;
      }
      HoldAlt(false);
      EXPECT_TRUE(dlg_->AwaitingAnswer());
      dlg_->btnReplace->Click();
    } else if (questions == 2) {
      EXPECT_EQ(12, dlg_->edSrcLine->SelStart()) << "the second foo of the line";
      dlg_->btnSkip->Click();
    } else {
      dlg_->btnContinue->Click();
      afterContinue = State();
    }
  });
  EXPECT_EQ(3, questions);
  ASSERT_FALSE(asked.empty());
  for (const Row& r : asked) EXPECT_EQ((Row{false, true, true, false, false}), r) << "awaiting an answer";
  EXPECT_EQ((Row{false, false, false, true, true}), afterContinue) << "after Continue";
  EXPECT_EQ("a\txx bar foo\nxx\n", ReadBytes(a));
  EXPECT_EQ("xx\n", ReadBytes(b));
  EXPECT_FALSE(FileExists(a + ".VextraceBak")) << "no rollback, no backup";
  EXPECT_EQ(nullptr, dlg_->CommitDialog());
  EXPECT_FALSE(dlg_->Visible()) << "the run hides the dialog";
  EXPECT_EQ("&Start Search", dlg_->btnStartSwap->Text());
  EXPECT_TRUE(dlg_->SystemMenu());
  EXPECT_TRUE(IsWindowEnabled(frm_->Handle()));
  EXPECT_EQ(std::string(1, lkNotice) +
                "----4 match(es) found in 2 file(s), and 3 substitutions made. 2 file(s) searched----",
            Lines().back());
  EXPECT_STREQ("xx", frm_->CurrentSeeker->KeyText()) << "the list's commands use the replacement";
}

// Two clicks queued while a question waits: the first answers it, and the second cannot
// overwrite that answer (it belongs to the next question, or is lost on a disabled button).
TEST_F(TextSwapTest, FirstQueuedAnswerIsTheOneTaken) {
  std::string a = tree_->Write("a.txt", "foo foo\n");
  Open();
  bool posted = false;
  int waits = 0;
  Run("foo", "xx", true, false, [&] {
    if (!dlg_->AwaitingAnswer()) return;
    if (!posted) {
      posted = true;
      PostMessageA(dlg_->btnSkip->Handle(), BM_CLICK, 0, 0);
      PostMessageA(dlg_->btnReplace->Handle(), BM_CLICK, 0, 0);
    } else if (++waits > 10) {
      dlg_->btnReplace->Click();
      waits = 0;
    }
  });
  EXPECT_EQ("foo xx\n", ReadBytes(a)) << "Skip answered the first match";
}

// A question about a long line shows the match, cut around it and selected.
TEST_F(TextSwapTest, LongLineQuestionShowsTheMatch) {
  std::string line = std::string(300000, 'q') + " needle " + std::string(300000, 'w');
  std::string a = tree_->Write("long.txt", line + "\r\n");
  Open();
  std::string shown, selected;
  Run("needle", "pin", true, false, [&] {
    if (!dlg_->AwaitingAnswer()) return;
    shown = dlg_->edSrcLine->Text();
    selected = shown.substr(dlg_->edSrcLine->SelStart(), dlg_->edSrcLine->SelLength());
    dlg_->btnReplace->Click();
  });
  EXPECT_EQ("needle", selected);
  EXPECT_LE(shown.size(), static_cast<size_t>(kSwapShownMax + 6));
  EXPECT_EQ(std::string(300000, 'q') + " pin " + std::string(300000, 'w') + "\r\n", ReadBytes(a));
}

// Stop during a run only stops it: what was changed keeps its backups and the commit dialog
// offers Undo, which restores every file.
TEST_F(TextSwapTest, StopKeepsTheBackupsForUndo) {
  std::string big;
  for (int i = 0; i < 20000; ++i) big += "a key line " + std::to_string(i) + "\n";
  std::vector<std::string> files;
  for (int f = 0; f < 10; ++f) files.push_back(tree_->Write("f" + std::to_string(f) + ".txt", big));
  Open();
  Row running{};
  std::string caption;
  Run("key", "lock", false, true, [&] {
    if (!FileExists(files[0] + ".VextraceBak") || caption.size()) return;
    running = State();
    caption = dlg_->btnStartSwap->Text();
    dlg_->btnStartSwapClick();  // the Stop
  });
  EXPECT_EQ((Row{false, false, false, true, true}), running) << "running without confirmation";
  EXPECT_EQ("&Stop Search!", caption);
  ASSERT_NE(nullptr, dlg_->CommitDialog());
  EXPECT_TRUE(dlg_->CommitDialog()->Visible());
  int kept = 0;
  for (const std::string& f : files) kept += FileExists(f + ".VextraceBak");
  EXPECT_GE(kept, 1);
  EXPECT_LT(kept, 10);
  EXPECT_EQ(kept, dlg_->Engine()->FilesSwapped);

  // While the commit dialog waits the main window starts nothing and has no close box.
  EXPECT_FALSE(frm_->cboSearchString->Enabled());
  EXPECT_FALSE(frm_->ActionSearch->Enabled());
  UINT close = GetMenuState(GetSystemMenu(frm_->Handle(), FALSE), SC_CLOSE, MF_BYCOMMAND);
  EXPECT_TRUE(close & MF_GRAYED);
  dlg_->CommitDialog()->btnClick(*dlg_->CommitDialog()->btnUndo);
  EXPECT_FALSE(dlg_->CommitDialog()->Visible());
  for (const std::string& f : files) {
    EXPECT_TRUE(ReadBytes(f) == big) << f;
    EXPECT_FALSE(FileExists(f + ".VextraceBak")) << f;
  }
  EXPECT_EQ((std::vector<std::string>{std::string(1, lkNotice), std::string(1, lkNotice) + "***** CHANGES ROLLED BACK! *****"}),
            Lines());
  EXPECT_EQ(1, frm_->LineList->ItemIndex());
  EXPECT_TRUE(frm_->cboSearchString->Enabled());
  EXPECT_TRUE(frm_->ActionSearch->Enabled());
  EXPECT_FALSE(frm_->FilePrint->Enabled()) << "the list holds no matches after Undo";
}

// Commit deletes the backups; one that cannot be deleted is reported and counted in the list.
TEST_F(TextSwapTest, CommitCountsBackupsThatFailed) {
  std::string a = tree_->Write("a.txt", "foo\n");
  std::string b = tree_->Write("b.txt", "foo\r\n");
  Open();
  Run("foo", "", false, true, nullptr);
  TfrmCommit* commit = dlg_->CommitDialog();
  ASSERT_NE(nullptr, commit);
  EXPECT_EQ("\n", ReadBytes(a)) << "an empty replacement deletes the match";
  EXPECT_EQ("\r\n", ReadBytes(b));
  // F1 opens the commit dialog's topic; Escape does nothing.
  boxes_.Clear();
  commit->PreviewKey(VK_F1);
  EXPECT_EQ(1u, boxes_.boxes.size());
  commit->PreviewKey(VK_ESCAPE);
  EXPECT_TRUE(commit->Visible());
  boxes_.Clear();

  HANDLE lock = CreateFileA((a + ".VextraceBak").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                            nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, lock);
  size_t before = Lines().size();
  commit->btnClick(*commit->btnCommit);
  CloseHandle(lock);
  EXPECT_EQ(1u, boxes_.boxes.size()) << "the failed backup has its own report";
  std::vector<std::string> lines = Lines();
  ASSERT_EQ(before + 3, lines.size()) << "the run's lines stay";
  EXPECT_EQ(std::string(1, lkNotice), lines[before]);
  EXPECT_EQ(std::string(1, lkError) + "1 backup file(s) could not be deleted", lines[before + 1]);
  EXPECT_EQ(std::string(1, lkNotice) + "***** CHANGES COMMITTED! *****", lines[before + 2]);
  EXPECT_TRUE(FileExists(a + ".VextraceBak"));
  EXPECT_FALSE(FileExists(b + ".VextraceBak"));
  EXPECT_TRUE(frm_->FilePrint->Enabled());
}

}  // namespace
