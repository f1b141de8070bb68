/*
 * Starts a windowed program as a separate process and operates it from a test through window
 * messages, posted keys and real keyboard input. Launch fills pi_ and Start or WaitMain finds
 * main_; the other methods work on these two until Kill closes the handles and clears both.
 * Messages that need an answer are sent with a time limit, so a hung program cannot hang the test,
 * while clicks and keys are posted and their effect has to be waited for with WaitFor or a method
 * built on it. Helpers beside the driver build a temporary directory tree, read files back, and
 * read or write the program's registry values.
 */
#include "VxDriver.h"

#include <commctrl.h>

#include "MainIds.h"

#include <cstdio>

namespace {

// Converts in two calls, the first measuring: one UTF-16 unit can become several bytes, as é does
// in UTF-8. A length of 0 is answered here because WideCharToMultiByte treats it as an error.
std::string Narrow(const wchar_t* w, int len) {
  if (len <= 0) return std::string();
  int n = WideCharToMultiByte(CP_ACP, 0, w, len, nullptr, 0, nullptr, nullptr);
  std::string s(n, '\0');
  WideCharToMultiByte(CP_ACP, 0, w, len, &s[0], n, nullptr, nullptr);
  return s;
}

// Search terms for FindTop and its result. A null cls or title matches anything.
struct FindCtx {
  DWORD pid;
  const char* cls;
  const char* title;
  bool visibleOnly;
  HWND found;
};

// Returning TRUE goes on to the next window and FALSE stops, so the first match in the enumeration
// wins.
BOOL CALLBACK FindTop(HWND wnd, LPARAM lp) {
  auto* c = reinterpret_cast<FindCtx*>(lp);
  DWORD pid = 0;
  GetWindowThreadProcessId(wnd, &pid);
  if (pid != c->pid) return TRUE;
  if (c->visibleOnly && !IsWindowVisible(wnd)) return TRUE;
  char cls[64] = "";
  GetClassNameA(wnd, cls, sizeof cls);
  if (c->cls && lstrcmpA(cls, c->cls) != 0) return TRUE;
  if (c->title) {
    char title[256] = "";
    // For a top-level window of another process this reads the stored caption without sending a
    // message, so a busy program does not block the search.
    GetWindowTextA(wnd, title, sizeof title);
    if (lstrcmpA(title, c->title) != 0) return TRUE;
  }
  c->found = wnd;
  return FALSE;
}

HWND FindTopWindow(DWORD pid, const char* cls, const char* title, bool visibleOnly) {
  FindCtx c{pid, cls, title, visibleOnly, nullptr};
  EnumWindows(&FindTop, reinterpret_cast<LPARAM>(&c));
  return c.found;
}

std::string SystemText(DWORD code) {
  char text[512] = "";
  FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                 sizeof text, nullptr);
  // System messages end in a line break, which is cut off so that the text fits inside a one-line
  // report.
  std::string s = text;
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
  return s;
}

// The extended-length UTF-16 form of a full path (process code page), so that the helpers
// reach files at any depth.
std::wstring Wide(const std::string& path) {
  // One unit per byte plus the terminator is enough, since no character takes more UTF-16 units
  // than bytes.
  std::wstring w(path.size() + 1, L'\0');
  int n = MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, &w[0], static_cast<int>(w.size()));
  w.resize(n > 0 ? static_cast<size_t>(n - 1) : 0);
  // Only a drive path gets the prefix: C:\a becomes \\?\C:\a. Windows takes a prefixed path
  // literally, so it must be full and use backslashes.
  return w.size() > 2 && w[1] == L':' ? L"\\\\?\\" + w : w;
}

std::string Narrow(const wchar_t* text) {
  // With length -1 the count includes the terminator, which the resize below removes. A failed
  // conversion gives n = 0 and ends as an empty string.
  int n = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string s(n > 0 ? static_cast<size_t>(n) : 1, '\0');
  WideCharToMultiByte(CP_ACP, 0, text, -1, &s[0], n, nullptr, nullptr);
  s.resize(s.size() - 1);
  return s;
}

