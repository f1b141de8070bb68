// The editor selection dialog, driven in-process through its handlers, over a private folder
// of plug-in DLLs: what it stores, what it renames on disk and what it refuses.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "EditorOpen.h"
#include "EditorPlugin.h"
#include "EditorSel.h"
#include "EditorTestUtil.h"
#include "MsgBoxRecorder.h"

namespace {

// Runs a real TfrmEditorSel without showing it: tests set its controls, call the click handlers by
// hand, then look at the modal result, the recorded message boxes, the stored settings and the DLL
// files on disk. A choice is in force when the wanted plug-in stands as VXEditor.dll, so most
// checks ask which names exist in the folder. The settings, the loaded plug-in and the folder and
// rename hooks are process-wide, so SetUp and TearDown both reset them. A setting has to be
// written before the dialog is constructed, because its opening state comes from there.
class EditorSel : public ::testing::Test {
 protected:
  void SetUp() override {
    // The fixture is built anew for each test, but the application object may only be set up once
    // per process, hence the static flag.
    static bool init = false;
    if (!init) vx::Application().Initialize();
    init = true;
    edtest::DeleteSettings();
    EditorResetForTests();
    char tmp[MAX_PATH];
    GetTempPathA(MAX_PATH, tmp);
    dir_ = std::string(tmp) + "vx_edsel_test";
    CreateDirectoryA(dir_.c_str(), nullptr);
    // VXEditor.dll and TempEditor.DLL are names that a swap produces. Deleting them with the rest
    // gives a start with three plug-ins under their own names and no current one.
    for (const char* f : {"VXEditor.dll", "TempEditor.DLL", "BltinEd.dll", "VXVim.dll", "VXTxtPad.dll"})
      DeleteFileA(Path(f).c_str());
    for (const char* f : {"BltinEd.dll", "VXVim.dll", "VXTxtPad.dll"})
      CopyFileA((std::string(VX_BIN_DIR) + "/" + f).c_str(), Path(f).c_str(), FALSE);
    PluginFolderForTests(dir_.c_str());
    // Passing null returns the hook in force, which TearDown puts back. A test may therefore
    // install a failing rename without affecting the next one.
    rename_ = SetPluginRenameForTests(nullptr);
  }
  void TearDown() override {
    SetPluginRenameForTests(rename_);
    // Windows does not delete a DLL that is still loaded, so without this the next SetUp could not
    // clear the folder.
    FreePlugin();
    PluginFolderForTests(nullptr);
    EditorResetForTests();
    edtest::DeleteSettings();
    // The TextPad.exe registration goes into the real registry, not a private one, and would
    // outlive the run.
    RegDeleteTreeA(HKEY_CLASSES_ROOT, "Applications\\TextPad.exe");
    RegDeleteKeyA(HKEY_CLASSES_ROOT, "Applications\\TextPad.exe");
  }
  std::string Path(const char* name) const { return dir_ + "\\" + name; }
  bool Has(const char* name) const { return GetFileAttributesA(Path(name).c_str()) != INVALID_FILE_ATTRIBUTES; }
  // The recording plug-in as the current VXEditor.dll.
  void InstallRecorder() { CopyFileA(VX_TEST_PLUGDIR "/VXEditor.dll", Path("VXEditor.dll").c_str(), FALSE); }
  // Editor codes start at 1 and list items at 0, so code 3 selects item 2.
  static void Choose(TfrmEditorSel& d, int code) {
    d.radgrpEditors->SetItemIndex(code - 1);
    d.radgrpEditorsClick();
  }
  // A program that exists, so its path passes the check in btnOKClick, and that logs its command
  // line when started.
  std::string FakeEditor() const { return edtest::ExeDir() + "vx_fake_editor.exe"; }

