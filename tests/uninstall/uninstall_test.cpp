// The uninstaller's steps in-process: shortcut folders answered from a throwaway folder tree,
// the product key and the setup program's entry in the throwaway prefix's registry.
#include <gtest/gtest.h>
#include <windows.h>

#include <objbase.h>
#include <shlobj.h>

#include <map>
#include <string>
#include <thread>
#include <vector>

#include "MsgBoxRecorder.h"
#include "ProcUtil.h"
#include "RegAcces.h"
#include "Uninst.h"
#include "UninstTestUtil.h"

using uxt::TempDir;

namespace {

const char kLink[] = "Vextrace.lnk";
const char kQuickLaunch[] = "Microsoft\\Internet Explorer\\Quick Launch";
const char kUnknown[] = "<Unknown directory>";

// Flattens the recorded boxes into their texts in the order they appeared. Comparing the result
// with a whole vector checks the number, the order and the wording of the boxes in one
// expectation.
std::vector<std::string> Texts(const MsgBoxRecorder& rec) {
  std::vector<std::string> t;
  for (const RecordedBox& b : rec.boxes) t.push_back(b.text);
  return t;
}

// The folders the shortcut step asks for, inside a throwaway tree.
std::map<int, std::string> g_folders;

// Has the signature of SHGetFolderPathA, which leaves no room for a context pointer, so the
// answers come from the global map. A folder missing from the map yields E_FAIL, which is how a
// test plays a system that does not know it. The copy is cut to MAX_PATH characters, terminator
// included.
HRESULT WINAPI FakeFolderPath(HWND, int csidl, HANDLE, DWORD, LPSTR path) {
  auto it = g_folders.find(csidl);
  if (it == g_folders.end()) return E_FAIL;
  lstrcpynA(path, it->second.c_str(), MAX_PATH);
  return S_OK;
}

class UninstTest : public testing::Test {
 protected:
  // Both registry keys are cleared before a test as well as after it, so remains of a run that
  // broke off cannot decide a result. The version set here holds for tests that choose none; with
  // it the shortcuts are taken from the all-users folders, which is why later tests put their link
  // in f25.
  void SetUp() override {
    RegResetStateForTests();
    uxt::DeleteTree(HKEY_CURRENT_USER, uxt::kProductKey);
    uxt::DeleteTree(HKEY_LOCAL_MACHINE, kProgramsEntryKey);
    GetCurrentDirectoryA(MAX_PATH, savedCwd_);
    SetCurrentDirectoryA(cwd_.Path().c_str());
    UninstWinVersion = kWinXP;
  }
  // Runs before the TempDir members are destroyed. The current directory has to be moved back
  // first, because Windows does not remove a directory that is still some process's current one.
  void TearDown() override {
    SetCurrentDirectoryA(savedCwd_);
    UninstFolderLookupForTests(nullptr);
    UninstSystemFolderForTests(nullptr);
    UninstOwnFolderForTests(nullptr);
    g_folders.clear();
    uxt::DeleteTree(HKEY_CURRENT_USER, uxt::kProductKey);
    uxt::DeleteTree(HKEY_LOCAL_MACHINE, kProgramsEntryKey);
  }

  // Desktop, programs and application-data folders of one user and of all users.
  void MakeFolders() {
    // Each folder is named after its CSIDL number, so CSIDL_COMMON_PROGRAMS (23) becomes "f23".
    // Tests that write "f23", "f25" or "f26" literally mean the all-users programs, the all-users
    // desktop and the application-data folder, and depend on this naming.
    for (int csidl : {CSIDL_DESKTOPDIRECTORY, CSIDL_COMMON_DESKTOPDIRECTORY, CSIDL_PROGRAMS,
                      CSIDL_COMMON_PROGRAMS, CSIDL_APPDATA})
      g_folders[csidl] = tree_.Dir("f" + std::to_string(csidl));
    UninstFolderLookupForTests(&FakeFolderPath);
  }
  // Builds the path where a link is expected; with CSIDL_APPDATA and kQuickLaunch that is
  // f26\Microsoft\Internet Explorer\Quick Launch\Vextrace.lnk. MakeFolders has to come first: at()
  // throws for a folder that is not in the map.
  std::string LinkIn(int csidl, const char* below = nullptr) const {
    std::string dir = g_folders.at(csidl);
    if (below) dir += std::string("\\") + below;
    return dir + "\\" + kLink;
  }

