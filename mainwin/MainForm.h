// TMainFrm: the main window. It holds the search request (search text, file specs, start
// locations, six option boxes), the owner-drawn output list, tool bar, menu, action list and
// status bar; it owns the seeker, file finder and tokenizer of its search runs and keeps its
// options and histories in the registry.
//
// Search runs (SearchRun.cpp): RunSearch starts a run, or stops the one in progress, and fills
// the output list. Every list item is its kind byte (lkMatch ... lkLocation, OutputDraw.h)
// followed by the line's text; the list keeps the items as strings, so other processes (tests,
// accessibility tools) can read them.
#pragma once
#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>

#include "Filefind.h"
#include "MAIN2.h"
#include "MainIds.h"
#include "OutputDraw.h"
#include "CommandLine.h"
#include "RunFormat.h"
#include "TextSeek.h"
#include "Token.h"

class TMainFrm;

// The main window's own seeker: found lines go to the output list.
class TVXTextSeek : public TGrepTextSeek {
 public:
  explicit TVXTextSeek(TMainFrm& owner) : owner_(owner) {}
  ~TVXTextSeek() override = default;
  bool LineFound(TSeekLine& line) override;
  int Summary(char* buffer, int filesSearched) override;

 private:
  TMainFrm& owner_;
};

// A combo box whose drop-down list is remembered under a registry value.
struct HistoryBinding {
  vx::TComboBox* Combo;
  const char* ValueName;
};

// Work of other windows that the main window's commands start. Each is set by the module that
// carries it out (from the program entry); while one is null, its command does nothing.
struct TMainFrmHooks {
  void (*ReplaceDialog)(TMainFrm&) = nullptr;     // ActionReplace
  void (*SaveToFile)(TMainFrm&) = nullptr;        // FileSaveToFile
  void (*Print)(TMainFrm&) = nullptr;             // FilePrint
  void (*ConfigOutList)(TMainFrm&) = nullptr;     // OptionsConfigOutList
  void (*ChooseEditor)(TMainFrm&) = nullptr;      // OptionsEditor (shown modally)
  void (*PickLocation)(TMainFrm&, bool append) = nullptr;  // btnNewDir / btnAppendDir
  void (*ListClick)(TMainFrm&) = nullptr;         // a click on the output list
  void (*ListDblClick)(TMainFrm&) = nullptr;      // a double-click on the output list
  // Reads the stored output-list configuration into the style (defaults stay when null).
  void (*LoadListConfig)(TMainFrm&, TOutputListStyle&) = nullptr;
  // Shown over the search text when the user picks one (replace dialog's field), if visible.
  void (*SearchTextPicked)(TMainFrm&, const char* text) = nullptr;
  bool (*EditorCanClose)() = nullptr;             // close query of the editor plug-in
  void (*ReleaseEditor)() = nullptr;              // at destruction
};
extern TMainFrmHooks MainFrmHooks;

// A search run is in progress (a second Start command stops it).
extern bool SearchRunning;
// The one main window, while it exists.
extern TMainFrm* MainFrm;
// The pump the engine calls during a run (the program's pump hook): the window's messages, and
// the output list painted at its interval even while no line is added.
void MainWindowPump(HWND wnd);
// Windows of other modules that the main window and its runs look at; null while absent.
extern vx::TForm* frmTextSwap;  // the replace dialog (hidden at the end of each run)

// The title the application and the main window carry.
extern const char kAppTitle[];

class TMainFrm : public TMinMaxForm {
 public:
  TMainFrm();
  ~TMainFrm() override;  // saves settings and histories, then the placement

  // Designed controls.
  vx::TToolBar* ToolBar = nullptr;
  vx::TComboBox* cboSearchString = nullptr;
  vx::TComboBox* cboFileSpec = nullptr;
  vx::TComboBox* cboStartDirs = nullptr;
  vx::TButton* btnNewDir = nullptr;
  vx::TButton* btnAppendDir = nullptr;
  vx::TGroupBox* grpOptions = nullptr;
  vx::TCheckBox* chIgnoreCase = nullptr;
  vx::TCheckBox* chWholeWord = nullptr;
  vx::TCheckBox* chRegExpr = nullptr;
  vx::TCheckBox* chFilenameOnly = nullptr;
  vx::TCheckBox* chSubDirs = nullptr;
  vx::TCheckBox* chNoTextCheck = nullptr;
  vx::TOwnerDrawList* LineList = nullptr;

  // Actions, and the tool buttons and menu items bound to them.
  vx::TAction* FileSaveToFile = nullptr;
  vx::TAction* FilePrint = nullptr;
  vx::TAction* FileExit = nullptr;
  vx::TAction* ActionSearch = nullptr;
  vx::TAction* ActionReplace = nullptr;
  vx::TAction* OptionsEditor = nullptr;
  vx::TAction* OptionsConfigOutList = nullptr;
  vx::TAction* HelpContents = nullptr;
  vx::TAction* HelpAbout = nullptr;
  int btnSave = 0, btnPrint = 0, btnSearch = 0, btnReplace = 0, btnHelp = 0, btnExit = 0;
  int mnuSave = 0, mnuPrint = 0, mnuExit = 0, mnuSearch = 0, mnuReplace = 0, mnuChooseEditor = 0,
      Configureoutputlist1 = 0, mnuHelp = 0, mnuAbout = 0;

