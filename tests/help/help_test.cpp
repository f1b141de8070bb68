// Context help against the real HTML Help control of the system and the real compiled Vextrace.chm.
// The exe lives in its own folder, away from the help file, so that "not found" can be staged by
// the current directory and PATH alone.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <objbase.h>

#include <cstring>
#include <string>
#include <vector>

#include "Htmlhlp.h"
#include "MsgBoxRecorder.h"

#ifndef VX_CHM_DIR_REL
#error VX_CHM_DIR_REL names the folder of Vextrace.chm relative to this exe
#endif

// The system's storage reader of compiled help files (itss.dll). Declared outside the anonymous
// namespace: there the compiler would take it for a class nobody implements and devirtualize
// its calls into pure-virtual traps.
struct IITStorage : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE StgCreateDocfile(const WCHAR*, DWORD, DWORD, IStorage**) = 0;
  virtual HRESULT STDMETHODCALLTYPE StgCreateDocfileOnILockBytes(ILockBytes*, DWORD, DWORD, IStorage**) = 0;
  virtual HRESULT STDMETHODCALLTYPE StgIsStorageFile(const WCHAR*) = 0;
  virtual HRESULT STDMETHODCALLTYPE StgIsStorageILockBytes(ILockBytes*) = 0;
  virtual HRESULT STDMETHODCALLTYPE StgOpenStorage(const WCHAR*, IStorage*, DWORD, SNB, DWORD, IStorage**) = 0;
};
namespace {

const char kCannotFind[] =
    "Cannot find the path of the HTML Help file %s. You will not be able to access the Vextrace "
    "help utility\nPlease contact Marrowfen Pty Ltd (see Help | About...)";
const char kNotLoaded[] =
    "The help file for Vextrace (Vextrace.chm) has not been loaded. Please put it into a directory "
    "on the path and run this again";

std::string Fill(const char* format, const char* arg) {
  char text[512];
  snprintf(text, sizeof(text), format, arg);
  return text;
}

std::string ExeDir() {
  char path[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, path, sizeof(path));
  std::string s(path, n);
  return s.substr(0, s.find_last_of('\\'));
}

std::string FullPath(const std::string& path) {
  char full[MAX_PATH];
  DWORD n = GetFullPathNameA(path.c_str(), sizeof(full), full, nullptr);
  return std::string(full, n);
}

std::string ChmDir() {
  std::string rel = VX_CHM_DIR_REL;
  for (char& c : rel)
    if (c == '/') c = '\\';
  return FullPath(ExeDir() + "\\" + rel);
}

// Runs the test in another current directory and PATH; puts both back afterwards.
class Surroundings {
 public:
  Surroundings() {
    char dir[MAX_PATH];
    GetCurrentDirectoryA(sizeof(dir), dir);
    cwd_ = dir;
    DWORD n = GetEnvironmentVariableA("PATH", nullptr, 0);
    path_.resize(n);
    GetEnvironmentVariableA("PATH", &path_[0], n);
    path_.resize(n ? n - 1 : 0);
  }
  ~Surroundings() {
    SetCurrentDirectoryA(cwd_.c_str());
    SetEnvironmentVariableA("PATH", path_.c_str());
    if (!empty_.empty()) RemoveDirectoryA(empty_.c_str());
  }
  // A new, empty folder of our own as current directory.
  testing::AssertionResult EnterEmptyFolder() {
    char temp[MAX_PATH];
    if (!GetTempPathA(sizeof(temp), temp)) return Failed("GetTempPath", "");
    std::string dir = std::string(temp) + "vx-help-empty-" + std::to_string(GetCurrentProcessId()) + "-" +
                      std::to_string(GetTickCount());
    if (!CreateDirectoryA(dir.c_str(), nullptr)) return Failed("CreateDirectory", dir);
    empty_ = dir;
    if (!SetCurrentDirectoryA(dir.c_str())) return Failed("SetCurrentDirectory", dir);
    return testing::AssertionSuccess();
  }
  void PrependPath(const std::string& dir) { SetEnvironmentVariableA("PATH", (dir + ";" + path_).c_str()); }

