/*
 * Runs the program's message loop and holds its title, hint and idle events. Run and PumpMessages
 * both offer a message to PreTranslate first and dispatch only what it did not use up. When the
 * queue is empty, Run calls Idle to update the actions and then waits. Terminate records the end
 * in two ways, a flag with the exit code and a WM_QUIT, so Run finishes by whichever reaches it.
 */
#include "Application.h"
#include <commctrl.h>
#include "Form.h"

namespace vx {

std::string GetLongHint(const std::string& hint) {
  size_t bar = hint.find('|');
  return bar == std::string::npos ? hint : hint.substr(bar + 1);
}

std::string GetShortHint(const std::string& hint) {
  size_t bar = hint.find('|');
  return bar == std::string::npos ? hint : hint.substr(0, bar);
}

TApplication& TApplication::Instance() {
  static TApplication app;
  return app;
}

void TApplication::Initialize() {
  INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES | ICC_BAR_CLASSES};
  InitCommonControlsEx(&icc);
}

void TApplication::SetTitle(const char* title) { title_ = title ? title : ""; }

void TApplication::SetHint(const std::string& hint) {
  if (hint == hint_) return;
  hint_ = hint;
  if (OnHint) OnHint();
}

namespace {
// Only compared, never called through. It lets a former owner release its handler late without
// clearing one that another owner has set since.
const void* g_hintOwner = nullptr;
}

void TApplication::SetOnHint(const void* owner, std::function<void()> handler) {
  g_hintOwner = owner;
  OnHint = std::move(handler);
}

void TApplication::ReleaseOnHint(const void* owner) {
  if (g_hintOwner == owner) {
    g_hintOwner = nullptr;
    OnHint = nullptr;
  }
}

void TApplication::Idle() {
  if (MainForm) MainForm->Actions().Update();
  // A modal main form is skipped here so that its OnUpdate handlers do not run twice.
  if (modal_ && modal_ != MainForm) modal_->Actions().Update();
  if (OnIdle) OnIdle();
}

bool TApplication::PreTranslate(MSG& msg) {
  if (msg.message < WM_KEYFIRST || msg.message > WM_KEYLAST) return false;
  TForm* form = TForm::FromHandle(msg.hwnd);
  return form && form->PreTranslate(msg);
}

int TApplication::Run() {
  if (MainForm && MainForm->Handle()) {
    if (startMinimized_)
      ShowWindow(MainForm->Handle(), SW_SHOWMINNOACTIVE);
    else if (ShowMainForm)
      MainForm->Show();
  }
  MSG msg{};
  terminated_ = false;
  for (;;) {
    // Peeking first tells whether the queue is empty: Idle runs before GetMessageA blocks, not
    // between queued messages.
    if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      // A Terminate whose WM_QUIT a loop of its own (outside the form layer) swallowed.
      if (terminated_) {
        terminated_ = false;
        return exitCode_;
      }
      Idle();
      if (!GetMessageA(&msg, nullptr, 0, 0)) break;
    } else if (msg.message == WM_QUIT) {
      break;
    }
    if (!PreTranslate(msg)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  terminated_ = false;
  // After WM_QUIT, wParam is the code given to PostQuitMessage.
  return static_cast<int>(msg.wParam);
}

bool TApplication::PumpMessages(HWND wnd, const std::function<bool()>& until) {
  MSG msg;
  while (!(until && until()) && PeekMessageA(&msg, wnd, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      return false;
    }
    if (!PreTranslate(msg)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  return true;
}

void TApplication::Terminate(int code) {
  terminated_ = true;
  exitCode_ = code;
  PostQuitMessage(code);
}

}  // namespace vx

bool VxPreTranslateMessage(MSG* msg) { return msg && vx::Application().PreTranslate(*msg); }

// The false result of a WM_QUIT can be dropped here, because the pump has posted that message
// again.
void VxPumpMessages(HWND wnd) { vx::Application().PumpMessages(wnd); }
