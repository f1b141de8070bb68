// Test stand-in for the program's message boxes: records every box and answers as scripted.
#pragma once
#include <deque>
#include <string>
#include <vector>
#include "MsgBox.h"

struct RecordedBox {
  std::string text, title;
  unsigned style;
};

// While an object lives, every VxMessageBox call is recorded instead of shown. Answers are
// taken from the script in order; once it is empty, `fallback` (IDOK) is returned.
class MsgBoxRecorder {
 public:
  MsgBoxRecorder();
  ~MsgBoxRecorder();
  MsgBoxRecorder(const MsgBoxRecorder&) = delete;
  MsgBoxRecorder& operator=(const MsgBoxRecorder&) = delete;

  void Answer(int button) { script_.push_back(button); }
  std::vector<RecordedBox> boxes;
  std::vector<unsigned> beeps;
  int fallback = 1;  // IDOK

  void Clear() { boxes.clear(); beeps.clear(); script_.clear(); }

 private:
  static int Hook(void* owner, const char* text, const char* title, unsigned style);
  static void Beep(unsigned type);
  std::deque<int> script_;
  VxMsgBoxHook prevBox_;
  VxBeepHook prevBeep_;
  MsgBoxRecorder* prevActive_;
};
