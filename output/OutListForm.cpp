/*
 * Runs the dialog that edits the look of the output list. The user's choices go into working
 * copies, which PaintSamples shows on six read-only edits, so Cancel has nothing to undo. OK
 * copies the changes to the caller's font and colours and stores them; Reset deletes the stored
 * key and gives the caller the defaults instead. ConfigureOutputList wraps this: it converts the
 * font to the screen's dpi for the dialog and back to the window's dpi afterwards, then redraws
 * the list.
 */
#include "OutListForm.h"

#include "ErrorReport.h"
#include "Htmlhlp.h"
#include "MainForm.h"
#include "OutListConfig.h"

using namespace vx;

namespace {

// Short names for the ids of TOutListIds. Both lists count up from idOutColours, so they must keep
// the same order: idOK is 116 here just as idOutOK is in the header.
enum {
  idColours = idOutColours, idBackgrd, idNormal, idSrchExpr, idReplText, idLocLine, idErrLine,
  idBtnBackgrd, idBtnNormal, idBtnSrchExpr, idBtnReplText, idBtnLocLine, idBtnErrLine,
  idLabelFont, idFont, idFontName, idOK, idCancel, idReset, idHelp,
};

// Row n starts at 22 + 33 * n. The last, row 5, runs from 187 to 212 and so fits the group box's
// height of 230.
constexpr int kRowTop = 22, kRowStep = 33, kSampleW = 330, kRowH = 25;

#define SAMPLE_ROW(n, id, text, btn, hint)                                                            \
  {ckEdit, id, 12, kRowTop + (n) * kRowStep, kSampleW, kRowH, text, nullptr, akLeftTop, idColours, 0, \
   ES_READONLY},                                                                                     \
  {ckButton, btn, 12 + kSampleW + 12, kRowTop + (n) * kRowStep, 56, kRowH, "...", hint, akLeftTop, idColours}

const ControlSpec kControls[] = {
    // kind, id, x, y, w, h, caption, hint, anchors, parent, focus, style
    {ckGroupBox, idColours, 8, 6, 425, 230, "Co&lours", nullptr},
    SAMPLE_ROW(0, idBackgrd, "Background", idBtnBackgrd, "Background colour (default = grey)"),
    SAMPLE_ROW(1, idNormal, "Normal text", idBtnNormal, "Normal text colour (default = black)"),
    SAMPLE_ROW(2, idSrchExpr, "Search expression", idBtnSrchExpr, "Found search text colour (default = red)"),
    SAMPLE_ROW(3, idReplText, "Replacement text", idBtnReplText, "Replacement text colour (default = yellow)"),
    SAMPLE_ROW(4, idLocLine, "Location line", idBtnLocLine, "Location line colour (default = blue)"),
    SAMPLE_ROW(5, idErrLine, "Error line", idBtnErrLine, "Error/notification line (default = maroon)"),
    {ckLabel, idLabelFont, 20, 251, 0, 0, "&Font:", nullptr, akLeftTop, 0, idFont},
    {ckButton, idFont, 64, 245, 56, kRowH, "...", "Change the font size, pitch etc"},
    {ckLabel, idFontName, 132, 251, 295, 18, "", nullptr},
    {ckButton, idOK, 8, 279, 100, 27, "&OK", "Confirm changes"},
    {ckButton, idCancel, 116, 279, 100, 27, "&Cancel", "Quit, no change"},
    {ckButton, idReset, 224, 279, 100, 27, "&Reset", "Reset to original font and colours"},
    {ckButton, idHelp, 332, 279, 100, 27, "&Help", "Bring up Help window"},
};

#undef SAMPLE_ROW

FormSpec OutListSpec(const TFont* font) {
  FormSpec spec;
  spec.caption = "Configure the output list";
  spec.clientWidth = 441;
  spec.clientHeight = 312;
  spec.border = bsSingle;
  spec.noStyle = WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
  spec.centered = true;
  spec.keyPreview = true;
  spec.font = font;
  return spec;
}

}  // namespace

