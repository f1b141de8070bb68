// Vextrace.exe driven from outside, as a user would: type a request, press Enter, read the
// output list, stop a long run, close the program, then check what it stored and what a second
// start brings back.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "MainIds.h"
#include "VxDriver.h"

namespace {

std::string Line(char kind, const std::string& text) { return std::string(1, kind) + text; }
bool StartsWith(const std::string& s, const std::string& p) { return s.compare(0, p.size(), p) == 0; }

class E2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vxreg::DeleteProductKey();
    tree_ = std::make_unique<TempTree>("e2e");
  }
  void TearDown() override {
    app_.Kill();
    tree_.reset();
    vxreg::DeleteProductKey();
  }
  // Starts the program; no box may come up at start.
  void Start() {
    ASSERT_TRUE(app_.Start(tree_->Path())) << "main window did not appear";
    Sleep(300);
    HWND box = app_.FindBox();
    ASSERT_EQ(nullptr, box) << "unexpected box: " << app_.Text(GetDlgItem(box, 0xFFFF));
  }
  void Request(const std::string& text, const std::string& specs, const std::string& dirs) {
    app_.SetText(idcSearchString, text);
    app_.SetText(idcFileSpec, specs);
    app_.SetText(idcStartDirs, dirs);
  }

  std::unique_ptr<TempTree> tree_;
  VxDriver app_;
};

TEST_F(E2eTest, EnterRunsTheSearchAndListsMarkedMatches) {
  std::string a = tree_->Write("src\\a.c", "int foo = 1;\r\nint bar;\r\nfoo(foo);\r\n");
  tree_->Write("src\\b.c", "nothing\r\n");
  tree_->Dir("docs");
  Start();
  Request("foo", "*.c", tree_->Path() + "\\src;" + tree_->Path() + "\\docs");
  app_.PressKey(idcFileSpec, VK_RETURN);
  ASSERT_TRUE(app_.WaitRunEnd()) << "run did not end";
  std::vector<std::string> expect = {
      Line(6, a + ", Line No 1"),
      Line(2, "int \x03" "foo\x04 = 1;"),
      Line(6, a + ", Line No 3"),
      Line(2, "\x03" "foo\x04(\x03" "foo\x04);"),
      Line(5, "******** No files matching " + tree_->Path() + "\\docs\\*.c"),
      Line(4, ""),
      Line(4, "----3 match(es) found in 1 file(s). 2 file(s) searched----"),
  };
  EXPECT_EQ(expect, app_.Lines());
  EXPECT_EQ(" ----3 match(es) found in 1 file(s). 2 file(s) searched----", app_.StatusText());
  EXPECT_EQ("*.c", app_.Text(idcFileSpec));  // the Enter key's character never reached the combo box
  EXPECT_EQ(nullptr, app_.FindBox());
  ASSERT_TRUE(app_.Close());
  EXPECT_EQ(0u, app_.ExitCode());
}

// "!*.min.js" among the file specs and "!node_modules" among the start locations leave those out
// at every depth; a line before the summary says how many, the summary keeps its words.
TEST_F(E2eTest, ExclusionsLeaveOutFilesAndFoldersAndSayHowMany) {
  std::string app = tree_->Write("src\\app.js", "foo\r\n");
  tree_->Write("src\\app.min.js", "foo\r\n");
  tree_->Write("src\\util.js", "none\r\n");
  tree_->Write("node_modules\\lib.js", "foo\r\n");
  tree_->Write("src\\Node_Modules\\dep.js", "foo\r\n");
  Start();
  app_.SetChecked(idcSubDirs, true);
  Request("foo", "*.js;!*.min.js", tree_->Path() + ";!node_modules");
  app_.PressKey(idcFileSpec, VK_RETURN);
  ASSERT_TRUE(app_.WaitRunEnd()) << "run did not end";
  std::vector<std::string> expect = {
      Line(6, app + ", Line No 1"),
      Line(2, "\x03" "foo\x04"),
      Line(4, ""),
      Line(4, "----1 file(s) and 2 folder(s) left out----"),
      Line(4, "----1 match(es) found in 1 file(s). 2 file(s) searched----"),
  };
  EXPECT_EQ(expect, app_.Lines());
  EXPECT_EQ(" ----1 match(es) found in 1 file(s). 2 file(s) searched----", app_.StatusText());
  EXPECT_EQ(nullptr, app_.FindBox());
  ASSERT_TRUE(app_.Close());
}

