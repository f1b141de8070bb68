// The application object: title, message loop, the current hint and the restore event.
#pragma once
#include <windows.h>
#include <functional>
#include <string>

namespace vx {

class TForm;

// The long part of a hint "short|long" (the whole text when it has no '|'), and the short part.
std::string GetLongHint(const std::string& hint);
std::string GetShortHint(const std::string& hint);

class TApplication {
 public:
  static TApplication& Instance();

  // Loads the common controls; call once before the first form.
  void Initialize();
  HINSTANCE Module() const { return GetModuleHandleA(nullptr); }

  const std::string& Title() const { return title_; }
  void SetTitle(const char* title);

  // The main form: closing it ends Run. Run shows it first unless ShowMainForm is off, in which
  // case it starts minimized on the task bar (see Minimize).
  TForm* MainForm = nullptr;
  bool ShowMainForm = true;
  // Minimized start: the main form is shown minimized (not activated) when Run starts.
  void Minimize() { startMinimized_ = true; }
  void SetStartMinimized(bool on) { startMinimized_ = on; }
  bool StartMinimized() const { return startMinimized_; }

  // Message loop until WM_QUIT; returns its exit code.
  int Run();
  // Dispatches every queued message, then returns.
  void ProcessMessages() { PumpMessages(nullptr); }
  // The pump of long work on this thread: removes the queued messages of wnd and its children
  // (every message of the thread when wnd is null), runs each through PreTranslate, and
  // translates and dispatches the rest. A WM_QUIT is put back for the loop that owns it and
  // ends the pump: the result is then false. With `until`, the pump also stops right after the
  // message that makes it true, so input queued behind an answer waits for the next question.
  bool PumpMessages(HWND wnd, const std::function<bool()>& until = nullptr);
  // Ends Run (posts WM_QUIT). Run also ends once it gets control back after a Terminate whose
  // WM_QUIT some other loop took.
  void Terminate(int code = 0);
  bool Terminated() const { return terminated_; }
  // Key preview, accelerators and dialog navigation of our forms for one message; true when the
  // message was used up and must not be dispatched. Every message loop of the program calls it.
  bool PreTranslate(MSG& msg);

  // The hint of the control or menu item under the mouse ("short|long"); OnHint runs on change.
  const std::string& Hint() const { return hint_; }
  void SetHint(const std::string& hint);
  std::function<void()> OnHint;
  // OnHint with the object it belongs to; ReleaseOnHint clears it only if `owner` still has it.
  void SetOnHint(const void* owner, std::function<void()> handler);
  void ReleaseOnHint(const void* owner);
  // The main form came back from minimized.
  std::function<void()> OnRestore;
  void DoRestore() { if (OnRestore) OnRestore(); }
  // Called whenever the queue runs empty in Run or ShowModal (after the actions' updates).
  std::function<void()> OnIdle;
  void Idle();

  // The modal form whose loop runs now, if any.
  TForm* ModalForm() const { return modal_; }

 private:
  friend class TForm;
  std::string title_, hint_;
  bool startMinimized_ = false;
  bool terminated_ = false;
  int exitCode_ = 0;
  TForm* modal_ = nullptr;
};

inline TApplication& Application() { return TApplication::Instance(); }

}  // namespace vx

// For message loops outside the form layer: run each message through this before
// TranslateMessage / DispatchMessage, and skip those for which it returns true.
bool VxPreTranslateMessage(MSG* msg);
// TApplication::PumpMessages as a plain function, the form of the engine's pump hook.
void VxPumpMessages(HWND wnd);
