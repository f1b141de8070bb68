// The about box: its texts, its links, and a real modal show closed by its OK button.
// This test program carries a version resource with the file version 2.7.0.5.
#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>

#include <memory>
#include <string>
#include <vector>

#include "About.h"
#include "MsgBoxRecorder.h"

namespace {

std::vector<std::string> g_opened;
// ShellExecute reports success as a value above 32, so 42 stands for a link that opened.
INT_PTR g_openResult = 42;
DWORD g_openError = 0;

// Records the address instead of starting a browser. The last error is set after push_back, whose
// allocation could change it, so the caller finds the scripted value.
INT_PTR FakeOpen(HWND, const char* url) {
  g_opened.push_back(url);
  SetLastError(g_openError);
  return g_openResult;
}

// Puts FakeOpen in place for each test and restores the former opener afterwards. The scripted
// result and error return to success each time, so one test's failure cannot reach the next.
class About : public testing::Test {
 protected:
  void SetUp() override {
    vx::Application().Initialize();
    g_opened.clear();
    g_openResult = 42;
    g_openError = 0;
    previous_ = SetUrlOpener(&FakeOpen);
  }
  void TearDown() override { SetUrlOpener(previous_); }
  // Sends the notification a static label gives its parent when clicked. SendMessageA returns only
  // after the box has handled it, so callers can check the outcome at once.
  void Click(TAboutBox& box, int id) {
    HWND label = box.Control(id)->Handle();
    SendMessageA(box.Handle(), WM_COMMAND, MAKEWPARAM(id, STN_CLICKED), reinterpret_cast<LPARAM>(label));
  }
  TUrlOpener previous_ = nullptr;
};

TEST_F(About, ShowsProductVersionAndMaker) {
  TAboutBox box(nullptr);
  ASSERT_NE(box.Handle(), nullptr);
  EXPECT_EQ(box.Caption(), "About Vextrace");
  EXPECT_EQ(box.Text(TAboutBox::idProductName), "Vextrace");
  EXPECT_EQ(box.Text(TAboutBox::idVersion), "Version 2.7.0.5");
  EXPECT_EQ(box.Text(TAboutBox::idCompanyName), "Marrowfen Pty Ltd");
  EXPECT_EQ(box.Text(TAboutBox::idEmailAddr), "Email: see link on website");
  EXPECT_EQ(box.Text(TAboutBox::idWebAddress), kWebAddress);
  EXPECT_EQ(box.Text(TAboutBox::idOKButton), "OK");
  EXPECT_EQ(box.DefaultButton(), TAboutBox::idOKButton);
  // Client area as designed (at 96 dpi).
  EXPECT_EQ(box.ClientWidth(), box.Scale(307));
  EXPECT_EQ(box.ClientHeight(), box.Scale(279));
}

TEST_F(About, EveryLinkOpensTheSameAddress) {
  MsgBoxRecorder boxes;
  TAboutBox box(nullptr);
  for (int id : {TAboutBox::idCompanyName, TAboutBox::idEmailAddr, TAboutBox::idWebAddress}) Click(box, id);
  ASSERT_EQ(g_opened.size(), 3u);
  for (const std::string& url : g_opened) EXPECT_EQ(url, std::string("http://") + kWebAddress);
  EXPECT_TRUE(boxes.boxes.empty());
  // Clicks elsewhere open nothing.
  Click(box, TAboutBox::idVersion);
  EXPECT_EQ(g_opened.size(), 3u);
}

TEST_F(About, FailedOpenIsReportedWithTheSystemText) {
  struct Case {
    INT_PTR result;
    DWORD lastError;
    DWORD code;  // whose system text the report carries
  };
  // The second row needs a translation, since SE_ERR_NOASSOC is 31 but ERROR_NO_ASSOCIATION is
  // 1155; in the third, SE_ERR_FNF and ERROR_FILE_NOT_FOUND are both 2.
  const Case cases[] = {
      {SE_ERR_NOASSOC, ERROR_NO_ASSOCIATION, ERROR_NO_ASSOCIATION},
      {SE_ERR_NOASSOC, 0, ERROR_NO_ASSOCIATION},  // no last error: taken from the result
      {SE_ERR_FNF, 0, ERROR_FILE_NOT_FOUND},
  };
  TAboutBox box(nullptr);
  for (const Case& k : cases) {
    MsgBoxRecorder boxes;
    g_openResult = k.result;
    g_openError = k.lastError;
    Click(box, TAboutBox::idWebAddress);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    char system[256] = "";
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, k.code, 0, system,
                   sizeof system, nullptr);
    const std::string& text = boxes.boxes[0].text;
    EXPECT_EQ(text.rfind("Unable to start web browser", 0), 0u) << text;
    std::string first(system);
    // System messages usually end in a line break, so only the first line is looked for in the
    // report.
    first = first.substr(0, first.find_first_of("\r\n"));
    EXPECT_NE(text.find(first), std::string::npos) << text << " / " << first;
  }
}