  TempDir tree_{"tree"};
  TempDir cwd_{"cwd"};
  char savedCwd_[MAX_PATH] = "";
};

// ---- shortcuts ----

TEST_F(UninstTest, ShortcutsGoFromTheFoldersOfTheRunningSystemFamily) {
  // One row gives the system version and the kind of install, then splits the five folders into
  // those that must lose their link and those that must keep it.
  struct Case {
    int version;
    bool quickLaunchFolder;
    std::vector<int> gone, kept;  // CSIDL folders; CSIDL_APPDATA stands for Quick Launch
    bool perUser = false;
  };
  // The version alone does not settle the folders: kWinOther appears twice, with the user's own
  // desktop and programs folders when perUser is set and with the all-users ones otherwise. The
  // kWin98 and kWin95 rows use the user's own folders without that flag.
  const Case cases[] = {
      {kWinOther, true, {CSIDL_DESKTOPDIRECTORY, CSIDL_PROGRAMS, CSIDL_APPDATA},
       {CSIDL_COMMON_DESKTOPDIRECTORY, CSIDL_COMMON_PROGRAMS}, true},
      {kWinXP, true, {CSIDL_COMMON_DESKTOPDIRECTORY, CSIDL_COMMON_PROGRAMS, CSIDL_APPDATA},
       {CSIDL_DESKTOPDIRECTORY, CSIDL_PROGRAMS}},
      {kWinOther, true, {CSIDL_COMMON_DESKTOPDIRECTORY, CSIDL_COMMON_PROGRAMS, CSIDL_APPDATA},
       {CSIDL_DESKTOPDIRECTORY, CSIDL_PROGRAMS}},
      {kWin98, true, {CSIDL_DESKTOPDIRECTORY, CSIDL_PROGRAMS, CSIDL_APPDATA},
       {CSIDL_COMMON_DESKTOPDIRECTORY, CSIDL_COMMON_PROGRAMS}},
      {kWin95, false, {CSIDL_DESKTOPDIRECTORY, CSIDL_PROGRAMS},
       {CSIDL_COMMON_DESKTOPDIRECTORY, CSIDL_COMMON_PROGRAMS}},
  };
  for (const Case& c : cases) {
    // Adding 100 for a per-user install keeps the two kWinOther rows apart in a failure message.
    SCOPED_TRACE(c.version + (c.perUser ? 100 : 0));
    MakeFolders();
    // Every folder gets a link, including those the row says must be left alone, so a removal from
    // the wrong family shows up. The application-data link lies in the Quick Launch folder when
    // the row has one, otherwise directly in f26.
    for (auto& f : g_folders) tree_.Write(f.first == CSIDL_APPDATA && c.quickLaunchFolder
                                              ? "f" + std::to_string(f.first) + "\\" + kQuickLaunch + "\\" + kLink
                                              : "f" + std::to_string(f.first) + "\\" + kLink);
    // Its name begins with the full link name and goes on, so it disappears if the removal matches
    // by prefix or wildcard instead of the exact name.
    std::string other = tree_.Write("f" + std::to_string(CSIDL_COMMON_PROGRAMS) + "\\Vextrace.lnk.txt");
    UninstWinVersion = c.version;
    UninstPerUser = c.perUser;
    MsgBoxRecorder rec;
    char buffer[kUninstPathSize] = "";
    RemoveShortcuts(buffer);
    // Reset straight after the call and before the expectations, because neither SetUp nor
    // TearDown touches this flag and a later test would inherit it.
    UninstPerUser = false;
    EXPECT_TRUE(rec.boxes.empty());
    auto link = [&](int csidl) {
      return csidl == CSIDL_APPDATA && c.quickLaunchFolder ? LinkIn(csidl, kQuickLaunch) : LinkIn(csidl);
    };
    for (int f : c.gone) EXPECT_FALSE(uxt::FileExists(link(f))) << link(f);
    for (int f : c.kept) EXPECT_TRUE(uxt::FileExists(link(f))) << link(f);
    EXPECT_TRUE(uxt::FileExists(other));
    // Without a Quick Launch folder none is made, and a shortcut right in the folder above stays.
    if (!c.quickLaunchFolder) {
      EXPECT_TRUE(uxt::FileExists(LinkIn(CSIDL_APPDATA)));
      EXPECT_FALSE(uxt::DirExists(g_folders[CSIDL_APPDATA] + "\\Microsoft"));
    }
    // The tree is emptied and its root made again, so links kept in this round cannot pass for
    // links of the next. MakeFolders then builds the five folders anew at the top of the loop.
    uxt::RemoveTree(tree_.Path());
    uxt::MakeDirs(tree_.Path());
  }
}

// Two of the three folders visited under the default version fail in different ways: the desktop
// lookup returns an error and the link in the programs folder refuses deletion. Neither may raise
// a box or end the loop, so the Quick Launch link must still go.
TEST_F(UninstTest, ShortcutsPassOverFoldersThatCannotBeFoundOrDeleted) {
  MakeFolders();
  g_folders.erase(CSIDL_COMMON_DESKTOPDIRECTORY);  // the system does not know it
  std::string stuck = tree_.Write("f23\\Vextrace.lnk");
  // DeleteFile refuses a read-only file with ERROR_ACCESS_DENIED, which makes the failure
  // repeatable without locks or special rights.
  SetFileAttributesA(stuck.c_str(), FILE_ATTRIBUTE_READONLY);  // cannot be deleted
  std::string quick = tree_.Write("f26\\" + std::string(kQuickLaunch) + "\\" + kLink);
  MsgBoxRecorder rec;
  char buffer[kUninstPathSize] = "";
  RemoveShortcuts(buffer);
  EXPECT_TRUE(rec.boxes.empty());
  EXPECT_TRUE(uxt::FileExists(stuck));
  EXPECT_FALSE(uxt::FileExists(quick));  // the folders after a failed one are still visited
}

// The folder-library tests need the loader to take a DLL file for what it is. Windows always
// does; Wine prefers its own built-in copy of a system DLL unless told otherwise, so these tests
// run in a child process of this exe whose load order says native first for shfolder.dll.
const char kLoadOrderKey[] = "Software\\Wine\\AppDefaults\\uninstall_tests.exe\\DllOverrides";
// With no buffer and size 0 the call returns the space the value needs, terminator included: 2 for
// "1", and 0 when the variable does not exist. Presence is therefore all that counts.
bool InLoaderChild() { return GetEnvironmentVariableA("VX_LOADER_CHILD", nullptr, 0) > 0; }

// A macro rather than a function, because GTEST_SKIP returns from the function it stands in.
// Inside a helper it would leave the helper and the test body would carry on.
#define LOADER_CHILD_ONLY() \
  if (!InLoaderChild()) GTEST_SKIP() << "runs in the child of UninstLoader.FolderLibraryTestsInAChild"

// Starts this exe again with a filter for the two Loader tests, collects its output in a file and
// judges it by exit code and summary line. The skip at the top keeps a process that already
// carries the marker from starting further children.
TEST(UninstLoader, FolderLibraryTestsInAChild) {
  if (InLoaderChild()) GTEST_SKIP();
  TempDir io("loader");
  std::string outPath = io.Sub("out.txt");
  // The TRUE makes the file handle inheritable. The child can write to it only because
  // CreateProcessA is also told to inherit handles; one without the other leaves the child with no
  // usable output.
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  HANDLE out = CreateFileA(outPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, out);
  // The child gets this variable by inheriting the parent's environment, so it must be set before
  // CreateProcessA. It is removed right after the start, otherwise the Loader tests would no
  // longer be skipped in the parent.
  SetEnvironmentVariableA("VX_LOADER_CHILD", "1");
  // Wine reads a program's own load order from the registry when it starts.
  uxt::SetText(HKEY_CURRENT_USER, kLoadOrderKey, "shfolder", "native,builtin");
  char self[MAX_PATH] = "";
  GetModuleFileNameA(nullptr, self, MAX_PATH);
  // The path is quoted so that a folder name with spaces stays one argument. CreateProcessA takes
  // the command line as a writable buffer, hence the std::string and &cmd[0] in the call.
  std::string cmd = "\"" + std::string(self) + "\" --gtest_filter=UninstTest.Loader*";
  STARTUPINFOA si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdOutput = si.hStdError = out;
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  PROCESS_INFORMATION pi{};
  BOOL started = CreateProcessA(self, &cmd[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
  SetEnvironmentVariableA("VX_LOADER_CHILD", nullptr);
  CloseHandle(out);
  ASSERT_TRUE(started);
  // A child still running after 60 seconds is not waited for any longer. Its exit code then reads
  // as STILL_ACTIVE (259), so the check for 0 fails instead of the test hanging.
  WaitForSingleObject(pi.hProcess, 60000);
  // Removed only after the wait, since the child needs the setting while it starts.
  uxt::DeleteTree(HKEY_CURRENT_USER, kLoadOrderKey);
  DWORD code = 1;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  std::string text;
  if (FILE* f = fopen(outPath.c_str(), "rb")) {
    char chunk[4096];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, f)) > 0) text.append(chunk, n);
    fclose(f);
  }
  EXPECT_EQ(0u, code) << text;
  // Exit code 0 is not enough, because a run in which the tests were skipped or none matched the
  // filter also ends with 0. Skipped tests are not counted as passed, so this line proves that
  // both ran. The number has to follow when a Loader test is added or removed.
  EXPECT_NE(std::string::npos, text.find("[  PASSED  ] 2 tests")) << text;
}

