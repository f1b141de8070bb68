// The placement rules on their own: first-run limits, start-up show command, stored position.
#include <gtest/gtest.h>
#include <windows.h>
#include "MAIN2.h"
#include "PositForm.h"

namespace {

// Checks the placement rules as plain arithmetic, mostly through tables of inputs and expected
// results, with screen sizes and dpi passed in as numbers so that the outcome does not depend on
// the machine. Only the last test asks the system for its real screen. Many rows sit in pairs on
// either side of a limit, so a comparison changed from "greater" to "greater or equal" shows up.
// Positions for the decoding table are built with EncodeWindowPos, which has a test of its own
// with literal values.
struct RectCase {
  const char* what;
  RECT in, out;
};

TEST(PlacementRules, FirstRunLimits) {
  // Each axis is handled by itself. A width of 640 or more becomes 0 to 639, a height of 480 or
  // more 0 to 479; otherwise a left beyond 500 or a top beyond 400 moves to 0 and the size is
  // kept. So {10, 10, 650, 489} loses its left edge of 10 but keeps its top.
  const RectCase cases[] = {
      {"700x500 at (520,420) is cut to 640x480 at the corner", {520, 420, 1220, 920}, {0, 0, 639, 479}},
      {"400x300 far right and low moves to the corner", {520, 420, 920, 720}, {0, 0, 400, 300}},
      {"small window near the corner stays", {100, 50, 500, 350}, {100, 50, 500, 350}},
      {"exactly 640 wide is cut, 479 high stays", {10, 10, 650, 489}, {0, 10, 639, 489}},
      {"left 500 is not far right, left 501 is", {500, 0, 600, 100}, {500, 0, 600, 100}},
      {"left 501 moves", {501, 0, 601, 100}, {0, 0, 100, 100}},
      {"top 401 moves, top 400 stays", {0, 401, 100, 501}, {0, 0, 100, 100}},
      {"top 400 stays", {0, 400, 100, 500}, {0, 400, 100, 500}},
      {"exactly 480 high is cut", {0, 10, 100, 490}, {0, 0, 100, 479}},
  };
  for (const RectCase& c : cases) {
    RECT r = c.in;
    LimitFirstRunRect(r);
    EXPECT_EQ(c.out.left, r.left) << c.what;
    EXPECT_EQ(c.out.top, r.top) << c.what;
    EXPECT_EQ(c.out.right, r.right) << c.what;
    EXPECT_EQ(c.out.bottom, r.bottom) << c.what;
  }
}

// The same limits in 96-dpi pixels at other dpi, and the work area a first-run window must fit.
TEST(PlacementRules, FirstRunLimitsFollowTheDpiAndTheWorkArea) {
  // The limits grow with dpi / 96: at 144 they are 960 x 720, with 750 as the last left edge that
  // stays. In the first row 870 is below 960, so left and right are kept, while the height of 759
  // is cut to 0 to 719.
  struct Case {
    const char* what;
    int dpi;
    RECT in, out;
  } cases[] = {
      {"150%: a 870 x 759 window keeps its width, is cut to 720 high", 144, {6, 53, 876, 812}, {6, 0, 876, 719}},
      {"150%: 960 wide is cut to 959", 144, {0, 0, 960, 500}, {0, 0, 959, 500}},
      {"150%: left 751 moves to the edge, 750 stays", 144, {751, 0, 851, 100}, {0, 0, 100, 100}},
      {"125%: 800 x 600 is cut", 120, {5, 5, 805, 605}, {0, 0, 799, 599}},
      {"200%: 1160 x 1012 is cut in height only", 192, {4, 4, 1164, 1016}, {4, 0, 1164, 959}},
      {"100%: as before", 96, {520, 420, 1220, 920}, {0, 0, 639, 479}},
  };
  for (const Case& c : cases) {
    RECT r = c.in;
    LimitFirstRunRect(r, c.dpi);
    EXPECT_TRUE(EqualRect(&r, &c.out)) << c.what << ": " << r.left << "," << r.top << "," << r.right << ","
                                       << r.bottom;
  }
  // A rectangle that is small enough is shifted and keeps its size: {900, 700, 1300, 1000} is 20
  // too far right and 200 too low, which gives {880, 500, 1280, 800}. Only one larger than the
  // area is cut.
  struct FitCase {
    const char* what;
    RECT in, out;
  } fits[] = {
      {"fits: stays", {10, 10, 610, 410}, {10, 10, 610, 410}},
      {"too high for 1280 x 800: cut", {4, 0, 1164, 959}, {4, 0, 1164, 800}},
      {"sticks out right and down: moved back", {900, 700, 1300, 1000}, {880, 500, 1280, 800}},
      {"wider than the area: cut and moved to the edge", {100, 0, 1500, 100}, {0, 0, 1280, 100}},
  };
  for (const FitCase& c : fits) {
    RECT r = c.in;
    FitWorkArea(r, 1280, 800);
    EXPECT_TRUE(EqualRect(&r, &c.out)) << c.what << ": " << r.left << "," << r.top << "," << r.right << ","
                                       << r.bottom;
  }
}

// hasShow is needed beside startupShow because 0 is SW_HIDE, a real command; without the flag "no
// instruction" and "hide" would look the same.
struct ShowCase {
  const char* what;
  bool hasShow;
  int startupShow, stored;
  StartupShow expect;
};

TEST(PlacementRules, StartupShowCommand) {
  // An instruction wins over the stored state, which counts only when there is none or when the
  // start is minimized. Minimized starts yield SW_HIDE with minimizedStart set, and
  // restoreToMaximized is set only if the instruction minimizes and the stored state is maximized.
  const ShowCase cases[] = {
      {"no instruction: stored normal", false, 0, SW_SHOWNORMAL, {SW_SHOWNORMAL, false, false, false}},
      {"no instruction: stored maximized", false, 0, SW_SHOWMAXIMIZED, {SW_SHOWMAXIMIZED, true, false, false}},
      {"no instruction: stored minimized", false, 0, SW_SHOWMINIMIZED, {SW_HIDE, false, true, false}},
      {"explicit normal start opens normal", true, SW_SHOWNORMAL, SW_SHOWMAXIMIZED, {SW_SHOWNORMAL, false, false, false}},
      {"restore start opens restored", true, SW_RESTORE, SW_SHOWMAXIMIZED, {SW_RESTORE, false, false, false}},
      {"maximized shortcut", true, SW_SHOWMAXIMIZED, SW_SHOWNORMAL, {SW_SHOWMAXIMIZED, true, false, false}},
      {"minimized shortcut, stored maximized", true, SW_SHOWMINNOACTIVE, SW_SHOWMAXIMIZED, {SW_HIDE, false, true, true}},
      {"minimized shortcut, stored normal", true, SW_SHOWMINIMIZED, SW_SHOWNORMAL, {SW_HIDE, false, true, false}},
      {"SW_MINIMIZE start", true, SW_MINIMIZE, SW_SHOWMAXIMIZED, {SW_HIDE, false, true, true}},
      {"start-up info says default", true, SW_SHOWDEFAULT, SW_SHOWMAXIMIZED, {SW_SHOWDEFAULT, false, false, false}},
      {"start-up info says hide", true, SW_HIDE, SW_SHOWMAXIMIZED, {SW_HIDE, false, false, false}},
  };
  for (const ShowCase& c : cases) {
    StartupShow got = PlanStartupShow(c.hasShow, c.startupShow, c.stored);
    EXPECT_EQ(c.expect.showCmd, got.showCmd) << c.what;
    EXPECT_EQ(c.expect.maximized, got.maximized) << c.what;
    EXPECT_EQ(c.expect.minimizedStart, got.minimizedStart) << c.what;
    EXPECT_EQ(c.expect.restoreToMaximized, got.restoreToMaximized) << c.what;
  }
}

TEST(PlacementRules, StoredPositionFormat) {
  // The left edge must be cut to 16 bits before the words are joined, or the sign bits of -5 would
  // overwrite the top of 100.
  EXPECT_EQ(static_cast<long>(0x0064FFFB), EncodeWindowPos(-5, 100));
  EXPECT_EQ(-1L, EncodeWindowPos(-1, -1));
  EXPECT_EQ(static_cast<long>(0x00C8012C), EncodeWindowPos(300, 200));
  EXPECT_EQ(static_cast<long>(0xFFF60000), EncodeWindowPos(0, -10));
}

// left and top count only where stored is true.
struct PosCase {
  const char* what;
  long value;
  int formW, formH;
  bool stored;
  int left, top;
};

TEST(PlacementRules, StoredPositionOnScreen) {
  // Screen 1024 x 768.
  const PosCase cases[] = {
      {"nothing stored", -1, 300, 200, false, 0, 0},
      {"plain position", EncodeWindowPos(120, 80), 300, 200, true, 120, 80},
      {"negative left becomes 30", EncodeWindowPos(-5, 100), 300, 200, true, 30, 100},
      {"negative top becomes 30", EncodeWindowPos(100, -7), 300, 200, true, 100, 30},
      {"right edge beyond the screen: 10 inside", EncodeWindowPos(900, 100), 300, 200, true, 1024 - 300 - 10, 100},
      {"bottom edge beyond the screen: 10 inside", EncodeWindowPos(100, 700), 300, 200, true, 100, 768 - 200 - 10},
      {"form wider than the screen: never left of 30", EncodeWindowPos(500, 100), 1100, 200, true, 30, 100},
      {"form taller than the screen: never above 30", EncodeWindowPos(100, 50), 300, 900, true, 100, 30},
      {"exactly fitting stays", EncodeWindowPos(724, 568), 300, 200, true, 724, 568},
  };
  for (const PosCase& c : cases) {
    int left = 0, top = 0;
    bool got = DecodeWindowPos(c.value, c.formW, c.formH, 1024, 768, left, top);
    EXPECT_EQ(c.stored, got) << c.what;
    // Without a stored position there are no coordinates to compare.
    if (!got) continue;
    EXPECT_EQ(c.left, left) << c.what;
    EXPECT_EQ(c.top, top) << c.what;
  }
}

}  // namespace

