// The registry store against the real (Wine) registry of the test prefix.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "MsgBoxRecorder.h"
#include "RegAcces.h"

namespace {

// Full path below HKEY_CURRENT_USER, used by the raw helpers. It has to name the same key that the
// module reaches through kRegProductKey, or the raw checks would look at a different place than
// the module writes to.
const char* const kProductPath = "Software\\Marrowfen\\Vextrace";
const unsigned kBoxStyle = MB_OK | MB_ICONEXCLAMATION;

// Removes the product key with its values and subkeys. Results are ignored on purpose of use: a
// key that does not exist is the normal case at the start of a test, and the second call removes
// the key itself if it is still there.
void DeleteProductKey() {
  RegDeleteTreeA(HKEY_CURRENT_USER, kProductPath);
  RegDeleteKeyA(HKEY_CURRENT_USER, kProductPath);
}

// Writes a value straight through the system, around the module.
void RawSet(const char* name, DWORD type, const void* data, DWORD size, const char* path = kProductPath) {
  HKEY key;
  // Creates the key when it is missing, so a test can plant a value before the module opens
  // anything. A failed ASSERT leaves just this helper, not the calling test.
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                           &key, nullptr));
  ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(key, name, 0, type, static_cast<const BYTE*>(data), size));
  RegCloseKey(key);
}

void RawSetText(const char* name, const std::string& text) {
  // The size includes the terminating zero, as the system expects for REG_SZ. "old" is stored as 4
  // bytes.
  RawSet(name, REG_SZ, text.c_str(), static_cast<DWORD>(text.size() + 1));
}

// Result of a raw read. The bytes are kept exactly as stored, terminators included, so text has to
// be compared with an explicit length, such as std::string("abc", 4).
struct RawValue {
  LONG status = ERROR_FILE_NOT_FOUND;
  DWORD type = 0;
  std::string bytes;
};

// Reads a value straight through the system.
RawValue RawGet(const char* name, const char* path = kProductPath) {
  RawValue v;
  HKEY key;
  v.status = RegOpenKeyExA(HKEY_CURRENT_USER, path, 0, KEY_READ, &key);
  if (v.status != ERROR_SUCCESS) return v;
  DWORD size = 0;
  // The first query passes no buffer and just yields type and size; the second fetches the data
  // into a string of that size. An empty value gives size 0 and ends with empty bytes.
  v.status = RegQueryValueExA(key, name, nullptr, &v.type, nullptr, &size);
  if (v.status == ERROR_SUCCESS) {
    v.bytes.resize(size);
    v.status = RegQueryValueExA(key, name, nullptr, &v.type, reinterpret_cast<BYTE*>(&v.bytes[0]), &size);
    v.bytes.resize(size);
  }
  RegCloseKey(key);
  return v;
}

