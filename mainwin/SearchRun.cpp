// Search runs of the main window: start and stop, one file at a time through the finder and the
// seeker, every found line into the output list, and the summary at the end.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "ErrorReport.h"
#include "FileUtil.h"
#include "MainForm.h"
#include "MsgBox.h"
#include "TextEncoding.h"

using namespace vx;

bool SearchRunning = false;

namespace {
// The progress text is repainted at most this often (ms); every file and line still updates it.
constexpr DWORD kProgressInterval = 40;
// A visible list box repaints itself for every line added (milliseconds each); during a run it
// is painted at this interval instead, and at the end of the run.
constexpr DWORD kListPaintInterval = 100;
}  // namespace

void TMainFrm::HoldListPaint(bool hold) {
  HWND list = LineList->Handle();
  if (hold == listPaintHeld_) return;
  listPaintHeld_ = hold;
  SendMessageA(list, WM_SETREDRAW, hold ? FALSE : TRUE, 0);
  if (!hold) RedrawWindow(list, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_ERASE | RDW_UPDATENOW);
  lastListPaint_ = GetTickCount();
}

void MainWindowPump(HWND wnd) {
  VxPumpMessages(wnd);
  // A long stretch of a run that lists nothing (big files without matches) would otherwise leave
  // the list as the hold found it, blank when it was cleared or covered meanwhile.
  if (MainFrm && wnd == MainFrm->Handle()) MainFrm->PaintListNow();
}

void TMainFrm::PaintListNow() {
  if (!listPaintHeld_ || GetTickCount() - lastListPaint_ < kListPaintInterval) return;
  HoldListPaint(false);
  HoldListPaint(true);
}

bool TVXTextSeek::LineFound(TSeekLine& line) {
  owner_.ReportFoundLine(line);
  return true;
}

int TVXTextSeek::Summary(char* buffer, int filesSearched) {
  return FormatSearchSummary(buffer, kLineTextSize - 1, TotalMatches, FilesMatched, filesSearched);
}

void TMainFrm::SetRunControl(TControl* control, bool running) {
  if (!control) {
    ToolBar->SetButtonImage(btnSearch, ToolBar->ButtonImage(btnSearch) + (running ? 1 : -1));
    ToolBar->SetButtonHint(btnSearch, running ? "" : kSearchHint);
  } else {
    control->SetText(running ? kStopCaption : kStartCaption);
    control->SetHint(running ? "" : kSearchHint);
  }
}

void TMainFrm::RunSearch(TControl* control, TGrepTextSeek* seeker, uint32_t options, bool onceOnly,
                         HWND dialog) {
  // A second press while a run is going stops it: the run notices the flags at its next check.
  if (SearchRunning) {
    SetStatusText(nullptr, 0);
    Finder.Abort = true;
    seeker->Abort = true;
    if (CurrentSeeker) CurrentSeeker->Abort = true;  // the seeker that is actually running
    return;
  }
  // The boxes cannot change during the run (they are disabled); asking a control for its state
  // costs more than listing a line, so they are read once.
  const TOptionBoxes boxes = OptionBoxes();
  const uint32_t optionBits = SeekerOptionsFor(options, boxes);
  if (SearchTextRefused(optionBits, dialog) || FileSpecRefused(dialog)) return;

  seeker->SetPumpWindows(Handle(), dialog);
  SearchRunning = true;
  LineList->Clear();
  // The old lines are gone from the screen before anything else (a box) shows.
  UpdateWindow(LineList->Handle());
  Application().PumpMessages(LineList->Handle());
  HoldListPaint(true);
  SetRunControl(control, true);
  if (dialog) ToolBar->SetButtonEnabled(btnSearch, false);

  seeker->TotalMatches = 0;
  seeker->FilesMatched = 0;
  // A Stop of the last run must not end this one before its first file.
  seeker->Abort = false;
  Finder.Abort = false;
  Finder.Count = 0;
  Finder.FilesLeftOut = 0;
  Finder.FoldersLeftOut = 0;
  // Overlapping start locations must not list a file twice, nor let a replace run rewrite it
  // twice.
  Finder.ReportEachFileOnce();
  Finder.OnceOnly = onceOnly;

  runBoxes_ = boxes;
  seeker->OptionBits = optionBits;

  do {
    if (!seeker->SetSearchText(cboSearchString->Text().c_str())) {  // out of memory
      FocusSearchText(dialog);
      break;
    }
    if (cboStartDirs->Text().empty()) cboStartDirs->SetText(".");
    ParkFocus();
    EnableSearchControls(false, false);

    Finder.OptionBits = FinderOptionsFor(boxes);
    Finder.SetFileSpecs(cboFileSpec->Text().c_str(), true);
    Finder.SetExcludedFolders(TFileFind::Exclusions(cboStartDirs->Text().c_str()));

    CurrentSeeker = seeker;
    if (!Tokenizer.SetSource(cboStartDirs->Text().c_str(), true)) {
      ReportNoMemory();
      break;
    }
    while (char* token = Tokenizer.getToken(-1)) {
      if (!*token || *token == '!') continue;  // an exclusion, taken above
      if (Finder.SetStartPath(token)) {
        if (Finder.Find(nullptr, nullptr, nullptr, nullptr, -1, nullptr) == -1) {
          ReportNoFileSpec(dialog);
          break;
        }
      }
      if (Finder.Abort) {
        SetStatusText(kAbortText, 0);
        std::strcpy(LineText + 1, kAbortText);
        LineText[0] = lkNotice;
        AddOutputLine(LineText, kKindInText);
        break;
      }
    }
  } while (false);

  // End of the run, however it ended.
  SetRunControl(control, false);
  if (dialog) ToolBar->SetButtonEnabled(btnSearch, true);
  SearchRunning = false;
  if (LineList->Count() > 0) {
    char separator[2] = {static_cast<char>(lkNotice), '\0'};
    AddOutputLine(separator, kKindInText);
  }
  if (Finder.FilesLeftOut || Finder.FoldersLeftOut) {
    LineText[0] = lkNotice;
    FormatLeftOutLine(LineText + 1, kLineTextSize - 1, Finder.FilesLeftOut, Finder.FoldersLeftOut);
    AddOutputLine(LineText, kKindInText);
  }
  LineText[0] = lkNotice;
  seeker->Summary(LineText + 1, Finder.Count);
  LineText[kLineTextSize - 1] = '\0';
  AddOutputLine(LineText, kKindInText);
  SetStatusText(LineText + 1, 0);
  ScrollToEnd();
  HoldListPaint(false);
  if (frmTextSwap && frmTextSwap->Visible()) frmTextSwap->Hide();
  EnableSearchControls(true, false);
  RestoreFocus();
}