// Checks the path of the loaded module directly, then runs the shortcut removal with the planted
// file still in place, and last shows that the planted file would have been picked up by a plain
// load. Without that last step the test could pass merely because the plant had no effect.
TEST_F(UninstTest, LoaderTakesFolderLibraryFromTheSystemFolderNotFromBesideTheProgram) {
  LOADER_CHILD_ONLY();
  // Someone left a DLL named like the system's folder library beside the program.
  std::string planted = uxt::ExeDir() + "\\shfolder.dll";
  ASSERT_TRUE(CopyFileA((uxt::ExeDir() + "\\planted.dll").c_str(), planted.c_str(), FALSE));
  MakeFolders();
  std::string desk = tree_.Write("f25\\Vextrace.lnk");

  HMODULE lib = LoadSystemLibrary("shfolder.dll");
  ASSERT_NE(nullptr, lib);
  char loaded[MAX_PATH] = "", system[MAX_PATH] = "";
  GetModuleFileNameA(lib, loaded, MAX_PATH);
  GetSystemDirectoryA(system, MAX_PATH);
  // Compared without regard to case, since the loader and GetSystemDirectoryA need not spell the
  // same path alike.
  EXPECT_EQ(0, lstrcmpiA((std::string(system) + "\\shfolder.dll").c_str(), loaded));
  EXPECT_NE(nullptr, GetProcAddress(lib, "SHGetFolderPathA"));
  // Has to happen before the bare-name load further down. LoadLibraryA with a bare name returns a
  // module of that name that is already in the process, so a system copy still held here would be
  // handed back and the planted file never tried.
  FreeLibrary(lib);

  MsgBoxRecorder rec;
  char buffer[kUninstPathSize] = "";
  RemoveShortcuts(buffer);
  EXPECT_EQ(std::vector<std::string>{}, Texts(rec));
  EXPECT_FALSE(uxt::FileExists(desk));

  // The fixture does show the fault: loading by bare name takes the planted file.
  HMODULE bare = LoadLibraryA("shfolder.dll");
  ASSERT_NE(nullptr, bare);
  bool plantedTaken = GetProcAddress(bare, "PlantedMarker") != nullptr;
  // The library is released before its file is deleted, because Windows does not delete a DLL that
  // is mapped into a process. The expectation waits until the file is gone, so a failure leaves no
  // plant beside the exe.
  FreeLibrary(bare);
  DeleteFileA(planted.c_str());
  EXPECT_TRUE(plantedTaken) << "a bare-name load should have found the planted DLL";
}