// Where a dialog goes without a stored position: centred over its owner, or beside or below a
// rectangle it must not cover, always inside the work area.
TEST(PlacementRules, FirstPlacementInsideTheWorkArea) {
  const RECT work{0, 0, 1024, 738};  // a task bar of 30 pixels at the bottom
  struct {
    RECT over;
    int w, h;
    bool besideOrBelow;
    POINT expect;
  } cases[] = {
      {{100, 100, 740, 580}, 200, 100, false, {320, 290}},  // centred over it
      {{0, 0, 1024, 768}, 600, 400, false, {212, 184}},     // over the whole screen
      {{900, 600, 1100, 700}, 300, 200, false, {724, 538}}, // would stick out: pushed inside
      {{0, 0, 640, 200}, 601, 280, true, {0, 204}},         // below the request
      {{0, 0, 640, 600}, 300, 280, true, {644, 0}},         // no room below: to the right
      {{400, 0, 1024, 600}, 300, 280, true, {96, 0}},       // nor right: to the left
      {{0, 300, 1024, 738}, 601, 280, true, {0, 16}},       // only above
      {{0, 0, 1024, 738}, 601, 280, true, {211, 229}},      // nowhere free: centred over it
  };
  for (const auto& c : cases) {
    POINT p = c.besideOrBelow ? BesideOrBelow(c.over, c.w, c.h, work) : CentredOver(c.over, c.w, c.h, work);
    EXPECT_EQ(c.expect.x, p.x) << c.over.left << "," << c.over.top << " " << c.w << "x" << c.h;
    EXPECT_EQ(c.expect.y, p.y) << c.over.left << "," << c.over.top << " " << c.w << "x" << c.h;
  }
}

TEST(PlacementRules, AWindowOffEveryMonitorComesBack) {
  RECT screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  RECT on{10, 10, 410, 310};
  RECT back = OnSomeMonitor(on);
  EXPECT_TRUE(EqualRect(&on, &back));
  // A 400 x 300 rectangle that starts well past the lower right corner of the primary screen.
  RECT gone = OnSomeMonitor(RECT{screen.right + 3000, screen.bottom + 2000, screen.right + 3400, screen.bottom + 2300});
  RECT seen;
  // The intersection equals the rectangle only if all of it lies on the screen; a visible corner
  // would not be enough.
  EXPECT_TRUE(IntersectRect(&seen, &gone, &screen) && EqualRect(&seen, &gone));
  // The window is moved, not shrunk to fit.
  EXPECT_EQ(400, gone.right - gone.left);
  EXPECT_EQ(300, gone.bottom - gone.top);
}