 private:
  static testing::AssertionResult Failed(const char* call, const std::string& arg) {
    DWORD error = GetLastError();
    return testing::AssertionFailure() << call << " " << arg << " failed, error " << error;
  }
  std::string cwd_, path_, empty_;
};

// A registration of the control of the test's own (below HKEY_CURRENT_USER), which the help module
// reads instead of the system's for the length of a test; the system's stays untouched, so other
// programs running meanwhile are not affected.
class ControlRegistration {
 public:
  ControlRegistration()
      : key_("Software\\VxHelpTest" + std::to_string(GetCurrentProcessId())) {
    HelpControlKeyForTests(0 /* HKEY_CURRENT_USER */, key_.c_str());
  }
  ~ControlRegistration() {
    HelpControlKeyForTests(0, nullptr);
    RegDeleteKeyA(HKEY_CURRENT_USER, key_.c_str());
  }
  bool Set(const std::string& path, DWORD type = REG_SZ) {
    HKEY key;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, key_.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                        nullptr) != 0)
      return false;
    LONG rc = RegSetValueExA(key, nullptr, 0, type, reinterpret_cast<const BYTE*>(path.c_str()),
                             DWORD(path.size() + 1));
    RegCloseKey(key);
    return rc == 0;
  }

 private:
  std::string key_;
};

std::string Target(const char* topic) {
  char target[kHelpTargetSize];
  return MakeHelpTarget(topic, target, sizeof(target)) ? target : "(none)";
}

// Entries of the contents tree in the help window's navigation pane (0 when there is no tree).
BOOL CALLBACK FindTree(HWND child, LPARAM found) {
  char name[32] = "";
  GetClassNameA(child, name, sizeof(name));
  if (strcmp(name, "SysTreeView32") != 0) return TRUE;
  *reinterpret_cast<HWND*>(found) = child;
  return FALSE;
}
int ContentsEntries(HWND help) {
  HWND tree = nullptr;
  EnumChildWindows(help, FindTree, reinterpret_cast<LPARAM>(&tree));
  return tree ? int(SendMessageA(tree, TVM_GETCOUNT, 0, 0)) : 0;
}

std::string WindowTitle(HWND window) {
  char title[256] = "";
  GetWindowTextA(window, title, sizeof(title));
  return title;
}

const CLSID kClsidITStorage = {0x5d02926a, 0x212e, 0x11d0, {0x9d, 0xf9, 0x00, 0xa0, 0xc9, 0x22, 0xe6, 0xec}};
const IID kIidITStorage = {0x88cc31de, 0x27ab, 0x11d0, {0x9d, 0xf9, 0x00, 0xa0, 0xc9, 0x22, 0xe6, 0xec}};

std::wstring Wide(const std::string& text) {
  std::wstring wide(text.size() + 1, L'\0');
  int n = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, &wide[0], int(wide.size()));
  wide.resize(n > 0 ? n - 1 : 0);
  return wide;
}

// Reads the page that a viewer target ("file::/inner\\path") names, out of the compiled file.
bool ReadTarget(const std::string& target, std::string* page) {
  size_t sep = target.find("::/");
  if (sep == std::string::npos) return false;
  std::string inner = target.substr(sep + 3);
  for (char& c : inner)
    if (c == '\\') c = '/';
  IITStorage* its = nullptr;
  if (FAILED(CoCreateInstance(kClsidITStorage, nullptr, CLSCTX_INPROC_SERVER, kIidITStorage,
                              reinterpret_cast<void**>(&its))))
    return false;
  IStorage* storage = nullptr;
  IStream* stream = nullptr;
  its->StgOpenStorage(Wide(target.substr(0, sep)).c_str(), nullptr, STGM_READ | STGM_SHARE_DENY_WRITE,
                      nullptr, 0, &storage);
  if (storage) storage->OpenStream(Wide(inner).c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &stream);
  page->clear();
  char buf[4096];
  ULONG got = 0;
  while (stream && SUCCEEDED(stream->Read(buf, sizeof(buf), &got)) && got > 0) page->append(buf, got);
  if (stream) stream->Release();
  if (storage) storage->Release();
  its->Release();
  return !page->empty();
}