// Modal show: a timer reads what is on screen, then presses OK.
struct SeenOnScreen {
  bool visible = false;
  std::string caption, version;
} g_seen;

// Runs from the message loop inside ShowAboutBox. Windows timers repeat, so it stops its own
// first.
void CALLBACK PressOk(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  if (!AboutBox) return;
  g_seen.visible = IsWindowVisible(AboutBox->Handle()) != FALSE;
  g_seen.caption = AboutBox->Caption();
  g_seen.version = AboutBox->Text(TAboutBox::idVersion);
  // Comes after the readings, because this click ends the modal show.
  SendMessageA(AboutBox->Control(TAboutBox::idOKButton)->Handle(), BM_CLICK, 0, 0);
}

TEST_F(About, ShowAboutBoxRunsModallyUntilOk) {
  g_seen = SeenOnScreen();
  // Set before the show, which blocks until the box closes. With no window, Windows picks the
  // timer id and returns it.
  UINT_PTR timer = SetTimer(nullptr, 0, 200, &PressOk);
  ASSERT_NE(timer, 0u);
  EXPECT_EQ(ShowAboutBox(nullptr), vx::mrOk);
  EXPECT_TRUE(g_seen.visible);
  EXPECT_EQ(g_seen.caption, "About Vextrace");
  EXPECT_EQ(g_seen.version, "Version 2.7.0.5");
  EXPECT_EQ(AboutBox, nullptr);  // destroyed and forgotten
}

// Esc closes the box as OK does; a guard presses OK later so that a failure cannot hang.
bool g_escapeClosed = false;

void CALLBACK PressEscape(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  // Posted rather than sent, so the key passes through the modal message loop instead of going
  // straight to the focused control's window procedure.
  if (AboutBox) PostMessageA(GetFocus(), WM_KEYDOWN, VK_ESCAPE, 0x00010001);
}

void CALLBACK GuardOk(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  g_escapeClosed = false;
  if (AboutBox) SendMessageA(AboutBox->Control(TAboutBox::idOKButton)->Handle(), BM_CLICK, 0, 0);
}

TEST_F(About, EscapeClosesTheBox) {
  // Starts true, and only GuardOk clears it. If Esc works at about 300 ms, the box is gone before
  // the guard is due at 3000 ms and the flag stays true.
  g_escapeClosed = true;
  SetTimer(nullptr, 0, 300, &PressEscape);
  UINT_PTR guard = SetTimer(nullptr, 0, 3000, &GuardOk);
  ShowAboutBox(nullptr);
  // A guard left running could press OK in a box shown later.
  KillTimer(nullptr, guard);
  EXPECT_TRUE(g_escapeClosed) << "Esc left the box open";
  EXPECT_EQ(AboutBox, nullptr);
}

}  // namespace
