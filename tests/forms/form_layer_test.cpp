// The form layer with real windows: actions, hints, anchors, modal loop, keys, controls.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>
#include "FormsTestUtil.h"

using namespace vx;

namespace {

// Ids count up from 100, so idToolBar is 114. The tests use them to look controls up and as the
// sender id in hand-made notifications.
enum {
  idLabel = 100, idEdit, idOk, idCancel, idCheck, idGroup, idInGroup, idCombo, idList, idRadios,
  idTopRight, idBottomRight, idFill, idStatus, idToolBar,
};

// Builds its window and child controls in the constructor, so a test can send messages at once. It
// stays hidden until the test calls Show or ShowModal. The public counters record what reached the
// form's overrides and the OK button.
class TestForm : public TForm {
 public:
  // With an owner the form serves as a dialog. Those tests also pass keyPreview false, so the
  // dialog's keys bypass FormKeyDown and `keys` stays empty.
  explicit TestForm(TForm* owner = nullptr, bool keyPreview = true) : TForm(owner) {
    FormSpec spec;
    spec.caption = "Form layer test";
    spec.clientWidth = 400;
    spec.clientHeight = 300;
    spec.keyPreview = keyPreview;
    Create(spec);
    // The four numbers after the id are left, top, width and height, relative to the group box for
    // a row that names one as its parent. The label's last field names the control its accelerator
    // focuses. The list ends at 392 x 260 in a 400 x 300 client area, so it starts 8 pixels from
    // the right and 40 from the bottom.
    static const ControlSpec table[] = {
        {ckLabel, idLabel, 8, 12, 0, 0, "S&earch text", nullptr, akLeftTop, 0, idCombo},
        {ckComboBox, idCombo, 82, 8, 150, 0, nullptr, "Enter search text here|Word or phrase to search for",
         akLeft | akTop | akRight},
        {ckEdit, idEdit, 8, 40, 120, 0, "", "Edit|An edit box"},
        {ckCheckBox, idCheck, 8, 70, 0, 0, "&Ignore case", "Ignore case of search string"},
        {ckGroupBox, idGroup, 250, 40, 140, 80, "Options", nullptr, akTop | akRight},
        {ckCheckBox, idInGroup, 10, 20, 100, 17, "Inside", nullptr, akLeftTop, idGroup},
        {ckRadioGroup, idRadios, 8, 100, 200, 70, "Format\nText\nRich Text"},
        {ckOwnerDrawList, idList, 8, 180, 384, 80, nullptr, "List|Lines found", akAll},
        {ckButton, idOk, 230, 268, 75, 25, "OK", nullptr, akRight | akBottom},
        {ckButton, idCancel, 315, 268, 75, 25, "Cancel", nullptr, akRight | akBottom},
    };
    CreateControls(table);
    SetDefaultButton(idOk);
    SetCancelButton(idCancel);
    // OK gets no modal result here, so pressing it just counts. A test that needs it to close a
    // dialog sets ModalResult itself, and one that assigns OnClick replaces this counter.
    Get<TButton>(idOk)->OnClick = [this](TControl&) { ++okClicks; };
    // Tests that count Cancel clicks on a modeless dialog set this back to mrNone first.
    Get<TButton>(idCancel)->ModalResult = mrCancel;
  }
  std::vector<WORD> keys;
  bool swallowEnter = false;
  int okClicks = 0;
  int helps = 0;

 protected:
  // The key arrives by reference, and setting it to 0 stops it from going any further. It is
  // recorded before that, so a swallowed Enter still shows up in `keys`.
  void FormKeyDown(WORD& key, unsigned) override {
    keys.push_back(key);
    if (key == VK_RETURN && swallowEnter) key = 0;
  }
  // Returning true marks the request as handled, which the sender of WM_HELP sees as the result 1.
  bool FormHelp(const HELPINFO*) override {
    ++helps;
    return true;
  }
};

class FormLayer : public testing::Test {
 protected:
  void SetUp() override { formstest::InitOnce(); }
};

// The split is at the first bar, so "a|b|c" gives "a" and "b|c". Without a bar the whole text
// serves as both parts, while a bar at either end leaves that part empty. Plain strings need no
// window, hence no fixture.
TEST(Hints, ShortAndLongParts) {
  struct {
    const char* hint;
    const char* shortPart;
    const char* longPart;
  } cases[] = {
      {"Tip|Status text", "Tip", "Status text"},
      {"Only one text", "Only one text", "Only one text"},
      {"|long only", "", "long only"},
      {"short only|", "short only", ""},
      {"a|b|c", "a", "b|c"},
      {"", "", ""},
  };
  for (auto& c : cases) {
    EXPECT_EQ(c.shortPart, GetShortHint(c.hint)) << c.hint;
    EXPECT_EQ(c.longPart, GetLongHint(c.hint)) << c.hint;
  }
}

// Modifier names are read in any case and written back in one fixed form, so "ctrl+h" returns as
// "Ctrl+H". An unknown modifier or a missing key empties the whole result: "Ctrl+" gives key 0 and
// also mods 0, not a lone FCONTROL.
TEST(ShortCuts, ParseAndText) {
  struct {
    const char* text;
    WORD key;
    BYTE mods;
    const char* back;
  } cases[] = {
      {"Ctrl+S", 'S', FCONTROL, "Ctrl+S"},
      {"Alt+X", 'X', FALT, "Alt+X"},
      {"F1", VK_F1, 0, "F1"},
      {"F12", VK_F12, 0, "F12"},
      {"ctrl+h", 'H', FCONTROL, "Ctrl+H"},
      {"Shift+Ctrl+Del", VK_DELETE, FSHIFT | FCONTROL, "Shift+Ctrl+Del"},
      {"", 0, 0, ""},
      {"Hyper+S", 0, 0, ""},
      {"Ctrl+", 0, 0, ""},
  };
  for (auto& c : cases) {
    ShortCut sc = ParseShortCut(c.text);
    EXPECT_EQ(c.key, sc.key) << c.text;
    EXPECT_EQ(c.mods, sc.mods) << c.text;
    EXPECT_EQ(c.back, ShortCutText(sc)) << c.text;
  }
}

// One action feeds two menu items and a tool button. Each change to the action must show in all of
// them without the test refreshing anything.
TEST_F(FormLayer, ActionStateReachesMenuItemsAndToolButtons) {
  TestForm form;
  TImageList images(28, 28);
  // Three pictures, because the test uses image indexes 0, 1 and 2. The loop counter is captured
  // by value, so each callback keeps its own number whenever it is run.
  for (int i = 0; i < 3; ++i)
    images.AddDrawn([i](HDC dc, const RECT& r) {
      UniqueBrush b(CreateSolidBrush(RGB(60 * i, 0, 0)));
      RECT in{4, 4, r.right - 4, r.bottom - 4};
      FillRect(dc, &in, b.get());
    });
  TToolBar* bar = static_cast<TToolBar*>(form.AddControl({ckToolBar, idToolBar, 0, 0, 0, 36, nullptr, nullptr}));
  bar->SetImages(&images);
  bar->SetButtonSize(35, 34);
  TAction& save = form.Actions().Add({"FileSaveToFile", "File", "S&ave To File...", "Ctrl+S",
                                      "Save the output list to file", 1, true});
  int runs = 0;
  save.OnExecute = [&](TAction&) { ++runs; };
  TMainMenu menu(form);
  HMENU file = menu.AddPopup("&File");
  int item = menu.AddItem(file, save, "mnuSave");
  // An item with its own caption still takes the shortcut text, the enabled state and the
  // execution from the action. Only the caption stays its own when the action's caption changes.
  int own = menu.AddItem(file, save, "mnuOwn", "Own &caption");
  form.SetMenu(&menu);
  int button = bar->AddButton(save, "btnSave");

  EXPECT_EQ("S&ave To File...\tCtrl+S", menu.ItemCaption(item));
  EXPECT_EQ("Own &caption\tCtrl+S", menu.ItemCaption(own));
  EXPECT_EQ(1, bar->ButtonImage(button));

  save.SetEnabled(false);
  EXPECT_FALSE(menu.ItemEnabled(item));
  EXPECT_FALSE(menu.ItemEnabled(own));
  EXPECT_FALSE(bar->ButtonEnabled(button));
  // Windows itself would not send a command for a greyed item. Sending it directly checks that the
  // form layer also refuses to run a disabled action.
  SendMessageA(form.Handle(), WM_COMMAND, MAKEWPARAM(item, 0), 0);
  // A tool button's command carries the bar's window in lParam, whereas a menu command has 0
  // there.
  SendMessageA(form.Handle(), WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), reinterpret_cast<LPARAM>(bar->Handle()));
  EXPECT_EQ(0, runs) << "a disabled action does not run";

