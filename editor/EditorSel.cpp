// The editor selection dialog.
#include "EditorSel.h"

#include <commdlg.h>

#include <cstring>
#include <string>

#include "EditorOpen.h"
#include "EditorPlugin.h"
#include "ErrorReport.h"
#include "Htmlhlp.h"
#include "MainForm.h"
#include "RegAcces.h"

using namespace vx;

namespace {

// Lets the user choose the default text editor, checks the choice and puts the matching plug-in
// DLL in service. The constructor shows the stored choice; a radio click fills in a path from the
// registry and moves SelectedCode, while OpeningCode keeps the starting value. OK checks the
// fields and, when the editor changed, has SwapPlugins release the loaded plug-in and rename the
// DLLs before the cached values and the registry are updated. WorkBuf is scratch space shared by
// the path and registry helpers, so a result must be used before the next helper runs.
constexpr char kVimSite[] = "https://www.vim.org";
constexpr char kParked[] = "TempEditor.DLL";
constexpr char kHelpTopic[] = "Choose_text_editor_window.htm";
constexpr char kHelpTitle[] = "Editor selection window";

FormSpec SelFormSpec() {
  FormSpec spec;
  spec.caption = "Choose a default text editor";
  spec.clientWidth = 414;
  spec.clientHeight = 204;
  spec.border = bsSingle;
  spec.style = WS_MINIMIZEBOX;
  spec.noStyle = WS_MAXIMIZEBOX;
  spec.keyPreview = true;
  return spec;
}

bool FileExists(const char* path) {
  DWORD attr = GetFileAttributesA(path);
  return attr != INVALID_FILE_ATTRIBUTES && !(attr & FILE_ATTRIBUTE_DIRECTORY);
}

// Called through a pointer so that SetPluginRenameForTests can replace it. Callers read
// GetLastError after a refusal, so a replacement has to set it too.
TPluginRename g_rename = [](const char* from, const char* to) { return MoveFileA(from, to) != 0; };

// A rename refused for lack of rights in the program's folder (Program Files for a normal user).
bool NoRights(DWORD err) { return err == ERROR_ACCESS_DENIED || err == ERROR_WRITE_PROTECT; }

// The executable of a registered command: the quoted path, or the text up to its last ".exe".
void ExecutableOfCommand(char* command) {
  if (command[0] == '"') {
    char* close = std::strchr(command + 1, '"');
    // Without a closing quote the length is 0 and the result is empty. For "C:\a.exe" %1 the
    // closing quote is at index 9, so 8 characters are moved down over the opening quote.
    size_t n = close ? static_cast<size_t>(close - command - 1) : 0;
    std::memmove(command, command + 1, n);
    command[n] = '\0';
    return;
  }
  char* dot = std::strrchr(command, '.');
  // An unquoted command is kept only when its last dot starts a lowercase .exe: C:\a.exe %1
  // becomes C:\a.exe, and other text becomes empty.
  if (dot && std::strncmp(dot, ".exe", 4) == 0)
    dot[4] = '\0';
  else
    command[0] = '\0';
}

// The file name part of a path in the program's folder, renamed there.
bool RenameInFolder(const char* from, const char* toName, char* toPath) {
  // toPath is filled before the rename is tried, so after a refusal the caller still has the
  // target path for its message or for ResolveDllClash.
  std::strcpy(toPath, from);
  char* slash = std::strrchr(toPath, '\\');
  char* name = slash ? slash + 1 : toPath;
  if (static_cast<size_t>(name - toPath) + std::strlen(toName) + 1 > static_cast<size_t>(kPathSize)) return false;
  std::strcpy(name, toName);
  return g_rename(from, toPath);
}

void ReportMissingDll(int code) {
  // The cause is set by hand, because the file checks made before this may have left a different
  // last error.
  SetLastError(ERROR_FILE_NOT_FOUND);
  ReportSysError("Cannot find the %s DLL (%s) on the path. You need this DLL to activate %s from %s. It may be "
                 "ordered from %s. If you already have it, please move it into the same directory as %s, and try "
                 "again.",
                 EditorName(code), EditorDllName(code), EditorName(code), kEdProduct, kEdMaker, kEdProduct);
}

}  // namespace

