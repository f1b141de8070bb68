// End to end: the real VXUninst.exe (and the real setup program, when the build made one) run as
// separate processes in the test prefix, fed an Enter on their input. Their message boxes are
// read and answered from here.
#include <gtest/gtest.h>
#include <windows.h>

#include <objbase.h>
#include <shlobj.h>

#include <set>
#include <string>
#include <vector>

#include "UninstTestUtil.h"

#ifndef VX_BUILD_ROOT_REL
#error VX_BUILD_ROOT_REL names the build folder relative to this exe
#endif

using uxt::TempDir;

namespace {

const char kEntryKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Vextrace";
const char kMainTitle[] = "Vextrace - graphical grep with global search and replace";
const char kQuickLaunch[] = "Microsoft\\Internet Explorer\\Quick Launch";
const char kLoadOrderKey[] = "Software\\Wine\\AppDefaults\\VXUninst.exe\\DllOverrides";

std::string BuildRoot() { return uxt::ExeDir() + "\\" + VX_BUILD_ROOT_REL; }

std::string Unix(std::string s) {  // line ends as the console wrote them, made plain
  std::string out;
  for (char c : s)
    if (c != '\r') out += c;
  return out;
}

std::string Final(const std::string& dir, bool removed) {
  return "This program was not able to delete the Vextrace directory:\n(" + dir + ")" +
         (removed ? "\nHowever the Registry entries have been removed" : "") +
         "\nPlease delete the Vextrace directory/files manually\n\nHit CR to continue: ";
}

std::string CannotFind(const std::string& path) {
  return "Cannot find the Vextrace executable (" + path + "). Please put this program (VXUninst.exe) into "
         "the Vextrace directory and run it again";
}
const char kAlreadyGone[] = "It seems the Vextrace Registry key (HKEY_CURRENT_USER\\Software\\Marrowfen\\Vextrace) "
                            "has already been deleted";
const char kRunning[] = "The main program (Vextrace) is running. Please close it before uninstalling";

// ---- other processes' windows ----

struct FindCtx {
  DWORD pid;
  std::vector<HWND> found;
};

BOOL CALLBACK CollectTop(HWND w, LPARAM lp) {
  auto* c = reinterpret_cast<FindCtx*>(lp);
  DWORD pid = 0;
  GetWindowThreadProcessId(w, &pid);
  if (pid == c->pid && IsWindowVisible(w)) c->found.push_back(w);
  return TRUE;
}

std::vector<HWND> TopWindows(DWORD pid) {
  FindCtx c{pid, {}};
  EnumWindows(&CollectTop, reinterpret_cast<LPARAM>(&c));
  return c.found;
}

std::string ClassOf(HWND w) {
  char cls[64] = "";
  GetClassNameA(w, cls, sizeof cls);
  return cls;
}

std::string TextOf(HWND w) {
  char text[1024] = "";
  SendMessageTimeoutA(w, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 2000, nullptr);
  return text;
}

HWND FindBox(DWORD pid) {
  for (HWND w : TopWindows(pid))
    if (ClassOf(w) == "#32770") return w;
  return nullptr;
}

// Reads a message box of the process, presses OK and waits until it is gone.
std::string AnswerBox(HWND box) {
  std::string text = "[" + TextOf(box) + "] " + TextOf(GetDlgItem(box, 0xFFFF));
  PostMessageA(box, WM_COMMAND, IDOK, 0);
  for (int i = 0; i < 250 && IsWindow(box); ++i) Sleep(20);
  return text;
}

// ---- console runs ----

struct TConsoleRun {
  bool finished = false;
  DWORD code = 0;
  std::string out;
  std::vector<std::string> boxes;  // "[title] text", in order
};

HANDLE Inheritable(const std::string& path, bool write) {
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  return CreateFileA(path.c_str(), write ? GENERIC_WRITE : GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa,
                     write ? CREATE_ALWAYS : OPEN_EXISTING, 0, nullptr);
}

std::string ReadFileText(const std::string& path) {
  std::string s;
  if (FILE* f = fopen(path.c_str(), "rb")) {
    char chunk[4096];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, f)) > 0) s.append(chunk, n);
    fclose(f);
  }
  return s;
}