// Deletes depth first, because a directory can only be removed once it is empty. A directory that
// does not exist is passed over without an error.
void RemoveTree(const std::string& dir) {
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileW(Wide(dir + "\\*").c_str(), &fd);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      std::string name = Narrow(fd.cFileName);
      if (name == "." || name == "..") continue;
      std::string full = dir + "\\" + name;
      if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveTree(full);
      } else {
        // DeleteFile refuses a read-only file, so the attribute is cleared first.
        SetFileAttributesW(Wide(full).c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(Wide(full).c_str());
      }
    } while (FindNextFileW(h, &fd));
    // Closed before RemoveDirectoryW, as an open search handle would keep the directory in use.
    FindClose(h);
  }
  RemoveDirectoryW(Wide(dir).c_str());
}

}  // namespace

VxDriver::~VxDriver() { Kill(); }

// Directory of the running test program, with its trailing backslash, so that a file name can be
// appended directly. Launch looks for the driven program there.
std::string VxDriver::ExeDir() {
  char path[MAX_PATH] = "";
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  char* slash = strrchr(path, '\\');
  if (slash) slash[1] = '\0';
  return path;
}

// Returns true once the main window answers a message. The search and the answer each get the full
// timeoutMs, so the call can take about twice that. On failure the reason goes through Fail, and a
// process that is still running is left for Kill.
bool VxDriver::Start(const std::string& workDir, DWORD timeoutMs, const std::string& args) {
  if (!Launch(workDir, args)) return false;
  DWORD pid = pi_.dwProcessId;
  WaitFor(
      [&] {
        main_ = FindTopWindow(pid, "TMainFrm", nullptr, true);
        // Also stops when the process has ended, so that an early exit is reported at once and not
        // after the whole timeout.
        return main_ != nullptr || !Running();
      },
      timeoutMs);
  if (main_) {
    // The window shows while it is being made (its placement is applied before its controls
    // exist and its settings are read): ready once its message loop answers.
    DWORD_PTR ignored = 0;
    if (SendMessageTimeoutA(main_, WM_NULL, 0, 0, SMTO_NORMAL, timeoutMs, &ignored)) return true;
  }
  char why[200];
  if (Running()) {
    std::snprintf(why, sizeof why, "%s showed no answering main window within %lu ms", exeName_.c_str(), timeoutMs);
  } else {
    DWORD code = ExitCode();
    std::snprintf(why, sizeof why, "%s ended before it showed its main window, exit code 0x%08lX%s",
                  exeName_.c_str(), code,
                  code == 0xC0000135 ? " (a DLL it imports was not found)"
                  : code == 0xC0000139 ? " (a DLL lacks a function it imports)"
                                       : "");
  }
  Fail(why);
  return false;
}

void VxDriver::Fail(const std::string& why) {
  failure_ = why;
  std::fprintf(stderr, "VxDriver: %s\n", why.c_str());
  std::fflush(stderr);
}

// Looks for the main window afresh, replacing main_. Unlike Start it neither checks that the
// window answers nor records a failure.
bool VxDriver::WaitMain(DWORD timeoutMs) {
  DWORD pid = pi_.dwProcessId;
  bool ok = WaitFor(
      [&] {
        main_ = FindTopWindow(pid, "TMainFrm", nullptr, true);
        return main_ != nullptr || !Running();
      },
      timeoutMs);
  return ok && main_ != nullptr;
}

bool VxDriver::Launch(const std::string& workDir, const std::string& args) {
  // One driver holds one process: the previous one is ended and its handles closed before pi_ is
  // overwritten.
  Kill();
  failure_.clear();
  std::string exe = ExeDir() + exeName_;
  // Quoted, since the path may contain spaces and would otherwise be split into several arguments.
  std::string cmd = "\"" + exe + "\"";
  if (!args.empty()) cmd += " " + args;
  STARTUPINFOA si{};
  si.cb = sizeof si;
  if (!CreateProcessA(exe.c_str(), &cmd[0], nullptr, nullptr, FALSE, 0, nullptr,
                      workDir.empty() ? nullptr : workDir.c_str(), &si, &pi_)) {
    DWORD err = GetLastError();
    // A null hProcess is what the other methods take as "no process", so it must hold after a
    // failed start too.
    pi_ = PROCESS_INFORMATION{};
    Fail("cannot start " + exe + ": error " + std::to_string(err) + ", " + SystemText(err));
    return false;
  }
  return true;
}

bool VxDriver::Running() const {
  // A process handle is signalled when the process ends, so a wait of 0 ms that times out means it
  // is still running.
  return pi_.hProcess && WaitForSingleObject(pi_.hProcess, 0) == WAIT_TIMEOUT;
}

