// TMinMaxForm and TPositionForm: status texts, hints, placement at start-up and restore.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <cstring>
#include "FormsTestUtil.h"
#include "MAIN2.h"
#include "PositForm.h"

using namespace vx;

namespace {

const char kKey[] = "VxFormsTestMinMax";

// The width of 580 leaves the left-hand panel 460 minus the frame once the default 120 is reserved
// on the right.
FormSpec MainSpec() {
  FormSpec s;
  s.className = "TVxTestMain";
  s.caption = "min max test";
  s.width = 580;
  s.height = 506;
  return s;
}

class MinMax : public TMinMaxForm {
 public:
  explicit MinMax(int reserved = 120) : TMinMaxForm(nullptr, kKey, reserved, MainSpec()) {}
};

class BaseForms : public testing::Test {
 protected:
  // The keys are deleted before each test as well as after, because a placement left by an
  // interrupted run would move or maximize the next form.
  void SetUp() override {
    formstest::InitOnce();
    formstest::DeleteTestKey(kKey);
    formstest::DeleteTestKey("Vextrace\\VxFormsTestDlg");
  }
  // The application object is shared by all the tests. A minimized start changes its flags, and
  // MainForm would go on pointing at a form that was local to the finished test.
  void TearDown() override {
    formstest::DeleteTestKey(kKey);
    formstest::DeleteTestKey("Vextrace\\VxFormsTestDlg");
    Application().ShowMainForm = true;
    Application().SetStartMinimized(false);
    Application().MainForm = nullptr;
  }
};

// SB_GETPARTS fills in the right edge of each panel in client coordinates. The array holds eight,
// so the panel index must stay between 0 and 7.
int PanelRightEdge(TStatusBar* bar, int panel) {
  int edges[8] = {};
  SendMessageA(bar->Handle(), SB_GETPARTS, 8, reinterpret_cast<LPARAM>(edges));
  return edges[panel];
}

TEST_F(BaseForms, StatusTextsAndPanels) {
  MinMax form;
  ASSERT_NE(nullptr, form.StatusBar);
  ASSERT_EQ(2, form.StatusBar->PanelCount());
  EXPECT_EQ(form.ClientWidth() - 120, PanelRightEdge(form.StatusBar, 0));

  // A text gets one leading blank, so an empty text shows as a single blank, while null clears the
  // panel completely.
  struct {
    const char* text;
    const char* shown;
  } cases[] = {{"abc", " abc"}, {nullptr, ""}, {"", " "}, {"**** SEARCHING ****", " **** SEARCHING ****"}};
  for (auto& c : cases) {
    form.SetStatusText(c.text, 0);
    EXPECT_EQ(c.shown, form.StatusBar->PanelText(0)) << (c.text ? c.text : "(null)");
  }

  // A text for the right-hand panel makes that panel as wide as the text needs.
  const char* right = "Files: 12345";
  int width = form.StatusTextWidth(right);
  EXPECT_GT(width, 0);
  EXPECT_EQ(0, form.StatusTextWidth(nullptr));
  EXPECT_EQ(0, form.StatusTextWidth(""));
  form.SetStatusText(right, 1);
  // The reserved width is the measured text plus 8 pixels and replaces the 120 given at
  // construction, so panel 0 now ends further left or right accordingly.
  EXPECT_EQ(width + 8, form.ReservedWidth());
  EXPECT_EQ(" Files: 12345", form.StatusBar->PanelText(1));
  EXPECT_EQ(form.ClientWidth() - (width + 8), PanelRightEdge(form.StatusBar, 0));

  // Panel 0 follows the width of the form.
  form.SetBounds(form.Left(), form.Top(), form.Width() + 50, form.Height());
  EXPECT_EQ(form.ClientWidth() - (width + 8), PanelRightEdge(form.StatusBar, 0));
}

TEST_F(BaseForms, StatusBarHeightFollowsTheFont) {
  // The sign matters: in Windows font terms a negative height measures the characters alone and a
  // positive one the whole cell, so -11 needs a taller bar than 11.
  EXPECT_EQ(19, TMinMaxForm::StatusBarHeightFor(-11));
  EXPECT_EQ(17, TMinMaxForm::StatusBarHeightFor(11));
  MinMax form;
  EXPECT_GE(form.StatusBar->Height(), 19);
}

TEST_F(BaseForms, HintsGoToTheActiveFormsStatusBar) {
  MinMax form;
  // Activation is called directly, so the test does not depend on which window the desktop really
  // brings to the front.
  form.FormActivate();
  Application().SetHint("Tip|The long text");
  EXPECT_EQ("The long text", form.StatusBar->PanelText(0));
  Application().SetHint("No bar");
  EXPECT_EQ("No bar", form.StatusBar->PanelText(0));

  // A menu item's hint while it is selected.
  TAction& a = form.Actions().Add({"FilePrint", "File", "&Print...", "Ctrl+P", "Print|Print the output list", 2, true});
  TMainMenu menu(form);
  HMENU file = menu.AddPopup("&File");
  int item = menu.AddItem(file, a);
  form.SetMenu(&menu);
  // The low word carries the item's id, the high word its flags, and the last argument the menu
  // that holds it.
  SendMessageA(form.Handle(), WM_MENUSELECT, MAKEWPARAM(item, MF_STRING), reinterpret_cast<LPARAM>(file));
  EXPECT_EQ("Print the output list", form.StatusBar->PanelText(0));
  // Flags of 0xFFFF with a null menu are how Windows says that the menu has closed, which must
  // clear the hint.
  SendMessageA(form.Handle(), WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
  EXPECT_EQ("", form.StatusBar->PanelText(0));

  form.SetStatusText("busy", 0);
  // Deactivation clears the panel even when its text was set as a status and not as a hint.
  form.FormDeactivate();
  EXPECT_EQ("", form.StatusBar->PanelText(0));

  // A dialog activated later takes the hints over.
  {
    vx::FormSpec s;
    s.clientWidth = 200;
    s.clientHeight = 100;
    TPositionForm dialog(&form, "VxFormsTestDlg", s);
    dialog.FormActivate();
    Application().SetHint("Short|Dialog text");
    EXPECT_EQ("Dialog text", dialog.StatusBar->SimpleText());
  }
  EXPECT_FALSE(Application().OnHint) << "a destroyed form leaves no hint handler behind";
}

TEST_F(BaseForms, PlacementIsSavedAtDestruction) {
  {
    // The inner block ends the form's life, which writes the placement before the registry is read
    // below.
    MinMax form;
    ShowWindow(form.Handle(), SW_SHOWNORMAL);
    form.SetBounds(33, 44, 600, 450);
  }
  std::string data;
  ASSERT_EQ(static_cast<DWORD>(REG_BINARY), formstest::ReadValue(kKey, kPlacementValue, data));
  // WINDOWPLACEMENT takes 44 bytes: three 4-byte numbers, two points of 8 bytes and a rectangle of
  // 16.
  ASSERT_EQ(44u, data.size());
  WINDOWPLACEMENT wp;
  memcpy(&wp, data.data(), 44);
  EXPECT_EQ(33, wp.rcNormalPosition.left);
  EXPECT_EQ(44, wp.rcNormalPosition.top);
  // The stored rectangle holds edges, not sizes: 33 + 600 = 633 across and 44 + 450 = 494 down.
  EXPECT_EQ(633, wp.rcNormalPosition.right);
  EXPECT_EQ(494, wp.rcNormalPosition.bottom);

  MinMax again;  // and comes back there
  EXPECT_TRUE(again.Placement().FromRegistry());
  EXPECT_EQ(33, again.Left());
  EXPECT_EQ(44, again.Top());
}

// Windows can let a show command given by the launching process take the place of the one in the
// program's first ShowWindow call, so tests of the stored state are skipped in that case.
bool StartedWithShowCommand() {
  STARTUPINFOA si{};
  si.cb = sizeof si;
  GetStartupInfoA(&si);
  return (si.dwFlags & STARTF_USESHOWWINDOW) != 0;
}

TEST_F(BaseForms, StoredMaximizedComesBackMaximized) {
  if (StartedWithShowCommand()) GTEST_SKIP() << "the test process was given a show command";
  WINDOWPLACEMENT wp{};
  wp.length = 44;
  wp.showCmd = SW_SHOWMAXIMIZED;
  wp.rcNormalPosition = {50, 60, 650, 500};
  // The value must be in place before the form is constructed, since the checks follow
  // construction directly.
  formstest::WriteValue(kKey, kPlacementValue, REG_BINARY, &wp, 44);
  MinMax form;
  EXPECT_TRUE(form.IsMaximized());
  EXPECT_TRUE(form.Visible());
  EXPECT_FALSE(Application().StartMinimized());
}

TEST_F(BaseForms, MinimizedStartRestoresMaximized) {
  if (StartedWithShowCommand()) GTEST_SKIP() << "the test process was given a show command";
  // Stored while minimized from maximized: the program starts on the task bar only.
  WINDOWPLACEMENT wp{};
  wp.length = 44;
  wp.showCmd = SW_SHOWMINIMIZED;
  wp.flags = WPF_RESTORETOMAXIMIZED;
  wp.rcNormalPosition = {50, 60, 650, 500};
  formstest::WriteValue(kKey, kPlacementValue, REG_BINARY, &wp, 44);
  MinMax form;
  Application().MainForm = &form;
  // The maximized state is only remembered here; the form stays hidden until it is shown, and the
  // restore below uses the remembered state up.
  EXPECT_TRUE(form.PendingMaximize());
  EXPECT_TRUE(Application().StartMinimized());
  EXPECT_FALSE(Application().ShowMainForm);
  EXPECT_FALSE(form.Visible());

  ShowWindow(form.Handle(), SW_SHOWMINNOACTIVE);  // what Run does for a minimized start
  EXPECT_TRUE(IsIconic(form.Handle()));
  formstest::WaitForWindowManager();               // now on the task bar
  ShowWindow(form.Handle(), SW_RESTORE);           // the user restores it
  formstest::Pump();
  EXPECT_FALSE(form.PendingMaximize());
  EXPECT_TRUE(form.IsMaximized());
  EXPECT_TRUE(form.Visible());
  WINDOWPLACEMENT now{};
  now.length = sizeof now;
  ASSERT_TRUE(GetWindowPlacement(form.Handle(), &now));
  EXPECT_EQ(50, now.rcNormalPosition.left) << "the stored rectangle is the one it comes back to";
  EXPECT_EQ(60, now.rcNormalPosition.top);
}

TEST_F(BaseForms, DialogGrowsByItsStatusBar) {
  vx::FormSpec s;
  s.clientWidth = 335;
  s.clientHeight = 84;
  s.border = bsSingle;
  TForm plain;
  plain.Create(s);
  TPositionForm dialog(nullptr, "VxFormsTestDlg", s);
  // The plain form with the same spec supplies the frame and caption height, so the difference is
  // the status bar alone. The client area asked for stays 84 high above the bar.
  EXPECT_EQ(plain.Height() + dialog.StatusBar->Height(), dialog.Height());
  EXPECT_EQ(84, dialog.ClientHeight() - dialog.StatusBar->Height());
  EXPECT_TRUE(dialog.StatusBar->Simple());
  // Unlike the panels of the main form, this simple bar shows the text without a leading blank.
  dialog.SetStatusText("hello");
  EXPECT_EQ("hello", dialog.StatusBar->SimpleText());
  dialog.SetStatusText(nullptr);
  EXPECT_EQ("", dialog.StatusBar->SimpleText());
  EXPECT_EQ("Vextrace\\VxFormsTestDlg", dialog.KeyPath());
}

}  // namespace