class HelpTest : public testing::Test {
 protected:
  void TearDown() override { ReleaseHelp(); }
  Surroundings here;
  MsgBoxRecorder boxes;
};

}  // namespace

// The topics that the program's windows open, with the window titles they pass.
struct ProgramTopic {
  const char* topic;
  const char* title;
};
const ProgramTopic kProgramTopics[] = {
    {"The_main_window.htm", "Main window"},
    {"Misc\\Specifying_file_specs_and_search_directories.htm",
     "Specifying file specs and search directories window"},
    {"Find_directory_and_file_window.htm", "Directory/file selection window"},
    {"Find_and_replace_window.htm", "Find and Replace window"},
    {"Commit_window.htm", "Commit changes window"},
    {"Configure_output_list_window.htm", "Configure output list window"},
    {"Choose_text_editor_window.htm", "Editor selection window"},
};

// Found in the current directory, the file is kept by its full path, so that a later change of
// the current directory (the location picker browses with it) cannot lose it.
TEST_F(HelpTest, HelpFileInCurrentDirectorySurvivesChangesOfDirectory) {
  ASSERT_TRUE(SetCurrentDirectoryA(ChmDir().c_str())) << ChmDir();
  ASSERT_TRUE(InitHelp());
  EXPECT_TRUE(boxes.boxes.empty());
  std::string chm = ChmDir() + "\\Vextrace.chm";
  EXPECT_STRCASEEQ(chm.c_str(), HelpFilePath());
  ASSERT_NE(nullptr, HelpControlPath());
  EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(HelpControlPath()));
  ASSERT_TRUE(here.EnterEmptyFolder());
  ASSERT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA("Vextrace.chm")) << "still in the help file's folder";
  EXPECT_STRCASEEQ((chm + "::/HTML_Files\\Commit_window.htm").c_str(), Target("Commit_window.htm").c_str());
  EXPECT_STRCASEEQ(chm.c_str(), Target(nullptr).c_str());
}

TEST_F(HelpTest, HelpFileOnSearchPathIsNamedInFull) {
  ASSERT_TRUE(here.EnterEmptyFolder());
  here.PrependPath(ChmDir());
  ASSERT_TRUE(InitHelp());
  EXPECT_TRUE(boxes.boxes.empty());
  std::string expected = ChmDir() + "\\Vextrace.chm";
  EXPECT_STRCASEEQ(expected.c_str(), HelpFilePath());
  EXPECT_STRCASEEQ((expected + "::/HTML_Files\\Misc\\Specifying_file_specs_and_search_directories.htm").c_str(),
                   Target("Misc\\Specifying_file_specs_and_search_directories.htm").c_str());
}

TEST_F(HelpTest, TargetThatWouldNotFitIsRefused) {
  ASSERT_TRUE(SetCurrentDirectoryA(ChmDir().c_str()));
  ASSERT_TRUE(InitHelp());
  std::string topic(kHelpTargetSize, 'x');
  char target[kHelpTargetSize];
  EXPECT_FALSE(MakeHelpTarget(topic.c_str(), target, sizeof(target)));
  EXPECT_STREQ("", target);
  EXPECT_EQ(nullptr, ShowHelpTopic(nullptr, "Main window", topic.c_str()));
  ASSERT_EQ(1u, boxes.boxes.size());
  EXPECT_EQ("Cannot activate the \"Main window\" Help file", boxes.boxes[0].text);
}

