// The built-in editor: a window of its own per file, with a Unicode edit control, a menu and a
// status bar. Its windows live on a thread of their own, so the program's window stays
// responsive while a large file loads.
//
// A save writes only what the user changed: every other line keeps its own bytes and line end
// (see BltinText.h), a save without an edit writes nothing, and a file that cannot be written
// back exactly opens read-only, as does a read-only file. A file that changed on disk since it
// was read is read again on the next open, and a save over it asks first.
//
// The column and length the program hands over count UTF-16 units of the line, as the edit
// control's selection does.
//
// The edit control takes a long time for each line it holds, so a file of more than
// kWholeFileLines lines is shown a window of kWindowLines lines at a time; the rest stays in the
// model. Edits in the window are merged into the model before the window moves, before a search
// and before a save. The window moves when the view or the caret reaches one of its ends (by
// keys, the scroll bar or the mouse wheel), and to what Find and Go To Line find.
#include <windows.h>
#include <commctrl.h>
#include <commdlg.h>

#include <string>
#include <vector>

#include "BltinText.h"
#include "Dpi.h"
#include "LongPath.h"

namespace {

const char kClass[] = "VxBuiltinEditor";
const char kHostClass[] = "VxBuiltinEditorHost";
const char kTitle[] = "Built-in editor";
constexpr int kEditId = 100;
constexpr int kStatusId = 101;
constexpr size_t kWholeFileLines = 5000;
constexpr size_t kWindowLines = 2000;
enum : UINT { kMsgOpen = WM_APP + 1, kMsgCanClose, kMsgCloseAll, kMsgIdle };
enum : WORD {
  kCmdSave = 1001, kCmdClose, kCmdUndo, kCmdCut, kCmdCopy, kCmdPaste, kCmdSelectAll, kCmdFind, kCmdFindNext,
  kCmdGoTo
};

using TMessageBox = int (*)(void* owner, const char* text, const char* title, unsigned style);

struct OpenRequest {
  std::string file;
  int line, column, length;
};

struct FileStamp {
  FILETIME written{};
  ULONGLONG size = 0;
  bool operator!=(const FileStamp& o) const {
    return size != o.size || CompareFileTime(&written, &o.written) != 0;
  }
};

struct EditorWindow {
  std::string path;
  HWND wnd = nullptr;
  HWND edit = nullptr;
  HWND status = nullptr;
  TFileModel model;
  FileStamp stamp;
  bool readOnly = false;
  size_t first = 0, count = 1;     // the lines of the model in the edit control
  std::vector<TTextLine> shown;    // those lines as the edit control now holds them
  bool shownChanged = false;       // shown differs from the model's lines
  bool dirty = false;              // the model holds edits not yet saved
  bool moving = false;
  int dpi = 96;            // of the window's monitor: the font and the status bar follow it
  HFONT font = nullptr;    // the window's own, made at its dpi
};

std::vector<EditorWindow*> g_windows;
HINSTANCE g_module = nullptr;
WNDPROC g_editProc = nullptr;
HACCEL g_keys = nullptr;
TMessageBox g_box = nullptr;
HANDLE g_thread = nullptr;
HWND g_host = nullptr;
HWND g_findDialog = nullptr;
FINDREPLACEW g_find{};
wchar_t g_findText[256] = L"";
UINT g_findMessage = 0;

int Box(HWND owner, const std::string& text, unsigned style) {
  if (g_box) return g_box(owner, text.c_str(), kTitle, style);
  return MessageBoxA(owner, text.c_str(), kTitle, style);
}

std::string SystemText(DWORD err) {
  char text[512] = "";
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, err, 0, text,
                           sizeof text, nullptr);
  while (n > 0 && (text[n - 1] == '\r' || text[n - 1] == '\n' || text[n - 1] == ' ')) text[--n] = '\0';
  return n ? std::string(text) : "error " + std::to_string(err);
}

EditorWindow* FromWindow(HWND w) {
  for (EditorWindow* e : g_windows)
    if (e->wnd == w || e->edit == w) return e;
  return nullptr;
}

bool StampOf(HANDLE h, FileStamp& s) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(h, &info)) return false;
  s.written = info.ftLastWriteTime;
  s.size = (static_cast<ULONGLONG>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  return true;
}

bool StampOf(const std::string& path, FileStamp& s) {
  WIN32_FILE_ATTRIBUTE_DATA a;
  if (!GetFileAttributesExW(WidePath(path.c_str()).c_str(), GetFileExInfoStandard, &a)) return false;
  s.written = a.ftLastWriteTime;
  s.size = (static_cast<ULONGLONG>(a.nFileSizeHigh) << 32) | a.nFileSizeLow;
  return true;
}