void VxDriver::SetText(int id, const std::string& text) {
  DWORD_PTR r;
  SendMessageTimeoutA(Item(id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()), SMTO_NORMAL,
                      5000, &r);
}

std::string VxDriver::Text(HWND wnd) const {
  // Holds 4095 characters and the terminator; a longer text comes back cut. WM_GETTEXT is sent
  // directly because GetWindowText does not fetch the text of a control in another process.
  wchar_t buf[4096] = L"";
  DWORD_PTR n = 0;
  if (!SendMessageTimeoutW(wnd, WM_GETTEXT, 4096, reinterpret_cast<LPARAM>(buf), SMTO_NORMAL, 5000,
                           &n))
    return std::string();
  return Narrow(buf, static_cast<int>(n));
}

bool VxDriver::Checked(int id) const {
  DWORD_PTR r = 0;
  SendMessageTimeoutA(Item(id), BM_GETCHECK, 0, 0, SMTO_NORMAL, 5000, &r);
  return r == BST_CHECKED;
}

void VxDriver::SetChecked(int id, bool on) {
  DWORD_PTR r = 0;
  SendMessageTimeoutA(Item(id), BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0, SMTO_NORMAL, 5000,
                      &r);
}

void VxDriver::PressKey(int id, UINT vk, bool ctrl, bool shift) {
  HWND target = Item(id);
  // A combo box takes its typing in a child edit control, so the keys go there if there is one.
  if (HWND edit = FindWindowExA(target, nullptr, "Edit", nullptr)) target = edit;
  // Modifier state is read by the program with GetKeyState, which belongs to its own input
  // state: the modifiers are sent as key messages of their own before the key itself.
  UINT scan = MapVirtualKeyA(vk, 0);
  // Layout of a key message: repeat count 1 in the low word, scan code from bit 16. A release also
  // sets bits 30 and 31, for "was down" and "is going up".
  LPARAM down = 1 | (static_cast<LPARAM>(scan) << 16);
  LPARAM up = down | (1u << 30) | (1u << 31);
  if (ctrl) PostMessageA(target, WM_KEYDOWN, VK_CONTROL, 1 | (0x1D << 16));
  if (shift) PostMessageA(target, WM_KEYDOWN, VK_SHIFT, 1 | (0x2A << 16));
  PostMessageA(target, WM_KEYDOWN, vk, down);
  PostMessageA(target, WM_KEYUP, vk, up);
  if (shift) PostMessageA(target, WM_KEYUP, VK_SHIFT, 1 | (0x2A << 16) | (3u << 30));
  if (ctrl) PostMessageA(target, WM_KEYUP, VK_CONTROL, 1 | (0x1D << 16) | (3u << 30));
}

// Clicks the middle of the button at this zero-based index; a rectangle from 24 to 48 is clicked
// at 36. True means that the click was posted, not that it has been handled.
bool VxDriver::ClickToolButton(int index) {
  HWND bar = FindWindowExA(main_, nullptr, TOOLBARCLASSNAMEA, nullptr);
  if (!bar) return false;
  // The button's rectangle lives in the program's memory: ask for it through a block there.
  void* remote = VirtualAllocEx(pi_.hProcess, nullptr, sizeof(RECT), MEM_COMMIT, PAGE_READWRITE);
  if (!remote) return false;
  DWORD_PTR ok = 0;
  SendMessageTimeoutA(bar, TB_GETITEMRECT, index, reinterpret_cast<LPARAM>(remote), SMTO_NORMAL, 5000, &ok);
  RECT r{};
  SIZE_T got = 0;
  ReadProcessMemory(pi_.hProcess, remote, &r, sizeof r, &got);
  VirtualFreeEx(pi_.hProcess, remote, 0, MEM_RELEASE);
  if (!ok || got != sizeof r) return false;
  LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  PostMessageA(bar, WM_MOUSEMOVE, 0, at);
  PostMessageA(bar, WM_LBUTTONDOWN, MK_LBUTTON, at);
  PostMessageA(bar, WM_LBUTTONUP, 0, at);
  return true;
}


int VxDriver::LineCount() const {
  DWORD_PTR n = 0;
  SendMessageTimeoutA(Item(idcLineList), LB_GETCOUNT, 0, 0, SMTO_NORMAL, 5000, &n);
  return static_cast<int>(n);
}

std::vector<std::string> VxDriver::Lines() const { return LastLines(LineCount()); }

