// The plug-in binding against a test plug-in that records its calls: the calling order, the
// out-of-sync and unloaded reports, and that only the program folder's VXEditor.dll is loaded.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <string>

#include "EditorOpen.h"
#include "EditorPlugin.h"
#include "EditorTestUtil.h"
#include "MsgBoxRecorder.h"

namespace {

class Plugin : public ::testing::Test {
 protected:
  void SetUp() override {
    edtest::DeleteSettings();
    EditorResetForTests();
    PluginFolderForTests(VX_TEST_PLUGDIR);
  }
  void TearDown() override {
    ASSERT_TRUE(FreePlugin());
    PluginFolderForTests(nullptr);
    EditorResetForTests();
    edtest::DeleteSettings();
  }
  // Loads the recorder and sets its answers (the load itself is not a plug-in call).
  void Script(int served, int initResult = 1, int canClose = 1) {
    ASSERT_NE(PluginModule(), nullptr);
    auto reset = reinterpret_cast<void (*)(int, int, int)>(
        reinterpret_cast<void*>(GetProcAddress(PluginModule(), "RecReset")));
    reset(served, initResult, canClose);
  }
  std::string Log() {
    auto log = reinterpret_cast<const char* (*)()>(reinterpret_cast<void*>(GetProcAddress(PluginModule(), "RecLog")));
    return log();
  }
  MsgBoxRecorder rec_;
};

TEST_F(Plugin, CallingOrderInOneRun) {
  edtest::SetDword("Default Text Editor", 1);
  Script(1);
  EXPECT_TRUE(OpenInEditor(nullptr, "C:\\f.txt", "key", 0x11, 3, 4, 5));
  EXPECT_TRUE(OpenInEditor(nullptr, "C:\\g.txt", "", 0, 1, 0, 0));
  EXPECT_TRUE(EditorCanClose());
  ReleaseEditor();
  EXPECT_EQ(Log(), "Init;Dflt;Find(C:\\f.txt|key|3|17|4|5);Find(C:\\g.txt||1|0|0|0);CanClose;UnInit(1);");
  EXPECT_TRUE(rec_.boxes.empty());
}

TEST_F(Plugin, OutOfSyncIsReportedOnceAndTheFileStillOpens) {
  edtest::SetDword("Default Text Editor", 3);
  Script(2);
  EXPECT_TRUE(OpenInEditor(nullptr, "C:\\f.txt", "k", 0, 1, 0, 0));
  EXPECT_TRUE(OpenInEditor(nullptr, "C:\\f.txt", "k", 0, 2, 0, 0));
  ASSERT_EQ(rec_.boxes.size(), 1u);
  EXPECT_EQ(rec_.boxes[0].text.rfind("The editor DLLs are out of sync. Vextrace thinks it should be using the VIM DLL "
                                     "(VXVim.dll), but the current editor DLL (VXEditor.dll) is for Lemmy.",
                                     0),
            0u)
      << rec_.boxes[0].text;
  // Only the built-in editor's plug-in is asked whether the program may close.
  EXPECT_TRUE(EditorCanClose());
  EXPECT_EQ(Log(), "Init;Dflt;Find(C:\\f.txt|k|1|0|0|0);Find(C:\\f.txt|k|2|0|0|0);");
}

TEST_F(Plugin, RefusedInitDropsTheOpenSilentlyThenReportsUnloaded) {
  edtest::SetDword("Default Text Editor", 1);
  Script(1, 0);
  EXPECT_FALSE(OpenInEditor(nullptr, "C:\\f.txt", "k", 0, 1, 0, 0));
  EXPECT_TRUE(rec_.boxes.empty());
  EXPECT_FALSE(OpenInEditor(nullptr, "C:\\f.txt", "k", 0, 1, 0, 0));
  ASSERT_EQ(rec_.boxes.size(), 1u);
  EXPECT_EQ(rec_.boxes[0].text.rfind("The default editor DLL has been unloaded.", 0), 0u);
  ReleaseEditor();
  EXPECT_EQ(Log(), "Init;");  // no UnInit for a plug-in that never got ready
}

TEST_F(Plugin, CanCloseAnswerOfTheBuiltInEditorDecides) {
  edtest::SetDword("Default Text Editor", 1);
  Script(1, 1, 0);
  EXPECT_TRUE(EditorCanClose());  // nothing loaded yet: not asked
  EXPECT_TRUE(OpenInEditor(nullptr, "C:\\f.txt", "k", 0, 1, 0, 0));
  EXPECT_FALSE(EditorCanClose());
}

TEST_F(Plugin, UnloadedPluginIsNotLoadedAgain) {
  edtest::SetDword("Default Text Editor", 1);
  Script(1);
  EXPECT_TRUE(OpenInEditor(nullptr, "C:\\f.txt", "k", 0, 1, 0, 0));
  EdUnInit();
  ASSERT_TRUE(FreePlugin());
  PluginLoaded = false;
  EXPECT_FALSE(OpenInEditor(nullptr, "C:\\f.txt", "k", 0, 1, 0, 0));
  ASSERT_EQ(rec_.boxes.size(), 1u);
  EXPECT_NE(rec_.boxes[0].text.find("has been unloaded"), std::string::npos);
  EXPECT_FALSE(PluginIsLoaded());
}

// A VXEditor.dll in the current directory or on the search path is never loaded: only the one in
// the program's folder is.
TEST_F(Plugin, PlantedDllOutsideTheProgramFolderIsNeverLoaded) {
  char empty[MAX_PATH];
  GetTempPathA(MAX_PATH, empty);
  std::string folder = std::string(empty) + "vx_no_plugin";
  CreateDirectoryA(folder.c_str(), nullptr);
  PluginFolderForTests(folder.c_str());
  char oldDir[MAX_PATH];
  GetCurrentDirectoryA(MAX_PATH, oldDir);
  std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
  ASSERT_TRUE(SetCurrentDirectoryA(VX_TEST_PLANTED));
  SetEnvironmentVariableA("PATH", (std::string(VX_TEST_PLANTED) + ";" + oldPath).c_str());
  edtest::SetDword("Default Text Editor", 1);
  EXPECT_FALSE(OpenInEditor(nullptr, "C:\\f.txt", "k", 0, 1, 0, 0));
  SetCurrentDirectoryA(oldDir);
  SetEnvironmentVariableA("PATH", oldPath.c_str());
  EXPECT_EQ(GetModuleHandleA("VXEditor.dll"), nullptr);
  ASSERT_EQ(rec_.boxes.size(), 1u);
  EXPECT_EQ(rec_.boxes[0].text,
            "Vextrace cannot find the DLL (VXEditor.dll) for its current associated editor (Built-in editor). Without "
            "the DLL, it cannot open this file\nYou should quit Vextrace now and move the required DLL into the "
            "Vextrace directory");
  RemoveDirectoryA(folder.c_str());
}

// The command line each shipped launcher plug-in builds for its editor.
TEST(LauncherPlugins, CommandLinePerEditor) {
  struct Case {
    const char* dll;
    int code;
    const char* command;
  } cases[] = {
      {"VXLemmy.dll", 2, "\"C:\\e dir\\ed.exe\" \"C:\\a b\\f.txt\""},
      {"VXVim.dll", 3, "\"C:\\e dir\\ed.exe\" +12 \"C:\\a b\\f.txt\""},
      {"MKS_vi.dll", 4, "\"C:\\e dir\\ed.exe\" +12 \"C:\\a b\\f.txt\""},
      {"VXWinEdt.dll", 5, "\"C:\\e dir\\ed.exe\" \"C:\\a b\\f.txt\""},
      {"VXTxtPad.dll", 6, "\"C:\\e dir\\ed.exe\" \"C:\\a b\\f.txt\"(12,4)"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.dll);
    std::string path = std::string(VX_BIN_DIR) + "/" + k.dll;
    HMODULE m = LoadLibraryA(path.c_str());
    ASSERT_NE(m, nullptr);
    auto dflt = reinterpret_cast<unsigned char (*)()>(reinterpret_cast<void*>(GetProcAddress(m, "_Ed_GetDfltEditor")));
    auto cmd = reinterpret_cast<int (*)(char*, int, const char*, const char*, int, int)>(
        reinterpret_cast<void*>(GetProcAddress(m, "VxEditorCommand")));
    ASSERT_TRUE(dflt && cmd);
    for (const char* name : {"_Ed_Init", "_Ed_FindString", "_Ed_CanClose", "_Ed_UnInit"})
      EXPECT_NE(GetProcAddress(m, name), nullptr) << name;
    EXPECT_EQ(dflt(), k.code);
    char out[300];
    EXPECT_EQ(cmd(out, sizeof out, "C:\\e dir\\ed.exe", "C:\\a b\\f.txt", 12, 3), 0);
    EXPECT_STREQ(out, k.command);
    EXPECT_EQ(cmd(out, sizeof out, "C:\\ed.exe", "C:\\a\" b.txt", 12, 3), 1);
    EXPECT_EQ(cmd(out, 20, "C:\\e dir\\ed.exe", "C:\\a b\\f.txt", 12, 3), 2);
    FreeLibrary(m);
  }
}

}  // namespace