TfrmEditorSel::TfrmEditorSel(TForm* owner) : TPositionForm(owner, "EditorSelForm", SelFormSpec()) {
  WorkBuf = new char[kPathSize];
  WorkBuf[0] = '\0';
  CreateControlsOfForm();
  unsigned char code = DefaultEditorCode(false);
  SelectedCode = OpeningCode = code;
  if (code != 0) {
    chkEditorSel->SetChecked(true);
    EnableEditorGroup(true);
    // The built-in editor has no executable: its path field is emptied and disabled, and
    // btnOKClick asks for a path only while that field is enabled.
    if (code == 1) {
      EnablePathControls(false);
    } else {
      const char* path = DefaultEditorPath();
      edEditorPath->SetText(path ? path : "");
    }
    btnOK->SetEnabled(false);
    ShowAlternate(code == kEditorOther);
    if (code == kEditorOther) {
      const char* name = AlternateEditorName(false);
      edAltEditor->SetText(name ? name : "");
      edAltArgs->SetText(AlternateEditorArgs());
      btnOK->SetEnabled(false);
    }
    // Codes 1 to 7 are items 0 to 6, so VIM, code 3, is item 2. SelectedCode already holds this
    // code, so if the call raises a click, radgrpEditorsClick ignores it.
    radgrpEditors->SetItemIndex(code - 1);
  } else {
    chkEditorSel->SetChecked(false);
    radgrpEditors->SetEnabled(true);  // so that the next call changes it
    EnableEditorGroup(false);
    ShowAlternate(false);
  }
  // Setting the fields above may notify a change, at once or later (an edit control can send
  // it when first drawn): OK waits for a text that differs from the one shown at the start.
  btnOK->SetEnabled(false);
  openingTexts_ = FieldTexts();
}

std::string TfrmEditorSel::FieldTexts() const {
  // The separator keeps the fields apart: without it "ab" and "c" would compare equal to "a" and
  // "bc".
  return edEditorPath->Text() + '\n' + edAltEditor->Text() + '\n' + edAltArgs->Text();
}

TfrmEditorSel::~TfrmEditorSel() { delete[] WorkBuf; }