  // As a member it exists before SetUp and until after TearDown, so it records for the whole test.
  MsgBoxRecorder rec_;
  std::string dir_;
  TPluginRename rename_ = nullptr;
};

TEST_F(EditorSel, NoStoredChoiceShowsTheBuiltInEditor) {
  TfrmEditorSel d(nullptr);  // no settings key: the built-in editor
  EXPECT_TRUE(d.chkEditorSel->Checked());
  EXPECT_EQ(d.radgrpEditors->ItemIndex(), 0);
  EXPECT_FALSE(d.edEditorPath->Enabled());
  EXPECT_FALSE(d.btnOK->Enabled());
  EXPECT_FALSE(d.edAltEditor->Visible());
}

TEST_F(EditorSel, NoEditorChosenOpensWithEverythingOff) {
  // A stored 0 means that no editor is wanted. A missing value means the built-in one, as the test
  // above shows.
  edtest::SetDword("Default Text Editor", 0);
  TfrmEditorSel d(nullptr);
  EXPECT_FALSE(d.chkEditorSel->Checked());
  EXPECT_FALSE(d.radgrpEditors->Enabled());
  EXPECT_FALSE(d.edEditorPath->Enabled());
  EXPECT_FALSE(d.btnOK->Enabled());
}

TEST_F(EditorSel, ChoosingTheBuiltInEditorNeedsNoPathAndSwapsItsDllIn) {
  edtest::SetDword("Default Text Editor", 0);
  TfrmEditorSel d(nullptr);
  d.chkEditorSel->SetChecked(true);
  d.chkEditorSelClick();
  Choose(d, 1);
  EXPECT_FALSE(d.edEditorPath->Enabled());
  EXPECT_TRUE(d.btnOK->Enabled());
  d.btnOKClick();
  EXPECT_EQ(d.GetModalResult(), vx::mrOk);
  EXPECT_TRUE(rec_.boxes.empty());
  // The DLL is renamed, not copied: its own name disappears as VXEditor.dll appears.
  EXPECT_TRUE(Has("VXEditor.dll"));
  EXPECT_FALSE(Has("BltinEd.dll"));
  EXPECT_EQ(DefaultEditorCode(false), 1);
}

TEST_F(EditorSel, UntickingSwapsThePluginBackAndStoresNoEditor) {
  edtest::SetDword("Default Text Editor", 3);
  edtest::SetText("DfltEditorPath", FakeEditor());
  // Recreates what an earlier choice of code 3 leaves behind: its plug-in is the current one and
  // its own name is free.
  MoveFileA(Path("VXVim.dll").c_str(), Path("VXEditor.dll").c_str());
  TfrmEditorSel d(nullptr);
  EXPECT_TRUE(d.chkEditorSel->Checked());
  EXPECT_EQ(d.edEditorPath->Text(), FakeEditor());
  d.chkEditorSel->SetChecked(false);
  d.chkEditorSelClick();
  EXPECT_TRUE(d.btnOK->Enabled());
  d.btnOKClick();
  EXPECT_EQ(d.GetModalResult(), vx::mrOk);
  EXPECT_FALSE(Has("VXEditor.dll"));
  EXPECT_TRUE(Has("VXVim.dll"));
  std::string value;
  HKEY k;
  // If the value cannot be read, 99 stays and the check for 0 fails instead of passing by
  // accident.
  DWORD code = 99, size = sizeof code;
  RegOpenKeyExA(HKEY_CURRENT_USER, edtest::kKey, 0, KEY_READ, &k);
  RegQueryValueExA(k, "Default Text Editor", nullptr, nullptr, reinterpret_cast<BYTE*>(&code), &size);
  RegCloseKey(k);
  EXPECT_EQ(code, 0u);
}

TEST_F(EditorSel, OkRefusesMissingNameOrPathAndStaysOpen) {
  // A null name leaves the name box alone. The first case lacks both name and path yet expects one
  // report, which fixes the order: the name is checked before the path.
  struct Case {
    int code;
    const char* name;
    const char* path;
    const char* report;
  } cases[] = {
      {7, "", "", "Please supply a name for the alternate editor (e.g CodeWright). This name will be used by Vextrace "
                  "in messages"},
      {7, "Mine", "", "A default editor has been chosen, but no path to the executable has been supplied. Please "
                      "supply one"},
      {3, nullptr, "C:\\no\\such\\gvim.exe", "The path to the editor is invalid"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.report);
    rec_.Clear();
    edtest::SetDword("Default Text Editor", 1);
    EditorResetForTests();
    TfrmEditorSel d(nullptr);
    Choose(d, k.code);
    rec_.Clear();  // the VIM search's own report
    if (k.name) d.edAltEditor->SetText(k.name);
    d.edEditorPath->SetText(k.path);
    d.btnOKClick();
    // With mrNone a modal dialog stays open, so the user can correct the entry.
    EXPECT_EQ(d.GetModalResult(), vx::mrNone);
    ASSERT_EQ(rec_.boxes.size(), 1u);
    EXPECT_EQ(rec_.boxes[0].text, k.report);
  }
}

TEST_F(EditorSel, TextPadPathIsCutAfterItsLastExe) {
  struct Case {
    const char* command;
    const char* path;
  } cases[] = {
      {"C:\\Program Files\\TextPad 4\\TextPad.exe -q \"%1\"", "C:\\Program Files\\TextPad 4\\TextPad.exe"},
      {"C:\\TextPad\\TextPad.exe \"%1.txt\"", ""},  // the last dot decides
      {"C:\\TextPad\\TextPad.exe", "C:\\TextPad\\TextPad.exe"},
      {"C:\\TextPad\\TextPad.EXE \"%1\"", ""},
      {"C:\\TextPad\\TextPad", ""},
      // Registered quoted, as under Program Files: the path between the quotes.
      {"\"C:\\Program Files\\TextPad 8\\TextPad.exe\" \"%1\"", "C:\\Program Files\\TextPad 8\\TextPad.exe"},
      {"\"C:\\TextPad\\TextPad.exe\"", "C:\\TextPad\\TextPad.exe"},
      {"\"C:\\TextPad\\TextPad.exe", ""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.command);
    HKEY key;
    RegCreateKeyExA(HKEY_CLASSES_ROOT, "Applications\\TextPad.exe\\shell\\edit\\command", 0, nullptr, 0,
                    KEY_ALL_ACCESS, nullptr, &key, nullptr);
    // A null value name writes the key's default value, and the size includes the terminating
    // zero, as REG_SZ requires.
    RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(k.command),
                   static_cast<DWORD>(strlen(k.command) + 1));
    RegCloseKey(key);
    edtest::SetDword("Default Text Editor", 1);
    EditorResetForTests();
    TfrmEditorSel d(nullptr);
    Choose(d, 6);
    EXPECT_EQ(d.edEditorPath->Text(), k.path);
  }
  // Even the cases that find no path stay silent, unlike the search made for code 3.
  EXPECT_TRUE(rec_.boxes.empty());
}