// A missing file spec is refused before the last run's lines go.
TEST_F(E2eTest, MissingFileSpecBoxIsAnsweredAndTheLastResultsStay) {
  tree_->Write("a.txt", "key\r\n");
  Start();
  Request("key", "*.txt", tree_->Path());
  app_.PressKey(idcSearchString, VK_RETURN);
  ASSERT_TRUE(app_.WaitRunEnd());
  const std::vector<std::string> before = app_.Lines();
  ASSERT_EQ(Line(4, "----1 match(es) found in 1 file(s). 1 file(s) searched----"), before.back());
  app_.SetText(idcFileSpec, "");
  app_.PressKey(idcSearchString, VK_RETURN);
  TSeenBox box;
  ASSERT_TRUE(app_.AnswerBox("Vextrace", IDOK, &box));
  EXPECT_TRUE(StartsWith(box.text, "No file spec was specified. Click the Help button")) << box.text;
  ASSERT_TRUE(app_.WaitRunEnd());
  EXPECT_EQ(before, app_.Lines());
  ASSERT_TRUE(app_.Close());
}

// Pixels of the list's client area that are not its background, as on screen now.
int InkInList(HWND list) {
  RECT r;
  GetClientRect(list, &r);
  MapWindowPoints(list, nullptr, reinterpret_cast<POINT*>(&r), 2);
  HDC screen = GetDC(nullptr);
  const COLORREF back = GetPixel(screen, r.right - 3, r.bottom - 3);
  int ink = 0;
  for (int y = r.top; y < r.bottom; y += 2)
    for (int x = r.left; x < r.left + 200 && x < r.right; x += 2)
      if (GetPixel(screen, x, y) != back) ++ink;
  ReleaseDC(nullptr, screen);
  return ink;
}

// While a run goes on through files without matches, a list the system asks to repaint (another
// window moved off it) shows its lines again within a moment, not a blank until the next match.
TEST_F(E2eTest, TheListStaysDrawnWhileARunGoesOn) {
  std::string some;
  for (int i = 0; i < 40; ++i) some += "the kekey, line " + std::to_string(i) + "\r\n";
  tree_->Write("a.txt", some);
  // Lines the library has to decide one by one (a back-reference whose group's copy the line
  // holds, but not the group's text twice, with many places to try it), none of them a match:
  // a long stretch of the run that adds no line.
  std::string none;
  while (none.size() < (8u << 20)) none += "kakbkckdkekfkgkhkikjkmknkokpkqkrksktkukvkwkxkzkay never the whole\r\n";
  for (int f = 0; f < 8; ++f) tree_->Write("z" + std::to_string(f) + ".txt", none);
  Start();
  Request("\\(k.\\)\\1y", "*.txt", tree_->Path());
  app_.SetChecked(idcRegExpr, true);
  app_.PressKey(idcSearchString, VK_RETURN);
  HWND list = app_.Item(idcLineList);
  ASSERT_TRUE(VxDriver::WaitFor([&] { return app_.LineCount() >= 80; }, 20000));
  Sleep(300);
  ASSERT_FALSE(app_.Enabled(idcSearchString)) << "the run ended too soon for the test";
  EXPECT_GT(InkInList(list), 50) << "the first lines are not drawn";
  InvalidateRect(list, nullptr, TRUE);
  Sleep(400);
  const bool running = !app_.Enabled(idcSearchString);
  const int ink = InkInList(list);
  ASSERT_TRUE(running) << "the run ended too soon for the test";
  EXPECT_GT(ink, 50) << "the list went blank while the run went on";
  ASSERT_TRUE(app_.ClickToolButton(3));  // Stop
  ASSERT_TRUE(app_.WaitRunEnd(30000));
  ASSERT_TRUE(app_.Close());
}