// Any failure to open counts as absent, including a denied one.
bool KeyExists(const char* path) {
  HKEY key;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

// Fixture for the module's process-wide state: current root, open key and injected failures. Each
// test starts from a reset module and no product key, and TearDown restores that even when a test
// stops early with a key open. Boxes and beeps raised during the test collect in rec.
class Registry : public ::testing::Test {
 protected:
  void SetUp() override {
    RegResetStateForTests();
    DeleteProductKey();
  }
  void TearDown() override {
    // The handle is fetched before the reset and closed before the key is deleted. It is closed
    // directly through the system, so no diagnostic appears and an injected close failure has no
    // part in it.
    if (HKEY key = static_cast<HKEY>(RegCurrentKeyHandleForTests())) RegCloseKey(key);
    RegResetStateForTests();
    DeleteProductKey();
  }
  // Opens the product key through the module, for writing or for reading only.
  void Open(bool readOnly = false) {
    // The root has to be chosen first: opening a subkey with no root current returns 6 and shows a
    // box. Flags follow the Visual Basic habit of -1 for true and 0 for false.
    SetCurrentHKEY(kHkeyCurrentUser);
    ASSERT_EQ(0, _SetCurrentSubKey(kRegProductKey, readOnly ? -1 : 0, 0, 0, kRegKeyAllAccess));
  }
  void ExpectNoBox() {
    // The streamed operands are evaluated only when the expectation fails, so front() is never
    // called on an empty list.
    EXPECT_TRUE(rec.boxes.empty()) << rec.boxes.front().title << ": " << rec.boxes.front().text;
    EXPECT_TRUE(rec.beeps.empty());
  }
  MsgBoxRecorder rec;
};

// ---- the diagnostic boxes: one table, every text, title and status --------------------------

struct DiagnosticCase {
  const char* what;
  std::function<void()> setup;    // runs before the recorder is cleared
  std::function<long()> action;   // the call that must complain; returns its status
  long status;
  const char* title;              // the operation's name
  std::string text;
};

std::string Repeat(char c, size_t n) { return std::string(n, c); }

// Builds the table of complaints. Each row pairs a setup that brings the module into a certain
// state with one call that must show exactly one box. Where the tested function returns no status,
// the action returns 0 itself or turns a check of the output into one, for example strcmp(b,
// "def"), which is 0 when the default arrived.
std::vector<DiagnosticCase> DiagnosticCases() {
  auto openRw = [] {
    SetCurrentHKEY(kHkeyCurrentUser);
    _SetCurrentSubKey("Vextrace", 0, 0, 0, KEY_ALL_ACCESS);
  };
  auto openRo = [] {  // an existing key
    // A read-only open does not create the key, so it is created through the system first. Without
    // this the open would return 2 and later calls would meet a missing key instead of a read-only
    // one.
    HKEY key;
    RegCreateKeyExA(HKEY_CURRENT_USER, kProductPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    RegCloseKey(key);
    SetCurrentHKEY(kHkeyCurrentUser);
    _SetCurrentSubKey("Vextrace", -1, 0, 0);
  };
  // Returns a setup that stores one raw value and then opens the key read-only. The closure
  // captures by copy because it runs after this function has returned; name is copied as a
  // pointer, so it must be a string literal or live as long as the table. Size comes from data, so
  // embedded zeros are kept and a missing terminator is not added.
  auto withValue = [openRo](const char* name, DWORD type, std::string data) {
    return [=] {
      RawSet(name, type, data.data(), static_cast<DWORD>(data.size()));
      openRo();
    };
  };
  // Returns an action reading one value as a 32-bit number. Its result is the read status, so the
  // number itself is dropped.
  auto getLong = [](const char* name) {
    return [=]() -> long {
      long v = 0;
      return GetBinaryReg(name, &v, ftVBLong);
    };
  };
  // The module places its own prefix before a relative name, so "Vextrace" opens this full path.
  // Some messages quote the full path and others, such as the one for a second open, quote the
  // name as it was passed.
  const std::string p = kProductPath;
  // The number 5 as a stored DWORD, lowest byte first. The explicit length keeps the three zero
  // bytes, which would otherwise end the string.
  const std::string dword("\x05\0\0\0", 4);
  // Used for a text that must be cut at 251 characters. The prefix has 62, which leaves room for
  // 189 of the 17000 n's, and the closing quote is lost. A value name that long is beyond the
  // registry's limit, so the system itself refuses it.
  const std::string setPrefix = "Error code 87 returned by API call RegSetValueEx() for value \"";
  // Failures that are hard to provoke are injected with RegFailApiForTests. Its first argument has
  // to match the call the open mode uses: read-only goes through kRegApiOpen, read-write through
  // kRegApiCreate. Injection comes after any opening in the setup, so it strikes the action. Type
  // mismatches need no injection, just a stored value of another type. The required sizes in the
  // buffer messages count the terminator: 299 t's need 300 bytes, and the default "abcdef" needs
  // 7.
  return {
      {"invalid root index", [] {}, [] { SetCurrentHKEY(7); return 0L; }, 0, "SetCurrentHKEY",
       "Invalid new HKEY value (7) passed to SetCurrentHKEY(). Aborting"},
      {"open with no root", [] { SetCurrentHKEY(-1); },
       [] { return _SetCurrentSubKey("Vextrace", -1, 0, 0); }, 6, "_SetCurrentSubKey",
       "Tried to open subkey \"Vextrace\" when no root key was open. Aborting"},
      {"second open", openRw, [] { return _SetCurrentSubKey("Vextrace\\Other", 0, 0, 0); }, 4,
       "_SetCurrentSubKey",
       "Found already-open key (\"Vextrace\") while trying to open subkey \"Vextrace\\Other\". Aborting"},
      {"invalid path, double backslash",
       [] { SetCurrentHKEY(kHkeyCurrentUser); RegFailApiForTests(kRegApiOpen, 87); },
       [] { return _SetCurrentSubKey("Vextrace\\\\Bad", -1, 0, 0); }, 87, "_SetCurrentSubKey",
       "An invalid path (" + p + "\\\\Bad) was passed to API function RegOpenKeyEx(). Contains a double backslash"},
      {"invalid path, single backslashes",
       [] { SetCurrentHKEY(kHkeyCurrentUser); RegFailApiForTests(kRegApiOpen, 87); },
       [] { return _SetCurrentSubKey("Vextrace\\Bad", -1, 0, 0); }, 87, "_SetCurrentSubKey",
       "An invalid path (" + p + "\\Bad) was passed to API function RegOpenKeyEx()"},
      {"open denied, read-only",
       [] { SetCurrentHKEY(kHkeyCurrentUser); RegFailApiForTests(kRegApiOpen, 5); },
       [] { return _SetCurrentSubKey("Vextrace", -1, 0, 0); }, 5, "_SetCurrentSubKey",
       "You tried to open \"" + p + "\" in read-only mode. You do not have permission. Ignoring this key"},
      {"open denied, read-write",
       [] { SetCurrentHKEY(kHkeyCurrentUser); RegFailApiForTests(kRegApiCreate, 5); },
       [] { return _SetCurrentSubKey("Vextrace", 0, 0, 0); }, 5, "_SetCurrentSubKey",
       "You tried to open \"" + p + "\" in read-write mode. You do not have permission. Ignoring this key"},
      {"open fails otherwise, read-only",
       [] { SetCurrentHKEY(kHkeyCurrentUser); RegFailApiForTests(kRegApiOpen, 1009); },
       [] { return _SetCurrentSubKey("Vextrace", -1, 0, 0); }, 1009, "_SetCurrentSubKey",
       "Error code 1009 returned by API call RegOpenKeyEx() while trying to access key \"" + p + "\""},
      {"create fails with an invalid path",
       [] { SetCurrentHKEY(kHkeyCurrentUser); RegFailApiForTests(kRegApiCreate, 87); },
       [] { return _SetCurrentSubKey("Vextrace\\\\Bad", 0, 0, 0); }, 87, "_SetCurrentSubKey",
       "Error code 87 returned by API call RegCreateKeyEx() while trying to access key \"" + p + "\\\\Bad\""},
      {"close with nothing open", [] {}, [] { return _CloseCurrentKey(0); }, 6, "_CloseCurrentKey",
       "Tried to close an unopened or already-closed sub-key"},
      {"close refused by the system",
       [openRw] { openRw(); RegFailApiForTests(kRegApiClose, 6); }, [] { return _CloseCurrentKey(0); }, 6,
       "_CloseCurrentKey", "Error code 6 returned by API call RegCloseKey() while closing key \"Vextrace\""},
      {"key left open", openRw, [] { return long(CheckAllRegKeysClosed()); }, 0, "CheckAllRegKeysClosed",
       "There is a still-open sub-key (\"" + p + "\")"},
      {"write with an invalid field type", openRw, [] { int v = 1; return SetReg("Opt", &v, 9, 4); }, 13,
       "SetReg", "Invalid eFieldTypes parameter (9) passed to function for value \"Opt\""},
      {"write with no key open", [] {}, [] { return SetRegVBLong("Opt", 1); }, 6, "SetReg",
       "API call RegSetValueEx() returned ERROR_INVALID_HANDLE for value Opt. No key is open"},
      {"write on a broken handle", [openRw] { openRw(); RegFailApiForTests(kRegApiSet, 6); },
       [] { return SetRegVBLong("Opt", 1); }, 6, "SetReg",
       "API call RegSetValueEx() returned ERROR_INVALID_HANDLE for value Opt. Is the key OK?"},
      {"write to a key opened read-only", openRo, [] { return SetRegText("Opt", "x"); }, 5, "SetReg",
       "You tried to write to \"Opt\" in key \"" + p + "\". You do not have permission"},
      {"write refused otherwise", openRw, [] { return SetRegText(Repeat('n', 17000).c_str(), "x"); }, 87,
       "SetReg", setPrefix + Repeat('n', 251 - setPrefix.size())},
      {"default value shown as (Default)", openRo, [] { return SetRegText("", "x"); }, 5, "SetReg",
       "You tried to write to \"(Default)\" in key \"" + p + "\". You do not have permission"},
      {"read with an invalid field type", openRo, [] { double d; return GetBinaryReg("Opt", &d, ftVBDouble); },
       13, "GetBinaryReg", "Invalid eFieldTypes parameter (4) passed to function for value \"Opt\""},
      {"read with no key open", [] {}, getLong("Opt"), 6, "GetBinaryReg",
       "API call RegQueryValueEx() returned ERROR_INVALID_HANDLE for value Opt. No key is open"},
      {"read on a broken handle", [openRo] { openRo(); RegFailApiForTests(kRegApiQuery, 6); }, getLong("Opt"),
       6, "GetBinaryReg",
       "API call RegQueryValueEx() returned ERROR_INVALID_HANDLE for value Opt. Is the key OK?"},
      {"read from a key opened without query access",
       [] { RawSetText("Opt", "x"); SetCurrentHKEY(kHkeyCurrentUser); _SetCurrentSubKey("Vextrace", 0, 0, 0, KEY_SET_VALUE); },
       getLong("Opt"), 5, "GetBinaryReg",
       "You tried to read \"Opt\" in key \"" + p + "\". You do not have permission"},
      {"read refused otherwise", [openRo] { openRo(); RegFailApiForTests(kRegApiQuery, 1015); }, getLong("Opt"),
       1015, "GetBinaryReg", "Error code 1015 returned by API call RegQueryValueEx() for value \"Opt\""},
      {"text read as a number", withValue("Opt", REG_SZ, std::string("abc", 4)), getLong("Opt"), 234,
       "GetBinaryReg",
       "Dud Registry value type found for \"" + p + "\\Opt\". Expected REG_DWORD (i.e 4), but found REG_SZ (i.e 1). Using wrong GetXXX() function"},
      {"long binary read as a number", withValue("Opt", REG_BINARY, Repeat('b', 16)), getLong("Opt"), 234,
       "GetBinaryReg",
       "Dud Registry value type found for \"" + p + "\\Opt\". Expected REG_DWORD (i.e 4), but found REG_BINARY (i.e 3). Using wrong GetXXX() function"},
      {"unnamed type read as a number", withValue("Opt", REG_QWORD, Repeat('q', 8)), getLong("Opt"), 234,
       "GetBinaryReg",
       "Dud Registry value type found for \"" + p + "\\Opt\". Expected REG_DWORD (i.e 4), but found (Unknown) (i.e 11). Using wrong GetXXX() function"},
      {"default value read with the wrong type", withValue("", REG_NONE, ""), getLong(""), 234, "GetBinaryReg",
       "Dud Registry value type found for \"" + p + "\\(Default)\". Expected REG_DWORD (i.e 4), but found REG_NONE (i.e 0). Using wrong GetXXX() function"},
      {"number read as text", withValue("Opt", REG_DWORD, dword),
       [] { char b[10] = "";  _GetRegValueText("Opt", b, 10, "def"); return long(strcmp(b, "def")); }, 0,
       "_GetRegValueText",
       "Dud Registry value type found for \"" + p + "\\Opt\". Expected REG_SZ (i.e 1), but found REG_DWORD (i.e 4). Using wrong GetXXX() function"},
      {"text read as a list", withValue("Opt", REG_SZ, std::string("abc", 4)),
       [] { char b[10] = ""; _GetRegValueText("Opt", b, 10, nullptr, nullptr, REG_MULTI_SZ); return long(b[0]); }, 0,
       "_GetRegValueText",
       "Dud Registry value type found for \"" + p + "\\Opt\". Expected REG_MULTI_SZ (i.e 7), but found REG_SZ (i.e 1). Using wrong GetXXX() function"},
      {"text larger than the buffer", withValue("Opt", REG_SZ, Repeat('t', 299) + '\0'),
       [] { char b[260]; _GetRegValueText("Opt", b, 260, nullptr); return 0L; }, 0, "_GetRegValueText",
       "The buffer passed to GetRegValueText() for value \"Opt\" was too small (260 bytes). It should be 300 bytes"},
      {"default larger than the buffer", openRo,
       [] { char b[4]; _GetRegValueText("Opt", b, 4, "abcdef"); return long(strcmp(b, "abc")); }, 0,
       "_GetRegValueText",
       "The buffer passed to GetRegValueText() for value \"Opt\" was too small (4 bytes) for the default string. It should be 7 bytes"},
      {"text read refused", [openRo] { RawSetText("Opt", "x"); openRo(); RegFailApiForTests(kRegApiQuery, 5); },
       [] { char b[8]; _GetRegValueText("Opt", b, 8, ""); return 0L; }, 0, "_GetRegValueText",
       "You tried to read \"Opt\" in key \"" + p + "\". You do not have permission"},
      {"number read as a double", withValue("Opt", REG_DWORD, dword),
       [] { return long(_GetRegValueVBDouble("Opt", 2.5) == 2.5 ? 0 : 1); }, 0, "_GetRegValueVBDouble",
       "Dud Registry value type found for \"" + p + "\\Opt\". Expected REG_BINARY (i.e 3), but found REG_DWORD (i.e 4). Using wrong GetXXX() function"},
      {"text read as binary", withValue("Opt", REG_SZ, std::string("abc", 4)),
       [] { short f = 1; char b[2]; _GetRegValueBinary("Opt", b, 2, &f); return long(f); }, 0,
       "_GetRegValueBinary",
       "Dud Registry value type found for \"" + p + "\\Opt\". Expected REG_BINARY (i.e 3), but found REG_SZ (i.e 1). Using wrong GetXXX() function"},
  };
}

TEST_F(Registry, EveryProblemShowsItsDiagnosticBox) {
  for (const DiagnosticCase& c : DiagnosticCases()) {
    SCOPED_TRACE(c.what);
    // All rows run within one test, so the fixture cycle is repeated by hand. Otherwise an open
    // key, an injected failure or a stored value from one row would change the next.
    TearDown();
    SetUp();
    c.setup();
    // Drops whatever the setup itself recorded, so the single box and beep counted below belong to
    // the action.
    rec.Clear();
    EXPECT_EQ(c.status, c.action());
    ASSERT_EQ(1u, rec.boxes.size());
    EXPECT_EQ(c.text, rec.boxes[0].text);
    EXPECT_EQ(std::string("Function ") + c.title + "()", rec.boxes[0].title);
    EXPECT_EQ(kBoxStyle, rec.boxes[0].style);
    ASSERT_EQ(1u, rec.beeps.size());
    EXPECT_EQ(0xFFFFFFFFu, rec.beeps[0]);
  }
}

// ---- key selection -------------------------------------------------------------------------

TEST_F(Registry, FirstStartIsSilentAndCreatesNothing) {
  SetCurrentHKEY(kHkeyCurrentUser);
  // Opening a missing key for reading returns 2 but shows no box, since this is the normal state
  // before any settings have been saved. The module then acts as if a key were open, and each read
  // below gives its default.
  EXPECT_EQ(2, _SetCurrentSubKey(kRegProductKey, -1, 0, 0));
  // Starting from a value that is neither 0 nor -1 shows that the read really writes the flag.
  short found = 7;
  EXPECT_EQ(12, GetRegValueVBInteger("Options", 12, &found));
  EXPECT_EQ(0, found);
  EXPECT_EQ(-5, GetRegValueVBLong("Options", -5, &found));
  char text[16] = "x";
  found = 7;
  _GetRegValueText("FileSpec", text, sizeof text, "*.txt", &found);
  EXPECT_STREQ("*.txt", text);
  EXPECT_EQ(0, found);
  EXPECT_EQ(1.5, _GetRegValueVBDouble("D", 1.5, &found));
  char bin[4] = {1, 2, 3, 4};
  found = 7;
  EXPECT_EQ(bin, _GetRegValueBinary("B", bin, 4, &found));
  EXPECT_EQ(0, found);
  EXPECT_EQ(0, GetRegValueSize("FileSpec"));
  EXPECT_EQ(0, _CloseCurrentKey(0));
  // -1 means nothing was left open; 0 would mean a key had to be closed.
  EXPECT_EQ(-1, CheckAllRegKeysClosed());
  ExpectNoBox();
  EXPECT_FALSE(KeyExists(kProductPath));
  // The missing key counted as the open one: a second close complains.
  rec.Clear();
  EXPECT_EQ(6, _CloseCurrentKey(0));
  EXPECT_EQ(1u, rec.boxes.size());
}

TEST_F(Registry, WriteOpenCreatesTheWholePath) {
  SetCurrentHKEY(kHkeyCurrentUser);
  // Neither the product key nor its subkey exists after SetUp. A writing open creates both levels
  // in one call.
  ASSERT_EQ(0, _SetCurrentSubKey("Vextrace\\EditorSelForm", 0, 0, 0, KEY_ALL_ACCESS));
  EXPECT_EQ(0, SetRegVBLong("WindowPos", 3));
  EXPECT_EQ(0, _CloseCurrentKey(0));
  ExpectNoBox();
  RawValue v = RawGet("WindowPos", "Software\\Marrowfen\\Vextrace\\EditorSelForm");
  EXPECT_EQ(ERROR_SUCCESS, v.status);
  EXPECT_EQ(DWORD(REG_DWORD), v.type);
}

TEST_F(Registry, SecondOpenIsRefusedAndTheFirstKeyStaysUsable) {
  Open();
  EXPECT_EQ(4, _SetCurrentSubKey("Vextrace\\Other", 0, 0, 0));
  EXPECT_EQ(1u, rec.boxes.size());
  EXPECT_EQ(0, SetRegVBLong("StillHere", 9));
  EXPECT_EQ(0, _CloseCurrentKey(0));
  // The value is found in the product key, which shows that the refused open did not switch the
  // current key.
  EXPECT_EQ(std::string("\x09\0\0\0", 4), RawGet("StillHere").bytes);
  EXPECT_FALSE(KeyExists("Software\\Marrowfen\\Vextrace\\Other"));
}

TEST_F(Registry, CloseFirstClosesTheOpenKeyQuietly) {
  Open();
  SetCurrentHKEY(kHkeyCurrentUser);
  // The fourth argument, -1, asks for the open key to be closed first. With 0 the same call would
  // return 4 and show a box, as the test above expects.
  EXPECT_EQ(0, _SetCurrentSubKey("Vextrace\\Sub", 0, 0, -1, KEY_ALL_ACCESS));
  EXPECT_EQ(0, SetRegText("Where", "sub"));
  EXPECT_EQ(0, _CloseCurrentKey(0));
  ExpectNoBox();
  EXPECT_EQ(std::string("sub", 4), RawGet("Where", "Software\\Marrowfen\\Vextrace\\Sub").bytes);
}

TEST_F(Registry, RootTableAndAbsolutePaths) {
  struct { short index; const char* path; } cases[] = {
      {kHkeyCurrentUser, "Software"},
      {kHkeyLocalMachine, "Software\\Microsoft"},
      {kHkeyUsers, ".DEFAULT"},
      {kHkeyClassesRoot, "CLSID"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    SetCurrentHKEY(c.index);
    // The third argument, -1, takes the path as it stands below the chosen root, without the
    // module's prefix. The keys used here are expected in the test prefix and are opened
    // read-only, so nothing in them changes.
    EXPECT_EQ(0, _SetCurrentSubKey(c.path, -1, -1, 0));
    EXPECT_EQ(0, _CloseCurrentKey(0));
  }
  // The same absolute name is not found under another root.
  SetCurrentHKEY(kHkeyClassesRoot);
  EXPECT_EQ(2, _SetCurrentSubKey("Software\\Microsoft\\Windows NT", -1, -1, 0));
  // A missing key opened for reading counts as open, so this close succeeds although the open
  // returned 2.
  EXPECT_EQ(0, _CloseCurrentKey(0));
  ExpectNoBox();
}

TEST_F(Registry, FailedOpenLeavesNoKeyOpen) {
  SetCurrentHKEY(kHkeyCurrentUser);
  RegFailApiForTests(kRegApiCreate, 5);
  // Unlike a missing key in read-only mode, a denied open leaves nothing current, which is why the
  // later close returns 6.
  EXPECT_EQ(5, _SetCurrentSubKey(kRegProductKey, 0, 0, 0));
  // Error 0 switches the injected failure off again, so the calls that follow reach the system.
  RegFailApiForTests(kRegApiCreate, 0);
  EXPECT_EQ(nullptr, RegCurrentKeyHandleForTests());
  EXPECT_EQ(6, _CloseCurrentKey(0));  // nothing was open
  ASSERT_EQ(2u, rec.boxes.size());
  EXPECT_EQ("Tried to close an unopened or already-closed sub-key", rec.boxes[1].text);
  // A later open works.
  EXPECT_EQ(0, _SetCurrentSubKey(kRegProductKey, 0, 0, 0));
  EXPECT_EQ(0, _CloseCurrentKey(0));
}

TEST_F(Registry, FailedCloseKeepsTheKeyOpen) {
  Open();
  RegFailApiForTests(kRegApiClose, 6);
  EXPECT_EQ(6, _CloseCurrentKey(0));
  RegFailApiForTests(kRegApiClose, 0);
  // The handle must survive a refused close. If the module forgot it, the write below would fail
  // and the key could no longer be closed through the module.
  EXPECT_NE(nullptr, RegCurrentKeyHandleForTests());
  EXPECT_EQ(0, SetRegVBInteger("After", 1));
  EXPECT_EQ(0, _CloseCurrentKey(0));
  EXPECT_EQ(1u, rec.boxes.size());
}

TEST_F(Registry, CheckAllRegKeysClosedClosesWhatIsOpen) {
  Open();
  // Finding an open key is reported with a box and a return of 0, but the key is closed as well,
  // so the next check returns -1.
  EXPECT_EQ(0, CheckAllRegKeysClosed());
  EXPECT_EQ(nullptr, RegCurrentKeyHandleForTests());
  EXPECT_EQ(1u, rec.boxes.size());
  rec.Clear();
  EXPECT_EQ(-1, CheckAllRegKeysClosed());
  EXPECT_EQ(0, _CloseCurrentKey(1));  // quiet: nothing open, no box
  ExpectNoBox();
}

TEST_F(Registry, InvalidRootLeavesNoneCurrent) {
  SetCurrentHKEY(kHkeyCurrentUser);
  // The invalid index does not leave the earlier root in force: it replaces it with none. The open
  // that follows therefore fails with 6 and creates nothing below HKEY_CURRENT_USER.
  SetCurrentHKEY(7);
  EXPECT_EQ(6, _SetCurrentSubKey(kRegProductKey, 0, 0, 0));
  ASSERT_EQ(2u, rec.boxes.size());
  EXPECT_EQ("Tried to open subkey \"Vextrace\" when no root key was open. Aborting", rec.boxes[1].text);
  EXPECT_FALSE(KeyExists(kProductPath));
}

// Diagnostic texts and titles longer than their buffers are cut, not overrun.
TEST_F(Registry, OverlongDiagnosticIsCutToItsBuffer) {
  Open();
  std::string longName = "Vextrace\\" + Repeat('k', 400);
  // The name alone has 409 characters, more than the 251 that the text can hold, so the cut falls
  // inside the k's.
  EXPECT_EQ(4, _SetCurrentSubKey(longName.c_str(), 0, 0, 0));
  ASSERT_EQ(1u, rec.boxes.size());
  EXPECT_EQ(251u, rec.boxes[0].text.size());
  EXPECT_EQ(0u, rec.boxes[0].text.find("Found already-open key (\"Vextrace\") while trying to open subkey \"Vextrace\\kkk"));
}

// ---- writes: what the system stores -------------------------------------------------------

TEST_F(Registry, WritesStoreTheTypeAndBytesOfEachFieldType) {
  Open();
  const double d = 1.25;
  const float f = -2.5f;
  const unsigned char bin[3] = {0, 0xFF, 7};
  EXPECT_EQ(0, SetRegVBInteger("Int", -1));
  EXPECT_EQ(0, SetRegVBInteger("IntPos", 0x1234));
  EXPECT_EQ(0, SetRegVBLong("Long", 0x12345678));
  EXPECT_EQ(0, SetRegText("Text", "abc"));
  EXPECT_EQ(0, SetRegText("Empty", ""));
  // No size is passed for the single; the stored value shows that its 4 bytes follow from the
  // field type.
  EXPECT_EQ(0, SetReg("Single", &f, ftVBSingle));
  EXPECT_EQ(0, SetRegVBDouble("Double", d));
  EXPECT_EQ(0, SetRegBinary("Bin", bin, 3));
  // The literal's own terminator supplies the last zero of the list. "a\0b\0" is thus stored as 5
  // bytes, and "\0" as the 2 zeros of a list without entries.
  EXPECT_EQ(0, SetRegMultiText("Multi", "a\0b\0"));
  EXPECT_EQ(0, SetRegMultiText("NoEntries", "\0"));
  EXPECT_EQ(0, _CloseCurrentKey(0));
  ExpectNoBox();

  // What the system must hold once the key is closed. A 16-bit -1 is widened with its sign to FF
  // FF FF FF, and 0x1234 becomes 34 12 00 00. Singles and doubles have no registry type of their
  // own and are kept as REG_BINARY in their memory layout. Lengths are explicit because several
  // values contain zeros.
  struct { const char* name; DWORD type; std::string bytes; } expected[] = {
      {"Int", REG_DWORD, std::string("\xFF\xFF\xFF\xFF", 4)},
      {"IntPos", REG_DWORD, std::string("\x34\x12\0\0", 4)},
      {"Long", REG_DWORD, std::string("\x78\x56\x34\x12", 4)},
      {"Text", REG_SZ, std::string("abc", 4)},
      {"Empty", REG_SZ, std::string("", 1)},
      {"Single", REG_BINARY, std::string(reinterpret_cast<const char*>(&f), 4)},
      {"Double", REG_BINARY, std::string(reinterpret_cast<const char*>(&d), 8)},
      {"Bin", REG_BINARY, std::string("\0\xFF\x07", 3)},
      {"Multi", REG_MULTI_SZ, std::string("a\0b\0\0", 5)},
      {"NoEntries", REG_MULTI_SZ, std::string("\0\0", 2)},
  };
  for (const auto& e : expected) {
    SCOPED_TRACE(e.name);
    RawValue v = RawGet(e.name);
    ASSERT_EQ(ERROR_SUCCESS, v.status);
    EXPECT_EQ(e.type, v.type);
    EXPECT_EQ(e.bytes, v.bytes);
  }
}

TEST_F(Registry, EmptyOrNullNameIsTheDefaultValue) {
  Open();
  EXPECT_EQ(0, SetRegText("", "first"));
  EXPECT_EQ(std::string("first", 6), RawGet("").bytes);
  // Null replaces the text stored under the empty name, since both address the key's default
  // value. Reading with a null name then finds it too.
  EXPECT_EQ(0, SetRegText(nullptr, "second"));
  EXPECT_EQ(std::string("second", 7), RawGet(nullptr).bytes);
  char text[16] = "";
  short found = 0;
  _GetRegValueText(nullptr, text, sizeof text, nullptr, &found);
  EXPECT_STREQ("second", text);
  EXPECT_EQ(-1, found);
  EXPECT_EQ(0, _CloseCurrentKey(0));
  ExpectNoBox();
}

TEST_F(Registry, FailedWriteLeavesTheStoredValue) {
  // Stored around the module and before the open, because a key opened read-only must already
  // exist.
  RawSetText("Keep", "old");
  Open(true);
  EXPECT_EQ(5, SetRegText("Keep", "new"));
  EXPECT_EQ(0, _CloseCurrentKey(0));
  EXPECT_EQ(std::string("old", 4), RawGet("Keep").bytes);
  EXPECT_EQ(1u, rec.boxes.size());
}

// ---- reads --------------------------------------------------------------------------------

TEST_F(Registry, IntegerAndLongReadsOfOneDword) {
  Open();
  ASSERT_EQ(0, SetRegVBInteger("Minus", -1));
  ASSERT_EQ(0, SetRegVBLong("Wide", 0x00012345));
  short found = 0;
  EXPECT_EQ(-1, GetRegValueVBInteger("Minus", 0, &found));
  EXPECT_EQ(-1, found);
  // The same DWORD serves both reads. Compared as unsigned, the long read must show all 32 bits
  // set, so the sign extension reached storage.
  EXPECT_EQ(0xFFFFFFFFu, static_cast<unsigned long>(GetRegValueVBLong("Minus", 0)));
  // A value too wide for an integer is cut without a complaint: 0x12345 gives 0x2345.
  EXPECT_EQ(0x2345, GetRegValueVBInteger("Wide", 0));  // low 16 bits
  EXPECT_EQ(0x12345, GetRegValueVBLong("Wide", 0));
  found = 5;
  EXPECT_EQ(77, GetRegValueVBInteger("Absent", 77, &found));
  EXPECT_EQ(0, found);
  short out = 3;
  EXPECT_EQ(2, GetBinaryReg("Absent", &out, ftVBInteger));
  // GetBinaryReg leaves its output alone when the value is missing. Supplying a default is the
  // work of the GetRegValue functions.
  EXPECT_EQ(3, out);
  EXPECT_EQ(0, _CloseCurrentKey(0));
  ExpectNoBox();
}

TEST_F(Registry, TextReads) {
  const std::string expandable = "%SystemRoot%\\x";
  RawSet("Expand", REG_EXPAND_SZ, expandable.c_str(), DWORD(expandable.size() + 1));
  RawSet("Unended", REG_SZ, "abcd", 4);  // stored without its zero byte
  RawSetText("Long", Repeat('t', 299));
  RawSet("List", REG_MULTI_SZ, "a\0bc\0\0", 6);
  Open(true);
  const std::string longDefault = Repeat('D', 400);

  // Here capacity counts the terminator, unlike in GetVersionString. "Unended" holds 4 bytes
  // without a zero, so capacity 5 fits it and capacity 4 does not. Text that does not fit is never
  // delivered in part: the default takes its place, found becomes 0 and a box appears. The default
  // itself is cut to fit, 400 D's to 259 in a buffer of 260.
  struct {
    const char* name;
    short capacity;
    const char* dflt;
    unsigned long type;
    std::string result;
    short found;
    size_t boxes;
  } cases[] = {
      {"Expand", 40, "d", REG_SZ, expandable, -1, 0},               // not expanded
      {"Unended", 5, "d", REG_SZ, "abcd", -1, 0},                   // terminated by the reader
      {"Unended", 4, "d", REG_SZ, "d", 0, 1},                       // no room for the terminator
      {"Long", 300, nullptr, REG_SZ, Repeat('t', 299), -1, 0},
      {"Long", 260, "", REG_SZ, "", 0, 1},
      {"Long", 260, longDefault.c_str(), REG_SZ, Repeat('D', 259), 0, 1},  // default cut
      {"Absent", 10, "dflt", REG_SZ, "dflt", 0, 0},
      {"Absent", 10, nullptr, REG_SZ, "untouched", 0, 0},
      {"List", 10, nullptr, REG_MULTI_SZ, "a", -1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " capacity " + std::to_string(c.capacity));
    rec.Clear();
    // The 16 extra bytes catch a write beyond the capacity that the reader was told.
    std::vector<char> buffer(c.capacity + 16, '#');
    // "untouched" needs 10 bytes with its terminator, so it is placed only where the capacity has
    // room for it. It shows that a missing value with a null default leaves the buffer as it was.
    if (c.capacity >= 10) strcpy(buffer.data(), "untouched");
    short found = 9;
    _GetRegValueText(c.name, buffer.data(), c.capacity, c.dflt, &found, c.type);
    EXPECT_EQ(c.result, std::string(buffer.data()));
    EXPECT_EQ(c.found, found);
    EXPECT_EQ(c.boxes, rec.boxes.size());
    EXPECT_EQ('#', buffer[c.capacity]) << "written past the capacity";
  }
  // A list read keeps its entries one after the other.
  char list[10];
  memset(list, '#', sizeof list);
  // The table above sees a list just up to its first zero. This read compares all 6 bytes,
  // including the empty entry that ends the list.
  _GetRegValueText("List", list, sizeof list, nullptr, nullptr, REG_MULTI_SZ);
  EXPECT_EQ(std::string("a\0bc\0\0", 6), std::string(list, 6));
  // Sizes are in bytes and include the terminator: the 14 characters of the unexpanded text give
  // 15.
  EXPECT_EQ(short(expandable.size() + 1), GetRegValueSize("Expand"));
  EXPECT_EQ(300, GetRegValueSize("Long"));
  EXPECT_EQ(0, GetRegValueSize("Absent"));
  EXPECT_EQ(0, _CloseCurrentKey(0));
}

TEST_F(Registry, DoubleAndBinaryReads) {
  Open();
  ASSERT_EQ(0, SetRegVBDouble("D", -3.75));
  const unsigned char four[4] = {9, 8, 7, 6};
  ASSERT_EQ(0, SetRegBinary("Four", four, 4));
  short found = 0;
  EXPECT_EQ(-3.75, _GetRegValueVBDouble("D", 1.0, &found));
  EXPECT_EQ(-1, found);
  // Four bytes are no double; a missing value gives the default.
  EXPECT_EQ(1.0, _GetRegValueVBDouble("Four", 1.0, &found));
  EXPECT_EQ(0, found);
  EXPECT_EQ(1.0, _GetRegValueVBDouble("Absent", 1.0, &found));
  EXPECT_EQ(0, found);

  unsigned char buf[8] = {};
  EXPECT_EQ(buf, _GetRegValueBinary("Four", buf, sizeof buf, &found));
  EXPECT_EQ(-1, found);
  EXPECT_EQ(0, memcmp(buf, four, 4));
  found = 5;
  // Four bytes do not fit into two. Unlike the text reader, the binary reader reports this through
  // found alone.
  _GetRegValueBinary("Four", buf, 2, &found);  // longer than the buffer: silent
  EXPECT_EQ(0, found);
  found = 5;
  _GetRegValueBinary("Absent", buf, 2, &found);
  EXPECT_EQ(0, found);
  EXPECT_EQ(0, _CloseCurrentKey(0));
  ExpectNoBox();
}

}  // namespace

// Leaves settings in the product key for reg_query_check.sh, which reads them with `reg query`
// and deletes them. Skipped unless that script runs it.
TEST(RegQuery, WritesValuesForOtherPrograms) {
  // The values written below stay in the registry on purpose, so an ordinary run must not come
  // past this line.
  if (!getenv("VX_REG_QUERY_WRITE")) GTEST_SKIP() << "run by reg_query_check.sh";
  MsgBoxRecorder rec;
  // Being outside the fixture, the test does its setup by hand and has no TearDown, which would
  // delete the values before the script could read them.
  RegResetStateForTests();
  DeleteProductKey();
  SetCurrentHKEY(kHkeyCurrentUser);
  ASSERT_EQ(0, _SetCurrentSubKey(kRegProductKey, 0, 0, 0, kRegKeyAllAccess));
  const unsigned char pos[3] = {1, 2, 0xFF};
  EXPECT_EQ(0, SetRegVBInteger("Options", -1));
  EXPECT_EQ(0, SetRegVBLong("SwapOptions", 0x12345));
  EXPECT_EQ(0, SetRegText("FileVersion", "1.0.0.1"));
  EXPECT_EQ(0, SetRegText("DefaultEditorPath", "C:\\Program Files\\Ed\\ed.exe"));
  EXPECT_EQ(0, SetRegVBDouble("Ratio", 1.5));
  EXPECT_EQ(0, SetRegBinary("Pos", pos, 3));
  // Two entries and the final empty one: the literal's own terminator ends the list.
  EXPECT_EQ(0, SetRegMultiText("StartDirs", "C:\\a\0D:\\b\0"));
  // Closing comes before the script reads, and the check after it confirms that no key is left
  // open in this process.
  EXPECT_EQ(0, _CloseCurrentKey(0));
  EXPECT_EQ(-1, CheckAllRegKeysClosed());
  EXPECT_TRUE(rec.boxes.empty());
}
