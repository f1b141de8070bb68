// Every window of the real program at the screen's dpi (tests/e2e/dpi_layout.sh runs this at 96,
// 120, 144 and 192 dpi, each in a prefix of its own): the main window, the replace, commit,
// picker, editor-selection, output-list, file-format and about dialogs and the built-in editor.
// In each, every control lies inside the client area, none overlaps another (what a group box
// holds aside), and each caption fits its control in the form's font at that dpi. With
// VX_SHOT_DIR set, each window is saved there as <name>-<dpi>.bmp for a look.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Dpi.h"
#include "MainIds.h"
#include "SwapIds.h"
#include "VxDriver.h"

namespace {

int ScreenDpiNow() {
  HDC screen = GetDC(nullptr);
  int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  return dpi;
}

std::string ClassOf(HWND w) {
  char cls[64] = "";
  GetClassNameA(w, cls, sizeof cls);
  return cls;
}

std::wstring TextOf(HWND w) {
  int n = GetWindowTextLengthW(w);
  std::wstring text(static_cast<size_t>(n) + 1, L'\0');
  n = GetWindowTextW(w, &text[0], n + 1);
  text.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return text;
}

std::string Where(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "-" + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

// Checks one window's children at the screen's dpi.
class LayoutCheck {
 public:
  explicit LayoutCheck(int dpi) : dpi_(dpi) {
    LOGFONTA design{};
    design.lfHeight = -11;
    design.lfCharSet = DEFAULT_CHARSET;
    lstrcpynA(design.lfFaceName, "MS Sans Serif", LF_FACESIZE);
    LOGFONTA lf = vx::ScaledLogFont(design, dpi);
    normal_ = CreateFontIndirectA(&lf);
    lf.lfWeight = FW_BOLD;
    bold_ = CreateFontIndirectA(&lf);
  }
  ~LayoutCheck() {
    DeleteObject(normal_);
    DeleteObject(bold_);
  }

  void Check(HWND wnd, const char* name) {
    SCOPED_TRACE(std::string(name) + " at " + std::to_string(dpi_) + " dpi");
    ASSERT_NE(nullptr, wnd);
    RECT client{};
    GetClientRect(wnd, &client);
    struct Child {
      HWND w;
      RECT r;
      std::string cls;
      DWORD style;
    };
    std::vector<Child> children;
    for (HWND c = GetWindow(wnd, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
      if (!IsWindowVisible(c)) continue;
      Child ch{c, {}, ClassOf(c), static_cast<DWORD>(GetWindowLongA(c, GWL_STYLE))};
      GetWindowRect(c, &ch.r);
      MapWindowPoints(nullptr, wnd, reinterpret_cast<POINT*>(&ch.r), 2);
      if (ch.cls == "ComboBox") {  // the closed box, not the list it drops down
        const int field = static_cast<int>(SendMessageA(c, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0));
        ch.r.bottom = std::min<LONG>(ch.r.bottom, ch.r.top + field + Px(8));
      }
      EXPECT_TRUE(ch.r.left >= 0 && ch.r.top >= 0 && ch.r.right <= client.right && ch.r.bottom <= client.bottom)
          << ch.cls << " " << GetDlgCtrlID(c) << " at " << Where(ch.r) << " outside the client area "
          << client.right << " x " << client.bottom;
      CheckText(ch.w, ch.cls, ch.style, ch.r);
      children.push_back(ch);
    }
    for (size_t i = 0; i < children.size(); ++i)
      for (size_t j = i + 1; j < children.size(); ++j) {
        const Child& a = children[i];
        const Child& b = children[j];
        RECT overlap, both;
        if (!IntersectRect(&overlap, &a.r, &b.r)) continue;
        UnionRect(&both, &a.r, &b.r);
        const bool aHolds = EqualRect(&both, &a.r) && IsGroup(a), bHolds = EqualRect(&both, &b.r) && IsGroup(b);
        EXPECT_TRUE(aHolds || bHolds) << a.cls << " " << GetDlgCtrlID(a.w) << " at " << Where(a.r) << " overlaps "
                                      << b.cls << " " << GetDlgCtrlID(b.w) << " at " << Where(b.r);
      }
    EXPECT_GE(children.size(), 1u);
  }

 private:
  // A group box or a panel (a plain rectangle that holds other controls).
  template <class C> static bool IsGroup(const C& c) {
    return (c.cls == "Button" && (c.style & BS_TYPEMASK) == BS_GROUPBOX) ||
           (c.cls == "Static" && (c.style & SS_CENTERIMAGE) && TextOf(c.w).empty());
  }
  int Px(int px96) const { return MulDiv(px96, dpi_, 96); }

  // The caption in the form's font (bold for push buttons, which some dialogs make bold): its
  // size on one line, or its height wrapped at width.
  SIZE Extent(HWND w, bool bold, int wrapWidth, bool prefix) const {
    std::wstring text = TextOf(w);
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bold ? bold_ : normal_);
    RECT r{0, 0, wrapWidth > 0 ? wrapWidth : 100000, 0};
    UINT flags = DT_CALCRECT | (wrapWidth > 0 ? DT_WORDBREAK : DT_SINGLELINE) | (prefix ? 0 : DT_NOPREFIX);
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, flags);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return SIZE{r.right - r.left, r.bottom - r.top};
  }

  void CheckText(HWND w, const std::string& cls, DWORD style, const RECT& r) {
    if (TextOf(w).empty()) return;
    const int width = r.right - r.left, height = r.bottom - r.top;
    const std::wstring text = TextOf(w);
    const std::string what = cls + " " + std::to_string(GetDlgCtrlID(w)) + " \"" + std::string(text.begin(), text.end()) + "\"";
    if (cls == "Static") {
      const DWORD type = style & SS_TYPEMASK;
      if (style & SS_ELLIPSISMASK) return;  // cut with an ellipsis by design
      const bool prefix = !(style & SS_NOPREFIX);
      if (type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT) {
        SIZE sz = Extent(w, false, width, prefix);
        EXPECT_LE(sz.cy, height + 1) << what << ": " << sz.cy << " high wrapped at " << width << " in " << height;
      } else if (type == SS_LEFTNOWORDWRAP || type == SS_SIMPLE) {
        SIZE sz = Extent(w, false, 0, prefix);
        EXPECT_LE(sz.cx, width) << what;
      }
      return;
    }
    if (cls != "Button") return;
    const DWORD type = style & BS_TYPEMASK;
    if (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON) {
      SIZE sz = Extent(w, true, 0, true);
      EXPECT_LE(sz.cx + Px(4), width) << what << ": " << sz.cx << " wide";
      EXPECT_LE(sz.cy, height) << what;
    } else if (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_RADIOBUTTON ||
               type == BS_AUTORADIOBUTTON) {
      SIZE sz = Extent(w, false, 0, true);
      EXPECT_LE(sz.cx + Px(16), width) << what << ": " << sz.cx << " wide";
      EXPECT_LE(sz.cy, height + 1) << what;
    } else if (type == BS_GROUPBOX) {
      SIZE sz = Extent(w, false, 0, true);
      EXPECT_LE(sz.cx + Px(12), width) << what;
    }
  }

  int dpi_;
  HFONT normal_, bold_;
};

class DpiE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    vxreg::DeleteProductKey();
    vxreg::SetDword("Default Text Editor", 1);  // the built-in editor opens a match
    tree_ = std::make_unique<TempTree>("dpi");
  }
  void TearDown() override {
    app_.Kill();
    tree_.reset();
    vxreg::DeleteProductKey();
  }
  void Shot(HWND wnd, const char* name) {
    if (const char* dir = getenv("VX_SHOT_DIR")) {
      Sleep(400);  // painted
      VxDriver::Screenshot(wnd, std::string(dir) + "\\" + name + "-" + std::to_string(dpi_) + ".bmp");
    }
  }
  // Checks and pictures a window, then closes it (a modal dialog ends as cancelled).
  void Look(HWND wnd, const char* name, bool close = true) {
    ASSERT_NE(nullptr, wnd) << name << " did not open";
    Sleep(200);
    check_.Check(wnd, name);
    Shot(wnd, name);
    if (!close) return;
    PostMessageA(wnd, WM_CLOSE, 0, 0);
    EXPECT_TRUE(VxDriver::WaitFor([&] { return !IsWindow(wnd) || !IsWindowVisible(wnd); }, 5000)) << name;
    Sleep(200);
  }
  HWND Key(HWND wnd, UINT vk, unsigned mods, const char* title) {
    EXPECT_TRUE(app_.SettleForeground(wnd));
    EXPECT_TRUE(app_.TypeKey(wnd, vk, mods));
    return app_.WaitWindow(title);
  }

  const int dpi_ = ScreenDpiNow();
  LayoutCheck check_{dpi_};
  std::unique_ptr<TempTree> tree_;
  VxDriver app_;
};