void TfrmEditorSel::CreateControlsOfForm() {
  const unsigned ltr = akLeftTop;
  const ControlSpec controls[] = {
      {ckPanel, idEdSelPanel, 8, 8, 397, 155, "", nullptr, ltr, 0, 0, 0, WS_EX_STATICEDGE},
      {ckCheckBox, idEdSelCheck, 8, 10, 0, 0, "&Use a default editor", "Use a default editor on all text files", ltr,
       idEdSelPanel},
      {ckLabel, idEdSelAltLabel, 157, 11, 80, 0, "&Alternate editor:", "Enter name of alternate editor, e.g Notepad",
       ltr, idEdSelPanel, idEdSelAltEdit, SS_RIGHT},
      {ckEdit, idEdSelAltEdit, 240, 8, 142, 0, "", "Enter name of alternate editor, e.g Notepad", ltr, idEdSelPanel},
      {ckRadioGroup, idEdSelEditors, 16, 33, 366, 65,
       "&Select an editor\nBuilt-in editor\nLemmy\nVIM\nMKS vi\nWinEdit\nTextPad\nOther",
       "Select an editor|Select an editor, or 'Other' for an alternative editor", ltr, idEdSelPanel},
      {ckLabel, idEdSelPathLabel, 16, 105, 0, 0, "&Path to the executable:", nullptr, ltr, idEdSelPanel,
       idEdSelPathEdit},
      {ckEdit, idEdSelPathEdit, 16, 121, 334, 0, "", "Enter path to the editor executable", ltr, idEdSelPanel},
      {ckButton, idEdSelBrowse, 352, 121, 30, 21, "...", "Browse to the path to the editor executable", ltr,
       idEdSelPanel},
      {ckLabel, idEdSelArgsLabel, 232, 105, 0, 0, "A&rguments:", "Arguments|Arguments: %f file, %l line, %c column",
       ltr, idEdSelPanel, idEdSelArgsEdit},
      {ckEdit, idEdSelArgsEdit, 232, 121, 150, 0, "", "Arguments|Arguments: %f file, %l line, %c column", ltr,
       idEdSelPanel},
      {ckButton, idEdSelOK, 144, 173, 75, 25, "&OK", nullptr, ltr},
      {ckButton, idEdSelCancel, 238, 173, 75, 25, "&Cancel", nullptr, ltr},
      {ckButton, idEdSelHelp, 331, 173, 75, 25, "&Help", nullptr, ltr},
  };
  CreateControls(controls);
  Panel1 = Get<TPanel>(idEdSelPanel);
  chkEditorSel = Get<TCheckBox>(idEdSelCheck);
  lblAltEditor = Get<TLabel>(idEdSelAltLabel);
  edAltEditor = Get<TEdit>(idEdSelAltEdit);
  radgrpEditors = Get<TRadioGroup>(idEdSelEditors);
  radgrpEditors->Columns = 4;
  radgrpEditors->Arrange();
  lblExePath = Get<TLabel>(idEdSelPathLabel);
  edEditorPath = Get<TEdit>(idEdSelPathEdit);
  btnEdPath = Get<TButton>(idEdSelBrowse);
  lblAltArgs = Get<TLabel>(idEdSelArgsLabel);
  edAltArgs = Get<TEdit>(idEdSelArgsEdit);
  btnOK = Get<TButton>(idEdSelOK);
  btnCancel = Get<TButton>(idEdSelCancel);
  btnHelp = Get<TButton>(idEdSelHelp);
  edAltEditor->SetMaxLength(kPathSize - 1);
  edAltArgs->SetMaxLength(kPathSize - 1);
  edEditorPath->SetMaxLength(kPathSize - 1);
  SetDefaultButton(idEdSelOK);
  btnOK->SetEnabled(false);

  // The handlers use the control pointers, so they are attached after those are set. They are live
  // while the constructor fills the fields, which is why it disables OK again at its end.
  chkEditorSel->OnClick = [this](TControl&) { chkEditorSelClick(); };
  radgrpEditors->OnClick = [this](TControl&) { radgrpEditorsClick(); };
  edEditorPath->OnChange = [this](TControl&) { edEditorChange(); };
  edAltEditor->OnChange = [this](TControl&) { edEditorChange(); };
  edAltArgs->OnChange = [this](TControl&) { edEditorChange(); };
  btnEdPath->OnClick = [this](TControl&) { btnEdPathClick(); };
  btnOK->OnClick = [this](TControl&) { btnOKClick(); };
  btnCancel->OnClick = [this](TControl&) { btnCancelClick(); };
  btnHelp->OnClick = [this](TControl&) { btnHelpClick(); };
}

// The "Other" editor's name and arguments; the path field makes room for the arguments.
void TfrmEditorSel::ShowAlternate(bool show) {
  lblAltEditor->SetVisible(show);
  edAltEditor->SetVisible(show);
  lblAltArgs->SetVisible(show);
  edAltArgs->SetVisible(show);
  // In unscaled units, a width of 180 ends the path field at 196 and puts the 30-wide button at
  // 198 to 228, clear of the arguments field at 232. A width of 334 puts the button back at 352.
  int pathW = Scale(show ? 180 : 334);
  edEditorPath->SetBounds(edEditorPath->Left(), edEditorPath->Top(), pathW, edEditorPath->Height());
  btnEdPath->SetBounds(edEditorPath->Left() + pathW + Scale(2), btnEdPath->Top(), btnEdPath->Width(),
                       btnEdPath->Height());
}

void TfrmEditorSel::EnableEditorGroup(bool enable) {
  // Only a change of state passes. A repeated call would otherwise run EnablePathControls again
  // and switch the path field back on for the built-in editor.
  if (radgrpEditors->Enabled() == enable) return;
  radgrpEditors->SetEnabled(enable);
  EnablePathControls(enable);
}

void TfrmEditorSel::EnablePathControls(bool enable) {
  // Clearing the text as well keeps the previous editor's path from being saved for one that has
  // none.
  if (!enable) edEditorPath->SetText("");
  edEditorPath->SetEnabled(enable);
  btnEdPath->SetEnabled(enable);
  lblExePath->SetEnabled(enable);
}

void TfrmEditorSel::chkEditorSelClick() {
  bool ticked = chkEditorSel->Checked();
  EnableEditorGroup(ticked);
  if (ticked) return;
  // Going back to no editor is a change only if one was stored when the dialog opened.
  if (OpeningCode != 0) btnOK->SetEnabled(true);
  // Item -1 turns into code 0 in radgrpEditorsClick, which ignores it.
  radgrpEditors->SetItemIndex(-1);
  edEditorPath->SetText("");
  // With code 0 in force, a later click on any editor counts as a new choice, even on the one the
  // dialog opened with.
  SelectedCode = 0;
  ShowAlternate(false);
}