// base and colours are kept as references and must outlive the dialog, as must formFont, of which
// just the handle is kept. The order of the body matters: the window comes before its controls,
// the controls before the pointers to them, and the pointers before SetButtonFont and
// PaintSamples, which use them.
TfrmOutList::TfrmOutList(TForm* owner, TListFont& base, TListColours& colours, HFONT formFont)
    : TForm(owner), base_(base), target_(colours), formFont_(formFont), working_(colours), font_(base) {
  Create(OutListSpec(&dialogFont_));
  CreateControls(kControls);
  GroupBox1 = Get<TGroupBox>(idColours);
  edBackgrdCol = Get<TEdit>(idBackgrd);
  edNormalText = Get<TEdit>(idNormal);
  edSrchExpr = Get<TEdit>(idSrchExpr);
  edReplText = Get<TEdit>(idReplText);
  edLocLine = Get<TEdit>(idLocLine);
  edErrLine = Get<TEdit>(idErrLine);
  btnBackgrdCol = Get<TButton>(idBtnBackgrd);
  btnNormTextCol = Get<TButton>(idBtnNormal);
  btnSrchExprCol = Get<TButton>(idBtnSrchExpr);
  btnReplTextCol = Get<TButton>(idBtnReplText);
  btnLocLineCol = Get<TButton>(idBtnLocLine);
  btnErrLineCol = Get<TButton>(idBtnErrLine);
  btnFont = Get<TButton>(idFont);
  btnOK = Get<TButton>(idOK);
  btnCancel = Get<TButton>(idCancel);
  btnReset = Get<TButton>(idReset);
  btnHelp = Get<TButton>(idHelp);
  Label7 = Get<TLabel>(idLabelFont);
  lblFontName = Get<TLabel>(idFontName);

  // The samples are for looking at, so the Tab key passes over them to the buttons.
  for (TEdit* e : {edBackgrdCol, edNormalText, edSrchExpr, edReplText, edLocLine, edErrLine})
    SetWindowLongPtrA(e->Handle(), GWL_STYLE, GetWindowLongPtrA(e->Handle(), GWL_STYLE) & ~WS_TABSTOP);
  for (TButton* b : {btnBackgrdCol, btnNormTextCol, btnSrchExprCol, btnReplTextCol, btnLocLineCol, btnErrLineCol})
    b->OnClick = [this](TControl& sender) { btnColourClick(sender); };
  SetButtonFont();
  btnFont->OnClick = [this](TControl&) { btnFontClick(); };
  SetDefaultButton(idOK);
  SetCancelButton(idCancel);
  btnOK->ModalResult = mrOk;
  btnCancel->ModalResult = mrCancel;
  // Reset closes with mrOk like OK, so that the caller applies the defaults; btnResetClick changes
  // this to mrCancel when the key cannot be deleted.
  btnReset->ModalResult = mrOk;
  btnOK->OnClick = [this](TControl&) { btnOKClick(); };
  btnReset->OnClick = [this](TControl&) { btnResetClick(); };
  btnHelp->OnClick = [this](TControl&) { btnHelpClick(); };
  PaintSamples();
}

// Sets the new font on all seven buttons before it replaces buttonFont_, since a control goes on
// using the handle it was given.
void TfrmOutList::SetButtonFont() {
  vx::TFont font = ScaledFont(buttonDesign_);
  for (TButton* b : {btnBackgrdCol, btnNormTextCol, btnSrchExprCol, btnReplTextCol, btnLocLineCol, btnErrLineCol, btnFont})
    b->SetFont(font.Handle());
  buttonFont_ = std::move(font);  // the old one is freed once no button uses it
}

void TfrmOutList::FormDpiChanged(int) { SetButtonFont(); }

// Shows the working font and colours on all six samples. They are all redone after any change
// because they share one font and one background. sampleFont_ is a member since the edits go on
// using its handle after this method returns.
void TfrmOutList::PaintSamples() {
  sampleFont_ = font_;
  HFONT f = sampleFont_.Handle();
  const std::pair<TEdit*, COLORREF> rows[] = {
      {edBackgrdCol, working_.NormalText}, {edNormalText, working_.NormalText}, {edSrchExpr, working_.SearchText},
      {edReplText, working_.ReplText},     {edLocLine, working_.LocationLine},  {edErrLine, working_.ErrorLine},
  };
  for (const auto& row : rows) {
    row.first->SetFont(f);
    colours_.Set(row.first->Handle(), row.second, working_.Background);
  }
  std::string name = std::string("(") + font_.Name() + ")";
  lblFontName->SetText(name.c_str());
}

// Returns a reference into working_, so that btnColourClick can write through it. The default case
// serves the error line's button, the one colour button without a case of its own.
COLORREF& TfrmOutList::WorkingOf(const TControl& button) {
  switch (button.Id()) {
    case idBtnBackgrd: return working_.Background;
    case idBtnNormal: return working_.NormalText;
    case idBtnSrchExpr: return working_.SearchText;
    case idBtnReplText: return working_.ReplText;
    case idBtnLocLine: return working_.LocationLine;
    default: return working_.ErrorLine;
  }
}

