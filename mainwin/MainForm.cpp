#include "MainForm.h"

#include <io.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "About.h"
#include "Clipboard.h"
#include "ComboHistory.h"
#include "ErrorReport.h"
#include "FileUtil.h"
#include "Htmlhlp.h"
#include "ProcText.h"
#include "ProcUtil.h"
#include "RegAcces.h"

using namespace vx;

TMainFrmHooks MainFrmHooks;
TMainFrm* MainFrm = nullptr;
vx::TForm* frmTextSwap = nullptr;
const char kAppTitle[] = "Vextrace - graphical grep with global search and replace";

namespace {

const char kProduct[] = "Vextrace";
const char kMainHelpTopic[] = "The_main_window.htm";
const char kMainHelpTitle[] = "Main window";
const char kSpecHelpTopic[] = "Misc\\Specifying_file_specs_and_search_directories.htm";
const char kSpecHelpTitle[] = "Specifying file specs and search directories window";
const char kParkedEditor[] = "TempEditor.DLL";

// Pictures of the tool bar's image list (mainwin/res/toolbar.bmp, in this order).
enum { imgExit = 0, imgHelp = 1, imgPrint = 2, imgReplace = 3, imgSave = 4, imgSearch = 5, imgStop = 6 };

FormSpec MainFormSpec() {
  FormSpec spec;
  spec.className = "TMainFrm";
  spec.caption = kAppTitle;
  spec.width = 580;
  spec.height = 506;
  spec.border = bsSizeable;
  spec.keyPreview = true;
  return spec;
}

const ControlSpec kControls[] = {
    {ckToolBar, idcToolBar, 0, 0, 0, 36, nullptr, nullptr},
    {ckLabel, idcLabelSearch, 8, 46, 0, 0, "S&earch text", nullptr, akLeftTop, 0, idcSearchString},
    {ckComboBox, idcSearchString, 82, 44, 209, 0, nullptr,
     "Enter search text here|Word/phrase to search for.  May contain wildcards"},
    {ckLabel, idcLabelFileSpec, 8, 79, 0, 0, "File &spec(s)", nullptr, akLeftTop, 0, idcFileSpec},
    {ckComboBox, idcFileSpec, 82, 76, 209, 0, nullptr,
     "Files/wildcards to search|Files/wildcards to search (if more than one, separate each with a "
     "semi-colon ';')"},
    {ckLabel, idcLabelStartDirs, 8, 117, 0, 0, "Search &directories/file(s):", nullptr, akLeftTop, 0,
     idcStartDirs},
    {ckButton, idcNewDir, 143, 111, 63, 22, "&New...",
     "Select new directory/file to search|Select new directory/file to search - replaces existing list"},
    {ckButton, idcAppendDir, 228, 111, 63, 22, "A&ppend...",
     "Select additional directory/file to search|Select additional directory/file to search and append "
     "it to the existing list"},
    {ckComboBox, idcStartDirs, 8, 140, 556, 0, nullptr,
     "Directories/files/wildcards to search|Directories/files to search.  If more than one, separate "
     "each with a semi-colon.  Can contain wildcards",
     akLeft | akTop | akRight},
    {ckGroupBox, idcOptions, 307, 39, 257, 94, "Options", nullptr},
    {ckCheckBox, idcIgnoreCase, 12, 19, 108, 17, "&Ignore case", "Ignore case of search string", akLeftTop,
     idcOptions},
    {ckCheckBox, idcWholeWord, 12, 45, 108, 17, "Whole wo&rd only",
     "Ignore text embedded in other words|Ignore text embedded in other words.  Select only if it is a "
     "whole word",
     akLeftTop, idcOptions},
    {ckCheckBox, idcRegExpr, 12, 71, 108, 17, "&Wildcard search",
     "Wildcard (regular expression) text search|Use UNIX (GNU) regular expressions (wildcards) in the "
     "search",
     akLeftTop, idcOptions},
    {ckCheckBox, idcFilenameOnly, 120, 19, 134, 17, "Filena&me(s) only",
     "Display filenames only|Display only names of files containing search string", akLeftTop, idcOptions},
    {ckCheckBox, idcSubDirs, 120, 45, 134, 17, "Search s&ub-directories",
     "Search all sub-directories|Recursively search all sub-directories below each starting directory",
     akLeftTop, idcOptions},
    {ckCheckBox, idcNoTextCheck, 120, 71, 134, 17, "Suppress &text check",
     "Don't check if a file is text|Don't check if a file is text before searching it", akLeftTop,
     idcOptions},
    {ckLabel, idcLabelOutput, 8, 168, 0, 0, "Output &list", nullptr, akLeftTop, 0, idcLineList},
    {ckOwnerDrawList, idcLineList, 8, 185, 556, 154, nullptr,
     "Displays lines containing the search string|Click any line into Clipboard.  Double-click opens "
     "file on that line, & puts search string into Clipboard",
     akAll, 0, 0, WS_HSCROLL},
};

// Text of a list item without its kind byte and markers, for measuring: its pixel width with tabs
// at their stops.
int MeasureItem(HDC dc, const char* item, int tabWidth) {
  const char* p = item;
  if (*p) ++p;  // kind byte
  int x = 0;
  const char* run = p;
  auto flush = [&](const char* end) {
    if (end > run) {
      SIZE sz{};
      const std::wstring wide = ProcToWide(run, static_cast<size_t>(end - run));
      GetTextExtentPoint32W(dc, wide.data(), static_cast<int>(wide.size()), &sz);
      x += sz.cx;
    }
  };
  for (; *p; ++p) {
    unsigned char c = static_cast<unsigned char>(*p);
    if (c >= 0x20 && c != 0x7F) continue;
    flush(p);
    if (c == '\t' && tabWidth > 0) x = tabWidth * (x / tabWidth + 1);
    run = p + 1;
  }
  flush(p);
  return x;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Creation

TMainFrm::TMainFrm()
    : TMinMaxForm(nullptr, kProduct, 0, MainFormSpec()),
      Seeker(*this),
      Finder(&FoundThunk<TMainFrm, &TMainFrm::OnFileFound>, this, 0, nullptr, nullptr, nullptr),
      Tokenizer(';', 0, false, 0, nullptr, true) {
  MainFrm = this;
  CurrentSeeker = &Seeker;
  LineText = new char[kLineTextSize];
  LineText[0] = '\0';
  EntryText = LineText + 640;

  CreateControls(kControls);
  ToolBar = Get<TToolBar>(idcToolBar);
  cboSearchString = Get<TComboBox>(idcSearchString);
  cboFileSpec = Get<TComboBox>(idcFileSpec);
  cboStartDirs = Get<TComboBox>(idcStartDirs);
  btnNewDir = Get<TButton>(idcNewDir);
  btnAppendDir = Get<TButton>(idcAppendDir);
  grpOptions = Get<TGroupBox>(idcOptions);
  chIgnoreCase = Get<TCheckBox>(idcIgnoreCase);
  chWholeWord = Get<TCheckBox>(idcWholeWord);
  chRegExpr = Get<TCheckBox>(idcRegExpr);
  chFilenameOnly = Get<TCheckBox>(idcFilenameOnly);
  chSubDirs = Get<TCheckBox>(idcSubDirs);
  chNoTextCheck = Get<TCheckBox>(idcNoTextCheck);
  LineList = Get<TOwnerDrawList>(idcLineList);
  // The frame lies under the boxes it holds, so that it never paints over them.
  SetWindowPos(grpOptions->Handle(), HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  HINSTANCE module = GetModuleHandleA(nullptr);
  if (HICON iconBig = static_cast<HICON>(LoadImageA(module, "MAINICON", IMAGE_ICON, GetSystemMetrics(SM_CXICON),
                                                GetSystemMetrics(SM_CYICON), LR_SHARED)))
    SendMessageA(Handle(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(iconBig));
  if (HICON iconSmall = static_cast<HICON>(LoadImageA(module, "MAINICON", IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                                  GetSystemMetrics(SM_CYSMICON), LR_SHARED)))
    SendMessageA(Handle(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(iconSmall));

  historyTable_[0] = {cboStartDirs, "StartDirs"};
  historyTable_[1] = {cboFileSpec, "FileSpec"};
  historyTable_[2] = {cboSearchString, "SearchString"};
  History = historyTable_;
  HistoryCount = 3;
  SetCaption(Application().Title().empty() ? kAppTitle : Application().Title().c_str());

  CreateActions();
  CreateMenuAndToolBar();

  for (TComboBox* c : {cboStartDirs, cboFileSpec, cboSearchString}) {
    c->SetDropDownCount(10);
    c->OnExit = [this](TControl& sender) { OnComboExit(sender); };
  }
  cboSearchString->OnClick = [this](TControl&) {
    // An entry was picked from the list: it goes to the clipboard (and to the replace dialog).
    int i = cboSearchString->ItemIndex();
    std::string text = i >= 0 ? cboSearchString->Item(i) : cboSearchString->Text();
    PutClipboardText(Handle(), text);
    if (frmTextSwap && frmTextSwap->Visible() && MainFrmHooks.SearchTextPicked)
      MainFrmHooks.SearchTextPicked(*this, text.c_str());
  };
  btnNewDir->OnClick = [this](TControl&) {
    if (MainFrmHooks.PickLocation) MainFrmHooks.PickLocation(*this, false);
  };
  btnAppendDir->OnClick = [this](TControl&) {
    if (MainFrmHooks.PickLocation) MainFrmHooks.PickLocation(*this, true);
  };
  LineList->OnDrawItem = [this](TOwnerDrawList&, const DRAWITEMSTRUCT& dis) { DrawGrepLine(dis, ListStyle); };
  LineList->OnClick = [this](TControl&) {
    // A click copies its line; the keyboard only moves through the list (Ctrl+C copies).
    if (!LineList->ByKeyboard() && MainFrmHooks.ListClick) MainFrmHooks.ListClick(*this);
  };
  LineList->OnDblClick = [this](TListBox&) {
    if (MainFrmHooks.ListDblClick) MainFrmHooks.ListDblClick(*this);
  };

  Application().OnIdle = [this] { UpdateHorizontalExtent(); };
  SearchRunning = false;

  LoadSettings();
  DeleteParkedEditor();
  Layout();
  VisibleLines = LineList->Height() / std::max(1, LineList->ItemHeight()) - 1;
}

TMainFrm::~TMainFrm() {
  if (Application().OnIdle) Application().OnIdle = nullptr;
  SaveSettings();
  if (MainFrmHooks.ReleaseEditor) MainFrmHooks.ReleaseEditor();
  if (frmTextSwap) {
    delete frmTextSwap;
    frmTextSwap = nullptr;
  }
  delete[] LineText;
  LineText = EntryText = nullptr;
  if (MainFrm == this) MainFrm = nullptr;
  // The tokenizer, finder and seeker go with the members; the base saves the placement.
}

void TMainFrm::CreateActions() {
  TActionList& a = Actions();
  FileSaveToFile = &a.Add({"FileSaveToFile", "File", "S&ave To File...", "Ctrl+S",
                           "Save the output list to file", imgSave, false});
  FilePrint = &a.Add({"FilePrint", "File", "&Print...", "Ctrl+P", "Print the output list", imgPrint, false});
  FileExit = &a.Add({"FileExit", "File", "E&xit", "Alt+X", "Exit Vextrace", imgExit, true});
  ActionSearch = &a.Add({"ActionSearch", "Actions", "&Start search", "Ctrl+F", kSearchHint, imgSearch, true});
  ActionReplace = &a.Add({"ActionReplace", "Actions", "&Search && replace", "Ctrl+H",
                          "Globally search and replace", imgReplace, true});
  OptionsEditor = &a.Add({"OptionsEditor", "Options", "Choose text &editor...", "Ctrl+E",
                          "Choose a default editor for text files", -1, true});
  OptionsConfigOutList = &a.Add({"OptionsConfigOutList", "Options", "Configure output list...", "Ctrl+O",
                                 "Configure font and colours in the output list", -1, true});
  HelpContents = &a.Add({"HelpContents", "Help", "&Contents", "F1", "Help", imgHelp, true});
  HelpAbout = &a.Add({"HelpAbout", "Help", "About...", nullptr, "About Vextrace", -1, true});

  FileSaveToFile->OnExecute = [this](TAction&) {
    if (MainFrmHooks.SaveToFile) MainFrmHooks.SaveToFile(*this);
  };
  FilePrint->OnExecute = [this](TAction&) {
    if (MainFrmHooks.Print) MainFrmHooks.Print(*this);
  };
  FileExit->OnExecute = [this](TAction&) {
    if (!DecisionPending()) Close();
  };
  ActionSearch->OnExecute = [this](TAction&) { RunSearch(nullptr, &Seeker, 0, false, nullptr); };
  ActionReplace->OnExecute = [this](TAction&) {
    if (MainFrmHooks.ReplaceDialog) MainFrmHooks.ReplaceDialog(*this);
  };
  OptionsEditor->OnExecute = [this](TAction&) {
    if (MainFrmHooks.ChooseEditor) MainFrmHooks.ChooseEditor(*this);
  };
  OptionsConfigOutList->OnExecute = [this](TAction&) {
    if (MainFrmHooks.ConfigOutList) MainFrmHooks.ConfigOutList(*this);
  };
  HelpContents->OnExecute = [this](TAction&) { ShowMainHelp(); };
  HelpAbout->OnExecute = [this](TAction&) {
    ShowAboutBox(this);  // made on demand, shown modally, destroyed at once
  };
}

void TMainFrm::MakeToolImages() {
  // Drawn for 96 dpi; stretched pixel by pixel to the window's scale.
  auto images = std::make_unique<TImageList>(Scale(28), Scale(28), 8);
  images->AddResource(GetModuleHandleA(nullptr), "TOOLBARPICS", RGB(255, 0, 255));
  ToolBar->SetImages(images.get());
  images_ = std::move(images);
}

void TMainFrm::FormDpiChanged(int oldDpi) {
  TMinMaxForm::FormDpiChanged(oldDpi);
  if (!ToolBar || !LineList) return;  // still being made: it is made at the new dpi
  MakeToolImages();
  ToolBar->SetButtonSize(35, 34);
  ListStyle.BaseFont = FontAtDpi(ListStyle.BaseFont, oldDpi, Dpi());
  ApplyListStyle();
  Layout();
}

void TMainFrm::CreateMenuAndToolBar() {
  MakeToolImages();
  ToolBar->SetButtonSize(35, 34);
  btnSave = ToolBar->AddButton(*FileSaveToFile, "btnSave");
  btnPrint = ToolBar->AddButton(*FilePrint, "btnPrint");
  ToolBar->AddSeparator();
  btnSearch = ToolBar->AddButton(*ActionSearch, "btnSearch");
  btnReplace = ToolBar->AddButton(*ActionReplace, "btnReplace");
  ToolBar->AddSeparator();
  btnHelp = ToolBar->AddButton(*HelpContents, "btnHelp");
  btnExit = ToolBar->AddButton(*FileExit, "btnExit");

  menu_ = std::make_unique<TMainMenu>(*this);
  HMENU file = menu_->AddPopup("&File");
  mnuSave = menu_->AddItem(file, *FileSaveToFile, "mnuSave");
  mnuPrint = menu_->AddItem(file, *FilePrint, "mnuPrint");
  menu_->AddSeparator(file);
  mnuExit = menu_->AddItem(file, *FileExit, "mnuExit");
  HMENU actions = menu_->AddPopup("&Actions");
  mnuSearch = menu_->AddItem(actions, *ActionSearch, "mnuSearch");
  mnuReplace = menu_->AddItem(actions, *ActionReplace, "mnuReplace", "Search && &replace...");
  HMENU options = menu_->AddPopup("&Options");
  mnuChooseEditor = menu_->AddItem(options, *OptionsEditor, "mnuChooseEditor");
  menu_->AddSeparator(options);
  Configureoutputlist1 = menu_->AddItem(options, *OptionsConfigOutList, "Configureoutputlist1");
  HMENU help = menu_->AddPopup("&Help");
  mnuHelp = menu_->AddItem(help, *HelpContents, "mnuHelp");
  menu_->AddSeparator(help);
  mnuAbout = menu_->AddItem(help, *HelpAbout, "mnuAbout");
  SetMenu(menu_.get());

  ToolBar->SetButtonHint(btnSearch, kSearchHint);
  menu_->SetItemHint(mnuSearch, kSearchHint);
}

void TMainFrm::Layout() {
  int margin = cboStartDirs->Left();
  SetMinSize(grpOptions->Left() + grpOptions->Width() + 2 * margin + (Width() - ClientWidth()),
             LineList->Top() + Scale(250) + (Height() - ClientHeight()));
  // The list fills the space down to the status bar.
  int statusTop = StatusBar ? StatusBar->Top() : ClientHeight();
  int listHeight = std::max(LineList->ItemHeight() * 3, statusTop - LineList->Top() - Scale(4));
  int listWidth = ClientWidth() - 2 * margin;
  LineList->SetBounds(LineList->Left(), LineList->Top(), listWidth, listHeight);
  cboStartDirs->SetBounds(cboStartDirs->Left(), cboStartDirs->Top(), listWidth, cboStartDirs->Height());
  TabWidth = static_cast<unsigned>(ListStyle.TabWidth);
}

void TMainFrm::DeleteParkedEditor() {
  // The editor selection parks a plug-in beside the program, where every plug-in lives.
  char parked[kMaxPathBytes + 16];
  DWORD n = GetModuleFileNameA(nullptr, parked, kMaxPathBytes);
  char* slash = n > 0 && n < kMaxPathBytes ? std::strrchr(parked, '\\') : nullptr;
  if (!slash) return;
  std::strcpy(slash + 1, kParkedEditor);
  if (GetFileAttributesA(parked) == INVALID_FILE_ATTRIBUTES) return;
  if (!DeleteFileA(parked))
    ReportSysError("Could not delete the temporary editor DLL \"%s\". Please delete it manually from the %s "
                   "directory",
                   kParkedEditor, kProduct);
}

// ---------------------------------------------------------------------------------------------
// Settings

TOptionBoxes TMainFrm::OptionBoxes() const {
  TOptionBoxes b;
  b.ignoreCase = chIgnoreCase->Checked();
  b.wholeWord = chWholeWord->Checked();
  b.noTextCheck = chNoTextCheck->Checked();
  b.filenameOnly = chFilenameOnly->Checked();
  b.regExpr = chRegExpr->Checked();
  b.subDirs = chSubDirs->Checked();
  return b;
}

void TMainFrm::SetOptionBoxes(const TOptionBoxes& b) {
  chIgnoreCase->SetChecked(b.ignoreCase);
  chWholeWord->SetChecked(b.wholeWord);
  chNoTextCheck->SetChecked(b.noTextCheck);
  chFilenameOnly->SetChecked(b.filenameOnly);
  chRegExpr->SetChecked(b.regExpr);
  chSubDirs->SetChecked(b.subDirs);
}

void TMainFrm::LoadSettings() {
  SetCurrentHKEY(kHkeyCurrentUser);
  _SetCurrentSubKey(kProduct, -1, 0, 0);
  SetOptionBoxes(OptionBoxesFromBits(static_cast<unsigned>(GetRegValueVBLong("Options", 0))));
  for (int i = 0; i < HistoryCount; ++i)
    LoadHistory(History[i].Combo->Handle(), History[i].ValueName, LineText, true);
  _CloseCurrentKey(-1);
  if (MainFrmHooks.LoadListConfig) MainFrmHooks.LoadListConfig(*this, ListStyle);
  // Stored in points (the screen's dpi); shown at the window's.
  ListStyle.BaseFont = FontAtDpi(ListStyle.BaseFont, ScreenPixelsPerInch(), Dpi());
  ApplyListStyle();
  CheckAllRegKeysClosed();
}

void TMainFrm::SaveSettings() {
  SetCurrentHKEY(kHkeyCurrentUser);
  if (_SetCurrentSubKey(kProduct, 0, 0, 0) != kRegOk) {
    _CloseCurrentKey(-1);
    return;
  }
  SetRegVBLong("Options", static_cast<long>(OptionBoxesToBits(OptionBoxes())));

  char version[64] = "";
  char shortVersion[64] = "";
  GetVersionString("FileVersion", version, sizeof version - 1, nullptr, nullptr);
  ShortVersion(version, shortVersion, sizeof shortVersion);
  SetRegText("FileVersion", shortVersion);

  char exePath[kMaxPathBytes + 1] = "";
  char exeDir[kMaxPathBytes + 1] = "";
  GetModuleFileNameA(nullptr, exePath, kMaxPathBytes);
  DirectoryOf(exePath, exeDir, sizeof exeDir);
  char stored[kMaxPathBytes + 1] = "";
  short found = 0;
  if (GetRegValueSize("VXExeDir") > 0) _GetRegValueText("VXExeDir", stored, sizeof stored, nullptr, &found);
  if (!found || lstrcmpiW(ProcToWide(stored, strlen(stored)).c_str(), ProcToWide(exeDir, strlen(exeDir)).c_str()) != 0)
    SetRegText("VXExeDir", exeDir);

  for (int i = 0; i < HistoryCount; ++i)
    SaveHistory(History[i].Combo->Handle(), History[i].ValueName, LineText, true);
  _CloseCurrentKey(0);
  CheckAllRegKeysClosed();
}

void TMainFrm::ApplyListStyle() {
  ApplyListConfig(LineList->Handle(), ListStyle);
  LineList->SetColor(ListStyle.Colours.Background);
  LineList->SetItemHeight(ListStyle.ItemHeight);
  TabWidth = static_cast<unsigned>(ListStyle.TabWidth);
  VisibleLines = LineList->Height() / std::max(1, ListStyle.ItemHeight) - 1;
  lastExtent_ = -1;
}

// ---------------------------------------------------------------------------------------------
// Events

void TMainFrm::OnComboExit(TControl& sender) {
  auto* combo = dynamic_cast<TComboBox*>(&sender);
  if (!combo) return;
  bool ignoreCase = combo == cboSearchString ? chIgnoreCase->Checked() : true;
  AddToHistory(combo->Handle(), ignoreCase);
  if (combo == cboSearchString && frmTextSwap && frmTextSwap->Visible() && MainFrmHooks.SearchTextPicked)
    MainFrmHooks.SearchTextPicked(*this, cboSearchString->Text().c_str());
}

// The keys of a selected line of the focused output list: Enter opens it as a double-click
// does (its click first, as the list reports one before a double-click), Ctrl+C copies it as a
// click does. False when the list has no selected line or the focus.
bool TMainFrm::ListLineKey(WORD key, unsigned shift) {
  if (SearchRunning || !LineList->Focused() || LineList->ItemIndex() < 0) return false;
  if (key == VK_RETURN && shift == 0) {
    if (MainFrmHooks.ListClick) MainFrmHooks.ListClick(*this);
    if (MainFrmHooks.ListDblClick) MainFrmHooks.ListDblClick(*this);
    return true;
  }
  if (key == 'C' && shift == ssCtrl) {
    if (MainFrmHooks.ListClick) MainFrmHooks.ListClick(*this);
    return true;
  }
  return false;
}

void TMainFrm::FormKeyDown(WORD& key, unsigned shift) {
  if (ListLineKey(key, shift)) {
    key = 0;
  } else if (key == VK_RETURN && shift == 0) {
    for (TComboBox* c : {cboSearchString, cboFileSpec, cboStartDirs}) {
      if (c->Focused()) {
        // The key's character must never reach the combo box (it would beep).
        if (HWND edit = c->EditHandle()) DiscardMessages(edit);
        DiscardMessages(c->Handle());
      }
    }
    key = 0;
    if (!DecisionPending()) RunSearch(nullptr, &Seeker, 0, false, nullptr);
  } else if (key == VK_F1 && shift == 0) {
    key = 0;
    ShowMainHelp();
  }
}

bool TMainFrm::FormHelp(const HELPINFO*) {
  // The Help button of a box owned by this window (the missing file spec box).
  ShowHelpTopic(Handle(), kSpecHelpTitle, kSpecHelpTopic);
  return true;
}

bool TMainFrm::FormCloseQuery() {
  if (MainFrmHooks.EditorCanClose && !MainFrmHooks.EditorCanClose()) return false;
  if (SearchRunning) {
    // Closing stops the run; the run then ends in its own call and the loop ends after it.
    Finder.Abort = true;
    if (CurrentSeeker) CurrentSeeker->Abort = true;
  }
  return true;
}

void TMainFrm::ShowMainHelp() { ShowHelpTopic(Handle(), kMainHelpTitle, kMainHelpTopic); }

int TMainFrm::ShowModalDialog(TForm& dialog) {
  FormDeactivate();
  int result = dialog.ShowModal();
  FormActivate();
  return result;
}

void TMainFrm::UpdateHorizontalExtent() {
  if (!LineList) return;
  int itemHeight = std::max(1, LineList->ItemHeight());
  VisibleLines = LineList->Height() / itemHeight - 1;
  int count = LineList->Count();
  int top = LineList->TopIndex();
  int end = std::min(count, top + std::max(VisibleLines, 0));
  int widest = 0;
  if (top < end) {
    HDC dc = GetDC(LineList->Handle());
    HGDIOBJ old = SelectObject(dc, ListStyle.ListFontHandle());
    std::string item;
    for (int i = top; i < end; ++i) {
      item = LineList->Item(i);
      widest = std::max(widest, MeasureItem(dc, item.c_str(), ListStyle.TabWidth));
    }
    SelectObject(dc, old);
    ReleaseDC(LineList->Handle(), dc);
  }
  int extent = widest + 30;
  if (extent != lastExtent_) {
    lastExtent_ = extent;
    LineList->SetHorizontalExtent(extent);
  }
}

bool TMainFrm::ApplyStartRequest(const TStartRequest& request) {
  if (request.Empty() || SearchRunning || DecisionPending() || !IsWindowEnabled(Handle())) return false;
  if (!request.StartDirs.empty()) cboStartDirs->SetText(request.StartDirs.c_str());
  if (!request.FileSpecs.empty()) cboFileSpec->SetText(request.FileSpecs.c_str());
  if (request.HasText) cboSearchString->SetText(request.SearchText.c_str());
  return true;
}

LRESULT TMainFrm::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
  if (msg != WM_COPYDATA || !lp) return TMinMaxForm::WndProc(msg, wp, lp);
  TStartRequest request;
  if (!DecodeRequest(*reinterpret_cast<const COPYDATASTRUCT*>(lp), &request)) return FALSE;
  // The fields change only when nothing holds them; the window comes forward either way.
  const bool taken = ApplyStartRequest(request);
  if (IsIconic(Handle())) ShowWindow(Handle(), SW_RESTORE);
  SetForegroundWindow(Handle());
  return taken ? TRUE : FALSE;
}