bool ReadAll(const std::string& path, std::string& bytes, FileStamp& stamp) {
  HANDLE h = CreateFileW(WidePath(path.c_str()).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                         FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  bool ok = StampOf(h, stamp);
  if (ok && stamp.size > 0x7FFFFFFF) ok = false, SetLastError(ERROR_FILE_TOO_LARGE);
  if (ok) bytes.resize(static_cast<size_t>(stamp.size));
  size_t at = 0;
  DWORD got = 0;
  while (ok && at < bytes.size() &&
         (ok = ReadFile(h, &bytes[at], static_cast<DWORD>(bytes.size() - at), &got, nullptr) != 0) && got > 0)
    at += got;
  bytes.resize(at);
  DWORD err = GetLastError();
  CloseHandle(h);
  SetLastError(err);
  return ok;
}

std::wstring EditText(HWND edit) {
  int n = GetWindowTextLengthW(edit);
  std::wstring text(static_cast<size_t>(n) + 1, L'\0');
  n = GetWindowTextW(edit, &text[0], n + 1);
  text.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return text;
}

// Unsaved edits: the control was changed, and the text differs from the file's.
bool Modified(const EditorWindow& e) {
  return (e.dirty || e.shownChanged) && SendMessageW(e.edit, EM_GETMODIFY, 0, 0) != 0;
}

// Takes a change of the edit control into the window's lines. Each change (typing, a paste, a
// cut, an undo) is one stretch of text, so the lines around it keep their own line ends.
void TakeChange(EditorWindow& e) {
  if (e.moving) return;
  e.shown = MergeEdit(e.shown, EditText(e.edit), e.model.commonEnd);
  e.shownChanged = e.shown.size() != e.count || e.shown != Lines(e.model, e.first, e.count);
}

// Merges the window's edits into the model.
void Merge(EditorWindow& e) {
  if (!e.shownChanged) return;
  ReplaceLines(e.model, e.first, e.count, e.shown);
  e.count = e.shown.size();
  e.shownChanged = false;
  e.dirty = true;
}

// Shows the lines around the model's line in the edit control, after merging its edits.
void ShowWindowAround(EditorWindow& e, size_t line) {
  Merge(e);
  const size_t lines = LineCount(e.model);
  e.first = 0, e.count = lines;
  if (lines > kWholeFileLines) {
    e.first = line > kWindowLines / 2 ? line - kWindowLines / 2 : 0;
    e.first = e.first + kWindowLines > lines ? lines - kWindowLines : e.first;
    e.count = kWindowLines;
  }
  e.shown = Lines(e.model, e.first, e.count);
  e.moving = true;
  SetWindowTextW(e.edit, DisplayText(e.model, e.first, e.count).c_str());
  SendMessageW(e.edit, EM_SETMODIFY, e.dirty, 0);
  SendMessageW(e.edit, EM_EMPTYUNDOBUFFER, 0, 0);
  e.moving = false;
}

// The model's line and column of a place in the edit control.
void ModelPlace(const EditorWindow& e, DWORD at, size_t& line, size_t& column) {
  const LRESULT local = SendMessageW(e.edit, EM_LINEFROMCHAR, at, 0);
  line = e.first + static_cast<size_t>(local);
  column = at - static_cast<DWORD>(SendMessageW(e.edit, EM_LINEINDEX, local, 0));
}

// The edit control's place of a line and column of the model (the line in the window).
DWORD ControlPlace(const EditorWindow& e, size_t line, size_t column) {
  return static_cast<DWORD>(SendMessageW(e.edit, EM_LINEINDEX, line - e.first, 0)) + static_cast<DWORD>(column);
}

bool InWindow(const EditorWindow& e, size_t line) { return line >= e.first && line < e.first + e.count; }

int VisibleLines(const EditorWindow& e) {
  TEXTMETRICW tm{};
  HDC dc = GetDC(e.edit);
  HGDIOBJ old = SelectObject(dc, e.font);
  GetTextMetricsW(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(e.edit, dc);
  RECT rc{};
  SendMessageW(e.edit, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&rc));
  return tm.tmHeight > 0 && rc.bottom > rc.top ? (rc.bottom - rc.top) / tm.tmHeight : 1;
}

// Scrolls the model's line to the top of the view.
void ScrollToTop(EditorWindow& e, size_t line) {
  const LRESULT first = SendMessageW(e.edit, EM_GETFIRSTVISIBLELINE, 0, 0);
  SendMessageW(e.edit, EM_LINESCROLL, 0, static_cast<LPARAM>(line - e.first) - first);
}

// Moves the window when the view or the caret has reached one of its ends short of the file's,
// keeping the view and the selection where they are in the file.
void FollowView(EditorWindow& e) {
  const size_t count = e.shown.size(), total = LineCount(e.model) - e.count + count;  // edits not merged yet
  if (e.moving || count == total) return;
  const size_t visible = static_cast<size_t>(VisibleLines(e));
  const size_t top = e.first + static_cast<size_t>(SendMessageW(e.edit, EM_GETFIRSTVISIBLELINE, 0, 0));
  DWORD start = 0, end = 0;
  SendMessageW(e.edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  size_t selLine[2], selCol[2];
  ModelPlace(e, start, selLine[0], selCol[0]);
  ModelPlace(e, end, selLine[1], selCol[1]);
  const size_t last = e.first + count - 1;
  const bool above = e.first > 0, below = last + 1 < total;
  const bool caretAtEnd = (above && selLine[1] == e.first) || (below && selLine[1] == last);
  const bool viewAtEnd = (above && top == e.first) || (below && top + visible >= last);
  if (!caretAtEnd && !viewAtEnd) return;
  ShowWindowAround(e, caretAtEnd ? selLine[1] : top + visible / 2);
  if (InWindow(e, selLine[0]) && InWindow(e, selLine[1]))
    SendMessageW(e.edit, EM_SETSEL, ControlPlace(e, selLine[0], selCol[0]), ControlPlace(e, selLine[1], selCol[1]));
  else
    SendMessageW(e.edit, EM_SETSEL, ControlPlace(e, top, 0), ControlPlace(e, top, 0));
  ScrollToTop(e, InWindow(e, top) ? top : e.first);
  if (caretAtEnd) SendMessageW(e.edit, EM_SCROLLCARET, 0, 0);
}

void SetTitle(EditorWindow& e) {
  std::string title = (Modified(e) ? "*" : "") + e.path + " - " + kTitle;
  SetWindowTextA(e.wnd, title.c_str());
}

void SetStatus(EditorWindow& e, int part, const std::string& text) {
  SendMessageA(e.status, SB_SETTEXTA, static_cast<WPARAM>(part), reinterpret_cast<LPARAM>(text.c_str()));
}

void ShowCaretPlace(EditorWindow& e) {
  DWORD start = 0, end = 0;
  SendMessageW(e.edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  size_t line = 0, col = 0;
  ModelPlace(e, end, line, col);
  SetStatus(e, 0, "Ln " + std::to_string(line + 1) + ", Col " + std::to_string(col + 1));
}

void ShowFileStatus(EditorWindow& e) {
  SetStatus(e, 1, EncodingName(e.model.encoding));
  SetStatus(e, 2, LineEndStyle(e.model));
  std::string why;
  if (!e.model.readOnlyWhy.empty())
    why = "Read-only: the file holds " + e.model.readOnlyWhy + " and cannot be saved back exactly";
  else if (e.readOnly)
    why = "Read-only file";
  SetStatus(e, 3, why);
}

// Reads the file into the window, showing the lines around the line. False (after a box) when
// it cannot be read.
bool Load(EditorWindow& e, size_t line) {
  std::string raw;
  FileStamp stamp;
  if (!ReadAll(e.path, raw, stamp)) {
    Box(e.wnd, "Cannot open \"" + e.path + "\": " + SystemText(GetLastError()), MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  const long attr = FileAttributesOf(e.path.c_str());
  e.stamp = stamp;
  LoadModel(raw, e.model);
  raw.clear();
  raw.shrink_to_fit();
  e.readOnly = (attr != -1 && (attr & FILE_ATTRIBUTE_READONLY)) || !e.model.readOnlyWhy.empty();
  e.dirty = e.shownChanged = false;  // edits of the old text are dropped
  ShowWindowAround(e, line);
  SendMessageW(e.edit, EM_SETREADONLY, e.readOnly, 0);
  SetTitle(e);
  ShowFileStatus(e);
  return true;
}

bool ChangedOnDisk(const EditorWindow& e) {
  FileStamp now;
  return StampOf(e.path, now) && now != e.stamp;
}

// Writes the bytes through a temporary file beside the file, keeping the file's attributes. On
// failure the file is as it was and the system's reason is in GetLastError.
bool WriteOver(const std::string& path, const std::string& bytes) {
  const std::wstring wide = WidePath(path.c_str());
  const DWORD attr = GetFileAttributesW(wide.c_str());
  const std::wstring temp = WidePath((path + ".~vxed").c_str());
  HANDLE h = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD put = 0;
  bool ok = WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr) && put == bytes.size();
  DWORD err = GetLastError();
  ok = CloseHandle(h) && ok;
  ok = ok && MoveFileExW(temp.c_str(), wide.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  if (!ok) {
    err = GetLastError() ? GetLastError() : err;
    DeleteFileW(temp.c_str());
    SetLastError(err);
    return false;
  }
  if (attr != INVALID_FILE_ATTRIBUTES) SetFileAttributesW(wide.c_str(), attr);
  return true;
}

bool Save(EditorWindow& e) {
  if (!Modified(e)) return true;  // nothing to write
  if (e.readOnly) {
    std::string why = e.model.readOnlyWhy.empty() ? "it is read-only"
                                                  : "it holds " + e.model.readOnlyWhy + " and cannot be saved back exactly";
    Box(e.wnd, "\"" + e.path + "\" was not saved: " + why, MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  Merge(e);
  std::string bytes;
  if (e.dirty) {  // else the text is as read
    if (!EncodeModel(e.model, bytes)) {
      Box(e.wnd, "\"" + e.path + "\" was not saved: the text holds characters its code page cannot hold",
          MB_OK | MB_ICONEXCLAMATION);
      return false;
    }
    if (ChangedOnDisk(e) &&
        Box(e.wnd, "\"" + e.path + "\" has changed on disk since it was read. Overwrite it with the text shown here?",
            MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
      return false;
    if (!WriteOver(e.path, bytes)) {
      Box(e.wnd, "Could not save \"" + e.path + "\": " + SystemText(GetLastError()) + "\nThe file is as it was.",
          MB_OK | MB_ICONEXCLAMATION);
      return false;
    }
    StampOf(e.path, e.stamp);
    e.dirty = false;
  }
  SendMessageW(e.edit, EM_SETMODIFY, FALSE, 0);
  SetTitle(e);
  ShowFileStatus(e);
  return true;
}

// Asks about unsaved changes. False when the window must stay (cancelled, or the save failed).
bool MayClose(EditorWindow& e) {
  if (!Modified(e)) return true;
  switch (Box(e.wnd, "Save the changes to \"" + e.path + "\"?", MB_YESNOCANCEL | MB_ICONQUESTION)) {
    case IDYES: return Save(e);
    case IDNO: return true;
    default: return false;
  }
}

void Forget(EditorWindow* e) {
  for (size_t i = 0; i < g_windows.size(); ++i)
    if (g_windows[i] == e) {
      g_windows.erase(g_windows.begin() + static_cast<long>(i));
      break;
    }
  if (e->font) DeleteObject(e->font);
  delete e;
}

// ---- Showing a line, Find and Go To Line ----

// Selects length units from the column of the model's line (0-based) and scrolls the line to
// the middle of the view, moving the window to it when it is not well inside.
void ShowLine(EditorWindow& e, size_t line, size_t column, size_t length) {
  Merge(e);
  const size_t lines = LineCount(e.model);
  if (line >= lines) line = lines - 1;
  const size_t margin = kWindowLines / 4;
  if (!InWindow(e, line) || (e.first > 0 && line < e.first + margin) ||
      (e.first + e.count < lines && line + margin >= e.first + e.count))
    ShowWindowAround(e, line);
  const DWORD start = ControlPlace(e, line, 0);
  const size_t lineLen = static_cast<size_t>(SendMessageW(e.edit, EM_LINELENGTH, start, 0));
  if (column > lineLen) column = 0, length = 0;
  if (length > lineLen - column) length = lineLen - column;
  SendMessageW(e.edit, EM_SETSEL, start + column, start + column + length);
  SendMessageW(e.edit, EM_SCROLLCARET, 0, 0);
  const size_t half = static_cast<size_t>(VisibleLines(e)) / 2;
  ScrollToTop(e, line > e.first + half ? line - half : e.first);
  ShowCaretPlace(e);
}

// Searches the whole file from the end of the selection on, then from the top.
void FindNext(EditorWindow& e) {
  if (!g_findText[0]) return;
  Merge(e);
  const std::wstring key = g_findText;
  const bool matchCase = (g_find.Flags & FR_MATCHCASE) != 0;
  DWORD start = 0, end = 0;
  SendMessageW(e.edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  size_t line = 0, column = 0;
  ModelPlace(e, end, line, column);
  size_t at = SearchText(e.model.text, key, e.model.starts[line] + column, matchCase);
  if (at == std::wstring::npos) at = SearchText(e.model.text, key, 0, matchCase);
  if (at == std::wstring::npos) {
    Box(e.wnd, "Cannot find the text", MB_OK | MB_ICONINFORMATION);
    return;
  }
  line = LineOf(e.model, at);
  ShowLine(e, line, at - e.model.starts[line], key.size());
}

void ShowFind(EditorWindow& e) {
  if (g_findDialog) {
    SetFocus(g_findDialog);
    return;
  }
  g_find = FINDREPLACEW{};
  g_find.lStructSize = sizeof g_find;
  g_find.hwndOwner = e.wnd;
  g_find.lpstrFindWhat = g_findText;
  g_find.wFindWhatLen = sizeof g_findText / sizeof g_findText[0];
  g_find.Flags = FR_DOWN | FR_HIDEUPDOWN | FR_HIDEWHOLEWORD;
  g_findDialog = FindTextW(&g_find);
}

// A small dialog built in memory: "Line number:", a number field, OK and Cancel.
INT_PTR CALLBACK GoToProc(HWND d, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_INITDIALOG) {
    SetWindowLongPtrW(d, DWLP_USER, lp);
    return TRUE;
  }
  if (msg == WM_COMMAND && (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL)) {
    BOOL ok = FALSE;
    UINT n = GetDlgItemInt(d, 10, &ok, FALSE);
    EndDialog(d, LOWORD(wp) == IDOK && ok ? static_cast<INT_PTR>(n) : 0);
    return TRUE;
  }
  return FALSE;
}

void AddItem(std::vector<WORD>& t, DWORD style, short x, short y, short cx, short cy, WORD id, WORD cls,
             const wchar_t* text) {
  while (t.size() % 2) t.push_back(0);  // DWORD alignment
  DLGITEMTEMPLATE item{style | WS_CHILD | WS_VISIBLE, 0, x, y, cx, cy, id};
  const WORD* p = reinterpret_cast<const WORD*>(&item);
  t.insert(t.end(), p, p + sizeof item / sizeof(WORD));
  t.push_back(0xFFFF);
  t.push_back(cls);
  for (; *text; ++text) t.push_back(*text);
  t.push_back(0);
  t.push_back(0);
}

void GoToLine(EditorWindow& e) {
  std::vector<WORD> t;
  DLGTEMPLATE head{DS_MODALFRAME | DS_CENTER | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 4, 0, 0, 150, 50};
  const WORD* p = reinterpret_cast<const WORD*>(&head);
  t.insert(t.end(), p, p + sizeof head / sizeof(WORD));
  t.push_back(0);  // no menu
  t.push_back(0);  // default class
  for (const wchar_t* c = L"Go To Line"; *c; ++c) t.push_back(*c);
  t.push_back(0);
  t.push_back(8);
  for (const wchar_t* c = L"MS Shell Dlg"; *c; ++c) t.push_back(*c);
  t.push_back(0);
  AddItem(t, SS_LEFT, 7, 9, 50, 10, 11, 0x0082, L"&Line number:");
  AddItem(t, WS_BORDER | WS_TABSTOP | ES_NUMBER | ES_AUTOHSCROLL, 60, 7, 80, 12, 10, 0x0081, L"");
  AddItem(t, BS_DEFPUSHBUTTON | WS_TABSTOP, 36, 28, 50, 14, IDOK, 0x0080, L"OK");
  AddItem(t, BS_PUSHBUTTON | WS_TABSTOP, 90, 28, 50, 14, IDCANCEL, 0x0080, L"Cancel");
  INT_PTR line = DialogBoxIndirectParamW(g_module, reinterpret_cast<DLGTEMPLATE*>(t.data()), e.wnd, GoToProc, 0);
  if (line > 0) ShowLine(e, static_cast<size_t>(line) - 1, 0, 0);
}

// ---- Windows ----

void Command(EditorWindow& e, WORD id) {
  switch (id) {
    case kCmdSave: Save(e); break;
    case kCmdClose: PostMessageW(e.wnd, WM_CLOSE, 0, 0); break;
    case kCmdUndo: SendMessageW(e.edit, EM_UNDO, 0, 0); break;
    case kCmdCut: SendMessageW(e.edit, WM_CUT, 0, 0); break;
    case kCmdCopy: SendMessageW(e.edit, WM_COPY, 0, 0); break;
    case kCmdPaste: SendMessageW(e.edit, WM_PASTE, 0, 0); break;
    case kCmdSelectAll: SendMessageW(e.edit, EM_SETSEL, 0, -1); break;
    case kCmdFind: ShowFind(e); break;
    case kCmdFindNext: g_findText[0] ? FindNext(e) : ShowFind(e); break;
    case kCmdGoTo: GoToLine(e); break;
  }
  SetTitle(e);
  ShowCaretPlace(e);
}

LRESULT CALLBACK EditProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  EditorWindow* e = FromWindow(w);
  if (e && msg == WM_KEYDOWN && (wp == VK_HOME || wp == VK_END) && GetKeyState(VK_CONTROL) < 0)
    ShowWindowAround(*e, wp == VK_HOME ? 0 : LineCount(e->model) - 1);  // to the file's first or last line
  else if (e && msg == WM_KEYDOWN)
    FollowView(*e);  // a key that goes past the window's end moves it first
  LRESULT r = CallWindowProcW(g_editProc, w, msg, wp, lp);
  if (e && (msg == WM_KEYDOWN || msg == WM_MOUSEWHEEL || (msg == WM_VSCROLL && LOWORD(wp) != SB_THUMBTRACK)))
    FollowView(*e);
  if (e && (msg == WM_KEYDOWN || msg == WM_KEYUP || msg == WM_LBUTTONUP || msg == WM_CHAR)) ShowCaretPlace(*e);
  return r;
}

void Layout(EditorWindow& e, int width, int height) {
  SendMessageW(e.status, WM_SIZE, 0, 0);
  RECT sr{};
  GetWindowRect(e.status, &sr);
  const int statusH = sr.bottom - sr.top;
  int parts[4] = {width / 6, width / 6 + MulDiv(110, e.dpi, 96), width / 6 + MulDiv(230, e.dpi, 96), -1};
  SendMessageW(e.status, SB_SETPARTS, 4, reinterpret_cast<LPARAM>(parts));
  MoveWindow(e.edit, 0, 0, width, height > statusH ? height - statusH : 0, TRUE);
}

// A font with glyphs for every script the system can draw: the system's message font, which
// font linking backs with fonts of other scripts; 13 pixels high at 96 dpi.
HFONT MakeFont(int dpi) {
  NONCLIENTMETRICSW m{};
  m.cbSize = sizeof m;
  if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof m, &m, 0)) {
    LOGFONTW f = m.lfMessageFont;
    f.lfHeight = -MulDiv(13, dpi, 96);
    if (HFONT font = CreateFontIndirectW(&f)) return font;
  }
  return nullptr;
}

// The window's font at its dpi (the old one freed once the edit control has the new one).
void SetFontAtDpi(EditorWindow& e, int dpi) {
  e.dpi = dpi;
  HFONT font = MakeFont(dpi), old = e.font;
  SendMessageW(e.edit, WM_SETFONT, reinterpret_cast<WPARAM>(font ? font : GetStockObject(DEFAULT_GUI_FONT)), TRUE);
  e.font = font;
  if (old) DeleteObject(old);
}

void FollowDpi(EditorWindow& e, int dpi, const RECT* suggested) {
  SetFontAtDpi(e, dpi);
  SetWindowPos(e.wnd, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
               suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
  RECT rc{};
  GetClientRect(e.wnd, &rc);
  Layout(e, rc.right, rc.bottom);
}

LRESULT CALLBACK FrameProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  EditorWindow* e = FromWindow(w);
  if (msg == g_findMessage && g_findMessage && e) {
    if (g_find.Flags & FR_DIALOGTERM)
      g_findDialog = nullptr;
    else if (g_find.Flags & FR_FINDNEXT)
      FindNext(*e);
    return 0;
  }
  switch (msg) {
    case WM_SIZE:
      if (e) Layout(*e, LOWORD(lp), HIWORD(lp));
      return 0;
    case 0x02E0:  // WM_DPICHANGED: moved to a monitor of another scaling
      if (e) FollowDpi(*e, LOWORD(wp), reinterpret_cast<const RECT*>(lp));
      return 0;
    case WM_SETFOCUS:
      if (e) SetFocus(e->edit);
      return 0;
    case WM_COMMAND:
      if (e && lp == 0) Command(*e, LOWORD(wp));
      if (e && HIWORD(wp) == EN_CHANGE) {
        TakeChange(*e);
        SetTitle(*e);
      }
      return 0;
    case WM_CLOSE:
      if (e && !MayClose(*e)) return 0;
      DestroyWindow(w);
      return 0;
    case WM_DESTROY:
      if (e) Forget(e);
      return 0;
  }
  return DefWindowProcA(w, msg, wp, lp);
}

HMENU MakeMenu() {
  HMENU file = CreatePopupMenu(), edit = CreatePopupMenu(), bar = CreateMenu();
  AppendMenuA(file, MF_STRING, kCmdSave, "&Save\tCtrl+S");
  AppendMenuA(file, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(file, MF_STRING, kCmdClose, "&Close\tEsc");
  AppendMenuA(edit, MF_STRING, kCmdUndo, "&Undo\tCtrl+Z");
  AppendMenuA(edit, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(edit, MF_STRING, kCmdCut, "Cu&t\tCtrl+X");
  AppendMenuA(edit, MF_STRING, kCmdCopy, "&Copy\tCtrl+C");
  AppendMenuA(edit, MF_STRING, kCmdPaste, "&Paste\tCtrl+V");
  AppendMenuA(edit, MF_STRING, kCmdSelectAll, "Select &All\tCtrl+A");
  AppendMenuA(edit, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(edit, MF_STRING, kCmdFind, "&Find...\tCtrl+F");
  AppendMenuA(edit, MF_STRING, kCmdFindNext, "Find &Next\tF3");
  AppendMenuA(edit, MF_STRING, kCmdGoTo, "&Go To Line...\tCtrl+G");
  AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "&File");
  AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(edit), "&Edit");
  return bar;
}

HACCEL MakeKeys() {
  ACCEL keys[] = {
      {FCONTROL | FVIRTKEY, 'S', kCmdSave},     {FVIRTKEY, VK_ESCAPE, kCmdClose},
      {FCONTROL | FVIRTKEY, 'A', kCmdSelectAll}, {FCONTROL | FVIRTKEY, 'F', kCmdFind},
      {FVIRTKEY, VK_F3, kCmdFindNext},          {FCONTROL | FVIRTKEY, 'G', kCmdGoTo},
  };
  return CreateAcceleratorTableW(keys, sizeof keys / sizeof keys[0]);
}


// The same file: paths compared without regard to case in any script.
bool SamePath(const std::string& a, const std::string& b) {
  int na = MultiByteToWideChar(CP_ACP, 0, a.data(), static_cast<int>(a.size()), nullptr, 0);
  int nb = MultiByteToWideChar(CP_ACP, 0, b.data(), static_cast<int>(b.size()), nullptr, 0);
  std::wstring wa(static_cast<size_t>(na), L'\0'), wb(static_cast<size_t>(nb), L'\0');
  MultiByteToWideChar(CP_ACP, 0, a.data(), static_cast<int>(a.size()), &wa[0], na);
  MultiByteToWideChar(CP_ACP, 0, b.data(), static_cast<int>(b.size()), &wb[0], nb);
  return CompareStringOrdinal(wa.data(), na, wb.data(), nb, TRUE) == CSTR_EQUAL;
}

EditorWindow* CreateEditor(const std::string& path, size_t line) {
  auto* e = new EditorWindow;
  e->path = path;
  g_windows.push_back(e);
  const int screen = vx::ScreenDpi();
  e->wnd = CreateWindowExA(0, kClass, kTitle, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                           MulDiv(760, screen, 96), MulDiv(520, screen, 96), nullptr, MakeMenu(), g_module, nullptr);
  if (!e->wnd) {
    Forget(e);
    return nullptr;
  }
  e->edit = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"",
                            WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE | ES_AUTOVSCROLL |
                                ES_AUTOHSCROLL | ES_NOHIDESEL,
                            0, 0, 10, 10, e->wnd, reinterpret_cast<HMENU>(kEditId), g_module, nullptr);
  e->status = CreateWindowExW(0, STATUSCLASSNAMEW, L"", WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP, 0, 0, 0, 0, e->wnd,
                              reinterpret_cast<HMENU>(kStatusId), g_module, nullptr);
  SetFontAtDpi(*e, vx::WindowDpi(e->wnd));
  SendMessageW(e->edit, EM_SETLIMITTEXT, 0x7FFFFFFE, 0);
  g_editProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(e->edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(EditProc)));
  RECT rc;
  GetClientRect(e->wnd, &rc);
  Layout(*e, rc.right, rc.bottom);
  if (!Load(*e, line)) {
    DestroyWindow(e->wnd);
    return nullptr;
  }
  ShowWindow(e->wnd, SW_SHOWNORMAL);
  return e;
}

// The window of the file: an open one, read again when the file changed on disk (asking first
// when it holds unsaved edits), or a new one.
EditorWindow* OpenWindow(const char* file, size_t line) {
  std::string path = FullPathOf(file);  // at any length
  if (path.empty()) path = file;
  for (EditorWindow* e : g_windows) {
    if (!SamePath(e->path, path)) continue;
    if (ChangedOnDisk(*e) &&
        (!Modified(*e) ||
         Box(e->wnd, "\"" + e->path + "\" has changed on disk since it was read. Read it again and lose your edits?",
             MB_YESNO | MB_ICONQUESTION) == IDYES))
      Load(*e, line);
    return e;
  }
  return CreateEditor(path, line);
}

// Shows the match the program hands over, and brings the window to the front.
void ShowAt(EditorWindow& e, size_t line, int column, int length) {
  if (column < 0) column = 0, length = 0;
  ShowLine(e, line, static_cast<size_t>(column), length < 0 ? SIZE_MAX : static_cast<size_t>(length));
  if (IsIconic(e.wnd)) ShowWindow(e.wnd, SW_RESTORE);
  SetForegroundWindow(e.wnd);
  SetFocus(e.edit);
}

bool CanCloseAll() {
  std::vector<EditorWindow*> open = g_windows;
  for (EditorWindow* e : open)
    if (!MayClose(*e)) return false;
  return true;
}

void CloseAll() {
  while (!g_windows.empty()) {
    EditorWindow* e = g_windows.back();
    // WM_DESTROY forgets the window; the user has been asked already (Ed_CanClose).
    if (!e->wnd || !DestroyWindow(e->wnd)) Forget(e);
  }
  if (g_findDialog) DestroyWindow(g_findDialog);
  g_findDialog = nullptr;
}

LRESULT CALLBACK HostProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case kMsgOpen: {
      auto* r = reinterpret_cast<OpenRequest*>(lp);
      const size_t line = r->line > 1 ? static_cast<size_t>(r->line) - 1 : 0;
      if (EditorWindow* e = OpenWindow(r->file.c_str(), line)) ShowAt(*e, line, r->column, r->length);
      delete r;
      return 0;
    }
    case kMsgCanClose: return CanCloseAll() ? 1 : 0;
    case kMsgIdle: SetEvent(reinterpret_cast<HANDLE>(lp)); return 0;
    case kMsgCloseAll:
      CloseAll();
      DestroyWindow(w);
      return 0;
    case WM_DESTROY: PostQuitMessage(0); return 0;
  }
  return DefWindowProcA(w, msg, wp, lp);
}

bool RegisterClasses() {
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_BAR_CLASSES};
  InitCommonControlsEx(&icc);
  WNDCLASSA wc{};
  wc.lpfnWndProc = FrameProc;
  wc.hInstance = g_module;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hIcon = LoadIcon(nullptr, IDI_APPLICATION);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  wc.lpszClassName = kClass;
  if (!RegisterClassA(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return false;
  WNDCLASSA host{};
  host.lpfnWndProc = HostProc;
  host.hInstance = g_module;
  host.lpszClassName = kHostClass;
  if (!RegisterClassA(&host) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return false;
  if (!g_findMessage) g_findMessage = RegisterWindowMessageW(FINDMSGSTRINGW);
  return true;
}

// The editor thread: its windows and their message loop.
DWORD WINAPI EditorThread(LPVOID ready) {
  if (RegisterClasses()) {
    g_keys = MakeKeys();
    g_host = CreateWindowExA(0, kHostClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, g_module, nullptr);
  }
  SetEvent(static_cast<HANDLE>(ready));
  if (!g_host) return 1;
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (g_findDialog && IsDialogMessageW(g_findDialog, &msg)) continue;
    HWND root = GetAncestor(msg.hwnd, GA_ROOT);
    if (root && FromWindow(root) && TranslateAcceleratorW(root, g_keys, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  DestroyAcceleratorTable(g_keys);
  g_keys = nullptr;
  UnregisterClassA(kClass, g_module);
  UnregisterClassA(kHostClass, g_module);
  return 0;
}

bool StartThread() {
  if (g_host) return true;
  HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (!ready) return false;
  g_thread = CreateThread(nullptr, 0, EditorThread, ready, 0, nullptr);
  if (g_thread) WaitForSingleObject(ready, INFINITE);
  CloseHandle(ready);
  return g_host != nullptr;
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) g_module = module;
  return TRUE;
}

// The program's own message box, so that its tests can answer the editor's questions.
extern "C" void VxEdSetMessageBox(TMessageBox box) { g_box = box; }

extern "C" unsigned char Ed_Init(void*, void*) { return StartThread() ? 1 : 0; }
extern "C" unsigned char Ed_GetDfltEditor() { return 1; }

// Hands the request to the editor thread and returns at once.
extern "C" void Ed_FindString(const char* file, const char*, int line, unsigned, int column, int length) {
  if (!file || !*file || !StartThread()) return;
  auto* r = new OpenRequest{file, line, column, length};
  if (!PostMessageW(g_host, kMsgOpen, 0, reinterpret_cast<LPARAM>(r))) delete r;
}

// Waits until every request handed over so far has been carried out (tests and benchmarks).
// False on timeout.
extern "C" int VxEdIdle(DWORD timeoutMs) {
  if (!g_host) return 1;
  HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  bool ok = done && PostMessageW(g_host, kMsgIdle, 0, reinterpret_cast<LPARAM>(done)) &&
            WaitForSingleObject(done, timeoutMs) == WAIT_OBJECT_0;
  if (done) CloseHandle(done);
  return ok ? 1 : 0;
}

extern "C" unsigned char Ed_CanClose() {
  return !g_host || SendMessageW(g_host, kMsgCanClose, 0, 0) != 0 ? 1 : 0;
}

extern "C" void Ed_UnInit(int) {
  if (!g_host) return;
  SendMessageW(g_host, kMsgCloseAll, 0, 0);
  WaitForSingleObject(g_thread, 10000);
  CloseHandle(g_thread);
  g_thread = nullptr;
  g_host = nullptr;
}