TEST_F(E2eTest, StopEndsALongRun) {
  std::string big;
  for (int i = 0; i < 40000; ++i) big += "a line with the key in it, number " + std::to_string(i) + "\r\n";
  for (int f = 0; f < 8; ++f) tree_->Write("big" + std::to_string(f) + ".txt", big);
  Start();
  Request("key", "*.txt", tree_->Path());
  app_.PressKey(idcSearchString, VK_RETURN);
  // Wait until the run is under way, then press the Stop button (the tool bar's search button).
  ASSERT_TRUE(VxDriver::WaitFor([&] { return !app_.Enabled(idcSearchString) && app_.LineCount() > 0; }, 20000));
  ASSERT_TRUE(app_.ClickToolButton(3));  // save, print, separator, search/stop
  ASSERT_TRUE(app_.WaitRunEnd(30000));
  std::vector<std::string> lines = app_.LastLines(3);  // all of them would take seconds to read
  ASSERT_EQ(3u, lines.size());
  EXPECT_EQ(Line(4, "*********** USER ABORTED SEARCH ! ***********"), lines[0]);
  EXPECT_EQ(Line(4, ""), lines[1]);
  EXPECT_LT(app_.LineCount(), 8 * 80000);  // it did not run to the end

  // The Stop ends that run only: a search whose first location is missing searches the others.
  std::string a = tree_->Write("a\\x.txt", "one needle\r\n");
  std::string b = tree_->Write("b\\y.txt", "two needle\r\n");
  Request("needle", "*.txt", tree_->Path() + "\\missing;" + tree_->Path() + "\\a;" + tree_->Path() + "\\b");
  app_.PressKey(idcSearchString, VK_RETURN);
  TSeenBox box;
  ASSERT_TRUE(app_.AnswerBox("Vextrace", IDOK, &box));
  EXPECT_EQ("No such path: \"" + tree_->Path() + "\\missing\"", box.text);
  ASSERT_TRUE(app_.WaitRunEnd());
  EXPECT_EQ((std::vector<std::string>{Line(6, a + ", Line No 1"), Line(2, "one \x03needle\x04"),
                                      Line(6, b + ", Line No 1"), Line(2, "two \x03needle\x04"), Line(4, ""),
                                      Line(4, "----2 match(es) found in 2 file(s). 2 file(s) searched----")}),
            app_.Lines());
  ASSERT_TRUE(app_.Close());
}

// Esc closes the about box (opened from the Help menu by keyboard: its last item).
TEST_F(E2eTest, EscapeClosesTheAboutBox) {
  Start();
  EXPECT_TRUE(app_.TypeKey(app_.Main(), 'H', VxDriver::kAlt));
  Sleep(300);
  for (UINT vk : {VK_UP, VK_RETURN}) {
    INPUT in[2] = {};
    for (int i = 0; i < 2; ++i) {
      in[i].type = INPUT_KEYBOARD;
      in[i].ki.wVk = static_cast<WORD>(vk);
      in[i].ki.dwFlags = i ? KEYEVENTF_KEYUP : 0;
    }
    SendInput(2, in, sizeof(INPUT));
    Sleep(200);
  }
  HWND box = app_.WaitWindow("About Vextrace");
  ASSERT_NE(nullptr, box);
  EXPECT_TRUE(app_.TypeKey(box, VK_ESCAPE));
  EXPECT_TRUE(VxDriver::WaitFor([&] { return !IsWindow(box) || !IsWindowVisible(box); }, 5000)) << "Esc left it open";
  ASSERT_TRUE(app_.Close());
}