// A search text the seeker cannot take (none, or a pattern that does not compile) refuses the
// run before the last run's lines go. A seeker of its own says why, so that the last run's
// seeker keeps the text its lines were found with (a double-click on them still uses it).
bool TMainFrm::SearchTextRefused(uint32_t optionBits, HWND dialog) {
  TVXTextSeek probe(*this);
  probe.OptionBits = optionBits;
  if (probe.SetSearchText(cboSearchString->Text().c_str())) return false;
  FocusSearchText(dialog);
  return true;
}

// A file-spec list with no spec in it refuses the run before the last run's lines go.
bool TMainFrm::FileSpecRefused(HWND dialog) {
  const std::string specs = cboFileSpec->Text();
  if (specs.find_first_not_of("; \t") != std::string::npos) return false;
  ReportNoFileSpec(dialog);
  return true;
}

void TMainFrm::ReportNoFileSpec(HWND dialog) {
  char text[300];
  std::snprintf(text, sizeof text, kNoFileSpecText, "file spec");
  VxMessageBox(Handle(), text, "Vextrace", MB_HELP | MB_ICONQUESTION);
  if (dialog) {
    EnableWindow(Handle(), TRUE);
    Application().PumpMessages(Handle());
    SetFocus(Handle());
  }
  cboFileSpec->SetEnabled(true);
  cboFileSpec->SetFocus();
}

void TMainFrm::FocusSearchText(HWND dialog) {
  if (dialog) {
    EnableWindow(Handle(), TRUE);
    SetFocus(Handle());
    Application().PumpMessages(Handle());
    cboSearchString->SetEnabled(true);
  }
  cboSearchString->SetFocus();
}

// Disabling the inputs takes the focus from the one that has it, and typing would then go
// nowhere: during the run the output list (which stays enabled) holds it instead.
void TMainFrm::ParkFocus() {
  HWND focus = GetFocus();
  focusBeforeRun_ = nullptr;
  if (!focus || (focus != Handle() && !IsChild(Handle(), focus))) return;  // e.g. in the replace dialog
  focusBeforeRun_ = focus;
  LineList->SetFocus();
}

// Back to where it was, unless the run has put it somewhere on purpose (a box's field).
void TMainFrm::RestoreFocus() {
  HWND was = focusBeforeRun_;
  focusBeforeRun_ = nullptr;
  if (!was || !IsWindow(was) || !IsWindowEnabled(was) || !IsWindowVisible(was)) return;
  HWND now = GetFocus();
  if (now && now != Handle() && now != LineList->Handle()) return;
  ::SetFocus(was);
}