  save.SetEnabled(true);
  EXPECT_TRUE(menu.ItemEnabled(item));
  EXPECT_TRUE(bar->ButtonEnabled(button));
  SendMessageA(form.Handle(), WM_COMMAND, MAKEWPARAM(item, 0), 0);
  SendMessageA(form.Handle(), WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), reinterpret_cast<LPARAM>(bar->Handle()));
  // A high word of 1 marks an accelerator. The command is then the action's own id, not that of a
  // menu item or button.
  SendMessageA(form.Handle(), WM_COMMAND, MAKEWPARAM(save.Id(), 1), 0);  // its accelerator
  // One run each from the menu item, the tool button and the accelerator. The two commands sent
  // while the action was disabled add nothing.
  EXPECT_EQ(3, runs);

  save.SetCaption("&Save...");
  save.SetImageIndex(2);
  save.SetShortCut(ParseShortCut("Ctrl+W"));
  EXPECT_EQ("&Save...\tCtrl+W", menu.ItemCaption(item));
  EXPECT_EQ("Own &caption\tCtrl+W", menu.ItemCaption(own));
  EXPECT_EQ(2, bar->ButtonImage(button));

  // A button's own picture and hint (the search button during a run).
  bar->SetButtonImage(button, 0);
  bar->SetButtonHint(button, "Stop|Stop the search");
  EXPECT_EQ(0, bar->ButtonImage(button));
  EXPECT_EQ("Stop|Stop the search", bar->ButtonHint(button));

  // Room for four entries lets a leftover one show up in the count. Exactly one must be there,
  // Ctrl+W, so changing the shortcut replaced the Ctrl+S entry and did not add a second.
  ACCEL accel[4];
  int n = CopyAcceleratorTableA(form.Actions().Accelerators(), accel, 4);
  ASSERT_EQ(1, n);
  EXPECT_EQ('W', accel[0].key);
  EXPECT_EQ(FVIRTKEY | FCONTROL, accel[0].fVirt);
  EXPECT_EQ(save.Id(), accel[0].cmd);
}

TEST_F(FormLayer, ToolButtonHints) {
  TestForm form;
  TToolBar* bar = static_cast<TToolBar*>(form.AddControl({ckToolBar, idToolBar, 0, 0, 0, 36}));
  TAction& help = form.Actions().Add({"HelpContents", "Help", "&Contents", "F1", "Help|Open the help", -1, true});
  int button = bar->AddButton(help, "btnHelp");
  EXPECT_EQ(button, bar->ButtonId("btnHelp"));
  EXPECT_EQ(&help, bar->ButtonAction(button));

  std::string seen = "unset";
  // The callback writes to a local variable, so it has to be released before the test returns. The
  // form's address identifies the holder, and ReleaseOnHint gets the same one.
  Application().SetOnHint(&form, [&] { seen = Application().Hint(); });
  // The mouse is not really moved. The test builds the notification a tool bar sends when its hot
  // button changes and hands it to the form, which finds the action's hint through the button id.
  NMTBHOTITEM hot{};
  hot.hdr.hwndFrom = bar->Handle();
  hot.hdr.idFrom = idToolBar;
  hot.hdr.code = TBN_HOTITEMCHANGE;
  hot.idNew = button;
  SendMessageA(form.Handle(), WM_NOTIFY, idToolBar, reinterpret_cast<LPARAM>(&hot));
  // The application hint holds the full text with both parts. Cutting it with GetShortHint or
  // GetLongHint is left to whoever shows it.
  EXPECT_EQ("Help|Open the help", seen);
  // idNew still names the button, so it is the leaving flag that must clear the hint.
  hot.dwFlags = HICF_LEAVING;
  SendMessageA(form.Handle(), WM_NOTIFY, idToolBar, reinterpret_cast<LPARAM>(&hot));
  EXPECT_EQ("", seen);
  Application().ReleaseOnHint(&form);

  // The tool tip asks for the short part.
  NMTTDISPINFOA di{};
  // The tool tip window belongs to the tool bar, not to the form's own ToolTip(). Its request
  // names the button by command id in idFrom.
  di.hdr.hwndFrom = reinterpret_cast<HWND>(SendMessageA(bar->Handle(), TB_GETTOOLTIPS, 0, 0));
  ASSERT_NE(nullptr, di.hdr.hwndFrom);
  di.hdr.idFrom = button;
  di.hdr.code = TTN_GETDISPINFOA;
  SendMessageA(form.Handle(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&di));
  ASSERT_NE(nullptr, di.lpszText);
  EXPECT_STREQ("Help", di.lpszText);
}