TEST_F(E2eTest, SettingsAreStoredAndComeBack) {
  tree_->Write("a.txt", "key\r\n");
  Start();
  Request("key", "*.txt;*.h", tree_->Path());
  app_.SetChecked(idcIgnoreCase, true);
  app_.SetChecked(idcSubDirs, true);
  app_.PressKey(idcSearchString, VK_RETURN);
  ASSERT_TRUE(app_.WaitRunEnd());
  // Leaving each combo box puts its text into its history.
  app_.PressKey(idcSearchString, VK_TAB);
  SetWindowPos(app_.Main(), nullptr, 40, 30, 700, 560, SWP_NOZORDER | SWP_NOACTIVATE);
  Sleep(200);
  ASSERT_TRUE(app_.Close());

  EXPECT_EQ(0x41u, vxreg::Dword("Options", 0));
  std::string version = vxreg::Text("FileVersion");
  EXPECT_EQ(1u, std::count(version.begin(), version.end(), '.')) << version;
  std::string dir = VxDriver::ExeDir();
  dir.pop_back();
  EXPECT_EQ(dir, vxreg::Text("VXExeDir"));
  EXPECT_EQ(44u, vxreg::Binary("WindowPlacement").size());
  EXPECT_TRUE(vxreg::Exists("StartDirs"));

  // Second start: options, histories and placement come back.
  vxreg::SetMulti("SearchString", {"key", "older"});
  Start();
  EXPECT_TRUE(app_.Checked(idcIgnoreCase));
  EXPECT_TRUE(app_.Checked(idcSubDirs));
  EXPECT_FALSE(app_.Checked(idcWholeWord));
  EXPECT_EQ("key", app_.Text(idcSearchString));
  EXPECT_EQ((std::vector<std::string>{"key", "older"}), app_.ComboItems(idcSearchString));
  RECT r;
  GetWindowRect(app_.Main(), &r);
  EXPECT_EQ(700, r.right - r.left);
  EXPECT_EQ(560, r.bottom - r.top);
  ASSERT_TRUE(app_.Close());
}

TEST_F(E2eTest, SecondInstanceAsksAndNoEndsIt) {
  Start();
  VxDriver second;
  ASSERT_TRUE(second.Launch(tree_->Path()));
  TSeenBox box;
  ASSERT_TRUE(second.AnswerBox("Vextrace", IDNO, &box));
  EXPECT_EQ("An instance of Vextrace is already running. Do you wish to start another one?", box.text);
  EXPECT_TRUE(VxDriver::WaitFor([&] { return !second.Running(); }, 10000));
  EXPECT_EQ(0u, second.ExitCode());
  ASSERT_TRUE(app_.Close());
}


// Vextrace.exe [PATH...] [/s TEXT] fills the fields; a second start with arguments hands them to
// the running instance, which takes them and comes to the front, and ends without a question.
TEST_F(E2eTest, CommandLineFillsTheFieldsAndASecondStartHandsOver) {
  const std::string file = tree_->Write("docs\\notes.txt", "x\r\n");
  const std::string src = tree_->Dir("src"), docs = tree_->Path() + "\\docs";
  ASSERT_TRUE(app_.Start(tree_->Path(), 20000, "src \"" + file + "\" /s \"two words\""));
  EXPECT_EQ(src + ";" + docs, app_.Text(idcStartDirs));
  EXPECT_EQ("notes.txt", app_.Text(idcFileSpec));
  EXPECT_EQ("two words", app_.Text(idcSearchString));
  EXPECT_EQ(nullptr, app_.FindBox());

  // The second start names a folder quoted with a backslash at its end, as Explorer passes "C:\"
  // (the splitter reads \" as a quote character).
  VxDriver second;
  ASSERT_TRUE(second.Launch(tree_->Path(), "-s needle \"" + docs + "\\\""));
  EXPECT_TRUE(VxDriver::WaitFor([&] { return !second.Running(); }, 15000)) << "the second start did not end";
  EXPECT_EQ(0u, second.ExitCode());
  EXPECT_TRUE(VxDriver::WaitFor([&] { return app_.Text(idcSearchString) == "needle"; }, 5000));
  EXPECT_EQ(docs, app_.Text(idcStartDirs));
  EXPECT_EQ("notes.txt", app_.Text(idcFileSpec)) << "no file named: the file specs stay";
  EXPECT_TRUE(VxDriver::WaitFor([&] { return GetForegroundWindow() == app_.Main(); }, 5000));
  EXPECT_EQ(nullptr, app_.FindBox());
  EXPECT_EQ(nullptr, second.FindBox());
  ASSERT_TRUE(app_.Close());
}

// The window that has the keyboard focus in the program (its input thread's focus).
HWND FocusOf(HWND main) {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  if (!GetGUIThreadInfo(GetWindowThreadProcessId(main, nullptr), &info)) return nullptr;
  return info.hwndFocus;
}

