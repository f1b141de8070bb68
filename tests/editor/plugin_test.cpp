// The plug-in binding against a test plug-in that records its calls: the calling order, the
// out-of-sync and unloaded reports, and that only the program folder's VXEditor.dll is loaded.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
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

// A plug-in that cannot serve says what is wrong, with the system's reason or the missing
// export's name, at every open (not "unloaded" after the first).
TEST_F(Plugin, BrokenPluginIsReportedWithItsReasonAtEveryOpen) {
  char tmp[MAX_PATH];
  GetTempPathA(MAX_PATH, tmp);
  const std::string dir = std::string(tmp) + "vx_broken_plugin" + std::to_string(GetCurrentProcessId());
  CreateDirectoryA(dir.c_str(), nullptr);
  const std::string dll = dir + "\\VXEditor.dll";
  struct Case {
    const char* name;
    std::string source;  // a DLL to copy, or "" for a file of text
    std::string report;
  } cases[] = {
      {"not a DLL", "", "Cannot load the editor DLL (" + dll + ") for Built-in editor"},
      {"an export missing", VX_TEST_PARTIAL "/VXEditor.dll",
       "The editor DLL (" + dll + ") for Built-in editor is not an editor plug-in of Vextrace: it has no export "
       "_Ed_CanClose"},
  };
  edtest::SetDword("Default Text Editor", 1);
  PluginFolderForTests(dir.c_str());
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    rec_.Clear();
    if (k.source.empty())
      std::ofstream(dll, std::ios::binary) << "not a program";
    else
      ASSERT_TRUE(CopyFileA(k.source.c_str(), dll.c_str(), FALSE));
    for (int open = 0; open < 2; ++open) {
      EXPECT_FALSE(OpenInEditor(nullptr, "C:\\f.txt", "k", 0, 1, 0, 0));
      ASSERT_EQ(rec_.boxes.size(), static_cast<size_t>(open + 1));
      EXPECT_EQ(rec_.boxes[open].text.rfind(k.report, 0), 0u) << rec_.boxes[open].text;
    }
    if (k.source.empty()) EXPECT_GT(rec_.boxes[0].text.size(), k.report.size() + 4);  // the system's reason
    EXPECT_FALSE(PluginIsLoaded());
    DeleteFileA(dll.c_str());
  }
  PluginFolderForTests(VX_TEST_PLUGDIR);

  // A plug-in that refuses to start is reported too, and asked again at the next open.
  rec_.Clear();
  Script(1, 0);
  EXPECT_FALSE(OpenInEditor(nullptr, "C:\\f.txt", "k", 0, 1, 0, 0));
  ASSERT_EQ(rec_.boxes.size(), 1u);
  EXPECT_NE(rec_.boxes[0].text.find("could not start Built-in editor"), std::string::npos) << rec_.boxes[0].text;
  RemoveDirectoryA(dir.c_str());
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

// Sets (or with null, deletes) the default value of a key of the registered file types.
void SetClassesValue(const std::string& key, const char* value) {
  HKEY k;
  if (!value) {
    RegDeleteTreeA(HKEY_CLASSES_ROOT, key.c_str());
    RegDeleteKeyA(HKEY_CLASSES_ROOT, key.c_str());
    return;
  }
  RegCreateKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr);
  RegSetValueExA(k, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value), static_cast<DWORD>(strlen(value) + 1));
  RegCloseKey(k);
}

std::string ClassesValue(const std::string& key) {
  char value[MAX_PATH * 2] = "";
  LONG size = sizeof value;
  RegQueryValueA(HKEY_CLASSES_ROOT, key.c_str(), value, &size);
  return value;
}

// Opening a match never runs it. Without a stored choice the built-in editor opens it; with "no
// editor" chosen, a type with an "edit" verb goes to that verb's program (here .vbs, whose verb
// points at a stand-in editor for the test) and any other type to the built-in editor: scripts
// and programs are never "open"ed.
TEST_F(Plugin, AMatchIsNeverRunWhateverItsType) {
  char tmp[MAX_PATH];
  GetTempPathA(MAX_PATH, tmp);
  const std::string dir = std::string(tmp) + "vx_norun" + std::to_string(GetCurrentProcessId());
  CreateDirectoryA(dir.c_str(), nullptr);
  const std::string marker = dir + "\\ran.txt";
  const std::string fake = edtest::ExeDir() + "vx_fake_editor.exe", fakeLog = fake + ".log";
  const std::string verbKey = "VBSFile\\Shell\\Edit\\Command", oldVerb = ClassesValue(verbKey);
  SetClassesValue(".vbs", "VBSFile");
  SetClassesValue(verbKey, ("\"" + fake + "\" \"%1\"").c_str());
  struct Case {
    const char* name;
    std::string body;
    bool hasEditVerb;
  } scripts[] = {
      {"m.bat", "@echo ran > \"" + marker + "\"\r\n", false},
      {"m.cmd", "@echo ran > \"" + marker + "\"\r\n", false},
      {"m.vbs", "CreateObject(\"Scripting.FileSystemObject\").CreateTextFile(\"" + marker + "\")\r\n", true},
      {"m.js", "new ActiveXObject(\"Scripting.FileSystemObject\").CreateTextFile(\"" + marker + "\");\r\n", false},
      {"m.exe", "MZ not really a program", false},
  };
  for (bool choseNone : {false, true}) {
    for (const Case& k : scripts) {
      SCOPED_TRACE(std::string(k.name) + (choseNone ? ", no editor chosen" : ", no stored choice"));
      edtest::DeleteSettings();
      EditorResetForTests();
      DeleteFileA(fakeLog.c_str());
      if (choseNone) edtest::SetDword("Default Text Editor", 0);
      const std::string file = dir + "\\" + k.name;
      std::ofstream(file, std::ios::binary) << k.body;
      Script(1);
      EXPECT_TRUE(OpenInEditor(nullptr, file.c_str(), "ran", 0, 1, 0, 3));
      if (choseNone && k.hasEditVerb) {
        EXPECT_EQ(Log(), "");
        EXPECT_NE(edtest::WaitForLog(fakeLog).find(file), std::string::npos);
      } else {
        EXPECT_EQ(Log(), "Init;Dflt;Find(" + file + "|ran|1|0|0|3);");
      }
      ReleaseEditor();
      ASSERT_TRUE(FreePlugin());
      DeleteFileA(file.c_str());
    }
  }
  SetClassesValue(verbKey, oldVerb.empty() ? nullptr : oldVerb.c_str());
  Sleep(1000);
  EXPECT_EQ(GetFileAttributesA(marker.c_str()), INVALID_FILE_ATTRIBUTES) << "a script was run";
  EXPECT_TRUE(rec_.boxes.empty());
  DeleteFileA(marker.c_str());
  DeleteFileA(fakeLog.c_str());
  RemoveDirectoryA(dir.c_str());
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
