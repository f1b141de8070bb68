/*
 * Lists drives, folders and files from disk and keeps three owner-drawn controls in step. A chosen
 * drive goes to TFolderList::SetDirectory, which checks the path, rebuilds the tree, selects the
 * drive in the drive box and hands the folder to the file list. SetDrive only selects, so that
 * call back does not start another round. The drive box and the folder list keep vectors parallel
 * to their items, which must be filled in the same order as the rows. Names are read with the wide
 * calls and held as strings in the process code page, and icons come from the system image list
 * through small caches.
 */
#include "FileLists.h"
#include <commctrl.h>
#include <objbase.h>
#include <shellapi.h>
#include <algorithm>
#include <cctype>
#include <map>
#include "Form.h"
#include "LongPath.h"
#include "ScriptText.h"

namespace vx {

bool IsSlash(char c) { return c == '\\' || c == '/'; }

std::string Trim(const std::string& s) {
  // The casts below keep bytes above 127 from reaching isspace as negative values, for which it is
  // undefined. A string of white space alone ends with b equal to e and gives an empty result.
  size_t b = 0, e = s.size();
  while (b < e && isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

namespace {

constexpr int kRowHeight = 16;   // 96-dpi pixels per item of the three controls
constexpr int kIndent = 10;      // folder list: pixels per tree level

std::string JoinPath(const std::string& dir, const std::string& name) {
  // A root already ends in a separator, so "C:\" and "Temp" give "C:\Temp", while "C:\Temp" and
  // "a.c" get one put between them. An empty dir gives the bare name.
  if (dir.empty() || IsSlash(dir.back())) return dir + name;
  return dir + "\\" + name;
}

// Names compared in UTF-16: the A comparisons read bytes in the locale's code page, not UTF-8.

// A name found by the wide calls, in the process code page (a UTF-8 name may take more than
// the 260 bytes of the A calls' buffers).
std::string ProcName(const wchar_t* name) {
  const int len = lstrlenW(name);
  // The first call measures and the second converts. The length is passed without the terminator,
  // so none ends up inside the string; an empty name skips both calls, because a length of 0 is an
  // error to them.
  const int bytes = len ? WideCharToMultiByte(CP_ACP, 0, name, len, nullptr, 0, nullptr, nullptr) : 0;
  std::string s(bytes > 0 ? static_cast<size_t>(bytes) : 0, '\0');
  if (bytes > 0) WideCharToMultiByte(CP_ACP, 0, name, len, &s[0], bytes, nullptr, nullptr);
  return s;
}

bool NameLess(const std::string& a, const std::string& b) { return lstrcmpiW(ToWide(a).c_str(), ToWide(b).c_str()) < 0; }
bool NameSame(const std::string& a, const std::string& b) { return lstrcmpiW(ToWide(a).c_str(), ToWide(b).c_str()) == 0; }

void SortNames(std::vector<std::string>& names) {
  std::sort(names.begin(), names.end(), NameLess);
  // unique drops only neighbours, so the sort has to come first and must order by the same
  // comparison. With the mask "*.c;*.*" a file a.c is found twice and kept once.
  names.erase(std::unique(names.begin(), names.end(), NameSame), names.end());
}

// ---- the system's small icons ----
// The shell wants COM on the calling thread; the user-interface thread keeps it for good.
void NeedShell() {
  static bool done = false;
  if (!done) {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    done = true;
  }
}

// Index of a small icon in the system image list; -1 when the shell has none. path is looked at
// on disk unless attributes are given.
int ShellIcon(const char* path, DWORD attributes, UINT flags, HIMAGELIST* list = nullptr) {
  NeedShell();
  SHFILEINFOA info{};
  UINT how = SHGFI_SYSICONINDEX | SHGFI_SMALLICON | flags | (attributes ? SHGFI_USEFILEATTRIBUTES : 0);
  // With SHGFI_SYSICONINDEX the result is the system's own image list, which is shared and must
  // not be destroyed here, or 0 on failure.
  DWORD_PTR images = SHGetFileInfoA(path, attributes, &info, sizeof info, how);
  if (list) *list = reinterpret_cast<HIMAGELIST>(images);
  return images ? info.iIcon : -1;
}

HIMAGELIST SmallImages() {
  static HIMAGELIST images = nullptr;
  // The name is a dummy, since the directory attribute alone decides the icon. A failed lookup
  // leaves images null, so the next call tries again.
  if (!images) ShellIcon("folder", FILE_ATTRIBUTE_DIRECTORY, 0, &images);
  return images;
}

int FolderIcon(bool open) {
  // -2 means not asked yet and -1 means the shell has no icon, so a failed lookup is remembered
  // too.
  static int icons[2] = {-2, -2};
  int& icon = icons[open ? 1 : 0];
  if (icon == -2) icon = ShellIcon("folder", FILE_ATTRIBUTE_DIRECTORY, open ? SHGFI_OPENICON : 0);
  return icon;
}

// The icon of a file type, by its extension (the file itself is not opened).
int FileIcon(const std::string& name) {
  static std::map<std::string, int> byExtension;
  size_t dot = name.rfind('.');
  // Only the last dot counts: "a.tar.gz" is looked up as ".gz". A name without a dot uses the
  // empty extension as its key. Lower case then lets ".TXT" and ".txt" share one entry.
  std::string ext = dot == std::string::npos ? std::string() : name.substr(dot);
  for (char& c : ext) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  auto it = byExtension.find(ext);
  if (it != byExtension.end()) return it->second;
  int icon = ShellIcon(("file" + ext).c_str(), FILE_ATTRIBUTE_NORMAL, 0);
  byExtension[ext] = icon;
  return icon;
}

int RowHeight(const TForm& form) {
  // The icon is drawn at the system's size, not at the form's scale, so the row may not be lower
  // than the icon.
  return std::max(form.Scale(kRowHeight), GetSystemMetrics(SM_CYSMICON));
}

// One item: background, icon at `indent`, text after it, focus rectangle.
void DrawIconItem(const DRAWITEMSTRUCT& dis, HFONT font, int indent, int icon, const std::string& text) {
  HDC dc = dis.hDC;
  RECT r = dis.rcItem;
  bool selected = (dis.itemState & ODS_SELECTED) != 0;
  FillRect(dc, &r, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  // An itemID of -1 stands for no item, as in an empty list or a combo box without a selection.
  // The background is already painted by then, which wipes out what was there before.
  if (static_cast<int>(dis.itemID) < 0) return;
  int iconSize = GetSystemMetrics(SM_CXSMICON);
  int x = r.left + indent;
  if (icon >= 0 && SmallImages())
    ImageList_Draw(SmallImages(), icon, dc, x, r.top + (r.bottom - r.top - iconSize) / 2, ILD_TRANSPARENT);
  // The text moves right even when no icon was drawn, so that the names in a list stay in line.
  x += iconSize + 4;
  // The font must be selected before the metrics are read, because tmHeight is used to centre the
  // text in the row.
  SelectGuard sel(dc, font);
  SetBkMode(dc, TRANSPARENT);
  // Disabled is tested before selected, so a disabled item stays grey even on the highlight.
  COLORREF color = (dis.itemState & ODS_DISABLED) ? GetSysColor(COLOR_GRAYTEXT)
                   : selected                     ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                                                  : GetSysColor(COLOR_WINDOWTEXT);
  SetTextColor(dc, color);
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  RECT tr{x, r.top, r.right, r.bottom};
  const std::wstring wide = ToWide(text);  // names in any script, each character from a font that has it
  DrawScriptText(dc, x, r.top + (r.bottom - r.top - tm.tmHeight) / 2, wide.data(), static_cast<int>(wide.size()), &tr);
  if ((dis.itemState & ODS_FOCUS) && !(dis.itemState & ODS_NOFOCUSRECT)) DrawFocusRect(dc, &r);
}

// "c: [label]" for a drive root "C:\\"; the label only of fixed drives, which never ask for media.
std::string DriveText(char letter) {
  std::string text(1, static_cast<char>(tolower(static_cast<unsigned char>(letter))));
  text += ":";
  char root[4] = {letter, ':', '\\', '\0'};
  UINT type = GetDriveTypeA(root);
  if (type == DRIVE_FIXED || type == DRIVE_RAMDISK) {
    char label[MAX_PATH] = "";
    TQuietDriveErrors quiet;
    // A volume that cannot be read or has no label is shown by its letter alone, as "c:".
    if (GetVolumeInformationA(root, label, sizeof label, nullptr, nullptr, nullptr, nullptr, 0) && label[0])
      text += std::string(" [") + label + "]";
  }
  return text;
}

char CurrentDriveLetter() {
  const std::string cwd = CurrentDirectoryOf();
  // A current directory on a network share has no colon in second place and gives 0, a value that
  // SetDrive finds in no item.
  return cwd.size() >= 2 && cwd[1] == ':' ? static_cast<char>(toupper(static_cast<unsigned char>(cwd[0]))) : 0;
}

char DriveOf(const std::string& path) {
  return path.size() >= 2 && path[1] == ':' ? static_cast<char>(toupper(static_cast<unsigned char>(path[0]))) : 0;
}

}  // namespace

// ---------------------------------------------------------------- names
std::vector<std::string> SplitFileMask(const std::string& mask) {
  std::vector<std::string> parts;
  size_t start = 0;
  // For "*.c; *.h" the parts end at 3 and 8, and start then becomes 9, past the size of 8, which
  // ends the loop. An empty mask makes one pass and adds nothing.
  while (start <= mask.size()) {
    size_t end = mask.find(';', start);
    if (end == std::string::npos) end = mask.size();
    std::string part = Trim(mask.substr(start, end - start));
    if (!part.empty() && part.find_first_of("\\/:") == std::string::npos) parts.push_back(part);
    start = end + 1;
  }
  return parts;
}

std::vector<std::string> ListMatchingFiles(const std::string& dir, const std::string& mask) {
  std::vector<std::string> names;
  // Without this test JoinPath would return the bare pattern, which names files of the current
  // directory.
  if (dir.empty()) return names;
  const DWORD skip = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
  for (const std::string& pattern : SplitFileMask(mask)) {
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW(WidePath(JoinPath(dir, pattern).c_str()).c_str(), &fd);
    // A pattern that matches nothing fails here too, and the remaining patterns still get their
    // turn.
    if (h == INVALID_HANDLE_VALUE) continue;
    do {
      if (!(fd.dwFileAttributes & skip)) names.push_back(ProcName(fd.cFileName));
    } while (FindNextFileW(h, &fd));
    FindClose(h);
  }
  SortNames(names);
  return names;
}

std::vector<std::string> ListSubFolders(const std::string& dir) {
  std::vector<std::string> names;
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileW(WidePath(JoinPath(dir, "*").c_str()).c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return names;
  do {
    std::string name = ProcName(fd.cFileName);
    // System folders stay in the list, unlike system files in ListMatchingFiles.
    if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || (fd.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN)) continue;
    if (name != "." && name != "..") names.push_back(name);
  } while (FindNextFileW(h, &fd));
  FindClose(h);
  SortNames(names);
  return names;
}

bool SplitFolderPath(const std::string& full, std::string& root, std::vector<std::string>& names) {
  root.clear();
  names.clear();
  size_t rest;
  if (full.size() >= 3 && isalpha(static_cast<unsigned char>(full[0])) && full[1] == ':' && IsSlash(full[2])) {
    root = full.substr(0, 2) + "\\";
    rest = 3;
  } else if (full.size() > 2 && IsSlash(full[0]) && IsSlash(full[1])) {
    // For "\\srv\pub\x" server is 5 and share is 9, so the root is "\\srv\pub\" and the names
    // start at 10. A path without a share, or with an empty server or share name between
    // separators, is refused.
    size_t server = full.find_first_of("\\/", 2);
    if (server == std::string::npos || server == 2) return false;
    size_t share = full.find_first_of("\\/", server + 1);
    if (share == server + 1) return false;
    if (share == std::string::npos) share = full.size();
    root = full.substr(0, share) + "\\";
    rest = share + 1;
  } else {
    return false;
  }
  while (rest < full.size()) {
    size_t end = full.find_first_of("\\/", rest);
    if (end == std::string::npos) end = full.size();
    // Doubled and trailing separators give empty pieces, which are skipped: "C:/a//b/" yields the
    // root "C:\" and the names a and b.
    if (end > rest) names.push_back(full.substr(rest, end - rest));
    rest = end + 1;
  }
  return true;
}

// ---------------------------------------------------------------- TDriveComboBox
void TDriveComboBox::Create() {
  spec_.h = 0;
  MakeWindow("COMBOBOX", WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS);
  // The combo box settles its own closed height, so that is read back from the window and unscaled
  // before it goes into design_.
  RECT r = Bounds();
  design_ = {spec_.x, spec_.y, spec_.x + spec_.w, spec_.y + form_.Unscale(r.bottom - r.top)};
  SetDropDownCount(dropDown_);
  Refill();
}

void TDriveComboBox::Subclass() { HookWindow(hwnd_); }

void TDriveComboBox::Refill() {
  // The selection is read before the items and letters_ are cleared, as Drive needs both.
  char keep = Drive();
  if (!keep) keep = CurrentDriveLetter();
  SendMessageA(hwnd_, CB_RESETCONTENT, 0, 0);
  letters_.clear();
  icons_.clear();
  DWORD drives = GetLogicalDrives();
  for (int i = 0; i < 26; ++i) {
    // Bit 0 stands for A, so a mask of 12 (bits 2 and 3) lists C and D.
    if (!(drives & (1u << i))) continue;
    char letter = static_cast<char>('A' + i);
    // letters_ and icons_ grow before the item is added, so a draw request for the new row finds
    // its entries.
    letters_.push_back(letter);
    icons_.push_back(-2);
    Add(DriveText(letter).c_str());
  }
  // If the kept drive has gone, SetDrive finds no match and the box is left without a selection.
  SetDrive(keep);
}

char TDriveComboBox::Drive() const {
  int i = ItemIndex();
  return i >= 0 && i < static_cast<int>(letters_.size()) ? letters_[i] : 0;
}

bool TDriveComboBox::SetDrive(char letter) {
  letter = static_cast<char>(toupper(static_cast<unsigned char>(letter)));
  auto it = std::find(letters_.begin(), letters_.end(), letter);
  if (it == letters_.end()) return false;
  SetItemIndex(static_cast<int>(it - letters_.begin()));
  return true;
}

void TDriveComboBox::DriveChosen() {
  char letter = Drive();
  // Choosing the drive that is already open keeps the open folder instead of jumping to the
  // drive's current one.
  if (!letter || !FolderList || DriveOf(FolderList->Directory()) == letter) return;
  // The drive's own current folder, else its root.
  const char drive[3] = {letter, ':', '\0'};
  const std::string full = FullPathOf(drive);
  bool opened = !full.empty() && FolderList->SetDirectory(full.c_str());
  if (!opened) {
    char root[4] = {letter, ':', '\\', '\0'};
    opened = FolderList->SetDirectory(root);
  }
  if (!opened) {  // no medium, or no access: back to the drive that is open
    MessageBeep(MB_ICONEXCLAMATION);
    SetDrive(DriveOf(FolderList->Directory()));
  }
}

void TDriveComboBox::HandleCommand(int code) {
  switch (code) {
    case CBN_SELCHANGE:
      // With the list open, this code arrives for rows passed with the arrow keys, and opening
      // each would touch drives the user only moves over. With the list closed, the choice is
      // taken at once.
      if (DroppedDown()) return;  // browsing the open list: taken when it closes
      DriveChosen();
      break;
    case CBN_CLOSEUP:
      DriveChosen();
      break;
    default:
      TComboBox::HandleCommand(code);
      return;
  }
  // This also runs when the list closes on the drive it had before, so a handler can't take it as
  // proof of a new drive.
  if (OnChange) OnChange(*this);
}

bool TDriveComboBox::HandleDrawItem(DRAWITEMSTRUCT* dis) {
  int i = static_cast<int>(dis->itemID);
  std::string text = i >= 0 ? Item(i) : std::string();
  int icon = -1;
  if (i >= 0 && i < static_cast<int>(letters_.size())) {
    if (icons_[i] == -2) {  // once per drive: a removable drive is not asked at every repaint
      char root[4] = {letters_[i], ':', '\\', '\0'};
      TQuietDriveErrors quiet;
      // Attributes of 0 make ShellIcon look at the drive itself, which is why errors are kept
      // quiet here. A result of -1 is kept as well, until Refill sets the entry back to -2.
      icons_[i] = ShellIcon(root, 0, 0);
    }
    icon = icons_[i];
  }
  DrawIconItem(*dis, form_.Font().Handle(), form_.Scale(2), icon, text);
  return true;
}

bool TDriveComboBox::HandleMeasureItem(MEASUREITEMSTRUCT* mis) {
  // A fixed-height control asks for its row height while it is being created, so this relies on
  // form_ alone and not on the window or its items.
  mis->itemHeight = RowHeight(form_);
  return true;
}

// ---------------------------------------------------------------- TFolderList
void TFolderList::Create() {
  // LBS_NOTIFY is what delivers the double-clicks, and LBS_HASSTRINGS makes an owner-drawn list
  // keep its texts, which HandleDrawItem reads back.
  MakeWindow("LISTBOX", LBS_NOTIFY | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOINTEGRALHEIGHT | WS_VSCROLL |
                            WS_TABSTOP,
             WS_EX_CLIENTEDGE);
}

bool TFolderList::SetDirectory(const char* path) {
  TQuietDriveErrors quiet;
  // A null or empty path stands for the current directory.
  const std::string full = FullPathOf(path && *path ? path : ".");  // folders at any depth
  if (full.empty()) return false;
  const long attributes = FileAttributesOf(full.c_str());
  if (attributes == -1 || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
  std::string root;
  std::vector<std::string> names;
  // Splitting and joining again brings the path to one form: "C:/Temp/" becomes "C:\Temp", while a
  // bare root keeps its separator.
  if (!SplitFolderPath(full, root, names)) return false;
  std::string dir = root;
  for (size_t i = 0; i < names.size(); ++i) dir = JoinPath(dir, names[i]);
  // This is the last step that can fail, and it comes before dir_ is set, so a refusal leaves the
  // list and its linked controls as they were.
  if (ChangeCurrentDirectory && !SetCurrentDirectoryW(WidePath(dir.c_str()).c_str())) return false;
  dir_ = dir;
  Rebuild();
  // A folder on a network share has no drive letter and leaves the drive box alone. OnChange comes
  // after both linked controls are updated, so its handler sees them agree.
  if (DriveBox && DriveOf(dir_)) DriveBox->SetDrive(DriveOf(dir_));
  if (FileList) FileList->SetDirectory(dir_.c_str());
  if (OnChange) OnChange(*this);
  return true;
}

void TFolderList::Rebuild() {
  std::string root;
  std::vector<std::string> names;
  SplitFolderPath(dir_, root, names);
  entries_.clear();
  entries_.push_back({root, 0});
  std::string path = root;
  for (size_t i = 0; i < names.size(); ++i) {
    path = JoinPath(path, names[i]);
    entries_.push_back({path, static_cast<int>(i) + 1});
  }
  // For "C:\A\B" the entries are "C:\" at level 0, "C:\A" at 1 and "C:\A\B" at 2, so openIndex_ is
  // 2 and the sub-folders get level 3.
  openIndex_ = static_cast<int>(entries_.size()) - 1;
  int childLevel = openIndex_ + 1;
  std::vector<std::string> children = ListSubFolders(dir_);

  BeginUpdate();
  Clear();
  Reserve(static_cast<int>(entries_.size() + children.size()), 0);
  // A drive root is three characters long and keeps its separator; a longer share root such as
  // "\\srv\pub\" is shown without it.
  Add(root.size() > 3 ? root.substr(0, root.size() - 1).c_str() : root.c_str());
  for (const std::string& name : names) Add(name.c_str());
  for (const std::string& name : children) {
    // Entry and row are added in the same order, because ItemPath and ItemLevel use the row number
    // as the index into entries_.
    entries_.push_back({JoinPath(dir_, name), childLevel});
    Add(name.c_str());
  }
  SetItemIndex(openIndex_);
  EndUpdate();
}

bool TFolderList::OpenItem(int index) {
  if (index < 0 || index >= static_cast<int>(entries_.size())) return false;
  std::string path = entries_[index].path;  // the list is rebuilt while it opens
  return SetDirectory(path.c_str());
}

std::string TFolderList::ItemPath(int index) const {
  return index >= 0 && index < static_cast<int>(entries_.size()) ? entries_[index].path : std::string();
}

int TFolderList::ItemLevel(int index) const {
  return index >= 0 && index < static_cast<int>(entries_.size()) ? entries_[index].level : -1;
}

void TFolderList::HandleCommand(int code) {
  if (code == LBN_DBLCLK) {
    OpenItem(ItemIndex());
    if (OnDblClick) OnDblClick(*this);
    return;
  }
  TListBox::HandleCommand(code);
}

bool TFolderList::HandleDrawItem(DRAWITEMSTRUCT* dis) {
  int i = static_cast<int>(dis->itemID);
  std::string text = i >= 0 ? Item(i) : std::string();
  // At 96 dpi a folder at level 2 starts 2 + 2 * 10 = 22 pixels in. max turns the -1 of an unknown
  // row into level 0.
  int indent = form_.Scale(2) + std::max(0, ItemLevel(i)) * form_.Scale(kIndent);
  // Rows up to openIndex_ are the root, the parents and the open folder, and get the open icon;
  // the sub-folders after it get the closed one.
  DrawIconItem(*dis, form_.Font().Handle(), indent, FolderIcon(i <= openIndex_), text);
  return true;
}

bool TFolderList::HandleMeasureItem(MEASUREITEMSTRUCT* mis) {
  mis->itemHeight = RowHeight(form_);
  return true;
}

// ---------------------------------------------------------------- TFileList
void TFileList::Create() {
  MakeWindow("LISTBOX", LBS_NOTIFY | LBS_EXTENDEDSEL | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS |
                            LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_TABSTOP,
             WS_EX_CLIENTEDGE);
}

void TFileList::SetDirectory(const char* path) {
  // A null path becomes an empty one, for which ListMatchingFiles returns nothing, so the list is
  // emptied.
  dir_ = path ? path : "";
  Refill();
}

void TFileList::SetMask(const char* mask) {
  std::string m = mask ? mask : "";
  // An unchanged mask keeps the rows and the selection, whereas SetDirectory reads the disk again
  // even for the same folder.
  if (m == mask_) return;
  mask_ = m;
  Refill();
}

void TFileList::Refill() {
  std::vector<std::string> names = ListMatchingFiles(dir_, mask_);
  BeginUpdate();
  Clear();
  Reserve(static_cast<int>(names.size()), 0);
  for (const std::string& name : names) Add(name.c_str());
  EndUpdate();
}

std::string TFileList::ItemPath(int index) const {
  if (index < 0 || index >= Count()) return std::string();
  // Paths are put together from dir_ and the row's text, so the two must change together;
  // SetDirectory refills right after setting dir_.
  return JoinPath(dir_, Item(index));
}

std::string TFileList::FileName() const {
  if (Count() == 0) return std::string();
  // The caret is the row with the focus, which in a multiple-selection list need not be selected.
  return ItemPath(static_cast<int>(SendMessageA(hwnd_, LB_GETCARETINDEX, 0, 0)));
}

int TFileList::SelCount() const {
  LRESULT n = SendMessageA(hwnd_, LB_GETSELCOUNT, 0, 0);
  // An error result is negative and would turn into a huge vector size in SelectedIndexes.
  return n < 0 ? 0 : static_cast<int>(n);
}

bool TFileList::Selected(int index) const { return SendMessageA(hwnd_, LB_GETSEL, index, 0) > 0; }

void TFileList::SetSelected(int index, bool on) { SendMessageA(hwnd_, LB_SETSEL, on, index); }

std::vector<int> TFileList::SelectedIndexes() const {
  std::vector<int> items(SelCount());
  if (!items.empty()) {
    LRESULT n = SendMessageA(hwnd_, LB_GETSELITEMS, items.size(), reinterpret_cast<LPARAM>(items.data()));
    // The message returns how many indexes it wrote, and the vector is cut to that number so no
    // unused slots remain.
    items.resize(n < 0 ? 0 : static_cast<size_t>(n));
    std::sort(items.begin(), items.end());
  }
  return items;
}

// An index of -1 applies the change to every item.
void TFileList::ClearSelection() { SendMessageA(hwnd_, LB_SETSEL, FALSE, -1); }

bool TFileList::HandleDrawItem(DRAWITEMSTRUCT* dis) {
  int i = static_cast<int>(dis->itemID);
  std::string text = i >= 0 ? Item(i) : std::string();
  DrawIconItem(*dis, form_.Font().Handle(), form_.Scale(2), i >= 0 ? FileIcon(text) : -1, text);
  return true;
}

bool TFileList::HandleMeasureItem(MEASUREITEMSTRUCT* mis) {
  mis->itemHeight = RowHeight(form_);
  return true;
}

void LinkFileControls(TDriveComboBox* drive, TFolderList* folders, TFileList* files) {
  // Only pointers are stored: nothing is opened or listed until the next choice or SetDirectory
  // call. Null folders cut the drive box off, and it then opens nothing.
  if (drive) drive->FolderList = folders;
  if (folders) {
    folders->DriveBox = drive;
    folders->FileList = files;
  }
}

}  // namespace vx
