/*
 * Works out which start locations the user picks and writes them into the main window's list. The
 * free functions at the top decide the text: which folder to open, how file paths are joined and
 * how a list is extended. The form puts the path of the latest click into result_ and notes in
 * ResultIsFolder what it was; OK keeps a folder as it stands but replaces a file by the joined
 * paths of the whole selection. btnDirClick drives it: it creates the form, checks Ready, shows it
 * until a pick fits or the user cancels, and copies SelectedPaths before deleting the form.
 */
#include "StartPoint.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <new>

#include "ErrorReport.h"
#include "Htmlhlp.h"
#include "LongPath.h"
#include "MainForm.h"
#include "MsgBox.h"
#include "ProcText.h"

using namespace vx;

TFormStartPoint* frmStartPoint = nullptr;

namespace {

const char kCaption[] = "Select a file or directory to search";
const char kHelpTopic[] = "Find_directory_and_file_window.htm";
const char kHelpTitle[] = "Directory/file selection window";
constexpr int kLocationCopy = 299;  // SetStartFolder works on at most 299 characters

FormSpec PickerFormSpec() {
  FormSpec spec;
  spec.className = kStartPointClass;
  spec.caption = kCaption;
  spec.clientWidth = 478;
  spec.clientHeight = 403;
  spec.border = bsSingle;  // fixed frame with system menu, minimize and maximize boxes
  spec.keyPreview = true;
  return spec;
}

const ControlSpec kControls[] = {
    {ckLabel, idpLabel1, 7, 10, 0, 0, "&Drive:", nullptr, akLeftTop, 0, idpDriveComboBox},
    {ckDriveCombo, idpDriveComboBox, 48, 8, 186, 0, nullptr, "Select drive"},
    {ckLabel, idpLabel2, 7, 35, 0, 0, "File &Spec(s):", nullptr, akLeftTop, 0, idpFileSpec},
    {ckComboBox, idpFileSpec, 6, 55, 228, 0, nullptr, "Select file type(s) to display in the files listbox"},
    {ckLabel, idpLblDirectories, 6, 88, 0, 0, "F&olders in this drive:", nullptr, akLeftTop, 0,
     idpDirectoryListBox},
    {ckFolderList, idpDirectoryListBox, 6, 104, 228, 292, nullptr, "Click to select a directory to search"},
    {ckLabel, idpLblFiles, 243, 10, 0, 0, "&Files in this folder that match the file spec:", nullptr, akLeftTop,
     0, idpFileListBox},
    {ckFileList, idpFileListBox, 243, 27, 229, 337, nullptr,
     "Click to select file(s) to search|Click to select file(s) to search - can select multiple files"},
    {ckButton, idpOK, 243, 372, 70, 25, "&OK", "Confirm selection and quit"},
    {ckButton, idpCancel, 323, 372, 70, 25, "&Cancel", "Abort selection and quit"},
    {ckButton, idpHelp, 403, 372, 70, 25, "&Help", nullptr},
};

bool IsFolder(const std::string& path) {
  TQuietDriveErrors quiet;
  const long a = FileAttributesOf(path.c_str());
  // The test for -1 has to come first: all its bits are set, so the mask alone would take a failed
  // query for a folder.
  return a != -1 && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// A bare drive ("C:") means its root here, not the drive's current folder.
void RootOfBareDrive(std::string& path) {
  if (path.size() == 2 && path[1] == ':') path += '\\';
}

// The parts of a ';'-separated list, white space trimmed, empty parts left out.
std::vector<std::string> SplitList(const std::string& list) {
  std::vector<std::string> parts;
  size_t start = 0;
  // The test is <= so that the last part is handled too; with no further ';' end becomes the size,
  // start goes one past it and the loop stops. "a; ;b" gives "a" and "b", and an empty list takes
  // one pass and gives nothing.
  while (start <= list.size()) {
    size_t end = list.find(';', start);
    if (end == std::string::npos) end = list.size();
    std::string part = Trim(list.substr(start, end - start));
    if (!part.empty()) parts.push_back(part);
    start = end + 1;
  }
  return parts;
}

// Length in characters, as Windows counts them (UTF-16 units).
int Units(const std::string& s) { return ProcWideUnits(s.data(), s.size()); }

// Compared in UTF-16: the A comparison reads bytes in the locale's code page, not UTF-8.
bool SameLocation(const std::string& a, const std::string& b) {
  return lstrcmpiW(ProcToWide(a).c_str(), ProcToWide(b).c_str()) == 0;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The rules

std::string FirstStartLocation(const std::string& list) {
  // Without a ';' find returns npos and substr takes the whole text. Just the first part counts: "
  // ;C:\x" gives "\", although a usable path follows.
  std::string first = Trim(list.substr(0, list.find(';')));
  return first.empty() ? "\\" : first;
}

// "C:\src\a.txt", when it is no folder, is cut at its last slash to "C:\src". The cut is made
// once: if "C:\src" does not exist either, the answer is "\" and not "C:\". A name without a
// slash, or with its one slash in front, is not cut and ends at "\" as well.
std::string StartFolderOf(const char* location) {
  std::string t = location ? location : "";
  t.resize(ProcBytesOfUnits(t.data(), t.size(), kLocationCopy));  // whole characters only
  // "C:\src\" loses its last slash, but "C:\" keeps it, because "C:" alone would mean the drive's
  // current folder. The size test keeps a lone "\" from becoming empty.
  if (t.size() > 1 && IsSlash(t.back()) && t[t.size() - 2] != ':') t.pop_back();
  if (!t.empty() && IsFolder(t)) {
    RootOfBareDrive(t);
    return t;
  }
  size_t cut = t.find_last_of("\\/");
  if (cut != std::string::npos && cut > 0) {
    t.resize(cut);
    RootOfBareDrive(t);  // "C:\file.txt" opens in "C:\"
  }
  return !t.empty() && IsFolder(t) ? t : "\\";
}

// The 2 stands for the ';' between the two texts and one character more. With a limit of 639, a
// list of 630 characters can take 7 more (639) but not 8 (640). Duplicates are counted in full,
// although AppendLocations would drop them, so the sum can be higher than the real outcome.
int AppendedLength(const std::string& current, const std::string& picked) {
  return Units(current) + Units(picked) + 2;
}

std::string AppendLocations(const std::string& current, const std::string& picked) {
  std::string out = current;
  if (!out.empty() && out.back() != ';') out += ';';
  // Starts with the paths already listed and grows with those added below, so a path repeated
  // within picked is dropped as well. "C:\a" with "c:\A;C:\b" becomes "C:\a;C:\b" after one beep.
  std::vector<std::string> entries = SplitList(out);
  for (const std::string& path : SplitList(picked)) {
    bool known = std::any_of(entries.begin(), entries.end(), [&](const std::string& e) { return SameLocation(e, path); });
    if (known) {
      VxMessageBeep(MB_OK);
      continue;
    }
    out += path + ";";
    entries.push_back(path);
  }
  // Also removes a ';' that current ended with when nothing new was added.
  if (!out.empty() && out.back() == ';') out.pop_back();
  return out;
}

int JoinFilePaths(const std::string& folder, const std::vector<std::string>& names, std::string& result, int limit) {
  std::string prefix = folder;
  // A drive's root already ends in a backslash; adding another would give "C:\\name".
  if (prefix.empty() || prefix.back() != '\\') prefix += '\\';
  result.clear();
  int used = 0, added = 0;
  for (const std::string& name : names) {
    std::string entry = prefix + name;
    const int units = Units(entry);
    // With a limit of 520, a first entry may have 518 units. The loop stops at the first entry
    // that does not fit and does not try shorter ones after it, so the names taken are the first
    // ones of the list and the remaining count is simply the rest.
    if (used + units + 2 > limit) break;  // the entry, its ';' and the final NUL
    result += entry + ";";
    used += units + 1;
    ++added;
  }
  int left = static_cast<int>(names.size()) - added;
  if (left > 0)
    ReportError("Not enough room for all the selected file paths. %d have been retrieved (%d remaining). "
                "Please try again for the others",
                added, left);
  if (!result.empty() && result.back() == ';') result.pop_back();
  return added;
}

// ---------------------------------------------------------------------------------------------
// The picker

TFormStartPoint::TFormStartPoint(TForm* owner, const std::vector<std::string>* specItems, const char* location)
    : TPositionForm(owner, kPickerPosKey, PickerFormSpec()) {
  CreateControls(kControls);
  Label1 = Get<TLabel>(idpLabel1);
  DriveComboBox = Get<TDriveComboBox>(idpDriveComboBox);
  Label2 = Get<TLabel>(idpLabel2);
  cboFileSpec = Get<TComboBox>(idpFileSpec);
  lblDirectories = Get<TLabel>(idpLblDirectories);
  DirectoryListBox = Get<TFolderList>(idpDirectoryListBox);
  lblFiles = Get<TLabel>(idpLblFiles);
  FileListBox = Get<TFileList>(idpFileListBox);
  btnOK = Get<TButton>(idpOK);
  btnCancel = Get<TButton>(idpCancel);
  btnHelp = Get<TButton>(idpHelp);
  LinkFileControls(DriveComboBox, DirectoryListBox, FileListBox);
  // Browsing must not move the program's current folder: a start location such as "." is taken
  // from it, and a replace run over it rewrites files there.
  DirectoryListBox->ChangeCurrentDirectory = false;
  SetDefaultButton(idpOK);
  // LR_SHARED leaves the icon's ownership with the system, so the form must not destroy it.
  if (HICON icon = static_cast<HICON>(LoadImageA(GetModuleHandleA(nullptr), "MAINICON", IMAGE_ICON,
                                                 GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON),
                                                 LR_SHARED)))
    SendMessageA(Handle(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));

  // A failed allocation leaves result_ null and the handlers unset; Ready then returns false and
  // btnDirClick does not show the form.
  result_ = new (std::nothrow) char[kPickerResultBytes];
  if (!result_) {
    ReportError("Could not allocate a %d-byte buffer - out of memory!", kPickerResultBytes);
    return;
  }
  ResultIsFolder = false;
  // The folder and the file specs are set before the handlers are attached, so events raised while
  // filling the lists do not reach OnListBoxChange and count as a pick. The buffer comes
  // uninitialised from new, so it must be ended with a NUL before SelectedPaths may be read.
  SetStartFolder(location);
  FillSpecs(specItems);
  result_[0] = '\0';

  cboFileSpec->OnChange = [this](TControl&) { OnFileSpecChange(); };
  cboFileSpec->OnClick = [this](TControl&) {  // picked from the list: the edit may not show it yet
    int i = cboFileSpec->ItemIndex();
    if (i >= 0) FileListBox->SetMask(cboFileSpec->Item(i).c_str());
  };
  DirectoryListBox->OnChange = [this](TControl& c) { OnListBoxChange(c); };
  DirectoryListBox->OnClick = [this](TControl& c) { OnListBoxClick(c); };
  FileListBox->OnClick = [this](TControl& c) { OnListBoxClick(c); };
  btnOK->OnClick = [this](TControl& c) { btnClick(c); };
  btnCancel->OnClick = [this](TControl& c) { btnClick(c); };
  btnHelp->OnClick = [this](TControl&) { btnHelpClick(); };
}

TFormStartPoint::~TFormStartPoint() { delete[] result_; }

void TFormStartPoint::SetStartFolder(const char* location) {
  std::string folder = StartFolderOf(location);
  // A folder without a drive letter, such as "\" or a network path, leaves the drive box as it is.
  if (folder.size() >= 2 && folder[1] == ':') DriveComboBox->SetDrive(folder[0]);
  if (!DirectoryListBox->SetDirectory(folder.c_str())) DirectoryListBox->SetDirectory("\\");
}

void TFormStartPoint::FillSpecs(const std::vector<std::string>* items) {
  // With no list at all, the spec box and the file list's mask stay untouched.
  if (!items) return;
  bool all = false;
  for (const std::string& item : *items) {
    cboFileSpec->Add(item.c_str());
    all = all || item == "*.*";
  }
  // Guarantees at least one item, so Item(0) below exists even when the history was empty. The
  // match is on the exact text "*.*".
  if (!all) cboFileSpec->Add("*.*");
  std::string first = cboFileSpec->Item(0);
  cboFileSpec->SetText(first.c_str());
  FileListBox->SetMask(first.c_str());
}

// A path longer than the result holds is never cut: the result is then empty.
void TFormStartPoint::SetResult(const std::string& path) {
  if (!result_) return;
  // 519 units take at most 1557 bytes of UTF-8, so the first test normally decides. The byte test
  // keeps memcpy and the NUL inside the 1560 bytes without relying on that ratio.
  const bool fits = Units(path) < kPickerResultSize && path.size() < static_cast<size_t>(kPickerResultBytes);
  const size_t n = fits ? path.size() : 0;
  std::memcpy(result_, path.data(), n);
  result_[n] = '\0';
}

void TFormStartPoint::OnFileSpecChange() { FileListBox->SetMask(cboFileSpec->Text().c_str()); }

void TFormStartPoint::OnListBoxChange(TControl& sender) {
  bool folder = &sender == DirectoryListBox;
  std::string path = folder ? DirectoryListBox->Directory() : FileListBox->FileName();
  // Holds just the prefix, at most 20 characters. The path is joined on afterwards as a string
  // because wsprintfA does not check the buffer's size.
  char caption[64];
  wsprintfA(caption, "Selected %s: ", folder ? "directory" : "file");
  SetCaption((caption + path).c_str());
  SetResult(path);
  ResultIsFolder = folder;
}

void TFormStartPoint::OnListBoxClick(TControl& sender) {
  if (&sender == DirectoryListBox) {
    const int clicked = DirectoryListBox->ItemIndex();
    // A folder that cannot be opened is reported and the handler stops here, so the clicked path
    // is not recorded as the result.
    if (!DirectoryListBox->OpenItem(clicked)) {
      FolderNotOpened(DirectoryListBox->ItemPath(clicked));
      return;
    }
    // Clearing the other list keeps the highlight in the list the result comes from.
    FileListBox->ClearSelection();
  } else {
    DirectoryListBox->ClearSelection();
  }
  OnListBoxChange(sender);
}

// Says so, and shows the open folder again (listed afresh: the clicked one may be gone).
void TFormStartPoint::FolderNotOpened(const std::string& path) {
  ReportError("The folder %s cannot be opened", path.c_str());
  std::string open = DirectoryListBox->Directory();
  // When the open folder cannot be listed again either, the highlight at least goes back to its
  // own line.
  if (!DirectoryListBox->SetDirectory(open.c_str())) DirectoryListBox->SetItemIndex(DirectoryListBox->OpenIndex());
}

void TFormStartPoint::btnClick(TControl& sender) {
  if (&sender == btnCancel) {
    FilePathCount = 0;
    SetResult("");
    SetModalResult(mrCancel);
    return;
  }
  // Also true after a click on a path too long for the buffer, since SetResult stores an empty
  // text for it.
  if (!result_ || !result_[0]) {
    ReportError("Please select a file or directory");
    return;
  }
  if (ResultIsFolder) {
    SetModalResult(mrOk);
    return;
  }
  // The selected files, in list order (one or several), each with the folder's path.
  std::vector<int> selected = FileListBox->SelectedIndexes();
  FilePathCount = 0;
  // result_ still names the last clicked file when nothing is selected any more, so it is cleared
  // and the dialog closes as if cancelled.
  if (selected.empty()) {
    SetResult("");
    SetModalResult(mrCancel);
    return;
  }
  std::vector<std::string> names;
  for (int i : selected) names.push_back(FileListBox->Item(i));
  std::string joined;
  // JoinFilePaths keeps the text at least two units below this limit, so SetResult has room for it
  // and does not empty it.
  FilePathCount = JoinFilePaths(FileListBox->Directory(), names, joined, kPickerResultSize);
  if (FilePathCount == 0) return;  // not even one fits (reported): the user picks again or cancels
  SetResult(joined);
  SetModalResult(mrOk);
}

void TFormStartPoint::btnHelpClick() { ShowHelpTopic(Handle(), kHelpTitle, kHelpTopic); }

void TFormStartPoint::FormActivate() {
  TPositionForm::FormActivate();
  // OnListBoxChange puts the picked path into the caption; this restores the prompt when the form
  // is activated for another round.
  SetCaption(kCaption);
}

void TFormStartPoint::FormKeyDown(WORD& key, unsigned shift) {
  if (shift != 0) return;
  if (key == VK_ESCAPE) {
    if (cboFileSpec->DroppedDown() || DriveComboBox->DroppedDown()) return;  // Esc closes the list
    key = 0;
    // Esc goes through the button, so btnClick empties the result and the count as it does for a
    // mouse click.
    btnCancel->Click();
  } else if (key == VK_F1) {
    key = 0;
    btnHelpClick();
  }
}

bool TFormStartPoint::FormHelp(const HELPINFO*) {
  btnHelpClick();
  return true;
}

// ---------------------------------------------------------------------------------------------
// The main window's New... and Append... buttons

void btnDirClick(TMainFrm& main, bool append) {
  std::string first = FirstStartLocation(main.cboStartDirs->Text());
  std::vector<std::string> specs;
  for (int i = 0; i < main.cboFileSpec->Count(); ++i) specs.push_back(main.cboFileSpec->Item(i));
  // Both failures, no form and a form without its buffer, skip the loop and meet at the delete
  // below, which accepts null.
  frmStartPoint = new (std::nothrow) TFormStartPoint(&main, &specs, first.c_str());
  if (frmStartPoint && frmStartPoint->Ready()) {
    main.FormDeactivate();
    for (;;) {
      int result = frmStartPoint->ShowModal();
      main.FormActivate();
      if (result != mrOk) break;
      // A copy, because SelectedPaths points into the form's own buffer, which the next round may
      // overwrite and the delete frees.
      std::string paths = frmStartPoint->SelectedPaths();
      if (!append) {
        main.cboStartDirs->SetText(paths.c_str());
        main.OnComboExit(*main.cboStartDirs);
        break;
      }
      std::string current = main.cboStartDirs->Text();
      int total = AppendedLength(current, paths);
      if (total > kStartDirsLimit) {  // tell, and let the user pick again
        ReportError("The selected directory/file(s), along with the existing path(s), are too long (%d bytes). "
                    "Max allowed is %d",
                    total, kStartDirsLimit);
        // Shows the same form again, not a new one; the main window's list has not been changed at
        // this point.
        continue;
      }
      main.cboStartDirs->SetText(AppendLocations(current, paths).c_str());
      main.OnComboExit(*main.cboStartDirs);
      break;
    }
  }
  delete frmStartPoint;
  frmStartPoint = nullptr;
}