// Execute calls OnUpdate first and then looks at the enabled state. The action is added enabled,
// yet the first Execute returns false because the hook has just disabled it.
TEST_F(FormLayer, UpdateHookRunsBeforeExecute) {
  TestForm form;
  TAction& a = form.Actions().Add({"ActionSearch", "Actions", "&Start", nullptr, "Start", -1, true});
  bool allowed = false;
  int runs = 0;
  a.OnUpdate = [&](TAction& self) { self.SetEnabled(allowed); };
  a.OnExecute = [&](TAction&) { ++runs; };
  EXPECT_FALSE(a.Execute());
  allowed = true;
  // Updating the list runs the hook without executing, so the action is enabled here while `runs`
  // is still 0.
  form.Actions().Update();
  EXPECT_TRUE(a.Enabled());
  EXPECT_TRUE(a.Execute());
  EXPECT_EQ(1, runs);
}

TEST_F(FormLayer, ControlHintsGiveToolTipAndApplicationHint) {
  TestForm form;
  HWND combo = form.Control(idCombo)->Handle();
  char text[128] = "";
  TOOLINFOA ti{};
  ti.cbSize = sizeof ti;
  // The tool is registered under the form's window, with the combo's handle as its id. Both must
  // match, or the tool tip control finds no text.
  ti.hwnd = form.Handle();
  ti.uId = reinterpret_cast<UINT_PTR>(combo);
  ti.lpszText = text;
  SendMessageA(form.ToolTip(), TTM_GETTEXTA, sizeof text, reinterpret_cast<LPARAM>(&ti));
  EXPECT_STREQ("Enter search text here", text);

  std::string seen;
  Application().SetOnHint(&form, [&] { seen = Application().Hint(); });
  // A combo box with an edit field has a child window over most of its area, and that child gets
  // the mouse moves. The hint must still be the combo's.
  SendMessageA(form.Get<TComboBox>(idCombo)->EditHandle(), WM_MOUSEMOVE, 0, MAKELPARAM(2, 2));
  EXPECT_EQ("Enter search text here|Word or phrase to search for", seen);
  // The form itself has no hint, so moving onto it clears the last one.
  SendMessageA(form.Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(2, 2));
  EXPECT_EQ("", seen);
  Application().ReleaseOnHint(&form);
  EXPECT_FALSE(Application().OnHint);
}

// One row of the resize test: a 60 x 20 panel at (20, 30) in a 200 x 100 client area, and where it
// must be once the area is 300 x 160.
struct AnchorCase {
  const char* what;
  unsigned anchors;
  RECT expect;  // after the client area grew by 100 x 60
};

// An edge that is anchored keeps its distance to that side of the form. For right and bottom, left
// goes from 20 to 120 and top from 30 to 90, with the size unchanged. With left and right both
// anchored the panel stretches instead, from 20..80 to 20..180. With neither, it stays where it
// was horizontally.
TEST_F(FormLayer, AnchorsOnResize) {
  const AnchorCase cases[] = {
      {"left top", akLeftTop, {20, 30, 80, 50}},
      {"left top right", akLeft | akTop | akRight, {20, 30, 180, 50}},
      {"right bottom", akRight | akBottom, {120, 90, 180, 110}},
      {"all four", akAll, {20, 30, 180, 110}},
      {"top only keeps its distance to the left", akTop, {20, 30, 80, 50}},
  };
  for (const AnchorCase& c : cases) {
    TForm form;
    FormSpec spec;
    spec.clientWidth = 200;
    spec.clientHeight = 100;
    form.Create(spec);
    ControlSpec row{ckPanel, 100, 20, 30, 60, 20, "", nullptr, c.anchors};
    TControl* ctl = form.AddControl(row);
    form.Realign();
    RECT before = ctl->Bounds();
    EXPECT_EQ(20, before.left) << c.what;
    EXPECT_EQ(80, before.right) << c.what;
    // SetWindowPos takes the outer size, so the wanted client size is first widened by the frame
    // and caption that the form's styles give it. FALSE means no menu bar.
    RECT wr{0, 0, 300, 160};
    AdjustWindowRectEx(&wr, GetWindowLongA(form.Handle(), GWL_STYLE), FALSE, GetWindowLongA(form.Handle(), GWL_EXSTYLE));
    SetWindowPos(form.Handle(), nullptr, 0, 0, wr.right - wr.left, wr.bottom - wr.top, SWP_NOMOVE | SWP_NOZORDER);
    // The expected rectangles hold only for exactly this client width, so a mismatch ends the test
    // before it reports misleading edges.
    ASSERT_EQ(300, form.ClientWidth());
    RECT r = ctl->Bounds();
    EXPECT_EQ(c.expect.left, r.left) << c.what;
    EXPECT_EQ(c.expect.top, r.top) << c.what;
    EXPECT_EQ(c.expect.right, r.right) << c.what;
    EXPECT_EQ(c.expect.bottom, r.bottom) << c.what;
  }
}

