// The output list's stored configuration and its dialog, with fake font and colour dialogs.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "CommonDialogs.h"
#include "FormsTestUtil.h"
#include "MsgBoxRecorder.h"
#include "OutListConfig.h"
#include "OutListForm.h"
#include "RegAcces.h"

using namespace vx;

namespace {

// Checks how the list's font and colours are loaded from one registry key, and how the dialog that
// edits them behaves, with the system's colour and font dialogs replaced by functions that answer
// from globals. The fixture deletes the key before and after each test, so stored values cannot
// pass from one test to the next. A test seeds the key or sets the next answer, clicks buttons,
// then compares the dialog's samples, the caller's font and colours, and the registry. The
// caller's objects and the key change on OK or Reset, not while the user is still choosing.
const char kRel[] = "Vextrace\\OutListDetails";

// SetUp does not reset this, so a test that clicks a colour button assigns it first.
COLORREF nextColour = 0;
BOOL WINAPI PickColour(CHOOSECOLORA* cc) {
  cc->rgbResult = nextColour;
  return TRUE;
}
BOOL WINAPI CancelColour(CHOOSECOLORA*) { return FALSE; }
LOGFONTA nextFont{};
bool fontDialogSawEffects = false;
BOOL WINAPI PickFont(CHOOSEFONTA* cf) {
  // CF_EFFECTS would make the font dialog offer a text colour of its own, beside the separate
  // button for normal text.
  fontDialogSawEffects = (cf->Flags & CF_EFFECTS) != 0;
  if (nextFont.lfFaceName[0]) *cf->lpLogFont = nextFont;  // else: OK with the same font
  return TRUE;
}

// A missing value, another type or a wrong size gives 0xDEADBEEF, so a comparison with the
// expected number fails and the bytes are not read past their end.
DWORD StoredDword(const char* name, bool* present = nullptr) {
  std::string data;
  DWORD type = formstest::ReadValue(kRel, name, data);
  if (present) *present = type == REG_DWORD;
  return type == REG_DWORD && data.size() == 4 ? *reinterpret_cast<const DWORD*>(data.data()) : 0xDEADBEEF;
}
// Relies on ReadValue giving type 0 for a value that is absent; any other type counts as stored,
// whatever the data.
bool Stored(const char* name) {
  std::string data;
  return formstest::ReadValue(kRel, name, data) != 0;
}
void PutDword(const char* name, DWORD v) { formstest::WriteValue(kRel, name, REG_DWORD, &v, 4); }

class OutListTest : public testing::Test {
 protected:
  void SetUp() override {
    formstest::InitOnce();
    formstest::DeleteTestKey(kRel);
    // An empty face name makes PickFont confirm the font it was given, so a font chosen in an
    // earlier test has no effect here.
    nextFont = LOGFONTA{};
    fake_.Table().ColourDialog = &PickColour;
    fake_.Table().FontDialog = &PickFont;
    // A stock object, so TearDown has nothing to delete.
    formFont_ = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  }
  void TearDown() override { formstest::DeleteTestKey(kRel); }
  TCommonDialogsOverride fake_;
  TListFont base_{"Arial", -15};
  TListColours colours_;
  HFONT formFont_ = nullptr;
};

TEST_F(OutListTest, NoStoredKeyGivesTheDefaultsAndLeavesTheFont) {
  // Neither number is a default, so the checks below show that loading overwrites what the caller
  // passed in.
  colours_.Background = 1;
  colours_.ErrorLine = 2;
  LoadListConfig(base_, colours_);
  const TListColours d;
  EXPECT_EQ(0xC0C0C0u, colours_.Background);
  EXPECT_EQ(d.ErrorLine, colours_.ErrorLine);
  EXPECT_EQ(d.SearchText, colours_.SearchText);
  EXPECT_STREQ("Arial", base_.Name());
  EXPECT_EQ(-15, base_.Height());
  EXPECT_FALSE(base_.Bold());
}

TEST_F(OutListTest, StoredFontAndColoursAreRead) {
  // Twelve bytes: the eleven characters of the name and its terminating null.
  formstest::WriteValue(kRel, "Name", REG_SZ, "Courier New", 12);
  PutDword("Size", 14);
  PutDword("Bold", 0xFFFFFFFF);
  PutDword("Italic", 0);
  PutDword("Pitch", fpFixed);
  PutDword("SearchExprColour", 0x00FF00);
  // A COLORREF is laid out as 0x00BBGGRR, so this is blue 0x11, green 0x22, red 0x33.
  PutDword("NormTextColour", 0x112233);
  LoadListConfig(base_, colours_);
  EXPECT_STREQ("Courier New", base_.Name());
  EXPECT_EQ(14, base_.Size());
  EXPECT_TRUE(base_.Bold());
  EXPECT_FALSE(base_.Italic());
  EXPECT_EQ(fpFixed, base_.Pitch());
  EXPECT_EQ(0x00FF00u, colours_.SearchText);
  EXPECT_EQ(0x112233u, base_.Colour());  // the font carries the normal text colour
  EXPECT_EQ(0xFF0000u, colours_.LocationLine);
}

TEST_F(OutListTest, ValueOfWrongTypeOrSizeFallsBackWithTheStoresReport) {
  // The text case is four bytes long, exactly the size of a DWORD, so only its type gives it away;
  // the other two are of the wrong type and the wrong size.
  struct Case {
    const char* what;
    DWORD type;
    std::string data;
  } cases[] = {
      {"text instead of a number", REG_SZ, std::string("255\0", 4)},
      {"two bytes", REG_BINARY, std::string("\xFF\x00", 2)},
      {"eight bytes", REG_BINARY, std::string(8, '\x01')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    formstest::DeleteTestKey(kRel);
    formstest::WriteValue(kRel, "SearchExprColour", c.type, c.data.data(), static_cast<DWORD>(c.data.size()));
    formstest::WriteValue(kRel, "Size", c.type, c.data.data(), static_cast<DWORD>(c.data.size()));
    MsgBoxRecorder boxes;
    TListFont font("Arial", -15);
    TListColours colours;
    // 7 is not the default, so a result of 0x0000FF proves a fallback and not an untouched field.
    colours.SearchText = 7;
    LoadListConfig(font, colours);
    EXPECT_EQ(0x0000FFu, colours.SearchText);
    EXPECT_EQ(-15, font.Height());
    // One box for each bad value. The first one names Size, so the font is read before the
    // colours.
    ASSERT_EQ(2u, boxes.boxes.size());
    EXPECT_EQ(0u, boxes.boxes[0].title.find("Function "));
    EXPECT_NE(std::string::npos, boxes.boxes[0].text.find("Size"));
  }
  EXPECT_EQ(-1, CheckAllRegKeysClosed());
}

// Values the user did not touch stay absent from the key, and so load as the defaults.
TEST_F(OutListTest, OkAfterOneColourWritesOnlyThatColour) {
  TfrmOutList dlg(nullptr, base_, colours_, formFont_);
  nextColour = 0x00FF00;
  dlg.btnSrchExprCol->Click();
  EXPECT_EQ(0x00FF00u, dlg.SampleText(dlg.edSrchExpr));
  EXPECT_EQ(0x0000FFu, colours_.SearchText);  // nothing changes before OK
  dlg.btnOK->Click();
  EXPECT_EQ(mrOk, dlg.GetModalResult());
  EXPECT_EQ(0x00FF00u, colours_.SearchText);
  EXPECT_EQ(0x00FF00u, StoredDword("SearchExprColour"));
  for (const char* other : {"BackGrndColour", "NormTextColour", "ReplTextColour", "LocationLineColour",
                            "ErrorLineColour", "Name", "Height", "Size", "Bold"})
    EXPECT_FALSE(Stored(other)) << other;
}

TEST_F(OutListTest, ColourButtonsRecolourTheirSamples) {
  TfrmOutList dlg(nullptr, base_, colours_, formFont_);
  nextColour = 0x202020;
  dlg.btnBackgrdCol->Click();
  // One background serves all the samples, so a single pick must reach the others too.
  for (TEdit* e : {dlg.edBackgrdCol, dlg.edNormalText, dlg.edErrLine}) EXPECT_EQ(0x202020u, dlg.SampleBack(e));
  nextColour = 0x0000AA;
  dlg.btnNormTextCol->Click();
  EXPECT_EQ(0x0000AAu, dlg.SampleText(dlg.edNormalText));
  EXPECT_EQ(0x0000AAu, dlg.SampleText(dlg.edBackgrdCol));  // the background sample shows normal text
  EXPECT_EQ(0xFF0000u, dlg.SampleText(dlg.edLocLine));
  // Swapped after the dialog was built: the table is consulted at each click. Were the old entry
  // still used, the location line would turn 0x0000AA.
  fake_.Table().ColourDialog = &CancelColour;
  dlg.btnLocLineCol->Click();
  EXPECT_EQ(0xFF0000u, dlg.WorkingColours().LocationLine);
}

// Confirming the font dialog is enough to count as a change; the new font is not compared with the
// old one, and its values are written as a group.
TEST_F(OutListTest, ConfirmedFontWritesAllSevenValuesEvenWhenUnchanged) {
  TfrmOutList dlg(nullptr, base_, colours_, formFont_);
  dlg.btnFontClick();  // OK with the same font
  EXPECT_FALSE(fontDialogSawEffects);
  EXPECT_EQ("(Arial)", dlg.lblFontName->Text());
  dlg.btnOK->Click();
  for (const char* v : {"Name", "Height", "Size", "Charset", "Bold", "Italic", "Pitch"}) EXPECT_TRUE(Stored(v)) << v;
  EXPECT_EQ(0u, StoredDword("Bold"));
  EXPECT_FALSE(Stored("SearchExprColour"));
}

TEST_F(OutListTest, BoldFontIsStoredAsAllOnesAndReadBackBold) {
  TfrmOutList dlg(nullptr, base_, colours_, formFont_);
  // Starting from the current font leaves every field valid except the three changed on purpose.
  nextFont = base_.Log();
  lstrcpyA(nextFont.lfFaceName, "Courier New");
  nextFont.lfWeight = FW_BOLD;
  nextFont.lfHeight = -16;
  dlg.btnFontClick();
  EXPECT_EQ("(Courier New)", dlg.lblFontName->Text());
  dlg.btnOK->Click();
  EXPECT_EQ(0xFFFFFFFFu, StoredDword("Bold"));
  EXPECT_STREQ("Courier New", base_.Name());
  // Built without a name or height, so what it shows after loading comes from the registry.
  TListFont again;
  TListColours c;
  LoadListConfig(again, c);
  EXPECT_TRUE(again.Bold());
  EXPECT_STREQ("Courier New", again.Name());
  EXPECT_EQ(base_.Size(), again.Size());
}

TEST_F(OutListTest, CancelLeavesColoursAndRegistry) {
  {
    // The dialog is destroyed before the checks, so a write made while closing would be caught as
    // well.
    TfrmOutList dlg(nullptr, base_, colours_, formFont_);
    nextColour = 0x123456;
    dlg.btnErrLineCol->Click();
    dlg.btnCancel->Click();
    EXPECT_EQ(mrCancel, dlg.GetModalResult());
  }
  EXPECT_EQ(0x000080u, colours_.ErrorLine);
  EXPECT_FALSE(Stored("ErrorLineColour"));
}

TEST_F(OutListTest, ResetDeletesTheKeyAndTakesTheDefaultsAndTheFormFont) {
  PutDword("BackGrndColour", 0xFFFFFF);
  formstest::WriteValue(kRel, "Name", REG_SZ, "Courier New", 12);
  colours_.Background = 0xFFFFFF;
  colours_.SearchText = 0x00FF00;
  TfrmOutList dlg(nullptr, base_, colours_, formFont_);
  // Reset acts at once and closes the dialog with mrOk; no click on OK follows.
  dlg.btnReset->Click();
  EXPECT_EQ(mrOk, dlg.GetModalResult());
  HKEY key;
  EXPECT_NE(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CURRENT_USER, kOutListKeyPath, 0, KEY_READ, &key));
  EXPECT_EQ(0xC0C0C0u, colours_.Background);
  EXPECT_EQ(0x0000FFu, colours_.SearchText);
  // The expected face and height are read from the handle, because the GUI font differs between
  // systems.
  LOGFONTA form{};
  GetObjectA(formFont_, sizeof form, &form);
  EXPECT_STREQ(form.lfFaceName, base_.Name());
  EXPECT_EQ(form.lfHeight, base_.Height());
  // A second reset finds nothing to delete and is still no failure.
  TfrmOutList again(nullptr, base_, colours_, formFont_);
  again.btnReset->Click();
  EXPECT_EQ(mrOk, again.GetModalResult());
}

}  // namespace