// The fake lookup from MakeFolders is active, yet both rows expect a complaint: it replaces only
// the answer for a folder, not the loading of the library or the search for its function. The
// first folder holds no DLL; the second holds one that loads but lacks SHGetFolderPathA.
TEST_F(UninstTest, LoaderProblemsWithTheFolderLibraryAreReportedAndTheShortcutsLeft) {
  LOADER_CHILD_ONLY();
  TempDir noDll("nodll");
  TempDir wrongDll("wrongdll");
  ASSERT_TRUE(CopyFileA((uxt::ExeDir() + "\\planted.dll").c_str(), wrongDll.Sub("shfolder.dll").c_str(), FALSE));
  struct Case {
    const TempDir* systemDir;
    std::string text;
  };
  const Case cases[] = {
      {&noDll, "Cannot find the file \"shfolder.dll\". It comes with Windows and is loaded only from the "
               "Windows system folder, so the Vextrace shortcuts cannot be removed.\nPlease check your "
               "Windows installation, then run this program again" + uxt::Problem(ERROR_MOD_NOT_FOUND)},
      {&wrongDll, "Unable to find the function (SHGetFolderPathA) in the system file \"shfolder.dll\". We "
                  "need this function to obtain system directories, so this uninstall is unfortunately "
                  "unable to remove the shortcuts"},
  };
  MakeFolders();
  std::string desk = tree_.Write("f25\\Vextrace.lnk");
  for (const Case& c : cases) {
    UninstSystemFolderForTests(c.systemDir->Path().c_str());
    MsgBoxRecorder rec;
    char buffer[kUninstPathSize] = "";
    RemoveShortcuts(buffer);
    EXPECT_EQ(std::vector<std::string>{c.text}, Texts(rec));
    // An ASSERT, because the next lines index the first box and must not run when none was
    // recorded.
    ASSERT_EQ(1u, rec.boxes.size());
    EXPECT_EQ("Vextrace", rec.boxes[0].title);
    EXPECT_EQ(unsigned(MB_OK | MB_ICONEXCLAMATION | MB_TOPMOST), rec.boxes[0].style);
    EXPECT_TRUE(uxt::FileExists(desk));
  }
}

// COM apartments belong to a thread, so the clash is staged on a thread of its own and the test's
// main thread stays as it was. CoInitialize asks for a single-threaded apartment and gets
// RPC_E_CHANGED_MODE on a thread that is already multithreaded.
TEST_F(UninstTest, ComThatCannotStartIsReportedWithItsOwnReason) {
  MakeFolders();
  std::string desk = tree_.Write("f25\\Vextrace.lnk");
  MsgBoxRecorder rec;
  std::thread t([] {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);  // the apartment CoInitialize cannot join
    char buffer[kUninstPathSize] = "";
    RemoveShortcuts(buffer);
    // Balances only the CoInitializeEx above. A CoInitialize that failed must not be balanced by
    // another call.
    CoUninitialize();
  });
  // The recorder is read only after the join, so the thread has finished adding to it.
  t.join();
  EXPECT_EQ(std::vector<std::string>{"CoInitialize failed. Could not start the COM server needed to remove "
                                     "the shortcuts" + uxt::Problem(static_cast<DWORD>(RPC_E_CHANGED_MODE))},
            Texts(rec));
  EXPECT_TRUE(uxt::FileExists(desk));
}

// ---- program file ----

std::string Cannot(const std::string& path) {
  return "Cannot find the Vextrace executable (" + path + "). Please put this program (VXUninst.exe) into "
         "the Vextrace directory and run it again";
}
std::string NotFull(const std::string& dir) {
  return "The Vextrace folder stored in the Registry (" + dir + ") is not a full path, so nothing has been "
         "deleted there.\n";
}
std::string DotDot(const std::string& dir) {
  return "The Vextrace folder stored in the Registry (" + dir + ") contains \"..\", so nothing has been "
         "deleted there.\n";
}
std::string NotOurs(const std::string& dir) {
  return "The Vextrace folder stored in the Registry (" + dir + ") is not the folder of this program, so the "
         "copy there has been left as it is.\n";
}
const char kUnreadable[] = "The Vextrace folder could not be read from the Registry (value \"VXExeDir\"); only "
                           "the copy in this program's own folder has been looked at.\n";

