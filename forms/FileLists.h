// The three linked controls of a location picker: a drive box, a folder list and a file list.
//
// Linked as usual: picking a drive in TDriveComboBox opens that drive's folder in its
// FolderList; opening a folder in TFolderList shows that folder's files in its FileList.
// Every list draws its items with the system's small icons, one item per 16-pixel row.
#pragma once
#include <windows.h>
#include <string>
#include <vector>
#include "Controls.h"

namespace vx {

class TFolderList;
class TFileList;

// While one lives, a look at a drive that is not ready (no disk, no medium) fails instead of
// raising the system's "No disk" box.
class TQuietDriveErrors {
 public:
  TQuietDriveErrors() : old_(SetErrorMode(SEM_FAILCRITICALERRORS)) { SetErrorMode(old_ | SEM_FAILCRITICALERRORS); }
  ~TQuietDriveErrors() { SetErrorMode(old_); }
  TQuietDriveErrors(const TQuietDriveErrors&) = delete;
  TQuietDriveErrors& operator=(const TQuietDriveErrors&) = delete;

 private:
  UINT old_;
};

// True for both folder separators, '\\' and '/'.
bool IsSlash(char c);
// The text without white space at either end.
std::string Trim(const std::string& s);
// The name patterns of a mask such as "*.c; *.h": split at ';', white space trimmed, empty parts
// left out. A part that holds a path (a '\\', '/' or ':') is left out too: the list shows only
// files of its own folder.
std::vector<std::string> SplitFileMask(const std::string& mask);
// Names of the files of `dir` that match any pattern of `mask`, in name order without regard to
// case, each once. Folders, hidden and system files are left out.
std::vector<std::string> ListMatchingFiles(const std::string& dir, const std::string& mask);
// Names of the folders directly in `dir` (hidden ones left out), in name order.
std::vector<std::string> ListSubFolders(const std::string& dir);
// Splits a full folder path into its root ("C:\\" or "\\\\server\\share\\") and the names below
// it. False when the path has no root of either kind.
bool SplitFolderPath(const std::string& full, std::string& root, std::vector<std::string>& names);

// Drop-down list of the drives ("c: [label]"); picking one opens its folder in FolderList.
class TDriveComboBox : public TComboBox {
 public:
  using TComboBox::TComboBox;
  TFolderList* FolderList = nullptr;

  char Drive() const;         // upper-case letter of the selected drive, 0 when none
  bool SetDrive(char letter); // selects it without opening anything; false when not listed
  void Refill();              // lists the drives again, keeping the selected one

 protected:
  void Create() override;
  void Subclass() override;
  void HandleCommand(int code) override;
  bool HandleDrawItem(DRAWITEMSTRUCT* dis) override;
  bool HandleMeasureItem(MEASUREITEMSTRUCT* mis) override;

 private:
  void DriveChosen();
  std::vector<char> letters_;  // the drive of each item
  std::vector<int> icons_;     // its icon, looked up once (-2: not yet)
};

// The open folder with its parents above it and its sub-folders below, indented as a tree.
// A double-click opens the clicked folder (OnDblClick runs after it); OnChange runs whenever a
// folder has been opened. Opening a folder makes it the process's current directory unless
// ChangeCurrentDirectory is off.
class TFolderList : public TListBox {
 public:
  using TListBox::TListBox;
  TFileList* FileList = nullptr;
  TDriveComboBox* DriveBox = nullptr;  // follows the drive of the open folder
  bool ChangeCurrentDirectory = true;

  const std::string& Directory() const { return dir_; }  // full path, no trailing '\\' but for a root
  // Opens a folder (relative paths are taken from the current directory). False, with nothing
  // changed, when it is not a folder that can be opened.
  bool SetDirectory(const char* path);
  bool OpenItem(int index);
  std::string ItemPath(int index) const;
  int ItemLevel(int index) const;
  int OpenIndex() const { return openIndex_; }  // the item of the open folder
  void ClearSelection() { SetItemIndex(-1); }

 protected:
  void Create() override;
  void HandleCommand(int code) override;
  bool HandleDrawItem(DRAWITEMSTRUCT* dis) override;
  bool HandleMeasureItem(MEASUREITEMSTRUCT* mis) override;

 private:
  void Rebuild();
  struct Entry {
    std::string path;
    int level;
  };
  std::string dir_;
  std::vector<Entry> entries_;
  int openIndex_ = -1;
};

// The files of a folder that match a mask of one or more name patterns separated by ';'.
// Several files can be selected (Shift and Ctrl with the mouse or the keys); OnClick runs
// when the selection changes.
class TFileList : public TListBox {
 public:
  using TListBox::TListBox;

  const std::string& Directory() const { return dir_; }
  void SetDirectory(const char* path);  // lists the folder's files again
  const std::string& Mask() const { return mask_; }
  void SetMask(const char* mask);       // lists again when the mask changed; default "*.*"
  void Refill();

  std::string ItemPath(int index) const;  // folder path + '\\' + name
  std::string FileName() const;           // full path of the current (focused) file, or ""
  int SelCount() const;
  bool Selected(int index) const;
  void SetSelected(int index, bool on);
  std::vector<int> SelectedIndexes() const;  // in list order
  void ClearSelection();

 protected:
  void Create() override;
  bool HandleDrawItem(DRAWITEMSTRUCT* dis) override;
  bool HandleMeasureItem(MEASUREITEMSTRUCT* mis) override;

 private:
  std::string dir_;
  std::string mask_ = "*.*";
};

// Links the three controls both ways (any of them may be null).
void LinkFileControls(TDriveComboBox* drive, TFolderList* folders, TFileList* files);

}  // namespace vx