TEST_F(HelpTest, MissingHelpFileIsReportedOnceThenEveryRequestSaysNotLoaded) {
  ASSERT_TRUE(here.EnterEmptyFolder());
  EXPECT_FALSE(InitHelp());
  EXPECT_FALSE(HelpAvailable());
  ASSERT_EQ(1u, boxes.boxes.size());
  std::string expected = Fill(kCannotFind, "Vextrace.chm") + "\n***Problem: ";
  EXPECT_EQ(expected, boxes.boxes[0].text.substr(0, expected.size()));
  EXPECT_GT(boxes.boxes[0].text.size(), expected.size()) << "no system text for the failed search";
  EXPECT_EQ("Vextrace", boxes.boxes[0].title);

  boxes.Clear();
  for (int i = 0; i < 2; i++) EXPECT_EQ(nullptr, ShowHelpTopic(nullptr, "Commit changes window", "Commit_window.htm"));
  ASSERT_EQ(2u, boxes.boxes.size());
  EXPECT_EQ(kNotLoaded, boxes.boxes[0].text);
  EXPECT_EQ(kNotLoaded, boxes.boxes[1].text);
}

// The control's registration names a file that is not there, or is no control at all.
TEST_F(HelpTest, BrokenControlRegistrations) {
  ControlRegistration registration;
  ASSERT_TRUE(SetCurrentDirectoryA(ChmDir().c_str()));
  // Not registered at all: the same single message, and no registry diagnostics.
  EXPECT_FALSE(InitHelp());
  ASSERT_EQ(1u, boxes.boxes.size());
  EXPECT_EQ(Fill(kCannotFind, "HHCTRL.OCX"), boxes.boxes[0].text);
  ReleaseHelp();
  boxes.Clear();

  std::string missing = ChmDir() + "\\no-such-hhctrl.ocx";
  ASSERT_TRUE(registration.Set(missing));

  // Registered but missing: one message at start-up, then "not loaded" on every request.
  EXPECT_FALSE(InitHelp());
  ASSERT_EQ(1u, boxes.boxes.size());
  EXPECT_EQ(Fill(kCannotFind, "HHCTRL.OCX"), boxes.boxes[0].text);
  boxes.Clear();
  EXPECT_EQ(nullptr, ShowHelpTopic(nullptr, "Main window", "The_main_window.htm"));
  ASSERT_EQ(1u, boxes.boxes.size());
  EXPECT_EQ(kNotLoaded, boxes.boxes[0].text);
  ReleaseHelp();

  // An empty registration counts as none.
  boxes.Clear();
  ASSERT_TRUE(registration.Set(""));
  EXPECT_FALSE(InitHelp());
  ASSERT_EQ(1u, boxes.boxes.size());
  EXPECT_EQ(Fill(kCannotFind, "HHCTRL.OCX"), boxes.boxes[0].text);
  ReleaseHelp();

  // A file that cannot be loaded: reported with the system's text, and help is off for good.
  boxes.Clear();
  std::string notDll = ChmDir() + "\\Vextrace.chm";
  ASSERT_TRUE(registration.Set(notDll));
  ASSERT_TRUE(InitHelp());
  EXPECT_TRUE(boxes.boxes.empty());
  EXPECT_EQ(nullptr, ShowHelpTopic(nullptr, "Main window", "The_main_window.htm"));
  ASSERT_EQ(1u, boxes.boxes.size());
  std::string loadFailed = "Cannot load the HTML Help DLL \"HHCTRL.OCX\" (" + notDll +
                           "). You will not be able to use the Vextrace help utility. Please contact "
                           "Marrowfen Pty Ltd (see Help | About...)\n***Problem: ";
  EXPECT_EQ(loadFailed, boxes.boxes[0].text.substr(0, loadFailed.size()));
  EXPECT_FALSE(HelpAvailable());
  boxes.Clear();
  EXPECT_EQ(nullptr, ShowHelpTopic(nullptr, "Main window", "The_main_window.htm"));
  ASSERT_EQ(1u, boxes.boxes.size());
  EXPECT_EQ(kNotLoaded, boxes.boxes[0].text);
  ReleaseHelp();

  // A registration through environment references is expanded.
  boxes.Clear();
  ASSERT_TRUE(registration.Set("%SystemRoot%\\system32\\hhctrl.ocx", REG_EXPAND_SZ));
  EXPECT_TRUE(InitHelp());
  EXPECT_TRUE(boxes.boxes.empty());
  ASSERT_NE(nullptr, HelpControlPath());
  EXPECT_EQ(nullptr, strchr(HelpControlPath(), '%'));
  ReleaseHelp();

  // A loadable module without HtmlHelpA: the topic cannot be activated.
  boxes.Clear();
  char system[MAX_PATH];
  GetSystemDirectoryA(system, sizeof(system));
  ASSERT_TRUE(registration.Set(std::string(system) + "\\version.dll"));
  ASSERT_TRUE(InitHelp());
  EXPECT_EQ(nullptr, ShowHelpTopic(nullptr, "Editor selection window", "Choose_text_editor_window.htm"));
  ASSERT_EQ(1u, boxes.boxes.size());
  std::string cannotActivate = "Cannot activate the \"Editor selection window\" Help file\n***Problem: ";
  EXPECT_EQ(cannotActivate, boxes.boxes[0].text.substr(0, cannotActivate.size()));
  EXPECT_TRUE(HelpAvailable()) << "only a failed load turns help off";
}