// Runs exe with `args`, in `cwd`, with `input` on its standard input; answers every box with OK.
TConsoleRun RunConsole(const std::string& exe, const std::string& args, const std::string& cwd,
                       const std::string& input, DWORD timeoutMs = 90000) {
  TConsoleRun r;
  TempDir io("io");
  HANDLE in = Inheritable(io.Write("in.txt", input), false);
  HANDLE out = Inheritable(io.Sub("out.txt"), true);
  STARTUPINFOA si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = in;
  si.hStdOutput = si.hStdError = out;
  PROCESS_INFORMATION pi{};
  std::string cmd = "\"" + exe + "\"" + (args.empty() ? "" : " " + args);
  BOOL ok = CreateProcessA(exe.c_str(), &cmd[0], nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, cwd.c_str(),
                           &si, &pi);
  CloseHandle(in);
  CloseHandle(out);
  if (!ok) return r;
  DWORD start = GetTickCount();
  while (WaitForSingleObject(pi.hProcess, 50) == WAIT_TIMEOUT) {
    if (HWND box = FindBox(pi.dwProcessId)) r.boxes.push_back(AnswerBox(box));
    if (GetTickCount() - start > timeoutMs) {
      TerminateProcess(pi.hProcess, 99);
      WaitForSingleObject(pi.hProcess, 5000);
      break;
    }
  }
  r.finished = GetTickCount() - start <= timeoutMs;
  GetExitCodeProcess(pi.hProcess, &r.code);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  r.out = Unix(ReadFileText(io.Sub("out.txt")));
  return r;
}

std::vector<std::string> Titled(const std::vector<std::string>& texts) {
  std::vector<std::string> t;
  for (const std::string& s : texts) t.push_back("[Vextrace] " + s);
  return t;
}

// ---- the places shortcuts go ----

struct TShortcutPlaces {
  std::vector<std::string> links;  // all-users desktop, all-users programs, Quick Launch
  std::string madeQuickLaunch;     // the Quick Launch folder when this test made it
};

// The folders the uninstaller looks in on the NT family. A real Windows user has a Quick Launch
// folder; a fresh prefix may not, so it is made (and removed again by Forget).
TShortcutPlaces Places() {
  TShortcutPlaces p;
  std::string quick = uxt::Folder(CSIDL_APPDATA) + "\\" + kQuickLaunch;
  if (!uxt::DirExists(quick)) {
    uxt::MakeDirs(quick);
    p.madeQuickLaunch = quick;
  }
  for (const std::string& dir : {uxt::Folder(CSIDL_COMMON_DESKTOPDIRECTORY), uxt::Folder(CSIDL_COMMON_PROGRAMS), quick})
    p.links.push_back(dir + "\\Vextrace.lnk");
  return p;
}

void Forget(const TShortcutPlaces& p) {
  for (const std::string& l : p.links) DeleteFileA(l.c_str());
  if (!p.madeQuickLaunch.empty()) RemoveDirectoryA(p.madeQuickLaunch.c_str());
}

// ---- the context menu ----

struct TMenuEntry {
  const char* kind;         // below Software\Classes
  const char* placeholder;  // what the shell replaces with the item's path
};
const TMenuEntry kMenuEntries[] = {{"Directory", "%1"}, {"Directory\\Background", "%V"}, {"*", "%1"}};

std::string MenuKey(const TMenuEntry& e) { return std::string("Software\\Classes\\") + e.kind + "\\shell\\Vextrace"; }

void ExpectNoMenuEntries(HKEY root) {
  for (const TMenuEntry& e : kMenuEntries) EXPECT_FALSE(uxt::KeyExists(root, MenuKey(e).c_str())) << e.kind;
}

void ForgetMenuEntries() {
  for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER})
    for (const TMenuEntry& e : kMenuEntries) uxt::DeleteTree(root, MenuKey(e).c_str());
}