// The rewind does more than return to the start: on a stream opened for update, C requires a
// repositioning between writing and reading. The character is held in an int so that a byte of
// 0xFF is not taken for EOF.
std::string ReadAll(FILE* f) {
  std::string s;
  rewind(f);
  int ch;
  while ((ch = fgetc(f)) != EOF) s += static_cast<char>(ch);
  return s;
}

std::string Upper(std::string s) {
  // The value goes through unsigned char because toupper is undefined for negative values other
  // than EOF, which plain char gives for bytes above 127.
  for (char& c : s) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string Slashed(std::string s) {
  for (char& c : s)
    if (c == '\\') c = '/';
  return s;
}

// Only the copy beside the uninstaller goes; "VXExeDir" naming any other folder (a portable copy
// started once, a relative path, one with "..") deletes nothing there and says so.
TEST_F(UninstTest, ExecutableIsDeletedFromThisProgramsOwnFolderOnly) {
  std::string app = tree_.Dir("Prog Files\\Vextrace");
  std::string portable = tree_.Dir("portable");
  std::string victim = tree_.Dir("pk\\victim");
  std::string deep = tree_.Dir("a\\b");  // ..\..\pk\victim from here is the victim
  UninstOwnFolderForTests(app.c_str());
  enum Store { none, text, dword };
  struct Case {
    const char* name;
    Store store;
    std::string value;
    bool ownExe;
    int result;
    std::vector<std::string> boxes;  // the error boxes titled "Vextrace"
    std::string note;  // what the console says about the stored folder
    long openFails = 0;  // the system's answer to opening the product key, when forced
  };
  const std::string appExe = app + "\\Vextrace.exe";
  // In all rows but "no program here" the program's own copy goes and the result is 1; what is
  // stored only changes the note. A path with ".." is refused even when it leads back to the own
  // folder, as app\..\Vextrace does. "Drive-relative" stores a drive letter, a colon and "victim"
  // with no backslash, which Windows resolves against the current directory of that drive.
  const Case cases[] = {
      {"stored is ours", text, app, true, 1, {}, ""},
      {"trailing backslash", text, app + "\\", true, 1, {}, ""},
      {"other case and slashes", text, Slashed(Upper(app)), true, 1, {}, ""},
      {"no value", none, "", true, 1, {}, ""},
      {"no program here", text, app, false, 0, {Cannot(appExe)}, ""},
      {"portable copy started once", text, portable, true, 1, {}, NotOurs(portable)},
      {"folder gone", text, tree_.Sub("gone"), true, 1, {}, NotOurs(tree_.Sub("gone"))},
      {"relative with ..", text, "..\\..\\pk\\victim", true, 1, {}, NotFull("..\\..\\pk\\victim")},
      {"relative", text, "victim", true, 1, {}, NotFull("victim")},
      {"drive-relative", text, app.substr(0, 2) + "victim", true, 1, {}, NotFull(app.substr(0, 2) + "victim")},
      {"full with .. to another", text, app + "\\..\\..\\pk\\victim", true, 1, {},
       DotDot(app + "\\..\\..\\pk\\victim")},
      {"full with .. to ours", text, app + "\\..\\Vextrace", true, 1, {}, DotDot(app + "\\..\\Vextrace")},
      {"value too long", text, std::string(300, 'x'), true, 1, {}, kUnreadable},
      {"wrong value type", dword, "", true, 1, {}, kUnreadable},
      {"key closed to us", text, app, true, 1, {}, kUnreadable, ERROR_ACCESS_DENIED},
  };
  TempDir io("io");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts each row without the key, so a text or number stored by the row before cannot stand
    // in for this one's.
    uxt::DeleteTree(HKEY_CURRENT_USER, uxt::kProductKey);
    if (c.store == text) uxt::SetText(HKEY_CURRENT_USER, uxt::kProductKey, "VXExeDir", c.value);
    if (c.store == dword) uxt::SetDword(HKEY_CURRENT_USER, uxt::kProductKey, "VXExeDir", 7);
    DeleteFileA(appExe.c_str());
    if (c.ownExe) tree_.Write("Prog Files\\Vextrace\\Vextrace.exe");
    // Decoys in the places the stored values could lead to. From a\b, "victim" and the
    // drive-relative form reach a\b\victim, and ..\..\pk\victim reaches pk\victim. Every one of
    // them must survive every row.
    std::vector<std::string> others = {portable + "\\Vextrace.exe", victim + "\\Vextrace.exe",
                                       deep + "\\victim\\Vextrace.exe", deep + "\\Vextrace.exe"};
    for (const std::string& o : others) {
      uxt::MakeDirs(o.substr(0, o.rfind('\\')));
      if (FILE* f = fopen(o.c_str(), "wb")) fclose(f);
    }
    // Makes the relative values resolve to folders that really hold a decoy; from anywhere else
    // they would point at nothing and a wrong deletion would go unseen.
    SetCurrentDirectoryA(deep.c_str());

    MsgBoxRecorder rec;
    FILE* out = fopen(io.Sub("out.txt").c_str(), "w+b");
    // The forced error covers just the call under test and is lifted right after it. Rows that
    // leave openFails at 0 force nothing.
    RegFailApiForTests(kRegApiOpen, c.openFails);
    char buffer[kUninstPathSize] = "";
    EXPECT_EQ(c.result, RemoveExecutable(buffer, out));
    RegFailApiForTests(kRegApiOpen, 0);
    EXPECT_EQ(c.note, ReadAll(out));
    fclose(out);
    // The buffer comes back with the program's own folder, without a trailing backslash, whatever
    // the registry held and whether or not a file was deleted. The closing message of the whole
    // run prints this same folder.
    EXPECT_EQ(app, buffer);
    std::vector<std::string> ours;  // the registry module's own diagnostics have another title
    for (const RecordedBox& b : rec.boxes)
      if (b.title == "Vextrace") ours.push_back(b.text);
    EXPECT_EQ(c.boxes, ours);
    EXPECT_FALSE(uxt::FileExists(appExe));
    for (const std::string& o : others) EXPECT_TRUE(uxt::FileExists(o)) << o;
    // No product key may stay open, not even after a value that could not be read or an open that
    // was refused.
    EXPECT_EQ(nullptr, RegCurrentKeyHandleForTests());
  }
}