// Returns the last n lines in list order, or all of them when there are fewer: with 3 lines and n
// = 5 the start is clamped to 0. Count and lines are fetched by separate messages, so the list
// should be at rest.
std::vector<std::string> VxDriver::LastLines(int n) const {
  std::vector<std::string> out;
  int count = LineCount();
  for (int i = count - n < 0 ? 0 : count - n; i < count; ++i) out.push_back(LineAt(i));
  return out;
}

std::string VxDriver::LineAt(int index) const {
  HWND list = Item(idcLineList);
  DWORD_PTR len = 0;
  // A bad index is answered with LB_ERR, which is -1 and would be a huge length if taken as
  // unsigned.
  if (!SendMessageTimeoutW(list, LB_GETTEXTLEN, index, 0, SMTO_NORMAL, 5000, &len) ||
      static_cast<LONG_PTR>(len) < 0)
    return std::string();
  std::wstring w(len + 1, L'\0');
  DWORD_PTR got = 0;
  SendMessageTimeoutW(list, LB_GETTEXT, index, reinterpret_cast<LPARAM>(&w[0]), SMTO_NORMAL, 5000, &got);
  if (static_cast<LONG_PTR>(got) < 0) got = 0;
  return Narrow(w.c_str(), static_cast<int>(got));
}

std::vector<std::string> VxDriver::ComboItems(int id) const {
  std::vector<std::string> out;
  HWND combo = Item(id);
  DWORD_PTR count = 0;
  SendMessageTimeoutA(combo, CB_GETCOUNT, 0, 0, SMTO_NORMAL, 5000, &count);
  for (int i = 0; i < static_cast<int>(count); ++i) {
    DWORD_PTR len = 0;
    SendMessageTimeoutW(combo, CB_GETLBTEXTLEN, i, 0, SMTO_NORMAL, 5000, &len);
    std::wstring w(len + 1, L'\0');
    DWORD_PTR got = 0;
    SendMessageTimeoutW(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(&w[0]), SMTO_NORMAL, 5000,
                        &got);
    if (static_cast<LONG_PTR>(got) < 0) got = 0;
    out.push_back(Narrow(w.c_str(), static_cast<int>(got)));
  }
  return out;
}

std::string VxDriver::StatusText() const {
  HWND bar = FindWindowExA(main_, nullptr, STATUSCLASSNAMEA, nullptr);
  return bar ? Text(bar) : std::string();
}

// Tests the condition before the clock, so it is tried at least once even with a timeout of 0. The
// unsigned subtraction stays right when the tick count wraps round to 0.
bool VxDriver::WaitFor(const std::function<bool()>& cond, DWORD timeoutMs) {
  DWORD start = GetTickCount();
  for (;;) {
    if (cond()) return true;
    if (GetTickCount() - start > timeoutMs) return false;
    Sleep(20);
  }
}

// Succeeds when the window has stayed in front for quietMs without a break. Each loss brings it
// forward again and restarts the count: with 200 ms asked, a loss seen after 150 ms means another
// full 200.
bool VxDriver::SettleForeground(HWND window, DWORD quietMs, DWORD timeoutMs) {
  DWORD start = GetTickCount(), since = start;
  for (;;) {
    DWORD now = GetTickCount();
    if (GetForegroundWindow() != window) {
      SetForegroundWindow(window);
      since = now;
    } else if (now - since >= quietMs) {
      return true;
    }
    if (now - start > timeoutMs) return false;
    Sleep(10);
  }
}

bool VxDriver::WaitRunEnd(DWORD timeoutMs) {
  return WaitFor(
      [&] {
        if (!Enabled(idcSearchString)) return false;
        int n = LineCount();
        if (n == 0) return false;
        std::string last = LineAt(n - 1);
        // The closing line has kind byte 4 and ends in four dashes, like "\x04----3 match(es)
        // found ... searched----". The size check rejects the empty line of the same kind.
        return last.size() > 5 && last[0] == 4 && last.compare(last.size() - 4, 4, "----") == 0;
      },
      timeoutMs);
}

HWND VxDriver::FindBox() const {
  // #32770 is the window class Windows gives to standard dialogs, message boxes included.
  return pi_.hProcess ? FindTopWindow(pi_.dwProcessId, "#32770", nullptr, true) : nullptr;
}

