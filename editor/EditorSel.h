// TfrmEditorSel, "Choose a default text editor": the user picks no editor, the built-in editor,
// one of five known editors (their paths are looked up where they register one) or any other
// editor. Choosing another plug-in editor swaps the plug-in DLLs in the program's folder: the
// current VXEditor.dll gets back its own editor's name, the chosen editor's DLL becomes
// VXEditor.dll. The choice is stored in the settings key.
#pragma once
#include <string>

#include "Forms.h"
#include "PositForm.h"

enum TEditorSelIds : int {
  idEdSelPanel = 300,
  idEdSelCheck,
  idEdSelAltLabel,
  idEdSelAltEdit,
  idEdSelEditors,
  idEdSelPathLabel,
  idEdSelPathEdit,
  idEdSelBrowse,
  idEdSelOK,
  idEdSelCancel,
  idEdSelHelp,
  idEdSelArgsLabel,
  idEdSelArgsEdit,
};

class TfrmEditorSel : public TPositionForm {
 public:
  explicit TfrmEditorSel(vx::TForm* owner);
  ~TfrmEditorSel() override;

  vx::TPanel* Panel1 = nullptr;
  vx::TCheckBox* chkEditorSel = nullptr;
  vx::TLabel* lblAltEditor = nullptr;
  vx::TEdit* edAltEditor = nullptr;
  vx::TRadioGroup* radgrpEditors = nullptr;
  vx::TLabel* lblExePath = nullptr;
  vx::TEdit* edEditorPath = nullptr;
  vx::TButton* btnEdPath = nullptr;
  vx::TButton* btnOK = nullptr;
  vx::TButton* btnCancel = nullptr;
  vx::TButton* btnHelp = nullptr;
  // Arguments of the "Other" editor (%f file, %l line, %c column), shown with it.
  vx::TLabel* lblAltArgs = nullptr;
  vx::TEdit* edAltArgs = nullptr;

  unsigned char SelectedCode = 0;
  unsigned char OpeningCode = 0;
  char* WorkBuf = nullptr;  // 260 bytes

  void chkEditorSelClick();
  void radgrpEditorsClick();
  void edEditorChange();
  void btnEdPathClick();
  void btnOKClick();
  void btnCancelClick();
  void btnHelpClick();

  void EnableEditorGroup(bool enable);
  void EnablePathControls(bool enable);
  bool FindComServer(const char* progId, char* out);
  void SaveEditorSettings();
  bool ResolveDllClash(const char* existing, const char* target);

 protected:
  void FormKeyDown(WORD& key, unsigned shift) override;

 private:
  void CreateControlsOfForm();
  void ShowAlternate(bool show);
  bool ChosenDllMissing(int code);
  bool SwapPlugins(unsigned char sel, unsigned char old);
  bool ReleasePlugin();
  void FocusAfterFailure();
  void PathFromRegistry(short root, const char* key, const char* value);
  std::string FieldTexts() const;
  std::string openingTexts_;
};

// The rename of a plug-in DLL in the program's folder; tests put in one that fails. Returns
// the previous one (null: keeps it).
using TPluginRename = bool (*)(const char* from, const char* to);
TPluginRename SetPluginRenameForTests(TPluginRename rename);

// Shows the dialog modally over the main window (its OptionsEditor command).
class TMainFrm;
void ShowEditorSelection(TMainFrm& mainForm);
