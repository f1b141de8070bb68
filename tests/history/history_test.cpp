// Combo-box histories on real combo boxes, stored in the real registry of the test prefix.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "ComboHistory.h"
#include "MsgBoxRecorder.h"
#include "RegAcces.h"

namespace {

// Runs the add, save and load operations of a combo-box history against a live combo box and real
// registry values. A test fills the combo or writes raw bytes to the registry, calls the
// operation, then compares the items, the edit text and the stored bytes. Stored bytes are read
// and written with plain registry calls, so an error shared by save and load cannot hide itself.
// The fixture deletes the product key before and after each test, and a recorder collects message
// boxes so that silent and reported outcomes can be told apart.
const char* const kProductPath = "Software\\Marrowfen\\Vextrace";
using Items = std::vector<std::string>;

// Results are ignored, because the key may not exist yet, as when SetUp runs with nothing stored.
void DeleteProductKey() {
  RegDeleteTreeA(HKEY_CURRENT_USER, kProductPath);
  RegDeleteKeyA(HKEY_CURRENT_USER, kProductPath);
}

// Stores the bytes exactly as given and adds no terminator, which lets tests plant malformed
// lists. A failed assertion leaves only this helper; the calling test goes on.
void RawSet(const char* name, DWORD type, const std::string& bytes) {
  HKEY key;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, kProductPath, 0, nullptr, 0, KEY_ALL_ACCESS,
                                           nullptr, &key, nullptr));
  RegSetValueExA(key, name, 0, type, reinterpret_cast<const BYTE*>(bytes.data()), DWORD(bytes.size()));
  RegCloseKey(key);
}

// The stored bytes of a value, or "<none>".
std::string RawGet(const char* name) {
  HKEY key;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kProductPath, 0, KEY_READ, &key) != ERROR_SUCCESS) return "<none>";
  DWORD type = 0, size = 0;
  std::string bytes = "<none>";
  // The first query passes no data pointer and only obtains the size; the second fetches that many
  // bytes, zeros included.
  if (RegQueryValueExA(key, name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
    bytes.assign(size, '\0');
    RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&bytes[0]), &size);
    if (type != REG_MULTI_SZ) bytes = "<wrong type>";
  }
  RegCloseKey(key);
  return bytes;
}

// Each item gets its own zero and the list one more: {"a", "b"} becomes a, 0, b, 0, 0, five bytes.
// The empty list is two zeros, built with an explicit length because a plain literal would end at
// the first zero.
std::string Joined(const Items& items) {  // the stored form of a list
  std::string s;
  for (const std::string& i : items) s += i + '\0';
  return items.empty() ? std::string("\0\0", 2) : s + '\0';
}

