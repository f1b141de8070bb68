// The form layer at other display scalings: a form laid out at one dpi and moved to another
// (WM_DPICHANGED, as Windows sends it when the window goes to a monitor of another scaling).
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <string>
#include <vector>
#include "DpiChange.h"
#include "FormsTestUtil.h"

using namespace vx;

namespace {

// Builds a form from a table of controls, sends it WM_DPICHANGED and measures the result through
// GDI and window messages. ScaledForm supplies the form and records the dpi hook; Rects takes a
// snapshot before and after each move, and the two lists are compared index by index. Expected
// values are mostly ratios to the dpi the form starts with, so the checks do not depend on the
// machine's own scaling. The font and image list tests work without a form.
enum {
  idLabel = 100, idCombo, idEdit, idCheck, idGroup, idInGroup, idRadios, idList, idOk, idCancel, idToolBar,
  idStatus,
};

class ScaledForm : public TForm {
 public:
  ScaledForm() {
    FormSpec spec;
    spec.caption = "Scaled form";
    spec.clientWidth = 400;
    spec.clientHeight = 300;
    Create(spec);
    static const ControlSpec table[] = {
        {ckToolBar, idToolBar, 0, 0, 0, 36},
        {ckLabel, idLabel, 8, 48, 0, 0, "S&earch text", nullptr, akLeftTop, 0, idCombo},
        {ckComboBox, idCombo, 82, 44, 150, 0, nullptr, nullptr, akLeft | akTop | akRight},
        {ckEdit, idEdit, 8, 76, 120, 0, "an edit"},
        {ckCheckBox, idCheck, 8, 104, 0, 0, "&Ignore case of the search text"},
        {ckGroupBox, idGroup, 250, 76, 140, 60, "Options", nullptr, akTop | akRight},
        {ckCheckBox, idInGroup, 10, 20, 100, 17, "Inside", nullptr, akLeftTop, idGroup},
        {ckRadioGroup, idRadios, 8, 130, 200, 50, "Format\nText\nRich Text"},
        {ckOwnerDrawList, idList, 8, 186, 384, 60, nullptr, nullptr, akAll},
        {ckButton, idOk, 230, 252, 75, 25, "OK", nullptr, akRight | akBottom},
        {ckButton, idCancel, 315, 252, 75, 25, "Cancel", nullptr, akRight | akBottom},
        {ckStatusBar, idStatus},
    };
    CreateControls(table);
    Get<TToolBar>(idToolBar)->SetButtonSize(35, 34);
    // Both minimums pass through Scale first, so a form created at a higher dpi starts with
    // proportionally larger ones. The button size above goes in as plain numbers.
    Get<TStatusBar>(idStatus)->SetMinHeight(Scale(19));
    SetMinSize(Scale(300), Scale(200));
  }
  int dpiChanges = 0, lastOldDpi = 0;

 protected:
  // Records the call and the dpi being left, so a test can tell one notification from none or
  // several.
  void FormDpiChanged(int oldDpi) override {
    ++dpiChanges;
    lastOldDpi = oldDpi;
  }
};

class FormDpi : public ::testing::Test {
 protected:
  void SetUp() override { formstest::InitOnce(); }
};

// Starts from the dpi the form has at the moment of the call, so a second call with the first dpi
// takes the form back.
void MoveToDpi(TForm& form, int dpi) { SendDpiChange(form.Handle(), form.Dpi(), dpi); }

struct Placed {
  int id;
  HWND wnd;
  RECT r;
};

// Keeps the order of Controls(), which is what lets two snapshots be matched by index as long as
// no control is added between them.
std::vector<Placed> Rects(const TForm& form) {
  std::vector<Placed> out;
  for (auto& c : form.Controls()) out.push_back({c->Id(), c->Handle(), c->Bounds()});
  return out;
}

int FontHeight(HFONT font) {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return tm.tmHeight;
}

// Measures in the font the control itself reports, so the result follows a font change. Ampersands
// are dropped because they mark the mnemonic and take no room: "S&earch text" is measured as
// "Search text".
SIZE TextExtent(HWND w) {
  char text[256] = "";
  int n = GetWindowTextA(w, text, sizeof text);
  std::string shown;
  for (int i = 0; i < n; ++i)
    if (text[i] != '&') shown += text[i];
  HDC dc = GetDC(w);
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(w, WM_GETFONT, 0, 0)));
  SIZE sz{};
  GetTextExtentPoint32A(dc, shown.c_str(), static_cast<int>(shown.size()), &sz);
  SelectObject(dc, old);
  ReleaseDC(w, dc);
  return sz;
}