TEST_F(DpiE2e, EveryWindowHoldsItsControlsAndTextAtTheScreensDpi) {
  if (const char* expect = getenv("VX_EXPECT_DPI")) {
    ASSERT_EQ(atoi(expect), dpi_) << "the prefix's dpi setting did not take";
  }
  tree_->Write("a.txt", "one foo line\r\nanother\r\n");
  ASSERT_TRUE(app_.Start(tree_->Path()));
  HWND main = app_.Main();
  app_.SetText(idcSearchString, "foo");
  app_.SetText(idcFileSpec, "*.txt");
  app_.SetText(idcStartDirs, tree_->Path());
  app_.PressKey(idcFileSpec, VK_RETURN);
  ASSERT_TRUE(app_.WaitRunEnd());
  Look(main, "main", false);

  HWND swap = Key(main, 'H', VxDriver::kCtrl, "Vextrace - find and replace");
  ASSERT_NE(nullptr, swap);
  app_.Click(GetDlgItem(swap, idcConfirm));  // the full dialog, its confirmation area shown
  ASSERT_TRUE(VxDriver::WaitFor([&] { return SendMessageA(GetDlgItem(swap, idcConfirm), BM_GETCHECK, 0, 0); }, 5000));
  Look(swap, "replace");

  app_.Click(app_.Item(idcNewDir));
  Look(app_.WaitWindow("Select a file or directory to search"), "picker");
  Look(Key(main, 'E', VxDriver::kCtrl, "Choose a default text editor"), "editor-selection");
  Look(Key(main, 'O', VxDriver::kCtrl, "Configure the output list"), "output-list");
  Look(Key(main, 'S', VxDriver::kCtrl, "Select file format"), "file-format");

  // The about box: the Help menu's last item, by keyboard.
  ASSERT_TRUE(app_.SettleForeground(main));
  EXPECT_TRUE(app_.TypeKey(main, 'H', VxDriver::kAlt));
  Sleep(300);
  EXPECT_TRUE(app_.TypeKey(main, VK_UP));
  Sleep(200);
  EXPECT_TRUE(app_.TypeKey(main, VK_RETURN));
  Look(app_.WaitWindow("About Vextrace"), "about");

  // The built-in editor, opened on the match by a double-click.
  HWND list = app_.Item(idcLineList);
  int h = static_cast<int>(SendMessageA(list, LB_GETITEMHEIGHT, 0, 0));
  LPARAM at = MAKELPARAM(20, h + h / 2);  // the match line, under its location line
  PostMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON, at);
  PostMessageA(list, WM_LBUTTONUP, 0, at);
  PostMessageA(list, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
  PostMessageA(list, WM_LBUTTONUP, 0, at);
  HWND editor = nullptr;
  ASSERT_TRUE(VxDriver::WaitFor([&] { return (editor = FindWindowA("VxBuiltinEditor", nullptr)) != nullptr; }, 10000));
  Look(editor, "builtin-editor");

  // The commit dialog, after a replace run that kept its backups.
  ASSERT_TRUE(app_.SettleForeground(swap = Key(main, 'H', VxDriver::kCtrl, "Vextrace - find and replace")));
  app_.Click(GetDlgItem(swap, idcConfirm));  // no questions
  if (SendMessageA(GetDlgItem(swap, idcRollback), BM_GETCHECK, 0, 0) != BST_CHECKED)
    app_.Click(GetDlgItem(swap, idcRollback));
  SendMessageA(GetDlgItem(swap, idcSwapString), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("bar"));
  Sleep(300);
  app_.Click(GetDlgItem(swap, idcStartSwap));
  HWND commit = app_.WaitWindow(kCommitCaption, 30000);
  Look(commit, "commit", false);
}

}  // namespace
