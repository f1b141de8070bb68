// Drives a running Vextrace.exe from another process: starts it, finds its controls by their
// identifiers, types into them, presses keys and buttons, reads the output list, answers its
// message boxes and closes it. Every wait has a time-out, so a test fails instead of hanging.
#pragma once
#include <windows.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

// One message box of the program under test, as read and answered by AnswerBox.
struct TSeenBox {
  std::string title, text;
};

class VxDriver {
 public:
  // exeName: the program to drive, beside the test program.
  explicit VxDriver(std::string exeName = "Vextrace.exe") : exeName_(std::move(exeName)) {}
  ~VxDriver();  // ends the program if a test left it running
  VxDriver(const VxDriver&) = delete;
  VxDriver& operator=(const VxDriver&) = delete;

  // Starts Vextrace.exe (which lies beside the test program) with workDir as its current
  // directory and waits until its main window is shown and its message loop runs. False on
  // time-out.
  // args: the command line's arguments behind the program's name (empty: none).
  bool Start(const std::string& workDir, DWORD timeoutMs = 20000, const std::string& args = "");
  // Starts it without waiting for anything (a second instance asks first).
  bool Launch(const std::string& workDir, const std::string& args = "");
  // After Launch: waits until the main window is shown. False on time-out.
  bool WaitMain(DWORD timeoutMs = 20000);
  bool Running() const;
  HWND Main() const { return main_; }
  HWND Item(int id) const { return GetDlgItem(main_, id); }

  void SetText(int id, const std::string& text);
  std::string Text(HWND wnd) const;
  std::string Text(int id) const { return Text(Item(id)); }
  bool Checked(int id) const;
  void SetChecked(int id, bool on);
  bool Enabled(int id) const { return IsWindowEnabled(Item(id)) != FALSE; }

  // Posts a key press (down and up) to the edit field of a combo box, or to the window itself.
  void PressKey(int id, UINT vk, bool ctrl = false, bool shift = false);
  // Clicks the tool bar's button at index (separators count) with the mouse, as a user does.
  bool ClickToolButton(int index);

  // The output list, each line with its kind byte first (converted from the list's wide
  // copy, since Wine hands cross-process list texts over as UTF-16).
  std::vector<std::string> Lines() const;
  // The last n lines (fewer when the list is shorter). Each line read costs two messages to the
  // other process, which a busy machine makes slow: a long list is better read at its end.
  std::vector<std::string> LastLines(int n) const;
  int LineCount() const;
  // One line of the output list (a long list is read much faster a line at a time).
  std::string LineAt(int index) const;
  std::vector<std::string> ComboItems(int id) const;
  std::string StatusText() const;

  // Polls cond every 20 ms, pumping nothing of its own. False on time-out.
  static bool WaitFor(const std::function<bool()>& cond, DWORD timeoutMs);
  // Waits until a run has ended: the last list line is a summary and the inputs are enabled.
  bool WaitRunEnd(DWORD timeoutMs = 30000);

  // Waits for a message box of the program with this title, reads it and presses button
  // (IDOK, IDYES, ...). False on time-out.
  bool AnswerBox(const char* title, int button, TSeenBox* seen = nullptr, DWORD timeoutMs = 10000);
  // Any visible dialog box (class #32770) of the program, or null.
  HWND FindBox() const;

  // Closes the main window and waits for the process to end. False on time-out.
  bool Close(DWORD timeoutMs = 15000);
  DWORD ExitCode() const;
  void Kill();
  // Why the last Start, Launch or Close failed; empty after success. Also written to stderr, so
  // that a test which fails there says why.
  const std::string& Failure() const { return failure_; }

  static std::string ExeDir();  // directory of the test program, with trailing backslash

  // Another visible top-level window of the program, by its title; null when none.
  HWND Window(const char* title) const;
  // Waits for it; null on time-out.
  HWND WaitWindow(const char* title, DWORD timeoutMs = 10000) const;
  // The program's window that has the keyboard focus, or null.
  HWND FocusWindow() const;
  // Posts a key press to a window (its focused control, for a dialog's keys), with modifiers:
  // kShift, kCtrl, kAlt (an Alt key press comes as WM_SYSKEYDOWN, as from the keyboard).
  enum : unsigned { kShift = 1, kAlt = 2, kCtrl = 4 };
  void PressKeyIn(HWND target, UINT vk, unsigned mods = 0);
  // Types a key with modifiers as keyboard input (SendInput) into the window, which is brought
  // to the foreground first; the program reads the modifiers as pressed. False when the window
  // did not come to the foreground.
  bool TypeKey(HWND window, UINT vk, unsigned mods = 0);
  // Brings the window to the foreground and waits until it has stayed there for quietMs. Under
  // Wine a window manager answers a remapped window (a style change of a dialog) by handing the
  // focus to another window some time later; keys typed before that may land elsewhere.
  bool SettleForeground(HWND window, DWORD quietMs = 500, DWORD timeoutMs = 10000);
  // Clicks a button of the program as a user does.
  void Click(HWND button);
  // Saves what the screen shows of the window as a 24-bit .bmp file.
  static bool Screenshot(HWND wnd, const std::string& path);

 private:
  void Fail(const std::string& why);

  std::string exeName_;
  std::string failure_;
  PROCESS_INFORMATION pi_{};
  HWND main_ = nullptr;
};

// A fresh folder under the temp directory, removed with its contents when the object dies.
class TempTree {
 public:
  explicit TempTree(const char* tag);
  ~TempTree();
  const std::string& Path() const { return root_; }  // no trailing backslash
  // Writes a file (relative path; folders are made as needed) with exactly these bytes.
  std::string Write(const std::string& rel, const std::string& bytes);
  std::string Dir(const std::string& rel);

 private:
  std::string root_;
};

// A file's bytes, read while the program may hold it open; "<missing>" when it cannot be opened.
std::string ReadBytes(const std::string& path);
bool FileExists(const std::string& path);

// HKCU\Software\Marrowfen\Vextrace, read and written directly.
namespace vxreg {
extern const char kKey[];
void DeleteProductKey();
bool Exists(const char* value);
DWORD Dword(const char* value, DWORD dflt);
std::string Text(const char* value);
std::vector<std::string> Multi(const char* value);
std::vector<unsigned char> Binary(const char* value);
void SetDword(const char* value, DWORD v);
void SetText(const char* value, const std::string& text);
void SetMulti(const char* value, const std::vector<std::string>& items);
}  // namespace vxreg