int TMainFrm::AddOutputLine(const char* text, int kind) {
  // The kind byte goes in front of a copy: a caller's buffer may be full to its last byte.
  const char* item = text;
  if (kind != kKindInText) {
    itemText_.assign(1, static_cast<char>(kind));
    itemText_.append(text);
    item = itemText_.c_str();
  }
  // The list holds process text. In a UTF-8 process a text that is not valid UTF-8 holds a legacy
  // file's bytes: it is shown as the legacy code page draws them, not as replacement characters.
  if (ProcessIsUtf8() &&
      MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, item, -1, nullptr, 0) <= 0) {
    legacyText_ = ConvertCodePage(item, std::strlen(item), LegacyCodePage(), kCpUtf8);
    item = legacyText_.c_str();
  }
  LRESULT index = LineList->Add(item);
  PaintListNow();
  return index < 0 ? -1 : static_cast<int>(index);
}

namespace {

// A found line as the list shows it: in the process code page, without the byte-order mark that
// starts the first line of a UTF-8 file (it is no character of the text, and editors do not
// count it as a column).
std::string ShownText(const TSeekLine& line, const char* text) {
  size_t length = std::strlen(text);
  if (line.LineNo == 1 && line.Encoding == teUtf8 && std::strncmp(text, "\xEF\xBB\xBF", 3) == 0) {
    text += 3;
    length -= 3;
  }
  return ToProcessText(text, length, line.Encoding);
}

}  // namespace

void TMainFrm::ReportFoundLine(TSeekLine& line) {
  if (line.LineNo != 0 && line.Matches != 0) {
    // Built whole, not in LineText: a path may be longer than any fixed buffer.
    const std::string location =
        static_cast<char>(lkLocation) + LocationLine(CurrentSeeker ? CurrentSeeker->FileName : nullptr, line.LineNo);
    AddOutputLine(location.c_str(), kKindInText);
    if (runBoxes_.filenameOnly) return;
    // The list shows text in the process code page; the line's bytes are in its file's
    // encoding (the markers are ASCII and survive).
    if (line.Text) AddOutputLine(ShownText(line, line.Text).c_str(), lkMatch);
    if (line.NewText) AddOutputLine(ShownText(line, line.NewText).c_str(), lkSwap);
  } else if (line.Text) {
    AddOutputLine(ToProcessText(line.Text, std::strlen(line.Text), line.Encoding).c_str(), lkError);
  }
  ShowProgress();
}

void TMainFrm::OnFileFound(TFoundFile* found, void*) {
  if (found->Found) {
    lastProgressTick_ = 0;  // a new file always shows
    ShowProgress();
    bool text = true;
    int fd = -1;
    if (!runBoxes_.noTextCheck) {
      LineText[1] = '\0';
      text = OpenIfText(found->Path, LineText + 1, &fd, kLineTextSize - 1);
    }
    if (text) {
      CurrentSeeker->Input = fd;
      CurrentSeeker->SeekFile(found->Path, nullptr, kKeepOptions);
    } else if (LineText[1]) {
      // Not text: the check wrote why. (A file that could not be opened has had its box.)
      LineText[0] = lkError;
      AddOutputLine(LineText, kKindInText);
    }
  } else {
    // A finder notice ("No files matching ..."): copied, the finder's buffer has no spare byte.
    LineText[0] = lkError;
    std::strncpy(LineText + 1, found->Path ? found->Path : "", kLineTextSize - 2);
    LineText[kLineTextSize - 1] = '\0';
    AddOutputLine(LineText, kKindInText);
  }
  Application().PumpMessages(ToolBar->Handle());
}

void TMainFrm::ShowProgress() {
  DWORD now = GetTickCount();
  if (lastProgressTick_ != 0 && now - lastProgressTick_ < kProgressInterval) return;
  lastProgressTick_ = now ? now : 1;
  FormatProgressText(LineText, kLineTextSize, CurrentSeeker ? CurrentSeeker->TotalMatches : 0,
                     Finder.GetOutPath());
  SetStatusText(LineText, 0);
}

void TMainFrm::EnableSearchControls(bool enable, bool alsoCloseBox) {
  for (TControl* c : std::initializer_list<TControl*>{btnAppendDir, btnNewDir, cboFileSpec, cboSearchString,
                                                      cboStartDirs, chFilenameOnly, chIgnoreCase, chRegExpr,
                                                      chNoTextCheck, chSubDirs, chWholeWord})
    c->SetEnabled(enable);
  for (int b : {btnHelp, btnReplace, btnExit}) ToolBar->SetButtonEnabled(b, enable);
  for (int m : {mnuHelp, mnuReplace, mnuExit}) menu_->SetItemEnabled(m, enable);
  bool output = enable && CurrentSeeker && CurrentSeeker->TotalMatches > 0;
  FilePrint->SetEnabled(output);
  FileSaveToFile->SetEnabled(output);
  if (alsoCloseBox) {
    if (HMENU sys = GetSystemMenu(Handle(), FALSE))
      EnableMenuItem(sys, SC_CLOSE, MF_BYCOMMAND | (enable ? MF_ENABLED : MF_GRAYED));
  }
}

void TMainFrm::ScrollToEnd() { LineList->SetTopIndex(std::max(0, LineList->Count() - VisibleLines)); }