// Whether the control holds the other (a group box and what it holds may overlap).
bool Holds(const TForm& form, int outer, int inner) { return form.Control(inner)->Spec().parent == outer; }

// The height is scaled by dpi/96 and rounded with its sign kept: -11 at 120 dpi is -13.75 and
// becomes -14. A negative height counts the characters, a positive one the whole cell, so the sign
// has to survive.
TEST(ScaledLogFont, HeightFollowsTheDpiAndTheBitmapFaceBecomesItsOutlineTwin) {
  struct {
    const char* face;
    int height, dpi;
    const char* expectFace;
    int expectHeight;
  } cases[] = {
      {"MS Sans Serif", -11, 96, "MS Sans Serif", -11},         // as designed: the bitmap font
      {"MS Sans Serif", -11, 120, "Microsoft Sans Serif", -14},
      {"MS Sans Serif", -11, 144, "Microsoft Sans Serif", -17},  // 16.5 rounds away from zero
      {"MS Sans Serif", -11, 192, "Microsoft Sans Serif", -22},
      {"Tahoma", -13, 192, "Tahoma", -26},                        // an outline font keeps its face
      {"System", 16, 144, "System", 24},                          // a cell height scales too
  };
  for (auto& c : cases) {
    LOGFONTA design{};
    design.lfHeight = c.height;
    lstrcpynA(design.lfFaceName, c.face, LF_FACESIZE);
    LOGFONTA lf = ScaledLogFont(design, c.dpi);
    EXPECT_STREQ(c.expectFace, lf.lfFaceName) << c.face << " at " << c.dpi;
    EXPECT_EQ(c.expectHeight, lf.lfHeight) << c.face << " at " << c.dpi;
  }
}