  // Fields other windows read.
  HistoryBinding* History = nullptr;
  int HistoryCount = 0;
  unsigned TabWidth = 45;   // pixels per tab stop of the list's font (printing uses it)
  int VisibleLines = 0;     // whole list lines that fit, minus one
  unsigned LineNo = 0;      // line number of the last location line parsed
  int HighlightCol = 0;     // marked text of the last line parsed
  int HighlightLen = 0;
  TOutputListStyle ListStyle;  // the list's four fonts and six colours
  TGrepTextSeek* CurrentSeeker = nullptr;
  TVXTextSeek Seeker;
  TFileFind Finder;
  TToken Tokenizer;
  char* LineText = nullptr;   // kLineTextSize bytes
  char* EntryText = nullptr;  // LineText + 640: room for one path

  // --- Search runs ---
  // Starts a run with seeker, or stops the running one. control: the button pressed (null for
  // the tool button btnSearch); options: extra seeker bits; dialog: the replace dialog or null.
  void RunSearch(vx::TControl* control, TGrepTextSeek* seeker, uint32_t options, bool onceOnly,
                 HWND dialog);
  // Appends text as a list line. kind 1: text starts with its kind byte already; otherwise the
  // kind byte goes in front of a copy (text is never written). Returns the index.
  int AddOutputLine(const char* text, int kind);
  void ReportFoundLine(TSeekLine& line);
  void OnFileFound(TFoundFile* found, void* context);
  void ShowProgress();
  void EnableSearchControls(bool enable, bool alsoCloseBox);
  // A decision waits in front of the main window (the commit dialog holds the Search action off
  // while it is shown): Enter, Exit and their keys do nothing until it is made.
  bool DecisionPending() const { return !ActionSearch->Enabled(); }
  void ScrollToEnd();

  // The option boxes as a bit word ("Options") and back.
  TOptionBoxes OptionBoxes() const;
  void SetOptionBoxes(const TOptionBoxes& boxes);

  // A combo box lost the focus (or got a new text from the location picker).
  void OnComboExit(vx::TControl& sender);
  // Re-applies the list's style after its configuration changed.
  void ApplyListStyle();
  // Idle work: the list's horizontal scroll range for the lines in view.
  void UpdateHorizontalExtent();
  // Shows the help topic of the main window.
  void ShowMainHelp();
  // The modal-dialog wrapper: deactivation before, activation after.
  int ShowModalDialog(vx::TForm& dialog);

  void LoadSettings();
  void SaveSettings();

  // Fills the fields a start asked for (Vextrace.exe [PATH...] [/s TEXT]); left alone while a
  // run or a dialog holds the window. Returns whether the fields took it.
  bool ApplyStartRequest(const TStartRequest& request);

 protected:
  // A later start hands its request over here (WM_COPYDATA) and the window comes to the front.
  LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;
  void FormKeyDown(WORD& key, unsigned shift) override;
  bool FormHelp(const HELPINFO* info) override;
  bool FormCloseQuery() override;
  // Tool-bar pictures, the list's font and the layout follow the new dpi.
  void FormDpiChanged(int oldDpi) override;

 private:
  void CreateActions();
  void CreateMenuAndToolBar();
  void MakeToolImages();  // the tool bar's pictures at the window's dpi
  void Layout();
  void DeleteParkedEditor();
  void SetRunControl(vx::TControl* control, bool running);
  // Holds back the list's painting during a run (it is painted at intervals instead).
  void HoldListPaint(bool hold);
  friend void MainWindowPump(HWND wnd);
  void PaintListNow();
  // The keyboard focus while the inputs are disabled for a run, and back after it.
  void ParkFocus();
  bool ListLineKey(WORD key, unsigned shift);
  bool SearchTextRefused(uint32_t optionBits, HWND dialog);
  void FocusSearchText(HWND dialog);
  bool FileSpecRefused(HWND dialog);
  void ReportNoFileSpec(HWND dialog);
  void RestoreFocus();

  HistoryBinding historyTable_[3] = {};
  std::unique_ptr<vx::TImageList> images_;
  std::unique_ptr<vx::TMainMenu> menu_;
  int lastExtent_ = -1;
  DWORD lastProgressTick_ = 0;
  DWORD lastListPaint_ = 0;
  bool listPaintHeld_ = false;
  TOptionBoxes runBoxes_;  // the option boxes of the run in progress
  HWND focusBeforeRun_ = nullptr;
  std::string itemText_;  // a list line being put together
  std::string legacyText_;  // a legacy file's line converted for the list
};