// Waits for a dialog with this title, notes its text if asked to, presses the button by its id and
// waits until the box is gone or hidden. Both waits use timeoutMs separately.
bool VxDriver::AnswerBox(const char* title, int button, TSeenBox* seen, DWORD timeoutMs) {
  HWND box = nullptr;
  if (!WaitFor([&] { return (box = FindTopWindow(pi_.dwProcessId, "#32770", title, true)) != nullptr; },
               timeoutMs))
    return false;
  if (seen) {
    seen->title = title;
    // A message box gives its text control the id -1, which is 0xFFFF in 16 bits.
    seen->text = Text(GetDlgItem(box, 0xFFFF));
  }
  PostMessageA(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(box, button)));
  return WaitFor([&] { return !IsWindow(box) || !IsWindowVisible(box); }, timeoutMs);
}

// Asks the program to close as a user would and waits for the process to end. The handles stay
// open, so ExitCode can still be read; after a timeout the process is left running.
bool VxDriver::Close(DWORD timeoutMs) {
  if (!pi_.hProcess) return true;
  failure_.clear();
  PostMessageA(main_, WM_CLOSE, 0, 0);
  bool ended = WaitForSingleObject(pi_.hProcess, timeoutMs) == WAIT_OBJECT_0;
  if (!ended) Fail(exeName_ + " did not end within " + std::to_string(timeoutMs) + " ms of closing its main window");
  return ended;
}

DWORD VxDriver::ExitCode() const {
  // Also the answer when there is no process, for instance after Kill has dropped the handle.
  DWORD code = STILL_ACTIVE;
  if (pi_.hProcess) GetExitCodeProcess(pi_.hProcess, &code);
  return code;
}

// Can be called repeatedly: without a process it does nothing. A process that has already ended
// just has its handles closed.
void VxDriver::Kill() {
  if (!pi_.hProcess) return;
  if (WaitForSingleObject(pi_.hProcess, 0) == WAIT_TIMEOUT) {
    TerminateProcess(pi_.hProcess, 99);
    // Termination is only started by the call above, so the end is awaited before the handle is
    // closed.
    WaitForSingleObject(pi_.hProcess, 5000);
  }
  CloseHandle(pi_.hProcess);
  CloseHandle(pi_.hThread);
  pi_ = PROCESS_INFORMATION{};
  main_ = nullptr;
}

HWND VxDriver::Window(const char* title) const {
  return pi_.hProcess ? FindTopWindow(pi_.dwProcessId, nullptr, title, true) : nullptr;
}

HWND VxDriver::WaitWindow(const char* title, DWORD timeoutMs) const {
  HWND found = nullptr;
  WaitFor([&] { return (found = Window(title)) != nullptr; }, timeoutMs);
  return found;
}

HWND VxDriver::FocusWindow() const {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  // GetFocus knows only the caller's own thread. This asks about the program's first thread, so a
  // window focused in another of its threads is not seen.
  if (!pi_.hProcess || !GetGUIThreadInfo(pi_.dwThreadId, &info)) return nullptr;
  return info.hwndFocus;
}

// Posts the key straight to one window, which needs no foreground, unlike TypeKey. Modifiers go
// down first and come up in reverse order round the key.
void VxDriver::PressKeyIn(HWND target, UINT vk, unsigned mods) {
  auto post = [&](UINT vkey, bool up, bool alt) {
    LPARAM lp = 1 | (static_cast<LPARAM>(MapVirtualKeyA(vkey, 0)) << 16);
    if (alt) lp |= 1 << 29;
    if (up) lp |= (1u << 30) | (1u << 31);
    // With Alt held, Windows delivers keys as WM_SYSKEY messages with bit 29 set, and menu
    // shortcuts depend on that form.
    UINT msg = alt ? (up ? WM_SYSKEYUP : WM_SYSKEYDOWN) : (up ? WM_KEYUP : WM_KEYDOWN);
    PostMessageA(target, msg, vkey, lp);
  };
  bool alt = (mods & kAlt) != 0;
  if (mods & kCtrl) post(VK_CONTROL, false, false);
  if (mods & kShift) post(VK_SHIFT, false, false);
  if (alt) post(VK_MENU, false, true);
  post(vk, false, alt);
  post(vk, true, alt);
  if (alt) post(VK_MENU, true, false);
  if (mods & kShift) post(VK_SHIFT, true, false);
  if (mods & kCtrl) post(VK_CONTROL, true, false);
}