// A form moved from its dpi to twice that: the font is made again at its size, every control
// takes it and is placed at twice its place and size (natural sizes: the text fits), none
// overlaps another or leaves the client area; and back again it is as it was.
TEST_F(FormDpi, MoveToAnotherDpiLaysTheFormOutAgain) {
  ScaledForm form;
  form.Show();
  // Doubling whatever dpi the machine gives keeps the expected positions whole: no half pixels
  // come from the factor itself.
  const int base = form.Dpi();
  const int high = base * 2;
  const std::vector<Placed> before = Rects(form);
  const int listItem = form.Get<TOwnerDrawList>(idList)->ItemHeight();
  const int statusH = form.Get<TStatusBar>(idStatus)->Height();
  const LRESULT buttonSize = SendMessageA(form.Get<TToolBar>(idToolBar)->Handle(), TB_GETBUTTONSIZE, 0, 0);
  const int minW = form.MinWidth();
  // Kept as a value to compare with the new handle; it is not used as a font after the move.
  HFONT oldFont = form.Font().Handle();

  MoveToDpi(form, high);
  EXPECT_EQ(high, form.Dpi());
  EXPECT_EQ(1, form.dpiChanges);
  EXPECT_EQ(base, form.lastOldDpi);
  EXPECT_NE(oldFont, form.Font().Handle());
  EXPECT_EQ(MulDiv(DefaultFormFont().Height(), high, base), form.Font().Height());
  RECT client{};
  GetClientRect(form.Handle(), &client);
  // The form's 400 by 300 are sizes at 96 dpi, so at 192 the client area must be 800 by 600.
  EXPECT_EQ(MulDiv(400, high, 96), client.right);
  EXPECT_EQ(MulDiv(300, high, 96), client.bottom);
  // The minimum covers the whole window, and the frame is left out of the doubling. With a minimum
  // of 316 and a frame of 16, the expected value is 2 * 300 + 16 = 616, not 632.
  const int frameW = form.Width() - form.ClientWidth();
  EXPECT_EQ(2 * (minW - frameW) + frameW, form.MinWidth()) << "the client part of the minimum scales";

  const std::vector<Placed> after = Rects(form);
  ASSERT_EQ(before.size(), after.size());
  for (size_t i = 0; i < after.size(); ++i) {
    const Placed& a = after[i];
    const Placed& b = before[i];
    SCOPED_TRACE("control " + std::to_string(a.id));
    EXPECT_EQ(form.Font().Handle(), reinterpret_cast<HFONT>(SendMessageA(a.wnd, WM_GETFONT, 0, 0)));
    EXPECT_TRUE(a.r.left >= 0 && a.r.top >= 0 && a.r.right <= client.right && a.r.bottom <= client.bottom)
        << a.r.left << "," << a.r.top << "-" << a.r.right << "," << a.r.bottom;
    if (a.id == idStatus) continue;  // the status bar has the form's width and a height of its own
    // Two pixels of slack allow for rounding of the position at either dpi.
    EXPECT_NEAR(2 * b.r.left, a.r.left, 2);
    EXPECT_NEAR(2 * b.r.top, a.r.top, 2);
    const SIZE text = TextExtent(a.wnd);
    // The label has no size in the table and takes that of its text. Text does not grow by exactly
    // two with its font, so the check is that it fits, not that it doubled.
    if (a.id == idLabel) {
      EXPECT_GE(a.r.right - a.r.left, text.cx);
      EXPECT_GE(a.r.bottom - a.r.top, text.cy);
    } else if (a.id == idCheck) {
      // Beside its text the check box needs room for the square, taken here as 16 scaled pixels.
      EXPECT_GE(a.r.right - a.r.left, text.cx + form.Scale(16));
    } else if (a.id == idCombo) {
      // The width comes from the table and doubles; the height follows the font, so it only has to
      // hold a line and its border.
      EXPECT_NEAR(2 * (b.r.right - b.r.left), a.r.right - a.r.left, 2);
      EXPECT_GE(a.r.bottom - a.r.top, FontHeight(form.Font().Handle()) + 4);
    } else {
      EXPECT_NEAR(2 * (b.r.right - b.r.left), a.r.right - a.r.left, 2);
      EXPECT_NEAR(2 * (b.r.bottom - b.r.top), a.r.bottom - a.r.top, 2);
    }
  }
  for (const Placed& a : after)
    for (const Placed& b : after) {
      // Comparing ids skips a control against itself and takes each pair once. Rectangles that
      // merely touch have no common area, so IntersectRect does not report them.
      if (a.id >= b.id || Holds(form, a.id, b.id) || Holds(form, b.id, a.id)) continue;
      RECT overlap;
      EXPECT_FALSE(IntersectRect(&overlap, &a.r, &b.r)) << a.id << " overlaps " << b.id;
    }
  // The radio buttons are windows inside the group and have no table row, so their fonts are
  // checked separately.
  auto* radios = form.Get<TRadioGroup>(idRadios);
  for (int i = 0; i < radios->Count(); ++i)
    EXPECT_EQ(form.Font().Handle(), reinterpret_cast<HFONT>(SendMessageA(radios->Item(i), WM_GETFONT, 0, 0)));
  EXPECT_GE(form.Get<TOwnerDrawList>(idList)->ItemHeight(), FontHeight(form.Font().Handle()));
  EXPECT_GT(form.Get<TOwnerDrawList>(idList)->ItemHeight(), listItem);
  EXPECT_GE(form.Get<TStatusBar>(idStatus)->Height(), 2 * statusH - 4);
  const LRESULT bigButtons = SendMessageA(form.Get<TToolBar>(idToolBar)->Handle(), TB_GETBUTTONSIZE, 0, 0);
  // TB_GETBUTTONSIZE packs the width in the low word and the height in the high one. Both must
  // double exactly: 35 by 34 becomes 70 by 68.
  EXPECT_EQ(2 * LOWORD(buttonSize), LOWORD(bigButtons));
  EXPECT_EQ(2 * HIWORD(buttonSize), HIWORD(bigButtons));

  // The way back shows whether rounding adds up: sizes computed from already rounded ones could
  // drift by more than the one pixel allowed below.
  MoveToDpi(form, base);
  EXPECT_EQ(base, form.Dpi());
  const std::vector<Placed> back = Rects(form);
  for (size_t i = 0; i < back.size(); ++i) {
    SCOPED_TRACE("control " + std::to_string(back[i].id) + " back at the first dpi");
    EXPECT_NEAR(before[i].r.left, back[i].r.left, 1);
    EXPECT_NEAR(before[i].r.top, back[i].r.top, 1);
    EXPECT_NEAR(before[i].r.right, back[i].r.right, 1);
    EXPECT_NEAR(before[i].r.bottom, back[i].r.bottom, 1);
  }
  EXPECT_EQ(listItem, form.Get<TOwnerDrawList>(idList)->ItemHeight());
}