class History : public ::testing::Test {
 protected:
  void SetUp() override {
    RegResetStateForTests();
    DeleteProductKey();
    combo = CreateWindowExA(0, "COMBOBOX", "", WS_POPUP | CBS_DROPDOWN | CBS_AUTOHSCROLL, 0, 0, 200, 200,
                            nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(nullptr, combo);
    // The 64 extra bytes are a guard zone behind the size the operations may use;
    // ExpectGuardIntact looks for changed '#' there.
    buffer.assign(kHistoryBufferSize + 64, '#');
  }
  void TearDown() override {
    DestroyWindow(combo);
    RegResetStateForTests();
    DeleteProductKey();
  }

  // The text is set last because resetting the combo also clears its edit field. The combo has no
  // sort style, so added strings keep their order.
  void Fill(const Items& items, const std::string& text) {
    SendMessageA(combo, CB_RESETCONTENT, 0, 0);
    for (const std::string& i : items) SendMessageA(combo, CB_ADDSTRING, 0, LPARAM(i.c_str()));
    SetWindowTextA(combo, text.c_str());
  }
  Items ItemsOf() {
    Items out;
    int n = int(SendMessageA(combo, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
      // CB_GETLBTEXT takes no buffer size, so the array must be larger than the longest item; the
      // longest one used here has 899 characters.
      char text[1024] = "";
      SendMessageA(combo, CB_GETLBTEXT, i, LPARAM(text));
      out.push_back(text);
    }
    return out;
  }
  std::string Text() {
    char text[1024] = "";
    GetWindowTextA(combo, text, sizeof text);
    return text;
  }
  // The work buffer must never be written past its 900 bytes.
  void ExpectGuardIntact() {
    for (size_t i = kHistoryBufferSize; i < buffer.size(); ++i)
      ASSERT_EQ('#', buffer[i]) << "work buffer overrun at " << i;
  }

  HWND combo = nullptr;
  std::vector<char> buffer;
  MsgBoxRecorder rec;
};

TEST_F(History, AddMovesTheEditTextToTheTop) {
  Items ten;
  for (int i = 0; i < 10; ++i) ten.push_back("e" + std::to_string(i));
  Items tenAfterNew = {"new"};
  // Leaving out the last element drops e9, so the expected list is new, e0 to e8: ten entries
  // again.
  tenAfterNew.insert(tenAfterNew.end(), ten.begin(), ten.end() - 1);

  struct {
    const char* what;
    Items before;
    std::string text;
    bool ignoreCase;
    Items after;
  } cases[] = {
      {"empty text keeps the items", {"a", "b"}, "", true, {"a", "b"}},
      {"new entry goes first", {"a", "b"}, "c", true, {"c", "a", "b"}},
      {"item 3 moves to the top", {"a", "b", "c", "d", "e"}, "d", false, {"d", "a", "b", "c", "e"}},
      {"case ignored: one entry, the new spelling", {"x", "Abc", "y"}, "ABC", true, {"ABC", "x", "y"}},
      {"case respected: two entries", {"x", "Abc", "y"}, "ABC", false, {"ABC", "x", "Abc", "y"}},
      {"every duplicate goes", {"a", "A", "b", "a"}, "a", true, {"a", "b"}},
      {"eleventh entry drops the oldest", ten, "new", true, tenAfterNew},
      {"existing entry of a full list keeps all ten", ten, "e9", true,
       {"e9", "e0", "e1", "e2", "e3", "e4", "e5", "e6", "e7", "e8"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Fill(c.before, c.text);
    AddToHistory(combo, c.ignoreCase);
    EXPECT_EQ(c.after, ItemsOf());
    // The edit text must survive the reordering, even when its own entry was removed and put back
    // on top.
    EXPECT_EQ(c.text, Text());
  }
}

TEST_F(History, SaveAndLoadRoundTrip) {
  Fill({"*.cpp;*.h", "*.txt", "C:\\Program Files\\x"}, "*.cpp;*.h");
  SaveHistory(combo, "FileSpec", buffer.data(), false);
  EXPECT_EQ(Joined({"*.cpp;*.h", "*.txt", "C:\\Program Files\\x"}), RawGet("FileSpec"));

  // A text that is not in the stored list shows that the load itself sets the edit field to the
  // first item.
  Fill({}, "typed");
  LoadHistory(combo, "FileSpec", buffer.data(), false);
  EXPECT_EQ(Items({"*.cpp;*.h", "*.txt", "C:\\Program Files\\x"}), ItemsOf());
  EXPECT_EQ("*.cpp;*.h", Text());
  EXPECT_EQ(nullptr, RegCurrentKeyHandleForTests());  // opened and closed by the operations
  EXPECT_TRUE(rec.boxes.empty());
  ExpectGuardIntact();
}

TEST_F(History, CallerOpensTheKeyForABatch) {
  SetCurrentHKEY(kHkeyCurrentUser);
  ASSERT_EQ(0, _SetCurrentSubKey(kRegProductKey, 0, 0, 0));
  Fill({"one", "two"}, "one");
  // With true as the last argument the operation works on the key the caller opened and leaves it
  // open, so a second save can follow directly.
  SaveHistory(combo, "SearchString", buffer.data(), true);
  Fill({"dir"}, "dir");
  SaveHistory(combo, "StartDirs", buffer.data(), true);
  EXPECT_NE(nullptr, RegCurrentKeyHandleForTests());  // still the caller's
  EXPECT_EQ(0, _CloseCurrentKey(0));

  ASSERT_EQ(0, _SetCurrentSubKey(kRegProductKey, -1, 0, 0));
  Fill({}, "");
  LoadHistory(combo, "SearchString", buffer.data(), true);
  EXPECT_EQ(Items({"one", "two"}), ItemsOf());
  EXPECT_EQ(0, _CloseCurrentKey(0));
  EXPECT_TRUE(rec.boxes.empty());
}

TEST_F(History, LoadAppendsAfterExistingItems) {
  RawSet("StartDirs", REG_MULTI_SZ, Joined({"C:\\a", "D:\\b"}));
  // The existing item stays on top of the list, yet the edit text becomes the first loaded item,
  // not the first one listed.
  Fill({"kept"}, "kept");
  LoadHistory(combo, "StartDirs", buffer.data(), false);
  EXPECT_EQ(Items({"kept", "C:\\a", "D:\\b"}), ItemsOf());
  EXPECT_EQ("C:\\a", Text());
}

TEST_F(History, EmptyListIsTwoZeroBytesAndLoadsAsCleared) {
  Fill({}, "");
  SaveHistory(combo, "SwapStrings", buffer.data(), false);
  EXPECT_EQ(std::string("\0\0", 2), RawGet("SwapStrings"));
  // The old items make the clearing visible: a stored empty list removes them, whereas a list with
  // entries is appended to them.
  Fill({"old", "older"}, "old");
  LoadHistory(combo, "SwapStrings", buffer.data(), false);
  EXPECT_EQ(Items(), ItemsOf());
  EXPECT_EQ("", Text());
  EXPECT_TRUE(rec.boxes.empty());
}

TEST_F(History, FirstStartLoadsNothingSilently) {
  Fill({"old"}, "old");
  // A missing value is treated like an empty list: items and text are cleared and no box appears.
  LoadHistory(combo, "SearchString", buffer.data(), false);
  EXPECT_EQ(Items(), ItemsOf());
  EXPECT_EQ("", Text());
  EXPECT_TRUE(rec.boxes.empty());
  EXPECT_EQ("<none>", RawGet("SearchString"));  // a load creates nothing
}

// A save whose entries would not fit into the 900 bytes a load accepts leaves out the oldest.
TEST_F(History, SaveKeepsTheStoredValueWithinItsLimit) {
  // An entry here has 101 characters and takes 102 bytes with its zero. Eight need 8 * 102 + 1 =
  // 817 bytes, nine would need 919, over the limit of 900. A single entry of 898 gives 898 + 2 =
  // 900 and just fits; 899 gives 901, and then the shorter entry after it is left out too.
  const std::string e100(100, 'x');
  struct {
    const char* what;
    Items items;
    Items stored;
  } cases[] = {
      {"ten entries of 100 keep the newest eight",
       {e100 + "0", e100 + "1", e100 + "2", e100 + "3", e100 + "4", e100 + "5", e100 + "6", e100 + "7",
        e100 + "8", e100 + "9"},
       {e100 + "0", e100 + "1", e100 + "2", e100 + "3", e100 + "4", e100 + "5", e100 + "6", e100 + "7"}},
      {"one entry that fills the value exactly", {std::string(898, 'f')}, {std::string(898, 'f')}},
      {"one entry a byte too long", {std::string(899, 'g'), "short"}, {}},
      {"empty items are not stored", {"a", "", "b"}, {"a", "b"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SendMessageA(combo, CB_RESETCONTENT, 0, 0);
    // Index -1 appends at the end. The edit text stays empty after the reset, so what is stored
    // comes from the list items alone.
    for (const std::string& i : c.items) SendMessageA(combo, CB_INSERTSTRING, -1, LPARAM(i.c_str()));
    SaveHistory(combo, "SearchString", buffer.data(), false);
    ExpectGuardIntact();
    std::string stored = RawGet("SearchString");
    EXPECT_EQ(Joined(c.stored), stored);
    EXPECT_LE(stored.size(), size_t(kHistoryBufferSize));
    // And it loads back whole, without a box.
    Fill({}, "");
    LoadHistory(combo, "SearchString", buffer.data(), false);
    EXPECT_EQ(c.stored, ItemsOf());
    EXPECT_TRUE(rec.boxes.empty());
  }
}

// A value that is too long (950 + 2 = 952 bytes) or of another type gives one box and an empty
// combo. Missing end zeros are tolerated: the items load without a box.
TEST_F(History, UnreadableStoredValuesLoadAsEmpty) {
  struct {
    const char* what;
    DWORD type;
    std::string bytes;
    size_t boxes;
    Items items;
  } cases[] = {
      {"longer than 900 bytes", REG_MULTI_SZ, Joined({std::string(950, 'l')}), 1, {}},
      {"not a list", REG_DWORD, std::string("\1\0\0\0", 4), 1, {}},
      {"list without its final zero", REG_MULTI_SZ, std::string("a\0b\0", 4), 0, {"a", "b"}},
      {"text without any zero", REG_MULTI_SZ, std::string("abc", 3), 0, {"abc"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RawSet("FileSpec", c.type, c.bytes);
    // Boxes are counted per case, so those of the case before must go first.
    rec.Clear();
    Fill({}, "old");
    LoadHistory(combo, "FileSpec", buffer.data(), false);
    EXPECT_EQ(c.boxes, rec.boxes.size());
    EXPECT_EQ(c.items, ItemsOf());
    EXPECT_EQ(c.items.empty() ? "" : c.items[0], Text());
    ExpectGuardIntact();
    // The key must be closed again after a failed load as well.
    EXPECT_EQ(nullptr, RegCurrentKeyHandleForTests());
  }
}

}  // namespace