bool VxDriver::TypeKey(HWND window, UINT vk, unsigned mods) {
  SetForegroundWindow(window);
  // SendInput goes to whatever window is in front, so nothing is typed until this one is.
  if (!WaitFor([&] { return GetForegroundWindow() == window; }, 3000)) return false;
  std::vector<INPUT> in;
  auto key = [&](WORD k, bool up) {
    INPUT i{};
    i.type = INPUT_KEYBOARD;
    i.ki.wVk = k;
    i.ki.wScan = static_cast<WORD>(MapVirtualKeyA(k, 0));
    i.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    in.push_back(i);
  };
  const WORD mod[] = {VK_CONTROL, VK_SHIFT, VK_MENU};
  const unsigned bit[] = {kCtrl, kShift, kAlt};
  for (int m = 0; m < 3; ++m)
    if (mods & bit[m]) key(mod[m], false);
  key(static_cast<WORD>(vk), false);
  key(static_cast<WORD>(vk), true);
  for (int m = 2; m >= 0; --m)
    if (mods & bit[m]) key(mod[m], true);
  // Sent as one batch, so that other keyboard input cannot slip in between the modifiers and the
  // key.
  return SendInput(static_cast<UINT>(in.size()), in.data(), sizeof(INPUT)) == in.size();
}

// Posted, so the call returns at once even if the click opens a modal box that the test must then
// answer.
void VxDriver::Click(HWND button) { PostMessageA(button, BM_CLICK, 0, 0); }

bool VxDriver::Screenshot(HWND wnd, const std::string& path) {
  RECT r;
  if (!GetWindowRect(wnd, &r)) return false;
  int w = r.right - r.left, h = r.bottom - r.top;
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = w;
  bi.bmiHeader.biHeight = h;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 24;
  void* bits = nullptr;
  HBITMAP bmp = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(mem, bmp);
  // Copies from the screen, so anything lying over the window is in the picture as well.
  BitBlt(mem, 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
  SelectObject(mem, old);
  GdiFlush();
  // Rows in a BMP file are padded to a multiple of 4 bytes: a width of 101 takes 303 bytes,
  // rounded up to 304.
  DWORD stride = ((w * 3 + 3) & ~3u), size = stride * h;
  BITMAPFILEHEADER fh{};
  fh.bfType = 0x4D42;
  fh.bfOffBits = sizeof fh + sizeof bi.bmiHeader;
  fh.bfSize = fh.bfOffBits + size;
  bool ok = false;
  HANDLE f = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f != INVALID_HANDLE_VALUE) {
    DWORD done = 0;
    ok = WriteFile(f, &fh, sizeof fh, &done, nullptr) && WriteFile(f, &bi.bmiHeader, sizeof bi.bmiHeader, &done, nullptr) &&
         WriteFile(f, bits, size, &done, nullptr);
    CloseHandle(f);
  }
  // The pixel memory belongs to the bitmap, so this has to come after the file is written.
  DeleteObject(bmp);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  return ok;
}

std::string ReadBytes(const std::string& path) {
  std::string out;
  // Sharing everything lets a file be read while the program still has it open.
  HANDLE f = CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return "<missing>";
  char buf[65536];
  DWORD got = 0;
  while (ReadFile(f, buf, sizeof buf, &got, nullptr) && got > 0) out.append(buf, got);
  CloseHandle(f);
  return out;
}

// True for a directory as well as for a file.
bool FileExists(const std::string& path) { return GetFileAttributesW(Wide(path).c_str()) != INVALID_FILE_ATTRIBUTES; }

TempTree::TempTree(const char* tag) {
  char tmp[MAX_PATH] = "";
  GetTempPathA(MAX_PATH, tmp);
  char name[MAX_PATH];
  // Process id and tick count keep the trees of different test runs apart.
  std::snprintf(name, sizeof name, "%svx-%s-%lu-%lu", tmp, tag, GetCurrentProcessId(), GetTickCount());
  root_ = name;
  RemoveTree(root_);
  CreateDirectoryA(root_.c_str(), nullptr);
}

TempTree::~TempTree() { RemoveTree(root_); }

// Creates each level in turn: "a\b" makes root\a, then root\a\b. Levels that exist already are
// left as they are.
std::string TempTree::Dir(const std::string& rel) {
  std::string full = root_;
  size_t pos = 0;
  while (pos <= rel.size()) {
    size_t next = rel.find('\\', pos);
    if (next == std::string::npos) next = rel.size();
    full += "\\" + rel.substr(pos, next - pos);
    CreateDirectoryW(Wide(full).c_str(), nullptr);
    pos = next + 1;
  }
  return full;
}

