/*
 * Static hook functions reach the newest recorder through g_active. Each recorder saves the hooks
 * and recorder it displaced and restores them, so nested recorders must end in reverse order.
 */
#include "MsgBoxRecorder.h"

namespace { MsgBoxRecorder* g_active = nullptr; }

MsgBoxRecorder::MsgBoxRecorder()
    : prevBox_(VxSetMessageBoxHook(&Hook)), prevBeep_(VxSetBeepHook(&Beep)), prevActive_(g_active) {
  g_active = this;
}

MsgBoxRecorder::~MsgBoxRecorder() {
  g_active = prevActive_;
  VxSetMessageBoxHook(prevBox_);
  VxSetBeepHook(prevBeep_);
}

int MsgBoxRecorder::Hook(void*, const char* text, const char* title, unsigned style) {
  MsgBoxRecorder* r = g_active;
  // Null becomes empty text, as std::string cannot take null.
  r->boxes.push_back({text ? text : "", title ? title : "", style});
  if (r->script_.empty()) return r->fallback;
  int a = r->script_.front();
  r->script_.pop_front();
  return a;
}

void MsgBoxRecorder::Beep(unsigned type) { g_active->beeps.push_back(type); }
