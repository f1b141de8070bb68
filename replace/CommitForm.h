// TfrmCommit: after a replace run that kept its backups and changed files, asks whether the
// changes stay (Commit: the backups are deleted) or go (Undo: the backups are put back). There is
// no way out but the two answers; while it is shown the main window starts nothing else. The
// output list records the outcome.
#pragma once
#include "PositForm.h"
#include "SwapIds.h"

class TTextSwap;
class TMainFrm;

class TfrmCommit : public TPositionForm {
 public:
  // owner: the replace dialog; engine: its replace engine (not owned).
  TfrmCommit(vx::TForm* owner, TMainFrm& main, TTextSwap& engine);

  vx::TLabel* Label1 = nullptr;
  vx::TButton* btnCommit = nullptr;
  vx::TButton* btnUndo = nullptr;
  vx::TButton* btnHelp = nullptr;

  // Commit (sender btnCommit) or Undo (any other): processes the backups, writes the outcome.
  void btnClick(vx::TControl& sender);
  void btnHelpClick();

 protected:
  void FormShow() override;
  bool FormCloseQuery() override;  // no close: only the two answers end it
  void FormKeyDown(WORD& key, unsigned shift) override;
  LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  void OnHide();
  TMainFrm& main_;
  TTextSwap& engine_;
};
