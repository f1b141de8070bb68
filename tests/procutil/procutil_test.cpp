/*
 * Exercises the single-instance guard, the version-string reader and the Windows version
 * classifier against live Windows objects and the test program's own resources. MsgBoxRecorder
 * stands in for the user: it captures each box and supplies the answer queued with Answer before
 * the call. The single-instance tests create the competing mutex or event themselves, call
 * CreateSingleInstance, then look at the box and the object namespace. Guard and version reader
 * both keep state between calls, so a held instance is released and a cache freed within the test
 * that made it.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>

#include "MsgBoxRecorder.h"
#include "ProcUtil.h"

namespace {

// A mutex name no other process of the test run uses.
std::string UniqueName(const char* what) {
  return std::string("VextraceTest-") + what + "-" + std::to_string(GetCurrentProcessId());
}

// A named mutex lives as long as some handle to it is open. The probe therefore closes its own
// handle at once, or it would keep alive the object whose disappearance the caller wants to see.
bool MutexExists(const std::string& name) {
  HANDLE h = OpenMutexA(SYNCHRONIZE, FALSE, name.c_str());
  if (!h) return false;
  CloseHandle(h);
  return true;
}

// ---- single instance ------------------------------------------------------------------------

TEST(SingleInstance, FirstInstanceHoldsTheMutexUntilReleased) {
  MsgBoxRecorder rec;
  std::string name = UniqueName("first");
  EXPECT_TRUE(CreateSingleInstance(name.c_str(), false));
  EXPECT_TRUE(rec.boxes.empty());
  EXPECT_TRUE(MutexExists(name));
  ReleaseSingleInstance();
  EXPECT_FALSE(MutexExists(name));
  ReleaseSingleInstance();  // nothing held: no effect
}

TEST(SingleInstance, SecondInstanceAsksWhetherToStart) {
  // MB_DEFBUTTON2 makes No the default button, so it is expected exactly when yesIsDefault is
  // false. The default does not decide the result: IDYES goes on and IDNO stops in both settings.
  struct {
    bool yesIsDefault;
    int answer;
    bool goesOn;
    unsigned style;
  } cases[] = {
      {false, IDNO, false, MB_YESNO | MB_DEFBUTTON2},
      {false, IDYES, true, MB_YESNO | MB_DEFBUTTON2},
      {true, IDNO, false, MB_YESNO},
      {true, IDYES, true, MB_YESNO},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.yesIsDefault) + " " + std::to_string(c.answer));
    std::string name = UniqueName("second");
    // This handle stays open through the case, so the guard finds the name in use and the mutex
    // outlives ReleaseSingleInstance.
    HANDLE first = CreateMutexA(nullptr, TRUE, name.c_str());  // the running program
    ASSERT_NE(nullptr, first);
    MsgBoxRecorder rec;
    rec.Answer(c.answer);
    EXPECT_EQ(c.goesOn, CreateSingleInstance(name.c_str(), c.yesIsDefault));
    ASSERT_EQ(1u, rec.boxes.size());
    EXPECT_EQ("An instance of " + name + " is already running. Do you wish to start another one?",
              rec.boxes[0].text);
    EXPECT_EQ(name, rec.boxes[0].title);
    EXPECT_EQ(c.style, rec.boxes[0].style);
    ReleaseSingleInstance();
    EXPECT_TRUE(MutexExists(name));  // the first program's mutex is not touched
    ReleaseMutex(first);
    CloseHandle(first);
  }
}

TEST(SingleInstance, NameTakenByAnotherKindOfObject) {
  std::string name = UniqueName("event");
  // Events and mutexes share one namespace, so CreateMutex fails outright on this name instead of
  // reporting an existing mutex. That leads to the plain MB_OK message and not to the question.
  HANDLE event = CreateEventA(nullptr, TRUE, FALSE, name.c_str());
  ASSERT_NE(nullptr, event);
  MsgBoxRecorder rec;
  EXPECT_FALSE(CreateSingleInstance(name.c_str(), false));
  ASSERT_EQ(1u, rec.boxes.size());
  EXPECT_EQ("Could not create an instance of " + name + ". Is this process already running?", rec.boxes[0].text);
  EXPECT_EQ(name, rec.boxes[0].title);
  EXPECT_EQ(unsigned(MB_OK), rec.boxes[0].style);
  CloseHandle(event);
}

TEST(SingleInstance, LongNameIsCutInTheQuestion) {
  // The uncut question would pass 151 characters: 15 for "An instance of ", 13 for the name's
  // prefix and 200 for the n's already make 228.
  std::string name = UniqueName(std::string(200, 'n').c_str());
  HANDLE first = CreateMutexA(nullptr, TRUE, name.c_str());
  ASSERT_NE(nullptr, first);
  MsgBoxRecorder rec;
  rec.Answer(IDNO);
  EXPECT_FALSE(CreateSingleInstance(name.c_str(), false));
  ASSERT_EQ(1u, rec.boxes.size());
  EXPECT_EQ(151u, rec.boxes[0].text.size());
  EXPECT_EQ(0u, rec.boxes[0].text.find("An instance of VextraceTest-nnn"));
  CloseHandle(first);
}

// ---- version strings ------------------------------------------------------------------------

TEST(VersionString, ReadsThisProgramsOwnResource) {
  struct {
    const char* name;
    int capacity;
    const char* expected;  // null: not found
  } cases[] = {
      {"FileVersion", 40, "1.0.0.1"},
      {"FileVersion", 7, "1.0.0.1"},  // exactly fits
      {"FileVersion", 3, "1.0"},      // cut to capacity
      {"ProductName", 40, "Vextrace"},
      {"OriginalFilename", 40, "procutil_tests.exe"},
      {"NoSuchString", 40, nullptr},
      {"FileVersion", 0, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.capacity));
    char buffer[64];
    memset(buffer, '#', sizeof buffer);
    char* result = GetVersionString(c.name, buffer, c.capacity, nullptr, nullptr);
    if (c.expected) {
      EXPECT_EQ(buffer, result);
      EXPECT_STREQ(c.expected, buffer);
    } else {
      EXPECT_EQ(nullptr, result);
      EXPECT_STREQ("", buffer);
    }
    EXPECT_EQ('#', buffer[c.capacity + 1]) << "written past capacity + 1 bytes";
  }
}

TEST(VersionString, ModuleWithoutVersionResource) {
  HMODULE dll = LoadLibraryA("vx_noversion.dll");
  ASSERT_NE(nullptr, dll);
  // Stale text shows that a failed read empties the buffer and does not leave the old contents.
  char buffer[32] = "stale";
  void* cache = nullptr;
  EXPECT_EQ(nullptr, GetVersionString("FileVersion", buffer, 31, &cache, dll));
  EXPECT_STREQ("", buffer);
  EXPECT_EQ(nullptr, cache);
  FreeLibrary(dll);
}

TEST(VersionString, CacheKeepsTheBlockAcrossCalls) {
  void* cache = nullptr;
  char buffer[32];
  ASSERT_NE(nullptr, GetVersionString("FileVersion", buffer, 31, &cache, nullptr));
  ASSERT_NE(nullptr, cache);
  void* block = cache;
  EXPECT_STREQ("1.0.0.1", buffer);
  ASSERT_NE(nullptr, GetVersionString("ProductName", buffer, 31, &cache, nullptr));
  EXPECT_STREQ("Vextrace", buffer);
  EXPECT_EQ(block, cache);

  // A failed read elsewhere forgets the translation: the cached block is then loaded again.
  HMODULE dll = LoadLibraryA("vx_noversion.dll");
  ASSERT_NE(nullptr, dll);
  EXPECT_EQ(nullptr, GetVersionString("FileVersion", buffer, 31, nullptr, dll));
  FreeLibrary(dll);
  ASSERT_NE(nullptr, GetVersionString("FileVersion", buffer, 31, &cache, nullptr));
  EXPECT_STREQ("1.0.0.1", buffer);
  // Only non-null is checked, because a reloaded block may or may not land at the old address.
  EXPECT_NE(nullptr, cache);
  FreeVersionCache(&cache);
  EXPECT_EQ(nullptr, cache);
}

// ---- Windows version ------------------------------------------------------------------------

TEST(WindowsVersion, ClassifiesEverySystem) {
  const unsigned long k9x = VER_PLATFORM_WIN32_WINDOWS, kNT = VER_PLATFORM_WIN32_NT;
  struct {
    const char* system;
    unsigned long platform, major, minor;
    int code;
  } cases[] = {
      {"Windows 95", k9x, 4, 0, kWin95},
      {"9x below 4", k9x, 3, 95, kWin95},
      {"Windows 98", k9x, 4, 10, kWin98},
      {"Windows 98 SE", k9x, 4, 10, kWin98},
      {"9x 4.89", k9x, 4, 89, kWin98},
      {"Windows ME", k9x, 4, 90, kWinME},
      {"NT 3.51", kNT, 3, 51, kWinNT},
      {"NT 4", kNT, 4, 0, kWinNT},
      {"Windows 2000", kNT, 5, 0, kWin2000},
      {"Windows XP", kNT, 5, 1, kWinXP},
      {"Server 2003", kNT, 5, 2, kWinXP},
      {"Vista", kNT, 6, 0, kWinOther},
      {"Windows 10", kNT, 10, 0, kWinOther},
      {"Win32s", VER_PLATFORM_WIN32s, 3, 10, kWinOther},
      {"unknown platform", 3, 5, 0, kWinOther},
  };
  // The boundaries matter most here: 9x minor 89 is still kWin98 while 90 is kWinME, and NT 5.2
  // shares the code of 5.1.
  for (const auto& c : cases)
    EXPECT_EQ(c.code, WindowsVersionCodeFor(c.platform, c.major, c.minor)) << c.system;
}

TEST(WindowsVersion, RunningSystemIsOfTheNtFamily) {
  // The range check relies on the order of the codes, with the 9x ones below kWinNT and kWinOther
  // last.
  int code = WindowsVersionCode();
  EXPECT_GE(code, kWinNT);
  EXPECT_LE(code, kWinOther);
}

}  // namespace
