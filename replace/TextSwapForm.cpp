/*
 * Runs a find-and-replace from a dialog that stays open beside the main window. btnStartSwapClick
 * stores the settings, commits leftover backups, starts the main window's search with the dialog's
 * own engine and afterwards offers commit or undo. During the run the engine calls back:
 * ConfirmSwap leads to Ask, which shows both lines and pumps messages until a button or key sets
 * the global SwapAnswer, and ReportSwap passes changed lines to the main window's list.
 * SetTopControls, SetConfirmArea and SetAnswerButtons move the controls between idle, running and
 * asking, and the enabled state of some controls doubles as the record of that state.
 */
#include "TextSwapForm.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "ComboHistory.h"
#include "Htmlhlp.h"
#include "MainForm.h"
#include "MsgBox.h"
#include "RegAcces.h"

using namespace vx;

// Carries the answer from the button and key handlers to the loop waiting in Ask. saNone means not
// answered yet; after a question the last answer stays here, and ReportSwap reads it.
TSwapAnswer SwapAnswer = saNone;
// Set by the constructor and cleared by the destructor, so null means that no replace dialog
// exists.
TfrmTextSwap* TextSwapDialog = nullptr;

namespace {

const char kProduct[] = "Vextrace";
const char kSwapOptionsValue[] = "SwapOptions";
const char kSwapStringsValue[] = "SwapStrings";
// Text colour of the search text: blue 0x40, green 0x80, red 0x80, on silver.
const COLORREF kSearchTextColour = RGB(0x80, 0x80, 0x40);
const COLORREF kSearchTextBack = RGB(0xC0, 0xC0, 0xC0);
// The waiting loop sleeps at most this long between looks at the answer (milliseconds).
const DWORD kAnswerPoll = 150;

// ES_NOHIDESEL keeps the selected span visible although the focus is on an answer button while the
// question waits.
const DWORD kDisplayBox = ES_READONLY | ES_NOHIDESEL;

// The dialog as designed: client area 601 x 311 (the status bar comes below it).
const ControlSpec kControls[] = {
    {ckGroupBox, idcSwapStrs, 8, 4, 393, 82, "Search/Swap strings"},
    {ckLabel, idcSrchStrLabel, 10, 23, 0, 0, "Search text:", nullptr, akLeftTop, idcSwapStrs},
    {ckEdit, idcSearchText, 78, 19, 305, 21, "",
     "The string to be replaced|Search string.  This may contain wildcards and can be changed in the Search "
     "text field in the main window",
     akLeftTop, idcSwapStrs, 0, ES_READONLY},
    {ckLabel, idcSwapStrLabel, 10, 54, 0, 0, "S&wap text:", nullptr, akLeftTop, idcSwapStrs, idcSwapString},
    {ckComboBox, idcSwapString, 78, 50, 305, 0, nullptr,
     "The replacement string|The replacement string (straight text i.e not a regular expression)", akLeftTop,
     idcSwapStrs},
    {ckGroupBox, idcSwapOptions, 409, 4, 184, 82, "Options"},
    {ckCheckBox, idcConfirm, 12, 18, 164, 17, "C&onfirm each swap",
     "Confirm/reject each substitution|Lets you confirm or reject each substitution", akLeftTop, idcSwapOptions},
    {ckCheckBox, idcUseEditor, 12, 38, 164, 17, "&Use editor to swap",
     "Use editor to replace text|Do all text substitution in the default text editor", akLeftTop,
     idcSwapOptions},
    {ckCheckBox, idcRollback, 12, 58, 164, 17, "A&llow rollback/undo",
     "Lets you undo all changes|Lets you roll back (undo) all changes after you have made them", akLeftTop,
     idcSwapOptions},
    {ckButton, idcStartSwap, 317, 94, 116, 27, "&Start Search", "Start the text replacement"},
    {ckButton, idcSwapCancel, 441, 94, 72, 27, "&Cancel", "Abort the text replacement"},
    {ckButton, idcSwapHelp, 521, 94, 72, 27, "&Help"},
    {ckGroupBox, idcUserConfirm, 8, 130, 585, 174, "User confirmation"},
    {ckGroupBox, idcConfirmSrc, 8, 15, 465, 84, "Original text", nullptr, akLeftTop, idcUserConfirm},
    {ckLabel, idcLocnPrompt, 10, 18, 0, 0, "File and line number:", nullptr, akLeftTop, idcConfirmSrc},
    {ckLabel, idcLocation, 118, 18, 337, 13, "", nullptr, akLeftTop, idcConfirmSrc, 0, SS_PATHELLIPSIS},
    {ckMemo, idcSrcLine, 8, 35, 449, 41, "", "Line containing text to be swapped", akLeftTop, idcConfirmSrc, 0,
     kDisplayBox},
    {ckGroupBox, idcConfirmSwap, 8, 104, 465, 62, "Replacement text", nullptr, akLeftTop, idcUserConfirm},
    {ckMemo, idcSwapLine, 8, 15, 449, 41, "", "Line containing the replacement text", akLeftTop, idcConfirmSwap,
     0, kDisplayBox},
    {ckButton, idcReplace, 481, 21, 96, 25, "&Replace", "Go ahead with this text replacement, then find next one",
     akLeftTop, idcUserConfirm},
    {ckButton, idcSkip, 481, 62, 96, 25, "S&kip", "Skip this text replacement, and find next one", akLeftTop,
     idcUserConfirm},
    {ckButton, idcContinue, 481, 103, 96, 25, "C&ontinue",
     "Replace this and all remaining text - don't ask further confirmation", akLeftTop, idcUserConfirm},
    {ckButton, idcAbort, 481, 141, 96, 25, "&Abort",
     "Abort all further text swapping.  Lose changes in current file", akLeftTop, idcUserConfirm},
};

FormSpec TextSwapSpec(const char* caption) {
  FormSpec spec;
  spec.caption = caption;
  spec.clientWidth = 601;
  spec.clientHeight = 311;
  spec.border = bsDialog;
  spec.style = WS_MINIMIZEBOX;
  spec.exStyle = WS_EX_TOPMOST;
  // FormKeyDown handles Tab, Enter, Esc and the Alt letters for a waiting question, so the form
  // must see keys before the focused control does.
  spec.keyPreview = true;
  return spec;
}

std::string SwapCaption() {
  char text[128];
  std::snprintf(text, sizeof text, kTextSwapCaption, kProduct);
  return text;
}

// Enables one window only (a group box's SetEnabled would take what it holds along).
void EnableOnly(TControl* c, bool on) { EnableWindow(c->Handle(), on); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// The engine bound to the dialog

TVXTextSwap::TVXTextSwap(TfrmTextSwap& dialog, const char* swapText)
    : TTextSwap(nullptr, swapText, nullptr, 0, nullptr), dialog_(dialog) {}

const char* TVXTextSwap::KeyText() { return SwapString(); }

// The buffer must hold kLineTextSize - 1 bytes. A longer summary is cut, and the result is the
// length that really stands in the buffer, without the closing NUL.
int TVXTextSwap::Summary(char* buffer, int filesSearched) {
  return FormatSwapSummary(buffer, kLineTextSize - 1, TotalMatches, FilesMatched, RunSwaps, filesSearched);
}

// Counts a file once however many swaps it had: files with 4, 0 and 1 swaps add 2 to FilesSwapped.
// OfferCommit relies on this count to tell whether there is anything to commit or undo.
int TVXTextSwap::SeekFile(const char* fileName, const char* searchText, uint32_t options) {
  int swaps = TTextSwap::SeekFile(fileName, searchText, options);
  if (swaps > 0) ++FilesSwapped;
  return swaps;
}

// Does not return until the question is answered, so the engine stands still at this match while
// Ask keeps the windows alive.
TSwapAnswer TVXTextSwap::ConfirmSwap(TSeekLine& line, char* matchPos, char* swapPos) {
  return dialog_.Ask(line, matchPos, swapPos);
}

void TVXTextSwap::ReportSwap(TSeekLine& line) {
  // The list writes its kind byte in front of a text in place: it gets copies, never the
  // engine's own lines, and of a long line the part around its changes.
  TSeekLine shown = line;
  // The copied length and spans describe the engine's full line, not the excerpt, so they must not
  // go along with it. A negative length stands for a text that ends at its NUL, as Ask also reads
  // it.
  shown.Length = -1;
  shown.Spans = nullptr;
  // The members own the bytes that shown points to, so they outlive the call below. The padding is
  // appended before the address is taken, because growing a string can move its buffer.
  text_ = ListExcerpt(line.Text);
  text_.append(2, '\0');
  shown.Text = &text_[0];
  if (line.NewText) {
    newText_ = ListExcerpt(line.NewText);
    newText_.append(2, '\0');
    shown.NewText = &newText_[0];
  }
  dialog_.Main().ReportFoundLine(shown);
  // Keeps the newest line in sight while swaps are being confirmed one at a time. After Continue
  // the list is not scrolled for each line.
  if (SwapAnswer == saReplace) dialog_.Main().ScrollToEnd();
}

// ---------------------------------------------------------------------------------------------
// Creation

TfrmTextSwap::TfrmTextSwap(TMainFrm& owner)
    : TPositionForm(&owner, "TextSwapForm", TextSwapSpec(SwapCaption().c_str())), main_(owner) {
  TextSwapDialog = this;
  CreateLayout();
  // Needs the controls CreateLayout has made, and must come before FitHeight, which picks the
  // height from the confirm box restored here.
  ReadSettings();
  btnStartSwap->SetText("&Start Search");
  FitHeight();
}

TfrmTextSwap::~TfrmTextSwap() {
  // The commit form holds a reference to the engine, so it goes first.
  commit_.reset();
  // The main window may still point at this dialog's engine after a run. It gets its own seeker
  // back before the engine is freed, or the pointer would dangle.
  if (main_.CurrentSeeker == engine_.get()) main_.CurrentSeeker = &main_.Seeker;
  engine_.reset();
  if (TextSwapDialog == this) TextSwapDialog = nullptr;
  if (frmTextSwap == this) frmTextSwap = nullptr;
}

void TfrmTextSwap::CreateLayout() {
  CreateControls(kControls);
  grpSwapStrs = Get<TGroupBox>(idcSwapStrs);
  edSearchString = Get<TEdit>(idcSearchText);
  cboSwapString = Get<TComboBox>(idcSwapString);
  grpOptions = Get<TGroupBox>(idcSwapOptions);
  chkConfirm = Get<TCheckBox>(idcConfirm);
  chkUseEditor = Get<TCheckBox>(idcUseEditor);
  chkRollback = Get<TCheckBox>(idcRollback);
  btnStartSwap = Get<TButton>(idcStartSwap);
  btnCancel = Get<TButton>(idcSwapCancel);
  btnHelp = Get<TButton>(idcSwapHelp);
  grpUserConfirm = Get<TGroupBox>(idcUserConfirm);
  grpConfirmSrc = Get<TGroupBox>(idcConfirmSrc);
  grpConfirmSwap = Get<TGroupBox>(idcConfirmSwap);
  lblLocnPrompt = Get<TLabel>(idcLocnPrompt);
  lblLocation = Get<TLabel>(idcLocation);
  edSrcLine = Get<TEdit>(idcSrcLine);
  edSwapLine = Get<TEdit>(idcSwapLine);
  btnReplace = Get<TButton>(idcReplace);
  btnSkip = Get<TButton>(idcSkip);
  btnContinue = Get<TButton>(idcContinue);
  btnAbort = Get<TButton>(idcAbort);

  // The search text is shown, not typed: no tab stop, its own colours.
  HWND search = edSearchString->Handle();
  SetWindowLongA(search, GWL_STYLE, GetWindowLongA(search, GWL_STYLE) & ~WS_TABSTOP);
  edSearchString->SetColors(kSearchTextColour, kSearchTextBack);
  SetDefaultButton(idcStartSwap);
  chkUseEditor->SetEnabled(false);  // shows and stores its bit only

  // Read while the form still has its designed height. Once FitHeight has collapsed the window,
  // the full height can no longer be measured from it.
  fullHeight_ = ClientHeight();
  MeasureAtDpi();
  // Starts in the idle state. The disabled btnReplace is what AwaitingAnswer takes as no question
  // waiting, and the disabled lblLocnPrompt is what SetConfirmArea compares against.
  for (TControl* c : {static_cast<TControl*>(lblLocnPrompt), static_cast<TControl*>(lblLocation),
                      static_cast<TControl*>(grpUserConfirm), static_cast<TControl*>(grpConfirmSrc),
                      static_cast<TControl*>(grpConfirmSwap), static_cast<TControl*>(edSrcLine),
                      static_cast<TControl*>(edSwapLine), static_cast<TControl*>(btnReplace),
                      static_cast<TControl*>(btnSkip), static_cast<TControl*>(btnContinue),
                      static_cast<TControl*>(btnAbort)})
    EnableOnly(c, false);
  current_ = btnReplace;

  btnStartSwap->OnClick = [this](TControl&) { btnStartSwapClick(); };
  btnCancel->OnClick = [this](TControl&) { btnCancelClick(); };
  btnHelp->OnClick = [this](TControl&) { btnHelpClick(); };
  chkConfirm->OnClick = [this](TControl&) { chkConfirmClick(); };
  cboSwapString->OnExit = [this](TControl&) { OnComboExit(); };
  for (TButton* b : {btnReplace, btnSkip, btnContinue, btnAbort}) {
    b->OnClick = [this](TControl& sender) { btnConfirmClick(sender); };
    // Keeps current_ in step with the focus when a button is reached by mouse, so that Tab and
    // Enter in FormKeyDown go on from the right one.
    b->OnEnter = [this](TControl& sender) { current_ = static_cast<TButton*>(&sender); };
  }
}

void TfrmTextSwap::ReadSettings() {
  std::vector<char> buffer(kHistoryBufferSize);
  SetCurrentHKEY(kHkeyCurrentUser);
  if (_SetCurrentSubKey(kRegProductKey, -1, 0, 0) != kRegOk) {
    _CloseCurrentKey(-1);
    return;
  }
  // With no stored value the default 0 gives three unchecked boxes.
  TSwapBoxes boxes = SwapBoxesFromBits(static_cast<uint32_t>(GetRegValueVBLong(kSwapOptionsValue, 0)));
  chkConfirm->SetChecked(boxes.confirm);
  chkUseEditor->SetChecked(boxes.useEditor);
  chkRollback->SetChecked(boxes.rollback);
  LoadHistory(cboSwapString->Handle(), kSwapStringsValue, buffer.data(), true);
  _CloseCurrentKey(0);
}

// Stores the three boxes and the replacement history; returns the boxes' option bits.
uint32_t TfrmTextSwap::SaveSettings() {
  TSwapBoxes boxes;
  boxes.confirm = chkConfirm->Checked();
  boxes.useEditor = chkUseEditor->Checked();
  boxes.rollback = chkRollback->Checked();
  uint32_t bits = SwapBoxesToBits(boxes);
  std::vector<char> buffer(kHistoryBufferSize);
  SetCurrentHKEY(kHkeyCurrentUser);
  if (_SetCurrentSubKey(kRegProductKey, 0, 0, 0) == kRegOk) {
    SetRegVBLong(kSwapOptionsValue, static_cast<long>(bits));
    SaveHistory(cboSwapString->Handle(), kSwapStringsValue, buffer.data(), true);
    _CloseCurrentKey(0);
  } else {
    _CloseCurrentKey(-1);
  }
  // Returned even when the registry key could not be opened: the run still follows the boxes, they
  // are just not remembered.
  return bits;
}

// ---------------------------------------------------------------------------------------------
// States

bool TfrmTextSwap::AwaitingAnswer() const { return btnReplace->Enabled(); }

// busy_ spans the whole of btnStartSwapClick, including the backup clean-up before the search and
// the commit offer after it, where SearchRunning alone would not tell.
bool TfrmTextSwap::Busy() const { return busy_ || SearchRunning; }

// Works from the current position of grpUserConfirm, so it must run after the controls have been
// placed or rescaled, and before FitHeight uses the collapsed height.
void TfrmTextSwap::MeasureAtDpi() {
  auto bold = std::make_unique<TFont>(ScaledFont(TFont("MS Sans Serif", -12, FW_BOLD)));
  btnStartSwap->SetFont(bold->Handle());
  boldFont_ = std::move(bold);  // freed once the button has the new one
  // Collapsed, the status bar comes right under the buttons: the confirmation area, its
  // caption included, is out of sight.
  collapsedHeight_ = grpUserConfirm->Top() - Scale(3) + StatusBar->Height();
}

void TfrmTextSwap::FormDpiChanged(int oldDpi) {
  // The stored value is scaled because the window may be collapsed at this moment. Going from 96
  // to 144 DPI, a full height of 330 becomes 495.
  fullHeight_ = MulDiv(fullHeight_, Dpi(), oldDpi);
  MeasureAtDpi();
  FitHeight();
}

void TfrmTextSwap::FitHeight() { SetClientHeight(chkConfirm->Checked() ? fullHeight_ : collapsedHeight_); }

void TfrmTextSwap::SetTopControls(bool on) {
  // The combo box speaks for all four controls: when it already has the wanted state, none is
  // touched. btnCancel is also switched on its own in StartRun, so it can differ from the other
  // three.
  if (cboSwapString->Enabled() == on) return;
  for (TControl* c : {static_cast<TControl*>(cboSwapString), static_cast<TControl*>(chkConfirm),
                      static_cast<TControl*>(chkRollback), static_cast<TControl*>(btnCancel)})
    c->SetEnabled(on);
}

void TfrmTextSwap::SetConfirmArea(bool on, bool alsoButtons) {
  edSrcLine->SetText("");
  edSwapLine->SetText("");
  // The two line boxes are emptied in any case, but the rest is skipped when the area already has
  // the wanted state, and then alsoButtons has no effect either. So after Continue has switched
  // the area off, the call at the end of StartRun only clears the texts.
  if (lblLocnPrompt->Enabled() == on) return;
  for (TControl* c : {static_cast<TControl*>(lblLocnPrompt), static_cast<TControl*>(lblLocation),
                      static_cast<TControl*>(grpUserConfirm), static_cast<TControl*>(grpConfirmSwap),
                      static_cast<TControl*>(grpConfirmSrc), static_cast<TControl*>(edSrcLine),
                      static_cast<TControl*>(edSwapLine)})
    EnableOnly(c, on);
  // While questions may come the main window waits for them.
  EnableWindow(main_.Handle(), !on);
  if (alsoButtons) SetAnswerButtons(on);
  // Lets the new state be painted before the run goes on. Queued messages are dispatched here, so
  // other handlers can run before this returns.
  if (engine_) PumpRun();
}

void TfrmTextSwap::SetAnswerButtons(bool on, int lineNo) {
  // The state of btnReplace is also what AwaitingAnswer reports, so the four buttons must be
  // switched together.
  if (btnReplace->Enabled() == on) return;
  for (TButton* b : {btnReplace, btnSkip, btnContinue, btnAbort}) EnableOnly(b, on);
  if (!on) return;
  const char* file = engine_ && engine_->FileName ? engine_->FileName : "";
  std::string where(file);
  if (lineNo != 0) where += ",  Line no " + std::to_string(lineNo);
  lblLocation->SetText(where.c_str());
  current_ = btnReplace;
  btnReplace->SetFocus();
}

void TfrmTextSwap::FormActivate() {
  TPositionForm::FormActivate();
  // A run keeps its state (a question may be waiting); only an idle dialog starts afresh.
  if (Busy()) return;
  FitHeight();
  edSearchString->SetText(main_.cboSearchString->Text().c_str());
  SetConfirmArea(false, true);
  SetTopControls(true);
  current_ = btnReplace;
  lblLocation->SetText("");
  // The counterpart of FormClose, which switches both toolbar buttons back on when the dialog
  // goes.
  for (int b : {main_.btnSearch, main_.btnReplace})
    if (main_.ToolBar->ButtonEnabled(b)) main_.ToolBar->SetButtonEnabled(b, false);
}

LRESULT TfrmTextSwap::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
  LRESULT r = TPositionForm::WndProc(msg, wp, lp);
  // After the layer has put the focus back where it was, an idle dialog gives it to the
  // replacement text.
  if (msg == WM_ACTIVATE && LOWORD(wp) != WA_INACTIVE && !HIWORD(wp) && !Busy())
    cboSwapString->SetFocus();
  return r;
}

// The dialog stays on top of the main window: on its first show it leaves the search text, the
// file specs, the start locations and the options it works from in sight.
void TfrmTextSwap::PlaceFirstTime() {
  RECT request;
  // A hidden or minimized main window has no useful rectangle to keep clear of, so the ordinary
  // placement is used.
  if (!IsWindowVisible(main_.Handle()) || IsIconic(main_.Handle()) || !GetWindowRect(main_.Handle(), &request)) {
    TPositionForm::PlaceFirstTime();
    return;
  }
  // The rectangle starts with no height and grows downwards: with the title bar at 100 and control
  // bottoms at 160, 210, 210 and 340, it ends up spanning 100 to 340. A null control or one whose
  // rectangle cannot be read is passed over.
  request.bottom = request.top;  // from the title bar down to the lowest of these
  for (vx::TControl* c : {static_cast<vx::TControl*>(main_.cboSearchString), static_cast<vx::TControl*>(main_.cboStartDirs),
                          static_cast<vx::TControl*>(main_.btnAppendDir), static_cast<vx::TControl*>(main_.grpOptions)}) {
    RECT r;
    if (c && GetWindowRect(c->Handle(), &r)) request.bottom = std::max(request.bottom, r.bottom);
  }
  POINT p = BesideOrBelow(request, Width(), Height(), WorkAreaNear(request));
  SetLeft(p.x);
  SetTop(p.y);
}

void TfrmTextSwap::ShowSearchText(const char* text) { edSearchString->SetText(text ? text : ""); }

// A run works through engine_ and asks its questions in this window, so the dialog must stay until
// the run has ended.
bool TfrmTextSwap::FormCloseQuery() { return !SearchRunning; }

void TfrmTextSwap::FormClose() {
  for (int b : {main_.btnSearch, main_.btnReplace})
    if (!main_.ToolBar->ButtonEnabled(b)) main_.ToolBar->SetButtonEnabled(b, true);
  TForm::FormClose();  // hides it
}

// ---------------------------------------------------------------------------------------------
// Handlers

void TfrmTextSwap::chkConfirmClick() {
  FitHeight();
  SetConfirmArea(false, true);
}

void TfrmTextSwap::btnStartSwapClick() {
  // The same button starts and stops. A click during a run arrives nested inside the RunSearch
  // call of the first click, so this path returns before it touches busy_ or the engine's
  // counters.
  if (SearchRunning) {
    // Stop: the run controller sets the abort flags; the run in progress ends by itself and
    // keeps the backups of the files it already changed for the commit dialog.
    main_.RunSearch(btnStartSwap, engine_.get(), 0, true, Handle());
    return;
  }
  // The flag drops only when the handler ends, by exception too. Until then FormActivate, which
  // can come in while messages are pumped, leaves the controls alone.
  struct BusyScope {
    bool& flag;
    explicit BusyScope(bool& f) : flag(f) { flag = true; }
    ~BusyScope() { flag = false; }
  } busy(busy_);
  SetSystemMenu(false);
  // File names only would hide the changed lines; a replace run never uses it.
  if (main_.chFilenameOnly->Checked()) main_.chFilenameOnly->SetChecked(false);
  AddToHistory(cboSwapString->Handle(), main_.chIgnoreCase->Checked());
  uint32_t options = SaveSettings();
  // Only the area is switched on here. The answer buttons stay off until Ask has a match to show.
  SetConfirmArea(chkConfirm->Checked(), false);
  SetTopControls(false);
  lblLocation->SetText("");
  std::string swap = cboSwapString->Text();
  // The engine is made once and then reused, because commit_ keeps a reference to it. A later run
  // therefore resets the counter and the swap text instead of building a new engine.
  if (!engine_) {
    engine_ = std::make_unique<TVXTextSwap>(*this, swap.c_str());
  } else {
    engine_->RunSwaps = 0;
    engine_->SetSwapString(swap.c_str());
  }
  engine_->FilesSwapped = 0;
  // Added after SaveSettings, so this bit reaches the run but never the stored options.
  options |= soShowSwaps;
  std::string dirs = main_.cboStartDirs->Text();
  // Commits backups left from earlier runs, which deletes them. Otherwise an undo after this run
  // could also put back files from an older one. With no start location there is nothing to look
  // through.
  if (!dirs.empty()) engine_->ProcessBackups(dirs.c_str(), true, main_.chSubDirs->Checked(), main_.cboFileSpec->Text().c_str());
  StartRun(options);
  OfferCommit(options);
  SetSystemMenu(true);
}

void TfrmTextSwap::StartRun(uint32_t options) {
  // During the run this button is the way to stop it, so it must be enabled and takes the focus.
  btnStartSwap->SetEnabled(true);
  btnStartSwap->SetFocus();
  btnCancel->SetEnabled(false);
  // Returns only when the run is over, so the lines below restore the controls afterwards.
  main_.RunSearch(btnStartSwap, engine_.get(), options, true, Handle());
  // Only Cancel comes back here. The swap text and the two boxes stay disabled until FormActivate
  // finds the dialog idle.
  btnCancel->SetEnabled(true);
  SetConfirmArea(false, true);
}

// After a run that kept the backups of the files it changed: commit or undo them.
void TfrmTextSwap::OfferCommit(uint32_t options) {
  // Without kept backups nothing could be undone, and when no file was changed, for instance
  // because each match was skipped, there is nothing to ask about.
  if (!(options & soKeepBackups) || !engine_ || engine_->FilesSwapped == 0) return;
  if (!commit_) commit_ = std::make_unique<TfrmCommit>(this, main_, *engine_);
  commit_->Show();
}

void TfrmTextSwap::btnCancelClick() { Close(); }

void TfrmTextSwap::btnHelpClick() { ShowHelpTopic(Handle(), kSwapHelpTitle, kSwapHelpTopic); }

// btnStartSwapClick adds the text as well, since Enter can press the default button while the
// focus is still in the box.
void TfrmTextSwap::OnComboExit() { AddToHistory(cboSwapString->Handle(), main_.chIgnoreCase->Checked()); }

void TfrmTextSwap::btnConfirmClick(TControl& sender) {
  if (&sender == btnReplace) {
    Answer(saReplace);
  } else if (&sender == btnSkip) {
    Answer(saSkip);
  } else if (&sender == btnContinue) {
    // The answer is stored before SetConfirmArea pumps messages. No more questions will come, so
    // the area goes off, the main window is enabled again and the focus moves to the button that
    // can stop the run.
    Answer(saContinue);
    SetConfirmArea(false, true);
    btnStartSwap->SetEnabled(true);
    btnStartSwap->SetFocus();
  } else {
    Answer(saAbort);
  }
}

void TfrmTextSwap::Answer(TSwapAnswer answer) { SwapAnswer = answer; }

void TfrmTextSwap::NextAnswer(bool backward) {
  TButton* order[] = {btnReplace, btnSkip, btnContinue, btnAbort};
  int i = 0;
  while (i < 4 && order[i] != current_) ++i;
  // Adding 3 steps back without going negative: from Replace (0) backwards gives 3, Abort, and
  // from Abort forwards 4 % 4 gives 0, Replace. If current_ is none of the four, Replace is taken.
  i = i == 4 ? 0 : (i + (backward ? 3 : 1)) % 4;
  current_ = order[i];
  current_->SetFocus();
}

void TfrmTextSwap::FormKeyDown(WORD& key, unsigned shift) {
  bool awaiting = AwaitingAnswer();
  if (key == VK_F1 && shift == 0) {
    key = 0;
    btnHelpClick();
  } else if (key == VK_ESCAPE && shift == 0) {
    // key is left as it is here so that the combo box still gets the Esc. Elsewhere a key set to 0
    // counts as used up.
    if (!awaiting && cboSwapString->DroppedDown()) return;  // the list closes first
    key = 0;
    if (awaiting) Answer(saAbort);
    else if (btnCancel->Enabled()) btnCancelClick();
  } else if (!awaiting) {
    // With no question waiting, the remaining keys keep their ordinary meaning, such as Tab moving
    // between the controls.
    return;
  } else if ((shift & ssAlt) && key != VK_MENU) {
    static const struct { WORD key; TSwapAnswer answer; } keys[] = {
        {'R', saReplace}, {'K', saSkip}, {'O', saContinue}, {'A', saAbort}};
    // Must keep the order of the keys table, since one index serves both: K at index 1 presses
    // btnSkip.
    TButton* buttons[] = {btnReplace, btnSkip, btnContinue, btnAbort};
    // Saved because key is cleared before the lookup. Each Alt combination is used up while a
    // question waits, and one that fits no answer only beeps.
    WORD k = key;
    key = 0;
    for (int i = 0; i < 4; ++i)
      if (keys[i].key == k) return btnConfirmClick(*buttons[i]);
    VxMessageBeep(MB_OK);
  } else if (key == VK_TAB && !(shift & (ssAlt | ssCtrl))) {
    key = 0;
    NextAnswer((shift & ssShift) != 0);
  } else if (key == VK_RETURN && shift == 0) {
    key = 0;
    // The form's default button is btnStartSwap, so Enter is caught here and goes to the answer
    // button that has its turn.
    btnConfirmClick(*current_);
  }
}

// ---------------------------------------------------------------------------------------------
// The question

void TfrmTextSwap::ShowLine(TEdit* box, const char* line, int length, const char* span, TTextEncoding enc) {
  TSwapDisplay shown = MakeSwapDisplay(line, length, span, enc);
  box->SetText(shown.Text.c_str());
  // Comes after SetText, because new text resets the selection. A span of 5 at position 12 selects
  // 12 to 17; without a span the length is 0 and nothing is marked.
  box->SetSelection(shown.SelStart, shown.SelStart + shown.SelLength);
  current_ = btnReplace;
}

// Dispatches what is queued, through the form layer's keys; a quit request stays queued for
// the main loop and ends a waiting question with Abort. While a question waits the pump stops at
// the first answer: a click or key queued behind it belongs to the next question, and must not
// overwrite this one's answer.
void TfrmTextSwap::PumpRun(bool untilAnswered) {
  std::function<bool()> answered;
  if (untilAnswered) answered = [] { return SwapAnswer != saNone; };
  // A quit only stands in for an answer that is missing: one already given is kept, and outside a
  // question SwapAnswer is not touched.
  if (!vx::Application().PumpMessages(nullptr, answered) && SwapAnswer == saNone && AwaitingAnswer())
    SwapAnswer = saAbort;
}

TSwapAnswer TfrmTextSwap::Ask(TSeekLine& line, char* matchPos, char* swapPos) {
  // While the question waits, stopping goes through Abort, so the start/stop button is off until
  // an answer is in.
  btnStartSwap->SetEnabled(false);
  // A known length is preferred because a line may contain NULs, where strlen would stop early.
  // The replacement line below follows the same rule with SwapLength.
  int length = line.Length >= 0 ? line.Length : static_cast<int>(std::strlen(line.Text));
  const TTextEncoding enc = line.Encoding;
  ShowLine(edSrcLine, line.Text, length, matchPos, enc);
  int swapLength = engine_->SwapLength > 0 ? engine_->SwapLength : static_cast<int>(std::strlen(line.NewText));
  ShowLine(edSwapLine, line.NewText, swapLength, swapPos, enc);
  SetAnswerButtons(true, line.LineNo);
  // Cleared last before the loop, or the answer to the previous question would end this wait at
  // once.
  SwapAnswer = saNone;
  for (;;) {
    PumpRun(true);
    if (SwapAnswer != saNone) break;
    // Sleeps until new input arrives. Messages that were already in the queue at an earlier look
    // do not wake it, so the time limit makes sure the answer is checked again.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, kAnswerPoll, QS_ALLINPUT);
  }
  TSwapAnswer answer = SwapAnswer;
  // Whatever is not one of the three answers that go on counts as Abort. The flag is raised
  // because the returned answer reaches only the engine, not the main window's Finder.
  if (answer != saReplace && answer != saSkip && answer != saContinue) main_.Finder.Abort = true;
  SetAnswerButtons(false);
  btnStartSwap->SetEnabled(true);
  btnStartSwap->SetFocus();
  return answer;
}

// ---------------------------------------------------------------------------------------------
// The main window's side

void OnBtnSwapTextClick(TMainFrm& main) {
  // Not while a run goes on, nor while the last run's changes wait for commit or undo.
  if (SearchRunning) return;
  if (TextSwapDialog && TextSwapDialog->CommitDialog() && TextSwapDialog->CommitDialog()->Visible()) return;
  // The constructor sets TextSwapDialog itself, so the pointer is valid for the Show call below on
  // the first use too.
  if (!TextSwapDialog) frmTextSwap = new TfrmTextSwap(main);
  if (main.chFilenameOnly->Checked()) main.chFilenameOnly->SetChecked(false);
  for (int b : {main.btnSearch, main.btnReplace}) main.ToolBar->SetButtonEnabled(b, false);
  TextSwapDialog->Show();
}

void InstallReplaceDialog() {
  MainFrmHooks.ReplaceDialog = &OnBtnSwapTextClick;
  // Looks up TextSwapDialog at each call, so the hook can be installed before a dialog exists. A
  // text picked earlier is not lost, as FormActivate fetches the current one from the main window.
  MainFrmHooks.SearchTextPicked = [](TMainFrm&, const char* text) {
    if (TextSwapDialog) TextSwapDialog->ShowSearchText(text);
  };
}