// The colour dialog works on a copy, and a cancelled choice leaves working_ as it was.
void TfrmOutList::btnColourClick(TControl& sender) {
  COLORREF& colour = WorkingOf(sender);
  COLORREF chosen = colour;
  if (!SelectColour(Handle(), chosen)) return;
  colour = chosen;
  PaintSamples();
}

void TfrmOutList::btnFontClick() {
  LOGFONTA log = font_.Log();
  if (!SelectFont(Handle(), log)) return;
  font_.SetLog(log);
  // Set by any confirmed choice, even of the same font; btnOKClick stores the font on this flag
  // alone.
  fontChanged_ = true;
  PaintSamples();
}

// Hands the working copies to the caller and stores what changed. An untouched font is not
// written, so opening the dialog just to change a colour leaves the stored font values alone.
void TfrmOutList::btnOKClick() {
  if (fontChanged_) {
    StoreListFont(font_);
    base_ = font_;
    base_.SetColour(working_.NormalText);
  }
  struct Row {
    const char* name;
    COLORREF TListColours::*field;
  };
  static const Row rows[] = {
      {"BackGrndColour", &TListColours::Background},     {"NormTextColour", &TListColours::NormalText},
      {"SearchExprColour", &TListColours::SearchText},   {"ReplTextColour", &TListColours::ReplText},
      {"LocationLineColour", &TListColours::LocationLine}, {"ErrorLineColour", &TListColours::ErrorLine},
  };
  for (const Row& r : rows) {
    // target_ still holds the list's old colours here. If its search colour is 0x0000FF and the
    // working one 0x00FF00, with the rest equal, SearchExprColour is the one value written.
    if (working_.*r.field == target_.*r.field) continue;
    target_.*r.field = working_.*r.field;
    StoreListColour(r.name, working_.*r.field);
  }
  // Needed outside the font branch too, because the normal text colour can change while the font
  // does not.
  base_.SetColour(target_.NormalText);
}

// Works on the caller's font and colours directly and drops any unsaved choices. The key goes
// first: if that fails, the caller's values stay untouched and the dialog ends as cancelled.
void TfrmOutList::btnResetClick() {
  long rc = DeleteListConfig();
  if (rc != 0) {
    std::string key = std::string("HKEY_CURRENT_USER\\") + kOutListKeyPath;
    ReportSysErrorCode(static_cast<unsigned long>(rc),
                       "Need to delete the %s Registry entry \"%s\". Could not do so. Please delete it manually "
                       "with RegEdit",
                       "Vextrace", key.c_str());
    SetModalResult(mrCancel);
    return;
  }
  target_ = TListColours();
  base_ = TListFont::FromHandle(formFont_, GetSysColor(COLOR_WINDOWTEXT));
}

void TfrmOutList::btnHelpClick() {
  ShowHelpTopic(Handle(), "Configure output list window", "Configure_output_list_window.htm");
}

void TfrmOutList::FormKeyDown(WORD& key, unsigned shift) {
  if (key == VK_F1 && shift == 0) {
    key = 0;
    btnHelpClick();
  }
}

bool TfrmOutList::FormHelp(const HELPINFO*) {
  btnHelpClick();
  return true;
}

LRESULT TfrmOutList::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
  LRESULT result = 0;
  // The samples' colours are answered here, before the base class, because Windows asks an edit's
  // parent window for them.
  if (colours_.Handle(msg, wp, lp, result)) return result;
  return TForm::WndProc(msg, wp, lp);
}

void ConfigureOutputList(TMainFrm& main) {
  // The dialog and the font dialog speak in points at the screen's dpi; the list shows its font
  // at the window's (another where the window lies on a monitor of another scaling).
  const int screen = ScreenPixelsPerInch();
  TListFont base = FontAtDpi(main.ListStyle.BaseFont, main.Dpi(), screen);
  // Declared before the dialog so that it is destroyed after it; the dialog holds its handle for
  // Reset.
  const TFont resetFont(vx::ScaledLogFont(DefaultFormFont().Log(), screen));
  TfrmOutList dlg(&main, base, main.ListStyle.Colours, resetFont.Handle());
  if (main.ShowModalDialog(dlg) == mrOk) {
    // base is a local copy, so a cancelled dialog leaves the list's font alone. The colours were
    // passed by reference and need no copying back.
    main.ListStyle.BaseFont = FontAtDpi(base, screen, main.Dpi());
    main.ApplyListStyle();
    InvalidateRect(main.LineList->Handle(), nullptr, TRUE);
  }
}
