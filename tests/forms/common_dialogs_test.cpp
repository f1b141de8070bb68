// The common-dialog wrappers (through a replaced table: no real dialog ever opens) and the
// per-control colours.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>

#include "CommonDialogs.h"
#include "FormsTestUtil.h"

using namespace vx;

namespace {

// What the fakes saw, and what they answer.
struct Seen {
  // The dialog structures are copied member by member, so pointers in them may no longer be valid
  // once the wrapper has returned. The font, filter and file name are therefore copied separately
  // while the fake runs.
  CHOOSECOLORA colour{};
  CHOOSEFONTA font{};
  LOGFONTA fontIn{};
  OPENFILENAMEA save{};
  std::string filter, initialName;
  PRINTDLGA print{};
  // TRUE stands for OK and FALSE for Cancel; on FALSE the fakes write no result.
  BOOL answer = TRUE;
} seen;

// The structure is recorded before the result is written, so the recorded colour is the preset and
// not the answer.
BOOL WINAPI FakeColour(CHOOSECOLORA* cc) {
  seen.colour = *cc;
  if (seen.answer) cc->rgbResult = 0x00123456;
  return seen.answer;
}

BOOL WINAPI FakeFont(CHOOSEFONTA* cf) {
  seen.font = *cf;
  // This copy must be made before the answer overwrites the caller's font below.
  seen.fontIn = *cf->lpLogFont;
  if (seen.answer) {
    lstrcpyA(cf->lpLogFont->lfFaceName, "Courier New");
    cf->lpLogFont->lfHeight = -20;
  }
  return seen.answer;
}

BOOL WINAPI FakeSave(OPENFILENAMEA* ofn) {
  seen.save = *ofn;
  const char* p = ofn->lpstrFilter;
  seen.filter.clear();
  // An empty part ends the list. "All", zero, "*.*", zero, zero becomes "All|*.*|", with a bar
  // after the last part too.
  while (*p) {  // the parts up to the double zero, shown with bars again
    seen.filter += p;
    seen.filter += '|';
    p += std::strlen(p) + 1;
  }
  seen.initialName = ofn->lpstrFile;
  if (seen.answer) lstrcpyA(ofn->lpstrFile, "C:\\out\\list.rtf");
  return seen.answer;
}

// The answer's flags and output port (as the dialog's DEVNAMES names it).
DWORD printFlags = 0;
// Both this and the flags outlive a test and are not reset by SetUp, so a test that changes them
// has to put them back.
const char* printPort = "LPT1:";

// On OK the caller receives a real device context and a movable memory block, as from the system's
// dialog. On Cancel nothing is allocated.
BOOL WINAPI FakePrint(PRINTDLGA* pd) {
  seen.print = *pd;
  if (!seen.answer) return FALSE;
  pd->hDC = CreateCompatibleDC(nullptr);
  pd->Flags |= printFlags;
  const char driver[] = "winspool", device[] = "Test printer";
  // The two sizeof terms already include the closing zeros, but strlen does not, hence the 1. With
  // an 8-byte header the names start at 8, 17 and 30, and "LPT1:" makes the total 36 bytes.
  const size_t size = sizeof(DEVNAMES) + sizeof driver + sizeof device + std::strlen(printPort) + 1;
  pd->hDevNames = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
  auto* dn = static_cast<DEVNAMES*>(GlobalLock(pd->hDevNames));
  char* base = reinterpret_cast<char*>(dn);
  dn->wDriverOffset = sizeof(DEVNAMES);
  dn->wDeviceOffset = static_cast<WORD>(dn->wDriverOffset + sizeof driver);
  dn->wOutputOffset = static_cast<WORD>(dn->wDeviceOffset + sizeof device);
  std::strcpy(base + dn->wDriverOffset, driver);
  std::strcpy(base + dn->wDeviceOffset, device);
  std::strcpy(base + dn->wOutputOffset, printPort);
  GlobalUnlock(pd->hDevNames);
  return TRUE;
}

class CommonDialogsTest : public testing::Test {
 protected:
  // Resetting the record also sets the answer back to TRUE after a test that ended with Cancel.
  // All four entries are replaced so that no test can block on a real dialog.
  void SetUp() override {
    formstest::InitOnce();
    seen = Seen();
    fake_.Table().ColourDialog = &FakeColour;
    fake_.Table().FontDialog = &FakeFont;
    fake_.Table().SaveDialog = &FakeSave;
    fake_.Table().PrintDialog = &FakePrint;
  }
  // As a member it lives as long as one test, and its destructor puts the previous table back.
  TCommonDialogsOverride fake_;
};

TEST_F(CommonDialogsTest, ColourDialogIsPresetAndAnswersOnlyOnOk) {
  COLORREF c = 0x0000FF;
  ASSERT_TRUE(SelectColour(nullptr, c));
  EXPECT_EQ(0x0000FFu, seen.colour.rgbResult);
  EXPECT_EQ(DWORD(CC_RGBINIT | CC_FULLOPEN | CC_SOLIDCOLOR), seen.colour.Flags);
  EXPECT_NE(nullptr, seen.colour.lpCustColors);
  EXPECT_EQ(0x00123456u, c);

  seen.answer = FALSE;
  COLORREF kept = 0xFF0000;
  EXPECT_FALSE(SelectColour(nullptr, kept));
  EXPECT_EQ(0xFF0000u, kept);
}

TEST_F(CommonDialogsTest, FontDialogStartsFromTheFontAndHasNoEffectsUnlessAsked) {
  LOGFONTA lf{};
  lstrcpyA(lf.lfFaceName, "Arial");
  lf.lfHeight = -12;
  ASSERT_TRUE(SelectFont(nullptr, lf));
  EXPECT_STREQ("Arial", seen.fontIn.lfFaceName);
  EXPECT_EQ(-12, seen.fontIn.lfHeight);
  // The flags are compared as a whole, so an unasked CF_EFFECTS would fail here.
  EXPECT_EQ(DWORD(CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT), seen.font.Flags);
  EXPECT_STREQ("Courier New", lf.lfFaceName);
  EXPECT_EQ(-20, lf.lfHeight);

  seen.answer = FALSE;
  LOGFONTA kept = lf;
  EXPECT_FALSE(SelectFont(nullptr, kept, CF_EFFECTS));
  EXPECT_TRUE(seen.font.Flags & CF_EFFECTS);
  EXPECT_STREQ("Courier New", kept.lfFaceName);
}

TEST_F(CommonDialogsTest, SaveDialogGetsZeroSeparatedFilterAndReturnsThePath) {
  std::string path = "start.txt";
  ASSERT_TRUE(SelectSaveFile(nullptr, path, "Text files (*.txt)|*.txt|All files (*.*)|*.*", "txt"));
  // The last bar shows that the final part has its own zero before the one that ends the list.
  EXPECT_EQ("Text files (*.txt)|*.txt|All files (*.*)|*.*|", seen.filter);
  EXPECT_EQ("start.txt", seen.initialName);
  EXPECT_STREQ("txt", seen.save.lpstrDefExt);
  // Windows counts filter pairs from 1, so the default selects the text files.
  EXPECT_EQ(1u, seen.save.nFilterIndex);
  EXPECT_FALSE(seen.save.Flags & OFN_OVERWRITEPROMPT);  // no question: the caller asked for none
  EXPECT_EQ("C:\\out\\list.rtf", path);
  EXPECT_EQ(nullptr, seen.save.lpstrTitle);
  // Only the structure passed on is of interest here. The title can still be read after the call
  // because it points to a literal.
  SelectSaveFile(nullptr, path, "All|*.*", "prn", OFN_OVERWRITEPROMPT, 1, "Print to File");
  EXPECT_STREQ("Print to File", seen.save.lpstrTitle);
  EXPECT_TRUE(seen.save.Flags & OFN_OVERWRITEPROMPT);

  seen.answer = FALSE;
  std::string kept = "x";
  EXPECT_FALSE(SelectSaveFile(nullptr, kept, "All|*.*", nullptr));
  EXPECT_EQ("x", kept);
}

TEST_F(CommonDialogsTest, PrintDialogTellsWhenTheOutputGoesToAFile) {
  struct {
    DWORD flags;
    const char* port;
    bool toFile;
  } cases[] = {
      {0, "LPT1:", false},
      {PD_PRINTTOFILE, "LPT1:", true},  // "Print to file" ticked
      {0, "FILE:", true},               // a printer whose port is a file
      {0, "file:", true},
  };
  for (const auto& c : cases) {
    printFlags = c.flags;
    printPort = c.port;
    // Starting from the opposite of the expected value makes the check fail if SelectPrinter
    // leaves the flag unwritten.
    bool toFile = !c.toFile;
    HDC dc = SelectPrinter(nullptr, 0, &toFile);
    ASSERT_NE(nullptr, dc) << c.port;
    EXPECT_EQ(c.toFile, toFile) << c.port << " " << c.flags;
    // The device context belongs to the caller, who has to delete it.
    DeleteDC(dc);
  }
  printFlags = 0;
  printPort = "LPT1:";
}

TEST_F(CommonDialogsTest, PrintDialogGivesTheDcOnlyOnOk) {
  HDC dc = SelectPrinter(nullptr);
  ASSERT_NE(nullptr, dc);
  EXPECT_TRUE(seen.print.Flags & PD_RETURNDC);
  DeleteDC(dc);
  seen.answer = FALSE;
  EXPECT_EQ(nullptr, SelectPrinter(nullptr));
}

TEST_F(CommonDialogsTest, OverrideStartsFromTheSystemsDialogsAndPutsThePreviousTableBack) {
  // This finds the library only if it is already loaded in the process; it does not load it.
  HMODULE dlls = GetModuleHandleA("comdlg32.dll");
  ASSERT_NE(nullptr, dlls);
  {
    TCommonDialogsOverride inner;
    TCommonDialogTable& t = inner.Table();
    // Both sides are cast to plain pointers because GetProcAddress returns a general function type
    // that does not match the table's.
    EXPECT_EQ(reinterpret_cast<void*>(t.FontDialog), reinterpret_cast<void*>(GetProcAddress(dlls, "ChooseFontA")));
    EXPECT_EQ(reinterpret_cast<void*>(t.ColourDialog), reinterpret_cast<void*>(GetProcAddress(dlls, "ChooseColorA")));
    EXPECT_EQ(reinterpret_cast<void*>(t.SaveDialog), reinterpret_cast<void*>(GetProcAddress(dlls, "GetSaveFileNameA")));
    EXPECT_EQ(reinterpret_cast<void*>(t.PrintDialog), reinterpret_cast<void*>(GetProcAddress(dlls, "PrintDlgA")));
    // Spoiling the inner table shows that leaving the block brings back the fixture's fake and not
    // this null.
    t.ColourDialog = nullptr;
  }
  EXPECT_EQ(&FakeColour, CommonDialogs().ColourDialog);
}

TEST(ControlColours, ColourMessagesOfKnownControlsGetTheirColoursAndBrush) {
  formstest::InitOnce();
  HWND edit = CreateWindowExA(0, "EDIT", "x", WS_POPUP | ES_READONLY, 0, 0, 50, 20, nullptr, nullptr, nullptr, nullptr);
  HWND other = CreateWindowExA(0, "EDIT", "y", WS_POPUP, 0, 0, 50, 20, nullptr, nullptr, nullptr, nullptr);
  HDC dc = GetDC(edit);
  TControlColours colours;
  colours.Set(edit, 0x0000FF, 0xC0C0C0);
  LRESULT result = 0;
  // An edit control sends WM_CTLCOLORSTATIC while it is read-only or disabled and WM_CTLCOLOREDIT
  // otherwise, so its colours must hold for both.
  for (UINT msg : {WM_CTLCOLOREDIT, WM_CTLCOLORSTATIC}) {
    // The text colour is set back to black so that the second message has to set it again.
    SetTextColor(dc, 0);
    ASSERT_TRUE(colours.Handle(msg, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(edit), result));
    EXPECT_EQ(0x0000FFu, GetTextColor(dc));
    EXPECT_EQ(0xC0C0C0u, GetBkColor(dc));
    LOGBRUSH lb{};
    // The result is a brush handle in the form of a message result, and its colour must match the
    // background behind the text.
    GetObjectA(reinterpret_cast<HBRUSH>(result), sizeof lb, &lb);
    EXPECT_EQ(0xC0C0C0u, lb.lbColor);
  }
  colours.SetBack(edit, 0x00FF00);
  ASSERT_TRUE(colours.Handle(WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(edit), result));
  LOGBRUSH lb{};
  GetObjectA(reinterpret_cast<HBRUSH>(result), sizeof lb, &lb);
  EXPECT_EQ(0x00FF00u, lb.lbColor);
  EXPECT_EQ(0x0000FFu, colours.Text(edit));  // the text colour stayed
  // A control without colours is refused, and so is a button message even for a known control.
  EXPECT_FALSE(colours.Handle(WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(other), result));
  EXPECT_FALSE(colours.Handle(WM_CTLCOLORBTN, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(edit), result));
  // The device context is released while its window still exists.
  ReleaseDC(edit, dc);
  DestroyWindow(edit);
  DestroyWindow(other);
}

}  // namespace