class UninstallE2E : public testing::Test {
 protected:
  void SetUp() override {
    uxt::DeleteTree(HKEY_CURRENT_USER, uxt::kProductKey);
    uxt::DeleteTree(HKEY_LOCAL_MACHINE, kEntryKey);
    uxt::DeleteTree(HKEY_CURRENT_USER, kEntryKey);
    ForgetMenuEntries();
    places_ = Places();
  }
  void TearDown() override {
    Forget(places_);
    ForgetMenuEntries();
    uxt::DeleteTree(HKEY_CURRENT_USER, uxt::kProductKey);
    uxt::DeleteTree(HKEY_LOCAL_MACHINE, kEntryKey);
    uxt::DeleteTree(HKEY_CURRENT_USER, kEntryKey);
    uxt::DeleteTree(HKEY_CURRENT_USER, kLoadOrderKey);
  }
  void ExpectLinks(bool present) {
    for (const std::string& l : places_.links) EXPECT_EQ(present, uxt::FileExists(l)) << l;
  }
  TShortcutPlaces places_;
};

TEST_F(UninstallE2E, UninstallerRemovesShortcutsProgramAndKeyThenWaitsForEnter) {
  TempDir tree("e2e");
  std::string app = tree.Dir("Prog Files\\Vextrace");
  std::string uninst = app + "\\VXUninst.exe";
  ASSERT_TRUE(CopyFileA((BuildRoot() + "\\bin\\VXUninst.exe").c_str(), uninst.c_str(), FALSE));
  std::string exe = tree.Write("Prog Files\\Vextrace\\Vextrace.exe", "MZ");
  // A DLL left beside the uninstaller under a system DLL's name must not be loaded. The load
  // order makes Wine take DLL files as they are, as Windows does.
  ASSERT_TRUE(CopyFileA((uxt::ExeDir() + "\\planted.dll").c_str(), (app + "\\shfolder.dll").c_str(), FALSE));
  uxt::SetText(HKEY_CURRENT_USER, kLoadOrderKey, "shfolder", "native,builtin");
  for (const std::string& l : places_.links) {
    if (FILE* f = fopen(l.c_str(), "wb")) fclose(f);
  }
  ExpectLinks(true);
  uxt::SetText(HKEY_CURRENT_USER, uxt::kProductKey, "VXExeDir", app);
  uxt::SetDword(HKEY_CURRENT_USER, "Software\\Marrowfen\\Vextrace\\OutListDetails", "Font", 1);

  TConsoleRun first = RunConsole(uninst, "", app, "\n");
  ASSERT_TRUE(first.finished) << first.out;
  EXPECT_EQ(0u, first.code);
  EXPECT_EQ(std::vector<std::string>{}, first.boxes);
  EXPECT_EQ(Final(app, true), first.out);
  ExpectLinks(false);
  EXPECT_FALSE(uxt::FileExists(exe));
  EXPECT_FALSE(uxt::KeyExists(HKEY_CURRENT_USER, uxt::kProductKey));
  EXPECT_TRUE(uxt::FileExists(uninst));

  TConsoleRun second = RunConsole(uninst, "", app, "\n");
  EXPECT_EQ(Titled({CannotFind(exe), kAlreadyGone}), second.boxes);
  EXPECT_EQ(Final(app, false), second.out);
}

// ---- the setup program ----

std::string SetupExe() { return BuildRoot() + "\\release\\Vextrace-" VX_VERSION "-setup.exe"; }
std::string StageDir() { return BuildRoot() + "\\release\\Vextrace-" VX_VERSION; }

std::vector<std::string> FilesIn(const std::string& dir) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA((dir + "\\*").c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return names;
  do {
    if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(fd.cFileName);
  } while (FindNextFileA(h, &fd));
  FindClose(h);
  return names;
}

struct TLink {
  std::string target, workDir;
};

TLink ReadLink(const std::string& path) {
  TLink l;
  IShellLinkA* link = nullptr;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                              reinterpret_cast<void**>(&link))))
    return l;
  IPersistFile* file = nullptr;
  wchar_t wide[MAX_PATH];
  MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide, MAX_PATH);
  if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) &&
      SUCCEEDED(file->Load(wide, STGM_READ))) {
    char buf[MAX_PATH] = "";
    if (SUCCEEDED(link->GetPath(buf, MAX_PATH, nullptr, 0))) l.target = buf;
    buf[0] = '\0';
    if (SUCCEEDED(link->GetWorkingDirectory(buf, MAX_PATH))) l.workDir = buf;
  }
  if (file) file->Release();
  link->Release();
  return l;
}