TEST_F(FormLayer, AnchorsFollowBoundsSetByCodeAndContainers) {
  TestForm form;
  TControl* list = form.Control(idList);
  TControl* group = form.Control(idGroup);
  TControl* inside = form.Control(idInGroup);
  // Bounds gives form coordinates even for a control in a group box. The check box was specified
  // at (10, 20) inside the group, so it lies at that offset from the group's corner.
  RECT g = group->Bounds(), in = inside->Bounds();
  EXPECT_EQ(g.left + 10, in.left);
  EXPECT_EQ(g.top + 20, in.top);
  list->SetBounds(8, 180, 384, 50);  // shorter: 70 pixels from the bottom now
  int w = form.Width(), h = form.Height();
  // The client area grows by the same 40 x 30, from 400 x 300 to 440 x 330. The list must then end
  // at 432 x 260, using the 70 pixel distance left by SetBounds and not the 40 from the table.
  form.SetBounds(form.Left(), form.Top(), w + 40, h + 30);
  RECT r = list->Bounds();
  EXPECT_EQ(8, r.left);
  EXPECT_EQ(180, r.top);
  EXPECT_EQ(form.ClientWidth() - 8, r.right);
  EXPECT_EQ(form.ClientHeight() - 70, r.bottom);
  RECT g2 = group->Bounds(), in2 = inside->Bounds();
  EXPECT_EQ(g.left + 40, g2.left);  // right-anchored group moved
  EXPECT_EQ(g2.left + 10, in2.left);  // and took its check box along
}

// ShowModal blocks, so each case posts its input beforehand. The message waits in the queue until
// the modal loop takes it.
TEST_F(FormLayer, ModalResults) {
  TestForm owner;
  owner.Show();
  struct {
    const char* what;
    std::function<void(TestForm&)> act;
    int expect;
  } cases[] = {
      {"button with a modal result", [](TestForm& f) {
         PostMessageA(f.Control(idCancel)->Handle(), BM_CLICK, 0, 0);
       }, mrCancel},
      {"close box", [](TestForm& f) { PostMessageA(f.Handle(), WM_CLOSE, 0, 0); }, mrCancel},
      {"Esc clicks the cancel button", [](TestForm& f) {
         f.Control(idEdit)->SetFocus();
         // In these lParams the low word is the repeat count and bits 16 to 23 are the scan code:
         // 0x01 for Esc here, 0x1C for Enter below.
         PostMessageA(f.Control(idEdit)->Handle(), WM_KEYDOWN, VK_ESCAPE, 0x00010001);
       }, mrCancel},
      {"Enter clicks the default button", [](TestForm& f) {
         f.Get<TButton>(idOk)->ModalResult = mrOk;
         f.Control(idEdit)->SetFocus();
         PostMessageA(f.Control(idEdit)->Handle(), WM_KEYDOWN, VK_RETURN, 0x001C0001);
       }, mrOk},
  };
  for (auto& c : cases) {
    TestForm dialog(&owner, false);
    bool ownerDisabled = false;
    // The owner is disabled only while the modal loop runs, so its state has to be read from
    // inside a click handler. Setting OnClick does not stop the button's modal result from closing
    // the dialog.
    dialog.Get<TButton>(idOk)->OnClick = [&](TControl&) { ownerDisabled = !IsWindowEnabled(owner.Handle()); };
    dialog.Get<TButton>(idCancel)->OnClick = [&](TControl&) { ownerDisabled = !IsWindowEnabled(owner.Handle()); };
    c.act(dialog);
    SetTimer(dialog.Handle(), 1, 5000, nullptr);  // a failing case must not hang the run
    EXPECT_EQ(c.expect, dialog.ShowModal()) << c.what;
    EXPECT_FALSE(dialog.Visible()) << c.what;
    // The owner must be enabled again by the time ShowModal returns, or the program would be left
    // with no usable window.
    EXPECT_TRUE(IsWindowEnabled(owner.Handle())) << c.what;
    // The close box clicks no button, so no handler runs to record the owner's state.
    if (std::string(c.what) != "close box") {
      EXPECT_TRUE(ownerDisabled) << c.what;
    }
  }
}

// Keys can be previewed in two places, the form layer's message loop and the control's own hook. A
// key that passes both must still be recorded once.
TEST_F(FormLayer, KeyPreviewSeesKeysBeforeTheControls) {
  TestForm form;
  form.Show();
  HWND edit = form.Control(idEdit)->Handle();
  form.Control(idEdit)->SetFocus();
  // All keys below go to the edit box, so the test stops here if it could not get the focus.
  ASSERT_EQ(edit, GetFocus());

  // Through the form layer's loop: each key is previewed once; a swallowed Enter clicks nothing.
  form.swallowEnter = true;
  PostMessageA(edit, WM_KEYDOWN, VK_RETURN, 0x001C0001);
  PostMessageA(edit, WM_KEYDOWN, VK_F1, 0x003B0001);
  formstest::Pump();
  EXPECT_EQ((std::vector<WORD>{VK_RETURN, VK_F1}), form.keys);
  EXPECT_EQ(0, form.okClicks);

  // Not swallowed: Enter goes on to the default button.
  form.keys.clear();
  form.swallowEnter = false;
  PostMessageA(edit, WM_KEYDOWN, VK_RETURN, 0x001C0001);
  formstest::Pump();
  EXPECT_EQ((std::vector<WORD>{VK_RETURN}), form.keys);
  EXPECT_EQ(1, form.okClicks);

  // A loop that only dispatches (no PreTranslate): the control's own hook previews the key.
  form.keys.clear();
  // SendMessage calls the window procedure directly and skips the loop, which leaves the control's
  // hook as the one place to preview the key.
  SendMessageA(edit, WM_KEYDOWN, 'A', 0x001E0001);
  EXPECT_EQ((std::vector<WORD>{'A'}), form.keys);

  // Without key preview the form sees nothing.
  TestForm quiet(nullptr, false);
  SendMessageA(quiet.Control(idEdit)->Handle(), WM_KEYDOWN, VK_RETURN, 0x001C0001);
  EXPECT_TRUE(quiet.keys.empty());
}

TEST_F(FormLayer, LabelAcceleratorFocusesItsControl) {
  TestForm form;
  form.Show();
  form.Control(idEdit)->SetFocus();
  // Bit 29 of lParam says that Alt is down. The character matches the "&e" in the label's caption,
  // and the label passes the focus to the combo box named in its row.
  PostMessageA(form.Control(idEdit)->Handle(), WM_SYSCHAR, 'e', 0x20000001);
  formstest::Pump();
  // Focused() is asked instead of comparing handles, because a combo box hands the focus on to its
  // inner edit window.
  EXPECT_TRUE(form.Control(idCombo)->Focused());
  EXPECT_EQ('e', form.Get<TLabel>(idLabel)->Accelerator());
}

