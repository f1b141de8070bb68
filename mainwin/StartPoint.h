// The location picker: a modal dialog in which the user picks one folder, or one or more files of
// a folder, as start locations of a search. The main window's "New..." and "Append..." buttons
// open it (btnDirClick) and put what was picked into the start-location list, or add it there.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "PositForm.h"
#include "StartPointIds.h"

class TMainFrm;

constexpr int kPickerResultSize = 520;   // characters of the picker's result, terminator included
constexpr int kPickerResultBytes = kPickerResultSize * 3;  // in UTF-8 (a UTF-16 unit takes at most 3)
constexpr int kStartDirsLimit = 639;     // characters the start-location list may hold
constexpr const char kPickerPosKey[] = "DirSelectForm";

// ---- The rules, without windows ----
// The text of a start-location list up to its first ';' (white space trimmed); "\\" (the root of
// the current drive) when that is empty.
std::string FirstStartLocation(const std::string& list);
// The folder the picker opens for a start location: the location itself when it is a folder
// ("C:" becomes "C:\\"), else its parent when that is one, else "\\".
std::string StartFolderOf(const char* location);
// What an append would make the list's length come to, in characters: current + picked + 2.
int AppendedLength(const std::string& current, const std::string& picked);
// The list with the picked paths (';'-separated) added at its end. A path already in the list,
// in any letter case, is left out with the default beep.
std::string AppendLocations(const std::string& current, const std::string& picked);
// Makes result "folder\\name" for each name, separated by ';', as many as fit in limit characters
// (UTF-16 units, as Windows counts them) with a terminator; reports the ones left out. Returns
// how many were put in.
int JoinFilePaths(const std::string& folder, const std::vector<std::string>& names, std::string& result, int limit);

class TFormStartPoint : public TPositionForm {
 public:
  // specItems: the main window's file-spec history (null: none at all); location: the first
  // start location. Check Ready() before showing it.
  TFormStartPoint(vx::TForm* owner, const std::vector<std::string>* specItems, const char* location);
  ~TFormStartPoint() override;
  TFormStartPoint(const TFormStartPoint&) = delete;
  TFormStartPoint& operator=(const TFormStartPoint&) = delete;

  bool Ready() const { return result_ != nullptr; }  // false: its result could not be allocated
  const char* SelectedPaths() const { return result_ ? result_ : ""; }

  vx::TLabel* Label1 = nullptr;
  vx::TDriveComboBox* DriveComboBox = nullptr;
  vx::TLabel* Label2 = nullptr;
  vx::TComboBox* cboFileSpec = nullptr;
  vx::TLabel* lblDirectories = nullptr;
  vx::TFolderList* DirectoryListBox = nullptr;
  vx::TLabel* lblFiles = nullptr;
  vx::TFileList* FileListBox = nullptr;
  vx::TButton* btnOK = nullptr;
  vx::TButton* btnCancel = nullptr;
  vx::TButton* btnHelp = nullptr;

  bool ResultIsFolder = false;  // the result is one folder's path
  int FilePathCount = 0;        // file paths put into the result by the last OK

  void SetStartFolder(const char* location);
  void FillSpecs(const std::vector<std::string>* items);

  // Event handlers.
  void OnFileSpecChange();
  void OnListBoxChange(vx::TControl& sender);
  void OnListBoxClick(vx::TControl& sender);
  void btnClick(vx::TControl& sender);
  void btnHelpClick();

 protected:
  void FormActivate() override;
  void FormKeyDown(WORD& key, unsigned shift) override;
  bool FormHelp(const HELPINFO* info) override;

 private:
  void SetResult(const std::string& path);
  void FolderNotOpened(const std::string& path);
  char* result_ = nullptr;
};

// The picker while btnDirClick shows it; null otherwise.
extern TFormStartPoint* frmStartPoint;

// The click of the main window's "New..." (append false) or "Append..." (append true) button.
void btnDirClick(TMainFrm& main, bool append);