// The installed program, started as a shortcut would, from another current directory.
class TInstalledProgram {
 public:
  bool Start(const std::string& exe, const std::string& cwd) { return StartCommand("\"" + exe + "\"", cwd); }
  // Starts a whole command line, as the shell runs the command of a context-menu entry.
  bool StartCommand(std::string cmd, const std::string& cwd) {
    STARTUPINFOA si{};
    si.cb = sizeof si;
    if (!CreateProcessA(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, cwd.c_str(), &si, &pi_))
      return false;
    for (int i = 0; i < 1000 && !main_; ++i) {
      if (HWND box = FindBox(pi_.dwProcessId)) boxes.push_back(AnswerBox(box));
      HWND w = FindWindowA("TMainFrm", kMainTitle);
      DWORD pid = 0;
      if (w) GetWindowThreadProcessId(w, &pid);
      if (w && pid == pi_.dwProcessId && IsWindowVisible(w)) main_ = w;
      else Sleep(20);
    }
    return main_ != nullptr;
  }
  // Presses F1 (Help | Contents); true when a help window of the program appears.
  bool OpenHelp() {
    PostMessageA(main_, WM_KEYDOWN, VK_F1, 0x003B0001);
    PostMessageA(main_, WM_KEYUP, VK_F1, 0xC03B0001);
    for (int i = 0; i < 500; ++i) {
      if (HWND box = FindBox(pi_.dwProcessId)) boxes.push_back(AnswerBox(box));
      for (HWND w : TopWindows(pi_.dwProcessId))
        if (w != main_ && ClassOf(w) != "#32770" && GetWindowTextLengthA(w) > 0) return true;
      Sleep(20);
    }
    return false;
  }
  bool Close() {
    PostMessageA(main_, WM_CLOSE, 0, 0);
    return WaitForSingleObject(pi_.hProcess, 20000) == WAIT_OBJECT_0;
  }
  ~TInstalledProgram() {
    if (pi_.hProcess) {
      if (WaitForSingleObject(pi_.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(pi_.hProcess, 1);
      CloseHandle(pi_.hProcess);
      CloseHandle(pi_.hThread);
    }
  }
  std::vector<std::string> boxes;

 private:
  PROCESS_INFORMATION pi_{};
  HWND main_ = nullptr;
};

// The entries hold the right texts below root, and each command, with a path put in for its
// placeholder, starts the program.
void ExpectMenuEntries(HKEY root, const std::string& dir, const std::string& item) {
  for (const TMenuEntry& e : kMenuEntries) {
    SCOPED_TRACE(e.kind);
    std::string key = MenuKey(e);
    EXPECT_EQ("Search with Vextrace", uxt::Text(root, key.c_str(), ""));
    std::string command = uxt::Text(root, (key + "\\command").c_str(), "");
    EXPECT_EQ("\"" + dir + "\\Vextrace.exe\" \"" + e.placeholder + "\"", command);
    size_t at = command.find(e.placeholder);
    ASSERT_NE(std::string::npos, at);
    TInstalledProgram program;
    EXPECT_TRUE(program.StartCommand(command.replace(at, 2, item), item));
    EXPECT_TRUE(program.Close());
  }
}

TEST_F(UninstallE2E, SetupInstallsProgramRunsAndUninstallerTakesItAway) {
  if (!uxt::FileExists(SetupExe())) GTEST_SKIP() << "no setup program in this build (makensis missing)";
  CoInitialize(nullptr);
  TempDir tree("setup");
  std::string dir = tree.Sub("Prog Files\\Vextrace");
  // /D= comes last and unquoted, even with spaces.
  TConsoleRun setup = RunConsole(SetupExe(), "/S /D=" + dir, tree.Path(), "");
  ASSERT_TRUE(setup.finished);
  ASSERT_EQ(0u, setup.code);
  EXPECT_EQ(std::vector<std::string>{}, setup.boxes);

  std::vector<std::string> staged = FilesIn(StageDir());
  EXPECT_GE(staged.size(), 3u);
  for (const std::string& f : staged) EXPECT_TRUE(uxt::FileExists(dir + "\\" + f)) << f;
  for (const std::string& l : places_.links) {
    TLink link = ReadLink(l);
    EXPECT_EQ(dir + "\\Vextrace.exe", link.target) << l;
    EXPECT_EQ(dir, link.workDir) << l;
  }
  EXPECT_EQ("Vextrace", uxt::Text(HKEY_LOCAL_MACHINE, kEntryKey, "DisplayName"));
  EXPECT_EQ(VX_VERSION, uxt::Text(HKEY_LOCAL_MACHINE, kEntryKey, "DisplayVersion"));
  EXPECT_EQ("\"" + dir + "\\VXUninst.exe\"", uxt::Text(HKEY_LOCAL_MACHINE, kEntryKey, "UninstallString"));
  EXPECT_EQ(dir, uxt::Text(HKEY_CURRENT_USER, uxt::kProductKey, "VXExeDir"));
  EXPECT_FALSE(uxt::KeyExists(HKEY_CURRENT_USER, kEntryKey));
  ExpectMenuEntries(HKEY_LOCAL_MACHINE, dir, tree.Path());
  ExpectNoMenuEntries(HKEY_CURRENT_USER);

  TempDir elsewhere("cwd");
  {
    TInstalledProgram program;
    ASSERT_TRUE(program.Start(dir + "\\Vextrace.exe", elsewhere.Path()));
    EXPECT_TRUE(program.OpenHelp());
    EXPECT_EQ(std::vector<std::string>{}, program.boxes);  // the help file was found

    // While it runs the uninstaller refuses, touches nothing and does not wait for Enter.
    TConsoleRun refused = RunConsole(dir + "\\VXUninst.exe", "", dir, "\n");
    EXPECT_EQ(1u, refused.code);
    EXPECT_EQ(Titled({kRunning}), refused.boxes);
    EXPECT_EQ("", refused.out);
    ExpectLinks(true);
    EXPECT_TRUE(uxt::FileExists(dir + "\\Vextrace.exe"));
    EXPECT_TRUE(uxt::KeyExists(HKEY_CURRENT_USER, uxt::kProductKey));
    EXPECT_TRUE(uxt::KeyExists(HKEY_LOCAL_MACHINE, kEntryKey));
    EXPECT_TRUE(program.Close());
  }

  TConsoleRun first = RunConsole(dir + "\\VXUninst.exe", "", dir, "\n");
  EXPECT_EQ(0u, first.code);
  EXPECT_EQ(std::vector<std::string>{}, first.boxes);
  EXPECT_EQ(Final(dir, true), first.out);
  ExpectLinks(false);
  EXPECT_FALSE(uxt::FileExists(dir + "\\Vextrace.exe"));
  EXPECT_FALSE(uxt::KeyExists(HKEY_CURRENT_USER, uxt::kProductKey));
  EXPECT_FALSE(uxt::KeyExists(HKEY_LOCAL_MACHINE, kEntryKey));
  ExpectNoMenuEntries(HKEY_LOCAL_MACHINE);
  // What is left is the folder the closing text names.
  EXPECT_TRUE(uxt::FileExists(dir + "\\VXUninst.exe"));

  TConsoleRun second = RunConsole(dir + "\\VXUninst.exe", "", dir, "\n");
  EXPECT_EQ(Titled({CannotFind(dir + "\\Vextrace.exe"), kAlreadyGone}), second.boxes);
  EXPECT_EQ(Final(dir, false), second.out);
  CoUninitialize();
}

// An installed copy and a portable copy that was started once (and so stored its own folder as
// "VXExeDir"): the installed uninstaller removes the installed program and leaves the portable
// one. A relative stored folder that leads to some other file deletes nothing there either.
TEST_F(UninstallE2E, UninstallerRemovesOnlyItsOwnCopy) {
  if (!uxt::FileExists(StageDir() + "\\Vextrace.exe")) GTEST_SKIP() << "no release folder in this build";
  TempDir tree("copies");
  std::string app = tree.Dir("Prog Files\\Vextrace");
  std::string uninst = app + "\\VXUninst.exe";
  ASSERT_TRUE(CopyFileA((BuildRoot() + "\\bin\\VXUninst.exe").c_str(), uninst.c_str(), FALSE));
  std::string exe = tree.Write("Prog Files\\Vextrace\\Vextrace.exe", "MZ");
  std::string portable = tree.Dir("portable");
  for (const std::string& f : FilesIn(StageDir()))
    ASSERT_TRUE(CopyFileA((StageDir() + "\\" + f).c_str(), (portable + "\\" + f).c_str(), FALSE)) << f;
  uxt::SetText(HKEY_CURRENT_USER, uxt::kProductKey, "VXExeDir", app);
  {
    TInstalledProgram program;
    ASSERT_TRUE(program.Start(portable + "\\Vextrace.exe", tree.Path()));
    EXPECT_TRUE(program.Close());
  }
  ASSERT_EQ(portable, uxt::Text(HKEY_CURRENT_USER, uxt::kProductKey, "VXExeDir"));

  TConsoleRun run = RunConsole(uninst, "", app, "\n");
  EXPECT_EQ(std::vector<std::string>{}, run.boxes);
  EXPECT_EQ("The Vextrace folder stored in the Registry (" + portable + ") is not the folder of this program, "
            "so the copy there has been left as it is.\n" + Final(app, true), run.out);
  EXPECT_FALSE(uxt::FileExists(exe));
  for (const std::string& f : FilesIn(StageDir())) EXPECT_TRUE(uxt::FileExists(portable + "\\" + f)) << f;

  std::string victim = tree.Write("pk\\victim\\Vextrace.exe", "keep");
  std::string cwd = tree.Dir("a\\b");
  tree.Write("Prog Files\\Vextrace\\Vextrace.exe", "MZ");
  uxt::SetText(HKEY_CURRENT_USER, uxt::kProductKey, "VXExeDir", "..\\..\\pk\\victim");
  TConsoleRun relative = RunConsole(uninst, "", cwd, "\n");
  EXPECT_EQ(std::vector<std::string>{}, relative.boxes);
  EXPECT_EQ("The Vextrace folder stored in the Registry (..\\..\\pk\\victim) is not a full path, so nothing "
            "has been deleted there.\n" + Final(app, true), relative.out);
  EXPECT_TRUE(uxt::FileExists(victim));
  EXPECT_FALSE(uxt::FileExists(exe));
}

}  // namespace

namespace {

std::string Bytes(const std::string& path) {
  std::string out;
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return out;
  char block[65536];
  DWORD got = 0;
  while (ReadFile(h, block, sizeof block, &got, nullptr) && got > 0) out.append(block, got);
  CloseHandle(h);
  return out;
}

// Setup run twice: the second run keeps the editor the user chose (its plug-in stays
// VXEditor.dll, in its new version) and the plug-in parked by the program.
TEST_F(UninstallE2E, UpgradeInstallKeepsTheChosenEditor) {
  if (!uxt::FileExists(SetupExe())) GTEST_SKIP() << "no setup program in this build (makensis missing)";
  TempDir tree("upgrade");
  std::string dir = tree.Sub("Prog Files\\Vextrace");
  TConsoleRun first = RunConsole(SetupExe(), "/S /D=" + dir, tree.Path(), "");
  ASSERT_TRUE(first.finished);
  ASSERT_EQ(0u, first.code);
  const std::string builtin = Bytes(StageDir() + "\\BltinEd.dll"), textpad = Bytes(StageDir() + "\\VXTxtPad.dll");
  ASSERT_FALSE(textpad.empty());
  EXPECT_EQ(builtin, Bytes(dir + "\\VXEditor.dll"));  // a first install: the built-in editor

  // TextPad chosen, as the editor selection leaves the folder; an older plug-in parked.
  uxt::SetDword(HKEY_CURRENT_USER, uxt::kProductKey, "Default Text Editor", 6);
  ASSERT_TRUE(DeleteFileA((dir + "\\VXEditor.dll").c_str()));
  ASSERT_TRUE(MoveFileA((dir + "\\VXTxtPad.dll").c_str(), (dir + "\\VXEditor.dll").c_str()));
  ASSERT_TRUE(CopyFileA((dir + "\\VXVim.dll").c_str(), (dir + "\\TempEditor.DLL").c_str(), FALSE));

  TConsoleRun second = RunConsole(SetupExe(), "/S /D=" + dir, tree.Path(), "");
  ASSERT_TRUE(second.finished);
  ASSERT_EQ(0u, second.code);
  EXPECT_EQ(textpad, Bytes(dir + "\\VXEditor.dll"));
  EXPECT_FALSE(uxt::FileExists(dir + "\\VXTxtPad.dll"));
  EXPECT_EQ(builtin, Bytes(dir + "\\BltinEd.dll"));
  EXPECT_TRUE(uxt::FileExists(dir + "\\TempEditor.DLL"));
  HMODULE m = LoadLibraryA((dir + "\\VXEditor.dll").c_str());
  ASSERT_NE(nullptr, m);
  auto served = reinterpret_cast<unsigned char (*)()>(reinterpret_cast<void*>(GetProcAddress(m, "_Ed_GetDfltEditor")));
  ASSERT_NE(nullptr, served);
  EXPECT_EQ(6, served());
  FreeLibrary(m);
  TConsoleRun gone = RunConsole(dir + "\\VXUninst.exe", "", dir, "\n");
  EXPECT_EQ(0u, gone.code);
}

}  // namespace

namespace {

DWORD Dword(HKEY root, const char* key, const char* name) {
  DWORD value = 0, size = sizeof value;
  if (RegGetValueA(root, key, name, RRF_RT_REG_DWORD, nullptr, &value, &size) != ERROR_SUCCESS) return 0;
  return value;
}

// /CurrentUser without /D=: the program goes below the user's own programs folder; shortcuts,
// context menu and the entry in the list of installed programs are the user's, and the
// uninstaller of that copy takes them all away again.
TEST_F(UninstallE2E, PerUserInstallIsTheUsersOwnAndGoesAgain) {
  if (!uxt::FileExists(SetupExe())) GTEST_SKIP() << "no setup program in this build (makensis missing)";
  CoInitialize(nullptr);
  const std::string dir = uxt::Folder(CSIDL_LOCAL_APPDATA) + "\\Programs\\Vextrace";
  const std::vector<std::string> links = {uxt::Folder(CSIDL_DESKTOPDIRECTORY) + "\\Vextrace.lnk",
                                          uxt::Folder(CSIDL_PROGRAMS) + "\\Vextrace.lnk"};
  uxt::RemoveTree(dir);
  TempDir tree("peruser");
  TConsoleRun setup = RunConsole(SetupExe(), "/S /CurrentUser", tree.Path(), "");
  ASSERT_TRUE(setup.finished);
  ASSERT_EQ(0u, setup.code);
  EXPECT_EQ(std::vector<std::string>{}, setup.boxes);

  EXPECT_TRUE(uxt::FileExists(dir + "\\Vextrace.exe"));
  for (const std::string& l : links) EXPECT_EQ(dir + "\\Vextrace.exe", ReadLink(l).target) << l;
  EXPECT_FALSE(uxt::FileExists(places_.links[0]));  // nothing on the all-users desktop
  EXPECT_FALSE(uxt::FileExists(places_.links[1]));
  EXPECT_EQ("\"" + dir + "\\VXUninst.exe\"", uxt::Text(HKEY_CURRENT_USER, kEntryKey, "UninstallString"));
  EXPECT_EQ(dir, uxt::Text(HKEY_CURRENT_USER, kEntryKey, "InstallLocation"));
  EXPECT_FALSE(uxt::KeyExists(HKEY_LOCAL_MACHINE, kEntryKey));
  ExpectMenuEntries(HKEY_CURRENT_USER, dir, tree.Path());
  ExpectNoMenuEntries(HKEY_LOCAL_MACHINE);

  TConsoleRun gone = RunConsole(dir + "\\VXUninst.exe", "", dir, "\n");
  EXPECT_EQ(0u, gone.code);
  EXPECT_EQ(std::vector<std::string>{}, gone.boxes);
  EXPECT_EQ(Final(dir, true), gone.out);
  for (const std::string& l : links) EXPECT_FALSE(uxt::FileExists(l)) << l;
  EXPECT_FALSE(uxt::KeyExists(HKEY_CURRENT_USER, kEntryKey));
  ExpectNoMenuEntries(HKEY_CURRENT_USER);
  EXPECT_FALSE(uxt::FileExists(dir + "\\Vextrace.exe"));
  for (const std::string& l : links) DeleteFileA(l.c_str());
  uxt::RemoveTree(dir);
  CoUninitialize();
}

// Installed into another folder than the one of the installed copy, the program moves: the
// setup's files leave the old folder (which goes when nothing else is left in it), settings
// and the chosen editor stay.
TEST_F(UninstallE2E, InstallIntoAnotherFolderMovesTheProgram) {
  if (!uxt::FileExists(SetupExe())) GTEST_SKIP() << "no setup program in this build (makensis missing)";
  CoInitialize(nullptr);
  TempDir tree("move");
  const std::string first = tree.Sub("First Place\\Vextrace"), second = tree.Sub("Second Place\\Vextrace"),
                    third = tree.Sub("Third Place\\Vextrace");
  TConsoleRun setup = RunConsole(SetupExe(), "/S /D=" + first, tree.Path(), "");
  ASSERT_TRUE(setup.finished);
  ASSERT_EQ(0u, setup.code);
  const std::string textpad = Bytes(StageDir() + "\\VXTxtPad.dll");
  uxt::SetDword(HKEY_CURRENT_USER, uxt::kProductKey, "Default Text Editor", 6);
  ASSERT_TRUE(DeleteFileA((first + "\\VXEditor.dll").c_str()));
  ASSERT_TRUE(MoveFileA((first + "\\VXTxtPad.dll").c_str(), (first + "\\VXEditor.dll").c_str()));
  const std::string mine = tree.Write("First Place\\Vextrace\\notes.txt", "mine");
  const std::vector<std::string> installed = FilesIn(first);

  struct Step {
    std::string from, to;
    bool fromLeft;  // a file of the user's keeps the old folder
  };
  for (const Step& s : {Step{first, second, true}, Step{second, third, false}}) {
    SCOPED_TRACE(s.to);
    TConsoleRun move = RunConsole(SetupExe(), "/S /D=" + s.to, tree.Path(), "");
    ASSERT_TRUE(move.finished);
    ASSERT_EQ(0u, move.code);
    EXPECT_EQ(std::vector<std::string>{}, move.boxes);
    EXPECT_EQ(s.fromLeft ? std::vector<std::string>{"notes.txt"} : std::vector<std::string>{}, FilesIn(s.from));
    EXPECT_EQ(s.fromLeft, uxt::DirExists(s.from));
    for (const std::string& f : installed) {
      if (f != "notes.txt") {
        EXPECT_TRUE(uxt::FileExists(s.to + "\\" + f)) << f;
      }
    }
    EXPECT_EQ(textpad, Bytes(s.to + "\\VXEditor.dll"));
    EXPECT_EQ(6u, Dword(HKEY_CURRENT_USER, uxt::kProductKey, "Default Text Editor"));
    EXPECT_EQ(s.to, uxt::Text(HKEY_CURRENT_USER, uxt::kProductKey, "VXExeDir"));
    EXPECT_EQ(s.to, uxt::Text(HKEY_LOCAL_MACHINE, kEntryKey, "InstallLocation"));
    for (const std::string& l : places_.links) EXPECT_EQ(s.to + "\\Vextrace.exe", ReadLink(l).target) << l;
  }
  EXPECT_EQ("mine", Bytes(mine));
  TConsoleRun gone = RunConsole(third + "\\VXUninst.exe", "", third, "\n");
  EXPECT_EQ(0u, gone.code);
  CoUninitialize();
}

}  // namespace