// A plug-in editor whose DLL is not in the program's folder (the stored default's DLL carries
// the name VXEditor.dll, so it is not looked for under its own name).
bool TfrmEditorSel::ChosenDllMissing(int code) {
  const char* dll = EditorDllName(code);
  // Codes with an empty DLL name need no plug-in, so nothing can be missing for them.
  if (!*dll || code == DefaultEditorCode(false)) return false;
  if (PluginPath(dll, WorkBuf) && FileExists(WorkBuf)) return false;
  // With a plug-in loaded under its own name, VXEditor.dll may be this one: the swap asks it.
  return !*EditorPluginOverride() || !PluginPath(kPluginDllName, WorkBuf) || !FileExists(WorkBuf);
}

void TfrmEditorSel::PathFromRegistry(short root, const char* key, const char* value) {
  // Cleared first, so a key that cannot be opened leaves an empty path and not the text of an
  // earlier lookup. An empty value name reads the key's default value.
  WorkBuf[0] = '\0';
  SetCurrentHKEY(root);
  if (_SetCurrentSubKey(key, -1, -1, -1, kRegKeyRead) == kRegOk) _GetRegValueText(value, WorkBuf, kPathSize, "");
  _CloseCurrentKey(-1);
}

void TfrmEditorSel::radgrpEditorsClick() {
  int code = radgrpEditors->ItemIndex() + 1;
  // Code 0 means that no item is selected. Ignoring the current code also makes the reset below
  // harmless, since it selects the item SelectedCode already stands for.
  if (code <= 0 || code == SelectedCode) return;
  if (ChosenDllMissing(code)) {
    ReportMissingDll(code);
    radgrpEditors->SetItemIndex(SelectedCode - 1);
    // No editor was in force before the click, so the tick goes too and the dialog shows "no
    // default editor" again.
    if (SelectedCode == 0) chkEditorSel->SetChecked(false);
    return;
  }
  // The previous choice may have been the built-in editor, which switches these controls off; case
  // 1 switches them off again.
  EnablePathControls(true);
  switch (code) {
    case 1: EnablePathControls(false); break;
    case 2: edEditorPath->SetText(FindComServer("Lemmy", WorkBuf) ? WorkBuf : ""); break;
    case 3:
      if (FindComServer("Vim.Application", WorkBuf)) {
        edEditorPath->SetText(WorkBuf);
      } else {
        // The choice of VIM still stands after this message. Only the path is left to the user,
        // and btnOKClick refuses an empty one.
        ReportError("%s could not find the OLE-enabled version of VIM. For best compatibility with %s we recommend "
                    "you get this version from the VIM site (%s). In the meantime please enter the path to the "
                    "non-OLE version",
                    kEdProduct, kEdProduct, kVimSite);
        edEditorPath->SetText("");
        edEditorPath->SetFocus();
      }
      break;
    case 4: {
      PathFromRegistry(kHkeyLocalMachine, "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment",
                       "Rootdir");
      std::string path = WorkBuf;
      // C:\MKS becomes C:\MKS\mksnt\viw.exe, and a root that already ends in a backslash gets no
      // second one. An empty root stays empty, so that no relative path is offered.
      if (!path.empty()) path += std::string(path.back() == '\\' ? "" : "\\") + "mksnt\\viw.exe";
      edEditorPath->SetText(path.c_str());
      break;
    }
    case 5:
      PathFromRegistry(kHkeyLocalMachine, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\WinEdit.exe", "");
      edEditorPath->SetText(WorkBuf);
      break;
    case 6: {
      PathFromRegistry(kHkeyClassesRoot, "Applications\\TextPad.exe\\shell\\edit\\command", "");
      // The registered value is a whole command line with arguments, while the path field needs
      // the executable alone.
      ExecutableOfCommand(WorkBuf);
      edEditorPath->SetText(WorkBuf);
      break;
    }
    // Only code 7 gets here. Its name and arguments come back from the cache, but the path starts
    // empty and takes the focus for the user to fill in.
    default: {
      const char* name = AlternateEditorName(false);
      edAltEditor->SetText(name ? name : "");
      edAltArgs->SetText(AlternateEditorArgs());
      edEditorPath->SetText("");
      edEditorPath->SetFocus();
    }
  }
  // The layout changes only on entering or leaving "Other": going from 7 to 3 hides the extra
  // fields, going from 3 to 5 leaves them alone. This needs the old SelectedCode, so the
  // assignment comes after it.
  if (SelectedCode == kEditorOther || code == kEditorOther) ShowAlternate(code == kEditorOther);
  SelectedCode = static_cast<unsigned char>(code);
  btnOK->SetEnabled(true);
}

// Follows the COM registration in three steps: the ProgID key must exist, the default value of its
// CLSID subkey gives the class id, and the default value of LocalServer32 under that id gives the
// server's command. A missing key or an empty value at any step ends in false with out empty. out
// must hold kPathSize bytes.
bool TfrmEditorSel::FindComServer(const char* progId, char* out) {
  SetCurrentHKEY(kHkeyClassesRoot);
  bool ok = _SetCurrentSubKey(progId, -1, -1, -1, kRegKeyRead) == kRegOk;
  _CloseCurrentKey(-1);
  char clsid[kPathSize] = "";
  if (ok) {
    std::string key = std::string(progId) + "\\CLSID";
    ok = _SetCurrentSubKey(key.c_str(), -1, -1, -1, kRegKeyRead) == kRegOk;
    if (ok) _GetRegValueText("", clsid, kPathSize, "");
    _CloseCurrentKey(-1);
    ok = clsid[0] != '\0';
  }
  out[0] = '\0';
  if (ok) {
    std::string key = std::string("CLSID\\") + clsid + "\\LocalServer32";
    ok = _SetCurrentSubKey(key.c_str(), -1, -1, -1, kRegKeyRead) == kRegOk;
    if (ok) _GetRegValueText("", out, kPathSize, "");
    _CloseCurrentKey(-1);
    ok = out[0] != '\0';
  }
  if (!ok) out[0] = '\0';
  return ok;
}

void TfrmEditorSel::edEditorChange() {
  // This only ever enables OK. Comparing the texts filters out notifications that arrive without a
  // real change; typing the opening text back in does not disable the button again.
  if (!btnOK->Enabled() && FieldTexts() != openingTexts_) btnOK->SetEnabled(true);
}

void TfrmEditorSel::btnEdPathClick() {
  char file[kPathSize] = "";
  char dir[kPathSize] = "";
  std::string current = edEditorPath->Text();
  if (!current.empty()) {
    char* namePart = nullptr;
    if (GetFullPathNameA(current.c_str(), kPathSize, dir, &namePart) && namePart) {
      std::strcpy(file, namePart);
      *namePart = '\0';
    }
  }
  OPENFILENAMEA ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = Handle();
  // The list must end in two null characters; the literal's own terminator is the second.
  ofn.lpstrFilter = "Executable files (*.exe)\0*.EXE\0All files (*.*)\0*.*\0";
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = file;
  ofn.nMaxFile = kPathSize;
  ofn.lpstrInitialDir = dir[0] ? dir : nullptr;
  ofn.lpstrTitle = "Choose path of default editor";
  ofn.lpstrDefExt = "EXE";
  ofn.Flags = OFN_READONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
  if (!GetOpenFileNameA(&ofn)) return;
  edEditorPath->SetText(file);
  edEditorPath->SelectAll();
}

void TfrmEditorSel::btnCancelClick() { SetModalResult(mrCancel); }

void TfrmEditorSel::btnHelpClick() { ShowHelpTopic(Handle(), kHelpTitle, kHelpTopic); }

void TfrmEditorSel::FormKeyDown(WORD& key, unsigned shift) {
  if (key == VK_ESCAPE) {
    key = 0;
    btnCancelClick();
  } else if (key == VK_F1) {
    key = 0;
    btnHelpClick();
  }
}

void TfrmEditorSel::SaveEditorSettings() {
  SetCurrentHKEY(kHkeyCurrentUser);
  if (_SetCurrentSubKey(kRegProductKey, 0, 0, -1) != kRegOk) return;
  std::string path = edEditorPath->Text();
  // Each value goes to the registry and to the cache together, so the next open in this run
  // already uses it.
  SetRegText(kRegEditorPath, path.c_str());
  SetCachedEditorPath(path.c_str());
  SetRegVBInteger(kRegDefaultEditor, SelectedCode);
  // For other editors the stored name and arguments are left as they are, so a later choice of
  // "Other" can show them again.
  if (SelectedCode == kEditorOther) {
    std::string name = edAltEditor->Text(), args = edAltArgs->Text();
    SetRegText(kRegAlternateEditor, name.c_str());
    SetCachedAlternateName(name.c_str());
    SetRegText(kRegAlternateArgs, args.c_str());
    SetCachedAlternateArgs(args.c_str());
  }
  _CloseCurrentKey(0);
}

void TfrmEditorSel::FocusAfterFailure() {
  // The group is disabled while no default editor is ticked, so the focus goes to the check box
  // then.
  if (radgrpEditors->Enabled())
    radgrpEditors->SetFocus();
  else
    chkEditorSel->SetFocus();
}

bool TfrmEditorSel::ResolveDllClash(const char* existing, const char* target) {
  if (!existing || !*existing || !target || !*target) return false;
  // Zeroed times make a file whose attributes cannot be read count as the oldest.
  WIN32_FILE_ATTRIBUTE_DATA a{}, b{};
  GetFileAttributesExA(existing, GetFileExInfoStandard, &a);
  GetFileAttributesExA(target, GetFileExInfoStandard, &b);
  // Reached when VXEditor.dll cannot get its own name back because a file already has it. A
  // strictly newer plug-in replaces that file; with equal times the file under the target name
  // wins.
  if (CompareFileTime(&a.ftLastWriteTime, &b.ftLastWriteTime) > 0) {
    if (!DeleteFileA(target)) return ReportSysError("Could not delete the old DLL (%s)", target), false;
    if (!MoveFileA(existing, target))
      return ReportSysError("Could not rename \"%s\" to \"%s\"", existing, target), false;
    return true;
  }
  // The file under the target name is as new or newer: the plug-in is parked, and the main
  // window deletes it at its next start.
  char parked[kPathSize];
  // Replacing is allowed because a plug-in parked earlier may still be there.
  if (!PluginPath(kParked, parked) || !MoveFileExA(existing, parked, MOVEFILE_REPLACE_EXISTING))
    return ReportSysError("Could not rename \"%s\" to \"%s\"", existing, kParked), false;
  return true;
}

// Closes and frees the loaded plug-in. False (after a report, or when the user keeps unsaved
// edits) when it must stay.
bool TfrmEditorSel::ReleasePlugin() {
  // The order matters: the plug-in is asked about unsaved edits first, so a refusal leaves it
  // running, and it gets its closing call while the module is still loaded.
  if (PluginLoaded) {
    if (!EditorCanClose()) return false;
    EdUnInit();
  }
  ForgetLoadedEditor();
  // The module can be loaded although PluginLoaded is false, because EdGetDfltEditor in
  // SwapPlugins loads it directly.
  if (PluginIsLoaded() && !FreePlugin()) {
    ReportSysError("Cannot free the handle of the current editor DLL (%s). Cannot change the editor till this has "
                   "been done.",
                   PluginDllName());
    return false;
  }
  // Takes effect only now that no module is loaded. It makes the next EdGetDfltEditor ask
  // VXEditor.dll and not a DLL loaded under its own name.
  UsePluginDll(kPluginDllName);
  return true;
}

// Renames the DLLs in the program's folder: VXEditor.dll back to its editor's name, the chosen
// editor's DLL to VXEditor.dll. Where the folder may not be changed (no rights), nothing is
// renamed and the chosen DLL is loaded under its own name. False (after a report) when the
// dialog must stay open.
bool TfrmEditorSel::SwapPlugins(unsigned char sel, unsigned char old) {
  // Loaded under its own name before: VXEditor.dll tells whose it is.
  const char* oldDll = *EditorPluginOverride() ? "" : EditorDllName(old);
  const char* newDll = EditorDllName(sel);
  if (!ReleasePlugin()) return false;
  bool renameBack = true, renameNew = *newDll != '\0';
  char newPath[kPathSize] = "", current[kPathSize] = "", target[kPathSize] = "";
  if (!PluginPath(kPluginDllName, current) || !FileExists(current)) renameBack = false;
  if (renameBack && !*oldDll) {
    // Asking for the code loads the DLL, so it is released again at once; otherwise PluginModule
    // would go on returning the old editor's module.
    oldDll = EditorDllName(EdGetDfltEditor());
    if (!ReleasePlugin()) return false;
  }
  // Either VXEditor.dll already belongs to the chosen editor, or the choice needs no plug-in and
  // there is none to rename back. No file has to move.
  if (_stricmp(oldDll, newDll) == 0 || (!*newDll && !renameBack)) {
    SetEditorPluginOverride("");
    return true;
  }
  // Checked before the first rename, so a missing DLL leaves the folder as it was.
  if (renameNew && (!PluginPath(newDll, newPath) || !FileExists(newPath))) {
    ReportMissingDll(sel);
    return false;
  }
  // The old plug-in must move first to free the name VXEditor.dll. From VIM to Lemmy, VXEditor.dll
  // gets VIM's DLL name back, then Lemmy's DLL becomes VXEditor.dll.
  if (renameBack && *oldDll && !RenameInFolder(current, oldDll, target)) {
    DWORD err = GetLastError();
    if (NoRights(err)) {
      SetEditorPluginOverride(newDll);
      return true;
    }
    // A file already under the old name is the one failure that can be settled here;
    // ResolveDllClash decides which copy keeps the name.
    if (err != ERROR_ALREADY_EXISTS && err != ERROR_FILE_EXISTS) {
      ReportSysError("Cannot rename current editor DLL (%s) to its original name (%s)", current, target);
      return false;
    }
    if (!ResolveDllClash(current, target)) return false;
  }
  if (renameNew) {
    char renamed[kPathSize];
    if (!RenameInFolder(newPath, kPluginDllName, renamed)) {
      // Saved before the rollback, whose own rename may overwrite the last error.
      DWORD err = GetLastError();
      // target is filled only when the first rename was tried, so an empty one means there is
      // nothing to undo.
      if (target[0]) g_rename(target, current);
      if (NoRights(err)) {
        SetEditorPluginOverride(newDll);
        return true;
      }
      SetLastError(err);
      ReportSysError("Cannot rename the DLL for the editor you selected (%s) to its new name (%s). %s will revert to "
                     "the original editor",
                     newPath, renamed, kEdProduct);
      return false;
    }
  }
  SetEditorPluginOverride("");
  return true;
}

TPluginRename SetPluginRenameForTests(TPluginRename rename) {
  TPluginRename old = g_rename;
  // Null leaves the current function in place. The previous one is returned so that a test can put
  // it back.
  if (rename) g_rename = rename;
  return old;
}

void ShowEditorSelection(TMainFrm& mainForm) {
  TfrmEditorSel dialog(&mainForm);
  mainForm.ShowModalDialog(dialog);
}

void TfrmEditorSel::btnOKClick() {
  unsigned char sel = SelectedCode, old = OpeningCode;
  // No editor before and none now: there is nothing to save.
  if (sel == 0 && old == 0) return SetModalResult(mrCancel);
  if (sel == kEditorOther && edAltEditor->Text().empty()) {
    ReportError("Please supply a name for the alternate editor (e.g CodeWright). This name will be used by %s in "
                "messages",
                kEdProduct);
    return edAltEditor->SetFocus();
  }
  // The field is enabled just for the editors that need an executable, so its state decides
  // whether a path is required.
  if (edEditorPath->Enabled()) {
    std::string path = edEditorPath->Text();
    if (path.empty() || !FileExists(path.c_str())) {
      ReportError(path.empty() ? "A default editor has been chosen, but no path to the executable has been supplied. "
                                 "Please supply one"
                               : "The path to the editor is invalid");
      return edEditorPath->SetFocus();
    }
  }
  // With the same editor only the path, name or arguments can differ. They are saved without
  // touching the DLLs, and the result is mrCancel even so.
  if (sel == old) {
    SaveEditorSettings();
    return SetModalResult(mrCancel);
  }
  // The swap comes before any saving, so when it fails the cache and the registry still name the
  // old editor and the dialog stays open.
  if (!SwapPlugins(sel, old)) return FocusAfterFailure();
  SetCachedEditorCode(sel);
  SaveEditorSettings();
  SetModalResult(mrOk);
}
