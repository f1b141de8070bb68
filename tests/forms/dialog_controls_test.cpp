// What dialogs ask of the form layer beyond plain controls: check boxes that report the user's
// clicks, an OK button that can refuse to close, display boxes that keep a selection in view,
// coloured edits, a form that collapses part of itself and drops its close box for a while.
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include <vector>
#include "FormsTestUtil.h"

using namespace vx;

namespace {

enum { idCheck = 100, idEdit, idMemo, idLine, idOk, idCancel, idStatus, idPath };

class DialogForm : public TForm {
 public:
  explicit DialogForm(TForm* owner = nullptr) : TForm(owner) {
    FormSpec spec;
    spec.caption = "Dialog controls";
    spec.clientWidth = 320;
    spec.clientHeight = 200;
    spec.border = bsDialog;
    Create(spec);
    static const ControlSpec table[] = {
        {ckCheckBox, idCheck, 8, 8, 0, 0, "&Ignore case"},
        {ckEdit, idEdit, 8, 30, 200, 0, ""},
        {ckMemo, idMemo, 8, 56, 300, 43, "", nullptr, akLeftTop, 0, 0, ES_READONLY | ES_NOHIDESEL},
        {ckEdit, idLine, 8, 104, 150, 0, "", nullptr, akLeftTop, 0, 0, ES_READONLY | ES_NOHIDESEL},
        {ckButton, idOk, 150, 168, 75, 25, "OK"},
        {ckButton, idCancel, 235, 168, 75, 25, "Cancel"},
        {ckLabel, idPath, 8, 130, 200, 13, "", nullptr, akLeftTop, 0, 0, SS_PATHELLIPSIS},
        {ckStatusBar, idStatus},
    };
    CreateControls(table);
    Get<TButton>(idOk)->ModalResult = mrOk;
    Get<TButton>(idCancel)->ModalResult = mrCancel;
  }
};

class DialogControls : public testing::Test {
 protected:
  void SetUp() override { formstest::InitOnce(); }
};

// Every way a user toggles a check box fires OnClick once, with the new state already there;
// setting it from code fires nothing.
TEST_F(DialogControls, CheckBoxReportsUserClicksOnly) {
  DialogForm form;
  form.Show();
  auto* box = form.Get<TCheckBox>(idCheck);
  std::vector<bool> seen;
  box->OnClick = [&](TControl& c) { seen.push_back(static_cast<TCheckBox&>(c).Checked()); };
  struct {
    const char* how;
    std::function<void()> act;
  } cases[] = {
      {"mouse", [&] { SendMessageA(box->Handle(), BM_CLICK, 0, 0); }},
      {"space bar", [&] {
         box->SetFocus();
         PostMessageA(box->Handle(), WM_KEYDOWN, VK_SPACE, 0x00390001);
         PostMessageA(box->Handle(), WM_KEYUP, VK_SPACE, 0xC0390001);
       }},
      {"mnemonic", [&] {
         form.Control(idEdit)->SetFocus();
         PostMessageA(form.Control(idEdit)->Handle(), WM_SYSCHAR, 'i', 0x20170001);
       }},
  };
  bool expect = false;
  for (auto& c : cases) {
    seen.clear();
    c.act();
    formstest::Pump();
    expect = !expect;
    EXPECT_EQ(std::vector<bool>{expect}, seen) << c.how;
    EXPECT_EQ(expect, box->Checked()) << c.how;
  }
  seen.clear();
  box->SetChecked(!box->Checked());
  box->SetChecked(!box->Checked());
  formstest::Pump();
  EXPECT_TRUE(seen.empty());
}

// OK's handler sees input it does not accept and keeps the dialog open; the second OK closes it.
TEST_F(DialogControls, OkButtonCanVetoItsModalResult) {
  DialogForm owner;
  owner.Show();
  DialogForm dialog(&owner);
  int asked = 0;
  dialog.Get<TButton>(idOk)->OnClick = [&](TControl& b) {
    EXPECT_EQ(mrOk, b.Form().GetModalResult());
    if (++asked == 1) b.Form().SetModalResult(mrNone);
  };
  HWND ok = dialog.Control(idOk)->Handle();
  PostMessageA(ok, BM_CLICK, 0, 0);
  // Still open after the refused click: the second click comes from inside the loop.
  SetTimer(dialog.Handle(), 1, 5000, nullptr);  // a failing case must not hang the run
  PostMessageA(ok, BM_CLICK, 0, 0);
  EXPECT_EQ(mrOk, dialog.ShowModal());
  EXPECT_EQ(2, asked);
}

// A long line in a read-only box: the selected span is scrolled into view and stays selected
// when the focus is elsewhere.
TEST_F(DialogControls, DisplayBoxesShowTheirSelection) {
  DialogForm form;
  form.Show();
  form.Control(idEdit)->SetFocus();
  std::string text;
  for (int i = 0; i < 120; ++i) text += "word" + std::to_string(i) + " ";
  int start = static_cast<int>(text.find("word110")), len = 7;
  for (int id : {idMemo, idLine}) {
    auto* box = form.Get<TEdit>(id);
    EXPECT_TRUE(box->ReadOnly());
    box->SetText(text.c_str());
    box->SetSelection(start, start + len);
    EXPECT_EQ(start, box->SelStart()) << id;
    EXPECT_EQ(len, box->SelLength()) << id;
    // Both ends of the selection lie inside the box's client area.
    RECT client;
    GetClientRect(box->Handle(), &client);
    for (int at : {start, start + len - 1}) {
      LRESULT pos = SendMessageA(box->Handle(), EM_POSFROMCHAR, at, 0);
      POINT p{static_cast<short>(LOWORD(pos)), static_cast<short>(HIWORD(pos))};
      EXPECT_TRUE(PtInRect(&client, p)) << id << " char " << at << " at " << p.x << "," << p.y;
    }
  }
  EXPECT_GT(SendMessageA(form.Control(idMemo)->Handle(), EM_GETLINECOUNT, 0, 0), 3) << "the memo wraps";
  EXPECT_TRUE(form.Control(idEdit)->Focused());
}

TEST_F(DialogControls, EditColoursReachItsPainting) {
  DialogForm form;
  auto* line = form.Get<TEdit>(idLine);
  auto* edit = form.Get<TEdit>(idEdit);
  const COLORREF text = RGB(0x80, 0x80, 0x40), back = RGB(0xC0, 0xC0, 0xC0);
  line->SetColors(text, back);
  WindowDC dc(line->Handle());
  // A read-only edit asks with WM_CTLCOLORSTATIC, an editable one with WM_CTLCOLOREDIT.
  LRESULT brush = SendMessageA(form.Handle(), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc.get()),
                               reinterpret_cast<LPARAM>(line->Handle()));
  ASSERT_NE(0, brush);
  LOGBRUSH lb{};
  GetObjectA(reinterpret_cast<HBRUSH>(brush), sizeof lb, &lb);
  EXPECT_EQ(back, lb.lbColor);
  EXPECT_EQ(text, GetTextColor(dc));
  EXPECT_EQ(back, GetBkColor(dc));
  SetTextColor(dc, RGB(1, 2, 3));
  SendMessageA(form.Handle(), WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc.get()),
               reinterpret_cast<LPARAM>(edit->Handle()));
  EXPECT_EQ(GetSysColor(COLOR_WINDOWTEXT), GetTextColor(dc)) << "an edit without colours keeps the defaults";
}