TEST_F(FormLayer, HelpMessageGoesToTheForm) {
  TestForm form;
  HELPINFO hi{};
  hi.cbSize = sizeof hi;
  hi.iContextType = HELPINFO_WINDOW;
  EXPECT_EQ(1, SendMessageA(form.Handle(), WM_HELP, 0, reinterpret_cast<LPARAM>(&hi)));
  EXPECT_EQ(1, form.helps);
}

TEST_F(FormLayer, OwnerDrawListHoldsManyLines) {
  TestForm form;
  form.Show();
  auto* list = form.Get<TOwnerDrawList>(idList);
  int drawn = 0;
  list->OnDrawItem = [&](TOwnerDrawList&, const DRAWITEMSTRUCT&) { ++drawn; };
  const int count = 20000;
  // Each line is at most 23 bytes long, so 40 per item is more than enough. The second number is
  // the total for all items.
  list->Reserve(count, count * 40);
  list->BeginUpdate();
  char line[64];
  for (int i = 0; i < count; ++i) {
    wsprintfA(line, "\x02line %d \x03match\x04 end", i);
    // The returned index must equal the loop counter, which holds only if the list appends without
    // sorting. The first failure stops the test instead of reporting thousands.
    ASSERT_EQ(i, list->Add(line));
  }
  list->EndUpdate();
  EXPECT_EQ(count, list->Count());
  EXPECT_EQ("\x02line 12345 \x03match\x04 end", list->Item(12345));
  char small[8];
  // The buffer takes 7 characters and the terminator. The result is the number copied, not the
  // item's full length, and an index past the end gives -1.
  EXPECT_EQ(7, list->GetItem(5, small, sizeof small));
  EXPECT_STREQ("\x02line 5", small);
  EXPECT_EQ(-1, list->GetItem(count, small, sizeof small));
  // Paints at once without a message loop, so OnDrawItem has been called by the next line.
  UpdateWindow(list->Handle());
  EXPECT_GT(drawn, 0);
  list->Clear();
  EXPECT_EQ(0, list->Count());
}

TEST_F(FormLayer, ComboBoxAndRadioGroup) {
  TestForm form;
  form.Show();
  auto* combo = form.Get<TComboBox>(idCombo);
  ASSERT_NE(nullptr, combo->EditHandle());
  combo->Add("alpha");
  combo->Add("Beta");
  // Case is ignored unless the second argument is false, so "beta" finds "Beta" at index 1 by
  // default and nothing in an exact search.
  EXPECT_EQ(1, combo->IndexOf("beta"));
  EXPECT_EQ(-1, combo->IndexOf("beta", false));
  combo->SetText("typed");
  // Clear removes the items but keeps what the user typed. A bare CB_RESETCONTENT would empty the
  // edit field as well.
  combo->Clear();
  EXPECT_EQ(0, combo->Count());
  EXPECT_EQ("typed", combo->Text());

  int exits = 0;
  combo->OnExit = [&](TControl&) { ++exits; };
  combo->SetFocus();
  form.Control(idEdit)->SetFocus();
  // The focus first went from the combo box to its own edit window. That inner move must not count
  // as leaving, so one exit is expected.
  EXPECT_EQ(1, exits);

  auto* radios = form.Get<TRadioGroup>(idRadios);
  // The first line of "Format\nText\nRich Text" is the group's caption and the other two are the
  // items.
  ASSERT_EQ(2, radios->Count());
  EXPECT_EQ(-1, radios->ItemIndex());
  radios->SetItemIndex(1);
  EXPECT_EQ(1, radios->ItemIndex());
  int clicks = 0;
  radios->OnClick = [&](TControl&) { ++clicks; };
  SendMessageA(radios->Item(0), BM_CLICK, 0, 0);
  EXPECT_EQ(0, radios->ItemIndex());
  EXPECT_EQ(1, clicks);
}

