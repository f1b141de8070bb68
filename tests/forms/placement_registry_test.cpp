// WWindowPlacement and TPositionForm against the registry.
#include <gtest/gtest.h>
#include <windows.h>
#include <cstring>
#include "FormsTestUtil.h"
#include "MAIN2.h"
#include "MsgBoxRecorder.h"
#include "PositForm.h"

namespace {

// Runs WWindowPlacement and TPositionForm on live windows, then reads the stored value back or
// opens a second form to see what was kept. The fixture deletes both test keys around each test,
// so nothing is stored unless the test writes it. Both classes save when they are destroyed, so
// the inner scopes decide when the value is written, and SetKeyPath(nullptr) lets a test end
// without a save.
const char kMainKey[] = "VxFormsTestMain";
const char kPosSubkey[] = "VxFormsTestPos";
// The form is given only kPosSubkey, while the registry helpers need the path with its parent key,
// so the two names must stay in step.
const char kPosKey[] = "Vextrace\\VxFormsTestPos";

class PlainForm : public vx::TForm {
 public:
  PlainForm(int x, int y, int w, int h) {
    vx::FormSpec spec;
    spec.caption = "placement test";
    spec.width = 300;
    spec.height = 200;
    Create(spec);
    // Comes after Create, so the arguments replace the 300 x 200 of the spec.
    SetBounds(x, y, w, h);
  }
};

class PlacementRegistry : public testing::Test {
 protected:
  void SetUp() override {
    formstest::InitOnce();
    // Cleared here too, because a run that broke off before TearDown leaves its keys behind.
    formstest::DeleteTestKey(kMainKey);
    formstest::DeleteTestKey(kPosKey);
  }
  void TearDown() override {
    formstest::DeleteTestKey(kMainKey);
    formstest::DeleteTestKey(kPosKey);
  }
};

TEST_F(PlacementRegistry, FirstRunLimitsTheWindowsOwnRectangle) {
  PlainForm form(520, 420, 700, 500);
  // Declared after the form and so destroyed before it: the save in the destructor still finds a
  // live window.
  WWindowPlacement p(form.Handle(), kMainKey);
  EXPECT_FALSE(p.FromRegistry());
  // The size of WINDOWPLACEMENT: three 4-byte fields, two points of 8 bytes and a rectangle of 16.
  EXPECT_EQ(44u, p.length);
  // 700 reaches the width limit of 640 and 500 the height limit of 480, so both axes start at 0
  // and end at 639 and 479.
  EXPECT_EQ(0, p.rcNormalPosition.left);
  EXPECT_EQ(0, p.rcNormalPosition.top);
  EXPECT_EQ(639, p.rcNormalPosition.right);
  EXPECT_EQ(479, p.rcNormalPosition.bottom);
  EXPECT_EQ(0u, p.flags & WPF_SETMINPOSITION);
}

TEST_F(PlacementRegistry, SaveWritesTheStructureOnceAsBinary) {
  PlainForm form(40, 30, 500, 400);
  std::string data;
  {
    WWindowPlacement p(form.Handle(), kMainKey);
    p.SavePlacement();
    EXPECT_TRUE(p.Saved());
    // Stops the test on failure, since the memcpy below needs all 44 bytes.
    ASSERT_EQ(static_cast<DWORD>(REG_BINARY), formstest::ReadValue(kMainKey, kPlacementValue, data));
    ASSERT_EQ(44u, data.size());
    WINDOWPLACEMENT stored;
    memcpy(&stored, data.data(), 44);
    EXPECT_EQ(44u, stored.length);
    EXPECT_EQ(40, stored.rcNormalPosition.left);
    EXPECT_EQ(30, stored.rcNormalPosition.top);
    // The rectangle holds edges, not sizes: 40 + 500 = 540 and 30 + 400 = 430.
    EXPECT_EQ(540, stored.rcNormalPosition.right);
    EXPECT_EQ(430, stored.rcNormalPosition.bottom);
    // Already saved: the destructor must not write again.
    formstest::DeleteTestKey(kMainKey);
  }
  // Type 0 means no value: the key was deleted while p was alive, so a second save would have
  // brought it back.
  EXPECT_EQ(0u, formstest::ReadValue(kMainKey, kPlacementValue, data));
}

TEST_F(PlacementRegistry, DestructorSavesWhenNotSavedYet) {
  PlainForm form(60, 70, 320, 240);
  { WWindowPlacement p(form.Handle(), kMainKey); }
  std::string data;
  EXPECT_EQ(static_cast<DWORD>(REG_BINARY), formstest::ReadValue(kMainKey, kPlacementValue, data));
  EXPECT_EQ(44u, data.size());
}

TEST_F(PlacementRegistry, StoredPlacementIsLoadedAndApplied) {
  WINDOWPLACEMENT wp{};
  wp.length = 44;
  wp.showCmd = SW_SHOWNORMAL;
  wp.rcNormalPosition = {110, 120, 510, 420};
  formstest::WriteValue(kMainKey, kPlacementValue, REG_BINARY, &wp, 44);
  // Starts with other bounds than the stored ones, so the values checked below can only come from
  // ApplyPlacement.
  PlainForm form(0, 0, 200, 100);
  WWindowPlacement p(form.Handle(), kMainKey);
  EXPECT_TRUE(p.FromRegistry());
  EXPECT_EQ(110, p.rcNormalPosition.left);
  EXPECT_EQ(420, p.rcNormalPosition.bottom);
  p.ApplyPlacement();
  EXPECT_EQ(110, form.Left());
  EXPECT_EQ(120, form.Top());
  EXPECT_EQ(400, form.Width());
  EXPECT_EQ(300, form.Height());
  p.SetKeyPath(nullptr);  // nothing to save
}

TEST_F(PlacementRegistry, ValuesOfAnotherSizeAreNotAPlacement) {
  // A shorter value would leave an empty rectangle; a longer one is not read at all.
  const DWORD sizes[] = {4, 20, 43, 45, 60};
  for (DWORD size : sizes) {
    std::string bytes(size, '\x07');
    formstest::WriteValue(kMainKey, kPlacementValue, REG_BINARY, bytes.data(), size);
    PlainForm form(520, 420, 700, 500);
    WWindowPlacement p(form.Handle(), kMainKey);
    EXPECT_FALSE(p.FromRegistry()) << size;
    EXPECT_EQ(44u, p.length) << size;
    EXPECT_EQ(639, p.rcNormalPosition.right) << size;
    p.SetKeyPath(nullptr);
  }
}

TEST_F(PlacementRegistry, ValueOfTheWrongTypeIsReportedAndIgnored) {
  DWORD v = 7;
  formstest::WriteValue(kMainKey, kPlacementValue, REG_DWORD, &v, 4);
  MsgBoxRecorder boxes;
  PlainForm form(10, 10, 300, 200);
  WWindowPlacement p(form.Handle(), kMainKey);
  EXPECT_FALSE(p.FromRegistry());
  ASSERT_EQ(1u, boxes.boxes.size());
  EXPECT_NE(std::string::npos, boxes.boxes[0].text.find("Dud Registry value type"));
  p.SetKeyPath(nullptr);
}

TEST_F(PlacementRegistry, KeyPathIsCopied) {
  char key[32];
  strcpy(key, kMainKey);
  WWindowPlacement p(nullptr, key);
  strcpy(key, "changed");
  EXPECT_STREQ(kMainKey, p.KeyPath());
  // Without a path the destructor has nothing to save, which matters here because there is no
  // window.
  p.SetKeyPath(nullptr);
  EXPECT_EQ(nullptr, p.KeyPath());
}

class PosForm : public TPositionForm {
 public:
  explicit PosForm(const char* subkey) : TPositionForm(nullptr, subkey, Spec()) {}
  // Static because it is called for the base class's argument, before the PosForm members exist.
  static vx::FormSpec Spec() {
    vx::FormSpec s;
    s.caption = "position test";
    s.clientWidth = 300;
    s.clientHeight = 150;
    s.border = vx::bsSingle;
    return s;
  }
};

TEST_F(PlacementRegistry, DialogPositionRoundTrip) {
  {
    PosForm f(kPosSubkey);
    f.SetLeft(-5);
    f.SetTop(100);
  }
  std::string data;
  ASSERT_EQ(static_cast<DWORD>(REG_DWORD), formstest::ReadValue(kPosKey, kWindowPosValue, data));
  DWORD v;
  memcpy(&v, data.data(), 4);
  // The left edge is in the low word (-5 is 0xFFFB), the top in the high word (100 is 0x0064). The
  // raw -5 is stored; it becomes 30 only on loading.
  EXPECT_EQ(0x0064FFFBu, v);
  PosForm again(kPosSubkey);
  EXPECT_EQ(30, again.Left());
  EXPECT_EQ(100, again.Top());
  again.SetLeft(200);
  again.SetTop(150);
}

TEST_F(PlacementRegistry, DialogAtMinusOneStoresNoPosition) {
  {
    PosForm f(kPosSubkey);
    f.SetLeft(-1);
    f.SetTop(-1);
  }
  std::string data;
  ASSERT_EQ(static_cast<DWORD>(REG_DWORD), formstest::ReadValue(kPosKey, kWindowPosValue, data));
  DWORD v;
  memcpy(&v, data.data(), 4);
  // Two words of 0xFFFF give the very value that stands for no position.
  EXPECT_EQ(0xFFFFFFFFu, v);
  PosForm again(kPosSubkey);  // designed (system) position, not the 30/30 of a negative one
  EXPECT_FALSE(again.Left() == 30 && again.Top() == 30);
}

TEST_F(PlacementRegistry, DialogBeyondTheScreenComesBackInside) {
  int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
  DWORD v = static_cast<DWORD>(EncodeWindowPos(sw - 20, sh - 20));
  formstest::WriteValue(kPosKey, kWindowPosValue, REG_DWORD, &v, 4);
  PosForm f(kPosSubkey);
  EXPECT_EQ(sw - f.Width() - 10, f.Left());
  EXPECT_EQ(sh - f.Height() - 10, f.Top());
}

TEST_F(PlacementRegistry, MinimizedDialogKeepsItsCorner) {
  {
    PosForm f(kPosSubkey);
    f.SetLeft(140);
    f.SetTop(90);
    // Windows parks a minimized window far off the screen, so the saved corner has to be that of
    // the restored window.
    ShowWindow(f.Handle(), SW_SHOWMINNOACTIVE);
  }
  PosForm again(kPosSubkey);
  EXPECT_EQ(140, again.Left());
  EXPECT_EQ(90, again.Top());
}

}  // namespace