TEST_F(DialogControls, FormCollapsesAndDropsItsCloseBox) {
  DialogForm form;
  form.Show();
  auto* status = form.Get<TStatusBar>(idStatus);
  int full = form.ClientHeight();
  int cut = form.Control(idMemo)->Top();
  form.SetClientHeight(cut);
  EXPECT_EQ(cut, form.ClientHeight());
  EXPECT_EQ(form.ClientHeight(), status->Top() + status->Height()) << "the status bar follows the bottom";
  form.SetClientHeight(full);
  EXPECT_EQ(full, form.ClientHeight());

  EXPECT_TRUE(form.SystemMenu());
  form.SetSystemMenu(false);
  EXPECT_FALSE(form.SystemMenu());
  EXPECT_EQ(full, form.ClientHeight()) << "the frame change keeps the size";
  form.SetSystemMenu(true);
  EXPECT_TRUE(GetWindowLongA(form.Handle(), GWL_STYLE) & WS_SYSMENU);
}

}  // namespace

namespace {
// The pixels of a window's client area once it has painted what it was told (no repaint is
// forced: a static control paints a new text at once, without WM_PAINT).
std::vector<COLORREF> Shot(HWND w) {
  UpdateWindow(w);
  RECT r;
  GetClientRect(w, &r);
  HDC dc = GetDC(w);
  HDC mem = CreateCompatibleDC(dc);
  HBITMAP bmp = CreateCompatibleBitmap(dc, r.right, r.bottom);
  HGDIOBJ old = SelectObject(mem, bmp);
  BitBlt(mem, 0, 0, r.right, r.bottom, dc, 0, 0, SRCCOPY);
  std::vector<COLORREF> px;
  for (int y = 0; y < r.bottom; ++y)
    for (int x = 0; x < r.right; ++x) px.push_back(GetPixel(mem, x, y));
  SelectObject(mem, old);
  DeleteObject(bmp);
  DeleteDC(mem);
  ReleaseDC(w, dc);
  return px;
}
}  // namespace

// Greek and Cyrillic in the form's font, which has neither: a path label and the status bar
// take each character from a font that has it (two texts never look alike, as the boxes of
// missing glyphs do); a path too long for the label keeps its file name.
TEST_F(DialogControls, PathLabelAndStatusBarShowEveryScript) {
  DialogForm form;
  form.Show();
  formstest::Pump();
  HWND label = form.Get<TLabel>(idPath)->Handle();
  HWND bar = form.Get<TStatusBar>(idStatus)->Handle();
  const std::pair<const wchar_t*, const wchar_t*> pairs[] = {
      {L"C:\\\x03a3\x03b1.txt", L"C:\\\x03a9\x03b2.txt"},  // Σα, Ωβ
      {L"C:\\\x0416\x0438.txt", L"C:\\\x042f\x043a.txt"},  // Жи, Як
  };
  for (const auto& p : pairs) {
    SetWindowTextW(label, p.first);
    const auto a = Shot(label);
    SetWindowTextW(label, p.second);
    EXPECT_TRUE(a != Shot(label)) << "label";
    SendMessageW(bar, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(p.first));
    const auto b = Shot(bar);
    SendMessageW(bar, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(p.second));
    EXPECT_TRUE(b != Shot(bar)) << "status bar";
  }
  // The end of a long path is what stays: two paths that differ only there look different.
  std::wstring deep = L"C:\\";
  for (int i = 0; i < 30; ++i) deep += L"\x0444\x043e\x043b\x0434\x0435\x0440\\";  // folder in Cyrillic
  SetWindowTextW(label, (deep + L"\x03a3.txt").c_str());
  const auto a = Shot(label);
  SetWindowTextW(label, (deep + L"\x03a9.txt").c_str());
  EXPECT_TRUE(a != Shot(label)) << "long path";
}