// A small main-window-like form; with VX_FORMS_SHOW=<ms> it stays up that long (for a screenshot).
class DemoForm : public TForm {
 public:
  // The menu is tied to the form before the form has a window. Its popups are added further down,
  // once Create has run and the actions exist.
  DemoForm() : images_(28, 28), menu_(*this) {
    FormSpec spec;
    spec.caption = "Vextrace - form layer demo";
    spec.width = 580;
    spec.height = 420;
    Create(spec);
    const COLORREF colours[] = {RGB(200, 40, 40), RGB(40, 140, 40), RGB(40, 40, 200)};
    for (COLORREF c : colours)
      images_.AddDrawn([c](HDC dc, const RECT& r) {
        UniqueBrush b(CreateSolidBrush(c));
        SelectGuard sel(dc, b.get());
        Ellipse(dc, 5, 5, r.right - 5, r.bottom - 5);
      });
    static const ControlSpec table[] = {
        {ckToolBar, 200, 0, 0, 0, 36},
        {ckLabel, 201, 8, 46, 0, 0, "S&earch text", nullptr, akLeftTop, 0, 202},
        {ckComboBox, 202, 82, 44, 209, 0, nullptr, "Enter search text here|Word/phrase to search for"},
        {ckLabel, 203, 8, 79, 0, 0, "File &spec(s)", nullptr, akLeftTop, 0, 204},
        {ckComboBox, 204, 82, 76, 209, 0, nullptr, "Files/wildcards to search"},
        {ckButton, 205, 143, 111, 63, 22, "&New...", "Select new directory"},
        {ckButton, 206, 228, 111, 63, 22, "A&ppend...", "Select additional directory"},
        {ckComboBox, 207, 8, 140, 556, 0, nullptr, "Directories to search", akLeft | akTop | akRight},
        {ckGroupBox, 208, 307, 39, 257, 94, "Options"},
        {ckCheckBox, 209, 12, 19, 0, 0, "&Ignore case", nullptr, akLeftTop, 208},
        {ckCheckBox, 210, 12, 45, 0, 0, "Whole wo&rd only", nullptr, akLeftTop, 208},
        {ckCheckBox, 211, 12, 71, 0, 0, "&Wildcard search", nullptr, akLeftTop, 208},
        {ckCheckBox, 212, 124, 19, 0, 0, "Filena&me(s) only", nullptr, akLeftTop, 208},
        {ckCheckBox, 213, 124, 45, 0, 0, "Search s&ub-directories", nullptr, akLeftTop, 208},
        {ckCheckBox, 214, 124, 71, 0, 0, "Suppress &text check", nullptr, akLeftTop, 208},
        {ckLabel, 215, 8, 168, 0, 0, "Output &list", nullptr, akLeftTop, 0, 216},
        {ckOwnerDrawList, 216, 8, 185, 556, 140, nullptr, "Lines found", akAll},
        {ckStatusBar, 217},
    };
    CreateControls(table);
    auto* bar = Get<TToolBar>(200);
    bar->SetImages(&images_);
    bar->SetButtonSize(35, 34);
    // The numbers 0, 1 and 2 in these three actions pick the red, green and blue circles drawn
    // above, in that order.
    TAction& save = Actions().Add({"FileSaveToFile", "File", "S&ave To File...", "Ctrl+S", "Save|Save the list", 0, false});
    TAction& search = Actions().Add({"ActionSearch", "Actions", "&Start search", "Ctrl+F", "Start|Start the search", 1, true});
    TAction& help = Actions().Add({"HelpContents", "Help", "&Contents", "F1", "Help", 2, true});
    HMENU file = menu_.AddPopup("&File");
    menu_.AddItem(file, save);
    menu_.AddSeparator(file);
    menu_.AddItem(menu_.AddPopup("&Actions"), search);
    menu_.AddItem(menu_.AddPopup("&Help"), help);
    SetMenu(&menu_);
    bar->AddButton(save);
    bar->AddSeparator();
    bar->AddButton(search);
    bar->AddSeparator();
    bar->AddButton(help);
    auto* status = Get<TStatusBar>(217);
    status->SetPanels({400, 0});
    status->SetPanelText(0, " 3 matches in 2 files");
    auto* list = Get<TOwnerDrawList>(216);
    list->SetItemHeight(15);
    for (int i = 0; i < 12; ++i) list->Add(("C:\\src\\file" + std::to_string(i) + ".cpp(12): a line").c_str());
    Get<TComboBox>(202)->SetText("needle");
    Get<TComboBox>(204)->SetText("*.cpp;*.h");
    Get<TComboBox>(207)->SetText("C:\\src");
    Get<TCheckBox>(209)->SetChecked(true);
    Get<TCheckBox>(213)->SetChecked(true);
  }

 private:
  // The tool bar and the form are given pointers to these two, so they are members and not locals
  // of the constructor.
  TImageList images_;
  TMainMenu menu_;
};

TEST_F(FormLayer, DemoForm) {
  DemoForm form;
  form.Show();
  formstest::Pump();
  EXPECT_TRUE(form.Visible());
  // The tool bar and the label come earlier in the table but do not take the initial focus, so it
  // goes to the first combo box.
  EXPECT_TRUE(form.Control(202)->Focused()) << "the first control gets the focus";
  // The group box lies under its check boxes, which keep their order.
  EXPECT_EQ(form.Control(208)->Handle(), GetWindow(form.Control(214)->Handle(), GW_HWNDNEXT));
  // GW_HWNDNEXT gives the window just below in the z-order, which is also the order Tab follows.
  // The boxes must therefore stay in table order.
  EXPECT_EQ(form.Control(210)->Handle(), GetWindow(form.Control(209)->Handle(), GW_HWNDNEXT));
  if (const char* ms = getenv("VX_FORMS_SHOW")) {
    DWORD end = GetTickCount() + atoi(ms);
    // Pumping keeps the window painted and usable, and the short sleep keeps the wait from using a
    // whole processor core.
    while (GetTickCount() < end) {
      formstest::Pump();
      Sleep(20);
    }
  }
}

}  // namespace

namespace {

// A thread timer repeats until it is killed, so it removes itself first. The exit code 99 differs
// from the expected 3 and tells a timeout from a normal end.
void CALLBACK QuitAfterTimeout(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  PostQuitMessage(99);
}

// Work inside the main loop that ends the program and then pumps with a loop of its own that
// takes the WM_QUIT away.
void CALLBACK TerminateAndSwallowTheQuit(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  // Ends the program with code 3. The loop below then removes each WM_QUIT from the queue, so Run
  // cannot learn of the end from a message.
  Application().Terminate(3);
  MSG msg;
  while (PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
  }
}

// Shows a form and waits until it is the active window (the window manager answers late).
void ShowActive(TForm& form) {
  form.Show();
  // Waits for at most 100 rounds of 10 ms, about a second, and then goes on even if the form is
  // not active. Callers that depend on the focus check it themselves.
  for (int i = 0; i < 100 && GetActiveWindow() != form.Handle(); ++i) {
    Application().ProcessMessages();
    Sleep(10);
  }
  // Handles what activation left in the queue, so that it does not mix with the messages a test
  // posts next.
  Application().ProcessMessages();
}

}  // namespace

// The pump of long work (a search run) lets a modeless dialog's keys work as in the main loop.
TEST_F(FormLayer, RunPumpHandlesDialogKeys) {
  TestForm owner;
  struct {
    const char* what;
    UINT msg;
    WPARAM key;
    LPARAM lp;
    int focusOn;  // expected focus afterwards (0: not the edit)
    int okClicks, cancelClicks;
  } cases[] = {
      {"Tab moves on", WM_KEYDOWN, VK_TAB, 0x000F0001, 0, 0, 0},
      {"Enter clicks the default button", WM_KEYDOWN, VK_RETURN, 0x001C0001, idEdit, 1, 0},
      {"Esc clicks the cancel button", WM_KEYDOWN, VK_ESCAPE, 0x00010001, idEdit, 0, 1},
      {"Alt+letter focuses the label's control", WM_SYSCHAR, 'e', 0x20000001, idCombo, 0, 0},
  };
  for (auto& c : cases) {
    TestForm dialog(&owner, false);
    int cancels = 0;
    // Without a modal result, a press of Cancel does no more than run the counter.
    dialog.Get<TButton>(idCancel)->ModalResult = mrNone;
    dialog.Get<TButton>(idCancel)->OnClick = [&](TControl&) { ++cancels; };
    ShowActive(dialog);
    HWND edit = dialog.Control(idEdit)->Handle();
    dialog.Control(idEdit)->SetFocus();
    ASSERT_EQ(edit, GetFocus()) << c.what;
    PostMessageA(edit, c.msg, c.key, c.lp);
    // True means that no WM_QUIT was met.
    EXPECT_TRUE(Application().PumpMessages(dialog.Handle())) << c.what;
    HWND focus = GetFocus();
    char cls[64] = "";
    GetClassNameA(focus, cls, sizeof cls);
    if (c.focusOn) {
      EXPECT_TRUE(dialog.Control(c.focusOn)->Focused()) << c.what << " " << cls;
    } else {
      // Tab may land on whichever control is next. It is enough that the focus left the edit box
      // and stayed inside the dialog.
      EXPECT_NE(edit, focus) << c.what;
      EXPECT_TRUE(IsChild(dialog.Handle(), focus)) << c.what << " " << cls;
    }
    EXPECT_EQ(c.okClicks, dialog.okClicks) << c.what;
    EXPECT_EQ(c.cancelClicks, cancels) << c.what;
  }
}