// The file is there but read-only, so the deletion fails with ERROR_ACCESS_DENIED. The result is
// 0, as for a missing file, but the box differs and carries the system's reason; the folder is
// still returned in the buffer.
TEST_F(UninstTest, ExecutableThatCannotBeDeletedIsReported) {
  std::string app = tree_.Dir("app");
  std::string exe = tree_.Write("app\\Vextrace.exe");
  SetFileAttributesA(exe.c_str(), FILE_ATTRIBUTE_READONLY);
  uxt::SetText(HKEY_CURRENT_USER, uxt::kProductKey, "VXExeDir", app);
  UninstOwnFolderForTests(app.c_str());
  MsgBoxRecorder rec;
  char buffer[kUninstPathSize] = "";
  EXPECT_EQ(0, RemoveExecutable(buffer, stdout));
  EXPECT_EQ(app, buffer);
  EXPECT_EQ(std::vector<std::string>{"Could not delete the Vextrace executable. Please delete it manually" +
                                     uxt::Problem(ERROR_ACCESS_DENIED)},
            Texts(rec));
  EXPECT_TRUE(uxt::FileExists(exe));
}

// ---- settings key and the list of installed programs ----

TEST_F(UninstTest, SettingsKeyGoesWithEverythingBelowIt) {
  const std::string gone = "It seems the Vextrace Registry key (HKEY_CURRENT_USER\\Software\\Marrowfen\\Vextrace) "
                           "has already been deleted";
  const std::string stuck = "Could not delete the Vextrace Registry entry \"HKEY_CURRENT_USER\\Software\\Marrowfen\\"
                            "Vextrace\". Please delete it manually with RegEdit" + uxt::Problem(ERROR_ACCESS_DENIED);
  struct Case {
    int version;
    bool key, subkey;
    int result;
    std::vector<std::string> boxes;
    bool keyLeft;
  };
  // The result is 1 only when the key was really removed. A missing key and a key that would not
  // go both give 0, and the box text tells them apart.
  const Case cases[] = {
      {kWinXP, true, true, 1, {}, false},
      {kWin98, true, true, 1, {}, false},
      {kWinOther, false, false, 0, {gone}, false},
      {kWin95, true, false, 1, {}, false},
      // The Windows 95 call removes no key that still has subkeys; the NT family refuses it.
      {kWin95, true, true, 0, {stuck}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    uxt::DeleteTree(HKEY_CURRENT_USER, uxt::kProductKey);
    if (c.key) uxt::SetText(HKEY_CURRENT_USER, uxt::kProductKey, "VXExeDir", "C:\\x");
    if (c.subkey) uxt::SetDword(HKEY_CURRENT_USER, "Software\\Marrowfen\\Vextrace\\OutListDetails", "v", 1);
    UninstWinVersion = c.version;
    MsgBoxRecorder rec;
    EXPECT_EQ(c.result, RemoveSettingsKey());
    EXPECT_EQ(c.boxes, Texts(rec));
    EXPECT_EQ(c.keyLeft, uxt::KeyExists(HKEY_CURRENT_USER, uxt::kProductKey));
    // The level above the product key must outlive the deletion. The row without a key creates
    // nothing, so the parent may be absent there and is not required.
    EXPECT_TRUE(uxt::KeyExists(HKEY_CURRENT_USER, "Software\\Marrowfen") || !c.key);
  }
}

// The test exe itself plays the uninstaller: an entry counts as its own when the command names
// this module's path, quoted or not. Both roots are judged separately, so in the mixed row the
// per-user entry goes and gives 1 while the other copy's entry for all users stays.
TEST_F(UninstTest, ProgramsEntryGoesOnlyWhenItNamesThisProgram) {
  char self[MAX_PATH] = "";
  GetModuleFileNameA(nullptr, self, MAX_PATH);
  const std::string quoted = "\"" + std::string(self) + "\"", other = "\"C:\\Elsewhere\\VXUninst.exe\"";
  struct Case {
    const char* name;
    std::string machine, user;  // the commands of the two entries; empty: no entry
    int result;
    bool machineLeft, userLeft;
  };
  const Case cases[] = {
      {"all users, quoted", quoted, "", 1, false, false},
      {"all users, bare", self, "", 1, false, false},
      {"all users, another copy", other, "", 0, true, false},
      {"per user", "", quoted, 1, false, false},
      {"per user, another copy", "", other, 0, false, true},
      {"ours per user, another copy for all", other, quoted, 1, true, false},
      {"no entry", "", "", 0, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    uxt::DeleteTree(HKEY_LOCAL_MACHINE, kProgramsEntryKey);
    uxt::DeleteTree(HKEY_CURRENT_USER, kProgramsEntryKey);
    if (!c.machine.empty()) uxt::SetText(HKEY_LOCAL_MACHINE, kProgramsEntryKey, "UninstallString", c.machine);
    if (!c.user.empty()) uxt::SetText(HKEY_CURRENT_USER, kProgramsEntryKey, "UninstallString", c.user);
    MsgBoxRecorder rec;
    EXPECT_EQ(c.result, RemoveProgramsEntry());
    EXPECT_TRUE(rec.boxes.empty());
    EXPECT_EQ(c.machineLeft, uxt::KeyExists(HKEY_LOCAL_MACHINE, kProgramsEntryKey));
    EXPECT_EQ(c.userLeft, uxt::KeyExists(HKEY_CURRENT_USER, kProgramsEntryKey));
  }
  // SetUp and TearDown clear this key only under HKEY_LOCAL_MACHINE, so the per-user one has to be
  // removed here.
  uxt::DeleteTree(HKEY_CURRENT_USER, kProgramsEntryKey);
}

// The setup's "Search with Vextrace" entries go when they start the program of this folder,
// for either kind of install; another copy's stay.
TEST_F(UninstTest, ContextMenuEntriesGoOnlyWhenTheyStartThisCopy) {
  std::string app = tree_.Dir("Prog Files\\Vextrace");
  UninstOwnFolderForTests(app.c_str());
  struct Case {
    const char* name;
    HKEY root;
    std::string program;
    bool gone;
  };
  // The full program path decides, compared without regard to case. Being in the same folder is
  // not enough: Other.exe beside the program keeps its entries, and so does a Vextrace.exe in
  // another folder.
  const Case cases[] = {
      {"all users, ours", HKEY_LOCAL_MACHINE, app + "\\Vextrace.exe", true},
      {"per user, ours", HKEY_CURRENT_USER, app + "\\Vextrace.exe", true},
      {"per user, ours in other case", HKEY_CURRENT_USER, Upper(app) + "\\VEXTRACE.EXE", true},
      {"per user, another copy", HKEY_CURRENT_USER, tree_.Sub("portable\\Vextrace.exe"), false},
      {"all users, another program here", HKEY_LOCAL_MACHINE, app + "\\Other.exe", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* kind : kContextMenuClasses) {
      std::string key = std::string("Software\\Classes\\") + kind + "\\shell\\Vextrace";
      uxt::SetText(c.root, key.c_str(), "", "Search with Vextrace");
      uxt::SetText(c.root, (key + "\\command").c_str(), "", "\"" + c.program + "\" \"%1\"");
    }
    MsgBoxRecorder rec;
    // The result counts the removed entries, one for each class in kContextMenuClasses, so the 3
    // must change along with that list.
    EXPECT_EQ(c.gone ? 3 : 0, RemoveContextMenu());
    EXPECT_TRUE(rec.boxes.empty());
    for (const char* kind : kContextMenuClasses) {
      std::string key = std::string("Software\\Classes\\") + kind + "\\shell\\Vextrace";
      EXPECT_EQ(!c.gone, uxt::KeyExists(c.root, key.c_str())) << kind;
      // Clears the entries a row was meant to keep, so the next row counts only its own. The check
      // after it makes sure that the class key above, which other programs share, is still there.
      uxt::DeleteTree(c.root, key.c_str());
      EXPECT_TRUE(uxt::KeyExists(c.root, (std::string("Software\\Classes\\") + kind).c_str())) << kind;
    }
  }
}

// ---- the whole run ----

struct RunResult {
  int code;
  std::string out;
  long inputLeft;  // characters of the input not read
};

RunResult RunWith(const TempDir& io, const char* input) {
  // Opened in binary mode so that file positions are plain byte counts and the subtraction below
  // is exact.
  FILE* in = fopen(io.Write("in.txt", input).c_str(), "rb");
  FILE* out = fopen(io.Sub("out.txt").c_str(), "w+b");
  // The members of a braced list are evaluated from left to right, so the run is complete before
  // its output is read back. As arguments of an ordinary function call, the two would have no
  // guaranteed order.
  RunResult r{RunUninstall(in, out), ReadAll(out), 0};
  // The position is the one the reader has reached, whatever the stream has buffered. For "\nmore"
  // it is 1 after one character; the end is at 5, which leaves 4.
  long at = ftell(in);
  fseek(in, 0, SEEK_END);
  r.inputLeft = ftell(in) - at;
  fclose(in);
  fclose(out);
  return r;
}

// Runs the uninstall twice over the same state. The first finds everything and shows no box; the
// second finds nothing left and must still finish with code 0.
TEST_F(UninstTest, WholeRunRemovesEverythingThenAsksForEnter) {
  MakeFolders();
  std::string app = tree_.Dir("app");
  std::string exe = tree_.Write("app\\Vextrace.exe");
  std::string desk = tree_.Write("f25\\Vextrace.lnk");
  // Stored with a trailing backslash, while the folder in the expected output has none. The subkey
  // added next makes sure the settings key is removed along with what lies below it.
  uxt::SetText(HKEY_CURRENT_USER, uxt::kProductKey, "VXExeDir", app + "\\");
  uxt::SetDword(HKEY_CURRENT_USER, "Software\\Marrowfen\\Vextrace\\CommitForm", "WindowPos", 1);
  UninstOwnFolderForTests(app.c_str());
  TempDir io("io");

  MsgBoxRecorder rec;
  RunResult first = RunWith(io, "\nmore");
  EXPECT_EQ(0, first.code);
  EXPECT_EQ("This program was not able to delete the Vextrace directory:\n(" + app + ")\nHowever the Registry "
            "entries have been removed\nPlease delete the Vextrace directory/files manually\n\nHit CR to continue: ",
            first.out);
  EXPECT_EQ(4, first.inputLeft);  // exactly one character read
  EXPECT_TRUE(rec.boxes.empty());
  EXPECT_FALSE(uxt::FileExists(exe));
  EXPECT_FALSE(uxt::FileExists(desk));
  EXPECT_FALSE(uxt::KeyExists(HKEY_CURRENT_USER, uxt::kProductKey));

  // The input is empty this time, so the prompt meets the end of the file at once and must not
  // wait. The sentence about removed Registry entries is missing because no key was there to
  // delete. The boxes come in the order of the steps, program file before settings key, and the
  // missing shortcuts add none.
  RunResult second = RunWith(io, "");
  EXPECT_EQ(0, second.code);
  EXPECT_EQ("This program was not able to delete the Vextrace directory:\n(" + app + ")\nPlease delete "
            "the Vextrace directory/files manually\n\nHit CR to continue: ",
            second.out);
  EXPECT_EQ((std::vector<std::string>{Cannot(app + "\\Vextrace.exe"),
                                      "It seems the Vextrace Registry key (HKEY_CURRENT_USER\\Software\\Marrowfen\\"
                                      "Vextrace) has already been deleted"}),
            Texts(rec));
}

LRESULT CALLBACK PlainProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcA(w, m, wp, lp); }

// Sets up everything a full run would remove, then opens a window that looks like the main
// program. The run must end with code 1 before its first step: one box, no output, no character
// read, and the program, link and key untouched.
TEST_F(UninstTest, RunningMainProgramStopsEverythingBeforeItStarts) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = &PlainProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = kMainWindowClass;
  RegisterClassA(&wc);
  MakeFolders();
  std::string app = tree_.Dir("app");
  std::string exe = tree_.Write("app\\Vextrace.exe");
  std::string desk = tree_.Write("f25\\Vextrace.lnk");
  uxt::SetText(HKEY_CURRENT_USER, uxt::kProductKey, "VXExeDir", app);
  TempDir io("io");

  struct Case {
    const char* caption;
    bool refused;
  };
  // Another window of the same class with some other caption is not the main program.
  const Case cases[] = {{"Vextrace", false}, {kMainWindowTitle, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    HWND w = CreateWindowA(kMainWindowClass, c.caption, WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                           wc.hInstance, nullptr);
    ASSERT_NE(nullptr, w);
    EXPECT_EQ(c.refused, MainProgramRunning());
    // Destroyed within the round, so that a window from one row cannot answer for the next.
    DestroyWindow(w);
  }
  HWND w = CreateWindowA(kMainWindowClass, kMainWindowTitle, WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                         wc.hInstance, nullptr);
  MsgBoxRecorder rec;
  RunResult r = RunWith(io, "\n");
  DestroyWindow(w);
  EXPECT_EQ(1, r.code);
  EXPECT_EQ("", r.out);
  EXPECT_EQ(1, r.inputLeft);
  EXPECT_EQ(std::vector<std::string>{"The main program (Vextrace) is running. Please close it before uninstalling"},
            Texts(rec));
  EXPECT_TRUE(uxt::FileExists(exe));
  EXPECT_TRUE(uxt::FileExists(desk));
  EXPECT_TRUE(uxt::KeyExists(HKEY_CURRENT_USER, uxt::kProductKey));
  // Comes after the last DestroyWindow, because a window class cannot be unregistered while a
  // window of it exists.
  UnregisterClassA(kMainWindowClass, wc.hInstance);
}

}  // namespace