// The window takes the rectangle Windows suggests, wherever it lies.
TEST_F(FormDpi, TheWindowTakesTheSuggestedRectangle) {
  ScaledForm form;
  form.Show();
  RECT r = DpiChangeRect(form.Handle(), form.Dpi(), form.Dpi() * 3 / 2);
  // The shift moves the rectangle off the computed place, so a form that takes the size but
  // chooses its own position fails.
  OffsetRect(&r, 37, 21);
  // The message carries the new dpi twice, horizontal in the low word and vertical in the high
  // word.
  SendMessageA(form.Handle(), WM_DPICHANGED, MAKEWPARAM(form.Dpi() * 3 / 2, form.Dpi() * 3 / 2),
               reinterpret_cast<LPARAM>(&r));
  RECT now{};
  GetWindowRect(form.Handle(), &now);
  EXPECT_TRUE(EqualRect(&r, &now)) << now.left << "," << now.top << "-" << now.right << "," << now.bottom;
}

// A tool bar's pictures drawn at 96 dpi fill an image list made for another dpi.
TEST(ImageList, AStripOfAnotherHeightIsStretchedToTheList) {
  HDC screen = GetDC(nullptr);
  UniqueBitmap strip(CreateCompatibleBitmap(screen, 2 * 28, 28));
  HDC dc = CreateCompatibleDC(screen);
  {
    // The guard's scope ends before the DC is deleted and before the list reads the strip, because
    // a bitmap still selected into a DC cannot be used freely elsewhere.
    SelectGuard sel(dc, strip.get());
    RECT all{0, 0, 56, 28}, first{0, 0, 28, 28};
    UniqueBrush magenta(CreateSolidBrush(RGB(255, 0, 255))), red(CreateSolidBrush(RGB(255, 0, 0)));
    FillRect(dc, &all, magenta.get());
    FillRect(dc, &first, red.get());
  }
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  TImageList list(56, 56);
  EXPECT_EQ(0, list.AddBitmap(strip.get(), RGB(255, 0, 255)));
  // The strip holds two 28-pixel pictures and is 56 wide. Stretched to 112 by 56 it gives two
  // pictures of the list's size; taken as it is, its width would make just one.
  EXPECT_EQ(2, list.Count());
  IMAGEINFO info{};
  ASSERT_TRUE(ImageList_GetImageInfo(list.Handle(), 1, &info));
  EXPECT_EQ(56, info.rcImage.right - info.rcImage.left);
  EXPECT_EQ(56, info.rcImage.bottom - info.rcImage.top);
}

}  // namespace
