// TfrmTextSwap: the find-and-replace dialog, and TVXTextSwap, the replace engine bound to it.
//
// The dialog is modeless, made on the first Ctrl+H and kept until the main window goes. It adds
// the replacement text and three options to the main window's request, starts a replace run
// through the main window's run controller, asks before each replacement while "Confirm each
// swap" is ticked (the confirmation area below the buttons shows only then), and after a run
// that kept its backups and changed files hands over to the commit dialog.
#pragma once
#include <memory>

#include "CommitForm.h"
#include "PositForm.h"
#include "SwapDisplay.h"
#include "SwapIds.h"
#include "TextSwap.h"

class TMainFrm;
class TfrmTextSwap;

// The answer the dialog's buttons and keys give to the question waiting in ConfirmSwap.
extern TSwapAnswer SwapAnswer;

// The replace engine of the dialog: asks through it, reports into the main window's list.
class TVXTextSwap : public TTextSwap {
 public:
  TVXTextSwap(TfrmTextSwap& dialog, const char* swapText);
  ~TVXTextSwap() override = default;
  const char* KeyText() override;  // the replacement text
  int Summary(char* buffer, int filesSearched) override;
  int SeekFile(const char* fileName = nullptr, const char* searchText = nullptr,
               uint32_t options = kKeepOptions) override;
  TSwapAnswer ConfirmSwap(TSeekLine& line, char* matchPos, char* swapPos) override;
  void ReportSwap(TSeekLine& line) override;

  int FilesSwapped = 0;  // files rewritten in the run (backups exist for them)

 private:
  TfrmTextSwap& dialog_;
  std::string text_, newText_;  // copies handed to the list (it writes a kind byte in front)
};

class TfrmTextSwap : public TPositionForm {
 public:
  explicit TfrmTextSwap(TMainFrm& owner);
  ~TfrmTextSwap() override;

  vx::TGroupBox* grpSwapStrs = nullptr;
  vx::TEdit* edSearchString = nullptr;
  vx::TComboBox* cboSwapString = nullptr;
  vx::TGroupBox* grpOptions = nullptr;
  vx::TCheckBox* chkConfirm = nullptr;
  vx::TCheckBox* chkUseEditor = nullptr;
  vx::TCheckBox* chkRollback = nullptr;
  vx::TButton* btnStartSwap = nullptr;
  vx::TButton* btnCancel = nullptr;
  vx::TButton* btnHelp = nullptr;
  vx::TGroupBox* grpUserConfirm = nullptr;
  vx::TGroupBox* grpConfirmSrc = nullptr;
  vx::TGroupBox* grpConfirmSwap = nullptr;
  vx::TLabel* lblLocnPrompt = nullptr;
  vx::TLabel* lblLocation = nullptr;
  vx::TEdit* edSrcLine = nullptr;
  vx::TEdit* edSwapLine = nullptr;
  vx::TButton* btnReplace = nullptr;
  vx::TButton* btnSkip = nullptr;
  vx::TButton* btnContinue = nullptr;
  vx::TButton* btnAbort = nullptr;

  TMainFrm& Main() const { return main_; }
  TVXTextSwap* Engine() const { return engine_.get(); }
  TfrmCommit* CommitDialog() const { return commit_.get(); }
  int FullHeight() const { return fullHeight_; }        // client heights, status bar included
  int CollapsedHeight() const { return collapsedHeight_; }
  vx::TButton* CurrentAnswer() const { return current_; }
  bool AwaitingAnswer() const;
  // A Start is being carried out (from its first step to the commit dialog).
  bool Busy() const;

  // Handlers.
  void btnStartSwapClick();
  void btnCancelClick();
  void btnConfirmClick(vx::TControl& sender);
  void chkConfirmClick();
  void OnComboExit();
  void btnHelpClick();

  // The question of ConfirmSwap: shows both lines, waits for the answer while pumping.
  TSwapAnswer Ask(TSeekLine& line, char* matchPos, char* swapPos);
  // The main window's search text was changed or picked while the dialog is shown.
  void ShowSearchText(const char* text);

 protected:
  void FormActivate() override;
  bool FormCloseQuery() override;
  void FormClose() override;
  void FormKeyDown(WORD& key, unsigned shift) override;
  LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;
  void PlaceFirstTime() override;  // beside or below the main window's request, not over it
  void FormDpiChanged(int oldDpi) override;

 private:
  void CreateLayout();
  void ReadSettings();
  uint32_t SaveSettings();
  void SetTopControls(bool on);
  void SetConfirmArea(bool on, bool alsoButtons);
  void SetAnswerButtons(bool on, int lineNo = 0);
  void FitHeight();
  void MeasureAtDpi();  // the Start button's bold font and the collapsed height
  // Shows a line in a box with its span selected; line is in encoding enc.
  void ShowLine(vx::TEdit* box, const char* line, int length, const char* span, TTextEncoding enc);
  void NextAnswer(bool backward);
  void Answer(TSwapAnswer answer);
  void PumpRun(bool untilAnswered = false);
  void StartRun(uint32_t options);
  void OfferCommit(uint32_t options);

  TMainFrm& main_;
  std::unique_ptr<TVXTextSwap> engine_;
  std::unique_ptr<TfrmCommit> commit_;
  std::unique_ptr<vx::TFont> boldFont_;
  int fullHeight_ = 0, collapsedHeight_ = 0;
  vx::TButton* current_ = nullptr;
  bool busy_ = false;
};

// The dialog while it exists (also the main window's frmTextSwap).
extern TfrmTextSwap* TextSwapDialog;

// The main window's "&Search && replace" action: makes the dialog once and shows it.
void OnBtnSwapTextClick(TMainFrm& main);
// Binds the action and the search-text updates of the main window to this dialog.
void InstallReplaceDialog();