// Creates the directories on the way and replaces an existing file. The full path is returned even
// if the file could not be written.
std::string TempTree::Write(const std::string& rel, const std::string& bytes) {
  size_t slash = rel.rfind('\\');
  if (slash != std::string::npos) Dir(rel.substr(0, slash));
  std::string full = root_ + "\\" + rel;
  HANDLE h = CreateFileW(Wide(full).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
  if (h != INVALID_HANDLE_VALUE) {
    DWORD done = 0;
    WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr);
    CloseHandle(h);
  }
  return full;
}

namespace vxreg {

// DeleteProductKey spells out the same key in two parts, so a change here is needed there too.
const char kKey[] = "Software\\Marrowfen\\Vextrace";

namespace {
// Asks for the size first and then for the data. With data null it only tells whether the value
// exists and of what type.
bool Query(const char* value, DWORD* type, std::vector<unsigned char>* data) {
  HKEY key;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  DWORD size = 0;
  LONG r = RegQueryValueExA(key, value, nullptr, type, nullptr, &size);
  if (r == ERROR_SUCCESS && data) {
    data->assign(size, 0);
    r = RegQueryValueExA(key, value, nullptr, type, data->data(), &size);
    data->resize(size);
  }
  RegCloseKey(key);
  return r == ERROR_SUCCESS;
}

void Set(const char* value, DWORD type, const void* data, DWORD size) {
  HKEY key;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    return;
  RegSetValueExA(key, value, 0, type, static_cast<const BYTE*>(data), size);
  RegCloseKey(key);
}
}  // namespace

void DeleteProductKey() {
  HKEY key;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Marrowfen", 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
    return;
  // RegDeleteKey fails on a key that still has subkeys, so the contents go first.
  RegDeleteTreeA(key, "Vextrace");
  RegDeleteKeyA(key, "Vextrace");
  RegCloseKey(key);
}

bool Exists(const char* value) {
  DWORD type;
  return Query(value, &type, nullptr);
}

DWORD Dword(const char* value, DWORD dflt) {
  DWORD type = 0;
  std::vector<unsigned char> d;
  if (!Query(value, &type, &d) || type != REG_DWORD || d.size() != 4) return dflt;
  DWORD v;
  memcpy(&v, d.data(), 4);
  return v;
}

std::string Text(const char* value) {
  DWORD type = 0;
  std::vector<unsigned char> d;
  if (!Query(value, &type, &d) || type != REG_SZ) return std::string();
  // The stored size normally counts the terminator, but a value may be stored without one;
  // stripping zeros handles both.
  std::string s(d.begin(), d.end());
  while (!s.empty() && s.back() == '\0') s.pop_back();
  return s;
}

std::vector<std::string> Multi(const char* value) {
  std::vector<std::string> out;
  DWORD type = 0;
  std::vector<unsigned char> d;
  if (!Query(value, &type, &d) || type != REG_MULTI_SZ) return out;
  std::string cur;
  for (size_t i = 0; i < d.size(); ++i) {
    if (d[i] == 0) {
      // An empty string ends the list: "a\0b\0\0" gives a and b.
      if (cur.empty()) break;
      out.push_back(cur);
      cur.clear();
    } else {
      cur += static_cast<char>(d[i]);
    }
  }
  return out;
}

std::vector<unsigned char> Binary(const char* value) {
  DWORD type = 0;
  std::vector<unsigned char> d;
  if (!Query(value, &type, &d) || type != REG_BINARY) d.clear();
  return d;
}

void SetDword(const char* value, DWORD v) { Set(value, REG_DWORD, &v, 4); }
void SetText(const char* value, const std::string& text) {
  Set(value, REG_SZ, text.c_str(), static_cast<DWORD>(text.size() + 1));
}
void SetMulti(const char* value, const std::vector<std::string>& items) {
  std::string all;
  for (const auto& i : items) all += i + std::string(1, '\0');
  all += std::string(1, '\0');
  // An empty list is written as two zero bytes; otherwise each string has its own zero and one
  // more closes the list.
  if (items.empty()) all += std::string(1, '\0');
  Set(value, REG_MULTI_SZ, all.data(), static_cast<DWORD>(all.size()));
}

}  // namespace vxreg
