// Program entry of Vextrace.exe: single instance, help, application title, main window, message
// loop; help and the instance guard are released before the main window is destroyed (which
// saves its settings and placement).
#include <windows.h>

#include <exception>
#include <new>

#include "CommandLine.h"
#include "EditorHooks.h"
#include "FileUtil.h"
#include "Htmlhlp.h"
#include "MainForm.h"
#include "MsgBox.h"
#include "OutputCommands.h"
#include "ProcUtil.h"
#include "TextSwapForm.h"
#include "StartPoint.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  // Vextrace.exe [PATH...] [/s TEXT]: with an instance running, the request goes to it.
  const TStartRequest request = ParseCommandLine(GetCommandLineW());
  if (!request.Empty() && HandToRunningInstance(request)) return 0;
  if (!CreateSingleInstance("Vextrace", false)) return 0;
  TMainFrm* mainForm = nullptr;
  try {
    vx::Application().Initialize();
    // The engine pumps through the form layer: dialog keys work during a run, WM_QUIT is kept.
    SetPumpHook(&MainWindowPump);
    // No framework help file: every topic goes through ShowHelpTopic.
    InitHelp();
    vx::Application().SetTitle(kAppTitle);
    InstallReplaceDialog();
    MainFrmHooks.PickLocation = &btnDirClick;
    InstallEditorHooks();
    InstallOutputCommands();
    mainForm = new TMainFrm();
    vx::Application().MainForm = mainForm;
    mainForm->ApplyStartRequest(request);
    vx::Application().Run();
  } catch (const std::bad_alloc&) {
    // Already reported by the allocation-failure handler.
  } catch (const std::exception& e) {
    VxMessageBox(mainForm ? mainForm->Handle() : nullptr, e.what(), kAppTitle, MB_OK | MB_ICONSTOP);
  }
  ReleaseHelp();
  ReleaseSingleInstance();
  // At process exit: the main window saves its settings, releases the editor, saves its placement.
  delete mainForm;
  return 0;
}