HWND EditOf(HWND combo) { return FindWindowExA(combo, nullptr, "Edit", nullptr); }

TEST_F(E2eTest, TypingAfterARunStartedWithEnterGoesWhereItWent) {
  tree_->Write("a.txt", "key\r\n");
  Start();
  Request("key", "*.txt", tree_->Path());
  HWND edit = EditOf(app_.Item(idcSearchString));
  ASSERT_TRUE(VxDriver::WaitFor([&] { return FocusOf(app_.Main()) != nullptr; }, 5000));
  SetFocus(nullptr);
  // Click into the search text as a user does, then Enter.
  PostMessageA(edit, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  PostMessageA(edit, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  ASSERT_TRUE(VxDriver::WaitFor([&] { return FocusOf(app_.Main()) == edit; }, 5000));
  app_.PressKey(idcSearchString, VK_RETURN);
  ASSERT_TRUE(app_.WaitRunEnd());
  EXPECT_TRUE(VxDriver::WaitFor([&] { return FocusOf(app_.Main()) == edit; }, 5000))
      << "focus on " << FocusOf(app_.Main());
  ASSERT_TRUE(app_.Close());
}

TEST_F(E2eTest, CloseDuringALongRunEndsTheProgramAndSavesTheSettings) {
  std::string big;
  for (int i = 0; i < 40000; ++i) big += "a line with the key in it, number " + std::to_string(i) + "\r\n";
  for (int f = 0; f < 8; ++f) tree_->Write("big" + std::to_string(f) + ".txt", big);
  Start();
  Request("key", "*.txt", tree_->Path());
  app_.SetChecked(idcWholeWord, true);
  app_.PressKey(idcSearchString, VK_RETURN);
  ASSERT_TRUE(VxDriver::WaitFor([&] { return !app_.Enabled(idcSearchString) && app_.LineCount() > 0; }, 20000));
  ASSERT_TRUE(app_.Close(15000)) << "the program did not end";
  EXPECT_EQ(0u, app_.ExitCode());
  EXPECT_EQ(0x02u, vxreg::Dword("Options", 0));
  EXPECT_EQ(44u, vxreg::Binary("WindowPlacement").size());
  EXPECT_TRUE(vxreg::Exists("VXExeDir"));
  EXPECT_TRUE(vxreg::Exists("SearchString"));
}

// A path over the old limit of MAX_PATH is searched like any other: no box, no error line.
TEST_F(E2eTest, PathOverTheOldLimitIsSearched) {
  std::string deep = tree_->Dir(std::string(std::max<size_t>(10, 230 - tree_->Path().size()), 'd'));
  std::string name = std::string(60, 'n') + ".txt";
  std::string path = tree_->Write(deep.substr(tree_->Path().size() + 1) + "\\" + name, "key\r\n");
  tree_->Write("a.txt", "key\r\n");
  Start();
  Request("key", "*.txt", tree_->Path());
  app_.SetChecked(idcSubDirs, true);
  app_.PressKey(idcSearchString, VK_RETURN);
  ASSERT_TRUE(app_.WaitRunEnd()) << "run did not end (a box?)";
  EXPECT_EQ(nullptr, app_.FindBox());
  std::vector<std::string> lines = app_.Lines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(Line(4, "----2 match(es) found in 2 file(s). 2 file(s) searched----"), lines.back());
  for (const std::string& l : lines) EXPECT_NE(5, l[0]) << l;
  EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(), Line(6, path + ", Line No 1")));
  ASSERT_TRUE(app_.Close());
}