TEST_F(EditorSel, MissingDllOfTheChosenEditorKeepsThePreviousChoice) {
  edtest::SetDword("Default Text Editor", 1);
  TfrmEditorSel d(nullptr);
  Choose(d, 5);  // no VXWinEdt.dll in the folder
  ASSERT_EQ(rec_.boxes.size(), 1u);
  // rfind from position 0 yields 0 only if the text begins with this wording; more may follow it.
  EXPECT_EQ(rec_.boxes[0].text.rfind("Cannot find the WinEdit DLL (VXWinEdt.dll) on the path. You need this DLL to "
                                     "activate WinEdit from Vextrace. It may be ordered from Marrowfen Pty Ltd.",
                                     0),
            0u)
      << rec_.boxes[0].text;
  // Choose had already moved the selection to item 4, so the click handler must have put it back.
  EXPECT_EQ(d.radgrpEditors->ItemIndex(), 0);
  EXPECT_EQ(d.SelectedCode, 1);
}

TEST_F(EditorSel, BuiltInEditorThatRefusesToCloseChangesNothingOnDisk) {
  edtest::SetDword("Default Text Editor", 1);
  InstallRecorder();
  ASSERT_TRUE(OpenInEditor(nullptr, "C:\\f.txt", "k", 0, 1, 0, 0));
  auto reset = reinterpret_cast<void (*)(int, int, int)>(
      reinterpret_cast<void*>(GetProcAddress(PluginModule(), "RecReset")));
  // The arguments are the served editor code, the init result and the can-close answer. The open
  // above matters, since a plug-in that is not loaded is not asked whether it may close.
  reset(1, 1, 0);  // unsaved changes the user keeps
  TfrmEditorSel d(nullptr);
  Choose(d, 3);
  d.edEditorPath->SetText(FakeEditor().c_str());
  rec_.Clear();
  d.btnOKClick();
  EXPECT_EQ(d.GetModalResult(), vx::mrNone);
  EXPECT_TRUE(Has("VXEditor.dll"));
  EXPECT_TRUE(Has("VXVim.dll"));
  EXPECT_TRUE(Has("BltinEd.dll"));
  // The refusal comes before any release or rename, so the running editor keeps its plug-in.
  EXPECT_TRUE(PluginLoaded);
  EXPECT_TRUE(rec_.boxes.empty());
}