// Enter presses the push button that has the focus, which wears the default-button frame while
// it has it; with the focus on anything else Enter presses the default button, framed again.
TEST_F(FormLayer, EnterPressesTheFocusedPushButtonAndTheFrameFollowsTheFocus) {
  TestForm owner;
  struct {
    const char* what;
    int focusOn;
    bool thenTab;  // Tab once more from there
    int framed;    // the button with the default frame
    int okClicks, cancelClicks;
  } cases[] = {
      {"edit box", idEdit, false, idOk, 1, 0},
      {"check box", idCheck, false, idOk, 1, 0},
      {"default button", idOk, false, idOk, 1, 0},
      {"other button", idCancel, false, idCancel, 0, 1},
      {"Tab from the default to the other button", idOk, true, idCancel, 0, 1},
  };
  // The button type is a number in the low style bits, not a single flag, so it is masked out and
  // compared. A check box type of 3 would also pass a test for bit 1.
  auto framed = [](TForm& f, int id) {
    return (GetWindowLongA(f.Control(id)->Handle(), GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
  };
  for (auto& c : cases) {
    TestForm dialog(&owner, false);
    int cancels = 0;
    dialog.Get<TButton>(idCancel)->ModalResult = mrNone;
    dialog.Get<TButton>(idCancel)->OnClick = [&](TControl&) { ++cancels; };
    ShowActive(dialog);
    dialog.Control(c.focusOn)->SetFocus();
    if (c.thenTab) {
      PostMessageA(GetFocus(), WM_KEYDOWN, VK_TAB, 0x000F0001);
      Application().PumpMessages(dialog.Handle());
    }
    // Exactly one of the two buttons may have the frame, so both are checked: the named one must
    // have it and the other must not.
    for (int id : {idOk, idCancel}) EXPECT_EQ(id == c.framed, framed(dialog, id)) << c.what << " " << id;
    // The target is read again with GetFocus because Tab may have moved the focus to the other
    // button.
    PostMessageA(GetFocus(), WM_KEYDOWN, VK_RETURN, 0x001C0001);
    Application().PumpMessages(dialog.Handle());
    EXPECT_EQ(c.okClicks, dialog.okClicks) << c.what;
    EXPECT_EQ(c.cancelClicks, cancels) << c.what;
    // The focus leaves the button: the frame goes back to the default button.
    dialog.Control(idEdit)->SetFocus();
    EXPECT_TRUE(framed(dialog, idOk)) << c.what;
    EXPECT_FALSE(framed(dialog, idCancel)) << c.what;
  }
}

// A list's OnClick tells a selection moved by the keyboard from one made by a click.
TEST_F(FormLayer, ListSelectionByKeyOrByClick) {
  TestForm form;
  ShowActive(form);
  auto* list = form.Get<TOwnerDrawList>(idList);
  for (const char* s : {"one", "two", "three"}) list->Add(s);
  std::vector<std::pair<int, bool>> seen;  // selected item, by keyboard
  list->OnClick = [&](TControl&) { seen.emplace_back(list->ItemIndex(), list->ByKeyboard()); };
  list->SetFocus();
  // Starts at the first item, so that the Down key leads to index 1.
  list->SetItemIndex(0);
  PostMessageA(list->Handle(), WM_KEYDOWN, VK_DOWN, 0x01500001);
  Application().PumpMessages(form.Handle());
  // Two item heights plus 2 falls inside the third item. At a height of 15 that is y = 32, within
  // 30 to 44.
  LPARAM third = MAKELPARAM(10, list->ItemHeight() * 2 + 2);
  // Both mouse messages are queued before pumping, because a list box follows the mouse from
  // button down until it gets the button up.
  PostMessageA(list->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, third);
  PostMessageA(list->Handle(), WM_LBUTTONUP, 0, third);
  Application().PumpMessages(form.Handle());
  // front and back need at least one entry, so an empty list of calls must end the test here.
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(std::make_pair(1, true), seen.front());
  EXPECT_EQ(std::make_pair(2, false), seen.back());
  EXPECT_FALSE(list->ByKeyboard());
}

// A WM_QUIT met by the pump stays for the loop that owns it, whatever window the pump serves.
TEST_F(FormLayer, RunPumpKeepsTheQuitMessage) {
  TestForm form;
  form.Show();
  // The pump is run once for all windows and once for the form alone. A quit message belongs to no
  // window, so a window filter must not hide or lose it.
  for (HWND filter : {static_cast<HWND>(nullptr), form.Handle()}) {
    PostQuitMessage(7);
    EXPECT_FALSE(Application().PumpMessages(filter));
    MSG msg{};
    // The quit must still be in the queue with its exit code 7. Taking it out here also leaves the
    // queue ready for the next round.
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) << filter;
    EXPECT_EQ(static_cast<UINT>(WM_QUIT), msg.message);
    EXPECT_EQ(7u, msg.wParam);
  }
  // A loop outside the form layer that swallowed the quit of a Terminate does not keep the
  // program running: Run ends as soon as it has control again.
  SetTimer(nullptr, 0, 10, &TerminateAndSwallowTheQuit);
  // Ends Run with 99 if it keeps going after the swallowed quit, so a failure shows as a wrong
  // code and not as a hang.
  UINT_PTR guard = SetTimer(nullptr, 0, 5000, &QuitAfterTimeout);
  EXPECT_EQ(3, Application().Run());
  KillTimer(nullptr, guard);
  // Run resets the state on its way out, otherwise later tests would find the application still
  // ending.
  EXPECT_FALSE(Application().Terminated());
}

// A pump told when to stop leaves what is queued behind the message that ended its wait.
TEST_F(FormLayer, RunPumpStopsAtItsCondition) {
  TestForm form;
  form.Show();
  Application().ProcessMessages();
  HWND ok = form.Control(idOk)->Handle();
  for (int i = 0; i < 3; ++i) PostMessageA(ok, BM_CLICK, 0, 0);
  auto clicked = [&] { return form.okClicks > 0; };
  // The condition is checked after each message, so the pump stops at the first click and leaves
  // the other two queued.
  EXPECT_TRUE(Application().PumpMessages(nullptr, clicked));
  EXPECT_EQ(1, form.okClicks) << "the clicks behind the first stay queued";
  // The condition is also checked before the first message is taken. Had the pump handled one
  // first, the count would be 2.
  EXPECT_TRUE(Application().PumpMessages(nullptr, clicked)) << "already true: nothing is taken";
  EXPECT_EQ(1, form.okClicks);
  Application().ProcessMessages();
  EXPECT_EQ(3, form.okClicks);
}

// Long items (a whole found line, a long list of start locations) read back whole and exact.
TEST_F(FormLayer, LongListItemsReadBackWhole) {
  TestForm form;
  auto* list = form.Get<TOwnerDrawList>(idList);
  auto* combo = form.Get<TComboBox>(idCombo);
  // The sizes are byte counts and lie on both sides of 512, just below 2048 and well above it. The
  // markers, the two-byte letter and the tail make 7 bytes, so size - 7 fill characters give
  // exactly the wanted length.
  for (size_t size : {511u, 512u, 600u, 2047u, 5000u}) {
    // Items are process text: UTF-8 here, as in the program.
    std::string item = "\x02" + std::string(size - 7, 'x') + "\x03\xC3\xA9\x04 z";
    list->Clear();
    ASSERT_EQ(0, list->Add(item.c_str()));
    EXPECT_EQ(item, list->Item(0)) << size;
    std::vector<char> buf(size + 1);
    EXPECT_EQ(static_cast<int>(size), list->GetItem(0, buf.data(), static_cast<int>(buf.size()))) << size;
    EXPECT_EQ(item, std::string(buf.data())) << size;
    // A buffer of 100 holds 99 bytes and the terminator, and the result counts the bytes copied.
    // The cut falls within the fill characters, so it splits no UTF-8 letter.
    EXPECT_EQ(99, list->GetItem(0, buf.data(), 100)) << size;
    EXPECT_EQ(item.substr(0, 99), std::string(buf.data())) << size;
    combo->Clear();
    combo->Add(item.c_str());
    EXPECT_EQ(item, combo->Item(0)) << size;
  }
}

// A minimum size larger than the window (a placement stored at a smaller dpi) grows the window,
// or the rectangle a maximized one comes back to; it never exceeds the work area.
TEST_F(FormLayer, MinimumSizeGrowsTheWindowWithinTheWorkArea) {
  RECT work{};
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  // The limits come from the real screen, so the cases near or beyond the edge are built from
  // these sizes and not from fixed numbers.
  const int workW = work.right - work.left, workH = work.bottom - work.top;
  struct {
    const char* what;
    bool maximized;
    RECT start;  // window rectangle
    int minW, minH;
    int expectW, expectH;
  } cases[] = {
      {"smaller: grows in place", false, {20, 30, 420, 330}, 600, 500, 600, 500},
      {"large enough: unchanged", false, {20, 30, 820, 630}, 600, 500, 800, 600},
      {"near the corner: moved back inside", false, {workW - 300, workH - 200, workW - 100, workH - 100}, 600, 500,
       600, 500},
      {"beyond the work area: as big as the work area", false, {0, 0, 400, 300}, workW + 500, workH + 500, workW,
       workH},
      {"maximized: the normal rectangle grows", true, {20, 30, 420, 330}, 600, 500, 600, 500},
  };
  for (auto& c : cases) {
    TestForm form;
    form.Show();
    SetWindowPos(form.Handle(), nullptr, c.start.left, c.start.top, c.start.right - c.start.left,
                 c.start.bottom - c.start.top, SWP_NOZORDER | SWP_NOACTIVATE);
    // Maximizing comes after the placement, so the start rectangle becomes the one the window
    // returns to.
    if (c.maximized) form.Maximize();
    form.SetMinSize(c.minW, c.minH);
    // The stored minimum is itself cut to the work area, or a window could be forced larger than
    // the screen can show.
    EXPECT_EQ(std::min(c.minW, workW), form.MinWidth()) << c.what;
    EXPECT_EQ(std::min(c.minH, workH), form.MinHeight()) << c.what;
    // The normal rectangle is read from the placement because a maximized window's current
    // rectangle says nothing about it. It is given relative to the work area, so the bounds
    // checked below run from 0 to workW and workH.
    WINDOWPLACEMENT wp{};
    wp.length = sizeof wp;
    GetWindowPlacement(form.Handle(), &wp);
    // Growing the normal rectangle must not restore a maximized window.
    EXPECT_EQ(c.maximized, form.IsMaximized()) << c.what;
    const RECT& r = wp.rcNormalPosition;
    EXPECT_EQ(c.expectW, r.right - r.left) << c.what;
    EXPECT_EQ(c.expectH, r.bottom - r.top) << c.what;
    EXPECT_GE(r.left, 0) << c.what;
    EXPECT_GE(r.top, 0) << c.what;
    EXPECT_LE(r.right, workW) << c.what;
    EXPECT_LE(r.bottom, workH) << c.what;
    // The cases that grow to 600 add 200 to the width, so this much space on the right lets the
    // window keep its corner. The case near the corner has only 100 left and has to move.
    if (!c.maximized && c.start.right <= workW - 200) {
      EXPECT_EQ(c.start.left, r.left) << c.what;  // room enough: it keeps its corner
    }
  }
}