// At the screen's dpi (96 here; dpi_layout.sh runs this at 120, 144 and 192 dpi in a prefix of
// its own), the main window opens big enough for its scaled controls: on a first run, and with
// a stored placement smaller than the window's minimum.
TEST_F(E2eTest, MainWindowHoldsItsControlsAtTheScreensDpi) {
  HDC screen = GetDC(nullptr);
  int dpi = GetDeviceCaps(screen, LOGPIXELSX);
  ReleaseDC(nullptr, screen);
  if (const char* expect = getenv("VX_EXPECT_DPI")) {
    ASSERT_EQ(atoi(expect), dpi) << "the prefix's dpi setting did not take";
  }
  RECT work{};
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  WINDOWPLACEMENT small{};
  small.length = sizeof small;
  small.showCmd = SW_SHOWNORMAL;
  small.rcNormalPosition = {900, 700, 900 + 400, 700 + 300};  // stored at 96 dpi, far down right
  for (bool stored : {false, true}) {
    vxreg::DeleteProductKey();
    if (stored) {
      HKEY key;
      ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, vxreg::kKey, 0, nullptr, 0, KEY_ALL_ACCESS,
                                               nullptr, &key, nullptr));
      RegSetValueExA(key, "WindowPlacement", 0, REG_BINARY, reinterpret_cast<const BYTE*>(&small), sizeof small);
      RegCloseKey(key);
    }
    Start();
    HWND main = app_.Main();
    RECT window, client;
    GetWindowRect(main, &window);
    GetClientRect(main, &client);
    std::cout << "dpi " << dpi << (stored ? ", small stored placement" : ", first run") << ": window "
              << window.right - window.left << " x " << window.bottom - window.top << " at (" << window.left
              << ", " << window.top << ")\n";
    EXPECT_GE(window.left, work.left) << stored;
    EXPECT_GE(window.top, work.top) << stored;
    EXPECT_LE(window.right, work.right) << stored;
    EXPECT_LE(window.bottom, work.bottom) << stored;
    int controls = 0;
    for (HWND c = GetWindow(main, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
      if (!IsWindowVisible(c)) continue;
      RECT r;
      GetWindowRect(c, &r);
      MapWindowPoints(nullptr, main, reinterpret_cast<POINT*>(&r), 2);
      char cls[64] = "";
      GetClassNameA(c, cls, sizeof cls);
      ++controls;
      EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= client.right && r.bottom <= client.bottom)
          << "dpi " << dpi << (stored ? " stored" : " first run") << ": control " << GetDlgCtrlID(c) << " ("
          << cls << ") at " << r.left << "," << r.top << "-" << r.right << "," << r.bottom << " outside the client area "
          << client.right << " x " << client.bottom;
    }
    EXPECT_GE(controls, 18);
    ASSERT_TRUE(app_.Close());
  }
}

}  // namespace

// A pattern with a leading .* on a file of 20 KB lines (its lines hold e everywhere, three of
// them end in one) ends in moments and lists those three; a UTF-8 file's é is one character.
TEST_F(E2eTest, RegexWithDotStarOnLongLinesListsItsMatches) {
  std::string words, bytes;
  for (int i = 0; i < 10000; ++i) words += "ae";
  for (int i = 0; i < 30; ++i) bytes += words + (i % 10 == 0 ? "e\r\n" : "b\r\n");
  tree_->Write("wide.txt", bytes);
  std::string cafe = tree_->Write("cafe.txt", "un caf\xC3\xA9 cr\xC3\xA8me\r\n");
  Start();
  app_.SetChecked(idcRegExpr, true);
  const std::string done = " ----3 match(es) found in 1 file(s). 1 file(s) searched----";
  Request(".*e$", "wide.txt", tree_->Path());
  app_.PressKey(idcFileSpec, VK_RETURN);
  ASSERT_TRUE(VxDriver::WaitFor([&] { return app_.StatusText() == done; }, 60000)) << app_.StatusText();
  ASSERT_TRUE(app_.WaitRunEnd());

  Request("caf.", "cafe.txt", tree_->Path());
  app_.PressKey(idcFileSpec, VK_RETURN);
  ASSERT_TRUE(VxDriver::WaitFor([&] { return StartsWith(app_.StatusText(), " ----1 match(es)"); }, 30000))
      << app_.StatusText();
  ASSERT_TRUE(app_.WaitRunEnd());
  EXPECT_EQ(Line(6, cafe + ", Line No 1"), app_.LineAt(0));
  // The whole é is marked (this test reads the list in the Windows code page).
  EXPECT_EQ(Line(2, "un \x03" "caf\xE9\x04 cr\xE8me"), app_.LineAt(1));
  ASSERT_TRUE(app_.Close());
}