// A new choice takes effect at once: the plug-in is released, and the next open loads the
// chosen one (an equal copy of the built-in editor's DLL is parked on the way).
TEST_F(EditorSel, SwapAfterALoadTakesEffectAtOnceAndParksAnEqualCopy) {
  edtest::SetDword("Default Text Editor", 1);
  CopyFileA(Path("BltinEd.dll").c_str(), Path("VXEditor.dll").c_str(), FALSE);  // as the build leaves it
  std::string text = Path("open.txt");
  // Creates an empty file for the real built-in editor to open; closing the handle at once leaves
  // it free.
  CloseHandle(CreateFileA(text.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  ASSERT_TRUE(OpenInEditor(nullptr, text.c_str(), "k", 0, 1, 0, 0));  // the built-in editor shows it
  TfrmEditorSel d(nullptr);
  Choose(d, 6);
  d.edEditorPath->SetText(FakeEditor().c_str());
  d.btnOKClick();
  EXPECT_EQ(d.GetModalResult(), vx::mrOk);
  EXPECT_TRUE(rec_.boxes.empty());
  // BltinEd.dll still exists, so the outgoing VXEditor.dll cannot take that name back and is
  // parked as TempEditor.DLL. VXTxtPad.dll then becomes VXEditor.dll.
  EXPECT_TRUE(Has("TempEditor.DLL"));
  EXPECT_TRUE(Has("BltinEd.dll"));
  EXPECT_FALSE(Has("VXTxtPad.dll"));
  EXPECT_FALSE(PluginLoaded);
  EXPECT_FALSE(PluginIsLoaded());
  const std::string log = FakeEditor() + ".log";
  // Removes the log of an earlier run, so that the wait below sees only this start.
  DeleteFileA(log.c_str());
  EXPECT_TRUE(OpenInEditor(nullptr, "C:\\f.txt", "k", 0, 4, 2, 1));  // TextPad now
  EXPECT_EQ(edtest::WaitForLog(log), "\"" + FakeEditor() + "\" \"C:\\f.txt\"(4,3)\n");
  EXPECT_TRUE(rec_.boxes.empty());
  DeleteFileA(log.c_str());
  DeleteFileA(text.c_str());
}

// Where the program's folder may not be changed (Program Files for a normal user), the choice
// still works: nothing is renamed, the chosen plug-in is loaded under its own name, and nothing
// alarming is said.
TEST_F(EditorSel, ChoiceWorksWhenTheProgramFolderMayNotBeChanged) {
  edtest::SetDword("Default Text Editor", 1);
  CopyFileA(Path("BltinEd.dll").c_str(), Path("VXEditor.dll").c_str(), FALSE);
  DeleteFileA(Path("BltinEd.dll").c_str());  // as the setup program leaves the folder
  // Fails each rename with the error Windows gives for a folder without write permission.
  SetPluginRenameForTests([](const char*, const char*) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  });
  {
    TfrmEditorSel d(nullptr);
    Choose(d, 3);
    rec_.Clear();  // the VIM search's own report
    d.edEditorPath->SetText(FakeEditor().c_str());
    d.btnOKClick();
    EXPECT_EQ(d.GetModalResult(), vx::mrOk);
  }
  EXPECT_TRUE(rec_.boxes.empty());
  EXPECT_TRUE(Has("VXEditor.dll"));
  EXPECT_TRUE(Has("VXVim.dll"));
  EXPECT_EQ(DefaultEditorCode(false), 3);
  ASSERT_TRUE(OpenInEditor(nullptr, "C:\\f.txt", "k", 0, 5, 0, 0));
  char loaded[MAX_PATH] = "";
  GetModuleFileNameA(PluginModule(), loaded, MAX_PATH);
  // The module's own file name proves which DLL was loaded, although VXEditor.dll is present too.
  EXPECT_EQ(Path("VXVim.dll"), loaded);
  // The loaded plug-in's code matches the stored 3, so no mismatch is reported. The streamed text
  // is evaluated only on failure, when boxes[0] exists.
  EXPECT_TRUE(rec_.boxes.empty()) << rec_.boxes[0].text;  // in sync

  // Back to the built-in editor: VXEditor.dll still is its plug-in.
  EditorResetForTests();  // a later session: the choice comes from the settings
  {
    TfrmEditorSel d(nullptr);
    Choose(d, 1);
    d.btnOKClick();
    EXPECT_EQ(d.GetModalResult(), vx::mrOk);
  }
  EXPECT_TRUE(rec_.boxes.empty());
  // An empty override means that VXEditor.dll is used again, so no rename was needed for the way
  // back.
  EXPECT_STREQ(EditorPluginOverride(), "");
  const std::string log = FakeEditor() + ".log";
  DeleteFileA(log.c_str());
}

}  // namespace
