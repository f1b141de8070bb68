/*
 * Puts the commit-or-undo question and carries out the answer. Both answer buttons lead to
 * btnClick, which reads the start locations, file specs and subdirectory box from the main window,
 * hands them to the borrowed engine's ProcessBackups and writes the outcome to the main window's
 * list. The form then hides instead of closing, so one instance can serve many runs. Showing and
 * hiding it switch the main window's search controls off and on.
 */
#include "CommitForm.h"

#include <cstring>
#include <string>

#include "Htmlhlp.h"
#include "MainForm.h"
#include "MsgBox.h"
#include "SwapDisplay.h"
#include "TextSwap.h"

using namespace vx;

namespace {

// Client area 335 x 84 (the status bar comes below it).
const ControlSpec kControls[] = {
    {ckLabel, idcCommitText, 12, 10, 311, 30,
     "Do you wish to commit (i.e accept) the changes Vextrace has made, or roll them back (i.e undo them)?"},
    {ckButton, idcCommit, 84, 50, 75, 25, "&Commit", "Commit these changes|Commit (accept) the changes just made by Vextrace"},
    {ckButton, idcUndo, 167, 50, 75, 25, "&Undo", "Undo these changes|Undo (roll back) the changes just made by Vextrace"},
    {ckButton, idcCommitHelp, 250, 50, 75, 25, "&Help"},
};

FormSpec CommitSpec() {
  FormSpec spec;
  spec.caption = kCommitCaption;
  spec.clientWidth = 335;
  spec.clientHeight = 84;
  spec.border = bsSingle;
  spec.noStyle = WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;  // no icon, no close box
  spec.exStyle = WS_EX_TOPMOST;
  spec.keyPreview = true;
  return spec;
}

// Appends one line of the given kind to the main window's list.
void AddLine(TMainFrm& main, const std::string& text, int kind) {
  std::string buffer = text;
  buffer.append(2, '\0');  // room for the kind byte the list puts in front
  main.AddOutputLine(&buffer[0], kind);
}

}  // namespace

TfrmCommit::TfrmCommit(TForm* owner, TMainFrm& main, TTextSwap& engine)
    : TPositionForm(owner, "CommitForm", CommitSpec()), main_(main), engine_(engine) {
  CreateControls(kControls);
  Label1 = Get<TLabel>(idcCommitText);
  btnCommit = Get<TButton>(idcCommit);
  btnUndo = Get<TButton>(idcUndo);
  btnHelp = Get<TButton>(idcCommitHelp);
  SetDefaultButton(idcCommit);
  btnCommit->OnClick = [this](TControl& sender) { btnClick(sender); };
  btnUndo->OnClick = [this](TControl& sender) { btnClick(sender); };
  btnHelp->OnClick = [this](TControl&) { btnHelpClick(); };
}

void TfrmCommit::btnClick(TControl& sender) {
  bool commit = &sender == btnCommit;
  std::string dirs = main_.cboStartDirs->Text();
  // The places are read from the main window now, not remembered from the run, so the fields must
  // still name what the run worked on.
  int failures = engine_.ProcessBackups(dirs.c_str(), commit, main_.chSubDirs->Checked(),
                                        main_.cboFileSpec->Text().c_str());
  // After an undo the listed changes are no longer in the files, so the list is emptied and the
  // match count zeroed. This has to come before the outcome lines are added, or they would be
  // wiped too.
  if (!commit) {
    main_.LineList->Clear();
    if (main_.CurrentSeeker) main_.CurrentSeeker->TotalMatches = 0;
  }
  AddLine(main_, "", lkNotice);
  // Failures have had their boxes one by one; the list says how many there were.
  if (failures > 0) AddLine(main_, BackupFailureLine(commit, failures), lkError);
  VxMessageBeep(MB_OK);
  AddLine(main_, ChangesLine(commit), lkNotice);
  main_.LineList->SetItemIndex(main_.LineList->Count() - 1);
  Hide();
}

void TfrmCommit::btnHelpClick() { ShowHelpTopic(Handle(), kCommitHelpTitle, kCommitHelpTopic); }

void TfrmCommit::FormShow() {
  main_.EnableSearchControls(false, true);
  main_.ActionSearch->SetEnabled(false);
}

void TfrmCommit::OnHide() {
  main_.EnableSearchControls(true, true);
  main_.ActionSearch->SetEnabled(true);
}

bool TfrmCommit::FormCloseQuery() { return false; }

void TfrmCommit::FormKeyDown(WORD& key, unsigned shift) {
  if (key == VK_F1 && shift == 0) {
    key = 0;
    btnHelpClick();
  } else if (key == VK_ESCAPE) {
    key = 0;  // the only ways out are the two answers
  }
}

LRESULT TfrmCommit::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
  // A zero wp means the window is being hidden. Catching the message here gives the main window
  // its controls back without btnClick having to do it.
  if (msg == WM_SHOWWINDOW && !wp) OnHide();
  return TPositionForm::WndProc(msg, wp, lp);
}