TEST_F(HelpTest, ReleaseForgetsEverything) {
  ASSERT_TRUE(SetCurrentDirectoryA(ChmDir().c_str()));
  ASSERT_TRUE(InitHelp());
  ReleaseHelp();
  EXPECT_FALSE(HelpAvailable());
  EXPECT_EQ(nullptr, HelpFilePath());
  EXPECT_EQ(nullptr, HelpControlPath());
  EXPECT_EQ(nullptr, ShowHelpTopic(nullptr, "Main window", nullptr));
  ASSERT_EQ(1u, boxes.boxes.size());
  EXPECT_EQ(kNotLoaded, boxes.boxes[0].text);
}

// Every topic the program opens exists in the compiled file and opens in a help window titled after
// the file; the viewer keeps one window for them all, and opens a new one once the user closed it.
TEST_F(HelpTest, EveryProgramTopicOpensInTheViewer) {
  ASSERT_TRUE(SetCurrentDirectoryA(ChmDir().c_str()));
  ASSERT_TRUE(InitHelp());
  CoInitialize(nullptr);
  HWND owner = CreateWindowExA(0, "STATIC", "Main window", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr,
                               nullptr, nullptr, nullptr);
  ASSERT_NE(nullptr, owner);
  HWND help = nullptr;
  for (const ProgramTopic& t : kProgramTopics) {
    SCOPED_TRACE(t.topic);
    std::string page;
    ASSERT_TRUE(ReadTarget(Target(t.topic), &page));
    EXPECT_NE(std::string::npos, page.find("<title>"));

    help = ShowHelpTopic(owner, t.title, t.topic);
    ASSERT_NE(nullptr, help);
    EXPECT_TRUE(IsWindow(help));
    EXPECT_EQ(owner, GetWindow(help, GW_OWNER)) << "the help window belongs to the calling window";
    EXPECT_EQ("Vextrace Help", WindowTitle(help));
  }
  EXPECT_GE(ContentsEntries(help), 6) << "the contents file is not shown";
  std::string page;
  EXPECT_FALSE(ReadTarget(Target("No_such_topic.htm"), &page)) << "the topic check sees nothing";
  SendMessageA(help, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(help));

  // No topic: the help file's default page, in a new window.
  help = ShowHelpTopic(nullptr, "Main window", nullptr);
  ASSERT_NE(nullptr, help);
  EXPECT_TRUE(IsWindow(help));
  EXPECT_EQ("Vextrace Help", WindowTitle(help));
  EXPECT_TRUE(boxes.boxes.empty());
  CoUninitialize();

  // Released with a help window still open: the window goes before the control is unloaded.
  ReleaseHelp();
  EXPECT_FALSE(IsWindow(help));
  DestroyWindow(owner);
}
